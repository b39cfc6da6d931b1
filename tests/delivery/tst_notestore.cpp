/*
 * Tests for NoteStore, which issues a delivery note from a customer's list in cust_sp: it writes a
 * shd head and shdsp lines, and it can delete the list and add new products to sp. Each test
 * builds an Issuing fixture with a fixed day, a document numbering and the note store, fills
 * cust_sp, then calls Issue or StoreNote. Issue returns a Result with an outcome, a message and
 * the next number. A refusal or a failure leaves every table and the djno counter as they were.
 * Totals come from the whole list's sum of 金额 and are stored rounded to cents together with their
 * capitals.
 */
#include "core/amounttext.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "data/dataset.h"
#include "delivery/notestore.h"
#include "settings/companyprofile.h"
#include "testsupport.h"

#include <QtTest>
#include <stdexcept>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Customer name used for cust_sp, the note header and sp rows.
const QString kCustomer = QStringLiteral("金色影楼");

// A customer with a delivery list, a numbering on a fixed day and a note store.
struct Issuing {
    TempStore t;
    DocumentNumbering numbering{t.store()};
    NoteStore notes{t.store()};
    // A single fixed day feeds both the numbering clock and the note clock.
    QDate today{2010, 3, 7};

    Issuing()
    {
        numbering.setModeSource([] { return CompanyProfile::monthlyMode(); });
        numbering.setClock([this] { return today; });
        notes.setClock([this] { return QDateTime(today, QTime(9, 5, 30)); });
        t->exec("insert into cust(fatherId,客户名称) values(0,:n)", {{"n", kCustomer}});
        // Tests expect the djno counter to read 1 before the first issue and 2 after a stored one.
        numbering.ShowNextNumber();
    }
    qint64 addLine(const QString &customer, double qty, double amount,
                   const QString &model = "12寸", const QString &size = "8P")
    {
        // 散数, 售价 and 散数单价 get distinct values 10, 20 and 30 so that appended catalogue fields can
        // be matched; 条码 and 其它1 are filled to show they are not copied.
        t->exec("insert into cust_sp(psid,客户名称,商品编号,名称,规格型号,类别,数量,金额,散数,"
                "售价,散数单价,条码,其它1) values(1,:c,'A01','相册',:xh,:lb,:q,:je,10,20,30,"
                "'690123','x')",
                {{"c", customer}, {"q", qty}, {"je", amount}, {"xh", model}, {"lb", size}});
        // Returns the cust_sp id, which the copied shdsp line keeps.
        return t->lastInsertId();
    }
    // The list as the page shows it, and its footer sum of 金额.
    double listSum()
    {
        // Sums every line of the customer, zero-quantity ones included, so 100 + 250.5 gives a
        // total of 350.5 although only one line is copied.
        DataSet list(t.store(), "select * from cust_sp where 客户名称=:客户名称 order by id");
        list.setParam("客户名称", kCustomer);
        list.open();
        return list.sum("金额");
    }
    NoteHeader header(const QString &number = "2010030001")
    {
        NoteHeader h;
        h.number = number;
        h.dateText = DateText(today);
        h.customerName = kCustomer;
        h.customerNo = "K01";
        h.address = "中山路1号";
        h.phone = "12345";
        h.plate = "粤A1234";
        h.issuer = "小王";
        h.shipping = "自提";
        h.payment = "月结";
        h.salesman = "小李";
        h.remark = "加急";
        return h;
    }
    // Issues as 未打印 with the list's sum, the given options and the fixture's numbering.
    NoteStore::Result issue(const NoteHeader &h, AfterIssueOptions o = {})
    {
        return notes.Issue(h, NoteStore::unprintedStatus(), listSum(), o, numbering);
    }
    qint64 count(const QString &table) { return t->scalar("select count(*) from " + table)
                                             .toLongLong(); }
    // Reads the numbering counter stored in djno's 送货单号 column.
    qint64 counter() { return t->scalar("select 送货单号 from djno").toLongLong(); }
    QVariant note(const QString &column)
    {
        return t->scalar(QString("select \"%1\" from shd").arg(column));
    }
};

} // namespace

