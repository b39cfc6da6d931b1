/*
 * Tests DeliveryList: quick entry of product codes onto a customer's list lines, copying prices
 * from the sp catalogue, the size and specification choices, deleting a customer's lines, and the
 * written amount in words. The Fixture holds a temporary store, a DataSet of the cust_sp lines for
 * 影楼甲, and the DeliveryList that edits them. Each test reads results back either through that
 * DataSet or straight from the database with lineCount.
 */
#include "data/dataset.h"
#include "delivery/deliverylist.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {
// Members are initialised in declaration order, so the store exists before lines and list use it.
// The last lambda reads byCustomer each time it is called, so a test can switch it after
// construction.
struct Fixture {
    TempStore t;
    DataSet lines{t.store(), "select * from cust_sp where 客户名称=:客户名称 order by id"};
    bool byCustomer = false;
    DeliveryList list{t.store(), lines, [] { return 20; }, [this] { return byCustomer; }};
    Fixture()
    {
        lines.setParam("客户名称", "影楼甲");
        lines.open();
    }
    void product(const QString &code, const QString &name, const QString &model,
                 const QString &size, double makeFee = 0, double outFee = 0)
    {
        // Every product gets the same 出片单价 25, 加P单价 5 and 设计费 50. Only code, names, size and the
        // two fees vary per call.
        t->exec("insert into sp(商品编号,名称,规格型号,出片尺寸,制作费,出片费,出片单价,加P单价,设计费) "
                "values(:c,:n,:s,:z,:m,:o,:op,:pp,:d)",
                {{"c", code}, {"n", name}, {"s", model}, {"z", size}, {"m", makeFee},
                 {"o", outFee}, {"op", 25.0}, {"pp", 5.0}, {"d", 50.0}});
    }
    // Counts rows in the database itself, independent of what the DataSet currently holds.
    int lineCount(const QString &customer = "影楼甲")
    {
        return t->scalar("select count(*) from cust_sp where 客户名称=:k", {{"k", customer}}).toInt();
    }
};
} // namespace

class TestDeliveryList : public QObject {
    Q_OBJECT
private slots:
    void sameCodeThreeTimesRaisesOneLine()
    {
        Fixture f;
        f.product("A001", "水晶相册", "12寸", "30x40", 100);
        QCOMPARE(f.list.quickEntry("A001", 7, "影楼甲"), DeliveryList::Entry::Added);
        // A production unit price typed on the line makes each raise recompute 制作费.
        f.t->exec("update cust_sp set 制作单价=150");
        f.lines.reopen();
        // Entering a code already on the list raises its quantity instead of adding a second line.
        QCOMPARE(f.list.quickEntry("A001", 7, "影楼甲"), DeliveryList::Entry::Raised);
        QCOMPARE(f.list.quickEntry("A001", 7, "影楼甲"), DeliveryList::Entry::Raised);
        QCOMPARE(f.lineCount(), 1);
        QCOMPARE(f.lines.rowCount(), 1);
        f.lines.first();
        QCOMPARE(f.lines.number("数量"), 3.0);
        // Three units at the typed 制作单价 150 give 450. Adding the catalogue design fee 50 gives the
        // 500 checked next.
        QCOMPARE(f.lines.number("售价"), 450.0);
        QCOMPARE(f.lines.number("金额"), 500.0); // with the catalogue design fee 50
        QCOMPARE(f.lines.text("类别"), QString("30x40"));
        // The psid passed to quickEntry, 7, is stored on the line.
        QCOMPARE(f.lines.value("psid").toLongLong(), 7);
    }

    void firstEntryCopiesCatalogueFees()
    {
        Fixture f;
        f.product("A001", "水晶相册", "12寸", "30x40", 100, 30);
        f.list.quickEntry("A001", 7, "影楼甲");
        f.lines.first();
        QCOMPARE(f.lines.number("数量"), 1.0);
        QCOMPARE(f.lines.number("售价"), 100.0);
        QCOMPARE(f.lines.number("散数"), 30.0);
        QCOMPARE(f.lines.number("散数单价"), 50.0);
        // 180 is 售价 100 plus 散数 30 plus 散数单价 50.
        QCOMPARE(f.lines.number("金额"), 180.0);
        // Prices per m² and per page come when the size is picked in the grid.
        QVERIFY(f.lines.isNull("出片单价"));
        QVERIFY(f.lines.isNull("其它2"));
    }

    void freeCode()
    {
        Fixture f;
        f.product("A001", "水晶相册", "12寸", "30x40", 100);
        // ZZ9 is not in the catalogue, so a bare line is added with only code, customer and a
        // quantity of 1.
        QCOMPARE(f.list.quickEntry("ZZ9", 7, "影楼甲"), DeliveryList::Entry::Added);
        f.lines.first();
        QCOMPARE(f.lines.rowCount(), 1);
        QCOMPARE(f.lines.text("商品编号"), QString("ZZ9"));
        QCOMPARE(f.lines.text("客户名称"), QString("影楼甲"));
        QCOMPARE(f.lines.number("数量"), 1.0);
        QVERIFY(f.lines.isNull("金额"));
        QVERIFY(f.lines.isNull("规格型号"));
        QVERIFY(f.lines.isNull("售价"));
    }

    void severalMatchesLeaveListAlone()
    {
        Fixture f;
        f.product("A001", "水晶相册", "12寸", "30x40");
        f.product("A002", "水晶摆台", "8寸", "20x25");
        // 水晶 matches both products, so nothing is added and the list is left as it was.
        QCOMPARE(f.list.quickEntry("水晶", 7, "影楼甲"), DeliveryList::Entry::Several);
        QCOMPARE(f.lineCount(), 0);
        QCOMPARE(f.lines.rowCount(), 0);
    }

