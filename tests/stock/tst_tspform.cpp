/*
 * Tests the product catalogue window against a temporary store seeded with one customer and three
 * products, with every message box and file dialog scripted. Each test builds its own Fixture,
 * drives the form through its buttons, keys, mouse and `openAs` modes, and then checks the grid,
 * the bound `DataSet`, the scripted dialogs and the stored rows. The behaviours checked include
 * the column layout, search, quick entry, picking into a delivery line, save, delete and close
 * prompts, memo and picture editing, sort memory, Excel import and export, and the main menu's
 * permission check.
 */
#include "app/tform1.h"
#include "bindings/spreadsheetexchange.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "stock/tspform.h"
#include "testsupport.h"
#include "widgets/datagrid.h"
#include "widgets/datasetmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Members are built in declaration order and destroyed in reverse. The scripted dialogs exist
// before `scope` routes dialogs to them, the datasets are built over the store, and the form is
// destroyed before the datasets and store it was given.
struct Fixture {
    TempStore t;
    ScriptedDialogs d;
    ScopedDialogs scope{&d};
    // Customers are listed by name, and the form's customer list reads from this dataset.
    DataSet customer{t.store(), "select * from cust order by 客户名称"};
    DataSet products{t.store(), "select * from sp order by 名称"};
    std::unique_ptr<TSpForm> form;

