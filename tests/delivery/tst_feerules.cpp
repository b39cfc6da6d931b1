/*
 * Checks the fee rules that FeeRules applies to one cust_sp line as its columns are set. Each test
 * builds a Line: a fresh store, an appended row already holding a customer name, and a rules
 * object that reads the standard page count through a callable. Setting a column through the data
 * set is what runs the rules, so the order of the sets matters. Each check reads back the
 * recomputed columns, and a null expected value means the column must stay null.
 */
#include "data/dataset.h"
#include "delivery/feerules.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {
struct Line {
    TempStore t;
    DataSet ds{t.store(), "select * from cust_sp"};
    int standard = 20;
    // The callable reads standard at each recomputation, so a test may change it after
    // construction.
    FeeRules rules{ds, [this] { return standard; }};
    Line()
    {
        ds.open();
        // The row is appended and left unposted while the rules act on it; workedExample posts it
        // to check the stored amount.
        ds.append();
        ds.setValue("客户名称", "影楼");
    }
    void set(const QString &c, const QVariant &v) { ds.setValue(c, v); }
    QVariant get(const QString &c) const { return ds.value(c); }
};
} // namespace

class TestFeeRules : public QObject {
    Q_OBJECT
private slots:
    void workedExample()
    {
        Line l;
        l.set("税率", 30.0);
        l.set("含税单价", 40.0);
        l.set("出片数量", 10.0);
        l.set("出片单价", 25.0);
        // 30 × 40 / 10000 = 0.12 for 单位数量, then 0.12 × 10 × 25 gives 散数 30.
        QCOMPARE(l.get("单位数量").toDouble(), 0.12);
        QCOMPARE(l.get("散数").toDouble(), 30.0);
        l.set("数量", 2.0);
        l.set("制作单价", 150.0);
        QCOMPARE(l.get("售价").toDouble(), 300.0);
        l.set("其它3", 26.0);
        l.set("其它2", 5.0);
        // 26 pages against the standard 20 leaves 6 over, at 其它2 5 each: 税额 30; 金额 then sums 30 +
        // 300 + 30 + 50 = 410.
        QCOMPARE(l.get("税额").toDouble(), 30.0);
        l.set("散数单价", 50.0);
        QCOMPARE(l.get("金额").toDouble(), 410.0);
        l.ds.post();
        QCOMPARE(l.t->scalar("select 金额 from cust_sp").toDouble(), 410.0);
    }

