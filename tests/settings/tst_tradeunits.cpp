/*
 * Tests importing trade units from spreadsheet fixtures into the 购货单位 and 销货单位 tables, each test
 * on its own TempStore. TradeUnits::importFile takes the store, the kind, the file and two
 * optional callbacks. The first is told the number of data rows before any row is handled, the
 * second the running count after each row. It returns ok together with the numbers added and
 * skipped. A unit whose name is already in the table or earlier in the sheet is skipped and never
 * updated. A sheet that cannot be read fails before the first callback, and a database error
 * throws DbError and keeps none of the file's rows.
 */
#include "data/dataset.h"
#include "settings/companyprofile.h"
#include "settings/tradeunits.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Fixture paths are taken relative to the units folder of the test fixtures.
QString unitsFixture(const QString &name) {
    return zentavo::test::fixture(QStringLiteral("units/") + name);
}

// Ordered by rowid so names come back in insertion order, which for an import is the sheet order.
QStringList names(DataStore &store, const QString &table) {
    QStringList out;
    const SqlRows rows =
        store.select(QStringLiteral("select 单位名称 from %1 order by rowid").arg(table));
    for (const auto &r : rows.rows)
        out << r[0].toString();
    return out;
}

} // namespace

class TestTradeUnits : public QObject {
    Q_OBJECT
private slots:
    void importTwiceAddsNothingTheSecondTime_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "购货单位.xlsx";
        QTest::newRow("xls") << "xls/购货单位.xls";
    }
    void importTwiceAddsNothingTheSecondTime() {
        QFETCH(QString, file);
        TempStore t;
        int started = -1;
        QList<int> progress;
        const auto r = TradeUnits::importFile(
            t.store(), TradeUnits::Kind::Buyers, unitsFixture(file),
            [&](int rows) { started = rows; }, [&](int done) { progress << done; });
        QVERIFY(r.ok);
        // The sheet has four data rows; 3 added plus 1 skipped accounts for all four progress
        // steps.
        QCOMPARE(started, 4);
        QCOMPARE(progress, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(r.added, 3);
        QCOMPARE(r.skipped, 1); // the name repeated in the sheet, kept from its first row
        // Quotes of both kinds arrive as written; a number cell arrives as its text.
        QCOMPARE(names(t.store(), "购货单位"),
                 (QStringList{"广州星光影楼", "O'Neil \"Studio\" 摄影", "佛山美美婚纱"}));
        QCOMPARE(t->scalar("select 纳税人识别号 from 购货单位 where 单位名称=:n",
                           {{"n", "O'Neil \"Studio\" 摄影"}})
                     .toString(),
                 QString("91440300"));
        QCOMPARE(
            t->scalar("select 纳税人识别号 from 购货单位 where 单位名称='广州星光影楼'").toString(),
            QString("440101123456789"));
        // Every name is present now, so all four rows are skipped.
        const auto again =
            TradeUnits::importFile(t.store(), TradeUnits::Kind::Buyers, unitsFixture(file));
        QVERIFY(again.ok);
        QCOMPARE(again.added, 0);
        QCOMPARE(t->scalar("select count(*) from 购货单位").toInt(), 3);
    }

    void aNamePresentIsSkipped() {
        TempStore t;
        // A row inserted beforehand counts as present, leaving two of the sheet's three distinct
        // names to add.
        t->exec("insert into 购货单位(单位名称,地址电话) values('佛山美美婚纱','老地址')");
        const auto r = TradeUnits::importFile(t.store(), TradeUnits::Kind::Buyers,
                                              unitsFixture("购货单位.xlsx"));
        QVERIFY(r.ok);
        QCOMPARE(r.added, 2);
        QCOMPARE(
            t->scalar("select 地址电话 from 购货单位 where 单位名称='佛山美美婚纱'").toString(),
            QString("老地址")); // never updated
    }

    void unreadableSheetAddsNothing_data() {
        QTest::addColumn<QString>("file");
        // In each case the import fails before reporting a row count.
        QTest::newRow("sheet not named like the file") << "wrongsheet/购货单位.xlsx";
        QTest::newRow("heading missing") << "noheading/购货单位.xlsx";
        QTest::newRow("no such file") << "absent/购货单位.xlsx";
    }
    void unreadableSheetAddsNothing() {
        QFETCH(QString, file);
        TempStore t;
        bool started = false;
        const auto r = TradeUnits::importFile(t.store(), TradeUnits::Kind::Buyers,
                                              unitsFixture(file), [&](int) { started = true; });
        QVERIFY(!r.ok);
        QVERIFY(!started);
        QCOMPARE(t->scalar("select count(*) from 购货单位").toInt(), 0);
    }

    void databaseFailurePartWayAddsNothing() {
        TempStore t;
        // Inserts into 购货单位 are refused once it holds two rows, so the import's third row fails. A
        // count of zero afterwards shows that the first two were rolled back too.
        test::refuseChange(t.store(), "third", "BEFORE INSERT ON 购货单位", "full",
                           "(SELECT count(*) FROM 购货单位)=2");
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 TradeUnits::importFile(t.store(), TradeUnits::Kind::Buyers,
                                                        unitsFixture("购货单位.xlsx")));
        QCOMPARE(t->scalar("select count(*) from 购货单位").toInt(), 0);
    }

    void sellerImportLeavesTheCompanyRowAlone() {
        TempStore t;
        CompanyProfile::Identity id;
        id.chineseName = "星河影像制作中心";
        id.shortName = "星河影像";
        id.address = "广州市天河区";
        id.phone = "020-1";
        QVERIFY(CompanyProfile::create(t.store(), id));
        // A snapshot of the whole company row, compared again after the import.
        const auto before = t->select("select * from 销货单位 where 本公司=1").rows;
        const auto r = TradeUnits::importFile(t.store(), TradeUnits::Kind::Sellers,
                                              unitsFixture("销货单位.xlsx"));
        QVERIFY(r.ok);
        QCOMPARE(r.added, 2);
        QCOMPARE(t->select("select * from 销货单位 where 本公司=1").rows, before);
        // One company row plus the two imported sellers.
        QCOMPARE(t->scalar("select count(*) from 销货单位").toInt(), 3);
        // The company still is the company; the seller list shows the units only.
        CompanyProfile company(t.store());
        QCOMPARE(company.chineseName(), QString("星河影像制作中心"));
        // The seller list leaves out the company row, so it shows only the two imported units, and
        // it can still be edited.
        DataSet sellers(t.store(), TradeUnits::sellerListSql());
        sellers.open();
        QCOMPARE(sellers.rowCount(), 2);
        QCOMPARE(TradeUnits::unitAt(sellers, 0).name, QString("星河影像(东莞)分公司"));
        QVERIFY(sellers.isUpdatable());
        // Offered as a seller, the company gives its own name and address.
        const TradeUnit self = TradeUnits::companyAsSeller(company.dataSet());
        QCOMPARE(self.name, QString("星河影像制作中心"));
        // Address and phone are joined with one space.
        QCOMPARE(self.addressPhone, QString("广州市天河区 020-1"));
    }
};

QTEST_MAIN(TestTradeUnits)
#include "tst_tradeunits.moc"
