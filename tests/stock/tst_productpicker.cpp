/*
 * Tests ProductPicker, which copies the current row of a product DataSet into a target line
 * DataSet. What the pick does depends on the mode string. "xz" fills a customer's delivery list
 * (cust_sp) through renamed columns and asks before adding a duplicate. "jhxz" fills purchase
 * lines (purd) by matching column names with no question. "xg", and the mode after reset, pick
 * nothing. ScriptedDialogs within a ScopedDialogs scope records each dialog shown and answers it
 * from a list.
 */
#include "core/dialogs.h"
#include "data/dataset.h"
#include "stock/productpicker.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// The three DataSets share t's store. list is parameterised by customer name and only gets its
// parameter in the constructor.
struct Fixture {
    TempStore t;
    DataSet customer{t.store(), "select * from cust order by 客户名称"};
    DataSet list{t.store(), "select * from cust_sp where 客户名称=:客户名称 order by id"};
    DataSet products{t.store(), "select * from sp order by 名称"};
    // Read back from the stored customer row, because the insert does not give psid.
    qint64 psid = 0;

    // The order matters: the customer and product rows exist before the sets open, and list's
    // parameter is set before list.open(), so list shows 影楼A's one line.
    Fixture()
    {
        t->exec("insert into cust(客户名称) values('影楼A')");
        psid = t->scalar("select psid from cust where 客户名称='影楼A'").toLongLong();
        t->exec("insert into sp(商品编号,名称,规格型号,出片尺寸,出片单价,加P单价,出片费,制作费,"
                "设计费,类别,单位,产地,进价,售价,折扣) values('P1','水晶相册','金边','8寸',1.5,"
                "2.5,11,22,33,'相册类','本','广州',7,99,95)");
        customer.open();
        list.setParam("客户名称", "影楼A");
        t->exec(
            "insert into cust_sp(客户名称,psid,数量,金额,备注) values('影楼A',:p,3,60,'原备注')",
            {{"p", psid}});
        list.open();
        products.open();
    }
};

} // namespace

class TestProductPicker : public QObject {
    Q_OBJECT
private slots:
    // In delivery mode the product's columns land under other list names. For example, 出片尺寸 8寸
    // goes into 类别, 制作费 22 into 售价, 设计费 33 into 散数单价, 出片费 11 into 散数, and 加P单价 2.5 into 其它2; psid
    // comes from the customer. Unmapped columns keep their values, and 折扣 stays null although the
    // product has one.
    void deliveryPickMapsColumnsWithoutPosting()
    {
        Fixture f;
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        ProductPicker picker(f.t.store(), &f.customer);
        picker.setMode("xz");
        picker.setTarget(&f.list);
        QCOMPARE(picker.pick(f.products), ProductPicker::Result::Picked);
        QVERIFY(d.shown.isEmpty());
        const QList<QPair<QString, QVariant>> expected = {
            {"psid", f.psid},
            {"商品编号", "P1"},
            {"名称", "水晶相册"},
            {"类别", "8寸"},
            {"规格型号", "金边"},
            {"单位", "本"},
            {"售价", 22.0},
            {"产地", "广州"},
            {"散数单价", 33.0},
            {"散数", 11.0},
            {"出片单价", 1.5},
            {"其它2", 2.5},
            // untouched
            {"客户名称", "影楼A"},
            {"数量", 3.0},
            {"金额", 60.0},
            {"备注", "原备注"},
        };
        // Comparing as text lets stored numbers match 22.0 and similar values regardless of their
        // variant type.
        for (const auto &[column, value] : expected)
            QCOMPARE(f.list.value(column).toString(), value.toString());
        QVERIFY(f.list.isNull("折扣"));
        QVERIFY(f.list.isNull("出片数量"));
        QCOMPARE(f.list.state(), DataSet::State::Edit);
        // Not written: the caller posts.
        QVERIFY(f.t->scalar("select 商品编号 from cust_sp").isNull());
        f.list.post();
        QCOMPARE(f.t->scalar("select 散数 from cust_sp").toDouble(), 11.0);
    }

