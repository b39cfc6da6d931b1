/*
 * Tests the seed generator, which fills a data folder with a generated database of a given size.
 * Each test fills a temporary folder with options built from the small size and a seed, then opens
 * a DataStore there and checks the result in SQL. The checks cover the counts, invoice and note
 * totals, the customer tree, note numbering, the line-fee formulas, repeatability by seed, and
 * refusal both of an existing database and of impossible counts.
 */
#include "data/datastore.h"
#include "seedgenerator.h"
#include "settings/companyprofile.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace zentavo;

namespace {

// Only size and seed are set; every other option keeps its default.
SeedOptions smallOptions(quint64 seed)
{
    SeedOptions o;
    o.size = SeedSize::small();
    o.seed = seed;
    return o;
}

// Builds a SHA-256 over six tables, read in rowid order, so two databases hash alike only if these
// tables hold the same rows in the same order.
QByteArray contentHash(DataStore &store)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const char *table : {"cust", "sp", "cust_sp", "shd", "shdsp", "djno"}) {
        // The table name goes in first, so a row that moves to another table changes the hash.
        h.addData(table);
        store.forEach(QStringLiteral("select * from \"%1\" order by rowid").arg(table), {},
                      [&](sqlite3_stmt *st) {
                          for (int i = 0; i < sqlite3_column_count(st); ++i) {
                              const QVariant v = DataStore::columnValue(st, i);
                              // The type id separates, for example, integer 1 from text "1", which
                              // have the same string form.
                              h.addData(QByteArray::number(v.typeId()));
                              h.addData(v.toString().toUtf8());
                              // The 0x1f separator keeps "ab","c" and "a","bc" from hashing alike.
                              h.addData("\x1f");
                          }
                      });
    }
    return h.result().toHex();
}

// A Null result reads as 0.
qint64 count(DataStore &store, const QString &sql)
{
    return store.scalar(sql).toLongLong();
}

} // namespace

class TestSeedGenerator : public QObject {
    Q_OBJECT
private slots:
    void smallSizeHasTheRequestedCounts()
    {
        QTemporaryDir dir;
        const SeedResult r = SeedGenerator(smallOptions(1)).fill(dir.path());
        const SeedSize s = SeedSize::small();
        // The generator's own report has to agree with the rows it wrote.
        QCOMPARE(r.notes, qint64(s.notes));
        DataStore store(dir.path());
        QCOMPARE(count(store, "select count(*) from cust"), qint64(s.customers));
        // Besides the counts, the generator has to write the company row that CompanyProfile looks
        // for.
        QVERIFY(CompanyProfile::exists(store)); // the program finds its company row
        QCOMPARE(count(store, "select count(*) from sp"), qint64(s.products));
        QCOMPARE(count(store, "select count(*) from cust_sp"), qint64(s.listLines));
        QCOMPARE(count(store, "select count(*) from shd"), qint64(s.notes));
        QCOMPARE(count(store, "select count(*) from shdsp"), qint64(s.noteLines));
    }

    void invoicesHaveLinesAndTotalsThatAgree()
    {
        QTemporaryDir dir;
        const SeedResult r = SeedGenerator(smallOptions(5)).fill(dir.path());
        const SeedSize s = SeedSize::small();
        QCOMPARE(r.invoices, qint64(s.invoices));
        DataStore store(dir.path());
        QCOMPARE(count(store, "select count(*) from 购货单位"), qint64(s.buyers));
        QCOMPARE(count(store, "select count(*) from title"), qint64(s.invoices));
        // (invoices + 2) / 3 rounds up a third: 10 invoices give 4 paid ones.
        QCOMPARE(count(store, "select count(*) from title where 是否收款=1"),
                 qint64((s.invoices + 2) / 3));
        // Among invoices that have lines, the fewest is 1 and the most is 12, so both ends of the
        // range occur.
        QCOMPARE(count(store, "select min(n) from (select count(*) n from detail group by cid)"), 1);
        QCOMPARE(count(store, "select max(n) from (select count(*) n from detail group by cid)"), 12);
        // 小写金额 must equal the lines' amounts plus taxes within half a cent.
        QCOMPARE(count(store, "select count(*) from title t where abs(t.小写金额 - (select "
                              "sum(金额)+sum(税额) from detail d where d.cid=t.cid)) > 0.005"),
                 0);
        // SQLite's length counts characters, so 密码1 must be exactly 21 characters long.
        QCOMPARE(count(store, "select count(*) from title where length(密码1)<>21 "
                              "or 密码5<>'密码版本01'"),
                 0);
    }