    // Seeds one customer and three products whose pinyin codes (ZPCY, SJXC, MZXK) are what the
    // search test types against. Both datasets are opened before the form is built over them.
    Fixture()
    {
        t->exec("insert into cust(客户名称) values('影楼A')");
        t->exec("insert into sp(编号,商品编号,名称,规格型号,出片尺寸,出片费,制作费,拼音码) values"
                "(1,'A123','照片冲印','光面','6寸',1,2,'ZPCY'),"
                "(2,'B7','水晶相册','金边','12寸',10,30,'SJXC'),"
                "(3,'C9','木质相框','黑色','8寸',5,20,'MZXK')");
        customer.open();
        products.open();
        form = std::make_unique<TSpForm>(t.store(), &products, &customer);
        form->resize(1200, 800);
    }
    // Reads the product code of each row the products dataset currently holds, so a search filter
    // or a sort shows up here in its effect on the rows.
    QStringList shownCodes() const
    {
        QStringList out;
        for (int i = 0; i < products.rowCount(); ++i)
            out << products.valueAt(i, "商品编号").toString();
        return out;
    }
    void doubleClickRow(int row)
    {
        QTableView *view = form->grid()->view();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        // A double-click follows the press of its first click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace

class TestTSpForm : public QObject {
    Q_OBJECT
private slots:
    // Checks the window title, the visible columns in order with their widths, the hidden columns,
    // and the fields the user can sort by.
    void gridColumnsAsLaidOut()
    {
        Fixture f;
        QCOMPARE(f.form->windowTitle(),
                 QString("制作产品资料----导入Excel资料格式请参考标准导入格式或者请看帮助"));
        DataGrid *g = f.form->grid();
        QStringList visible, hidden, sortable;
        QList<int> widths;
        for (const GridColumn &c : g->columns()) {
            (c.visible ? visible : hidden) << c.shownTitle();
            if (c.visible)
                widths << c.width;
            if (c.sortable)
                sortable << c.field;
        }
        QCOMPARE(visible,
                 (QStringList{"编号/条码", "客户", "产品规格", "出片尺寸", "出片单价", "加P单价",
                              "出片费", "制作费", "设计费", "备注", "拼音码", "五笔码"}));
        QCOMPARE(widths, (QList<int>{100, 100, 100, 120, 70, 70, 80, 80, 80, 100, 60, 60}));
        QCOMPARE(hidden, (QStringList{"类别", "进价", "售价", "含税单价", "单位", "单位数量",
                                      "折扣(%)", "库存", "库存下限", "库存上限"}));
        QCOMPARE(sortable,
                 (QStringList{"商品编号", "名称", "规格型号", "备注", "拼音码", "五笔码"}));
        // The grid is only checked to be read-only once the form is shown, since that is its
        // browsing state before Edit or Add is clicked.
        f.form->show();
        QVERIFY(g->isReadOnly());
        // The export takes the visible columns as shown, under the catalogue's title.
        const ExportTable table = SpreadsheetExchange::tableFromView(g->view(), "货品资料");
        // There are 12 columns, matching the 12 visible ones, so the hidden columns are left out
        // of the export; there are 3 rows, one per seeded product.
        QCOMPARE(table.columns.size(), 12);
        QCOMPARE(table.columns[0].title, QString("编号/条码"));
        QCOMPARE(table.rowCount, 3);
    }

    // Search filters on each keystroke: "SJ" matches only B7's SJXC, and lowercase "mz" matches
    // C9's MZXK, so the match ignores case.
    void smartSearchOnEveryKeystroke()
    {
        Fixture f;
        f.form->show();
        QTest::keyClicks(f.form->searchEdit(), "SJ");
        QCOMPARE(f.shownCodes(), QStringList{"B7"});
        // Two backspaces empty the search box, and an empty search shows all three products again.
        QTest::keyClick(f.form->searchEdit(), Qt::Key_Backspace);
        QTest::keyClick(f.form->searchEdit(), Qt::Key_Backspace);
        QCOMPARE(f.shownCodes(), (QStringList{"A123", "B7", "C9"}));
        QTest::keyClicks(f.form->searchEdit(), "mz");
        QCOMPARE(f.shownCodes(), QStringList{"C9"});
        // The filter stays for the next opening.
        f.form->hide();
        f.form->openAs("xg");
        QCOMPARE(f.shownCodes(), QStringList{"C9"});
    }

    // Return in the quick-entry box refuses a code the store already has, with an information box,
    // and otherwise adds a new product row without any message; in both cases the box is cleared.
    void quickEntryRefusesOrAppends()
    {
        Fixture f;
        f.form->show();
        QLineEdit *e = f.form->quickEntryEdit();
        e->setFocus();
        QTest::keyClicks(e, "12");
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(f.d.texts(), QStringList{"已存在此商品!"});
        QCOMPARE(f.d.shown[0].caption, QString("信息"));
        QCOMPARE(e->text(), QString());
        // The refused entry left the table at its three seeded rows.
        QCOMPARE(f.t->scalar("select count(*) from sp").toInt(), 3);

        f.d.clear();
        QTest::keyClicks(e, "N01");
        QTest::keyClick(e, Qt::Key_Return);
        QVERIFY(f.d.shown.isEmpty());
        QCOMPARE(e->text(), QString());
        QCOMPARE(f.t->scalar("select count(*) from sp where 商品编号='N01'").toInt(), 1);
        // After the append, the dataset's current row is the new product.
        QCOMPARE(f.products.text("商品编号"), QString("N01"));
    }

    // The delivery list holds the customer's product lines and has an unposted row in Insert state
    // for the pick to fill.
    void doubleClickPicksIntoDeliveryLineAndCloses()
    {
        Fixture f;
        DataSet list(f.t.store(), "select * from cust_sp where 客户名称=:客户名称 order by id");
        list.setParam("客户名称", "影楼A");
        list.open();
        list.append();
        list.setValue("客户名称", "影楼A");
        // In "xz" mode the form is given the delivery list as its pick target, and it lists the
        // products in the order C9, B7, A123.
        f.form->openAs("xz", &list);
        QCOMPARE(f.form->mode(), QString("xz"));
        QCOMPARE(f.shownCodes(), (QStringList{"C9", "B7", "A123"}));
        // Row 1 is B7. Picking it copies the code into the delivery line, fills 售价 with B7's 制作费
        // of 30 and 散数 with its 出片费 of 10, closes the form, and leaves the line unposted in Insert
        // state.
        f.doubleClickRow(1);
        QVERIFY(f.form->picked());
        QVERIFY(!f.form->isVisible());
        QCOMPARE(list.text("商品编号"), QString("B7"));
        QCOMPARE(list.number("售价"), 30.0);
        QCOMPARE(list.number("散数"), 10.0);
        QCOMPARE(list.state(), DataSet::State::Insert);

        // Opened for plain editing afterwards: a double-click picks nothing.
        list.post();
        // After reopening in "xg" mode, double-clicking row 2 neither picks nor closes, and the
        // delivery line keeps B7.
        f.form->openAs("xg");
        f.doubleClickRow(2);
        QVERIFY(!f.form->picked());
        QVERIFY(f.form->isVisible());
        QCOMPARE(list.text("商品编号"), QString("B7"));
    }

    // Edit makes the grid writable, and Save posts the change and makes the grid read-only again.
    // A second Save with nothing pending still shows the same "saved" message, so two identical
    // messages are expected.
    void saveSaysSavedEvenWithNothingPending()
    {
        Fixture f;
        f.form->show();
        f.form->button("&E修改")->click();
        QVERIFY(!f.form->grid()->isReadOnly());
        f.products.setValue("名称", "新名");
        f.form->button("&S保存")->click();
        QVERIFY(f.form->grid()->isReadOnly());
        QCOMPARE(f.t->scalar("select count(*) from sp where 名称='新名'").toInt(), 1);
        f.form->button("&S保存")->click();
        QCOMPARE(f.d.texts(), (QStringList{"资料已保存!", "资料已保存!"}));
        QCOMPARE(f.d.shown[0].caption, QString("信息"));
    }

    // Saving a new product fills its pinyin code from the name and the spec. Here 照片 with spec A4
    // is stored as "ZPA4".
    void addFillsPinyinCodeOnSave()
    {
        Fixture f;
        f.form->show();
        f.form->button("&A增加")->click();
        QCOMPARE(f.products.state(), DataSet::State::Insert);
        f.products.setValue("商品编号", "D1");
        f.products.setValue("名称", "照片");
        f.products.setValue("规格型号", "A4");
        f.form->button("&S保存")->click();
        QCOMPARE(f.t->scalar("select 拼音码 from sp where 商品编号='D1'").toString(),
                 QString("ZPA4"));
    }

    // Keys reach the grid as a quick typist sends them: all of them to the grid, before the
    // editor the first one opens has been shown.
    void quickTypingKeepsTheFirstKey()
    {
        Fixture f;
        f.form->show();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        f.form->button("&A增加")->click();
        QTableView *view = f.form->grid()->view();
        view->setFocus();
        // Puts the cursor on the code column of the row that Add just inserted.
        f.form->grid()->setCurrentField("商品编号");
        QTest::keyClicks(view, "P001");
        // Return goes to whatever holds the focus, which may be the editor the first key opened
        // rather than the view itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.products.text("商品编号"), QString("P001"));
        // Enter went on to the next column, still in the grid.
        QCOMPARE(f.form->grid()->currentField(), QString("名称"));
        QVERIFY(view->hasFocus() || view->isAncestorOf(QApplication::focusWidget()));
        // The same typed to whatever has the focus as each key arrives.
        for (QChar ch : QString("Q002"))
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.products.text("名称"), QString("Q002"));
    }

    // Starting from 五笔码, the last visible column, each F2 then Return commits the cell and moves
    // one column to the right.
    void enterInAnEditorMovesAcrossTheRow()
    {
        Fixture f;
        f.form->show();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        f.form->button("&E修改")->click();
        DataGrid *grid = f.form->grid();
        QTableView *view = grid->view();
        QStringList visited;
        grid->setCurrentField("五笔码");
        view->setFocus();
        for (int i = 0; i < 3; ++i) {
            visited << grid->currentField();
            QTest::keyClick(view, Qt::Key_F2); // opens the cell's editor
            QWidget *editor = QApplication::focusWidget();
            QVERIFY(editor && editor != view);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        visited << grid->currentField();
        // From the last column back to the first, then on along the row.
        QCOMPARE(visited, QStringList({"五笔码", "商品编号", "名称", "规格型号"}));
        // The wrap from the last column to the first stays on row 0 and does not move to the next
        // record.
        QCOMPARE(f.products.currentRow(), 0);
    }

    // Yes saves the pending rename. No discards it, so both the store and the dataset keep the
    // seeded name 照片冲印.
    void closingAsksAboutPendingEdit_data()
    {
        QTest::addColumn<DlgResult>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Yes") << DlgResult::Yes << "改名";
        QTest::newRow("No") << DlgResult::No << "照片冲印";
    }
    // In both cases the form closes and the dataset ends in Browse state, showing whatever the
    // store holds.
    void closingAsksAboutPendingEdit()
    {
        QFETCH(DlgResult, answer);
        QFETCH(QString, stored);
        Fixture f;
        f.form->show();
        f.products.locate("商品编号", "A123");
        f.form->button("&E修改")->click();
        f.products.setValue("名称", "改名");
        // The queued answer is used by the single save prompt that Close raises.
        f.d.answers << answer;
        f.form->button("&X关闭")->click();
        QCOMPARE(f.d.texts(), QStringList{"您修改了这笔记录,要保存吗?"});
        QVERIFY(!f.form->isVisible());
        QCOMPARE(f.t->scalar("select 名称 from sp where 商品编号='A123'").toString(), stored);
        QCOMPARE(f.products.state(), DataSet::State::Browse);
        QCOMPARE(f.products.text("名称"), stored);
    }

    void deleteAsksFirst()
    {
        Fixture f;
        f.form->show();
        f.products.first();
        f.form->button("&D删除")->click(); // unanswered: No
        QCOMPARE(f.t->scalar("select count(*) from sp").toInt(), 3);
        QCOMPARE(f.d.shown[0].text, QString("您是否真的要删除这笔商品记录吗?"));
        QCOMPARE(f.d.shown[0].caption, QString("信息"));
        // The confirmation offers Yes and No. Only the second click, answered Yes, removes a row,
        // so the count goes from 3 to 2.
        QCOMPARE(f.d.shown[0].buttons, DlgButtons::YesNo);
        f.d.answers << DlgResult::Yes;
        f.form->button("&D删除")->click();
        QCOMPARE(f.t->scalar("select count(*) from sp").toInt(), 2);
    }

    // Typing into the memo writes into the current product's 备注 field at once, before any save,
    // including committed input-method text.
    void memoEditsTheProduct()
    {
        Fixture f;
        f.form->show();
        f.products.locate("商品编号", "A123");
        f.form->memo()->setFocus();
        QTest::keyClicks(f.form->memo(), "ab");
        // Chinese text arrives as a committed key text, as an input method sends it.
        QTest::sendKeyEvent(QTest::Click, f.form->memo(), Qt::Key_unknown, QString("说明"),
                            Qt::NoModifier);
        QCOMPARE(f.products.text("备注"), QString("ab说明"));
        f.form->button("&S保存")->click();
        QCOMPARE(f.t->scalar("select 备注 from sp where 商品编号='A123'").toString(),
                 QString("ab说明"));
        // Moving to B7, which has no 备注, empties the memo, so the memo follows the current row.
        f.products.locate("商品编号", "B7");
        QCOMPARE(f.form->memo()->toPlainText(), QString());
    }

    // A red 40x20 PNG is written to a temporary folder so that the scripted file dialog can return
    // its path.
    void pictureIsStoredAndCleared()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString png = dir.filePath("p.png");
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(png));
        f.form->show();
        f.products.locate("商品编号", "A123");
        // The queued path is what the next file dialog returns when the picture button asks for a
        // file.
        f.d.files << png;
        // Loading a picture puts the row into Edit state and shows it. After saving, the stored
        // bytes decode back to an image of the same 40x20 size.
        f.form->button("商品图片")->click();
        QCOMPARE(f.products.state(), DataSet::State::Edit);
        QVERIFY(!f.form->pictureView()->pixmap().isNull());
        f.form->button("&S保存")->click();
        QByteArray stored =
            f.t->scalar("select 商品图标 from sp where 商品编号='A123'").toByteArray();
        QImage back;
        QVERIFY(back.loadFromData(stored));
        QCOMPARE(back.size(), QSize(40, 20));

        // Not a picture: refused, nothing stored.
        const QString bad = dir.filePath("x.png");
        QFile fb(bad);
        QVERIFY(fb.open(QIODevice::WriteOnly));
        fb.write("not a picture");
        fb.close();
        f.d.files << bad;
        f.products.locate("商品编号", "B7");
        f.form->button("商品图片")->click();
        f.form->button("&S保存")->click();
        QVERIFY(f.t->scalar("select 商品图标 from sp where 商品编号='B7'").isNull());

        f.products.locate("商品编号", "A123");
        // Removing the picture clears the view, and Save then writes NULL.
        f.form->button("删除图片")->click();
        QVERIFY(f.form->pictureView()->pixmap().isNull());
        f.form->button("&S保存")->click();
        QVERIFY(f.t->scalar("select 商品图标 from sp where 商品编号='A123'").isNull());
    }

