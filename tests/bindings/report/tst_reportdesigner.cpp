/*
 * Exercises the report designer in two ways: directly through DesignerDocument, and through the
 * ReportDesigner window with its canvas, inspector, field list and page setup dialog. The tests
 * check that each user action becomes exactly one undoable command, that geometry is kept in
 * millimetres, and that object names stay unique. They also check that preview, save and close go
 * through ReportPreview, TemplateFile and ReportEngine. Modal dialogs are answered either by a
 * ModalRunner interceptor, which cleanup clears after each test, or by ScriptedDialogs installed
 * for a scope.
 */
#include "bindings/report/designer/designercanvas.h"
#include "bindings/report/designer/designerdocument.h"
#include "bindings/report/designer/propertypanel.h"
#include "bindings/report/designer/reportdesigner.h"
#include "bindings/report/engine/templatefile.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/pagesetupdialog.h"
#include "bindings/report/preview/reportpreview.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "reportfixtures.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

using namespace zentavo;
using namespace zentavo::test;

namespace {
// Fixture used by most tests: a 240 x 80 mm custom page with 5 mm margins, a 60 mm page header
// holding yxmc at (10,5) 40x6 and jedx at (30,20) 80x6, and an 8 mm master data band bound to
// dataset sdbst with one field object mc. The expected numbers below are derived from these rects.
ReportTemplate cheque() {
    ReportTemplate t;
    t.page = ReportPageSetup{QStringLiteral("Custom"), 240, 80, 5, 5, 5, 5};
    t.bands = {band(BandType::PageHeader, "PageHeader1", 60,
                    {textObject("yxmc", 10, 5, 40, 6, "银行"),
                     textObject("jedx", 30, 20, 80, 6, "金额大写")}),
               band(BandType::MasterData, "MasterData1", 8,
                    {textObject("mc", 0, 0, 40, 6, "[sdbst.\"名称\"]")}, "sdbst")};
    return t;
}

// Data rows carry these values as int, and the test casts them back to Action.
enum Action { Move, Resize, Geometry, Edit, Insert, Delete, AddBand, RemoveBand, PageSetup };
} // namespace

