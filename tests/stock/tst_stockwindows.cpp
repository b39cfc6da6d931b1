/*
 * Drives the stock windows through their buttons: the alarm-limit window, the purchase
 * reconciliation window, and the main window's purchase command and menu. Dialogs are scripted
 * through ScopedDialogs. Export redirects spreadsheet opening so each exported workbook is copied
 * aside and read back through a Python helper as rows of cell texts. The checks cover which rows
 * and columns show, what gets written back to the store, and what the export and print paths
 * produce.
 */
#include "app/tform1.h"
#include "bindings/report/reportengine.h"
#include "bindings/spreadsheetexchange.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "stock/purchasemodule.h"
#include "stock/tjhdzform.h"
#include "stock/tjhform.h"
#include "stock/tkcbjform.h"
#include "testsupport.h"
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Reads the exported workbook's first sheet back as rows of cell texts.
QList<QStringList> readWorkbook(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ZENTAVO_SOURCE_DIR "/tests/bindings/read_workbook.py"), path});
    p.waitForFinished();
    QList<QStringList> rows;
    // The helper prints JSON with a 'rows' array. Each cell is either null, which becomes an empty
    // string, or an array whose first element is the value, which becomes its text.
    const QJsonArray all = QJsonDocument::fromJson(p.readAllStandardOutput())["rows"].toArray();
    for (const QJsonValue &row : all) {
        QStringList cells;
        for (const QJsonValue &c : row.toArray())
            cells << (c.isNull() ? QString() : c.toArray().at(0).toVariant().toString());
        rows << cells;
    }
    return rows;
}

// While alive, it replaces the spreadsheet opener so that an export copies its file into dir and
// records the last copy in path instead of opening it. The destructor clears the opener before dir
// is removed, so no later export reaches this object.
struct Export {
    QString path;
    QTemporaryDir dir;
    Export() {
        SpreadsheetExchange::setOpener([this](const QString &file) {
            // count numbers the copies 1.xlsx, 2.xlsx, and so on, so a second export in one test
            // doesn't overwrite the first.
            const QString copy = dir.filePath(QStringLiteral("%1.xlsx").arg(++count));
            QFile::copy(file, copy);
            path = copy;
            return true;
        });
    }
    ~Export() { SpreadsheetExchange::setOpener({}); }
    int count = 0;
};

// A1 is below its lower limit (1 < 5) and C1 is above its upper limit (200 > 100). E5 equals both
// limits and falls in neither list.
void seedProducts(DataStore &s) {
    s.exec(
        "insert into sp(商品编号,名称,类别,库存,库存下限,库存上限,进价) values"
        "('A1','相纸A','b',1,5,100,3),('E5','相纸E','a',5,5,5,3),('C1','相框C','c',200,5,100,9)");
}

} // namespace

class TestStockWindows : public QObject {
    Q_OBJECT
private slots:
    void alarmListsShowOneLimitAndExportTheVisibleColumns() {
        TempStore t;
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        seedProducts(t.store());
        TkcbjForm form(t.store());
        form.show();
        // Nothing is read until a list button is clicked.
        QVERIFY(!form.products()->isOpen());
        QTest::mouseClick(form.button("高于上限&C"), Qt::LeftButton);
        QCOMPARE(form.listName(), QString("高于库存上限产品"));
        QCOMPARE(form.products()->rowCount(), 1);
        QVERIFY(form.grid()->isColumnVisible("库存上限"));
        QVERIFY(!form.grid()->isColumnVisible("库存下限"));
        // Created before clicking export so the opener catches the workbook.
        Export x;
        QTest::mouseClick(form.button("导出&Excel "), Qt::LeftButton);
        // Workbook rows are the title in the third cell, then a header of the visible columns
        // starting with 商品编号, then the data.
        QList<QStringList> rows = readWorkbook(x.path);
        QVERIFY(rows.size() >= 3);
        QCOMPARE(rows.at(0).value(2), QString("高于库存上限产品"));
        QVERIFY(rows.at(1).contains("库存上限"));
        QVERIFY(!rows.at(1).contains("库存下限"));
        QCOMPARE(rows.at(1).first(), QString("商品编号"));
        QCOMPARE(rows.at(2).first(), QString("C1"));

        QTest::mouseClick(form.button("低于下限&D"), Qt::LeftButton);
        QCOMPARE(form.listName(), QString("低于库存下限产品"));
        QVERIFY(form.grid()->isColumnVisible("库存下限"));
        QVERIFY(!form.grid()->isColumnVisible("库存上限"));
        QCOMPARE(form.products()->rowCount(), 1);
        QCOMPARE(form.products()->text("商品编号"), QString("A1"));

        // A limit changed in the grid is written when the row is left.
        form.products()->setValue("库存下限", 0);
        // The new limit is still pending in the DataSet at this point.
        QVERIFY(form.products()->isEditing());
        QTest::mouseClick(form.button("关闭 &X"), Qt::LeftButton);
        QCOMPARE(t->scalar("select 库存下限 from sp where 商品编号='A1'").toDouble(), 0.0);
    }

