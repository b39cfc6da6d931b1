/*
 * Tests ProfitStatistics. build turns a ProfitFilter into SQL that joins notes, lines and the sp
 * catalogue and adds a profit column from profitExpression. open reads that SQL into a paged
 * DataSet with column sums. Rows are compared as "number|name|profit" strings. The tests cover the
 * SQL text, the profit of hand-made lines, the cost lookup behind the footer sums, and agreement
 * between the paged read and a whole read.
 */
#include "data/dataset.h"
#include "reports/profitstatistics.h"
#include "statisticsfixture.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::StatNotes;

Q_DECLARE_METATYPE(zentavo::ProfitFilter)

class TestProfitStatistics : public QObject {
    Q_OBJECT

    static QStringList rows(const DataSet &ds)
    {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r) {
            // A NULL profit prints as "-", so it stays distinct from a profit of 0.
            const QVariant p = ds.valueAt(r, "利润");
            out << QString("%1|%2|%3").arg(ds.valueAt(r, "送货单号").toString(),
                                           ds.valueAt(r, "名称").toString(),
                                           p.isNull() ? "-" : QString::number(p.toDouble()));
        }
        return out;
    }

private slots:
    void queryText_data()
    {
        QTest::addColumn<ProfitFilter>("filter");
        QTest::addColumn<QStringList>("filterLines");
        QTest::addColumn<QVariantMap>("params");
        QTest::newRow("nothing") << ProfitFilter{} << QStringList{} << QVariantMap{};
        QTest::newRow("only the first date: no date line")
            << ProfitFilter{"2026-01-01", {}, {}, {}, {}, {}} << QStringList{} << QVariantMap{};
        // Unlike the delivery statistics, each text box is bound wrapped in % on both sides. The
        // dates are rewritten to yyyy-MM-dd.
        QTest::newRow("every box")
            << ProfitFilter{"2026-1-1", "2026/1/31", "张", "粤A", "已", "王"}
            << QStringList{" and ((shd.日期2 >= :frq) and (shd.日期2 <=:trq))",
                           " and (shd.客户名称 like :skh)", " and (shd.送货车牌 like :scp)",
                           " and (shd.状态 like :szt)", " and (shd.业务员 like :syw)"}
            << QVariantMap{{"frq", "2026-01-01"}, {"trq", "2026-01-31"}, {"skh", "%张%"},
                           {"scp", "%粤A%"}, {"szt", "%已%"}, {"syw", "%王%"}};
    }
    void queryText()
    {
        QFETCH(ProfitFilter, filter);
        QFETCH(QStringList, filterLines);
        QFETCH(QVariantMap, params);
        const ProfitQuery q = ProfitStatistics::build(filter);
        const QStringList expected =
            QStringList{"SELECT shd.日期2, shd.送货单号, shd.客户名称, shd.送货车牌, shd.业务员,shd.状态, "
                        "shdsp.商品编号,",
                        "shdsp.名称, shdsp.数量, shdsp.售价,shdsp.折扣, sp.进价, " +
                            ProfitStatistics::profitExpression(),
                        "FROM (shd LEFT JOIN shdsp ON shd.送货单号 = shdsp.送货单号) LEFT JOIN sp ON "
                        "shdsp.商品编号 = sp.商品编号",
                        "where (1=1)"} +
            filterLines + QStringList{" ORDER BY shd.客户名称,shd.送货单号"};
        QCOMPARE(q.sql, expected.join('\n'));
        QCOMPARE(q.params, params);
    }

    void profitOfLines()
    {
        StatNotes n;
        // P1 costs 4, P2 has no cost, and GONE has no catalogue row at all.
        n.product("P1", 4);
        n.product("P2", QVariant()); // no purchase price
        n.note("L1", "2026-01-05", "张三", "粤A", "王五", "已打印");
        n.line("L1", 1, "无折扣", 3, 30, "P1", 10);
        n.line("L1", 2, "九折", 3, 27, "P1", 10, 90);
        n.line("L1", 3, "已删除", 2, 20, "GONE", 10);
        n.line("L1", 4, "无进价", 2, 20, "P2", 10);
        n.line("L1", 5, "无售价", 2, 20, "P1");
        n.note("L0", "2026-01-06", "李四", "粤B", "赵六", "未打印"); // without lines
        n.note("L2", "2026-02-01", "张三", "粤A", "王五", "已作废");
        n.line("L2", 1, "无折扣", 1, 10, "P1", 10);
        DataSet ds(n.t.store());
        auto run = [&](const ProfitFilter &f) {
            const ProfitQuery q = ProfitStatistics::build(f);
            ProfitStatistics::open(ds, q);
            return rows(ds);
        };
        // L1's first line sells 3 at 10 against a cost of 4, giving 18. At discount 90 the second
        // gives 27 − 12 = 15, and L2's line gives 10 − 4 = 6. Lines lacking a cost, a catalogue
        // entry or a price have no profit. Rows sort by customer, then number, so 李四's empty L0
        // comes last.
        QCOMPARE(run({}), (QStringList{"L1|无折扣|18", "L1|九折|15", "L1|已删除|-", "L1|无进价|-",
                                      "L1|无售价|-", "L2|无折扣|6", "L0||-"}));
        // The row whose product is missing carries no cost either.
        QCOMPARE(ds.valueAt(2, "进价"), QVariant());
        // The sums leave out the lines without a profit.
        QCOMPARE(ds.sum("利润"), 39.0);
        // Quantities count every line, with or without a profit: 3 + 3 + 2 + 2 + 2 + 1 = 13.
        QCOMPARE(ds.sum("数量"), 13.0);
        // "已" matches every status that holds it; one date alone restricts nothing.
        QCOMPARE(run({"2026-01-06", {}, {}, {}, "已", {}}).size(), 6);
        // From 01-06, L0 on the 6th and L2 remain, while L1 on the 5th drops out.
        QCOMPARE(run({"2026-01-06", "2026-12-31", {}, {}, {}, {}}), (QStringList{"L2|无折扣|6", "L0||-"}));
        QCOMPARE(ds.sum("利润"), 6.0);
        // A date that cannot be read refuses the query, and the error quotes the text.
        const ProfitQuery bad = ProfitStatistics::build({"2026-01-06", "明天", {}, {}, {}, {}});
        QVERIFY(!bad.ok());
        QVERIFY(bad.error.contains("明天"));
    }

    // The footer's pass reads each line's cost from the catalogue held in memory: it must match
    // codes as the join does (ASCII letters in either case, nothing else folded), and follow the
    // catalogue from one run to the next.
    void footerCostMatchesTheJoin()
    {
        StatNotes n;
        n.product("AB1", 4);
        // This code holds a non-ASCII letter, whose case the match must not fold.
        n.product("Äb2", 1);
        n.product("dup", 2);
        n.product("DUP", 7); // the first stored wins
        n.note("F1", "2026-01-05", "张三");
        n.line("F1", 1, "小写", 1, 10, "ab1", 10);
        n.line("F1", 2, "变音", 1, 10, "äb2", 10);
        // Dup matches both dup and DUP, and the expected 8 = 10 − 2 comes from dup, stored first.
        n.line("F1", 3, "同码", 1, 10, "Dup", 10);
        // Read whole, the join alone decides the cost: ab1 finds AB1, and äb2 finds nothing.
        DataSet whole(n.t.store(), ProfitStatistics::build({}).sql);
        whole.open();
        QCOMPARE(rows(whole).mid(0, 2), (QStringList{"F1|小写|6", "F1|变音|-"}));
        DataSet lazy(n.t.store());
        ProfitStatistics::open(lazy, ProfitStatistics::build({}));
        // The paged read's profit sum must come out the same: 6 from ab1 plus 8 from Dup.
        QCOMPARE(lazy.sum("利润"), 6.0 + 8.0);
        n.t->exec("update sp set 进价 = 5 where 商品编号 = 'AB1'");
        // Reopening must use the new cost of 5, not the catalogue as read before.
        ProfitStatistics::open(lazy, ProfitStatistics::build({}));
        QCOMPARE(lazy.sum("利润"), 5.0 + 8.0);
        n.t->exec("delete from sp where 商品编号 = 'AB1'");
        ProfitStatistics::open(lazy, ProfitStatistics::build({}));
        QCOMPARE(lazy.sum("利润"), 8.0);
        // With AB1 gone, the first line has no profit at all.
        QCOMPARE(lazy.valueAt(0, "利润"), QVariant());
    }

    // A long list is read in two halves at once (here from 100 notes on), split by customer:
    // they must join up, customers without a name and names differing in letter case included.
    void onDemandListAgreesWithWholeRead_data()
    {
        QTest::addColumn<bool>("halves");
        QTest::newRow("in one pass") << false;
        QTest::newRow("in halves") << true;
    }
    void onDemandListAgreesWithWholeRead()
    {
        QFETCH(bool, halves);
        const int notes = 240;
        StatNotes n;
        n.product("P1", 3.5);
        Transaction tx(n.t.store());
        for (int i = 0; i < notes; ++i) {
            const QString no = QString("M%1").arg(i, 5, 10, QChar('0'));
            // Every eleventh note goes to abc or ABC, which differ only in case. The others spread
            // over 客户0 to 客户6.
            const QString customer = i % 11 == 0 ? QString(i % 2 ? "abc" : "ABC")
                                                 : QString("客户%1").arg(i % 7);
            n.note(no, "2026-01-05", customer);
            for (int j = i % 3; j > 0; --j)
                n.line(no, j, "相册", j, 10 * j, j == 2 ? "NONE" : "P1", 8 + j, j == 1 ? QVariant(95) : QVariant());
        }
        // Every note whose rowid is a multiple of 13 loses its customer, so NULL customers occur
        // throughout the list.
        n.t->exec("update shd set 客户名称 = NULL where rowid % 13 = 0");
        tx.commit();
        ProfitQuery q = ProfitStatistics::build({});
        // 1000000 exceeds the 240 notes, so without halves the list is read in one pass.
        q.paged.splitFrom = halves ? 100 : 1000000;
        DataSet whole(n.t.store(), q.sql);
        whole.open();
        DataSet lazy(n.t.store());
        ProfitStatistics::open(lazy, q);
        QVERIFY(lazy.isPaged());
        QCOMPARE(lazy.sum("利润"), whole.sum("利润"));
        QCOMPARE(lazy.sum("数量"), whole.sum("数量"));
        QCOMPARE(rows(lazy), rows(whole));
    }
};

QTEST_GUILESS_MAIN(TestProfitStatistics)
#include "tst_profitstatistics.moc"