    void sameSeedGivesTheSameDatabase()
    {
        QTemporaryDir a, b, c;
        SeedGenerator(smallOptions(7)).fill(a.path());
        SeedGenerator(smallOptions(7)).fill(b.path());
        // A different seed has to change at least one hashed value.
        SeedGenerator(smallOptions(8)).fill(c.path());
        DataStore sa(a.path()), sb(b.path()), sc(c.path());
        const QByteArray ha = contentHash(sa);
        QCOMPARE(contentHash(sb), ha);
        QVERIFY(contentHash(sc) != ha);
    }

    void customersFormAThreeLevelTree()
    {
        QTemporaryDir dir;
        SeedGenerator(smallOptions(3)).fill(dir.path());
        DataStore store(dir.path());
        // Every fatherId other than 0 names an existing customer.
        QCOMPARE(count(store, "select count(*) from cust where fatherId<>0 and fatherId not in "
                              "(select psid from cust)"),
                 qint64(0));
        // Roots have fatherId 0 and depth 1; each join goes down one level, so a maximum of 3
        // means three levels.
        const char *depth = "with recursive t(psid, depth) as ("
                            "select psid, 1 from cust where fatherId=0 union all "
                            "select c.psid, t.depth+1 from cust c join t on c.fatherId=t.psid) "
                            "select max(depth) from t";
        QCOMPARE(count(store, depth), qint64(3));
        // Customer names are unique: the distinct count equals the row count.
        QCOMPARE(count(store, "select count(distinct 客户名称) from cust"),
                 count(store, "select count(*) from cust"));
    }

    void notesAgreeWithTheirLines()
    {
        QTemporaryDir dir;
        SeedGenerator(smallOptions(5)).fill(dir.path());
        DataStore store(dir.path());
        // Every note has lines, every line a note, and the total is the sum of the lines.
        QCOMPARE(count(store, "select count(*) from shd where not exists "
                              "(select 1 from shdsp where shdsp.送货单号=shd.送货单号)"),
                 qint64(0));
        QCOMPARE(count(store, "select count(*) from shdsp where 送货单号 not in "
                              "(select 送货单号 from shd)"),
                 qint64(0));
        // Each note's 总金额 must match the sum of its lines within half a cent.
        QCOMPARE(count(store, "select count(*) from shd where abs(总金额 - (select sum(金额) "
                              "from shdsp where shdsp.送货单号=shd.送货单号)) > 0.005"),
                 qint64(0));
        // Note numbers are unique.
        QCOMPARE(count(store, "select count(distinct 送货单号) from shd"),
                 count(store, "select count(*) from shd"));
        // Numbers are the month of the note plus four digits; dates agree with each other.
        QCOMPARE(count(store, "select count(*) from shd where length(送货单号)<>10 or "
                              "substr(送货单号,1,6)<>strftime('%Y%m',日期2) or "
                              "日期<>strftime('%Y年%m月%d日',日期2) or "
                              "substr(录入时间,1,10)<>日期2"),
                 qint64(0));
        // Only these six states may appear.
        QCOMPARE(count(store, "select count(*) from shd where 状态 not in "
                              "('未打印','已打印','已签回','已过账','已收款','已作废')"),
                 qint64(0));
        // A note line keeps the id of the customer's list line it was copied from.
        QCOMPARE(count(store, "select count(*) from shdsp l where not exists (select 1 from "
                              "cust_sp c where c.id=l.id and c.客户名称=l.客户名称)"),
                 qint64(0));
        // The counter goes on after the newest note.
        QCOMPARE(store.scalar("select 送货单日期 || '-' || 送货单号 from djno").toString(),
                 store
                     .scalar("select substr(max(送货单号),1,6) || '-' || "
                             "(cast(substr(max(送货单号),7) as integer)+1) from shd")
                     .toString());
    }

