// What the program's statements rely on from the engine, checked the same way on the local
// file and (in the second run) on a database server: every expectation here holds on both.

#include "data/dataset.h"
#include "data/datastore.h"
#include "data/joinpages.h"
#include "data/schema.h"
#include "testsupport.h"

#include <QDate>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

class TestEngineParity : public QObject {
    Q_OBJECT
private slots:
    // Texts compare ignoring the case of A-Z and nothing else, for =, like and in indexes.
    void textComparison_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("contains"); // like likePattern(probe)
        QTest::newRow("ascii case") << "Golden Studio" << "gOLDEN studio" << true << true;
        QTest::newRow("part, other case") << "Golden Studio" << "STUD" << false << true;
        QTest::newRow("chinese") << "金色影楼" << "金色影楼" << true << true;
        QTest::newRow("chinese part") << "金色影楼" << "影" << false << true;
        QTest::newRow("accented letters keep their case") << "Äpfel" << "äpfel" << false << false;
        QTest::newRow("full-width keeps its case") << "ＡＢ" << "ａｂ" << false << false;
        QTest::newRow("underscore is literal") << "A_B" << "a_b" << true << true;
        QTest::newRow("underscore is no wildcard") << "AxB" << "a_b" << false << false;
        QTest::newRow("backslash is literal") << "C:\\相片" << "c:\\" << false << true;
        QTest::newRow("percent stays a wildcard") << "12寸8P" << "12%8p" << false << true;
        QTest::newRow("trailing blank counts") << "abc " << "abc" << false << true;
    }
    void textComparison()
    {
        QFETCH(QString, stored);
        QFETCH(QString, probe);
        QFETCH(bool, equal);
        QFETCH(bool, contains);
        TempStore t;
        t->exec("insert into cust(fatherId,客户名称) values(0,:n)", {{"n", stored}});
        QCOMPARE(t->scalar("select count(*) from cust where 客户名称=:p", {{"p", probe}}).toInt(),
                 equal ? 1 : 0);
        QCOMPARE(t->scalar("select count(*) from cust where 客户名称 like :p escape '\\'",
                           {{"p", DataStore::likePattern(probe)}})
                     .toInt(),
                 contains ? 1 : 0);
        // A data set's own filter on the same column agrees.
        DataSet set(t.store(), "select * from cust where 客户名称=:n");
        set.setParam("n", probe);
        set.open();
        QCOMPARE(set.rowCount(), equal ? 1 : 0);
    }

    // Names in the Chinese order: Latin letters (case ignored) before Han characters in
    // pinyin order.
    void chineseOrder()
    {
        TempStore t;
        for (const char *n : {"张三", "bcd", "李四", "Abc", "阿"})
            t->exec("insert into cust(fatherId,客户名称) values(0,:n)", {{"n", QString::fromUtf8(n)}});
        QStringList names;
        for (const auto &r : t->select("select 客户名称 from cust order by 客户名称 collate zh").rows)
            names << r[0].toString();
        QCOMPARE(names, (QStringList{"Abc", "bcd", "阿", "李四", "张三"}));
    }

    void programFunctions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("Month") << "Month('2024-03-07')" << QVariant(qlonglong(3));
        QTest::newRow("Month of a date and time") << "Month('2024-12-01 10:00:00')"
                                                  << QVariant(qlonglong(12));
        QTest::newRow("Month of no date") << "Month('2024-02-30')" << QVariant();
        QTest::newRow("Month of a leap day") << "Month('2024-02-29')" << QVariant(qlonglong(2));
        QTest::newRow("Month of no leap day") << "Month('2023-02-29')" << QVariant();
        QTest::newRow("Month of the 31st") << "Month('2023-12-31T08:00')" << QVariant(qlonglong(12));
        QTest::newRow("Month of the 31st of a short month") << "Month('2023-04-31')" << QVariant();
        QTest::newRow("Month of month 13") << "Month('2023-13-01')" << QVariant();
        QTest::newRow("Month of year 0") << "Month('0000-03-01')" << QVariant();
        QTest::newRow("Month with more after the date") << "Month('2023-03-01x')" << QVariant();
        QTest::newRow("Month of a word") << "Month('三月')" << QVariant();
        QTest::newRow("Month of Null") << "Month(NULL)" << QVariant();
        QTest::newRow("Str of a whole number") << "Str(5)" << QVariant(QString(" 5"));
        QTest::newRow("Str of a negative") << "Str(-3)" << QVariant(QString("-3"));
        QTest::newRow("Str of zero") << "Str(0)" << QVariant(QString(" 0"));
        QTest::newRow("Str of a fraction") << "Str(2.5)" << QVariant(QString(" 2.5"));
        QTest::newRow("Str to 15 digits") << "Str(0.1+0.2)" << QVariant(QString(" 0.3"));
        QTest::newRow("Str of a negative fraction") << "Str(-1234.125)" << QVariant(QString("-1234.125"));
        QTest::newRow("Str of a number kept as text") << "Str('0012')" << QVariant(QString(" 0012"));
        QTest::newRow("Str of a text") << "Str('A-12')" << QVariant(QString("A-12"));
        QTest::newRow("Date") << "Date()" << QVariant(QDate::currentDate().toString(Qt::ISODate));
        QTest::newRow("ifnull") << "ifnull(NULL, 'x')" << QVariant(QString("x"));
        QTest::newRow("iif true") << "iif(2 > 1, 1, 2.5)" << QVariant(qlonglong(1));
        QTest::newRow("iif false") << "iif(2 < 1, 1, 2.5)" << QVariant(2.5);
        QTest::newRow("empty quoted text") << "\"\" || 'x'" << QVariant(QString("x"));
        QTest::newRow("round halves away from zero") << "round(2.5)" << QVariant(3.0);
        QTest::newRow("round to places") << "round(-1.005*1000, 0)" << QVariant(-1005.0);
        QTest::newRow("max of two") << "max(2, 7)" << QVariant(qlonglong(7));
        QTest::newRow("count is whole") << "(select count(*) from usertable)" << QVariant(qlonglong(2));
    }
    void programFunctions()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, value);
        TempStore t;
        const QVariant got = t->scalar("select " + expression);
        QCOMPARE(got.isValid(), value.isValid());
        if (value.isValid()) {
            QCOMPARE(got.toString(), value.toString());
            QCOMPARE(got.typeId() == QMetaType::QString, value.typeId() == QMetaType::QString);
        }
    }

    // A server database of version 10 gets what came since: Month() as plain SQL, which a
    // summary over every note has inlined, answering as before, and the ordering indexes.
    void serverUpgradeReplacesFunctions()
    {
        TempStore t;
        if (!t->isServer())
            QSKIP("the file's functions live in the program");
        t->exec("CREATE OR REPLACE FUNCTION month(d text) RETURNS bigint LANGUAGE plpgsql "
                "IMMUTABLE AS $$ BEGIN RETURN extract(month FROM to_date(left(d, 10), "
                "'YYYY-MM-DD'))::bigint; EXCEPTION WHEN others THEN RETURN NULL; END $$");
        t->exec("drop index ix_purm_statement_rows");
        t->exec("drop index ix_purd_no_rows");
        t->exec("update schema_version set version=10");
        t.reopen();
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        // The indexes that give the purchase statement its order as the file's do.
        QCOMPARE(t->scalar("select count(*) from pg_indexes where indexname in "
                           "('ix_purm_statement_rows', 'ix_purd_no_rows')")
                     .toLongLong(),
                 2);
        QCOMPARE(t->scalar("select l.lanname from pg_proc p join pg_language l on l.oid = "
                           "p.prolang where p.proname = 'month'")
                     .toString(),
                 QString("sql"));
        QCOMPARE(t->scalar("select Month('2024-02-29')").toLongLong(), 2);
        QVERIFY(t->scalar("select Month('2023-02-29')").isNull());
    }

    // Sums keep the kind of what they add; total() of nothing is 0.
    void sums()
    {
        TempStore t;
        t->exec("insert into sp(编号,商品编号,库存,进价) values(1,'a',2,1.25),(2,'b',3,2.5)");
        QCOMPARE(t->scalar("select sum(进价) from sp").toDouble(), 3.75);
        QCOMPARE(t->scalar("select total(库存) from sp where 商品编号='none'").toDouble(), 0.0);
        QVERIFY(t->scalar("select sum(库存) from sp where 商品编号='none'").isNull());
        QCOMPARE(t->scalar("select count(*) from sp").typeId(), QMetaType::LongLong);
    }

    // A new row's AutoNumber follows the largest number used, also one written by hand;
    // the row key is that number.
    void autoNumbers()
    {
        TempStore t;
        t->exec("insert into title(cid,收款人) values(41,'x')");
        t->exec("insert into title(收款人) values('y')");
        QCOMPARE(t->lastInsertId(), qint64(42));
        QCOMPARE(t->scalar("select cid from title where 收款人='y'").toLongLong(), 42);
        QCOMPARE(t->scalar("select rowid from title where 收款人='y'").toLongLong(), 42);
        t->exec("delete from title where cid=42");
        t->exec("insert into title(收款人) values('z')");
        QCOMPARE(t->lastInsertId(), qint64(43)); // a removed number is not handed out again
        // A table without an AutoNumber has row keys of its own.
        t->exec("insert into purm(单据编号) values('JH1')");
        const qint64 key = t->lastInsertId();
        QCOMPARE(t->scalar("select 单据编号 from purm where rowid=:r", {{"r", key}}).toString(),
                 QString("JH1"));
    }

    // A data set over "select *" shows the table's columns and nothing else.
    void dataSetColumns()
    {
        TempStore t;
        t->exec("insert into purd(单据编号,数量) values('JH1',2)");
        DataSet set(t.store(), "select * from purd order by ID");
        set.open();
        QStringList expected;
        for (const auto &c : schema::table("purd")->columns)
            expected << c.name;
        QStringList got = set.columns();
        for (QString &c : got)
            c = c.toLower();
        for (QString &c : expected)
            c = c.toLower();
        QCOMPARE(got, expected);
        QCOMPARE(set.value("数量").toDouble(), 2.0);
        // Quoted and unquoted names of mixed case name the same column.
        QCOMPARE(t->scalar("select count(\"ID\") + count(id) from purd").toInt(), 2);
    }

    // Lines joined to their notes, read a page at a time by their row numbers: a note
    // without lines is one row, and a list that finds nothing opens empty.
    void linesJoinedToNotesReadInPages_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<double>("sum");
        QTest::newRow("notes with and without lines")
            << "%" << QStringList{"N1/相册", "N1/相框", "N2/"} << 12.5;
        QTest::newRow("one customer") << "%乙%" << QStringList{"N2/"} << 0.0;
        QTest::newRow("nothing found") << "%丙%" << QStringList{} << 0.0;
    }

    void linesJoinedToNotesReadInPages()
    {
        QFETCH(QString, customer);
        QFETCH(QStringList, expected);
        QFETCH(double, sum);
        TempStore t;
        t->exec("insert into shd(送货单号,客户名称) values('N1','甲')");
        t->exec("insert into shd(送货单号,客户名称) values('N2','乙')");
        t->exec("insert into shdsp(id,送货单号,名称,金额) values(1,'N1','相册',10)");
        t->exec("insert into shdsp(id,送货单号,名称,金额) values(2,'N1','相框',2.5)");
        const joinpages::Join join{"shd", "shdsp", "送货单号"};
        const QString from = "FROM shd LEFT JOIN shdsp ON shd.送货单号 = shdsp.送货单号 "
                             "WHERE shd.客户名称 like :kh ORDER BY shd.送货单号, shdsp.id";
        const QString columns = "shd.送货单号, shdsp.名称, shdsp.金额";
        const joinpages::Paged paged{
            join, {"SELECT " + joinpages::rowNumber(join) + ", shdsp.金额 " + from}, columns, {}};
        DataSet rows(t.store());
        joinpages::open(rows, "SELECT " + columns + " " + from, {{"kh", customer}}, paged);
        QStringList seen;
        for (int r = 0; r < rows.rowCount(); ++r)
            seen << rows.valueAt(r, "送货单号").toString() + "/" + rows.valueAt(r, "名称").toString();
        QCOMPARE(seen, expected);
        QCOMPARE(rows.sum("金额"), sum);
    }

    void picturesKeepEveryByte()
    {
        TempStore t;
        QByteArray picture;
        for (int i = 0; i < 512; ++i)
            picture += char(i % 256);
        t->exec("insert into sp(编号,商品编号,商品图标) values(1,'a',:p)", {{"p", picture}});
        QCOMPARE(t->scalar("select 商品图标 from sp").toByteArray(), picture);
        DataSet set(t.store(), "select * from sp");
        set.open();
        QCOMPARE(set.value("商品图标").toByteArray(), picture);
    }

    // A row removed by another workstation since it was read: the edit is refused, not lost
    // silently.
    void editOfRemovedRowIsRefused()
    {
        TempStore t;
        t->exec("insert into cust(fatherId,客户名称) values(0,'甲')");
        DataSet set(t.store(), "select * from cust");
        set.open();
        DataStore other(t.folder());
        other.exec("delete from cust");
        set.edit();
        set.setValue("客户名称", "乙");
        QVERIFY_THROWS_EXCEPTION(DbError, set.post());
        QCOMPARE(t->scalar("select count(*) from cust").toInt(), 0);
    }

    // A column another workstation changed since the row was read: an edit of that column is
    // refused (and the row shows what was read); an edit of other columns goes through.
    void editOfChangedColumnIsRefused()
    {
        TempStore t;
        t->exec("insert into cust(fatherId,客户名称,联系电话,备注) values(0,'甲','1',NULL)");
        DataSet set(t.store(), "select * from cust");
        set.open();
        DataStore other(t.folder());
        other.exec("update cust set 联系电话='2'");
        set.edit();
        set.setValue("联系电话", "3");
        try {
            set.post();
            QFAIL("another workstation's change was overwritten");
        } catch (const DbError &e) {
            QVERIFY(e.message().contains("已被其他用户修改"));
        }
        QCOMPARE(t->scalar("select 联系电话 from cust").toString(), QString("2"));
        QCOMPARE(set.value("联系电话").toString(), QString("1"));
        // Another column, and a column that was Null, are free to change.
        set.edit();
        set.setValue("备注", "加急");
        set.setValue("客户名称", "乙");
        set.post();
        QCOMPARE(t->scalar("select 客户名称||备注||联系电话 from cust").toString(), QString("乙加急2"));
    }

    // A failed inner step undoes only itself; an outer failure undoes everything.
    void nestedTransactions()
    {
        TempStore t;
        {
            Transaction outer(t.store(), true);
            t->exec("insert into purm(单据编号) values('A')");
            try {
                Transaction inner(t.store());
                t->exec("insert into purm(单据编号) values('B')");
                t->exec("insert into nowhere values(1)");
                inner.commit();
            } catch (const DbError &) {
            }
            outer.commit();
        }
        QCOMPARE(t->scalar("select count(*) from purm").toInt(), 1);
        QCOMPARE(t->scalar("select 单据编号 from purm").toString(), QString("A"));
        {
            Transaction outer(t.store(), true);
            t->exec("insert into purm(单据编号) values('C')");
        }
        QCOMPARE(t->scalar("select count(*) from purm").toInt(), 1);
        QVERIFY(!t->inTransaction());
    }

    // Both engines keep one writer at a time: a second workstation's writing transaction
    // waits for the first, and gives up with the busy message when it waits too long.
    void oneWriterAtATime()
    {
        TempStore t;
        DataStore other(t.folder());
        other.setBusyWait(300);
        Transaction first(t.store(), true);
        t->exec("insert into purm(单据编号) values('A')");
        try {
            Transaction second(other, true);
            other.exec("insert into purm(单据编号) values('B')");
            second.commit();
            QFAIL("two writers at once");
        } catch (const DbError &e) {
            QVERIFY(e.busy());
        }
        QVERIFY(!other.inTransaction());
        first.commit();
        QCOMPARE(other.scalar("select count(*) from purm").toInt(), 1);
    }

    // A server database of version 10 gets Str of a text when it is opened.
    void serverUpgradeAddsStrOfText()
    {
        TempStore t;
        if (!t->isServer())
            QSKIP("the file has had Str of a text since version 1");
        t->exec("drop function str(text)");
        t->exec("update schema_version set version=10");
        t->exec("insert into title(发票号码) values('0012')");
        const QString sql = "select Str(发票号码) from title";
        QVERIFY_THROWS_EXCEPTION(DbError, t->scalar(sql));
        t.reopen();
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        QCOMPARE(t->scalar(sql).toString(), QString(" 0012"));
    }

    // On a server, a store tells its observer each statement it ran, as written and with its
    // parameters, and not one that failed; unset, it tells nothing. The file has no observer.
    void statementObserver()
    {
        TempStore t;
        std::vector<std::pair<QString, SqlParams>> seen;
        t->setStatementObserver(
            [&seen](const QString &sql, const SqlParams &p) { seen.emplace_back(sql, p); });
        const QString insert = "insert into purm(单据编号,供应商) values(:no,:note)";
        t->exec(insert, {{"no", "A1"}, {"note", "加急"}});
        QCOMPARE(t->scalar("select count(*) from purm where 单据编号=:no", {{"no", "a1"}}).toInt(), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, t->exec("insert into nowhere values(1)"));
        t->setStatementObserver({});
        t->exec("delete from purm");
        if (!t->isServer()) {
            QVERIFY(seen.empty());
            return;
        }
        QCOMPARE(seen.size(), size_t(2));
        QCOMPARE(seen[0].first, insert);
        QCOMPARE(seen[0].second, (SqlParams{{"no", "A1"}, {"note", "加急"}}));
        QCOMPARE(seen[1].first, QString("select count(*) from purm where 单据编号=:no"));
        QCOMPARE(seen[1].second.value("no").toString(), QString("a1"));
    }
};

QTEST_GUILESS_MAIN(TestEngineParity)
#include "tst_engineparity.moc"
