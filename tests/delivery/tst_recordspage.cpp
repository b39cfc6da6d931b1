/*
 * Tests the records page: a list of delivery notes (shd) above the lines (shdsp) of the selected
 * note, with search boxes, date bounds and pickers, drop-downs, sortable titles, a status menu,
 * line correction and a print button. Each test builds its own Page fixture. The fixture fills a
 * temporary store with three notes of one line each and opens the notes so that the lines follow
 * them as master and detail. It then shows the page, so that widths, focus and colours can be
 * checked.
 */
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "delivery/recordspage.h"
#include "testsupport.h"
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Members are built in declaration order: the store before the data sets that query it, `dialogs`
// before `scoped` that installs it, and both data sets before `page`, which is given them.
struct Page {
    TempStore t;
    ScriptedDialogs dialogs;
    ScopedDialogs scoped{&dialogs};
    // Newest date first, so before any search the order is 2010030003, 2010030002, 2010030001.
    DataSet notes{t.store(), "select * from shd order by 日期 desc,送货单号 desc"};
    // `:送货单号` is filled from the current note once `notes` is set as master, which is how the
    // lines follow the selection.
    DataSet lines{t.store(), "select * from shdsp where 送货单号=:送货单号 order by id "};
    RecordsPage page{notes, lines};

    Page()
    {
        CurrentUser::set({"王经理", "wang", "管理"});
        // The totals 100.5 + 20 + 3.25 give the footer sum 123.75, and the three statuses drive
        // the colour, menu and correction tests.
        add("2010030001", "2010-03-01", "金色影楼", "未打印", 100.5);
        add("2010030002", "2010-03-05", "张三摄影", "已打印", 20);
        add("2010030003", "2010-03-09", "大张影像", "已收款", 3.25);
        notes.setFetchOnDemand("总金额"); // as the main window's list
        lines.setMaster(&notes);
        notes.open();
        page.resize(1200, 700);
        page.show();
    }
    void add(const QString &no, const QString &iso, const QString &customer, const QString &status,
             double total)
    {
        // 日期 and 日期2 get the same ISO date.
        t->exec("insert into shd(送货单号,日期,日期2,客户名称,状态,总金额) "
                "values(:no,:rq,:rq,:kh,:zt,:je)",
                {{"no", no}, {"rq", iso}, {"kh", customer}, {"zt", status}, {"je", total}});
        // Every note gets one line with id 1, and its amount equals the note's total.
        t->exec("insert into shdsp(id,送货单号,客户名称,散数,金额) values(1,:no,:kh,1,:je)",
                {{"no", no}, {"kh", customer}, {"je", total}});
    }
    QStringList shown() const
    {
        QStringList out;
        // Reads the data set rather than the grid, so the order reflects each search and sort as
        // applied to the rows.
        for (int i = 0; i < notes.rowCount(); ++i)
            out << notes.valueAt(i, "送货单号").toString();
        return out;
    }
    QStringList titles(DataGrid *g) const
    {
        QStringList out;
        // Line breaks are removed from the titles, so the two-line title "出片\n数量" is compared as
        // "出片数量/43".
        for (const GridColumn &c : g->columns())
            out << QString(c.shownTitle()).remove('\n') + "/" + QString::number(c.width);
        return out;
    }
};

} // namespace

class TestRecordsPage : public QObject {
    Q_OBJECT
private slots:
    void notesGridColumns()
    {
        Page p;
        DataGrid *g = p.page.notesGrid();
        QCOMPARE(
            p.titles(g),
            (QStringList{"日期/115", "送货单号/96", "客户名称/150", "状态/60", "总金额/76",
                         "签回人员/73", "签回时间/114", "送货车牌/87", "送货地址/100",
                         "收款方式/80", "发货方式/70", "联系电话/100", "开单人员/77", "业务员/70",
                         "录入人员/76", "录入时间/100", "客户编号/80", "采购单号/80", "备注/100"}));
        QStringList unsortable;
        for (const GridColumn &c : g->columns())
            if (!c.sortable)
                unsortable << c.field;
        // 总金额 is among these; totalTitleDoesNothing checks that clicking its title changes neither
        // the order nor the marks.
        QCOMPARE(unsortable,
                 (QStringList{"总金额", "收款方式", "发货方式", "客户编号", "采购单号"}));
        QCOMPARE(g->footerText("状态"), QString("合计："));
        QCOMPARE(g->footerSum("总金额"), 123.75);
        QVERIFY(g->isReadOnly());
    }