class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function; installing an empty runner drops any interceptor lambda a
    // test left behind, since such a lambda may capture that test's destroyed locals.
    void cleanup() { ModalRunner::install({}); }

    void everyActionUndoesAndRedoes_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("move") << int(Move);
        QTest::newRow("resize") << int(Resize);
        QTest::newRow("geometry") << int(Geometry);
        QTest::newRow("edit") << int(Edit);
        QTest::newRow("insert") << int(Insert);
        QTest::newRow("delete") << int(Delete);
        QTest::newRow("add band") << int(AddBand);
        QTest::newRow("remove band") << int(RemoveBand);
        QTest::newRow("page setup") << int(PageSetup);
    }
    void everyActionUndoesAndRedoes() {
        QFETCH(int, action);
        DesignerDocument doc(cheque());
        // The selection is made before the snapshot, so Move, Resize and Delete act on jedx;
        // Insert targets band 0 and RemoveBand removes MasterData1 at index 1.
        doc.select({"jedx"});
        const ReportTemplate before = doc.reportTemplate();
        switch (Action(action)) {
        case Move:
            doc.moveSelection(0.1, -1);
            break;
        case Resize:
            doc.resizeSelection(1, 0.1);
            break;
        case Geometry:
            // Takes a name-to-rect map plus the undo command's text.
            doc.setGeometries({{"jedx", QRectF(1, 2, 3, 4)}}, "移动");
            break;
        case Edit: {
            ReportObject o = *doc.object("jedx");
            o.font.bold = true;
            o.text = "人民币";
            QVERIFY(doc.updateObject("jedx", o));
            break;
        }
        case Insert:
            // No barcode exists yet, so the generated name is the first of its kind.
            QCOMPARE(doc.insertObject(ObjectKind::Barcode, 0), "Barcode1");
            break;
        case Delete:
            doc.deleteSelection();
            break;
        case AddBand:
            doc.addBand(BandType::PageFooter);
            break;
        case RemoveBand:
            doc.removeBand(1);
            break;
        case PageSetup: {
            ReportPageSetup p = doc.reportTemplate().page;
            p.width = 241;
            p.height = 140;
            doc.setPageSetup(p);
            break;
        }
        }
        const ReportTemplate after = doc.reportTemplate();
        // Written with operator== negated so the check needs only equality.
        QVERIFY(!(after == before));
        QCOMPARE(doc.undoStack()->count(), 1); // one command per user action
        QVERIFY(doc.isModified());
        doc.undoStack()->undo();
        QVERIFY(doc.reportTemplate() == before);
        // Undoing the single command returns the document to its unmodified state, so isModified
        // follows the undo stack rather than a sticky flag.
        QVERIFY(!doc.isModified());
        doc.undoStack()->redo();
        QVERIFY(doc.reportTemplate() == after);
    }

    void movesAndResizesInMillimetres() {
        DesignerDocument doc(cheque());
        doc.select({"yxmc"});
        // Three steps of 0.1 then one of 1 mm down move (10,5) to (10.3,6); QRectF equality is
        // fuzzy, so the rounding of repeated 0.1 additions does not fail the compare.
        for (int i = 0; i < 3; ++i)
            doc.moveSelection(0.1, 0);
        doc.moveSelection(0, 1);
        QCOMPARE(doc.object("yxmc")->rect, QRectF(10.3, 6, 40, 6));
        // Width 40 - 0.1 = 39.9 and height 6 + 0.5 = 6.5, with the top-left unchanged.
        doc.resizeSelection(-0.1, 0.5);
        QCOMPARE(doc.object("yxmc")->rect, QRectF(10.3, 6, 39.9, 6.5));
        // Shrinking far past zero clamps each side at 0.5 mm instead of producing an empty or
        // negative rect.
        doc.resizeSelection(-100, -100); // stays pickable
        QCOMPARE(doc.object("yxmc")->rect.size(), QSizeF(0.5, 0.5));
        // Three moves, one move and two resizes give six commands, so successive moves are not
        // merged into one.
        QCOMPARE(doc.undoStack()->count(), 6);
        while (doc.undoStack()->canUndo())
            doc.undoStack()->undo();
        QCOMPARE(doc.object("yxmc")->rect, QRectF(10, 5, 40, 6));
    }

    void namesStayUnique() {
        DesignerDocument doc(cheque());
        ReportObject o = *doc.object("yxmc");
        o.name = "jedx";
        // A rename to a name another object holds is refused, and so is an empty name; neither
        // refusal pushes a command.
        QVERIFY(!doc.updateObject("yxmc", o));
        o.name = "";
        QVERIFY(!doc.updateObject("yxmc", o));
        QCOMPARE(doc.undoStack()->count(), 0);
        o.name = "fkh";
        QVERIFY(doc.updateObject("yxmc", o));
        QVERIFY(doc.object("fkh"));
        QVERIFY(!doc.object("yxmc"));
        ReportObject copy = *doc.object("fkh");
        // addObject does not reject a duplicate name; it substitutes a generated one.
        QCOMPARE(doc.addObject(copy, 0), QStringLiteral("Text1")); // a taken name is replaced
    }

    void mouseDragMovesAndResizesAsOneCommand() {
        // Arguments are the template, the data folder and the file name.
        ReportDesigner designer(cheque(), {}, "gsxjhd.fr3");
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        DesignerCanvas *canvas = designer.canvas();
        DesignerDocument *doc = designer.document();
        // Pixels per millimetre converts the millimetre offsets below into mouse positions,
        // rounded to whole pixels.
        const double s = canvas->pxPerMm();
        const QPoint start = canvas->objectRect("yxmc").center().toPoint();
        // Pressing inside an object selects it before any drag starts.
        QTest::mousePress(canvas, Qt::LeftButton, {}, start);
        QCOMPARE(doc->selection(), QStringList{"yxmc"});
        QTest::mouseMove(canvas, start + QPoint(qRound(5 * s), qRound(2 * s)));
        QTest::mouseRelease(canvas, Qt::LeftButton, {},
                            start + QPoint(qRound(5 * s), qRound(2 * s)));
        // (10,5) plus a drag of (5,2) mm gives (15,7); the exact whole millimetres hold despite
        // pixel rounding of the mouse offsets.
        QCOMPARE(doc->object("yxmc")->rect.topLeft(), QPointF(15, 7));
        // The press, move and release together push one command, not one per mouse event.
        QCOMPARE(doc->undoStack()->count(), 1);
        // The bottom-right handle resizes.
        const QPoint corner = canvas->objectRect("yxmc").bottomRight().toPoint();
        // Pressing on the bottom-right corner grabs the resize handle, so the drag changes size
        // only: 40+10 by 6+4 gives 50 x 10.
        QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
        QTest::mouseMove(canvas, corner + QPoint(qRound(10 * s), qRound(4 * s)));
        QTest::mouseRelease(canvas, Qt::LeftButton, {},
                            corner + QPoint(qRound(10 * s), qRound(4 * s)));
        QCOMPARE(doc->object("yxmc")->rect.size(), QSizeF(50, 10));
        QCOMPARE(doc->object("yxmc")->rect.topLeft(), QPointF(15, 7));
        QCOMPARE(doc->undoStack()->count(), 2);
        // Arrow keys: 1 mm, Shift 0.1 mm, Ctrl resizes.
        canvas->setFocus();
        // Left moves 1 mm (x 15 to 14), Shift+Down moves 0.1 mm (y 7 to 7.1), and Ctrl+Shift+Right
        // widens by 0.1 mm (50 to 50.1); each key press is its own command, so the count goes from
        // 2 to 5.
        QTest::keyClick(canvas, Qt::Key_Left);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(doc->object("yxmc")->rect, QRectF(14, 7.1, 50.1, 10));
        QCOMPARE(doc->undoStack()->count(), 5);
        // Clicking empty band space selects the band.
        const QRectF band = canvas->bandRect(1);
        // The click is 5 px inside the band's right edge at mid height, away from the single
        // object mc at the band's left, so it lands on empty band space.
        QTest::mouseClick(canvas, Qt::LeftButton, {},
                          QPoint(int(band.right()) - 5, int(band.center().y())));
        QVERIFY(doc->selection().isEmpty());
        QCOMPARE(doc->selectedBand(), 1);
        // Marks the current state as saved so destroying the window raises no save prompt.
        designer.document()->setSaved(); // nothing to ask on close
    }

    void inspectorEditsTheSelectedObject() {
        ReportDesigner designer(cheque(), {}, "gsxjhd.fr3");
        DesignerDocument *doc = designer.document();
        doc->select({"jedx"});
        // The inspector's editors are located by objectName, so renaming those widgets breaks
        // these lookups.
        auto *left = designer.inspector()->findChild<QDoubleSpinBox *>("objectLeft");
        auto *size = designer.inspector()->findChild<QDoubleSpinBox *>("fontSize");
        QCOMPARE(left->value(), 30.0);
        // Each setValue applies straight to the selected object as its own command, which gives
        // the count of two.
        left->setValue(31.25);
        size->setValue(14);
        QCOMPARE(doc->object("jedx")->rect.x(), 31.25);
        QCOMPARE(doc->object("jedx")->font.size, 14.0);
        QCOMPARE(doc->undoStack()->count(), 2);
        doc->undoStack()->undo();
        // After undo the font size editor shows the earlier 10.5 again, so the inspector refreshes
        // from the document.
        QCOMPARE(size->value(), 10.5); // the inspector follows undo
        designer.document()->setSaved();
    }

    void insertsFieldsOfBoundDatasets() {
        // The cursor is declared before the designer, so it outlives the pointer the designer is
        // given.
        TableCursor rows = lines(1);
        ReportDesigner designer(cheque(), {}, "x.fr3");
        // The first map binds dataset names to cursors; the second supplies plain variables, which
        // appear as the second top-level entry of the field list.
        designer.setDatasets({{"sdbst", &rows}}, {{"fd", "2026-01-01"}});
        QTreeWidget *list = designer.fieldList();
        QCOMPARE(list->topLevelItemCount(), 2);
        QTreeWidgetItem *ds = list->topLevelItem(0);
        QCOMPARE(ds->text(0), QStringLiteral("sdbst"));
        QCOMPARE(ds->childCount(), 5); // the columns of lines()
        designer.document()->selectBand(1);
        // Picking the third column of sdbst while band 1 is selected inserts a text object in that
        // band whose text is the bracketed, quoted field reference.
        list->setCurrentItem(ds->child(2));
        const QString name = designer.insertSelectedField();
        QCOMPARE(designer.document()->object(name)->text, QStringLiteral("[sdbst.\"金额\"]"));
        QCOMPARE(designer.document()->bandOf(name), 1);
        // A variable inserts as its bracketed name with no dataset prefix.
        list->setCurrentItem(list->topLevelItem(1)->child(0));
        QCOMPARE(designer.document()->object(designer.insertSelectedField())->text,
                 QStringLiteral("[fd]"));
        // Dropping a column on the page places it where it was dropped.
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        DesignerCanvas *canvas = designer.canvas();
        const QRectF area = canvas->bandRect(0);
        const double s = canvas->pxPerMm();
        // The dropped field is the expression stored under Qt::UserRole of the tree item, and the
        // point is in canvas pixels. An offset of (12.2, 3.9) mm from the band's top-left lands at
        // (12, 4), the nearest whole millimetres.
        const QString dropped = canvas->dropField(ds->child(0)->data(0, Qt::UserRole).toString(),
                                                  area.topLeft() + QPointF(12.2 * s, 3.9 * s));
        QCOMPARE(designer.document()->bandOf(dropped), 0);
        QCOMPARE(designer.document()->object(dropped)->text, QStringLiteral("[sdbst.\"名称\"]"));
        QCOMPARE(designer.document()->object(dropped)->rect.topLeft(), QPointF(12, 4));
        // A point that is in no band inserts nothing and returns an empty name.
        QVERIFY(canvas->dropField("[x]", QPointF(1, 1)).isEmpty()); // outside every band
        designer.document()->setSaved();
    }

    void previewButtonShowsTheDesignedReport() {
        TableCursor rows = lines(3);
        ReportDesigner designer(cheque(), {}, "x.fr3");
        designer.setDatasets({{"sdbst", &rows}});
        designer.document()->select({"yxmc"});
        ReportObject o = *designer.document()->object("yxmc");
        o.text = "中国银行";
        designer.document()->updateObject("yxmc", o);
        PreparedReport shown;
        // The interceptor replaces the preview's modal run: it copies the prepared report out and
        // returns Rejected at once, so nothing blocks.
        ModalRunner::install([&](QDialog &d) {
            shown = qobject_cast<ReportPreview *>(&d)->report();
            return int(QDialog::Rejected);
        });
        designer.findChild<QAction *>("previewAction")->trigger();
        QCOMPARE(shown.item(0, "yxmc")->text, QStringLiteral("中国银行"));
        // 80 mm minus 5 + 5 mm margins leaves 70 mm; the 60 mm header leaves 10 mm, so one 8 mm
        // row fits per page and three rows give three pages.
        QCOMPARE(shown.pageCount(), 3); // one row fits below the cheque's header
        QCOMPARE(shown.item(2, "mc")->text, QStringLiteral("商品3"));
        designer.document()->setSaved();
    }

    void designSavesIntoTheDataFolder() {
        QTemporaryDir dir;
        // The template must exist in the folder before the engine can load it.
        QVERIFY(TemplateFile::save(dir.filePath("gsxjhd.fr3"), cheque()).ok());
        ReportEngine engine(dir.path());
        QVERIFY(engine.Load("gsxjhd.fr3"));
        // A text set on the engine before Design is carried into the designer and saved with it,
        // as the final check confirms.
        engine.SetText("jedx", "壹万元整");
        ModalRunner::install([](QDialog &d) {
            auto *designer = qobject_cast<ReportDesigner *>(&d);
            designer->document()->select({"jedx"});
            designer->document()->moveSelection(0, 0.1);
            // QVERIFY returns from the enclosing function on failure, so it is wrapped in a void
            // lambda because the outer lambda must return int.
            [&] { QVERIFY(designer->save()); }();
            return int(QDialog::Accepted);
        });
        engine.Design();
        ReportTemplate saved;
        QVERIFY(TemplateFile::load(dir.filePath("gsxjhd.fr3"), &saved).ok());
        // jedx started at y 20 and was moved down 0.1 mm.
        QCOMPARE(saved.findObject("jedx")->rect.y(), 20.1);
        QCOMPARE(saved.findObject("jedx")->text, QStringLiteral("壹万元整"));
    }

    void designOfAMissingTemplateStartsEmptyAndSavesAs() {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        // The scope installs the scripted dialogs for this test only; they supply chosen file
        // names and prompt answers.
        ScopedDialogs scope(&dialogs);
        // An empty template with no file name, so saving has to ask where to save.
        ReportDesigner designer(ReportTemplate(), dir.path(), {});
        const int band = designer.document()->addBand(BandType::MasterData);
        designer.document()->insertObject(ObjectKind::Text, band);
        // The path the save dialog will return.
        dialogs.files = {dir.filePath("zzsfp.fr3")};
        QVERIFY(designer.save());
        // The stored file name is relative to the data folder.
        QCOMPARE(designer.fileName(), QStringLiteral("zzsfp.fr3"));
        ReportTemplate saved;
        QVERIFY(TemplateFile::load(dir.filePath("zzsfp.fr3"), &saved).ok());
        QVERIFY(saved == designer.reportTemplate());
        // A successful save clears the modified state.
        QVERIFY(!designer.document()->isModified());
    }

    void pageSetupDialogTurnsPaperAndKeepsCustomSizes() {
        PageSetupDialog dialog(ReportPageSetup{});
        // The combo's second entry is A5; with landscape checked, its 148 x 210 mm is turned into
        // 210 x 148.
        dialog.findChild<QComboBox *>("paper")->setCurrentIndex(1); // A5
        dialog.findChild<QRadioButton *>("landscape")->setChecked(true);
        ReportPageSetup p = dialog.pageSetup();
        QCOMPARE(p.paper, QStringLiteral("A5"));
        QCOMPARE(QSizeF(p.width, p.height), QSizeF(210, 148));
        // Typing a width or height switches the paper name to Custom while keeping the values
        // typed.
        dialog.findChild<QDoubleSpinBox *>("paperWidth")->setValue(241);
        dialog.findChild<QDoubleSpinBox *>("paperHeight")->setValue(140);
        dialog.findChild<QDoubleSpinBox *>("marginLeft")->setValue(3.5);
        p = dialog.pageSetup();
        QCOMPARE(p.paper, QStringLiteral("Custom"));
        QCOMPARE(QSizeF(p.width, p.height), QSizeF(241, 140));
        QCOMPARE(p.leftMargin, 3.5);
    }

    // A cheque fed short edge first: the user turns the page in the page setup; the designer
    // keeps showing the cheque as it reads, and the turn is one undoable step.
    void pageSetupTurnsThePageForTheFeed() {
        ReportDesigner designer(cheque(), {}, "gsxjzd.fr3");
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        // Kept to prove the rotation leaves the canvas size unchanged.
        const QSize canvas = designer.canvas()->sizeHint();
        QString sheetShown;
        bool seen = false;
        // Triggering the action blocks in the dialog's modal loop, and the zero-delay timer runs
        // inside that loop while the dialog is active. A QVERIFY failure here only leaves the
        // lambda, so the seen flag shows afterwards that the checks really ran.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<PageSetupDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            auto *turn = dialog->findChild<QComboBox *>("rotation");
            QCOMPARE(turn->currentText(), QStringLiteral("不旋转"));
            QCOMPARE(dialog->findChild<QLabel *>("sheetSize")->text(),
                     QStringLiteral("240.0 x 80.0 mm"));
            turn->setFocus();
            // Down selects the next rotation entry, the 90 degree turn; the sheet size label then
            // swaps to 80 x 240.
            QTest::keyClick(turn, Qt::Key_Down);
            QCOMPARE(turn->currentText(), QStringLiteral("顺时针90°（短边进纸）"));
            sheetShown = dialog->findChild<QLabel *>("sheetSize")->text();
            auto *box = dialog->findChild<QDialogButtonBox *>();
            // Clicking OK ends the modal loop and applies the setup.
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        designer.findChild<QAction *>("pageSetupAction")->trigger();
        QVERIFY(seen);
        QCOMPARE(sheetShown, QStringLiteral("80.0 x 240.0 mm"));
        const ReportPageSetup page = designer.reportTemplate().page;
        // The rotation is stored separately: width and height remain the design's 240 x 80, and
        // only sheetSize is swapped.
        QCOMPARE(page.rotation, 90);
        QCOMPARE(QSizeF(page.width, page.height), QSizeF(240, 80));
        QCOMPARE(page.sheetSize(), QSizeF(80, 240));
        QCOMPARE(designer.canvas()->sizeHint(), canvas);
        // The turn is a single command, and undoing it restores rotation 0.
        QCOMPARE(designer.document()->undoStack()->count(), 1);
        designer.document()->undoStack()->undo();
        QCOMPARE(designer.reportTemplate().page.rotation, 0);
        designer.document()->setSaved();
    }

    void insertingWithoutABandAsksForOne() {
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        ReportDesigner designer(ReportTemplate(), {}, "x.fr3");
        // With no band to insert into, the action shows exactly one message through the scripted
        // dialogs and pushes no command.
        designer.findChild<QAction *>("insertTextAction")->trigger();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(designer.document()->undoStack()->count(), 0);
        // Once a master data band exists, the same action inserts Text1 into it and selects it.
        designer.findChild<QAction *>("addBand_masterData")->trigger();
        designer.findChild<QAction *>("insertTextAction")->trigger();
        QCOMPARE(designer.reportTemplate().bands[0].objects.size(), 1);
        QCOMPARE(designer.document()->selection(), QStringList{"Text1"});
        designer.document()->setSaved();
    }

    void closingWithChangesAsksToSave() {
        QTemporaryDir dir;
        QVERIFY(TemplateFile::save(dir.filePath("sptm.fr3"), cheque()).ok());
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        ReportDesigner designer(cheque(), dir.path(), "sptm.fr3");
        designer.document()->select({"yxmc"});
        // Moves yxmc from x 10 to 11 so the document is modified.
        designer.document()->moveSelection(1, 0);
        dialogs.answers = {DlgResult::Yes};
        // Closing a modified designer asks with the given text; the scripted Yes makes it save to
        // the file before closing.
        designer.reject();
        QCOMPARE(dialogs.lastText(), QStringLiteral("报表已修改，要保存吗?"));
        ReportTemplate saved;
        QVERIFY(TemplateFile::load(dir.filePath("sptm.fr3"), &saved).ok());
        QCOMPARE(saved.findObject("yxmc")->rect.x(), 11.0);
    }
};

// Supplies main, which creates the QApplication the widget tests need.
QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
