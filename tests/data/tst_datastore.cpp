#include "data/dataset.h"
#include "data/datastore.h"
#include "data/schema.h"
#include "testsupport.h"

#include <QDate>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using namespace zentavo;
using zentavo::test::TempStore;

// Takes a database back to before the notes' search copy.
void dropSearchCopy(TempStore &t)
{
    for (const char *trigger : {"shd_find_ins", "shd_find_upd", "shd_find_del"})
        t->exec(QStringLiteral("drop trigger %1").arg(trigger));
    t->exec("drop table shd_find");
}

QStringList formats(TempStore &t)
{
    QStringList out;
    for (const auto &r : t->select("select 编号, 报表名称 from bbmc order by 编号").rows)
        out << r[0].toString() + QLatin1Char(' ') + r[1].toString();
    return out;
}

class TestDataStore : public QObject {
    Q_OBJECT
private slots:
    void newFolderGetsEveryTableAndColumn()
    {
        TempStore t;
        for (const TableDef &def : schema::tables()) {
            const SqlRows info = t->select(QStringLiteral("select name from pragma_table_info(:t)"),
                                           {{"t", def.name}});
            QStringList names;
            for (const auto &r : info.rows)
                names << r[0].toString();
            QStringList expected;
            for (const auto &c : def.columns)
                expected << c.name;
            QCOMPARE(names, expected);
        }
        QCOMPARE(t->scalar("select count(*) from usertable").toInt(), 2);
        QCOMPARE(t->scalar("select 权限 from usertable where 用户='A'").toString(), QString("管理"));
        QVERIFY(t->scalar("select 密码 from usertable where 用户='A'").isNull());
        QCOMPARE(t->scalar("select count(*) from djno").toInt(), 1);
        QCOMPARE(t->scalar("select 散数+税额+采购单号 from setlm").toInt(), 3);
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
    }

    void secondStartKeepsData()
    {
        TempStore t;
        t->exec("insert into cust(fatherId,客户名称) values(0,'影楼')");
        t.reopen();
        QCOMPARE(t->scalar("select 客户名称 from cust").toString(), QString("影楼"));
        QCOMPARE(t->scalar("select count(*) from usertable").toInt(), 2);
    }

    void upgradedDatabaseGetsMissingIndexes()
    {
        TempStore t;
        dropSearchCopy(t);
        t->exec("drop index ix_shd_cust");
        t->exec("alter table bbmc drop column 打印机");
        t->exec("PRAGMA user_version=1");
        t->exec("drop index ix_company_row");
        t->exec("alter table 销货单位 drop column 本公司");
        t.reopen();
        QCOMPARE(t->scalar("select count(*) from sqlite_master where name='ix_shd_cust'").toInt(), 1);
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
    }

    // A version 2 file holds notes but no search copy; the upgrade copies every note, and the
    // copy follows later writes of any kind.
    void searchCopyBuiltOnUpgradeAndKeptInStep()
    {
        TempStore t;
        dropSearchCopy(t);
        t->exec("insert into shd(送货单号,日期2,客户名称,总金额,收款方式) values('0002','2010-03-07','Ab影楼',5,'月结')");
        t->exec("insert into shd(送货单号,客户名称) values(NULL,'无号')");
        t->exec("alter table bbmc drop column 打印机");
        t->exec("PRAGMA user_version=2");
        t.reopen();
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        const auto copy = [&] {
            QStringList out;
            for (const auto &r : t->select("select f.no, f.d, f.amt, f.t from shd_find f join shd s "
                                           "on s.rowid=f.id order by f.no, f.id").rows)
                out << QStringList{r[0].toString(), r[1].toString(), r[2].toString(),
                                   r[3].toString().replace(QChar(0x1f), '|').replace(QChar(0x1e), '~').replace(QChar(0x1c), '#')}
                           .join(' ');
            return out;
        };
        QCOMPARE(copy(), (QStringList{"   ~~|无号~~~~~~~~~~",
                                      "0002 2010-03-07 5 ~|0002|ab影楼~~~~~~~~~|月结"}));
        t->exec("update shd set 送货单号='0001', 状态='已打印' where 客户名称='无号'");
        t->exec("delete from shd where 送货单号='0002'");
        t->exec("insert into shd(送货单号,备注) values('0003', 'x'||char(31)||'Y')");
        QCOMPARE(copy(), (QStringList{"0001   ~|0001|无号|已打印~~~~~~~~~",
                                      "0003   ~|0003~~~~~~~~~|x#y~"}));
        QCOMPARE(t->scalar("select count(*) from shd_find").toInt(), 2);
    }

