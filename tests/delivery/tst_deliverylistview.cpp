/*
 * Drives the delivery list view over a temporary store holding two customers, 影楼甲 and 影楼乙, and
 * checks that 影楼乙's lines survive the deletes. Each test builds a fresh Window and acts through
 * the grid, the quick entry box, the popup menu or the column settings form. It then checks the
 * lines data set, the amount strip and the rows actually stored in cust_sp. Confirmations go to
 * scripted dialogs, which hand out queued answers and record what was shown. The product picker is
 * swapped for a callable, so the catalogue step needs no user.
 */
#include "core/dialogs.h"
#include "data/dataset.h"
#include "delivery/deliverylist.h"
#include "delivery/deliverylistview.h"
#include "delivery/notestore.h"
#include "delivery/tsetlmform.h"
#include "stock/tspform.h"
#include "testsupport.h"
#include "widgets/datagrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {
// Member order matters: the store is built before the two data sets that query it, and scope is
// declared after dialogs, so it is constructed once the scripted dialogs exist and destroyed
// before them.
struct Window {
    TempStore t;
    DataSet customer{t.store(), "select * from cust where psid=:psid"};
    // The lines are filtered by customer name, so 影楼乙's lines never show in the grid; ordering by
    // id keeps rows in entry order, which the row indexes used by the tests rely on.
    DataSet lines{t.store(), "select * from cust_sp where 客户名称=:客户名称 order by id"};
    qint64 psid = 0;
    std::unique_ptr<DeliveryListView> view;
    ScriptedDialogs dialogs;
    ScopedDialogs scope{&dialogs};