    void linesGridColumns()
    {
        Page p;
        DataGrid *g = p.page.linesGrid();
        QCOMPARE(p.titles(g),
                 (QStringList{"编号/条码/80", "产品规格/75", "出片尺寸/68", "长(CM)/49",
                              "宽(CM)/37", "面积/45", "出片数量/43", "单价/44", "出片费/49",
                              "制作数量/49", "制作单价/44", "制作费/54", "总P数/47", "加P单价/43",
                              "加P费/45", "设计费/52", "金额/67", "备注/91"}));
        QStringList sums;
        for (const GridColumn &c : g->columns())
            if (c.footer == GridColumn::Footer::Sum)
                sums << c.field;
        QCOMPARE(sums, (QStringList{"散数", "售价", "税额", "散数单价", "金额"}));
        QVERIFY(g->isReadOnly());
        QCOMPARE(p.lines.text("送货单号"), p.notes.text("送货单号"));
    }

    void linesShowTitlesOnTwoLinesAndValuesWhole()
    {
        Page p;
        // A second line for 2010030003 with a long code and fractional values, to test that the
        // columns fit whole values.
        p.t->exec("insert into shdsp(id,送货单号,商品编号,单位数量,散数,金额) values"
                  "(2,'2010030003','6911437000012',0.0012,2096.75,2096.75)");
        // Moving away and back reloads the lines of row 0, which is 2010030003, so the new line is
        // fetched.
        p.notes.setCurrentRow(1);
        p.notes.setCurrentRow(0);
        QCOMPARE(p.lines.rowCount(), 2);
        DataGrid *g = p.page.linesGrid();
        QTableView *view = g->view();
        QCOMPARE(g->columns()[6].shownTitle(), QString("出片\n数量"));
        QCOMPARE(g->columns()[3].shownTitle(), QString("长\n(CM)"));
        QVERIFY(view->horizontalHeader()->height() >= 2 * view->fontMetrics().height());
        // A value fits when the column is more than 4 pixels wider than its text.
        const auto fits = [&](const QString &field, int row) {
            const int c = g->model()->columnOf(field);
            const QString text = g->model()->text(row, c);
            return view->columnWidth(c) > view->fontMetrics().horizontalAdvance(text) + 4;
        };
        QVERIFY(fits("商品编号", 1));
        QVERIFY(fits("单位数量", 1));
        QVERIFY(fits("散数", 1));

        // A column the user widened keeps its width over the next note's lines.
        const int note = g->model()->columnOf("备注");
        view->horizontalHeader()->resizeSection(note, 240);
        // Row 1 is 2010030002, whose single line becomes row 0 of the lines.
        p.notes.setCurrentRow(1);
        QCOMPARE(view->columnWidth(note), 240);
        QVERIFY(fits("商品编号", 0));
    }

    void everyKeystrokeSearches()
    {
        Page p;
        QLineEdit *customer = p.page.box("客户名称");
        QCOMPARE(customer->objectName(), QString("skh"));
        customer->insert("张"); // one keystroke of an input method
        // "张" matches 张三摄影 and 大张影像, so 2010030001 (金色影楼) drops out.
        QCOMPARE(p.shown(), (QStringList{"2010030003", "2010030002"}));
        customer->insert("三");
        QCOMPARE(p.shown(), QStringList{"2010030002"});
        // The lines follow the note now selected.
        QCOMPARE(p.lines.text("送货单号"), QString("2010030002"));
        customer->clear();
        // After "已" both 已打印 and 已收款 match; "已收" leaves only 2010030003.
        p.page.box("智能查询")->insert("已");
        p.page.box("智能查询")->insert("收");
        QCOMPARE(p.shown(), QStringList{"2010030003"});
    }