    // A version 3 file's formats keep their names and print on the default printer.
    void formatsGetAPrinterColumnOnUpgrade()
    {
        TempStore t;
        t->exec("alter table bbmc drop column 打印机");
        t->exec("PRAGMA user_version=3");
        const QStringList before = formats(t);
        t.reopen();
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        QCOMPARE(formats(t), before);
        QCOMPARE(t->scalar("select count(*) from bbmc where 打印机 is not null").toInt(), 0);
        t->exec("update bbmc set 打印机='激光' where 报表名称='送货单A4'");
        QCOMPARE(t->scalar("select 打印机 from bbmc where 报表名称='送货单A4'").toString(),
                 QString("激光"));
    }

    // A version 6 file lacks the indexes the statistics read through; the upgrade adds them
    // and the statistics' joins use them.
    // A version 7 file gets each note's sums from its lines, and the lines' changes keep them.
    void noteSumsFilledOnUpgradeAndKept()
    {
        TempStore t;
        t->exec("insert into shd(送货单号,客户名称) values('0001','影楼'),('0002','影楼'),('0003','影楼')");
        t->exec("insert into shdsp(送货单号,id,数量,金额) values('0001',1,2,20),('0001',2,NULL,5),"
                "('0002',1,1,NULL)");
        for (const char *drop : {"drop trigger shd_sums_ins", "drop trigger shd_sums_del",
                                 "drop trigger shd_sums_upd", "drop table shd_sums"})
            t->exec(drop);
        t->exec("PRAGMA user_version=7");
        t.reopen();
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        const QString sums = "select group_concat(送货单号||':'||ifnull(数量,'-')||':'||"
                             "ifnull(金额,'-'), ' ') from (select * from shd_sums order by 送货单号)";
        const QString lines = "select group_concat(送货单号||':'||ifnull(q,'-')||':'||ifnull(a,'-'), "
                              "' ') from (select 送货单号, sum(数量) q, sum(金额) a from shdsp "
                              "group by 送货单号 order by 送货单号)";
        QCOMPARE(t->scalar(sums).toString(), QString("0001:2.0:25.0 0002:1.0:-"));
        t->exec("insert into shdsp(送货单号,id,数量,金额) values('0003',1,4,8)");
        t->exec("update shdsp set 金额=7 where 送货单号='0002'");
        t->exec("update shdsp set 送货单号='0003' where 送货单号='0001' and id=2");
        t->exec("delete from shdsp where 送货单号='0001'");
        QCOMPARE(t->scalar(sums).toString(), t->scalar(lines).toString());
        QCOMPARE(t->scalar(sums).toString(), QString("0002:1.0:7.0 0003:4.0:13.0"));
    }

    void statisticsIndexesAddedOnUpgrade()
    {
        TempStore t;
        t->exec("insert into shd(送货单号,客户名称) values('0001','影楼')");
        t->exec("insert into shdsp(送货单号,id,数量,金额) values('0001',1,2,20)");
        t->exec("drop index ix_shdsp_sums");
        t->exec("drop index ix_shd_cust_no");
        t->exec("PRAGMA user_version=6");
        t.reopen();
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        QCOMPARE(t->scalar("select count(*) from sqlite_master where name in "
                           "('ix_shdsp_sums','ix_shd_cust_no')").toInt(), 2);
        QString plan;
        for (const auto &r : t->select("explain query plan select shd.客户名称, sum(shdsp.数量), "
                                       "sum(shdsp.金额) from shd left join shdsp on "
                                       "shd.送货单号=shdsp.送货单号 group by shd.客户名称").rows)
            plan += r.back().toString() + '\n';
        QVERIFY2(plan.contains("COVERING INDEX ix_shdsp_sums"), qPrintable(plan));
        QCOMPARE(t->scalar("select sum(金额) from shdsp").toDouble(), 20.0);
    }