    Window()
    {
        t->exec("insert into cust(客户名称) values('影楼甲')");
        psid = t->scalar("select psid from cust where 客户名称='影楼甲'").toLongLong();
        t->exec("insert into cust(客户名称) values('影楼乙')");
        customer.setParam("psid", psid);
        customer.open();
        lines.setParam("客户名称", "影楼甲");
        lines.open();
        view = std::make_unique<DeliveryListView>(t.store(), lines, customer, [] { return 20; },
                                                  [] { return false; });
        view->resize(1200, 500);
        view->show();
        // Tests that click or need keyboard focus also wait for the window to become active, on
        // top of this wait for exposure.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    DataGrid &grid() { return *view->grid(); }
    QModelIndex cell(int row, const QString &field)
    {
        return grid().model()->index(row, grid().model()->columnOf(field));
    }
    // Types as a clerk would: opens the cell's line editor, replaces its text and commits with
    // Tab; a failing QVERIFY here only returns from this helper, so the calling test goes on
    // already marked failed.
    void typeInto(int row, const QString &field, const QString &text)
    {
        QTableView *v = grid().view();
        v->setCurrentIndex(cell(row, field));
        v->edit(cell(row, field));
        auto *editor = qobject_cast<QLineEdit *>(v->indexWidget(cell(row, field)));
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
    }
    // Finds a popup entry by its caption; returns null when no action carries that text.
    QAction *menuAction(const QString &text)
    {
        for (QAction *a : view->popupMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Counts rows in the table itself, not in the data set, so a line that is still unposted is
    // not counted.
    int stored(const QString &customerName)
    {
        return t->scalar("select count(*) from cust_sp where 客户名称=:k", {{"k", customerName}})
            .toInt();
    }
};
} // namespace

class TestDeliveryListView : public QObject {
    Q_OBJECT
private slots:
    void layoutAsDesigned()
    {
        Window w;
        const auto &cols = w.grid().columns();
        QCOMPARE(cols.size(), 18);
        QCOMPARE(cols[0].title, QString("编号/条码"));
        QCOMPARE(cols[0].editor, GridColumn::Editor::Ellipsis);
        QCOMPARE(cols[2].editor, GridColumn::Editor::PickList);
        // Some titles hold a '|' mark; it is stripped so that only the words are compared.
        QCOMPARE(QString(cols[13].title).remove('|'), QString("加 P单价"));
        QCOMPARE(QString(cols[9].title).remove('|'), QString("制作数量"));
        QCOMPARE(cols[16].title, QString("金额"));
        QCOMPARE(cols[8].background, QColor(192, 220, 192));
        QCOMPARE(cols[3].background, QColor(166, 202, 240));
        QCOMPARE(w.grid().footerText("规格型号"), QString("合计："));
        QStringList menu;
        for (QAction *a : w.view->popupMenu()->actions())
            menu << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(menu, (QStringList{"增加", "删除", "修改", "-", "全部删除"}));
        QVERIFY(w.view->columnsButton()->isVisible());
        // With no lines, the strip already shows the capitals for zero.
        QCOMPARE(w.view->amountBox()->text(), QString("人民币零圆整"));
    }

    void amountFollowsTypedValues()
    {
        Window w;
        // addLine fills the new line's customer name and psid from the customer data set and puts
        // the grid's current field on 商品编号.
        w.view->addLine();
        QCOMPARE(w.lines.text("客户名称"), QString("影楼甲"));
        QCOMPARE(w.lines.value("psid").toLongLong(), w.psid);
        QCOMPARE(w.grid().currentField(), QString("商品编号"));
        w.typeInto(0, "散数单价", "50");
        QCOMPARE(w.view->amountBox()->text(), QString("人民币伍拾圆整"));
        w.typeInto(0, "数量", "2");
        // 2 × 150 gives 售价 300; with the 50 typed before, the strip reads 350, which matches the
        // footer sum of 金额.
        w.typeInto(0, "制作单价", "150");
        QCOMPARE(w.lines.number("售价"), 300.0);
        QCOMPARE(w.view->amountBox()->text(), QString("人民币叁佰伍拾圆整"));
        QCOMPARE(w.grid().footerSum("金额"), 350.0);
    }

    void sizeChangeFillsPrices()
    {
        Window w;
        // One catalogue product; refreshSpecifications reloads the 规格型号 pick list from the store,
        // so it must run after the insert.
        w.t->exec("insert into sp(商品编号,名称,规格型号,出片尺寸,出片单价,加P单价,设计费) "
                  "values('P1','相册','12寸','30x40',25,5,50)");
        w.view->refreshSpecifications();
        QCOMPARE(w.grid().pickList("规格型号"), QStringList{"12寸"});
        w.view->addLine();
        // Setting the specification narrows the 类别 list to its sizes; setting the size then copies
        // the product code and 出片单价 into the line, puts 加P单价 into 其它2 and leaves the strip at 50.
        w.lines.setValue("规格型号", "12寸");
        QCOMPARE(w.grid().pickList("类别"), QStringList{"30x40"});
        w.lines.setValue("类别", "30x40");
        QCOMPARE(w.lines.text("商品编号"), QString("P1"));
        QCOMPARE(w.lines.number("出片单价"), 25.0);
        QCOMPARE(w.lines.number("其它2"), 5.0);
        QCOMPARE(w.view->amountBox()->text(), QString("人民币伍拾圆整"));
    }

    void quickEntryFromTheBox()
    {
        Window w;
        w.view->entryBox()->setFocus();
        // The same code entered twice adds to one line's 数量 rather than making a second line, and
        // each Return empties the box.
        QTest::keyClicks(w.view->entryBox(), "X1");
        QTest::keyClick(w.view->entryBox(), Qt::Key_Return);
        QTest::keyClicks(w.view->entryBox(), "X1");
        QTest::keyClick(w.view->entryBox(), Qt::Key_Return);
        QCOMPARE(w.lines.rowCount(), 1);
        w.lines.first();
        QCOMPARE(w.lines.number("数量"), 2.0);
        QVERIFY(w.view->entryBox()->text().isEmpty());
    }

    void quickEntryWhenLeavingTheBox_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("tab to the next control") << false;
        QTest::newRow("click into the grid") << true;
    }
    void quickEntryWhenLeavingTheBox()
    {
        QFETCH(bool, byMouse);
        Window w;
        w.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
        w.view->entryBox()->setFocus();
        QTest::keyClicks(w.view->entryBox(), "X1");
        // Leaving the box with text in it enters the code, whether by Tab or by a click near the
        // top of the grid; QTRY_COMPARE waits in case the entry runs after the focus change is
        // processed.
        if (byMouse)
            QTest::mouseClick(w.grid().view()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        else
            QTest::keyClick(w.view->entryBox(), Qt::Key_Tab);
        QTRY_COMPARE(w.lines.rowCount(), 1);
        QCOMPARE(w.lines.text("商品编号"), QString("X1"));
        QVERIFY(w.view->entryBox()->text().isEmpty());
        // Focus returns to the box after the entry, ready for the next code.
        QCOMPARE(QApplication::focusWidget(), w.view->entryBox());
        // An empty box left again enters nothing.
        QTest::keyClick(w.view->entryBox(), Qt::Key_Tab);
        // A short wait lets any queued entry run before the stored rows are counted.
        QTest::qWait(20);
        QCOMPARE(w.stored("影楼甲"), 1);
    }

    // The half cent of 10.125 goes to the even cent everywhere: the strip, the stored
    // capitals and the stored total read 10.12.
    void halfCentNoteKeepsWhatTheStripShows()
    {
        Window w;
        // quickEntry on the list bypasses the box; rows 0 and 1 are X1 and X2.
        w.view->list().quickEntry("X1", w.psid, "影楼甲");
        w.view->list().quickEntry("X2", w.psid, "影楼甲");
        w.typeInto(0, "散数单价", "10");
        w.typeInto(1, "散数单价", "0.125");
        // Posting commits the edit of row 1, so the sum covers both typed prices: 10 + 0.125 =
        // 10.125.
        w.lines.post();
        QCOMPARE(w.grid().footerSum("金额"), 10.125);
        const QString strip = w.view->amountBox()->text();
        QCOMPARE(strip, QString("人民币壹拾圆壹角贰分"));
        NoteStore notes(w.t.store());
        NoteHeader h;
        h.number = "N1";
        h.customerName = "影楼甲";
        // The note is stored with the unrounded footer sum of 10.125, so the 10.12 read back is
        // rounded on the way into shd.
        notes.StoreNote(h, NoteStore::unprintedStatus(), w.grid().footerSum("金额"));
        QCOMPARE(w.t->scalar("select 大写金额 from shd").toString(), strip);
        QCOMPARE(w.t->scalar("select 总金额 from shd").toDouble(), 10.12);
    }

    void severalMatchesWithoutCatalogueAppendALine()
    {
        Window w;
        w.t->exec("insert into sp(商品编号,名称) values('A1','水晶相册'),('A2','水晶摆台')");
        // With no picker set, two products matching 水晶 leave a blank line in insert state, already
        // joined to 影楼甲, and the box keeps its text.
        w.view->entryBox()->setText("水晶");
        w.view->runEntry();
        QCOMPARE(w.lines.rowCount(), 1);
        QCOMPARE(w.lines.state(), DataSet::State::Insert);
        QCOMPARE(w.lines.text("客户名称"), QString("影楼甲"));
        QCOMPARE(w.view->entryBox()->text(), QString("水晶"));
    }

    void severalMatchesPickFromCatalogue_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::newRow("picked") << true;
        QTest::newRow("closed without a pick") << false;
    }
    void severalMatchesPickFromCatalogue()
    {
        QFETCH(bool, pick);
        Window w;
        w.t->exec("insert into sp(商品编号,名称) values('A1','水晶相册'),('A2','水晶摆台')");
        QStringList asked;
        // The picker gets the box text as its filter and reports a pick by returning true after
        // filling the line. On true the line is posted; on false the unfinished line is dropped.
        // In neither case is anything left in editing.
        w.view->setProductPicker([&](const QString &t) {
            asked << t;
            if (pick)
                w.lines.setValue("商品编号", "A2");
            return pick;
        });
        w.view->entryBox()->setText("水晶");
        w.view->runEntry();
        QCOMPARE(asked, QStringList{"水晶"});
        QCOMPARE(w.stored("影楼甲"), pick ? 1 : 0);
        QCOMPARE(w.lines.rowCount(), pick ? 1 : 0);
        QVERIFY(!w.lines.isEditing());
        if (pick)
            QCOMPARE(w.t->scalar("select 商品编号 from cust_sp").toString(), QString("A2"));
        QCOMPARE(w.view->entryBox()->text(), QString("水晶"));
    }

    void catalogueNarrowedForTheEntryOnly()
    {
        Window w;
        w.t->exec("insert into sp(商品编号,名称,规格型号,出片尺寸,制作费) values"
                  "('A1','水晶相册','12寸','30x40',100),('A2','水晶摆台','8寸','20x25',60),"
                  "('B1','木盒','','',10)");
        // A catalogue data set of all three products sorted by name, which pickFromCatalogue
        // narrows only for the duration of the call.
        DataSet products(w.t.store(), "select * from sp order by 名称");
        products.open();
        TSpForm form(w.t.store(), &products, &w.customer);
        w.view->addLine();
        int shown = -1;
        // The zero-delay timer runs on a later pass of the event loop, which this test expects to
        // come while the catalogue is up; it records how many products are shown and picks A2.
        QTimer::singleShot(0, &form, [&] {
            shown = products.rowCount();
            QVERIFY(products.locate("商品编号", "A2"));
            form.pickRow(products.currentRow());
        });
        QVERIFY(DeliveryListView::pickFromCatalogue(form, products, w.lines, "水晶"));
        // Only the two products whose names hold 水晶 were shown, and 售价 60 is A2's 制作费; afterwards
        // the catalogue's query and all three rows are back.
        QCOMPARE(shown, 2);
        QCOMPARE(w.lines.text("商品编号"), QString("A2"));
        QCOMPARE(w.lines.number("售价"), 60.0);
        QCOMPARE(w.lines.text("客户名称"), QString("影楼甲"));
        QCOMPARE(products.sql(), QString("select * from sp order by 名称"));
        QCOMPARE(products.rowCount(), 3);
    }

    void deleteLineAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteLineAsks()
    {
        QFETCH(bool, yes);
        Window w;
        w.view->list().quickEntry("X1", w.psid, "影楼甲");
        w.view->list().quickEntry("X2", w.psid, "影楼甲");
        w.lines.first();
        // One answer is queued for the one question the delete asks; its caption, text, icon and
        // buttons are read back from the record.
        w.dialogs.answers << (yes ? DlgResult::Yes : DlgResult::No);
        w.menuAction("删除")->trigger();
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.shown[0].caption, QString("信息"));
        QCOMPARE(w.dialogs.shown[0].text, QString("您是否真的要删除这笔记录吗?"));
        QCOMPARE(w.dialogs.shown[0].icon, DlgIcon::Question);
        QCOMPARE(w.dialogs.shown[0].buttons, DlgButtons::YesNo);
        // Deleting at the first line removes X1 and leaves X2; answering No keeps both.
        QCOMPARE(w.stored("影楼甲"), yes ? 1 : 2);
        if (yes)
            QCOMPARE(w.t->scalar("select 商品编号 from cust_sp").toString(), QString("X2"));
    }