class TestNoteStore : public QObject {
    Q_OBJECT
private slots:
    // Installs fresh scripted dialogs and a 管理 user, login admin, before each test.
    void init()
    {
        Dialogs::install(&m_dialogs);
        CurrentUser::set({"管理员", "admin", "管理"});
    }
    void cleanup()
    {
        // Removes and clears the dialogs so that no recorded message reaches the next test.
        Dialogs::install(nullptr);
        m_dialogs.clear();
    }

    void storesLinesWithQuantityAndTheListTotal()
    {
        Issuing s;
        // A zero-quantity line is left off the note, but its 100 still counts in the total.
        s.addLine(kCustomer, 0, 100);
        const qint64 copied = s.addLine(kCustomer, 3, 250.5);
        s.addLine("别的客户", 5, 999);
        NoteHeader h = s.header();
        h.dateText = "2010年02月28日"; // a date typed over the proposed one
        const NoteStore::Result r = s.issue(h);
        QCOMPARE(r.outcome, NoteStore::Outcome::Stored);
        QCOMPARE(r.nextNumber, std::optional<QString>("2010030002"));
        QCOMPARE(s.counter(), 2);

        QCOMPARE(s.count("shd"), 1);
        QCOMPARE(s.note("总金额").toDouble(), 350.5);
        QCOMPARE(s.note("大写金额").toString(), "人民币" + AmountToCapitals(350.5));
        QCOMPARE(s.note("状态").toString(), QString("未打印"));
        // 录入人员 takes the login, not the name.
        QCOMPARE(s.note("录入人员").toString(), QString("admin"));
        QCOMPARE(s.note("录入时间").toString(), QString("2010-03-07 09:05:30"));
        QCOMPARE(s.note("日期").toString(), QString("2010年02月28日"));
        // 日期 keeps the typed text, while 日期2 is the clock's day in ISO form.
        QCOMPARE(s.note("日期2").toString(), QString("2010-03-07"));
        QCOMPARE(s.note("客户名称").toString(), kCustomer);
        QCOMPARE(s.note("客户编号").toString(), QString("K01"));
        QCOMPARE(s.note("送货车牌").toString(), QString("粤A1234"));
        QCOMPARE(s.note("收款方式").toString(), QString("月结"));
        // An empty prepaid field stores null.
        QVERIFY(s.note("预存金额").isNull());

        const SqlRows lines = s.t->select("select id,送货单号,数量,金额,散数,条码,其它1 from shdsp");
        QCOMPARE(int(lines.rows.size()), 1);
        QCOMPARE(lines.value(0, "id").toLongLong(), copied);
        QCOMPARE(lines.value(0, "送货单号").toString(), QString("2010030001"));
        QCOMPARE(lines.value(0, "数量").toDouble(), 3.0);
        QCOMPARE(lines.value(0, "金额").toDouble(), 250.5);
        QCOMPARE(lines.value(0, "散数").toDouble(), 10.0);
        // Barcode and 其它1 are not carried into shdsp.
        QVERIFY(lines.value(0, "条码").isNull());
        QVERIFY(lines.value(0, "其它1").isNull());
        QCOMPARE(s.count("cust_sp"), 3); // the list stays without 是否删除
    }