    // Totals: 金额 is 50+60 = 110 over both notes. After choosing 纸业公司 only JH1 remains, with 数量 10.
    void reconciliationReadsOnOpeningAndRunsTheFilter() {
        TempStore t;
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        t->exec("insert into purm(单据编号,日期,供应商) values('JH1','2026-11-03','纸业公司'),"
                "('JH2','2026-12-01','木业公司')");
        t->exec(
            "insert into purd(单据编号,商品编号,名称,数量,金额) values('JH1','X1','相纸A',10,50),"
            "('JH2','F1','相框',2,60)");
        TjhdzForm form(t.store());
        QVERIFY(!form.rows()->isOpen()); // nothing read before the window opens
        form.show();
        QCOMPARE(form.rows()->rowCount(), 2);
        QVERIFY(form.fromEdit()->text().isEmpty());
        // The typed from box stays empty while the picker defaults to thirty days before today.
        QCOMPARE(form.fromPicker()->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(form.supplierList()->count(), 2);
        QCOMPARE(form.productList()->itemText(1), QString("相纸A"));
        QCOMPARE(form.grid()->footerSum("金额"), 110.0);

        form.supplierList()->activated(1);
        QCOMPARE(form.supplierEdit()->text(), QString("纸业公司"));
        QTest::mouseClick(form.button("确定 &T"), Qt::LeftButton);
        QCOMPARE(form.rows()->rowCount(), 1);
        QCOMPARE(form.grid()->footerSum("数量"), 10.0);

        // A date the boxes cannot read: a message and the list stays.
        QTest::keyClicks(form.fromEdit(), "2026-02-30");
        QTest::keyClicks(form.toEdit(), "2026-12-31");
        QTest::mouseClick(form.button("确定 &T"), Qt::LeftButton);
        QVERIFY(d.lastText().contains("2026-02-30"));
        QCOMPARE(form.rows()->rowCount(), 1);

        // A readable date again before exporting. Three rows are expected: title, header and the
        // one listed row.
        form.fromEdit()->setText("2026/11/1");
        Export x;
        QTest::mouseClick(form.button("导出Excel"), Qt::LeftButton);
        const QList<QStringList> rows = readWorkbook(x.path);
        QCOMPARE(rows.at(0).value(2), QString("进货对账表"));
        QCOMPARE(rows.size(), 3);

        ReportEngine *printed = nullptr;
        int pages = 0;
        // The hook is called with the report engine; the test records the engine and the number of
        // prepared pages.
        form.setPrintHook([&](ReportEngine &engine) {
            printed = &engine;
            pages = engine.PreparePages().pages.size();
        });
        QTest::mouseClick(form.button("打印对账单&P"), Qt::LeftButton);
        QVERIFY(printed);
        QCOMPARE(pages, 1);
    }

    // The purchase button must sit right after tjbb and before xtbtn in the same layout, and
    // jhmenu must list its three entries in this order.
    void mainWindowOffersThePurchaseCommand() {
        TempStore t;
        TForm1 w(t.store(), false);
        auto *command = w.findChild<QPushButton *>("jhrkbtn");
        QVERIFY(command);
        QCOMPARE(command->text(), QString("进货入库&J"));
        auto *stats = w.findChild<QPushButton *>("tjbb");
        auto *sys = w.findChild<QPushButton *>("xtbtn");
        QWidget *strip = command->parentWidget();
        QVERIFY(strip);
        const int at = strip->layout()->indexOf(command);
        QCOMPARE(strip->layout()->indexOf(stats), at - 1);
        QVERIFY(strip->layout()->indexOf(sys) > at);
        auto *menu = w.findChild<QMenu *>("jhmenu");
        QVERIFY(menu);
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << a->text();
        QCOMPARE(entries, (QStringList{"进货入库", "库存报警查询", "进货对账单"}));
    }
};

QTEST_MAIN(TestStockWindows)
#include "tst_stockwindows.moc"
