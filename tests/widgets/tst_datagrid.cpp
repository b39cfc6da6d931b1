/*
 * Exercises DataGrid over a DataSet read from a temporary store. It covers sorting by title clicks
 * and its marks, the footer's totals and drawing, and the current row followed both ways. It also
 * covers posting cell edits, numeric and length rules in editors, pick-list, ellipsis and
 * check-box columns, find, appending on Down, and pixel comparisons against a plain QTableView and
 * QHeaderView. Most tests fill table sp through TempStore, open a DataSet on a select, call
 * setColumns before setDataSet, and show a Window so focus, keys and painting behave as on screen.
 * The helpers find model columns by field name through columnOf, so the checks do not rest on
 * column positions.
 */
#include "core/dialogs.h"
#include "data/dataset.h"
#include "testsupport.h"
#include "widgets/datagrid.h"
#include "widgets/datasetmodel.h"
#include "widgets/griddelegate.h"
#include "widgets/gridfooter.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Field names of table sp; they are the keys that columnOf turns into model columns.
const QString kCode = QStringLiteral("商品编号");
const QString kName = QStringLiteral("名称");
const QString kFee = QStringLiteral("出片费");
const QString kMake = QStringLiteral("制作费");
const QString kNote = QStringLiteral("备注");

// Three products: A (fee 2), B (fee 3), C (fee 1).
void addProducts(DataStore &store)
{
    // Fees 2, 3 and 1 sum to the 6.00 footer checked later. The make values 10, 20 and 30 put the
    // text 30 only in the make column, which findNext relies on.
    store.exec("insert into sp(商品编号,名称,出片费,制作费) values('A','甲',2,10)");
    store.exec("insert into sp(商品编号,名称,出片费,制作费) values('B','乙',3,20)");
    store.exec("insert into sp(商品编号,名称,出片费,制作费) values('C','丙',1,30)");
}

// Five columns in a fixed order that tests index directly: cols[1] is name, cols[2] fee, cols[3]
// make and cols[4] note. Code and fee sort on a title click and make explicitly does not. Name
// shows a fixed footer text, and fee shows a summed footer in the 0.00 format over its own
// background.
QList<GridColumn> productColumns()
{
    GridColumn code;
    code.field = kCode;
    // A bar splits the title into lines; viewTakesTheGridsName shows the header text carrying a
    // newline in its place.
    code.title = "编号|条码";
    code.sortable = true;
    GridColumn name;
    name.field = kName;
    name.footer = GridColumn::Footer::Text;
    name.footerText = "合计：";
    GridColumn fee;
    fee.field = kFee;
    fee.format = "0.00";
    fee.sortable = true;
    fee.footer = GridColumn::Footer::Sum;
    // Cells of this column report this colour as their background unless a row colour covers the
    // row, as rowColourFillsTheRow checks.
    fee.background = QColor(192, 220, 192);
    GridColumn make;
    make.field = kMake;
    make.sortable = false;
    GridColumn note;
    note.field = kNote;
    return {code, name, fee, make, note};
}

// A window with the grid and an edit after it in the tab order.
struct Window {
    QWidget window;
    DataGrid *grid;
    QLineEdit *after;
    // The line edit after the grid gives focus somewhere to go when the grid is left, both for
    // Return in an editor and for the unfocused look in the pixel test.
    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        grid = new DataGrid(&window);
        grid->setObjectName("hgrid");
        after = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(after);
        window.resize(700, 400);
    }
    // Waits for exposure and then activation, since the focus, key and painting checks need an
    // active window.
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

// Reads the code column in the model's row order, so it reflects any sort the grid has applied.
QStringList codes(const DataGrid &grid)
{
    QStringList out;
    const int c = grid.model()->columnOf(kCode);
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        out << grid.model()->index(r, c).data().toString();
    return out;
}

// Clicks the middle of the field's header section in header-viewport coordinates, so the click
// follows resized or moved sections.
void clickTitle(DataGrid &grid, const QString &field)
{
    QHeaderView *header = grid.view()->horizontalHeader();
    const int c = grid.model()->columnOf(field);
    const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

QModelIndex cell(const DataGrid &grid, int row, const QString &field)
{
    return grid.model()->index(row, grid.model()->columnOf(field));
}

// Types text into a cell through its editor and leaves the cell with Tab.
void typeInto(DataGrid &grid, int row, const QString &field, const QString &text)
{
    // Makes the cell current and opens its editor with edit(), so nothing typed goes to the view.
    // After clear(), the text replaces the old value, and Tab leaves the cell so the delegate
    // commits the editor.
    QTableView *view = grid.view();
    view->setCurrentIndex(cell(grid, row, field));
    view->edit(cell(grid, row, field));
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell(grid, row, field)));
    // The cast fails for an editor that is not a QLineEdit, such as the combo box of a pick-list
    // column.
    QVERIFY(editor);
    editor->clear();
    // Any character at or above 128 sends the whole text through insert() instead of key clicks.
    bool ascii = true;
    for (QChar ch : text)
        ascii = ascii && ch.unicode() < 128;
    if (ascii)
        QTest::keyClicks(editor, text);
    else
        editor->insert(text); // the test library types ASCII only
    QTest::keyClick(editor, Qt::Key_Tab);
}

} // namespace

// Each slot builds its own store, data set and window, so the tests share no state.
class TestDataGrid : public QObject {
    Q_OBJECT

    // Looks of the grid compared with the table's own drawing.
    enum Look {
        // Selects the block from code to fee over rows 4 to 7.
        kSelected = 1,
        // Gives each widget the focus while it is drawn; without it, the focus is moved away
        // first.
        kFocused = 2,
        // Check-box, ellipsis and pick-list editors on make, note and name; make then stays shown.
        kButtons = 4,
        kDisabled = 8,
        // Both the grid and the reference table draw without grid lines.
        kNoLines = 16,
        // Inserts only four rows and moves the current and selected rows up by four.
        kFewRows = 32, // room to spare under the last row
        kPatterned = 64, // a background the cells do not fill
    };
private slots:
    // The first click on a sortable title sorts descending and later clicks toggle. With fees 3, 2
    // and 1, descending gives B, A, C and ascending gives C, A, B. The grid's own mark and the
    // header's sort indicator must agree after every click.
    void titleClicksSortAndMark()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        QHeaderView *header = w.grid->view()->horizontalHeader();
        using M = DataGrid::SortMark;

        // First click on fee: descending.
        clickTitle(*w.grid, kFee);
        QCOMPARE(codes(*w.grid), QStringList({"B", "A", "C"}));
        QCOMPARE(w.grid->sortMark(kFee), M::Descending);
        QCOMPARE(header->sortIndicatorSection(), w.grid->model()->columnOf(kFee));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        // Second click on fee: ascending.
        clickTitle(*w.grid, kFee);
        QCOMPARE(codes(*w.grid), QStringList({"C", "A", "B"}));
        QCOMPARE(w.grid->sortMark(kFee), M::Ascending);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

