/*
 * Checks the purchase statement query and the stock alarm lists against a temporary store. Most
 * tests build a Fixture that seeds four note heads and four lines. They run PurchaseStatement::run
 * into a paged DataSet and compare the rows it shows with the same query read whole, with the SQL
 * text from build, with column totals and with a PDF printed through the shipped template. Other
 * tests cover the index that a schema upgrade adds and which products StockAlarm lists below or
 * above their limits.
 */
#include "bindings/report/datasetcursor.h"
#include "bindings/report/reportengine.h"
#include "data/dataset.h"
#include "stock/purchasestatement.h"
#include "stock/stockalarm.h"
#include "data/schema.h"
#include "testsupport.h"

#include <QProcess>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Seeded amounts sum to 50+24+60-15 = 119, a total several tests expect. JH2026120002 has a head
// and no lines, so the statement must still show it once.
struct Fixture {
    TempStore t;
    // Bound to the temporary store; run and openAllLines load their results into it.
    DataSet rows{t.store()};

    Fixture() {
        t->exec("insert into purm(单据编号,日期,供应商,仓库名称,工号) values"
                "('JH2026110001','2026-11-03','纸业公司','一号仓','A'),"
                "('JH2026110002','2026-11-20','木业公司','二号仓','B'),"
                "('JH2026120001','2026-12-01','纸业公司','一号仓','A'),"
                "('JH2026120002','2026-12-05','纸业公司','一号仓','A')"); // no lines
        t->exec("insert into purd(单据编号,商品编号,名称,数量,进价,金额) values"
                "('JH2026110001','X1','相纸A',10,5,50),"
                "('JH2026110001','X2','相纸B',4,6,24),"
                "('JH2026110002','F1','木质相框',2,30,60),"
                "('JH2026120001','X1','相纸A',-3,5,-15)");
    }
    // Lists each loaded row as note/product, e.g. 'JH2026110001/X1'. A note without lines gives an
    // empty product, as in 'JH2026120002/'.
    QStringList numbers() {
        QStringList out;
        for (int i = 0; i < rows.rowCount(); ++i)
            out << rows.valueAt(i, "单据编号").toString() + "/" +
                       rows.valueAt(i, "商品编号").toString();
        return out;
    }
};

} // namespace

