// Names sort as Chinese users expect them: Han characters in pinyin order, Latin letters before
// them with their case ignored, in the engine's "order by ... collate zh" and in a title click.

#include "data/collation.h"
#include "data/dataset.h"
#include "testsupport.h"

#include <QtTest>
#include <sqlite3.h>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// In the order the collation gives them; "Apple" and "apple" differ in case only.
const QStringList kOrdered = {"apple", "Banana", "安康影像", "北京影楼", "陈记摄影", "张三"};

// Each name becomes a top-level customer with fatherId 0.
void insertNames(DataStore &store, const QStringList &names) {
    for (const QString &n : names)
        store.exec("insert into cust(fatherId,客户名称) values(0,:n)", {{"n", n}});
}

// A null value reads as an empty string through toString.
QStringList column(const DataSet &ds, const QString &name) {
    QStringList out;
    for (int i = 0; i < ds.rowCount(); ++i)
        out << ds.valueAt(i, name).toString();
    return out;
}

} // namespace

class TestCollation : public QObject {
    Q_OBJECT
private slots:
    void comparesInPinyinOrderIgnoringCase_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("安 < 北") << "安"
                                 << "北" << -1;
        QTest::newRow("北 < 陈") << "北"
                                 << "陈" << -1;
        QTest::newRow("陈 < 张") << "陈"
                                 << "张" << -1;
        QTest::newRow("张 > 安") << "张"
                                 << "安" << 1;
        QTest::newRow("code points disagree: 大 < 金") << "大张影像"
                                                       << "金色影楼" << -1;
        QTest::newRow("case ignored") << "Apple"
                                      << "aPPLE" << 0;
        // Full-width letters compare equal to their ordinary forms.
        QTest::newRow("full width letters too") << "ＡＢ"
                                                << "ab" << 0;
        QTest::newRow("Latin before Han") << "Zoo"
                                          << "安" << -1;
        // Case is ignored, so b sorts after Apple.
        QTest::newRow("case does not reorder") << "b"
                                               << "Apple" << 1;
        QTest::newRow("prefix first") << "张"
                                      << "张三" << -1;
    }
    void comparesInPinyinOrderIgnoringCase() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Turns any comparison result into -1, 0 or 1, because compare may return any magnitude.
        const auto sgn = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        QCOMPARE(sgn(collation::compare(a, b)), sign);
        // Comparing sort keys must agree with compare, so keys can be sorted on their own.
        QCOMPARE(sgn(collation::sortKey(a).compare(collation::sortKey(b))), sign);
        TempStore t;
        // Queries the engine twice: a < b gives -1, equality gives 0, and anything else gives 1.
        QCOMPARE(sgn(t->scalar("select :a < :b collate zh", {{"a", a}, {"b", b}}).toInt()   ? -1
                     : t->scalar("select :a = :b collate zh", {{"a", a}, {"b", b}}).toInt() ? 0
                                                                                            : 1),
                 sign);
    }

    void engineOrdersNamesWithTheCollation() {
        TempStore t;
        QStringList shuffled = kOrdered;
        std::reverse(shuffled.begin(), shuffled.end());
        // Reversing and then moving the first name to index 3 leaves the input in neither sorted
        // order.
        shuffled.move(0, 3);
        insertNames(t.store(), shuffled);
        DataSet ds(t.store(), "select * from cust order by 客户名称 collate zh");
        ds.open();
        QCOMPARE(column(ds, "客户名称"), kOrdered);
        DataSet desc(t.store(),
                     "select distinct 客户名称 from cust order by 客户名称 collate zh desc");
        desc.open();
        QStringList reversed = kOrdered;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(column(desc, "客户名称"), reversed);
        // Equality and like still ignore letter case.
        QCOMPARE(t->scalar("select count(*) from cust where 客户名称='BANANA'").toInt(), 1);
        // like in SQLite ignores ASCII letter case by default, so '%PPL%' finds apple.
        QCOMPARE(t->scalar("select count(*) from cust where 客户名称 like '%PPL%'").toInt(), 1);
    }

    void titleClickSortsInTheSameOrder() {
        TempStore t;
        insertNames(t.store(), {"张三", "北京影楼", "apple", "陈记摄影", "Banana", "安康影像"});
        // A null name has to sort at one end.
        t->exec("insert into cust(fatherId,客户名称) values(0,null)");
        // Runs the same check with all rows loaded and with rows fetched on demand.
        for (bool onDemand : {false, true}) {
            DataSet ds(t.store(), "select * from cust");
            if (onDemand)
                ds.setFetchOnDemand("psid");
            ds.open();
            ds.sortBy("客户名称", Qt::AscendingOrder);
            // The null name comes first when ascending and last when descending, and reads as an
            // empty string.
            QCOMPARE(column(ds, "客户名称"), QStringList{""} + kOrdered);
            ds.sortBy("客户名称", Qt::DescendingOrder);
            QStringList reversed = kOrdered;
            std::reverse(reversed.begin(), reversed.end());
            QCOMPARE(column(ds, "客户名称"), reversed + QStringList{""});
        }
    }

    void fileStaysReadableWithoutTheCollation() {
        TempStore t;
        insertNames(t.store(), kOrdered);
        const QString declared =
            t->scalar("select sql from sqlite_master where type='table' and name='cust'")
                .toString();
        // The column is declared NOCASE, not zh, so the schema names no collation that only this
        // program registers.
        QVERIFY(declared.contains("COLLATE NOCASE"));
        QVERIFY(!declared.contains("zh", Qt::CaseInsensitive));
        // Another tool's connection, without the program's functions, reads and writes the file.
        sqlite3 *db = nullptr;
        // A plain sqlite3 connection without the program's zh collation.
        QCOMPARE(sqlite3_open(t->path().toUtf8().constData(), &db), SQLITE_OK);
        // sqlite3_exec runs all three statements. With a null callback the integrity_check rows
        // are discarded, so only the return code is checked.
        QCOMPARE(sqlite3_exec(db,
                              "select * from cust order by 客户名称; "
                              "insert into cust(fatherId,客户名称) values(0,'李四'); "
                              "pragma integrity_check",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        // One more row: the 李四 inserted by the other connection.
        QCOMPARE(t->scalar("select count(*) from cust").toInt(), kOrdered.size() + 1);
    }
};

QTEST_MAIN(TestCollation)
#include "tst_collation.moc"