    // No must return Declined; Yes must return Picked.
    void duplicateQuestion_data()
    {
        QTest::addColumn<DlgResult>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("No") << DlgResult::No << int(ProductPicker::Result::Declined);
        QTest::newRow("Yes") << DlgResult::Yes << int(ProductPicker::Result::Picked);
    }
    // Only a line for the same customer counts as a duplicate, hence the 影楼B line. first() moves
    // to the original line (order by id), whose 商品编号 is null. After No, that line is left
    // unchanged in Browse.
    void duplicateQuestion()
    {
        QFETCH(DlgResult, answer);
        QFETCH(int, result);
        Fixture f;
        // P1 is already on the list, on another line.
        f.t->exec("insert into cust_sp(客户名称,商品编号) values('影楼A','P1')");
        // The same code for another customer does not count.
        f.t->exec("insert into cust_sp(客户名称,商品编号) values('影楼B','P1')");
        f.list.reopen();
        f.list.first();
        ScriptedDialogs d;
        d.answers << answer;
        ScopedDialogs scope(&d);
        ProductPicker picker(f.t.store(), &f.customer);
        picker.setMode("xz");
        picker.setTarget(&f.list);
        QCOMPARE(int(picker.pick(f.products)), result);
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].caption, QString("信息"));
        QCOMPARE(d.shown[0].text, QString("送货清单已存在此商品,是否确定输入重复商品?"));
        QCOMPARE(d.shown[0].icon, DlgIcon::Question);
        QCOMPARE(d.shown[0].buttons, DlgButtons::YesNo);
        if (answer == DlgResult::No) {
            QCOMPARE(f.list.state(), DataSet::State::Browse);
            QVERIFY(f.list.isNull("商品编号"));
        } else {
            QCOMPARE(f.list.text("商品编号"), QString("P1"));
        }
    }

    // With no lines at all, the pick appends a new line and leaves it in Insert state, unposted.
    void deliveryPickIntoNewLineAndEmptyList()
    {
        Fixture f;
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        f.t->exec("delete from cust_sp");
        f.list.reopen();
        ProductPicker picker(f.t.store(), &f.customer);
        picker.setMode("xz");
        picker.setTarget(&f.list);
        QCOMPARE(picker.pick(f.products), ProductPicker::Result::Picked);
        QCOMPARE(f.list.rowCount(), 1);
        QCOMPARE(f.list.state(), DataSet::State::Insert);
        QCOMPARE(f.list.text("名称"), QString("水晶相册"));
    }

    // Without any customer row the pick returns Ignored and the list stays in Browse.
    void noCustomerPicksNothing()
    {
        Fixture f;
        f.t->exec("delete from cust");
        f.customer.reopen();
        ProductPicker picker(f.t.store(), &f.customer);
        picker.setMode("xz");
        picker.setTarget(&f.list);
        QCOMPARE(picker.pick(f.products), ProductPicker::Result::Ignored);
        QCOMPARE(f.list.state(), DataSet::State::Browse);
    }

    // In jhxz mode, columns with the same name are copied: 类别, 进价 and 折扣 come from the product,
    // while 数量, 金额, 备注 and 单据编号 keep the line's values. No question is asked although P1 is
    // already on the note. The line is written into in Edit, and the stored row still reads OLD
    // because nothing was posted.
    void purchasePickMapsSameNamedColumns()
    {
        Fixture f;
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        f.t->exec(
            "insert into purd(单据编号,商品编号,数量,金额,备注) values('JH1','OLD',4,10,'x')");
        // Even a product already on the note is taken without a question.
        f.t->exec("insert into purd(单据编号,商品编号) values('JH1','P1')");
        DataSet line(f.t.store(), "select * from purD where 单据编号=:单据编号 ");
        line.setParam("单据编号", "JH1");
        line.open();
        ProductPicker picker(f.t.store(), &f.customer);
        picker.setMode("jhxz");
        picker.setTarget(&line);
        QCOMPARE(picker.pick(f.products), ProductPicker::Result::Picked);
        QVERIFY(d.shown.isEmpty());
        const QList<QPair<QString, QString>> expected = {
            {"商品编号", "P1"}, {"名称", "水晶相册"}, {"类别", "相册类"}, {"规格型号", "金边"},
            {"单位", "本"},     {"进价", "7"},        {"折扣", "95"},     {"产地", "广州"},
            {"数量", "4"},      {"金额", "10"},       {"备注", "x"},      {"单据编号", "JH1"}};
        for (const auto &[column, value] : expected)
            QCOMPARE(line.text(column), value);
        QCOMPARE(line.state(), DataSet::State::Edit);
        QCOMPARE(f.t->scalar("select 商品编号 from purd where 数量=4").toString(), QString("OLD"));
    }

    // xg gives Ignored. reset returns the mode to xg even after jhxz was set, so the next pick is
    // also ignored and the list is not touched.
    void editModeAndResetPickNothing()
    {
        Fixture f;
        ProductPicker picker(f.t.store(), &f.customer);
        picker.setTarget(&f.list);
        picker.setMode("xg");
        QCOMPARE(picker.pick(f.products), ProductPicker::Result::Ignored);
        picker.setMode("jhxz");
        picker.reset();
        QCOMPARE(picker.mode(), QString("xg"));
        QCOMPARE(picker.pick(f.products), ProductPicker::Result::Ignored);
        QCOMPARE(f.list.state(), DataSet::State::Browse);
        QVERIFY(f.list.isNull("商品编号"));
    }
};

// Runs without a GUI. The moc include is needed for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestProductPicker)
#include "tst_productpicker.moc"