    void lineFeesFollowTheListRules()
    {
        QTemporaryDir dir;
        SeedGenerator(smallOptions(9)).fill(dir.path());
        DataStore store(dir.path());
        for (const char *table : {"cust_sp", "shdsp"}) {
            const QString t = QString::fromLatin1(table);
            // A line's 金额 is the sum of four parts, with Null tax and Null 散数单价 counting as 0.
            QCOMPARE(count(store, QStringLiteral("select count(*) from %1 where abs(金额 - (散数 + "
                                                 "售价 + ifnull(税额,0) + ifnull(散数单价,0))) "
                                                 "> 0.0001")
                                      .arg(t)),
                     qint64(0));
            // With 税率 25 and 含税单价 2, round(50)/10000 gives 单位数量 0.005.
            QCOMPARE(count(store, QStringLiteral("select count(*) from %1 where abs(单位数量 - "
                                                 "round(税率*含税单价)/10000.0) > 0.00001")
                                      .arg(t)),
                     qint64(0));
            // 售价 is 数量 times 制作单价, within half a cent.
            QCOMPARE(count(store, QStringLiteral("select count(*) from %1 where abs(售价 - "
                                                 "数量*制作单价) > 0.005")
                                      .arg(t)),
                     qint64(0));
            // SQLite's two-argument max is a scalar: with 其它3 25 and 其它2 0.5 the tax is 5 * 0.5 =
            // 2.5, and with 其它3 15 it is 0.
            QCOMPARE(count(store, QStringLiteral("select count(*) from %1 where 其它3 is not null "
                                                 "and abs(税额 - max(其它3-20,0)*其它2) > 0.005")
                                      .arg(t)),
                     qint64(0));
        }
        // Ensures the tax rule above is checked against at least one positive value, not only
        // zeros.
        QVERIFY(count(store, "select count(*) from shdsp where 税额 > 0") > 0);
    }

    void existingDatabaseIsKeptUnlessReplaced()
    {
        QTemporaryDir dir;
        SeedGenerator(smallOptions(1)).fill(dir.path());
        // Without the replace flag a second fill throws, and the first database stays as it was.
        QVERIFY_THROWS_EXCEPTION(DbError, SeedGenerator(smallOptions(2)).fill(dir.path()));
        {
            // The store is opened and closed inside this block, before the replacing fill runs.
            DataStore store(dir.path());
            QCOMPARE(count(store, "select count(*) from shd"), qint64(SeedSize::small().notes));
        }
        SeedOptions o = smallOptions(2);
        // Ten notes with ten lines gives each note exactly one line, the fewest allowed.
        o.size.notes = 10;
        o.size.noteLines = 10;
        SeedGenerator(o).fill(dir.path(), true);
        DataStore store(dir.path());
        QCOMPARE(count(store, "select count(*) from shd"), qint64(10));
        QCOMPARE(count(store, "select count(*) from shdsp"), qint64(10));
    }

    void impossibleCountsAreRefused_data()
    {
        QTest::addColumn<int>("customers");
        QTest::addColumn<int>("notes");
        QTest::addColumn<int>("noteLines");
        // 50 lines cannot give each of 100 notes a line.
        QTest::newRow("fewer lines than notes") << 10 << 100 << 50;
        QTest::newRow("notes without customers") << 0 << 10 << 10;
        QTest::newRow("negative") << 10 << -1 << 0;
    }

    void impossibleCountsAreRefused()
    {
        QFETCH(int, customers);
        QFETCH(int, notes);
        QFETCH(int, noteLines);
        SeedOptions o = smallOptions(1);
        o.size.customers = customers;
        o.size.notes = notes;
        o.size.noteLines = noteLines;
        SeedGenerator g(o);
        // check() reports the problem without a folder; fill must refuse the same options with
        // DbError.
        QVERIFY(!g.check().isEmpty());
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(DbError, g.fill(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestSeedGenerator)
#include "tst_seedgenerator.moc"
