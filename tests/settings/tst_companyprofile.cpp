/*
 * Tests the company profile, which is the one row of 销货单位 marked 本公司 and shares that table with
 * imported seller rows. Each slot starts from a fresh TempStore. importSeller adds seller rows
 * that carry only unit columns. makeVersionOne rewinds the file to the first schema so that
 * reopening it runs the upgrade. The tests check that create gives the company a single row, that
 * the database itself refuses a second marked row, and that a pending edit is visible to readers
 * while storedNumberingMode reads only what was saved.
 */
#include "data/schema.h"
#include "settings/companyprofile.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Only four identity fields are set; every option of the created row comes from create's defaults,
// which createdRowStartsWithDefaultOptions checks.
CompanyProfile::Identity studio() {
    CompanyProfile::Identity id;
    id.chineseName = "金色影像制作中心";
    id.shortName = "金色影像";
    id.address = "人民路8号";
    id.phone = "0755-1234567";
    return id;
}

// An imported seller unit: only the four unit columns are written.
void importSeller(DataStore &store, const QString &name) {
    // 中文简称 and 本公司 stay null, so the row is an ordinary seller and never the company row.
    store.exec("insert into 销货单位(单位名称,纳税人识别号,地址电话,开户行及帐号) "
               "values(:n,'440300','深圳','工行')",
               {{"n", name}});
}

// Turns the database of t back into the first version's layout, with rows of that version.
void makeVersionOne(TempStore &t, bool withCompanyRow) {
    // The index goes before the column, because SQLite will not drop a column that an index uses.
    t->exec("DROP INDEX ix_company_row");
    t->exec("ALTER TABLE 销货单位 DROP COLUMN 本公司");
    t->exec("ALTER TABLE bbmc DROP COLUMN 打印机");
    // The company row goes between two sellers, so it is neither the first nor the last row
    // inserted.
    importSeller(t.store(), "甲供应商"); // sorts first: it has no 中文简称
    if (withCompanyRow)
        t->exec("insert into 销货单位(中文名称,中文简称,月天格式) "
                "values('金色影像制作中心','金色影像','每天从1开始')");
    importSeller(t.store(), "乙供应商");
    // Version 1 plus a reopen makes the store run its upgrade on open; the upgrade tests see its
    // result through schemaVersion().
    t->exec("PRAGMA user_version=1");
    t.reopen();
}

} // namespace