    void newFolderReceivesTemplatesWithoutOverwriting()
    {
        QTemporaryDir from, to;
        for (const char *n : {"送货单.fr3", "sk.prt", "README.md"}) {
            QFile f(from.filePath(QString::fromUtf8(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("default");
        }
        QFile designed(to.filePath("送货单.fr3"));
        QVERIFY(designed.open(QIODevice::WriteOnly));
        designed.write("designed");
        designed.close();
        DataStore::installTemplates(to.path(), from.path());
        QVERIFY(designed.open(QIODevice::ReadOnly));
        QCOMPARE(designed.readAll(), QByteArray("designed"));
        QVERIFY(QFile::exists(to.filePath("sk.prt")));
        QVERIFY(!QFile::exists(to.filePath("README.md")));
    }

    void newerDatabaseRefused()
    {
        TempStore t;
        t->exec("PRAGMA user_version=999");
        QVERIFY_THROWS_EXCEPTION(DbError, t.reopen());
    }

    void dialectFunctions_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("month") << "Month('2010-03-07')" << QVariant(qlonglong(3));
        QTest::newRow("month of datetime") << "Month('2010-12-07 10:00:00')" << QVariant(qlonglong(12));
        QTest::newRow("month of null") << "Month(NULL)" << QVariant();
        QTest::newRow("month of no date") << "Month('2010-02-30')" << QVariant();
        QTest::newRow("month of a text") << "Month('2010年3月')" << QVariant();
        QTest::newRow("month of a short text") << "Month('2010-3')" << QVariant();
        QTest::newRow("date") << "Date()" << QVariant(QDate::currentDate().toString(Qt::ISODate));
        QTest::newRow("str positive") << "Str(12)" << QVariant(" 12");
        QTest::newRow("str zero") << "Str(0)" << QVariant(" 0");
        QTest::newRow("str negative") << "Str(-5)" << QVariant("-5");
        QTest::newRow("str real") << "Str(12.5)" << QVariant(" 12.5");
        QTest::newRow("str of digits keeps leading zeros") << "Str('00123456')" << QVariant(" 00123456");
        QTest::newRow("str of other text unchanged") << "Str('A-0017')" << QVariant("A-0017");
        QTest::newRow("str of negative text") << "Str('-5')" << QVariant("-5");
        QTest::newRow("null default") << "ifnull(NULL,0)+1" << QVariant(qlonglong(1));
        QTest::newRow("text join") << "'a' || 'b'" << QVariant("ab");
    }
    void dialectFunctions()
    {
        QFETCH(QString, expr);
        QFETCH(QVariant, expected);
        TempStore t;
        const QVariant v = t->scalar("select " + expr);
        QCOMPARE(v.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(v.toString(), expected.toString());
    }

    void likeTakesUserTextLiterally_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("underscore literal") << "a_c" << QStringList{"a_c"};
        QTest::newRow("percent wild") << "a%c" << QStringList{"a_c", "abc", "a%c"};
        QTest::newRow("case folded") << "ABC" << QStringList{"abc"};
        QTest::newRow("backslash literal") << "x\\y" << QStringList{"x\\y"};
        QTest::newRow("empty matches non-null") << "" << QStringList{"a_c", "abc", "a%c", "x\\y"};
        QTest::newRow("quote") << "o'b" << QStringList{"o'b"};
    }
    void likeTakesUserTextLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TempStore t;
        for (QString v : {"a_c", "abc", "a%c", "x\\y"})
            t->exec("insert into sp(名称) values(:v)", {{"v", v}});
        t->exec("insert into sp(名称) values(NULL)");
        if (typed == "o'b") {
            t->exec("delete from sp");
            t->exec("insert into sp(名称) values(:v)", {{"v", "o'b"}});
        }
        const SqlRows r = t->select("select 名称 from sp where 名称 like :p escape '\\' order by rowid",
                                    {{"p", DataStore::likePattern(typed)}});
        QStringList got;
        for (const auto &row : r.rows)
            got << row[0].toString();
        QCOMPARE(got, found);
    }

    void namedParametersBindByNameAndRepeat()
    {
        TempStore t;
        t->exec("insert into cust(fatherId,客户名称,备注) values(:f,:客户名称,:客户名称)",
                {{"客户名称", "王'五 \"%_"}, {"f", 0}});
        QCOMPARE(t->scalar("select 备注 from cust where 客户名称=:k", {{"k", "王'五 \"%_"}}).toString(),
                 QString("王'五 \"%_"));
        // A colon inside a quoted text is no parameter.
        QCOMPARE(t->scalar("select '10:30'").toString(), QString("10:30"));
    }

    void failedWriteRollsBackWholeTransaction()
    {
        TempStore t;
        try {
            Transaction tx(t.store());
            t->exec("insert into cust(fatherId,客户名称) values(0,'one')");
            t->exec("insert into nosuchtable values(1)");
            tx.commit();
            QFAIL("no error raised");
        } catch (const DbError &e) {
            QVERIFY(e.message().contains("nosuchtable"));
            QVERIFY(e.sql().contains("nosuchtable"));
        }
        QCOMPARE(t->scalar("select count(*) from cust").toInt(), 0);
        QVERIFY(!t->inTransaction());
    }

    void nestedTransactionRollsBackOnlyItself()
    {
        TempStore t;
        Transaction outer(t.store());
        t->exec("insert into cust(客户名称) values('outer')");
        {
            Transaction inner(t.store());
            t->exec("insert into cust(客户名称) values('inner')");
        }
        outer.commit();
        QCOMPARE(t->scalar("select group_concat(客户名称) from cust").toString(), QString("outer"));
    }

    void nullReadsAsZeroAndEmpty()
    {
        TempStore t;
        DataSet ds(t.store(), "select * from cust");
        ds.open();
        QVERIFY(ds.isEmpty());
        QCOMPARE(ds.currentRow(), -1);
        QVERIFY(ds.value("客户名称").isNull());
        t->exec("insert into cust(客户名称) values('x')");
        ds.reopen();
        QCOMPARE(ds.number("预存金额"), 0.0);
        QCOMPARE(ds.text("预存金额"), QString());
        QVERIFY(ds.isNull("预存金额"));
    }

    // A number's text is written once and then kept: each value keeps its own text, the
    // same as when first written, however many others come between.
    void numberTextsKeptPerValue()
    {
        const QList<double> values{0.0, -0.0, 0.1, 0.30000000000000004, 1.0 / 3, 1e21, -2.5,
                                   123456789.125, std::nan(""), 1e-7};
        for (int round = 0; round < 3; ++round) {
            for (double d : values)
                QCOMPARE(DataSet::textOf(QVariant(d)), QString::number(d, 'g', 15));
            // Enough other values in between to fill what is kept.
            for (int i = 0; i < 9000; ++i)
                DataSet::textOf(QVariant(i + 0.5 + round));
        }
        QCOMPARE(DataSet::textOf(QVariant(12.5)), QStringLiteral("12.5"));
    }

    void postWritesAtOnceAndCancelRestores()
    {
        TempStore t;
        DataSet ds(t.store(), "select * from cust order by 客户名称");
        ds.open();
        QVERIFY(ds.isUpdatable());
        ds.append();
        ds.setValue("客户名称", "甲");
        ds.setValue("fatherId", 0);
        ds.post();
        QVERIFY(ds.value("psid").toLongLong() > 0);
        QCOMPARE(t->scalar("select 客户名称 from cust").toString(), QString("甲"));

        ds.setValue("备注", "改"); // starts an edit
        QCOMPARE(ds.state(), DataSet::State::Edit);
        ds.cancel();
        QVERIFY(ds.isNull("备注"));
        ds.setValue("备注", "改");
        ds.reopen(); // an edit not posted is dropped
        QVERIFY(ds.isNull("备注"));
        QVERIFY(t->scalar("select 备注 from cust").isNull());

        ds.setValue("备注", "存");
        ds.save();
        QCOMPARE(t->scalar("select 备注 from cust").toString(), QString("存"));

        ds.append();
        ds.setValue("客户名称", "乙");
        ds.cancel();
        QCOMPARE(ds.rowCount(), 1);
        ds.remove();
        QCOMPARE(t->scalar("select count(*) from cust").toInt(), 0);
    }

    void movingToAnotherRowPostsTheEdit()
    {
        TempStore t;
        t->exec("insert into cust(客户名称) values('a')");
        t->exec("insert into cust(客户名称) values('b')");
        DataSet ds(t.store(), "select * from cust order by 客户名称");
        ds.open();
        ds.setValue("备注", "r");
        ds.next();
        QCOMPARE(t->scalar("select 备注 from cust where 客户名称='a'").toString(), QString("r"));
    }

    void tableWithoutKeyUpdatesByRowid()
    {
        TempStore t;
        DataSet ds(t.store(), "select * from setlm");
        ds.open();
        ds.setValue("散数", false);
        ds.post();
        QCOMPARE(t->scalar("select 散数 from setlm").toInt(), 0);
        DataSet shd(t.store(), "select * from shd order by 日期 desc,送货单号 desc");
        shd.open();
        shd.append();
        shd.setValue("送货单号", "1");
        shd.post();
        shd.append();
        shd.setValue("送货单号", "2");
        shd.post();
        shd.first();
        shd.setValue("状态", "已打印");
        shd.post();
        QCOMPARE(t->scalar("select group_concat(ifnull(状态,'-')) from (select 状态 from shd order by 送货单号)").toString(),
                 QString("已打印,-"));
    }

    void currencyRoundedToFourDecimals()
    {
        TempStore t;
        DataSet ds(t.store(), "select * from cust_sp");
        ds.open();
        ds.append();
        ds.setValue("税额", 1.234567);
        ds.setValue("金额", 1.234567);
        ds.post();
        QCOMPARE(t->scalar("select 税额 from cust_sp").toDouble(), 1.2346);
        QCOMPARE(t->scalar("select 金额 from cust_sp").toDouble(), 1.234567);
    }

    void joinedDataSetIsReadOnly()
    {
        TempStore t;
        DataSet ds(t.store(), "select distinct 客户名称 from shd order by 客户名称");
        QVERIFY(!ds.isUpdatable());
        DataSet j(t.store(), "select * from shd left join shdsp on shd.送货单号=shdsp.送货单号");
        QVERIFY(!j.isUpdatable());
    }

    void fieldChangeSignalsOnlyOnRealChange()
    {
        TempStore t;
        t->exec("insert into cust_sp(客户名称,数量) values('a',1)");
        DataSet ds(t.store(), "select * from cust_sp");
        ds.open();
        QSignalSpy spy(&ds, &DataSet::fieldChanged);
        ds.setValue("数量", 2.0);
        ds.setValue("数量", 2.0);
        ds.setValue("金额", QVariant());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("数量"));
    }

