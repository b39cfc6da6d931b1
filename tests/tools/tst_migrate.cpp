// zentavo-migrate's copy: the generated small database goes to a database server and back
// into a new file, and the copy back equals the original table by table.

#include "data/datastore.h"
#include "data/schema.h"
#include "migrator.h"
#include "seedgenerator.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <limits>

using namespace zentavo;

namespace {

// What a bulk copy sets aside while the rows arrive is back: every index of the schema, the
// notes' search copy and the lines' sums, and the triggers that keep those in step.
void checkDerivedState(DataStore &store)
{
    for (const QString &index : schema::indexes())
        QVERIFY2(test::hasIndex(store, index.section(" ON ", 0, 0).section(' ', -1)), qPrintable(index));
    QCOMPARE(store.scalar("select count(*) from shd_find").toLongLong(),
             store.scalar("select count(*) from shd").toLongLong());
    QCOMPARE(store.scalar("select count(*) from shd_sums").toLongLong(),
             store.scalar("select count(distinct 送货单号) from shdsp").toLongLong());
    QCOMPARE(store.scalar("select total(金额) from shd_sums").toDouble(),
             store.scalar("select total(金额) from shdsp where 送货单号 is not null").toDouble());
    Transaction tx(store);
    store.exec("insert into shd(送货单号) values('check-derived')");
    store.exec("insert into shdsp(id,送货单号,金额) values(1,'check-derived',2.5)");
    QCOMPARE(store.scalar("select count(*) from shd_find").toLongLong(),
             store.scalar("select count(*) from shd").toLongLong());
    QCOMPARE(store.scalar("select 金额 from shd_sums where 送货单号='check-derived'").toDouble(), 2.5);
}

SqlRows everything(DataStore &store, const TableDef &t)
{
    QStringList cols;
    for (const auto &c : t.columns)
        cols << QLatin1Char('"') + c.name + QLatin1Char('"');
    return store.select(QStringLiteral("select rowid, %1 from \"%2\" order by rowid")
                            .arg(cols.join(QLatin1Char(',')), t.name));
}

// A new, empty database on the test server, dropped at the end.
struct ServerDatabase {
    ServerDatabase()
    {
        settings = test::maintenanceConnection();
        settings.database = QStringLiteral("zt_mig_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        DataStore::createServerDatabase(test::maintenanceConnection(), settings.database);
    }
    ~ServerDatabase()
    {
        try {
            DataStore::dropServerDatabase(test::maintenanceConnection(), settings.database);
        } catch (const DbError &e) {
            qWarning("%s", e.what());
        }
    }
    ConnectionSettings settings;
};

} // namespace

class TestMigrate : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (test::testServer().isEmpty())
            QSKIP("needs a database server: ZENTAVO_TEST_SERVER (scripts/pgtest.sh starts one)");
    }

    void roundTripOfTheSmallDatabase()
    {
        QTemporaryDir original, back;
        SeedOptions o;
        o.size = SeedSize::small();
        SeedGenerator(o).fill(original.path());
        ServerDatabase server;
        {
            DataStore file(original.path(), ConnectionSettings{});
            DataStore pg(original.path(), server.settings);
            const MigrationReport r = migration::copy(file, pg);
            QVERIFY(r.rows > 1000);
            QVERIFY(r.mismatch.isEmpty());
            checkDerivedState(pg);
            // The server database now holds data: a second copy into it is refused.
            QVERIFY_THROWS_EXCEPTION(DbError, migration::copy(file, pg));
        }
        {
            DataStore pg(back.path(), server.settings);
            DataStore file(back.path(), ConnectionSettings{});
            migration::copy(pg, file);
            checkDerivedState(file);
        }
        DataStore a(original.path(), ConnectionSettings{});
        DataStore b(back.path(), ConnectionSettings{});
        for (const TableDef &t : schema::tables()) {
            const SqlRows ra = everything(a, t), rb = everything(b, t);
            QVERIFY2(ra.rows.size() == rb.rows.size(), qPrintable(t.name));
            for (size_t i = 0; i < ra.rows.size(); ++i)
                for (size_t c = 0; c < ra.rows[i].size(); ++c)
                    QVERIFY2(ra.rows[i][c] == rb.rows[i][c] &&
                                 ra.rows[i][c].isNull() == rb.rows[i][c].isNull(),
                             qPrintable(QStringLiteral("%1 row %2 column %3: %4 / %5")
                                            .arg(t.name)
                                            .arg(i)
                                            .arg(ra.columns[int(c)], ra.rows[i][c].toString(),
                                                 rb.rows[i][c].toString())));
        }
        // The counters came along: the next note number continues where the original's did.
        QCOMPARE(b.scalar("select 送货单号 from djno").toLongLong(),
                 a.scalar("select 送货单号 from djno").toLongLong());
        // New rows continue after the copied keys on both sides.
        b.exec("insert into title(收款人) values('new')");
        QCOMPARE(b.lastInsertId(), a.scalar("select max(cid) from title").toLongLong() + 1);
        // A difference in an amount is found by the comparison.
        QVERIFY(migration::compare(a, b).isEmpty() == false); // the new invoice head
        b.exec("delete from title where 收款人='new'");
        QVERIFY(migration::compare(a, b).isEmpty());
        b.exec("update shd set 总金额=总金额+0.01 where rowid=(select min(rowid) from shd)");
        QVERIFY(migration::compare(a, b).contains("总金额"));
    }

    // Values that the bulk copy has to spell out for the server: texts with the characters
    // that end a value or a row, backslashes, "\N", empty texts beside Nulls, numbers to
    // the last digit, whole numbers at their limits, and pictures holding every byte.
    void awkwardValuesSurviveTheRoundTrip_data()
    {
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<QVariant>("whole");
        QTest::addColumn<QVariant>("picture");
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes += char(i);
        QTest::newRow("tab, newline, return") << QVariant("a\tb\nc\rd\r\n") << QVariant(0.1 + 0.2)
                                              << QVariant(qlonglong(-1)) << QVariant(bytes);
        QTest::newRow("\\N as a text") << QVariant("\\N") << QVariant(-1e-300)
                                     << QVariant(std::numeric_limits<qlonglong>::max())
                                     << QVariant(QByteArray("\\x41"));
        QTest::newRow("a lone backslash") << QVariant("\\") << QVariant(123456789.12345678)
                                     << QVariant(std::numeric_limits<qlonglong>::min())
                                     << QVariant(QByteArray("\t\n"));
        QTest::newRow("empty, not Null") << QVariant(QString("")) << QVariant(0.0)
                                         << QVariant(qlonglong(0)) << QVariant(QByteArray(""));
        QTest::newRow("Nulls") << QVariant() << QVariant() << QVariant() << QVariant();
        QTest::newRow("Chinese and beyond") << QVariant(QString::fromUtf8("金色 相框\xF0\x9F\x93\xB7 Ａ"))
                                            << QVariant(1.7976931348623157e308)
                                            << QVariant(qlonglong(1) << 53) << QVariant(QByteArray(70000, '\xff'));
    }

    void awkwardValuesSurviveTheRoundTrip()
    {
        QFETCH(QVariant, text);
        QFETCH(QVariant, number);
        QFETCH(QVariant, whole);
        QFETCH(QVariant, picture);
        QTemporaryDir original, back;
        ServerDatabase server;
        const QString read = "select s.商品编号, s.备注, s.进价, s.商品图标, c.fatherId, c.客户名称 "
                             "from sp s, cust c where c.客户编号='x'";
        SqlRows before;
        {
            DataStore file(original.path(), ConnectionSettings{});
            const SqlParams p{{"t", text}, {"n", number}, {"w", whole}, {"b", picture}};
            file.exec("insert into sp(商品编号,备注,进价,商品图标) values(:t,:t,:n,:b)", p);
            file.exec("insert into cust(fatherId,客户名称,客户编号) values(:w,:t,'x')", p);
            before = file.select(read);
            DataStore pg(original.path(), server.settings);
            migration::copy(file, pg);
            QVERIFY(pg.select(read).rows == before.rows);
        }
        DataStore pg(back.path(), server.settings);
        DataStore file(back.path(), ConnectionSettings{});
        migration::copy(pg, file);
        const SqlRows after = file.select(read);
        QCOMPARE(after.rows.size(), size_t(1));
        for (size_t c = 0; c < before.rows[0].size(); ++c) {
            const QVariant &a = before.rows[0][c], &b = after.rows[0][c];
            QVERIFY2(a == b && a.isNull() == b.isNull() && a.typeId() == b.typeId(),
                     qPrintable(before.columns[int(c)] + ": " + a.toString() + " / " + b.toString()));
        }
    }

    // A copy that fails part-way leaves the target as it was.
    void failedCopyLeavesTargetEmpty()
    {
        QTemporaryDir original, target;
        ServerDatabase server;
        {
            DataStore file(original.path(), ConnectionSettings{});
            file.exec("insert into cust(fatherId,客户名称) values(0,'甲')");
            file.exec("insert into cust(fatherId,客户名称) values(0,:n)", {{"n", QString(70000, QChar(u'长'))}});
            file.exec("insert into purm(单据编号) values('JH1')");
            DataStore pg(target.path(), server.settings);
            test::refuseChange(pg, "refuse", "before insert on purm", "full");
            QVERIFY_THROWS_EXCEPTION(DbError, migration::copy(file, pg));
            QCOMPARE(pg.scalar("select count(*) from cust").toInt(), 0);
            QCOMPARE(pg.scalar("select count(*) from usertable").toInt(), 2); // the new database's own
        }
    }
};

QTEST_GUILESS_MAIN(TestMigrate)
#include "tst_migrate.moc"