        clickTitle(*w.grid, kFee);
        QCOMPARE(codes(*w.grid), QStringList({"B", "A", "C"}));
        QCOMPARE(w.grid->sortMark(kFee), M::Descending);

        // Another title starts again with descending and clears the first one's mark.
        clickTitle(*w.grid, kCode);
        // Codes descending: C, B, A.
        QCOMPARE(codes(*w.grid), QStringList({"C", "B", "A"}));
        QCOMPARE(w.grid->sortMark(kCode), M::Descending);
        QCOMPARE(w.grid->sortMark(kFee), M::None);
        QCOMPARE(header->sortIndicatorSection(), w.grid->model()->columnOf(kCode));

        // A title that does not sort changes neither order nor marks.
        clickTitle(*w.grid, kMake);
        QCOMPARE(codes(*w.grid), QStringList({"C", "B", "A"}));
        QCOMPARE(w.grid->sortMark(kMake), M::None);
        QCOMPARE(w.grid->sortMark(kCode), M::Descending);
        // The indicator stays on the code column in descending order.
        QCOMPARE(header->sortIndicatorSection(), w.grid->model()->columnOf(kCode));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        // A re-read brings the statement's own order back, and with it no mark.
        ds.reopen();
        QCOMPARE(codes(*w.grid), QStringList({"A", "B", "C"}));
        QCOMPARE(w.grid->sortMark(kCode), M::None);
        // After the re-read the indicator is hidden, not just moved.
        QVERIFY(!header->isSortIndicatorShown());
    }

    // The data set's current record survives a sort. C has the lowest fee, so it is last both by
    // code and by fee descending (B, A, C). The grid's current row and the data set's both stay at
    // 2.
    void sortKeepsTheCurrentRecord()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        ds.setCurrentRow(2); // C
        clickTitle(*w.grid, kFee);
        QCOMPARE(ds.text(kCode), QString("C"));
        QCOMPARE(w.grid->currentRow(), ds.currentRow());
        QCOMPARE(w.grid->currentRow(), 2);
    }

    // The fee footer re-sums after changes made through the model, through appends to the data set
    // and through removals, and formats the sum with the column's 0.00.
    void footerFollowsEveryChange()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        QVERIFY(w.grid->footer()->isVisible());
        // Name shows its fixed text and code, with no footer set, shows an empty string.
        QCOMPARE(w.grid->footerText(kFee), QString("6.00"));
        QCOMPARE(w.grid->footerText(kName), QString("合计："));
        QCOMPARE(w.grid->footerText(kCode), QString());

        // Row 0 is A: its fee goes from 2 to 12, so 6 - 2 + 12 = 16.
        QVERIFY(w.grid->model()->setData(cell(*w.grid, 0, kFee), QString("12")));
        QCOMPARE(w.grid->footerText(kFee), QString("16.00"));

        ds.append();
        // The appended row's value counts in the sum as soon as it is set: 16 + 0.5 = 16.50.
        ds.setValue(kFee, 0.5);
        QCOMPARE(w.grid->footerText(kFee), QString("16.50"));
        QCOMPARE(w.grid->model()->rowCount(), 4);

        ds.setCurrentRow(1);
        ds.remove(); // B, 3
        QCOMPARE(w.grid->footerText(kFee), QString("13.50"));
        QCOMPARE(w.grid->model()->rowCount(), 3);
        // footerSum gives the number behind the footer text.
        QCOMPARE(w.grid->footerSum(kFee), 13.5);
        QCOMPARE(w.grid->footerText(kName), QString("合计："));

        // The footer cell lies under its column.
        const int c = w.grid->model()->columnOf(kFee);
        // cellRect is in footer coordinates. It is compared with the section's viewport position
        // plus the viewport's x offset inside the view, with the same width.
        const QRect under = w.grid->footer()->cellRect(c);
        const QRect title(w.grid->view()->horizontalHeader()->sectionViewportPosition(c)
                              + w.grid->view()->viewport()->x(),
                          0, w.grid->view()->columnWidth(c), 1);
        QCOMPARE(under.left(), title.left());
        QCOMPARE(under.width(), title.width());
        // Widening column 0 shifts the fee section, and the footer cell must move with it without
        // any other call.
        w.grid->view()->setColumnWidth(0, 150);
        QCOMPARE(w.grid->footer()->cellRect(c).left(),
                 w.grid->view()->horizontalHeader()->sectionViewportPosition(c)
                     + w.grid->view()->viewport()->x());
    }

    // Re-reading the same columns (another customer's list) keeps the title bar and the
    // widths as they are and shows the new rows; an editor open at that moment belongs to
    // the old rows and is closed without writing anything.
    void rereadKeepsTheColumnsAndDropsAnOldEditor()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        QHeaderView *header = w.grid->view()->horizontalHeader();
        // The fee column is widened to 150 before any re-read; every step below must keep that
        // width.
        const int fee = w.grid->model()->columnOf(kFee);
        header->resizeSection(fee, 150); // as a clerk drags it
        // Counts model resets. The five re-reads of the same columns must cause none.
        QSignalSpy resets(w.grid->model(), &QAbstractItemModel::modelReset);

        // One change to the table, the codes expected after the re-read, and row 0's displayed
        // fee.
        struct Step {
            const char *change;
            QStringList codes;
            QString fee; // row 0's
        };
        const Step steps[] = {
            {"delete from sp where 商品编号='C'", {"A", "B"}, "2.00"},
            {"update sp set 出片费=9 where 商品编号='A'", {"A", "B"}, "9.00"},
            {"insert into sp(商品编号,名称,出片费) values('D','丁',4),('E','戊',5)",
             {"A", "B", "D", "E"}, "9.00"},
            {"delete from sp", {}, QString()},
            {"insert into sp(商品编号,名称,出片费) values('F','己',6)", {"F"}, "6.00"},
        };
        // Each change is made straight in the store and then re-read with reopen. The grid must
        // show the new rows, keep the view's current index on the data set's current row, keep the
        // footer equal to the table's total, and keep the 150 width.
        for (const Step &step : steps) {
            t->exec(step.change);
            ds.reopen();
            QCOMPARE(codes(*w.grid), step.codes);
            // An empty result has no row 0 and no current index to compare.
            if (!step.codes.isEmpty()) {
                QCOMPARE(cell(*w.grid, 0, kFee).data().toString(), step.fee);
                QCOMPARE(w.grid->view()->currentIndex().row(), ds.currentRow());
            }
            // SQLite's total() gives 0.0 for no rows, where sum() would give null, so the empty
            // step compares against zero.
            QCOMPARE(w.grid->footerSum(kFee), t->scalar("select total(出片费) from sp").toDouble());
            QCOMPARE(header->sectionSize(fee), 150);
        }
        // None of the five re-reads reset the model.
        QCOMPARE(resets.count(), 0);

        // An editor is open on the name when the rows are read again.
        QTableView *view = w.grid->view();
        // After the last step only F is left. An editor is opened on its name and given unsaved
        // text.
        view->setCurrentIndex(cell(*w.grid, 0, kName));
        view->edit(cell(*w.grid, 0, kName));
        auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell(*w.grid, 0, kName)));
        QVERIFY(editor);
        editor->setText("旧的");
        // Changes the remaining row's code and name while the editor is open.
        t->exec("update sp set 商品编号='G', 名称='庚'");
        ds.reopen();
        // This re-read resets the model once, where the steps above caused no reset.
        QCOMPARE(resets.count(), 1);
        // Polled, since the editor may go away only after pending events run.
        QTRY_VERIFY(!view->indexWidget(cell(*w.grid, 0, kName)));
        // The data set never went into Edit, and neither the model nor the store holds the text
        // that was typed.
        QCOMPARE(ds.state(), DataSet::State::Browse);
        QCOMPARE(cell(*w.grid, 0, kName).data().toString(), QString("庚"));
        QCOMPARE(t->scalar("select 名称 from sp").toString(), QString("庚"));
        QCOMPARE(header->sectionSize(fee), 150);
    }

    // A sum shows without the drift of adding many decimals, and a total wider than its
    // column runs on over the empty footer cells beside it instead of being cut.
    void footerTotalsShowWhole()
    {
        TempStore t;
        // 1000 rows of 13631.53 in the make column; the exact total is 13631530, which repeated
        // addition of doubles misses.
        t->exec("insert into sp(商品编号,制作费) with recursive n(x) as "
                "(select 1 union all select x+1 from n where x<1000) select 'P'||x, 13631.53 from n");
        DataSet ds(t.store(), "select * from sp");
        ds.open();
        QList<GridColumn> cols = productColumns();
        cols[2].footer = GridColumn::Footer::None; // 出片费: an empty footer cell
        cols[3].footer = GridColumn::Footer::Sum;  // 制作费, without a display format
        Window w;
        w.grid->setColumns(cols);
        w.grid->setDataSet(&ds);
        w.show();
        QVERIFY(std::abs(ds.sum(kMake) - 13631530.0) > 1e-8); // the adding drifts ...
        QCOMPARE(w.grid->footerText(kMake), QString("13631530")); // ... the footer does not
        const int make = w.grid->model()->columnOf(kMake);
        // At 30 pixels the eight-digit total cannot fit its own cell, so it has to run on into a
        // neighbour.
        w.grid->view()->setColumnWidth(make, 30);
        QApplication::processEvents();
        // make - 1 is the fee column, whose footer is now None.
        const QRect empty = w.grid->footer()->cellRect(make - 1);
        const QImage shot = w.grid->footer()->grab().toImage();
        const QColor text = w.grid->footer()->palette().color(QPalette::Text);
        int inked = 0;
        // Counts dark pixels inside the empty neighbour, kept a few pixels in from its edges so
        // the cell outlines are left out. Pixels count only when the text colour itself is dark.
        for (int x = empty.left() + 4; x < empty.right() - 2; ++x)
            for (int y = 3; y < shot.height() - 3; ++y)
                inked += qGray(shot.pixel(x, y)) < 128 && text.lightness() < 128;
        QVERIFY2(inked > 5, "the total does not reach into the empty cell beside it");

        // With the cell on its aligned side taken, it runs on over the empty one on the other.
        const auto inkIn = [&w, &text](int column) {
            const QRect r = w.grid->footer()->cellRect(column);
            const QImage img = w.grid->footer()->grab().toImage();
            int n = 0;
            for (int x = r.left() + 4; x < r.right() - 2; ++x)
                for (int y = 3; y < img.height() - 3; ++y)
                    n += qGray(img.pixel(x, y)) < 128 && text.lightness() < 128;
            return n;
        };
        cols[2].footer = GridColumn::Footer::Text;
        cols[2].footerText = QStringLiteral("合计：");
        // setColumns takes the changed list, so the widths are set again after it.
        w.grid->setColumns(cols);
        w.grid->view()->setColumnWidth(make, 30);
        // The column after make is note, whose footer is None; 120 pixels give the total room to
        // run on into it.
        w.grid->view()->setColumnWidth(make + 1, 120);
        QApplication::processEvents();
        QVERIFY2(inkIn(make + 1) > 5, "the total is cut although the cell after it is empty");
    }

    // The footer fills its cells' edges and copies its texts: the pixels of the outlines and
    // texts a painter draws.
    void footerDrawnAsThePainterDrawsIt()
    {
        TempStore t;
        addProducts(t.store());
        // One large make value makes the summed total wide: 10 + 20 + 30 + 13631530 = 13631590.
        t->exec("insert into sp(商品编号,制作费) values('P9', 13631530)");
        DataSet ds(t.store(), "select * from sp");
        ds.open();
        QList<GridColumn> cols = productColumns();
        cols[2].footer = GridColumn::Footer::None;
        cols[3].footer = GridColumn::Footer::Sum;
        Window w;
        w.grid->setColumns(cols);
        w.grid->setDataSet(&ds);
        w.show();
        QApplication::processEvents();
        GridFooter *footer = w.grid->footer();
        // Renders the footer onto an opaque white image of its size, with the given composition
        // mode on the painter.
        const auto render = [footer](QPainter::CompositionMode mode) {
            QImage image(footer->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setCompositionMode(mode); // Source Atop equals Source Over on an opaque image
            footer->render(&p);
            return image;
        };
        const QPalette solid = footer->palette();
        // The same colours as a pattern: the texts are then drawn straight, not copied.
        QPalette patterned = solid;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            QImage tile(8, 8, QImage::Format_RGB32);
            // Each 8×8 tile is filled with the solid background colour, so the patterned palette
            // paints the same colour through a texture brush.
            tile.fill(solid.color(group, footer->backgroundRole()));
            patterned.setBrush(group, footer->backgroundRole(), QBrush(tile));
        }
        w.grid->view()->setColumnWidth(w.grid->model()->columnOf(kMake), 200);
        QApplication::processEvents();
        footer->setPalette(patterned);
        // The patterned render is the reference the solid-palette footer must match.
        const QImage expected = render(QPainter::CompositionMode_SourceOver);
        footer->setPalette(solid);
        // The solid footer must match the reference on the first render and again on the second.
        QCOMPARE(render(QPainter::CompositionMode_SourceOver), expected);
        QCOMPARE(render(QPainter::CompositionMode_SourceOver), expected); // the kept texts
        // The cells' edges, filled, are the outlines a pen draws (with a composition that
        // copies nothing).
        const QStringList texts = footer->texts();
        // The texts are saved and put back afterwards, so the footer ends as it started.
        footer->setTexts(QStringList());
        QCOMPARE(render(QPainter::CompositionMode_SourceOver),
                 render(QPainter::CompositionMode_SourceAtop));
        footer->setTexts(texts);
    }

    // Moving the data set emits currentRowChanged once with the new row. Moving the view's index
    // moves the data set, and so does the Down key.
    void currentRowFollowsBothWays()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        QSignalSpy moved(w.grid, &DataGrid::currentRowChanged);
        QCOMPARE(w.grid->currentRow(), 0);

        ds.setCurrentRow(2);
        QCOMPARE(w.grid->currentRow(), 2);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.last().at(0).toInt(), 2);

        // Setting the view's index on row 0 moves the data set back to row 0, not just the view.
        w.grid->view()->setCurrentIndex(cell(*w.grid, 0, kName));
        QCOMPARE(ds.currentRow(), 0);

        w.grid->view()->setFocus();
        QTest::keyClick(w.grid->view(), Qt::Key_Down);
        QCOMPARE(ds.currentRow(), 1);
        QCOMPARE(ds.text(kCode), QString("B"));
        QCOMPARE(moved.last().at(0).toInt(), 1);
    }

    // An edited cell stays in the data set until the row is left. Only then is it posted to the
    // store.
    void cellEditIsPostedWhenTheRowChanges()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        QSignalSpy edited(w.grid, &DataGrid::cellEdited);
        // Typing 7.5 and tabbing out emits cellEdited with the field, and puts the data set in
        // Edit with 7.5. The cell shows 7.50 while the store still holds 2.
        typeInto(*w.grid, 0, kFee, "7.5");
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.last().at(0).toString(), kFee);
        QCOMPARE(ds.state(), DataSet::State::Edit);
        QCOMPARE(ds.valueAt(0, kFee).toDouble(), 7.5);
        QCOMPARE(cell(*w.grid, 0, kFee).data().toString(), QString("7.50"));
        QCOMPARE(t->scalar("select 出片费 from sp where 商品编号='A'").toDouble(), 2.0);

        // Moving to row 1 posts the edit: the state returns to Browse and the store holds 7.5.
        w.grid->view()->setCurrentIndex(cell(*w.grid, 1, kFee));
        QCOMPARE(ds.state(), DataSet::State::Browse);
        QCOMPARE(t->scalar("select 出片费 from sp where 商品编号='A'").toDouble(), 7.5);
    }

    void leavingAnEditorUnchangedStartsNoEdit()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        // Fee A already holds 2 and note has no value, so typing 2 and leaving note empty change
        // nothing and start no edit.
        typeInto(*w.grid, 0, kFee, "2");
        typeInto(*w.grid, 0, kNote, "");
        QCOMPARE(ds.state(), DataSet::State::Browse);
    }

    // Text given to the fee column, whether it is taken, and row 0's fee afterwards. Refused text
    // leaves the fee at 2.
    void numericInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("letters") << "abc" << false << QVariant(2.0);
        QTest::newRow("number then letters") << "12元" << false << QVariant(2.0);
        QTest::newRow("decimal") << "12.5" << true << QVariant(12.5);
        QTest::newRow("blanks round a number") << " 4 " << true << QVariant(4.0);
        // Empty text clears the fee to null rather than to zero.
        QTest::newRow("empty clears") << "" << true << QVariant();
    }
    void numericInput()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QVariant, stored);
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        // Messages the grid would show are recorded in dialogs.shown while scope lives.
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();

        // Direct setData on row 0 returns whether the text was taken.
        QCOMPARE(w.grid->model()->setData(cell(*w.grid, 0, kFee), typed), accepted);
        typeInto(*w.grid, 1, kFee, typed); // the same through the editor, on row B (3)
        if (accepted) {
            // Runs pending events so any late message would have been recorded before it is
            // counted.
            QCoreApplication::processEvents();
            QCOMPARE(dialogs.shown.size(), 0);
            QCOMPARE(ds.valueAt(0, kFee).isNull(), stored.isNull());
            QCOMPARE(ds.valueAt(0, kFee).toDouble(), stored.toDouble());
            QCOMPARE(ds.valueAt(1, kFee).toDouble(), stored.toDouble());
            return;
        }
        // One message for each refusal, the direct one and the one through the editor.
        QTRY_COMPARE(dialogs.shown.size(), 2);
        for (const auto &shown : dialogs.shown) {
            QCOMPARE(shown.caption, QString("信息"));
            QCOMPARE(shown.text, QString("请输入数字!"));
            QCOMPARE(shown.icon, DlgIcon::Warning);
        }
        QCOMPARE(ds.valueAt(0, kFee).toDouble(), 2.0);
        QCOMPARE(ds.valueAt(1, kFee).toDouble(), 3.0);
        // Row B still holds and shows 3.00, and nothing went into Edit.
        QCOMPARE(cell(*w.grid, 1, kFee).data().toString(), QString("3.00"));
        QCOMPARE(ds.state(), DataSet::State::Browse);
    }

    // Uses a DataSetModel on its own, with no grid or window.
    void textColumnTakesAnyText()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        DataSetModel model;
        model.setColumns(productColumns());
        model.setDataSet(&ds);
        // The note column stores letters unchanged.
        QVERIFY(model.setData(model.index(0, model.columnOf(kNote)), QString("abc")));
        QCOMPARE(ds.valueAt(0, kNote).toString(), QString("abc"));
        // A read-only query column named like nothing in the schema is text unless flagged.
        QVERIFY(!model.isNumeric(model.columnOf(kNote)));
        QVERIFY(model.isNumeric(model.columnOf(kFee)));
        // A numeric column hands its editor a double, not the formatted display text.
        QCOMPARE(model.index(0, model.columnOf(kFee)).data(Qt::EditRole).typeId(),
                 int(QMetaType::Double));
    }

    // Rows pair a cust_sp field with its editor's maximum length and whether input methods are on.
    // 32767 is QLineEdit's default maxLength, so no length was set for those fields.
    void editorsTakeTheColumnsLengthAndInputMethod_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("inputMethod");
        QTest::newRow("code") << "商品编号" << 50 << false;
        QTest::newRow("model (pick list)") << "规格型号" << 50 << true;
        QTest::newRow("size (pick list)") << "类别" << 50 << false;
        QTest::newRow("length") << "税率" << 32767 << false;
        QTest::newRow("quantity") << "数量" << 32767 << false;
        QTest::newRow("price") << "出片单价" << 32767 << false;
        QTest::newRow("name") << "名称" << 100 << true;
        QTest::newRow("remark") << "备注" << 200 << true;
    }
    void editorsTakeTheColumnsLengthAndInputMethod()
    {
        QFETCH(QString, field);
        QFETCH(int, maxLength);
        QFETCH(bool, inputMethod);
        TempStore t;
        t->exec("insert into cust_sp(客户名称) values('影楼')");
        DataSet ds(t.store(), "select * from cust_sp order by id");
        ds.open();
        Window w;
        QList<GridColumn> columns;
        // Two fields get pick-list editors, whose combo boxes are checked through their line
        // edits.
        for (const char *f : {"商品编号", "规格型号", "类别", "税率", "数量", "出片单价", "名称", "备注"}) {
            GridColumn c;
            c.field = QString::fromUtf8(f);
            if (c.field == "规格型号" || c.field == "类别")
                c.editor = GridColumn::Editor::PickList;
            columns << c;
        }
        w.grid->setColumns(columns);
        w.grid->setDataSet(&ds);
        w.show();
        QTableView *view = w.grid->view();
        view->setCurrentIndex(cell(*w.grid, 0, field));
        view->edit(cell(*w.grid, 0, field));
        QWidget *editor = view->indexWidget(cell(*w.grid, 0, field));
        QVERIFY(editor);
        auto *edit = qobject_cast<QLineEdit *>(editor);
        // A pick-list editor is a combo box, whose line edit carries the length and the
        // input-method settings.
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            edit = combo->lineEdit();
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), maxLength);
        QCOMPARE(edit->testAttribute(Qt::WA_InputMethodEnabled), inputMethod);
        // Latin input is preferred exactly where input methods are off.
        QCOMPARE(bool(edit->inputMethodHints() & Qt::ImhPreferLatin), !inputMethod);
        // Only columns with a length limit get the typing check.
        if (maxLength < 32767) {
            // Typing stops at the column's length; what was typed is stored whole.
            edit->clear();
            // Ten keys past the limit; only maxLength of them are kept.
            QTest::keyClicks(edit, QString(maxLength + 10, QLatin1Char('7')));
            QTest::keyClick(edit, Qt::Key_Tab);
            QCOMPARE(ds.valueAt(0, field).toString(), QString(maxLength, QLatin1Char('7')));
        }
    }

    void rowColourFillsTheRow()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        // The callback gets a model row and returns red for B. The invalid colour it returns
        // otherwise means no row colour.
        w.grid->setRowColor([&ds](int row) {
            return ds.valueAt(row, kCode).toString() == "B" ? QColor(255, 0, 0) : QColor();
        });
        w.show();
        const QColor red(255, 0, 0);
        // Red covers every cell of B, including fee, whose column has its own background.
        QCOMPARE(cell(*w.grid, 1, kNote).data(Qt::BackgroundRole).value<QColor>(), red);
        QCOMPARE(cell(*w.grid, 1, kFee).data(Qt::BackgroundRole).value<QColor>(), red);
        // Row 2 (C) has no row colour, so fee keeps its column background and note reports none.
        QCOMPARE(cell(*w.grid, 2, kFee).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(192, 220, 192));
        QVERIFY(!cell(*w.grid, 2, kNote).data(Qt::BackgroundRole).isValid());

        const QImage shot = w.grid->view()->viewport()->grab().toImage();
        const QRect b = w.grid->view()->visualRect(cell(*w.grid, 1, kNote));
        // The pixel 3,3 inside B's note cell confirms that red is painted, not just reported.
        QCOMPARE(shot.pixelColor(b.topLeft() + QPoint(3, 3)), red);

        // The colour follows the record when the rows are sorted.
        clickTitle(*w.grid, kFee); // B, A, C
        // The callback reads ds by row, so B being red at row 0 shows the data set's rows were
        // reordered along with the grid's.
        QCOMPARE(cell(*w.grid, 0, kNote).data(Qt::BackgroundRole).value<QColor>(), red);
        QVERIFY(!cell(*w.grid, 1, kNote).data(Qt::BackgroundRole).isValid());
    }

    // The grid draws its own lines; they are the pixels the table's own lines are, on a
    // whole repaint and on a repaint of parts, scrolled, with hidden and alternate rows.
    void gridLinesAreTheTablesOwn_data()
    {
        QTest::addColumn<bool>("alternate");
        QTest::addColumn<int>("hiddenRow");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<int>("look");
        // A hiddenRow of -1 hides no row.
        QTest::newRow("plain") << false << -1 << 0 << false << 0;
        QTest::newRow("alternate rows") << true << -1 << 0 << false << 0;
        QTest::newRow("scrolled") << false << -1 << 3 << false << 0;
        QTest::newRow("hidden row, alternate, scrolled") << true << 4 << 2 << false << 0;
        QTest::newRow("right to left") << false << 2 << 1 << true << 0;
        QTest::newRow("selected cells, the grid focused")
            << true << -1 << 1 << false << (kSelected | kFocused);
        QTest::newRow("buttons and check boxes, selected")
            << false << 3 << 0 << false << (kButtons | kSelected | kFocused);
        QTest::newRow("buttons, right to left") << true << -1 << 2 << true << (kButtons | kSelected);
        QTest::newRow("disabled") << true << -1 << 0 << false << (kButtons | kSelected | kDisabled);
        QTest::newRow("no grid lines") << false << -1 << 0 << false << (kNoLines | kSelected);
        QTest::newRow("few rows") << true << -1 << 0 << false << (kFewRows | kButtons | kSelected);
        QTest::newRow("few rows, no grid lines") << false << 1 << 0 << false << (kFewRows | kNoLines);
        QTest::newRow("patterned background")
            << true << -1 << 0 << false << (kFewRows | kPatterned | kSelected);
    }
    void gridLinesAreTheTablesOwn()
    {
        QFETCH(bool, alternate);
        QFETCH(int, hiddenRow);
        QFETCH(int, scroll);
        QFETCH(bool, rightToLeft);
        QFETCH(int, look);
        TempStore t;
        // Forty rows, or four for kFewRows. The codes are zero-padded (P000, P001, …) so ordering
        // by code keeps insert order, and make alternates 0 and 1 for the check boxes.
        for (int i = 0; i < (look & kFewRows ? 4 : 40); ++i)
            t.store().exec(QStringLiteral("insert into sp(商品编号,名称,出片费,制作费,备注) "
                                          "values('P%1','品%1',%1,%2,'备%1')")
                               .arg(i, 3, 10, QLatin1Char('0'))
                               .arg(i % 2));
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QList<GridColumn> columns = productColumns();
        if (look & kButtons) {
            columns[3].editor = GridColumn::Editor::CheckBox;
            columns[4].editor = GridColumn::Editor::Ellipsis;
            columns[1].editor = GridColumn::Editor::PickList;
            // The one pick-list entry equals row 1's name.
            columns[1].pickList = QStringList{"品001"};
        }
        w.grid->setColumns(columns);
        w.grid->setDataSet(&ds);
        // Without buttons, make is hidden, so a hidden column is covered too.
        if (!(look & kButtons))
            w.grid->setColumnVisible(kMake, false);
        QTableView *view = w.grid->view();
        view->setAlternatingRowColors(alternate);
        view->setShowGrid(!(look & kNoLines));
        if (hiddenRow >= 0)
            view->setRowHidden(hiddenRow, true);
        w.show();
        // kFewRows moves the current row from 5 to 1 and the selection from rows 4 to 7 up to rows
        // 0 to 3.
        const int few = look & kFewRows ? 4 : 0; // rows up from the usual ones
        view->setCurrentIndex(cell(*w.grid, 5 - few, kName));
        if (look & kSelected)
            view->selectionModel()->select(
                QItemSelection(cell(*w.grid, 4 - few, kCode), cell(*w.grid, 7 - few, kFee)),
                QItemSelectionModel::Select);
        view->verticalScrollBar()->setValue(scroll);

        // The table as it stands, over the same rows, cells and selection.
        QTableView table;
        table.setLayoutDirection(view->layoutDirection());
        table.setModel(view->model());
        table.setSelectionModel(view->selectionModel());
        table.setItemDelegate(view->itemDelegate());
        table.setAlternatingRowColors(alternate);
        table.setShowGrid(view->showGrid());
        table.setWordWrap(false);
        table.verticalHeader()->hide();
        // Fixed rows of the grid's default height keep both tables' rows at the same places.
        table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table.verticalHeader()->setDefaultSectionSize(view->verticalHeader()->defaultSectionSize());
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            table.setColumnWidth(c, view->columnWidth(c));
            table.setColumnHidden(c, view->isColumnHidden(c));
        }
        if (hiddenRow >= 0)
            table.setRowHidden(hiddenRow, true);
        table.horizontalHeader()->setFixedHeight(view->horizontalHeader()->height());
        table.setHorizontalScrollBarPolicy(view->horizontalScrollBarPolicy());
        table.resize(view->size());
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.verticalScrollBar()->setValue(scroll);
        // Both viewports must show the same area from the same row offset before pixels are
        // compared.
        QCOMPARE(table.viewport()->size(), view->viewport()->size());
        QCOMPARE(table.verticalHeader()->offset(), view->verticalHeader()->offset());
        // The grid's lines must match the default solid style of the reference table.
        QVERIFY(table.gridStyle() == Qt::SolidLine);
        if (look & kPatterned) {
            // Set once both are shown: the grid leaves the background to the widget
            // system again.
            QPalette p = view->palette();
            p.setBrush(QPalette::Base, QBrush(Qt::darkCyan, Qt::Dense4Pattern));
            view->setPalette(p);
            table.setPalette(p);
        }
        if (look & kDisabled) {
            view->setEnabled(false);
            table.setEnabled(false);
        }
        // Each drawn while its own window is active, with the focus when asked for.
        const auto activate = [&](QWidget *on) {
            on->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(on->window()));
            if (look & kFocused) {
                on->setFocus();
                QTRY_VERIFY(on->hasFocus());
            } else {
                if (on == view)
                    w.after->setFocus();
                else
                    on->clearFocus();
                QTRY_VERIFY(!on->hasFocus());
            }
        };

        const QSize size = view->viewport()->size();
        // Three patches, the last one the bottom 30 pixels across the whole width; rendering only
        // a region checks repaints of parts.
        const QRegion parts = QRegion(3, 5, 120, 47) + QRegion(200, 30, 90, 90)
                              + QRegion(0, size.height() - 30, size.width(), 30);
        // The whole viewport first, then the patches. Each is rendered onto black, so pixels
        // either side leaves unpainted show as differences.
        for (const QRegion &region : {QRegion(QRect(QPoint(), size)), parts}) {
            QImage ours(size, QImage::Format_ARGB32_Premultiplied);
            QImage theirs(size, QImage::Format_ARGB32_Premultiplied);
            ours.fill(Qt::black);
            theirs.fill(Qt::black);
            activate(view);
            view->viewport()->render(&ours, QPoint(), region);
            activate(&table);
            table.viewport()->render(&theirs, QPoint(), region);
            QCOMPARE(ours, theirs);
        }
        // Lines there are: not a picture of empty cells.
        activate(view);
        const QImage shot = view->viewport()->grab().toImage();
        // Row 6 normally, and row 0 with few rows (6 - 4 - 2).
        const QRect b = view->visualRect(cell(*w.grid, 6 - few - few / 2, kName));
        // The pixel just below the cell is taken as the line colour. Left to right with lines, the
        // pixel right of the cell must match it, and any line must differ from the cell's inside.
        const QRgb line = shot.pixel(b.center().x(), b.bottom() + 1);
        if (!rightToLeft && !(look & kNoLines))
            QCOMPARE(shot.pixel(b.right() + 1, b.center().y()), line);
        if (!(look & kNoLines))
            QVERIFY(line != shot.pixel(b.left() + 1, b.top() + 1));
    }

    // The title bar's size follows its titles, hidden columns, font and sort mark, as a
    // header measuring them afresh gives it.
    void titleBarSizeFollowsItsTitles()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        QHeaderView *header = w.grid->view()->horizontalHeader();
        // A new header on the same model and font, with the same hidden sections and sort
        // indicator, measured from scratch.
        const auto fresh = [&] {
            QHeaderView measure(Qt::Horizontal);
            measure.setModel(w.grid->view()->model());
            measure.setFont(header->font());
            for (int c = 0; c < header->count(); ++c)
                measure.setSectionHidden(c, header->isSectionHidden(c));
            measure.setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
            measure.setSortIndicatorShown(header->isSortIndicatorShown());
            return measure.sizeHint();
        };
        // The code title has one bar, so two lines is the starting height.
        const int twoLines = header->sizeHint().height();
        QCOMPARE(header->sizeHint(), fresh());

        // Two bars give three lines.
        w.grid->setColumnTitle(kNote, "备|注|三行");
        QCOMPARE(header->sizeHint(), fresh());
        QVERIFY(header->sizeHint().height() > twoLines);
        const int threeLines = header->sizeHint().height();

        w.grid->setColumnVisible(kNote, false);
        // Hiding note drops back to two lines, and showing it again restores three.
        QCOMPARE(header->sizeHint().height(), twoLines);
        w.grid->setColumnVisible(kNote, true);
        QCOMPARE(header->sizeHint().height(), threeLines);
        // A re-read keeps the measure; the rows' layout asks for it again.
        ds.reopen();
        QApplication::processEvents();
        QCOMPARE(header->sizeHint(), fresh());

        QFont larger = header->font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        header->setFont(larger);
        QCOMPARE(header->sizeHint(), fresh());
        QVERIFY(header->sizeHint().height() > threeLines);

        clickTitle(*w.grid, kFee);
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sizeHint(), fresh());
        // The header is also laid out at its size-hint height.
        QCOMPARE(w.grid->view()->horizontalHeader()->height(), header->sizeHint().height());
    }

    // The title bar copies the sections it has drawn: they are the pixels the header draws,
    // the first time and from the copies, after a title, the sort mark or the font change.
    void titleBarDrawsAsTheHeaderDoes()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        QHeaderView *header = w.grid->view()->horizontalHeader();
        // A reference header: clickable, without highlighted sections, with the grid header's
        // alignment and elide mode.
        QHeaderView plain(Qt::Horizontal);
        plain.setModel(w.grid->view()->model());
        plain.setSectionsClickable(true);
        plain.setHighlightSections(false);
        plain.setDefaultAlignment(header->defaultAlignment());
        plain.setTextElideMode(header->textElideMode());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        // Copies size, font, hidden sections, widths and sort indicator onto the reference and
        // renders it once. It then compares two renders of the grid's header with it; the second
        // pass draws from the sections the header kept.
        const auto same = [&] {
            plain.setFixedSize(header->size());
            plain.setFont(header->font());
            for (int c = 0; c < header->count(); ++c) {
                plain.setSectionHidden(c, header->isSectionHidden(c));
                plain.resizeSection(c, header->sectionSize(c));
            }
            plain.setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
            plain.setSortIndicatorShown(header->isSortIndicatorShown());
            QImage theirs(header->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            theirs.fill(Qt::black);
            plain.viewport()->render(&theirs);
            for (int pass = 0; pass < 2; ++pass) {
                QImage ours(theirs.size(), QImage::Format_ARGB32_Premultiplied);
                ours.fill(Qt::black);
                header->viewport()->render(&ours);
                if (ours != theirs)
                    return false;
            }
            return true;
        };
        // Each change below is followed by the same comparison.
        QVERIFY(same());
        w.grid->setColumnTitle(kNote, "备|注|三行");
        QVERIFY(same());
        w.grid->setColumnTitle(kMake, "加工费"); // the same size, another title
        QVERIFY(same());
        clickTitle(*w.grid, kFee);
        QVERIFY(header->isSortIndicatorShown());
        QVERIFY(same());
        w.grid->view()->setColumnWidth(w.grid->model()->columnOf(kName), 150);
        QVERIFY(same());
        QFont larger = header->font();
        larger.setPointSizeF(larger.pointSizeF() * 1.5);
        header->setFont(larger);
        QVERIFY(same());
    }

    // Return moves right across shown columns on the same row, skipping the hidden make column,
    // and wraps from note back to code.
    void enterMovesToTheNextShownColumn()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.grid->setColumnVisible(kMake, false);
        w.show();
        ds.setCurrentRow(1);
        w.grid->setCurrentField(kName);
        w.grid->view()->setFocus();
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(w.grid->view(), Qt::Key_Return);
            visited << w.grid->currentField();
            QCOMPARE(w.grid->currentRow(), 1);
        }
        QCOMPARE(visited, QStringList({kFee, kNote, kCode, kName}));
        // Keypad Enter moves like Return: from name to fee.
        QTest::keyClick(w.grid->view(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(w.grid->currentField(), kFee);
        QCOMPARE(ds.currentRow(), 1);
    }

    // Return in an open editor commits its text, moves focus out of the grid to the edit after it
    // and emits focusOut once.
    void enterInAnEditorLeavesTheGrid()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        QSignalSpy left(w.grid, &DataGrid::focusOut);
        QTableView *view = w.grid->view();
        view->setFocus();
        view->setCurrentIndex(cell(*w.grid, 0, kNote));
        view->edit(cell(*w.grid, 0, kNote));
        auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell(*w.grid, 0, kNote)));
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, "x");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(w.after->hasFocus());
        QCOMPARE(ds.text(kNote), QString("x"));
        QCOMPARE(left.count(), 1);
    }

    // The key that opens a cell's editor and those typed right after it, still sent to the
    // grid, all end up in the cell; the same for a pick-list cell.
    void quickTypingKeepsEveryKey_data()
    {
        QTest::addColumn<bool>("pickList");
        QTest::newRow("text cell") << false;
        QTest::newRow("pick-list cell") << true;
    }
    void quickTypingKeepsEveryKey()
    {
        QFETCH(bool, pickList);
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        QList<GridColumn> cols = productColumns();
        // The note column becomes a pick list, so the keys reach a combo box's line edit.
        if (pickList)
            cols[4].editor = GridColumn::Editor::PickList;
        w.grid->setColumns(cols);
        w.grid->setDataSet(&ds);
        w.show();
        QTableView *view = w.grid->view();
        view->setFocus();
        view->setCurrentIndex(cell(*w.grid, 1, kNote));
        // Keys sent to the view while no editor is open; the first one opens the editor.
        QTest::keyClicks(view, "P001");
        QTest::keyClick(view, Qt::Key_Tab);
        // All four characters, none lost, end up in row B's note.
        QCOMPARE(ds.valueAt(1, kNote).toString(), QString("P001"));
    }

    void pickListAndEllipsisButtons()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        QList<GridColumn> cols = productColumns();
        cols[0].editor = GridColumn::Editor::Ellipsis;
        cols[1].editor = GridColumn::Editor::PickList;
        cols[1].pickList = QStringList({"甲", "乙"});
        w.grid->setColumns(cols);
        w.grid->setDataSet(&ds);
        w.show();
        QSignalSpy pressed(w.grid, &DataGrid::editButtonClicked);
        QTableView *view = w.grid->view();

        // The "..." button is drawn in every cell; pressing it reports the field.
        const QRect codeCell = view->visualRect(cell(*w.grid, 2, kCode));
        // GridDelegate::buttonRect places the button inside a cell's rectangle; the click goes to
        // its centre.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          GridDelegate::buttonRect(codeCell).center());
        QTRY_COMPARE(pressed.count(), 1);
        QCOMPARE(pressed.last().at(0).toString(), kCode);
        // Pressing the button also made row 2 current.
        QCOMPARE(ds.currentRow(), 2);

        // The drop-down's button reports first, so its items can be refilled, then opens.
        connect(w.grid, &DataGrid::editButtonClicked, w.grid, [&w](const QString &field) {
            if (field == kName)
                w.grid->setPickList(kName, {"丁", "戊", "己"});
        });
        const QRect nameCell = view->visualRect(cell(*w.grid, 1, kName));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          GridDelegate::buttonRect(nameCell).center());
        QTRY_COMPARE(pressed.count(), 2);
        QCOMPARE(pressed.last().at(0).toString(), kName);
        auto *combo = qobject_cast<QComboBox *>(view->indexWidget(cell(*w.grid, 1, kName)));
        QVERIFY(combo);
        // The combo holds the three refilled items, while its current text is still the cell's
        // value.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(1), QString("戊"));
        QCOMPARE(combo->currentText(), QString("乙"));
        // Closes the open list, then picks the second refilled item and leaves with Tab to commit
        // it.
        combo->hidePopup();
        combo->setCurrentIndex(1);
        QTest::keyClick(combo, Qt::Key_Tab);
        QCOMPARE(ds.valueAt(1, kName).toString(), QString("戊"));
    }

    void readOnlyGridRefusesEdits()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.grid->setReadOnly(true);
        w.show();
        QTableView *view = w.grid->view();
        view->setCurrentIndex(cell(*w.grid, 0, kNote));
        // QAbstractItemView warns with this text when no editor opens, so the warning is expected
        // here.
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        view->edit(cell(*w.grid, 0, kNote));
        QVERIFY(!view->indexWidget(cell(*w.grid, 0, kNote)));
        QVERIFY(!w.grid->model()->setData(cell(*w.grid, 0, kNote), QString("x")));
        QCOMPARE(ds.state(), DataSet::State::Browse);

        // Clearing read-only lets the same setData through.
        w.grid->setReadOnly(false);
        QVERIFY(w.grid->model()->setData(cell(*w.grid, 0, kNote), QString("x")));
    }

    // A check-box column shows 0 as unchecked. Checking it stores the integer 1.
    void checkBoxColumnStoresOneAndZero()
    {
        TempStore t;
        t->exec("insert into usertable(用户,权限,提示) values('B','操作',0)");
        DataSet ds(t.store(), "select * from usertable where 用户='B'");
        ds.open();
        Window w;
        GridColumn user;
        user.field = "用户";
        GridColumn hint;
        hint.field = "提示";
        hint.editor = GridColumn::Editor::CheckBox;
        w.grid->setColumns({user, hint});
        w.grid->setDataSet(&ds);
        w.show();
        const QModelIndex index = cell(*w.grid, 0, "提示");
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(w.grid->model()->setData(index, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(ds.valueAt(0, "提示").toLongLong(), 1LL);
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    // findNext searches from the current cell onward, across the shown columns in row order, and
    // makes the match current. Make is hidden, so its text is never searched.
    void findMovesToTheNextMatch()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.grid->setColumnVisible(kMake, false);
        w.show();
        // The search text is B's name, so row 1 and the name column become current.
        QVERIFY(w.grid->findNext("乙"));
        QCOMPARE(ds.currentRow(), 1);
        QCOMPARE(w.grid->currentField(), kName);
        // The next .00 after B's name is B's fee, 3.00, in the same row.
        QVERIFY(w.grid->findNext(".00"));
        QCOMPARE(ds.currentRow(), 1);
        QCOMPARE(w.grid->currentField(), kFee);
        // After B's fee comes C's fee, 1.00, in row 2.
        QVERIFY(w.grid->findNext(".00"));
        QCOMPARE(ds.currentRow(), 2);
        QVERIFY(!w.grid->findNext("30")); // only in the hidden column

        // Ctrl+F asks for the text through an input dialog, answered here with a from
        // dialogs.inputs.
        dialogs.inputs << QString("a");
        w.grid->view()->setFocus();
        QTest::keyClick(w.grid->view(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, QString("input"));
        // The lower-case a finds code A, so the search ignores case and wraps past the last row.
        QCOMPARE(ds.currentRow(), 0); // wrapped round to A
        QCOMPARE(w.grid->currentField(), kCode);
    }

    void downBelowTheLastRowAppends()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        w.grid->view()->setFocus();
        ds.setCurrentRow(2);
        QTest::keyClick(w.grid->view(), Qt::Key_Down);
        // Without setAllowAppend, Down on the last row adds nothing.
        QCOMPARE(ds.rowCount(), 3); // not allowed yet

        w.grid->setAllowAppend(true);
        QTest::keyClick(w.grid->view(), Qt::Key_Down);
        QCOMPARE(ds.rowCount(), 4);
        QCOMPARE(ds.state(), DataSet::State::Insert);
        QCOMPARE(w.grid->model()->rowCount(), 4);
        QCOMPARE(w.grid->currentRow(), 3);
        // Down on the new, still empty row does not add another one.
        QTest::keyClick(w.grid->view(), Qt::Key_Down);
        QCOMPARE(ds.rowCount(), 4);

        // Typing a code on the new row and moving to another row posts the insert to the store.
        typeInto(*w.grid, 3, kCode, "D");
        w.grid->view()->setCurrentIndex(cell(*w.grid, 0, kCode));
        QCOMPARE(t->scalar("select count(*) from sp where 商品编号='D'").toInt(), 1);
    }

    // A mouse context-menu event sent straight to the viewport over row 2's name. The signal
    // carries the global point, and row 2 becomes current.
    void contextMenuRequestMovesToTheRow()
    {
        TempStore t;
        addProducts(t.store());
        DataSet ds(t.store(), "select * from sp order by 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        w.grid->setDataSet(&ds);
        w.show();
        QSignalSpy requested(w.grid, &DataGrid::contextMenuRequested);
        QWidget *viewport = w.grid->view()->viewport();
        const QPoint at = w.grid->view()->visualRect(cell(*w.grid, 2, kName)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.last().at(0).toPoint(), viewport->mapToGlobal(at));
        QCOMPARE(ds.currentRow(), 2);
    }

    void largeDataSetOpens()
    {
        TempStore t;
        // 100000 rows with fees 1 to 100000, which sum to 100000 × 100001 / 2 = 5000050000.
        t->exec("insert into sp(商品编号,出片费) with recursive n(x) as "
                "(select 1 union all select x+1 from n where x<100000) "
                "select 'P'||x, x from n");
        DataSet ds(t.store(), "select * from sp order by 编号, 商品编号");
        ds.open();
        Window w;
        w.grid->setColumns(productColumns());
        // Counts the view's child objects before the data arrives. The same count afterwards shows
        // that no objects were made per row.
        const int children = int(w.grid->view()->findChildren<QObject *>().size());
        w.grid->setDataSet(&ds);
        QCOMPARE(w.grid->model()->rowCount(), 100000);
        QCOMPARE(ds.currentRow(), 0);
        w.show();
        const QModelIndex last = w.grid->model()->index(99999, 0);
        QVERIFY(last.data().toString().startsWith("P"));
        QCOMPARE(w.grid->footerSum(kFee), 5000050000.0);
        QCOMPARE(w.grid->footerText(kFee), QString("5000050000.00"));
        QCOMPARE(int(w.grid->view()->findChildren<QObject *>().size()), children);
    }

    // The grid passes its object name on to the inner view, also as the view's accessible name.
    void viewTakesTheGridsName()
    {
        DataGrid grid;
        grid.setObjectName("hgrid");
        QCOMPARE(grid.view()->objectName(), QString("hgrid"));
        QCOMPARE(grid.view()->accessibleName(), QString("hgrid"));
        GridColumn c;
        c.field = "x";
        c.title = "编号|条码";
        grid.setColumns({c});
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(),
                 QString("编号\n条码"));
    }
};

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