    // Repeated texts are shared while a column has few distinct ones; a column of mostly
    // unique texts stops being looked up. Either way every row reads its own text.
    void manyDistinctTextsReadBackExactly()
    {
        TempStore t;
        t->exec("create table big(no text, state text)");
        {
            Transaction tx(t.store());
            for (int i = 0; i < 6000; ++i)
                t->exec("insert into big values(:no, :st)",
                        {{"no", QString("单%1").arg(i)}, {"st", i % 3 ? "未打印" : "已打印"}});
            tx.commit();
        }
        DataSet ds(t.store(), "select * from big order by rowid");
        ds.open();
        QCOMPARE(ds.rowCount(), 6000);
        for (int row : {0, 1, 4095, 4096, 4097, 5999}) {
            QCOMPARE(ds.valueAt(row, "no").toString(), QString("单%1").arg(row));
            QCOMPARE(ds.valueAt(row, "state").toString(),
                     QString(row % 3 ? "未打印" : "已打印"));
        }
    }

    void detailFollowsMaster()
    {
        TempStore t;
        t->exec("insert into shd(送货单号,日期) values('N1','2010年03月07日')");
        t->exec("insert into shd(送货单号,日期) values('N2','2010年03月08日')");
        t->exec("insert into shdsp(id,送货单号,名称) values(1,'N1','x')");
        t->exec("insert into shdsp(id,送货单号,名称) values(2,'N2','y')");
        t->exec("insert into shdsp(id,送货单号,名称) values(3,'N2','z')");
        DataSet head(t.store(), "select * from shd order by 日期 desc,送货单号 desc");
        DataSet lines(t.store(), "select * from shdsp where 送货单号=:送货单号 order by id ");
        lines.setMaster(&head);
        head.open();
        QCOMPARE(lines.rowCount(), 2);
        QCOMPARE(lines.text("名称"), QString("y"));
        head.next();
        QCOMPARE(lines.rowCount(), 1);
        QCOMPARE(lines.text("名称"), QString("x"));
    }