    // The first click on a title sorts descending (C9, B7, A123) and the second click sorts
    // ascending.
    void sortIsKeptBetweenOpenings()
    {
        Fixture f;
        f.form->show();
        f.form->grid()->clickTitle("商品编号");
        QCOMPARE(f.shownCodes(), (QStringList{"C9", "B7", "A123"}));
        f.form->grid()->clickTitle("商品编号");
        QCOMPARE(f.shownCodes(), (QStringList{"A123", "B7", "C9"}));
        f.form->hide();
        // A row inserted behind the form's back appears on reopening, so openAs re-reads the
        // table. The ascending code sort is kept, which puts "0Z" first.
        f.t->exec("insert into sp(商品编号,名称) values('0Z','啊')");
        f.form->openAs("xg");
        QCOMPARE(f.shownCodes(), (QStringList{"0Z", "A123", "B7", "C9"}));
        f.form->grid()->clickTitle("名称");
        f.form->hide();
        f.form->openAs("xg");
        QCOMPARE(f.shownCodes(), (QStringList{"A123", "B7", "C9", "0Z"})); // by name, descending
    }

    // A successful import shows an information box, hides the progress bar and resets it to 0, and
    // adds three products to the three seeded ones.
    void importThroughTheWindow()
    {
        Fixture f;
        f.form->show();
        f.d.files << zentavo::test::fixture("catalogue/产品资料.xlsx");
        f.form->button("&I导入产品")->click();
        QCOMPARE(f.d.texts().last(), QString("导入操作成功！"));
        QCOMPARE(f.d.shown.last().caption, QString("操作提示"));
        QCOMPARE(f.d.shown.last().icon, DlgIcon::Information);
        QVERIFY(f.form->progressBar()->isHidden());
        QCOMPARE(f.form->progressBar()->value(), 0);
        QCOMPARE(f.products.rowCount(), 6);

        // A path under missing/ gives the error box, and the row count stays at 6.
        f.d.files << zentavo::test::fixture("catalogue/missing/产品资料.xlsx");
        f.form->button("&I导入产品")->click();
        QCOMPARE(f.d.shown.last().text,
                 QString("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致"));
        QCOMPARE(f.d.shown.last().caption, QString("错误提示"));
        QCOMPARE(f.d.shown.last().icon, DlgIcon::Error);
        QCOMPARE(f.products.rowCount(), 6);

        // A text longer than its column stops the import, naming the cell; nothing is cut.
        f.d.files << zentavo::test::fixture("catalogue/toolong/产品资料.xlsx");
        f.form->button("&I导入产品")->click();
        QCOMPARE(f.d.shown.last().text,
                 QString("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致"
                         "\r第3行“客户”的内容超过255个字符。"));
        QCOMPARE(f.products.rowCount(), 6);
    }