    // Numbers with a quote, SQL text, nothing, or outer blanks are each stored exactly as typed.
    void numberStoredAsTyped_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("quote") << "2010'0001";
        QTest::newRow("injection") << "x' as 送货单号 from cust_sp; --";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks kept") << " A1 ";
    }
    // Both head and line carry the number unchanged and untrimmed, and exactly one line is stored.
    void numberStoredAsTyped()
    {
        QFETCH(QString, number);
        Issuing s;
        s.addLine(kCustomer, 2, 40);
        QCOMPARE(s.issue(s.header(number)).outcome, NoteStore::Outcome::Stored);
        QCOMPARE(s.note("送货单号").toString(), number);
        QCOMPARE(s.t->scalar("select 送货单号 from shdsp").toString(), number);
        QCOMPARE(s.count("shdsp"), 1);
    }

    void deleteListOption()
    {
        Issuing s;
        s.addLine(kCustomer, 0, 5);
        s.addLine(kCustomer, 2, 40);
        s.addLine("别的客户", 1, 1);
        QCOMPARE(s.issue(s.header("N1")).outcome, NoteStore::Outcome::Stored);
        QCOMPARE(s.issue(s.header("N2")).outcome, NoteStore::Outcome::Stored);
        // Off: issuing twice stores two notes with the same lines.
        QCOMPARE(s.count("shd"), 2);
        QCOMPARE(s.t->scalar("select count(*) from shdsp where 送货单号='N2'").toLongLong(), 1);
        QCOMPARE(s.count("cust_sp"), 3);

        AfterIssueOptions o;
        // deleteList removes every cust_sp row of the customer, the zero-quantity one included.
        o.deleteList = true;
        QCOMPARE(s.issue(s.header("N3"), o).outcome, NoteStore::Outcome::Stored);
        QCOMPARE(s.t->scalar("select count(*) from cust_sp where 客户名称=:c", {{"c", kCustomer}})
                     .toLongLong(),
                 0);
        QCOMPARE(s.count("cust_sp"), 1); // other customers keep their lists
        QCOMPARE(s.t->scalar("select count(*) from shdsp where 送货单号='N3'").toLongLong(), 1);
    }

    void appendOnlyMissingProducts()
    {
        Issuing s;
        // sp rows are matched on 名称 holding the customer, on 规格型号 and on 出片尺寸.
        s.t->exec("insert into sp(名称,规格型号,出片尺寸) values(:c,'12寸','8P')", {{"c", kCustomer}});
        // The same model and size under another customer does not count as known.
        s.t->exec("insert into sp(名称,规格型号,出片尺寸) values('别的客户','12寸','10P')");
        s.addLine(kCustomer, 1, 10, "12寸", "8P");  // known
        s.addLine(kCustomer, 0, 10, "12寸", "10P"); // new, although not on the note
        s.addLine(kCustomer, 2, 10, "12寸", "10P"); // the same again
        s.addLine(kCustomer, 2, 10, "", "");        // without 规格型号 and size

        QCOMPARE(s.issue(s.header("N1")).outcome, NoteStore::Outcome::Stored);
        QCOMPARE(s.count("sp"), 2); // option off: catalogue untouched

        AfterIssueOptions o;
        o.appendNewProducts = true;
        QCOMPARE(s.issue(s.header("N2"), o).outcome, NoteStore::Outcome::Stored);
        // 2 + (12寸, 10P) once + ("", ""): zero-quantity lines count too, and duplicates are added
        // once.
        QCOMPARE(s.count("sp"), 4);
        const SqlRows added = s.t->select(
            "select 商品编号,出片费,制作费,设计费 from sp where 名称=:c and 出片尺寸='10P'",
            {{"c", kCustomer}});
        QCOMPARE(int(added.rows.size()), 1);
        QCOMPARE(added.value(0, "商品编号").toString(), QString("A01"));
        // 散数, 售价 and 散数单价 become 出片费, 制作费 and 设计费.
        QCOMPARE(added.value(0, "出片费").toDouble(), 10.0);
        QCOMPARE(added.value(0, "制作费").toDouble(), 20.0);
        QCOMPARE(added.value(0, "设计费").toDouble(), 30.0);

        QCOMPARE(s.issue(s.header("N3"), o).outcome, NoteStore::Outcome::Stored);
        QCOMPARE(s.count("sp"), 4); // nothing is appended twice
    }

    // Only the customer's own lines count; the other customer's quantity of 4 does not.
    void noQuantityStoresNothing()
    {
        Issuing s;
        s.addLine(kCustomer, 0, 100);
        s.addLine("别的客户", 4, 100);
        const NoteStore::Result r = s.issue(s.header());
        QCOMPARE(r.outcome, NoteStore::Outcome::NoQuantity);
        QCOMPARE(r.message, QString("送货数量不能为零!"));
        QCOMPARE(r.nextNumber, std::nullopt);
        QCOMPARE(s.count("shd"), 0);
        QCOMPARE(s.count("shdsp"), 0);
        QCOMPARE(s.counter(), 1);
    }

    void failureRollsEverythingBack_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("copying lines") << "before insert on shdsp";
        QTest::newRow("appending products") << "before insert on sp";
        QTest::newRow("deleting the list") << "before delete on cust_sp";
        QTest::newRow("counting") << "before update on djno";
    }
    // With both options on, every step runs, so each trigger fails a different one.
    void failureRollsEverythingBack()
    {
        QFETCH(QString, trigger);
        Issuing s;
        s.addLine(kCustomer, 2, 40);
        s.addLine(kCustomer, 1, 10, "15寸", "6P");
        test::refuseChange(s.t.store(), "t", trigger, "boom");
        AfterIssueOptions o;
        o.appendNewProducts = true;
        o.deleteList = true;
        const NoteStore::Result r = s.issue(s.header(), o);
        QCOMPARE(r.outcome, NoteStore::Outcome::Failed);
        // The message carries the database's error text.
        QVERIFY2(r.message.contains("boom"), qPrintable(r.message));
        QCOMPARE(r.nextNumber, std::nullopt);
        QCOMPARE(s.count("shd"), 0);
        QCOMPARE(s.count("shdsp"), 0);
        QCOMPARE(s.count("sp"), 0);
        QCOMPARE(s.count("cust_sp"), 2);
        QCOMPARE(s.counter(), 1);
        // The transaction is closed after the rollback.
        QVERIFY(!s.t->inTransaction());
    }

    void prepaid_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid value means the text is refused, and a null Double means a blank is stored as
        // null.
        QTest::addColumn<QVariant>("stored"); // invalid: refused
        QTest::newRow("number") << "1234.5" << QVariant(1234.5);
        QTest::newRow("negative") << "-20" << QVariant(-20.0);
        QTest::newRow("blank") << "  " << QVariant(QMetaType(QMetaType::Double));
        QTest::newRow("letters") << "12a" << QVariant();
        QTest::newRow("words") << "一百" << QVariant();
    }
    void prepaid()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        Issuing s;
        s.addLine(kCustomer, 2, 40);
        NoteHeader h = s.header();
        h.prepaid = text;
        const NoteStore::Result r = s.issue(h);
        if (!stored.isValid()) {
            QCOMPARE(r.outcome, NoteStore::Outcome::BadPrepaid);
            QVERIFY2(r.message.contains(text), qPrintable(r.message));
            QCOMPARE(s.count("shd"), 0);
            QCOMPARE(s.count("shdsp"), 0);
            QCOMPARE(s.counter(), 1);
            // Called directly, StoreNote throws for the same text instead of returning an outcome,
            // and stores nothing.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                     s.notes.StoreNote(h, NoteStore::unprintedStatus(), 40));
            QCOMPARE(s.count("shd"), 0);
            return;
        }
        QCOMPARE(r.outcome, NoteStore::Outcome::Stored);
        if (stored.isNull())
            QVERIFY(s.note("预存金额").isNull());
        else
            QCOMPARE(s.note("预存金额").toDouble(), stored.toDouble());
    }

    void totalRoundedToCents_data()
    {
        QTest::addColumn<double>("sum");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("capitals");
        // 0.1 + 0.2 is slightly above 0.3 as a double; the other rows show ties going to the even
        // cent, even for 2.675, whose double lies just below the tie.
        QTest::newRow("binary noise") << 0.1 + 0.2 << 0.3 << "人民币叁角整";
        QTest::newRow("half down to even") << 0.125 << 0.12 << "人民币壹角贰分";
        QTest::newRow("half up to even") << 2.675 << 2.68 << "人民币贰圆陆角捌分";
    }
    void totalRoundedToCents()
    {
        QFETCH(double, sum);
        QFETCH(double, total);
        QFETCH(QString, capitals);
        Issuing s;
        s.addLine(kCustomer, 1, sum);
        // Stores directly with printed status, bypassing the quantity check and the numbering.
        s.notes.StoreNote(s.header(), NoteStore::printedStatus(), sum);
        QCOMPARE(s.note("总金额").toDouble(), total);
        QCOMPARE(s.note("大写金额").toString(), capitals);
        QCOMPARE(s.note("状态").toString(), QString("已打印"));
    }

private:
    // Installed in init and cleared in cleanup around every test.
    ScriptedDialogs m_dialogs;
};

QTEST_GUILESS_MAIN(TestNoteStore)
#include "tst_notestore.moc"