    void noCustomerAddsNothing()
    {
        Fixture f;
        // With no psid and an empty name the entry is refused and nothing is written.
        QCOMPARE(f.list.quickEntry("ZZ9", 0, QString()), DeliveryList::Entry::NoCustomer);
        QCOMPARE(f.t->scalar("select count(*) from cust_sp").toInt(), 0);
    }

    void pricesFromCatalogue_data()
    {
        QTest::addColumn<bool>("byCustomer");
        QTest::addColumn<double>("expectedUnit");
        // Two products of the same 规格型号 and size; only the second is named after
        // the customer.
        QTest::newRow("all products") << false << 25.0;
        QTest::newRow("customer's products") << true << 40.0;
    }
    void pricesFromCatalogue()
    {
        QFETCH(bool, byCustomer);
        QFETCH(double, expectedUnit);
        Fixture f;
        f.byCustomer = byCustomer;
        f.product("P1", "别家", "12寸", "30x40", 0, 0);
        // P1 keeps only its unit prices 25 and 5. Its fees are nulled so the absent-value case can
        // be checked.
        f.t->exec("update sp set 出片费=null, 制作费=null, 设计费=null");
        f.t->exec("insert into sp(商品编号,名称,规格型号,出片尺寸,出片单价,加P单价,制作费) "
                  "values('P2','影楼甲','12寸','30x40',40,8,120)");
        f.lines.append();
        f.lines.setValue("客户名称", "影楼甲");
        f.lines.setValue("规格型号", "12寸");
        f.lines.setValue("类别", "30x40");
        f.lines.setValue("散数单价", 10.0); // 设计费
        // With byCustomer off the first product of that model and size, P1, is used. With it on,
        // the product named after the customer, P2, is used.
        f.list.fillPrices("影楼甲");
        QCOMPARE(f.lines.number("出片单价"), expectedUnit);
        QCOMPARE(f.lines.text("商品编号"), QString(byCustomer ? "P2" : "P1"));
        if (byCustomer) {
            QCOMPARE(f.lines.number("其它2"), 8.0);
            QCOMPARE(f.lines.number("售价"), 120.0);
        } else {
            // Absent catalogue values are not copied.
            QCOMPARE(f.lines.number("其它2"), 5.0);
            QVERIFY(f.lines.isNull("售价"));
            QCOMPARE(f.lines.number("散数单价"), 10.0);
        }
    }

    void sizeListBlankWhenNone()
    {
        Fixture f;
        f.product("A001", "水晶相册", "12寸", "30x40");
        f.product("A002", "水晶相册", "12寸", "");
        f.product("A003", "水晶相册", "12寸", "30x40");
        QCOMPARE(f.list.sizesFor("12寸"), QStringList{"30x40"});
        // An unknown model gives a single blank entry rather than an empty list. The blank size of
        // A002 is left out, and the duplicate 30x40 appears only once.
        QCOMPARE(f.list.sizesFor("99寸"), QStringList{" "});
        f.byCustomer = true;
        // With byCustomer on, the second argument must match a product name, so 别人 finds nothing
        // and gets the blank entry.
        QCOMPARE(f.list.sizesForButton("12寸", "别人"), QStringList{" "});
        QCOMPARE(f.list.sizesForButton("12寸", "水晶相册"), QStringList{"30x40"});
    }

    void specificationList_data()
    {
        QTest::addColumn<bool>("byCustomer");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << false << "影楼甲" << QStringList{"12寸", "8寸"};
        QTest::newRow("by customer") << true << "影楼甲" << QStringList{"12寸"};
        // With an empty customer name the customer filter is not applied and every model is
        // listed.
        QTest::newRow("by customer, no name") << true << "" << QStringList{"12寸", "8寸"};
    }
    void specificationList()
    {
        QFETCH(bool, byCustomer);
        QFETCH(QString, customer);
        QFETCH(QStringList, expected);
        Fixture f;
        f.byCustomer = byCustomer;
        f.product("A001", "影楼甲", "12寸", "30x40");
        f.product("A002", "影楼乙", "8寸", "20x25");
        f.product("A003", "影楼甲", "12寸", "40x50");
        QCOMPARE(f.list.specifications(customer), expected);
    }

    void deleteAllTakesOnlyTheCustomersLines()
    {
        Fixture f;
        f.list.quickEntry("X1", 7, "影楼甲");
        f.list.quickEntry("X2", 7, "影楼甲");
        f.list.quickEntry("X1", 8, "影楼乙");
        // The DataSet is filtered to 影楼甲, so the line for 影楼乙 is not counted here.
        QCOMPARE(f.lines.rowCount(), 2);
        f.list.deleteAll("影楼甲");
        QCOMPARE(f.lineCount(), 0);
        QCOMPARE(f.lines.rowCount(), 0);
        // deleteAll removes only the named customer's lines, in the database and in the DataSet
        // alike.
        QCOMPARE(f.lineCount("影楼乙"), 1);
    }

    void amountText_data()
    {
        QTest::addColumn<double>("sum");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "人民币零圆整";
        QTest::newRow("worked example") << 410.0 << "人民币肆佰壹拾圆整";
    }
    void amountText()
    {
        QFETCH(double, sum);
        QFETCH(QString, expected);
        QCOMPARE(DeliveryList::amountText(sum), expected);
    }
};

QTEST_GUILESS_MAIN(TestDeliveryList)
#include "tst_deliverylist.moc"