    void rules_data()
    {
        QTest::addColumn<QVariantMap>("inputs"); // applied in key order of the list below
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("expected"); // invalid = Null (left as it was)
        auto row = [](const char *name, QStringList order, QVariantMap in, const char *col, QVariant exp) {
            QTest::newRow(name) << in << order << QString::fromUtf8(col) << exp;
        };
        // Pages at or below the standard add nothing, while 21 pages charge one page at 5. Half
        // cents round to the even cent (0.125 → 0.12, 0.375 → 0.38). The area 10.2 × 15.2 / 10000
        // = 0.015504 keeps four places as 0.0155, and 金额 is an unrounded sum.
        row("pages equal standard", {"其它3", "其它2"}, {{"其它3", 20.0}, {"其它2", 5.0}}, "税额", 0.0);
        row("one page over", {"其它3", "其它2"}, {{"其它3", 21.0}, {"其它2", 5.0}}, "税额", 5.0);
        row("pages without price", {"其它3"}, {{"其它3", 30.0}}, "税额", QVariant());
        row("quantity without price", {"数量"}, {{"数量", 3.0}}, "售价", QVariant());
        row("half cent to even down", {"数量", "制作单价"}, {{"数量", 1.0}, {"制作单价", 0.125}}, "售价", 0.12);
        row("half cent to even up", {"数量", "制作单价"}, {{"数量", 1.0}, {"制作单价", 0.375}}, "售价", 0.38);
        row("area rounds product", {"税率", "含税单价"}, {{"税率", 10.2}, {"含税单价", 15.2}}, "单位数量", 0.0155);
        row("area without count leaves fee", {"税率", "含税单价"}, {{"税率", 30.0}, {"含税单价", 40.0}}, "散数", QVariant());
        row("amount counts absent as 0", {"散数单价"}, {{"散数单价", 50.0}}, "金额", 50.0);
        row("amount not rounded", {"散数", "散数单价"}, {{"散数", 0.1}, {"散数单价", 0.2}}, "金额", 0.1 + 0.2);
        row("discount triggers amount", {"折扣"}, {{"折扣", 90.0}}, "金额", 0.0);
    }
    void rules()
    {
        QFETCH(QVariantMap, inputs);
        QFETCH(QStringList, order);
        QFETCH(QString, column);
        QFETCH(QVariant, expected);
        Line l;
        for (const QString &c : order)
            l.set(c, inputs.value(c));
        const QVariant got = l.get(column);
        // Null-ness is compared first, so a computed 0 and an untouched null are told apart.
        QCOMPARE(got.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(got.toDouble(), expected.toDouble());
    }

    void clearingLengthKeepsAreaAndFee()
    {
        Line l;
        l.set("税率", 30.0);
        l.set("含税单价", 40.0);
        l.set("出片数量", 10.0);
        l.set("出片单价", 25.0);
        // Clearing the length leaves 单位数量 and 散数 as last computed.
        l.set("税率", QVariant());
        QCOMPARE(l.get("单位数量").toDouble(), 0.12);
        QCOMPARE(l.get("散数").toDouble(), 30.0);
    }

    void typedFeeStandsUntilNextRecomputation()
    {
        Line l;
        l.set("数量", 2.0);
        l.set("制作单价", 150.0);
        l.set("售价", 280.0); // typed over the computed fee
        QCOMPARE(l.get("售价").toDouble(), 280.0);
        QCOMPARE(l.get("金额").toDouble(), 280.0);
        // The typed 售价 and the 金额 that follows it hold until 数量 changes: 3 × 150 = 450 then
        // replaces both.
        l.set("数量", 3.0);
        QCOMPARE(l.get("售价").toDouble(), 450.0);
        QCOMPARE(l.get("金额").toDouble(), 450.0);
    }

    void standardPagesReadWhenNeeded()
    {
        Line l;
        // With standard 0 every page counts: 4 × 2.5 = 10.
        l.standard = 0;
        l.set("其它3", 4.0);
        l.set("其它2", 2.5);
        QCOMPARE(l.get("税额").toDouble(), 10.0);
    }

    // A fee equal to the one the line holds, set again (as a catalogue copy does), still
    // brings 金额 back to the sum of the fees after a hand-typed amount.
    void equalValueStillRunsItsRule_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("amount");
        QTest::newRow("出片费") << "散数" << 60.0;
        QTest::newRow("制作费") << "售价" << 60.0;
        QTest::newRow("设计费") << "散数单价" << 60.0;
        QTest::newRow("制作单价") << "制作单价" << 60.0;
    }
    void equalValueStillRunsItsRule()
    {
        QFETCH(QString, column);
        QFETCH(double, amount);
        Line l;
        l.set("散数", 30.0);
        l.set("数量", 2.0);
        l.set("制作单价", 10.0);
        l.set("散数单价", 10.0);
        // 30 + 2 × 10 + 10 = 60.
        QCOMPARE(l.get("金额").toDouble(), 60.0);
        l.set("金额", 500.0); // typed by hand
        l.set(column, l.get(column));
        QCOMPARE(l.get("金额").toDouble(), amount);
    }

    void specificationAndSizeSignal()
    {
        Line l;
        QSignalSpy model(&l.rules, &FeeRules::specificationChanged);
        QSignalSpy size(&l.rules, &FeeRules::sizeChanged);
        l.set("规格型号", "水晶相册");
        l.set("类别", "10寸");
        // Each of the two columns raises its own signal exactly once.
        QCOMPARE(model.count(), 1);
        QCOMPARE(size.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestFeeRules)
#include "tst_feerules.moc"
