/*
 * Drives the statistics windows through their widgets: Ttj_Form for the delivery statistics,
 * Tlrform for profit, and StatisticsModule's menu entries. Each test builds a Fixture with three
 * notes, scripted dialogs in place of real ones, and an exporter that records file names. It then
 * types into boxes and clicks buttons found by name. Finally it checks the grid, chart, footers
 * and dialog texts. ModalRunner is replaced where a preview would otherwise block.
 */
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/reportpreview.h"
#include "bindings/spreadsheetexchange.h"
#include "core/dialogs.h"
#include "core/maindata.h"
#include "data/dataset.h"
#include "reports/statisticsmodule.h"
#include "reports/tlrform.h"
#include "reports/ttj_form.h"
#include "statisticsfixture.h"
#include "widgets/barchart.h"
#include "widgets/datagrid.h"

#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <QDateEdit>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace zentavo;
using zentavo::test::StatNotes;

class TestStatisticsWindows : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared first, because members are built in declaration order and data reads the store
        // that n owns.
        StatNotes n;
        ScriptedDialogs dialogs;
        // Routes dialogs to the scripted ones for the fixture's lifetime.
        ScopedDialogs scoped{&dialogs};
        MainData data{n.t.store()};
        QStringList exported; // file names handed to the spreadsheet application
        Fixture()
        {
            // S1 belongs to 张, S2 to 张三 and S3 to 李四. Together they hold four lines with amounts
            // 100, 50, 30 and 40.
            n.note("S1", "2026-01-05", "张");
            n.line("S1", 1, "相册", 2, 100);
            n.note("S2", "2026-01-06", "张三", "粤B");
            n.line("S2", 1, "相框", 1, 50);
            n.line("S2", 2, "冲印", 3, 30);
            n.note("S3", "2026-02-01", "李四");
            n.line("S3", 1, "相册", 1, 40);
            data.openAll();
            // Replaces the spreadsheet opener so an export records its base name instead of
            // opening a program. The destructor puts an empty opener back.
            SpreadsheetExchange::setOpener([this](const QString &path) {
                exported << QFileInfo(path).completeBaseName();
                return true;
            });
        }
        ~Fixture() { SpreadsheetExchange::setOpener({}); }
    };

    static void type(QLineEdit *box, const QString &text)
    {
        // Focusing, selecting all and deleting clears the box first, so each call replaces the
        // text rather than appending to it.
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        // Chinese comes in as an input method hands it over: one key event per character.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    static void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    // The main window's side of the seam, as far as the module needs it.
    struct Host : ModuleHost {
        QWidget window_;
        QMenu menu;
        // Only the statistics menu and the window are real. Pages, commands and the system menu
        // are ignored.
        void addPage(QWidget *, const QString &) override {}
        void addCommand(QAbstractButton *) override {}
        QMenu *statisticsMenu() override { return &menu; }
        QMenu *systemMenu() override { return nullptr; }
        QWidget *window() override { return &window_; }
    };

private slots:
    // A kind picked in the menu opens the window on that kind with the previous result still
    // shown; nothing runs until asked.
    void menuEntryOpensTheWindowOnItsKind()
    {
        Fixture f;
        Host host;
        StatisticsModule module(f.data);
        module.install(host);
        // Menu entries are found by object name.
        QAction *statement = host.menu.findChild<QAction *>("shddzd");
        QVERIFY(statement);
        // Room for another module's entry right after the statement.
        QCOMPARE(host.menu.actions().indexOf(statement) + 1,
                 host.menu.actions().indexOf(host.menu.findChild<QAction *>("tjsep1")));
        Ttj_Form *w = module.statisticsWindow();
        int rowsSeen = -1;
        StatKind kindSeen = StatKind::Statement;
        // Queues a zero-delay timer on w that fires while trigger() is still inside the window's
        // event loop. It records rows and kind as first shown, then runs the query and closes the
        // window. The checks after trigger() depend on it having fired.
        auto closeWhenShown = [&] {
            QTimer::singleShot(0, w, [&] {
                rowsSeen = w->rows().rowCount();
                kindSeen = w->kind();
                if (rowsSeen < 0 || !w->isVisible())
                    return;
                QTest::mouseClick(w->button("qdbtn"), Qt::LeftButton);
                QTest::mouseClick(w->button("gbbtn"), Qt::LeftButton);
            });
        };
        closeWhenShown();
        statement->trigger();
        QCOMPARE(kindSeen, StatKind::Statement);
        // When first shown nothing has run yet, and running gives the four lines of S1 to S3.
        QCOMPARE(rowsSeen, 0);
        QCOMPARE(w->rows().rowCount(), 4);
        closeWhenShown();
        host.menu.findChild<QAction *>("tjyf")->trigger();
        QCOMPARE(kindSeen, StatKind::Month);
        QCOMPARE(rowsSeen, 4); // the statement still shown
        // The month kind refused (no dates) and left the statement in the grid.
        QCOMPARE(f.dialogs.lastText(), QString("日期不能为空!"));
        QCOMPARE(w->rows().rowCount(), 4);
    }


    void refusalsLeaveTheGrid()
    {
        Fixture f;
        Ttj_Form w(f.data);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        click(w.button("qdbtn")); // the statement, every line
        QCOMPARE(w.rows().rowCount(), 4);
        // No dates are filled, so this kind is refused even though a customer is typed.
        w.setKind(StatKind::CustomerMonth);
        type(w.box("skh"), "张");
        click(w.button("qdbtn"));
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QString("信息"));
        QCOMPARE(f.dialogs.shown[0].icon, DlgIcon::Warning);
        QCOMPARE(f.dialogs.lastText(), QString("日期和客户不能为空!"));
        QCOMPARE(w.rows().rowCount(), 4);
        // A text that is no date: a clear message, the grid as it was.
        type(w.box("fd"), "2026-02-30");
        type(w.box("td"), "2026-03-01");
        click(w.button("qdbtn"));
        QVERIFY(f.dialogs.lastText().contains("2026-02-30"));
        QCOMPARE(w.rows().rowCount(), 4);
        // The statement's columns stay, 备注 among them.
        QVERIFY(w.grid()->isColumnVisible("备注"));
    }

    void summaryShowsItsColumnsAndChart()
    {
        Fixture f;
        Ttj_Form w(f.data);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.chartPanel()->isVisible());
        // 张% matches 张 (100) and 张三 (50 + 30 = 80), for a total of 180.00.
        type(w.box("skh"), "张%");
        w.chooseKind(StatKind::Customer);
        QCOMPARE(w.rows().rowCount(), 2);
        for (const char *field : {"客户名称", "金额"})
            QVERIFY2(w.grid()->isColumnVisible(field), field);
        for (const char *field : {"月份", "数量", "送货单号", "日期2"})
            QVERIFY2(!w.grid()->isColumnVisible(field), field);
        QCOMPARE(w.grid()->footerText("金额"), QString("180.00"));
        QVERIFY(w.chartPanel()->isVisible());
        QCOMPARE(w.chart()->bars(), (QList<ChartBar>{{"张", 100}, {"张三", 80}}));
        QTemporaryDir dir;
        // The scripted save dialog answers with this path, and the chart is written as a PNG
        // beside it.
        f.dialogs.files << dir.filePath("客户金额");
        // Polls until the button is shown with a width, so the click lands on it.
        QTRY_VERIFY(w.button("savechart")->isVisible() && w.button("savechart")->width() > 0);
        click(w.button("savechart"));
        // One dialog appears, and its texts go into the failure message if the image check fails.
        QCOMPARE(f.dialogs.shown.size(), 1);
        QVERIFY2(QImage(dir.filePath("客户金额.png")).width() >= 800, qPrintable(f.dialogs.texts().join("/")));

        type(w.box("fd"), "2026-01-01");
        type(w.box("td"), "2026-02-28");
        type(w.box("scp"), "粤%");
        w.chooseKind(StatKind::PlateMonth);
        QVERIFY(w.grid()->isColumnVisible("月份"));
        // The plate kind selects 送货车牌 under the name 客户名称, and the header must show the plate.
        QCOMPARE(w.grid()->view()->model()->headerData(2, Qt::Horizontal).toString(), QString("送货车牌"));
        // A month kind always has twelve bars.
        QCOMPARE(w.chart()->bars().size(), 12);
        w.chooseKind(StatKind::Month);
        QVERIFY(!w.grid()->isColumnVisible("客户名称"));
        QVERIFY(w.grid()->isColumnVisible("月份"));
        w.chooseKind(StatKind::Statement);
        QVERIFY(!w.chartPanel()->isVisible());
        QVERIFY(!w.grid()->isColumnVisible("月份"));
        QCOMPARE(w.grid()->view()->model()->headerData(2, Qt::Horizontal).toString(), QString("客户名称"));
        // Back on the statement with 张% still typed, quantities are 2 + 1 + 3. The plate box does
        // not filter the statement.
        QCOMPARE(w.grid()->footerText("数量"), QString("6"));
        QCOMPARE(w.grid()->footerText("客户名称"), QString("合计："));
    }

    // "打印对账单&P" prints the statement newest note first; afterwards "确定 &T" does nothing
    // and the export writes the rows shown under "对账单", until another kind is chosen.
    void printOnlyKind()
    {
        Fixture f;
        Ttj_Form w(f.data);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int previews = 0;
        int pages = 0;
        // Stands in for modal dialogs: it counts previews and returns 0 at once, so printing does
        // not block.
        ModalRunner::install([&](QDialog &d) {
            if (auto *p = qobject_cast<ReportPreview *>(&d)) {
                ++previews;
                pages = p->findChildren<QWidget *>().size();
            }
            return 0;
        });
        type(w.box("skh"), "张%");
        type(w.box("shp"), "相框"); // not a line of the printed statement
        click(w.button("dybtn"));
        ModalRunner::install({});
        QCOMPARE(previews, 1);
        QCOMPARE(w.kind(), StatKind::PrintOnly);
        QStringList numbers;
        for (int r = 0; r < w.rows().rowCount(); ++r)
            numbers << w.rows().valueAt(r, "送货单号").toString();
        // S2's two lines come before S1's one, newest note first, and the product box was ignored.
        QCOMPARE(numbers, (QStringList{"S2", "S2", "S1"}));
        type(w.box("skh"), "李四");
        // In the print-only kind the run button changes nothing and shows no dialog, even though
        // the customer box now says 李四.
        click(w.button("qdbtn"));
        QCOMPARE(w.rows().rowCount(), 3);
        QVERIFY(f.dialogs.shown.isEmpty());
        click(w.button("dcbtn"));
        QCOMPARE(f.exported, QStringList{"对账单"});
        QCOMPARE(w.rows().rowCount(), 3);
        // Choosing a kind runs it and ends the print-only kind.
        type(w.box("shp"), "相册");
        // The first entry of the kind menu is the statement. With 李四 and 相册 typed, only S3's line
        // remains.
        w.kindMenu()->actions().at(0)->trigger();
        QCOMPARE(w.kind(), StatKind::Statement);
        QCOMPARE(w.rows().rowCount(), 1);
        click(w.button("dcbtn"));
        QCOMPARE(f.exported.last(), QString("送货对账单"));
    }

    void pickersFollowEachShowingAndWriteTheirBox()
    {
        Fixture f;
        Ttj_Form w(f.data);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The pickers start 30 days back and at today, but the box stays empty until a picker
        // changes.
        QCOMPARE(w.fromPicker()->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(w.toPicker()->date(), QDate::currentDate());
        QVERIFY(w.box("fd")->text().isEmpty());
        w.fromPicker()->setFocus();
        w.fromPicker()->setCurrentSection(QDateTimeEdit::DaySection);
        // One step up on the day moves to 29 days back, and that date is written into the box as
        // yyyy-MM-dd.
        QTest::keyClick(w.fromPicker(), Qt::Key_Up);
        QCOMPARE(w.box("fd")->text(), QDate::currentDate().addDays(-29).toString("yyyy-MM-dd"));
        w.hide();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Showing the window again resets the picker but keeps the text already in the box.
        QCOMPARE(w.fromPicker()->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(w.box("fd")->text(), QDate::currentDate().addDays(-29).toString("yyyy-MM-dd"));
        // The drop-downs hold the records page's lists; picking copies into the box.
        QComboBox *customers = w.dropDown("skh");
        // 张, 张三 and 李四.
        QCOMPARE(customers->count(), 3);
        QVERIFY(customers->findText("张三") >= 0);
        customers->setFocus();
        // Steps down at most count times until 张三 is the current text.
        for (int i = 0; i < customers->count() && customers->currentText() != "张三"; ++i)
            QTest::keyClick(customers, Qt::Key_Down);
        QCOMPARE(w.box("skh")->text(), QString("张三"));
        QVERIFY(w.dropDown("shp")->findText("冲印") >= 0);
    }

    void profitWindow()
    {
        Fixture f;
        f.n.product("P1", 4);
        // S1's line becomes 3 of P1 at 10 against a cost of 4. It is the only line with a profit:
        // 3 × (10 − 4) = 18.
        f.n.t->exec("update shdsp set 商品编号='P1', 售价=10, 数量=3 where 送货单号='S1'");
        Tlrform w(f.data);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.fromPicker()->date(), QDate::currentDate().addDays(-30));
        click(w.button("dcbtn")); // before any run: an empty list
        QCOMPARE(f.exported, QStringList{"利润统计"});
        click(w.button("qdbtn"));
        QCOMPARE(w.rows().rowCount(), 4);
        QCOMPARE(w.grid()->footerText("利润"), QString("18.00"));
        // 3 + 1 + 3 + 1 = 8 across the four lines.
        QCOMPARE(w.grid()->footerText("数量"), QString("8"));
        QCOMPARE(w.grid()->footerText("名称"), QString("合计:"));
        type(w.box("frq"), "2026-01-06");
        click(w.button("qdbtn"));
        QCOMPARE(w.rows().rowCount(), 4); // one date alone restricts nothing
        type(w.box("trq"), "2026-1-31");
        click(w.button("qdbtn"));
        // 01-06 to 01-31 leaves only S2's two lines.
        QCOMPARE(w.rows().rowCount(), 2);
        // An unreadable end date shows one dialog and leaves the grid as it was.
        type(w.box("trq"), "x");
        click(w.button("qdbtn"));
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(w.rows().rowCount(), 2);
    }
};

QTEST_MAIN(TestStatisticsWindows)
#include "tst_statisticswindows.moc"