    void dateRangeAndTypedDates()
    {
        Page p;
        // The 2nd to the 9th of March takes in the notes of the 5th and the 9th, but not the one
        // of the 1st.
        p.page.setDateRange(QDate(2010, 3, 2), QDate(2010, 3, 9));
        QCOMPARE(p.page.box("日期从")->text(), QString("2010-03-02"));
        QCOMPARE(p.shown(), (QStringList{"2010030003", "2010030002"}));
        QLineEdit *to = p.page.box("日期到");
        to->clear(); // one bound: no date condition
        QCOMPARE(p.shown().size(), 3);
        // An unfinished date shows in the message label and leaves the list untouched instead of
        // filtering it.
        QTest::keyClicks(to, "2010/3/");
        QVERIFY(p.page.messageLabel()->isVisibleTo(&p.page));
        QVERIFY(p.page.messageLabel()->text().contains("2010/3/"));
        QCOMPARE(p.shown().size(), 3); // the list as it was
        // "2010/3/6" completes the bound, so only the note of the 5th lies between the 2nd and the
        // 6th.
        QTest::keyClick(to, Qt::Key_6);
        QVERIFY(!p.page.messageLabel()->isVisibleTo(&p.page));
        QCOMPARE(p.shown(), QStringList{"2010030002"});
        // Bad dates are reported only in the label, never in a dialog.
        QVERIFY(p.dialogs.shown.isEmpty());
    }

    void pickersWriteTheirDate()
    {
        Page p;
        p.page.toPicker()->setDate(QDate(2010, 3, 5));
        QCOMPARE(p.page.box("日期到")->text(), QString("2010-03-05"));
        p.page.fromPicker()->setDate(QDate(2010, 3, 1));
        QCOMPARE(p.page.box("日期从")->text(), QString("2010-03-01"));
        // From the 1st to the 5th includes 2010030002 and 2010030001 but not the note of the 9th.
        QCOMPARE(p.shown(), (QStringList{"2010030002", "2010030001"}));
    }

    void pickersShowTheWholeDate()
    {
        Page p;
        for (QDateEdit *picker : {p.page.fromPicker(), p.page.toPicker()}) {
            QVERIFY(picker->isVisible());
            QVERIFY2(picker->width() >= picker->sizeHint().width(),
                     qPrintable(QString("%1 < %2").arg(picker->width()).arg(picker->sizeHint().width())));
            QVERIFY(picker->width() > picker->fontMetrics().horizontalAdvance("2010-03-05"));
        }
    }

    void enterInLowerBoundMovesToUpperBound()
    {
        Page p;
        // Focus moves only take effect in the active window, so the test waits for activation
        // first.
        QApplication::setActiveWindow(&p.page);
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        p.page.box("日期从")->setFocus();
        QTest::keyClick(p.page.box("日期从"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), p.page.box("日期到"));
    }

    void dropDownCopiesIntoItsBox()
    {
        Page p;
        // The loader is called with each list's name; only "sztqry" returns items, so the 状态
        // drop-down holds two entries.
        p.page.loadDropDowns([](const QString &list) {
            return list == "sztqry" ? QStringList{"已打印", "未打印"} : QStringList{};
        });
        QComboBox *combo = p.page.dropDown("状态");
        QCOMPARE(combo->count(), 2);
        // Emitting `activated` stands for the user's pick without opening the popup; index 1 is
        // 未打印, which matches only 2010030001.
        emit combo->activated(1);
        QCOMPARE(p.page.box("状态")->text(), QString("未打印"));
        QCOMPARE(p.shown(), QStringList{"2010030001"});
    }

    void sortCycleOnSortableTitle()
    {
        Page p;
        DataGrid *g = p.page.notesGrid();
        // The first click on a sortable title sorts descending, and the second click sorts
        // ascending.
        g->clickTitle("客户名称");
        QCOMPARE(g->sortMark("客户名称"), DataGrid::SortMark::Descending);
        // Pinyin order: 大 (da) < 金 (jin) < 张 (zhang).
        QCOMPARE(p.notes.valueAt(0, "客户名称").toString(), QString("张三摄影"));
        QCOMPARE(p.notes.valueAt(1, "客户名称").toString(), QString("金色影楼"));
        g->clickTitle("客户名称");
        QCOMPARE(g->sortMark("客户名称"), DataGrid::SortMark::Ascending);
        QCOMPARE(p.notes.valueAt(0, "客户名称").toString(), QString("大张影像"));
        // Clicking another title clears the earlier mark and starts the new column descending.
        g->clickTitle("送货单号");
        QCOMPARE(g->sortMark("客户名称"), DataGrid::SortMark::None);
        QCOMPARE(g->sortMark("送货单号"), DataGrid::SortMark::Descending);
        QCOMPARE(p.shown(), (QStringList{"2010030003", "2010030002", "2010030001"}));
        // After a sort the lines still belong to the current note.
        QCOMPARE(p.lines.text("送货单号"), p.notes.text("送货单号"));
    }