class TestCompanyProfile : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseHasNoCompanyRow() {
        TempStore t;
        // exists() and the profile both answer "no row", yet the accessors still return the
        // monthly default, as the existing comment below says.
        QVERIFY(!CompanyProfile::exists(t.store()));
        CompanyProfile company(t.store());
        QVERIFY(!company.hasRow());
        // Numbers are made as a new company row makes them until the setup is saved.
        QCOMPARE(company.numberingMode(), CompanyProfile::monthlyMode());
        QCOMPARE(CompanyProfile::storedNumberingMode(t.store()), CompanyProfile::monthlyMode());
        // The index that guards the single company row exists in a new database before any row
        // does.
        QVERIFY(test::hasIndex(t.store(), "ix_company_row"));
    }

    void createdRowStartsWithDefaultOptions() {
        TempStore t;
        QVERIFY(CompanyProfile::create(t.store(), studio()));
        CompanyProfile company(t.store());
        QVERIFY(company.hasRow());
        QCOMPARE(company.chineseName(), QString("金色影像制作中心"));
        QCOMPARE(company.address(), QString("人民路8号"));
        QCOMPARE(company.numberingMode(), QString("每月从1开始"));
        QCOMPARE(company.deleteListAfterIssue(), false);
        QCOMPARE(company.productsByCustomer(), false);
        QCOMPARE(company.appendNewProducts(), false);
        // A stored NULL still reads as 0 through standardPages().
        QVERIFY(company.dataSet().isNull("标准P数"));
        QCOMPARE(company.standardPages(), 0);
        // The stored columns are checked as well as the accessors. Their sum is 0 when all three
        // are zero.
        QCOMPARE(t->scalar("select 是否删除+是否按客户选择+是否自动追加 from 销货单位").toInt(), 0);
        QCOMPARE(CompanyProfile::storedNumberingMode(t.store()), QString("每月从1开始"));
    }

    void secondCompanyRowIsRefused() {
        TempStore t;
        QVERIFY(CompanyProfile::create(t.store(), studio()));
        // The second create returns false rather than adding a row.
        QVERIFY(!CompanyProfile::create(t.store(), studio()));
        // A raw insert marked 本公司=1 is rejected by the database, so the rule holds even for code
        // that bypasses CompanyProfile.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 t->exec("insert into 销货单位(中文名称,本公司) values('x',1)"));
        QCOMPARE(t->scalar("select count(*) from 销货单位").toInt(), 1);
    }

    void sellerRowsNeverTakeThePlaceOfTheCompany() {
        TempStore t;
        // A seller that exists before any company row does not count as the company.
        importSeller(t.store(), "甲供应商");
        QVERIFY(!CompanyProfile::exists(t.store()));
        QVERIFY(CompanyProfile::create(t.store(), studio()));
        importSeller(t.store(), "乙供应商");
        CompanyProfile company(t.store());
        // The profile's dataset holds only the company row, even with a seller row added on each
        // side of create.
        QCOMPARE(company.dataSet().rowCount(), 1);
        QCOMPARE(company.shortName(), QString("金色影像"));
    }

    void mainWindowDataSetIsNarrowedToTheCompanyRow() {
        TempStore t;
        QVERIFY(CompanyProfile::create(t.store(), studio()));
        importSeller(t.store(), "甲供应商"); // no 中文简称: first in 中文简称 order
        DataSet xhqry(t.store(), "select  * from 销货单位 order by 中文简称");
        xhqry.open();
        // Given the caller's own dataset, the profile narrows it in place. xhqry stays open but
        // now holds only the company row, although the seller sorts first by 中文简称.
        CompanyProfile company(xhqry);
        QVERIFY(xhqry.isOpen());
        QCOMPARE(xhqry.rowCount(), 1);
        QCOMPARE(company.chineseName(), QString("金色影像制作中心"));
        // The edit goes into the shared dataset, so xhqry sees it at once.
        company.setValue("默认格式", "送货单A");
        QCOMPARE(xhqry.text("默认格式"), QString("送货单A"));
    }

    void readersSeeAPendingEdit() {
        TempStore t;
        CompanyProfile::create(t.store(), studio());
        CompanyProfile company(t.store());
        // setValue opens an edit. The readers below return the pending values, while
        // storedNumberingMode reads the table and keeps 每月从1开始 until save().
        company.setValue("月天格式", CompanyProfile::dailyMode());
        company.setValue("是否删除", true);
        company.setValue("标准P数", 20);
        QVERIFY(company.isEditing());
        QCOMPARE(company.numberingMode(), QString("每天从1开始"));
        QCOMPARE(company.deleteListAfterIssue(), true);
        QCOMPARE(company.standardPages(), 20);
        QCOMPARE(CompanyProfile::storedNumberingMode(t.store()), QString("每月从1开始"));
        company.save();
        QCOMPARE(CompanyProfile::storedNumberingMode(t.store()), QString("每天从1开始"));
        QCOMPARE(t->scalar("select 是否删除 from 销货单位").toInt(), 1);
    }

    void editOfAnEmptyTableStartsTheCompanyRow() {
        TempStore t;
        importSeller(t.store(), "甲供应商");
        CompanyProfile company(t.store());
        // No company row exists yet; saving this edit inserts one marked 本公司=1, not an update of
        // the seller row. The new row still gets the monthly default.
        company.setValue("自定格式", "SH");
        company.save();
        QVERIFY(CompanyProfile::exists(t.store()));
        QCOMPARE(t->scalar("select 自定格式 from 销货单位 where 本公司=1").toString(),
                 QString("SH"));
        QCOMPARE(CompanyProfile::storedNumberingMode(t.store()), QString("每月从1开始"));
    }

    void upgradeMarksTheFirstVersionsCompanyRow() {
        TempStore t;
        if (t->isServer())
            QSKIP("upgrades an older database file");
        makeVersionOne(t, true);
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        CompanyProfile company(t.store());
        QCOMPARE(company.dataSet().rowCount(), 1);
        QCOMPARE(company.chineseName(), QString("金色影像制作中心"));
        QCOMPARE(company.numberingMode(), QString("每天从1开始"));
        // The upgrade marks only the row that carries company fields; both sellers keep 本公司 NULL.
        // create then refuses, because a company row now exists.
        QCOMPARE(t->scalar("select count(*) from 销货单位 where 本公司 is null").toInt(), 2);
        QVERIFY(!CompanyProfile::create(t.store(), studio()));
    }

    void upgradeWithoutCompanyRowMarksNothing() {
        TempStore t;
        if (t->isServer())
            QSKIP("upgrades an older database file");
        makeVersionOne(t, false);
        // With no company row in version one, the upgrade marks neither seller, and create still
        // works afterwards.
        QVERIFY(!CompanyProfile::exists(t.store()));
        QCOMPARE(t->scalar("select count(*) from 销货单位").toInt(), 2);
        QVERIFY(CompanyProfile::create(t.store(), studio()));
        QVERIFY(test::hasIndex(t.store(), "ix_company_row"));
    }
};

// The slots need no widgets, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestCompanyProfile)
#include "tst_companyprofile.moc"