    void sortKeepsCurrentRecord()
    {
        TempStore t;
        for (auto [n, a] : {std::pair{"b", 2.0}, {"a", 10.0}, {"c", -1.0}})
            t->exec("insert into shd(送货单号,总金额) values(:n,:a)", {{"n", n}, {"a", a}});
        t->exec("insert into shd(送货单号) values('d')");
        DataSet ds(t.store(), "select * from shd");
        ds.open();
        ds.locate("送货单号", "a");
        ds.sortBy("总金额", Qt::DescendingOrder);
        QStringList order;
        for (int i = 0; i < ds.rowCount(); ++i)
            order << ds.valueAt(i, "送货单号").toString();
        QCOMPARE(order, (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(ds.text("送货单号"), QString("a"));
        ds.sortBy("总金额", Qt::AscendingOrder);
        QCOMPARE(ds.valueAt(0, "送货单号").toString(), QString("d")); // Null first
        QCOMPARE(ds.text("送货单号"), QString("a"));
        QCOMPARE(ds.sum("总金额"), 11.0);
    }

    // A list read on demand shows what a list read whole shows: every value page by page, the
    // key column's sum, sorting, edits, its own key statement, and rows another program removed
    // after the load.
    void onDemandListMatchesWholeList()
    {
        TempStore t;
        {
            Transaction tx(t.store());
            for (int i = 0; i < 250; ++i)
                t->exec("insert into shd(送货单号,客户名称,总金额,备注) values(:n,:k,:a,:b)",
                        {{"n", QString("%1").arg(i, 4, 10, QChar('0'))},
                         {"k", i % 2 ? "奇" : "偶"},
                         {"a", i * 0.5},
                         {"b", i % 7 ? QVariant(QString("备注%1").arg(i)) : QVariant()}});
            tx.commit();
        }
        const QString sql = "select * from shd where 客户名称=:k order by 送货单号 desc";
        DataSet whole(t.store(), sql), lazy(t.store(), sql);
        for (DataSet *ds : {&whole, &lazy})
            ds->setParam("k", "奇");
        lazy.setFetchOnDemand("总金额");
        whole.open();
        lazy.open();
        QCOMPARE(lazy.rowCount(), 125);
        QCOMPARE(lazy.columns(), whole.columns());
        QCOMPARE(lazy.sum("总金额"), whole.sum("总金额"));
        QCOMPARE(lazy.valueAt(110, "备注"), whole.valueAt(110, "备注")); // a later page first
        for (int r = 0; r < whole.rowCount(); ++r)
            for (int c = 0; c < whole.columns().size(); ++c)
                QCOMPARE(lazy.valueAt(r, c), whole.valueAt(r, c));

        lazy.setCurrentRow(3);
        const double was = lazy.number("总金额");
        lazy.setValue("总金额", 1000.0);
        lazy.post();
        QCOMPARE(lazy.sum("总金额"), whole.sum("总金额") - was + 1000.0);
        lazy.reopen();
        QCOMPARE(lazy.currentRow(), 3);
        QCOMPARE(lazy.sum("总金额"), whole.sum("总金额") - was + 1000.0);

        // Sorting a list none of whose rows were read yet.
        lazy.reopen();
        lazy.sortBy("送货单号", Qt::AscendingOrder);
        QCOMPARE(lazy.valueAt(0, "送货单号").toString(), QString("0001"));
        QCOMPARE(lazy.text("送货单号"), QString("0243")); // still the current record
        lazy.sortBy("备注", Qt::DescendingOrder);
        QCOMPARE(lazy.valueAt(0, "备注").toString(), QString("备注99"));
        QVERIFY(lazy.valueAt(124, "备注").isNull());

        // Removed elsewhere between the load and the read: the row reads empty.
        lazy.reopen();
        t->exec("delete from shd where 送货单号 in ('0249', '0001')");
        QVERIFY(lazy.valueAt(0, "送货单号").isNull());
        QCOMPARE(lazy.rowCount(), 125);
        lazy.reopen();
        QCOMPARE(lazy.rowCount(), 123);

        // Its own key statement, until the statement changes.
        lazy.setKeyStatement("select rowid, 总金额 from shd where 总金额 >= :a order by 总金额 desc",
                             {{"a", 120}});
        lazy.reopen();
        QCOMPARE(lazy.rowCount(), 9); // 0240 to 0248
        QCOMPARE(lazy.valueAt(0, "送货单号").toString(), QString("0243")); // now 1000
        lazy.setSql(sql);
        lazy.reopen();
        QCOMPARE(lazy.rowCount(), 123);
    }

    // A list read on demand reads its rows while the grid paints: a row that cannot be read
    // shows empty rather than ending the program.
    void onDemandRowThatCannotBeReadShowsEmpty()
    {
        TempStore t;
        t->exec("insert into shd(送货单号,总金额) values('0001',5)");
        DataSet ds(t.store(), "select * from shd");
        ds.setFetchOnDemand("总金额");
        ds.open();
        t->exec("alter table shd rename to shd_gone");
        QVERIFY(ds.valueAt(0, "送货单号").isNull());
        QCOMPARE(ds.rowCount(), 1);
        QCOMPARE(ds.sum("总金额"), 5.0);
    }

    // Another user removed the record while it was being edited: the edit is not reported
    // saved, and the row goes back to what was read.
    void editOfRecordRemovedElsewhereIsRefused()
    {
        TempStore t;
        t->exec("insert into shd(送货单号,状态) values('0001','未打印')");
        DataSet ds(t.store(), "select * from shd");
        ds.open();
        t->exec("delete from shd");
        ds.setValue("状态", "已打印");
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        QCOMPARE(ds.state(), DataSet::State::Browse);
        QCOMPARE(ds.text("状态"), QString("未打印"));
        QCOMPARE(t->scalar("select count(*) from shd").toInt(), 0);
        ds.post(); // nothing pending any more
    }

    void unopenableFileIsAnError()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("trfp.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(DbError, DataStore{dir.path()});
    }

    // A misspelt column fails instead of reading Null or writing nowhere, and leaves the row
    // as it was.
    void missingColumnThrows()
    {
        TempStore t;
        t->exec("insert into cust(客户名称) values('甲')");
        DataSet ds(t.store(), TableQuery{"cust", {}, "客户名称"});
        ds.open();
        QVERIFY_THROWS_EXCEPTION(DbError, ds.value("客户名"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.text("客户名"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.number("金额"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.valueAt(0, "金额"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.sum("金额"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue("客户名", "乙"));
        QCOMPARE(ds.state(), DataSet::State::Browse);
        QCOMPARE(ds.text("客户名称"), QString("甲"));
        DataSet free(t.store(), "select 客户名称 as name from cust");
        free.open();
        QVERIFY_THROWS_EXCEPTION(DbError, free.text("客户名称"));
        QCOMPARE(free.text("name"), QString("甲"));
    }

    // Only a text of the declaration's shape becomes an updatable data set over its table.
    void updatableOnlyWhenDeclaredOverATable_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::newRow("whole table") << "select * from cust" << "cust" << "" << "";
        QTest::newRow("where and order")
            << "select  *  from cust_sp\n where 客户名称=:客户名称 order by id "
            << "cust_sp" << "客户名称=:客户名称" << "id";
        QTest::newRow("order only") << "SELECT * FROM \"销货单位\" ORDER BY 中文简称" << "销货单位"
                                    << "" << "中文简称";
        QTest::newRow("column list") << "select 客户名称 from cust" << "" << "" << "";
        QTest::newRow("join") << "select * from shd join shdsp on shd.送货单号=shdsp.送货单号" << ""
                              << "" << "";
        QTest::newRow("sub-select") << "select * from shd where 送货单号 in (select 送货单号 from shdsp)"
                                    << "" << "" << "";
        QTest::newRow("unknown table") << "select * from shd_find" << "" << "" << "";
    }

    void updatableOnlyWhenDeclaredOverATable()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QString, where);
        QFETCH(QString, order);
        const auto q = TableQuery::fromSql(sql);
        QCOMPARE(q.has_value(), !table.isEmpty());
        TempStore t;
        DataSet ds(t.store(), sql);
        QCOMPARE(ds.isUpdatable(), !table.isEmpty());
        if (!q)
            return;
        QCOMPARE(q->table, table);
        QCOMPARE(q->where, where);
        QCOMPARE(q->order, order);
        QCOMPARE(TableQuery::fromSql(q->sql())->table, table); // the text reads back the same
    }

    // A declared data set writes through its table's statements: insert, update, delete.
    void declaredDataSetWritesItsTable()
    {
        TempStore t;
        DataSet ds(t.store(), TableQuery{"cust_sp", "客户名称=:k", "id"});
        ds.setParam("k", "甲");
        ds.open();
        ds.append();
        ds.setValue("客户名称", "甲");
        ds.setValue("税额", 1.234567);
        ds.post();
        QVERIFY(ds.value("id").toLongLong() > 0);
        ds.setValue("数量", 3);
        ds.post();
        QCOMPARE(t->scalar("select 数量 from cust_sp").toDouble(), 3.0);
        QCOMPARE(t->scalar("select 税额 from cust_sp").toDouble(), 1.2346);
        ds.remove();
        QCOMPARE(t->scalar("select count(*) from cust_sp").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDataStore)
#include "tst_datastore.moc"