class TestPurchaseStatement : public QObject {
    Q_OBJECT
private slots:
    void statementLines_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("expected");
        // Expected order is supplier, then date, then note number, so 木业公司's single note comes
        // first and 纸业公司 follows as 11-03, 12-01, 12-05.
        const QStringList all = {"JH2026110002/F1", "JH2026110001/X1", "JH2026110001/X2",
                                 "JH2026120001/X1", "JH2026120002/"};
        QTest::newRow("no filter: by supplier, date, note; a note without lines shows once")
            << ""
            << ""
            << ""
            << "" << all;
        // A single bound is ignored: from 2026-12-01 alone still lists the November notes.
        QTest::newRow("only from: no date filter") << "2026-12-01"
                                                   << ""
                                                   << ""
                                                   << "" << all;
        QTest::newRow("only to: no date filter") << ""
                                                 << "2026-11-01"
                                                 << ""
                                                 << "" << all;
        // From 11-20 to 12-01 keeps JH2026110002 (11-20) and JH2026120001 (12-01) and drops
        // JH2026120002 (12-05), so both ends are included.
        QTest::newRow("both bounds inclusive")
            << "2026-11-20"
            << "2026-12-01"
            << ""
            << "" << QStringList{"JH2026110002/F1", "JH2026120001/X1"};
        // Other date spellings must be read to the same two days and give the same rows.
        QTest::newRow("dates typed as the records search reads them")
            << "2026年11月20日"
            << "2026/12/1"
            << ""
            << "" << QStringList{"JH2026110002/F1", "JH2026120001/X1"};
        QTest::newRow("supplier as typed") << ""
                                           << ""
                                           << "木业公司"
                                           << "" << QStringList{"JH2026110002/F1"};
        // The supplier is compared with like and no wildcards are added, so '木业' matches no full
        // name.
        QTest::newRow("part of a supplier finds nothing") << ""
                                                          << ""
                                                          << "木业"
                                                          << "" << QStringList{};
        QTest::newRow("with its own wildcards it matches") << ""
                                                           << ""
                                                           << "%木业%"
                                                           << "" << QStringList{"JH2026110002/F1"};
        // JH2026120002 has no line named 相纸A, so a product filter drops that note entirely.
        QTest::newRow("product name drops notes without lines")
            << ""
            << ""
            << ""
            << "相纸A" << QStringList{"JH2026110001/X1", "JH2026120001/X1"};
        // Only JH2026120001 is dated in December, belongs to 纸业公司 and has a 相纸A line.
        QTest::newRow("all filters") << "2026-12-01"
                                     << "2026-12-31"
                                     << "纸业公司"
                                     << "相纸A" << QStringList{"JH2026120001/X1"};
    }
    void statementLines() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, supplier);
        QFETCH(QString, product);
        QFETCH(QStringList, expected);
        Fixture f;
        // An empty string from run means the filter was accepted.
        QCOMPARE(PurchaseStatement::run(f.rows, {from, to, supplier, product}), QString());
        QCOMPARE(f.numbers(), expected);
        // The list reads the rows it shows; they are those of the statement read whole.
        QVERIFY(f.rows.isPaged());
        // build gives the sql and params for the same filter; a second DataSet opened on them is
        // the reference that the column list, the row count and every cell are compared against.
        const PurchaseStatementQuery q = PurchaseStatement::build({from, to, supplier, product});
        DataSet whole(f.t.store(), q.sql);
        whole.setParams(q.params);
        whole.open();
        QCOMPARE(f.rows.columns(), whole.columns());
        QCOMPARE(f.rows.rowCount(), whole.rowCount());
        for (int r = 0; r < whole.rowCount(); ++r)
            for (int c = 0; c < whole.columns().size(); ++c)
                QCOMPARE(f.rows.valueAt(r, c), whole.valueAt(r, c));
    }

    // openAllLines takes no filter and orders by note number rather than supplier first, so
    // JH2026110001 comes before JH2026110002; the 金额 sum is 50+24+60-15 = 119.
    void everyLineBeforeTheFirstStatement() {
        Fixture f;
        PurchaseStatement::openAllLines(f.rows);
        QVERIFY(f.rows.isPaged());
        QCOMPARE(f.numbers(), (QStringList{"JH2026110001/X1", "JH2026110001/X2",
                                           "JH2026110002/F1", "JH2026120001/X1",
                                           "JH2026120002/"}));
        QCOMPARE(f.rows.sum("金额"), 119.0);
    }

    void statementText() {
        const PurchaseStatementQuery q =
            PurchaseStatement::build({"2026-12-01", "2026-12-31", "纸业", "相纸"});
        QVERIFY(q.ok());
        // Split by newline, the query's fourth to eighth lines hold the where clause, one
        // and-clause per filter, and the order by.
        const QStringList lines = q.sql.split('\n');
        QCOMPARE(lines.value(3), QString("WHERE (1=1) "));
        QCOMPARE(lines.value(4), QString("  AND ((purM.日期)>=:fd And (purM.日期)<=:td)"));
        QCOMPARE(lines.value(5), QString(" and (purM.供应商 like :gys)"));
        QCOMPARE(lines.value(6), QString(" and (purD.名称 like :hp)"));
        QCOMPARE(lines.value(7), QString("order BY purM.供应商,purM.日期 ,purM.单据编号"));
        QCOMPARE(q.params.value("gys").toString(), QString("纸业"));
        QCOMPARE(q.params.value("hp").toString(), QString("相纸"));
    }

    // A filter with an unreadable date returns a message naming it and keeps the rows of the
    // earlier unfiltered run. Month 13 makes 2026-13-01 unreadable.
    void unreadableDateChangesNothing() {
        Fixture f;
        QCOMPARE(PurchaseStatement::run(f.rows, {}), QString());
        const int before = f.rows.rowCount();
        const QString problem =
            PurchaseStatement::run(f.rows, {"2026-13-01", "2026-12-31", "", ""});
        QVERIFY(problem.contains("2026-13-01"));
        QCOMPARE(f.rows.rowCount(), before);
    }

    // For 纸业公司 the sums are 数量 10+4-3 = 11 and 金额 50+24-15 = 59; the line-less JH2026120002 adds
    // nothing.
    void totalsOverListedRows() {
        Fixture f;
        PurchaseStatement::run(f.rows, {"", "", "纸业公司", ""});
        QCOMPARE(f.rows.sum("数量"), 11.0);
        QCOMPARE(f.rows.sum("金额"), 59.0);
    }

    // Prints the statement through the template installed into the data folder and reads the PDF
    // back with pdftotext. The inserted company row with 本公司=1 is expected in the heading. The
    // range 11-01 to 12-31 covers every note, so the total reads 119.00.
    void statementPrintsThroughShippedTemplate() {
        Fixture f;
        f.t->exec("insert into 销货单位(中文名称,本公司) values('星河影像制作中心',1)");
        // A new data folder receives the statement's template.
        DataStore::installTemplates(f.t.folder());
        QVERIFY(QFile::exists(f.t.folder() + "/jhdzd.fr3"));
        PurchaseFilter filter{"2026-11-01", "2026-12-31", "", ""};
        PurchaseStatement::run(f.rows, filter);
        ReportEngine engine(f.t.folder());
        DataSetCursor cursor(f.rows);
        PurchaseStatement::prepareReport(engine, &cursor, f.t.store(), filter);
        QVERIFY(!engine.reportTemplate().bands.isEmpty());
        const QString pdf = f.t.folder() + "/jh.pdf";
        QVERIFY(engine.ExportPdf(pdf));
        QProcess p;
        p.start("pdftotext", {"-enc", "UTF-8", "-layout", pdf, "-"});
        QVERIFY(p.waitForFinished());
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *s :
             {"星河影像制作中心", "进货对账单", "2026-11-01", "2026-12-31", "木业公司", "纸业公司",
              "JH2026110001", "相纸B", "-15.00", "119.00", "第1页"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }

    // Simulates an older file: with the index dropped and user_version at 4, reopening must
    // upgrade to the current schema. The first plan row of the statement query must then name
    // ix_purm_statement. A server store has no such file, so the test is skipped there.
    void upgradeAddsTheStatementOrderIndex() {
        TempStore t;
        if (t->isServer())
            QSKIP("upgrades an older database file");
        t->exec("drop index ix_purm_statement");
        t->exec("PRAGMA user_version=4");
        t.reopen();
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        const QString plan = t->select("EXPLAIN QUERY PLAN " + PurchaseStatement::build({}).sql)
                                 .value(0, "detail")
                                 .toString();
        QVERIFY2(plan.contains("ix_purm_statement"), qPrintable(plan));
    }

    // list carries the StockAlarm::List value as an int so it can be a data column.
    void alarmLists_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("expected");
        // B4 is expected before A1 even though its code sorts later; its 类别 'a' sorts before 'b'.
        QTest::newRow("below") << int(StockAlarm::List::Below) << QStringList{"B4", "A1"};
        QTest::newRow("above") << int(StockAlarm::List::Above) << QStringList{"C1"};
    }
    void alarmLists() {
        QFETCH(int, list);
        QFETCH(QStringList, expected);
        TempStore t;
        t->exec("insert into sp(商品编号,类别,库存,库存下限,库存上限) values"
                "('A1','b',1,5,100),"     // below
                "('B4','a',-2,0,NULL),"   // below; no upper limit: never above
                "('E5','a',5,5,5),"       // equal to both limits: in neither list
                "('N1','a',NULL,5,10),"   // empty stock: never listed
                "('N2','a',3,NULL,NULL)," // no limits
                "('C1','c',200,5,100)");  // above
        DataSet products(t.store());
        StockAlarm::open(products, StockAlarm::List(list));
        QStringList codes;
        for (int i = 0; i < products.rowCount(); ++i)
            codes << products.valueAt(i, "商品编号").toString();
        QCOMPARE(codes, expected);
    }
};

QTEST_MAIN(TestPurchaseStatement)
#include "tst_purchasestatement.moc"