    void totalTitleDoesNothing()
    {
        Page p;
        DataGrid *g = p.page.notesGrid();
        g->clickTitle("送货单号");
        g->clickTitle("送货单号"); // ascending
        const QStringList before = p.shown();
        // 总金额 is not sortable, so the ascending number order from the two earlier clicks stays.
        g->clickTitle("总金额");
        QCOMPARE(p.shown(), before);
        QCOMPARE(g->sortMark("总金额"), DataGrid::SortMark::None);
        QCOMPARE(g->sortMark("送货单号"), DataGrid::SortMark::Ascending);
    }

    void statusEntryRecoloursRowInPlace()
    {
        Page p;
        p.notes.locate("送货单号", "2010030002");
        const int row = p.notes.currentRow();
        const QModelIndex cell = p.page.notesGrid()->model()->index(row, 0);
        // Row colour of 2010030002, whose status is 已打印.
        QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(166, 202, 240));
        QList<QAction *> actions = p.page.noteMenu()->actions();
        // Seven actions; by the comments below, index 2 is 已签回 and index 4 is 已收款.
        QCOMPARE(actions.size(), 7);
        QCOMPARE(actions[4]->text(), QString("已收款 &S"));
        actions[2]->trigger(); // 已签回
        // The status change recolours the row without moving the current row.
        QCOMPARE(p.notes.currentRow(), row);
        QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(192, 220, 192));
        actions[4]->trigger(); // 已收款: the grid's own colour
        QVERIFY(!cell.data(Qt::BackgroundRole).value<QColor>().isValid());
    }

    void lineCorrectionFromTheMenu()
    {
        Page p;
        // Correction is refused for any note not in 未打印 status: the message is shown and the grid
        // stays read-only.
        p.notes.locate("送货单号", "2010030002"); // printed
        QList<QAction *> actions = p.page.lineMenu()->actions();
        QCOMPARE(actions.size(), 3);
        actions[1]->trigger();
        QCOMPARE(p.dialogs.texts(), QStringList{"送货单不是未打印状态，不能再修改!"});
        QVERIFY(p.page.linesGrid()->isReadOnly());
        p.notes.locate("送货单号", "2010030001");
        actions[1]->trigger();
        QVERIFY(!p.page.linesGrid()->isReadOnly());
        QCOMPARE(p.lines.state(), DataSet::State::Edit);
        // The note's total in the store already reads 7 before the line is posted.
        p.lines.setValue("金额", 7);
        QCOMPARE(p.t->scalar("select 总金额 from shd where 送货单号='2010030001'").toDouble(), 7.0);
        p.lines.post();
        // Focus returning to the notes grid ends the correction and makes the lines read-only
        // again.
        emit p.page.notesGrid()->focusIn();
        QVERIFY(p.page.linesGrid()->isReadOnly());
    }

    void leavingTheLinesAsksToSave()
    {
        Page p;
        QApplication::setActiveWindow(&p.page);
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        p.notes.locate("送货单号", "2010030001");
        p.page.lineMenu()->actions()[1]->trigger(); // 修改
        QCOMPARE(QApplication::focusWidget(), p.page.linesGrid()->view());
        p.lines.setValue("金额", 8);
        // The scripted Yes answers the save prompt raised when focus leaves the lines being
        // edited.
        p.dialogs.answers = {DlgResult::Yes};
        p.page.box("智能查询")->setFocus();
        QCOMPARE(p.dialogs.texts(), QStringList{"您修改了这笔记录,要保存吗?"});
        QCOMPARE(p.t->scalar("select 金额 from shdsp where 送货单号='2010030001'").toDouble(), 8.0);
        QCOMPARE(p.t->scalar("select 总金额 from shd where 送货单号='2010030001'").toDouble(), 8.0);
    }

    void printButtonCallsTheHook()
    {
        Page p;
        QStringList printed;
        // The hook is called with no arguments, so it reads the current note's number itself.
        p.page.setPrintHook([&] { printed << p.notes.text("送货单号"); });
        p.notes.locate("送货单号", "2010030002");
        QTest::mouseClick(p.page.printButton(), Qt::LeftButton);
        QCOMPARE(printed, QStringList{"2010030002"});
        QCOMPARE(p.page.printButton()->text(), QString("送货单打印&P"));
        QCOMPARE(p.page.operationButton()->text(), QString("送货单操作&E"));
    }
};

QTEST_MAIN(TestRecordsPage)
#include "tst_recordspage.moc"