    void deleteAllAsks()
    {
        Window w;
        w.view->list().quickEntry("X1", w.psid, "影楼甲");
        w.view->list().quickEntry("X2", w.psid, "影楼甲");
        w.view->list().quickEntry("X1", w.psid + 1, "影楼乙");
        w.typeInto(0, "散数单价", "10");
        // Answers are queued as No then Yes. The first trigger is declined and keeps the lines.
        // The second removes every line of 影楼甲 but not 影楼乙's line, and the strip falls back to
        // zero.
        w.dialogs.answers << DlgResult::No << DlgResult::Yes;
        w.menuAction("全部删除")->trigger();
        QCOMPARE(w.stored("影楼甲"), 2);
        w.menuAction("全部删除")->trigger();
        QCOMPARE(w.dialogs.lastText(), QString("您是否确定要删除这客户的所有送货清单记录吗?"));
        QCOMPARE(w.dialogs.shown.last().caption, QString("信息"));
        QCOMPARE(w.stored("影楼甲"), 0);
        QCOMPARE(w.stored("影楼乙"), 1);
        QCOMPARE(w.lines.rowCount(), 0);
        QCOMPARE(w.view->amountBox()->text(), QString("人民币零圆整"));
    }

    void lineAppendedInGridJoinsTheCustomer_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("mouse press") << false;
        QTest::newRow("tab") << true;
    }
    void lineAppendedInGridJoinsTheCustomer()
    {
        QFETCH(bool, byTab);
        Window w;
        w.lines.append(); // as the Down key at the last line does
        QVERIFY(w.lines.text("客户名称").isEmpty());
        // Moving into the grid, whether by Tab or by a press on 备注, must fill the appended line's
        // customer name and psid.
        if (byTab) {
            w.grid().view()->setFocus();
            QTest::keyClick(w.grid().view(), Qt::Key_Tab);
        } else {
            const QRect r = w.grid().view()->visualRect(w.cell(0, "备注"));
            QTest::mousePress(w.grid().view()->viewport(), Qt::LeftButton, {}, r.center());
        }
        QCOMPARE(w.lines.text("客户名称"), QString("影楼甲"));
        QCOMPARE(w.lines.value("psid").toLongLong(), w.psid);
    }

    void columnSwitchHidesOutputFee()
    {
        Window w;
        // The switches apply only on OK: clicking the 散数 and 名称 boxes changes nothing until then.
        // OK hides 散数, keeps 金额 visible, stores 0 in setlm, reports without an icon and leaves the
        // form open.
        Tsetlm_Form *form = w.view->columnSettings();
        QVERIFY(w.grid().isColumnVisible("散数"));
        form->show();
        form->checkBox("散数")->click();
        form->checkBox("名称")->click();
        QVERIFY(w.grid().isColumnVisible("散数")); // only confirming applies
        form->okButton()->click();
        QCOMPARE(w.dialogs.lastText(), QString("设置已经保存！"));
        QCOMPARE(w.dialogs.shown.last().icon, DlgIcon::None);
        QVERIFY(!w.grid().isColumnVisible("散数"));
        QVERIFY(w.grid().isColumnVisible("金额"));
        QCOMPARE(w.t->scalar("select 散数 from setlm").toInt(), 0);
        QVERIFY(form->isVisible());

        // The next start shows the stored switches.
        form->close();
        // A second view over the same store reads setlm when it is built, so it starts with 散数
        // hidden and 税率 still shown.
        DeliveryListView again(w.t.store(), w.lines, w.customer, [] { return 20; },
                               [] { return false; });
        QVERIFY(!again.grid()->isColumnVisible("散数"));
        QVERIFY(again.grid()->isColumnVisible("税率"));
    }
};

QTEST_MAIN(TestDeliveryListView)
#include "tst_deliverylistview.moc"