    // Users with 管理 or 财务 permission open the catalogue; users with 操作 permission are refused with
    // a message.
    void mainWindowOpensCatalogueForManagersOnly_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("opens");
        QTest::newRow("管理") << "管理" << true;
        QTest::newRow("财务") << "财务" << true;
        QTest::newRow("操作") << "操作" << false;
    }
    void mainWindowOpensCatalogueForManagersOnly()
    {
        QFETCH(QString, permission);
        QFETCH(bool, opens);
        TempStore t;
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        // Sets the process-wide current user that the main window checks when the menu entry is
        // triggered.
        CurrentUser::set({"U", "U", permission});
        TForm1 w(t.store(), false);
        QAction *entry = nullptr;
        for (QAction *a : w.systemMenu()->actions())
            if (a->text() == "产品资料")
                entry = a;
        // The entry is enabled for every permission, so the refusal happens when it is triggered,
        // not by disabling the entry.
        QVERIFY(entry && entry->isEnabled());
        // An earlier pick left another mode: the menu opens plain editing.
        w.productForm()->setMode("xz");
        QString modeShown;
        // The zero-delay timer runs inside the modal loop that the menu opens. It records the mode
        // and rejects the form so that `trigger()` returns. If nothing opens, `modeShown` stays
        // empty. Using `w` as the context object stops the lambda from running once the window is
        // destroyed.
        QTimer::singleShot(0, &w, [&] {
            if (w.productForm()->isVisible()) {
                modeShown = w.productForm()->mode();
                w.productForm()->reject();
            }
        });
        entry->trigger();
        QCOMPARE(modeShown, opens ? QString("xg") : QString());
        QCOMPARE(d.texts(), opens ? QStringList{} : QStringList{"您没有权限使用此功能！"});
        // Clears the current user so that later tests start without one.
        CurrentUser::set({});
    }

    void exportOpensWorkbook()
    {
        Fixture f;
        f.form->show();
        QString opened;
        // The opener is replaced so the exported workbook's path is captured instead of being
        // opened in another program.
        SpreadsheetExchange::setOpener([&](const QString &path) {
            opened = path;
            return true;
        });
        f.form->button("&I导出Excel")->click();
        // The default opener is restored before the checks, because a failed QVERIFY returns early
        // and would otherwise leave the capturing lambda installed.
        SpreadsheetExchange::setOpener({});
        QVERIFY(!opened.isEmpty());
        QVERIFY(QFile::exists(opened));
    }
};

QTEST_MAIN(TestTSpForm)
#include "tst_tspform.moc"
