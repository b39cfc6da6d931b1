/*
 * Tests PaymentSummary::run and the TForm2 window that drives it. run takes a list kind and a
 * from/to/buyer filter, fills that list's work table from the invoice heads in title, and returns
 * the rows as a cursor. The tests expect filled rows sorted by hcom text, errors that name the
 * offending date box, and a run that is all-or-nothing under the write lock. Each test seeds a
 * fresh TempStore with addInvoices. Capture intercepts the modal preview so the printed page texts
 * can be checked.
 */
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/reportpreview.h"
#include "core/dialogs.h"
#include "data/datastore.h"
#include "invoice/paymentsummary.h"
#include "invoice/tform2.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Four invoices: two in March to buyer 甲 and 乙, one on the first and one on the last day of
// March, one in April; numbers with leading zeros, plain, and not a number at all.
void addInvoices(DataStore &s) {
    // One literal row per invoice. The 300.5 total checks that fractional amounts survive into tje
    // and into printed totals.
    const struct {
        const char *number, *date, *buyer;
        bool paid;
        double total;
    } rows[] = {
        {"00123456", "2010-03-01", "星河影像", true, 100},
        {"2001", "2010-03-05", "甲影楼", false, 200},
        {"A-17", "2010-03-31", "乙影楼", false, 300.5},
        {"150", "2010-04-01", "甲影楼", true, 400},
    };
    // cid is not bound here, so amountsAndKeysComeFromTheHeads reads it back from title instead of
    // assuming a value.
    for (const auto &r : rows)
        s.exec("insert into title(发票号码,开票日期,购货单位名称,是否收款,小写金额) "
               "values(:n,:d,:b,:p,:t)",
               {{"n", QString::fromUtf8(r.number)},
                {"d", QString::fromUtf8(r.date)},
                {"b", QString::fromUtf8(r.buyer)},
                {"p", r.paid},
                {"t", r.total}});
}

// Rewinds with first() before reading, so the result does not depend on where the caller left the
// cursor.
QStringList hcoms(TableCursor rows) {
    QStringList out;
    for (rows.first(); !rows.eof(); rows.next())
        out << rows.value("hcom").toString();
    return out;
}

// Reads the work table directly, independent of the returned cursor, to prove the stored rows
// match. The table name is concatenated, so callers pass only fixed names.
QStringList workTable(DataStore &s, const QString &table) {
    QStringList out;
    for (const auto &r : s.select("select hcom from " + table + " order by hcom").rows)
        out << r[0].toString();
    return out;
}

// Asks the catalog instead of selecting from the table, so a dropped table gives false rather than
// an error.
bool hasTable(DataStore &s, const QString &name) {
    // The server folds the unquoted names of the statements that made them.
    return s.scalar(s.isServer() ? "select count(*) from pg_tables where "
                                   "schemaname=current_schema() and tablename=lower(:n)"
                                 : "select count(*) from sqlite_master where type='table' and name=:n",
                    {{"n", name}})
               .toInt() > 0;
}

// Expected hcom texts: number and buyer joined by two spaces. The numeric numbers carry a leading
// space and A-17 does not. In a text sort the space comes first, and " 150" precedes " 2001"
// because '1' < '2'.
const QString kStar = " 00123456  星河影像";
const QString kTwo = " 2001  甲影楼";
const QString kA17 = "A-17  乙影楼";
const QString kOne50 = " 150  甲影楼";

// Captures the preview instead of showing it.
struct Capture {
    // The handler sees every modal dialog. Only previews are recorded, and each returns 0 without
    // being shown.
    Capture() {
        ModalRunner::install([this](QDialog &d) {
            if (auto *p = qobject_cast<ReportPreview *>(&d)) {
                report = p->report();
                ++previews;
            }
            return 0;
        });
    }
    // Reinstalls an empty handler so later tests get normal modal behaviour.
    ~Capture() { ModalRunner::install({}); }
    PreparedReport report;
    // Lets tests assert one preview per click, or none when the run reports an error.
    int previews = 0;
};

} // namespace

class TestPaymentSummary : public QObject {
    Q_OBJECT
private slots:
    void listsFollowRangeAndBuyer_data() {
        QTest::addColumn<bool>("unpaid");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("buyer");
        QTest::addColumn<QStringList>("rows");
        // Rows sort by the number's text, then the buyer.
        QTest::newRow("every invoice") << false << ""
                                       << ""
                                       << "" << QStringList{kStar, kOne50, kTwo, kA17};
        // Only 2001 and A-17 are stored unpaid.
        QTest::newRow("every unpaid one") << true << ""
                                          << ""
                                          << "" << QStringList{kTwo, kA17};
        // Both bounds are inclusive: 03-01 and 03-31 stay in, and the 04-01 invoice drops out.
        QTest::newRow("both bounds count") << false << "2010-03-01"
                                           << "2010-03-31"
                                           << "" << QStringList{kStar, kTwo, kA17};
        // Slash and 年月日 forms parse too. From 3/5 excludes the 03-01 invoice.
        QTest::newRow("typed forms") << false << "2010/3/5"
                                     << "2010年3月31日"
                                     << "" << QStringList{kTwo, kA17};
        // A single filled box is not a range, so all four rows come back.
        QTest::newRow("one box filters nothing") << false << "2010-04-01"
                                                 << ""
                                                 << "" << QStringList{kStar, kOne50, kTwo, kA17};
        QTest::newRow("one buyer") << false << ""
                                   << ""
                                   << "甲影楼" << QStringList{kOne50, kTwo};
        // The compact 20100301 form is accepted. Unpaid, 甲影楼 and March together leave only 2001.
        QTest::newRow("unpaid, buyer and range") << true << "20100301"
                                                 << "2010-03-31"
                                                 << "甲影楼" << QStringList{kTwo};
        // An empty result still counts as ok().
        QTest::newRow("nothing in range") << false << "2011-01-01"
                                          << "2011-12-31"
                                          << "" << QStringList{};
    }
    void listsFollowRangeAndBuyer() {
        QFETCH(bool, unpaid);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, buyer);
        QFETCH(QStringList, rows);
        TempStore t;
        addInvoices(t.store());
        const PaymentList list = unpaid ? PaymentList::Unpaid : PaymentList::Summary;
        // A previous run's rows do not stay.
        t->exec("insert into " + PaymentSummary::workTable(list) +
                "(cid,hcom,tje) "
                "values(99,'旧的',1)");
        // The brace triple is the from, to and buyer filter, in that order.
        const PaymentRows r = PaymentSummary::run(t.store(), list, {from, to, buyer});
        QVERIFY(r.ok());
        QCOMPARE(hcoms(r.rows), rows);
        // The work table holds exactly the returned rows, so the 旧的 row planted above was removed.
        QCOMPARE(workTable(t.store(), PaymentSummary::workTable(list)), rows);
        QCOMPARE(r.rows.columns(), (QStringList{"cid", "hcom", "tje"}));
    }

    void amountsAndKeysComeFromTheHeads() {
        TempStore t;
        addInvoices(t.store());
        PaymentRows r = PaymentSummary::run(t.store(), PaymentList::Unpaid, {});
        // The unpaid list starts with 2001 (200), then A-17 (300.5), as sorted by hcom.
        r.rows.first();
        QCOMPARE(r.rows.value("tje").toDouble(), 200.0);
        // cid is the invoice head's own key, not a new number.
        QCOMPARE(r.rows.value("cid").toLongLong(),
                 t->scalar("select cid from title where 发票号码='2001'").toLongLong());
        r.rows.next();
        QCOMPARE(r.rows.value("tje").toDouble(), 300.5);
    }

    // The retired work table of each list goes on its list's run, and only then.
    void retiredTablesAreDropped() {
        TempStore t;
        addInvoices(t.store());
        // Created in upper case. The check uses the same spelling, and on the server hasTable
        // lowers it to match the folded name.
        t->exec("create table QRY2 (a int)");
        t->exec("create table qry4 (a int)");
        // A Summary run drops only QRY2, so qry4 must still exist afterwards.
        PaymentSummary::run(t.store(), PaymentList::Summary, {});
        QVERIFY(!hasTable(t.store(), "QRY2"));
        QVERIFY(hasTable(t.store(), "qry4"));
        PaymentSummary::run(t.store(), PaymentList::Unpaid, {});
        QVERIFY(!hasTable(t.store(), "qry4"));
    }

    void aTextThatIsNoDateChangesNothing_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("named");
        // 三月 is no date at all; 2010-02-30 has the right shape but is no real day. The message
        // starts with the box's label and the typed text.
        QTest::newRow("from") << "三月"
                              << "2010-03-31"
                              << "“开票日期 从：”中的“三月”";
        QTest::newRow("to") << "2010-03-01"
                            << "2010-02-30"
                            << "“到：”中的“2010-02-30”";
    }
    void aTextThatIsNoDateChangesNothing() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, named);
        TempStore t;
        addInvoices(t.store());
        // A first good run fills qry1, so the failing run can be checked for leaving it alone.
        PaymentSummary::run(t.store(), PaymentList::Summary, {});
        // Recreates the retired table after the first run dropped it. A rejected date must fail
        // before any table is touched.
        t->exec("create table qry2 (a int)");
        const PaymentRows r = PaymentSummary::run(t.store(), PaymentList::Summary, {from, to, {}});
        QVERIFY(!r.ok());
        QVERIFY2(r.error.startsWith(named), qPrintable(r.error));
        QCOMPARE(workTable(t.store(), "qry1"), (QStringList{kStar, kOne50, kTwo, kA17}));
        QVERIFY(hasTable(t.store(), "qry2"));
    }

    // The work table is emptied, refilled and read back under the write lock: while another
    // workstation holds it, a run waits and then fails without touching the table; a run
    // that fails half-way leaves the last run's rows.
    void aRunIsOneTransaction() {
        TempStore t;
        addInvoices(t.store());
        PaymentSummary::run(t.store(), PaymentList::Summary, {});
        const QStringList before = workTable(t.store(), "qry1");
        {
            // A second connection on the same folder, holding its own write transaction while the
            // run is attempted.
            DataStore other(t.folder());
            Transaction held(other, true);
            other.exec("insert into qry1(cid,hcom,tje) values(7,'另一台',1)");
            // A short busy wait makes the blocked run give up quickly with DbError.
            t->setBusyWait(50);
            QVERIFY_THROWS_EXCEPTION(DbError,
                                     PaymentSummary::run(t.store(), PaymentList::Summary, {}));
        }
        // Neither the other connection's uncommitted 另一台 row nor anything from the blocked run
        // remains.
        QCOMPARE(workTable(t.store(), "qry1"), before);
        // Renaming the source table makes the run fail after it has started, inside its
        // transaction.
        t->exec("alter table title rename to title_old");
        QVERIFY_THROWS_EXCEPTION(DbError, PaymentSummary::run(t.store(), PaymentList::Summary, {}));
        QCOMPARE(workTable(t.store(), "qry1"), before);
        // The failed run must not leave its transaction open on the store.
        QVERIFY(!t->inTransaction());
    }

    // Through the window: a buyer chosen from the list and dates picked, then the summary
    // button; the preview shows the rows, the range and the total.
    void windowPrintsTheChosenList() {
        TempStore t;
        addInvoices(t.store());
        // The preview needs the report templates. The no-result test skips this because no preview
        // is expected.
        DataStore::installTemplates(t.folder());
        ScriptedDialogs d;
        // Messages go to the scripted dialogs, so d.shown records every box the window would show.
        ScopedDialogs scope(&d);
        Capture capture;
        TForm2 w(t.store());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The pickers default to the last 30 days, but the from text stays empty, so no range
        // applies until one is typed.
        QCOMPARE(w.fromPicker()->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(w.toPicker()->date(), QDate::currentDate());
        QVERIFY(w.fromEdit()->text().isEmpty());
        QCOMPARE(w.buyerBox()->count(), 4); // every buyer, then the three names
        QVERIFY(w.buyerBox()->itemText(0).isEmpty());
        const int buyer = w.buyerBox()->findText("甲影楼");
        QVERIFY(buyer > 0);

        // The buyer is chosen through the popup and Return, as a user would, rather than by
        // setting the index.
        w.buyerBox()->showPopup();
        QAbstractItemView *list = w.buyerBox()->view();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(buyer, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w.buyerBox()->currentText(), QString("甲影楼"));
        // The slash form is typed into the from box.
        QTest::keyClicks(w.fromEdit(), "2010/3/1");
        w.toPicker()->setFocus();
        w.toPicker()->setDate(QDate(2010, 4, 1)); // as the calendar writes a picked day
        QCOMPARE(w.toEdit()->text(), QString("2010-04-01"));

        QTest::mouseClick(w.summaryButton(), Qt::LeftButton);
        QCOMPARE(capture.previews, 1);
        const QStringList texts = capture.report.pages.value(0).texts();
        // 甲影楼 between 3-1 and 4-1 gives 2001 (200) and 150 (400), so the total is 600.00. The
        // 00123456 row is excluded by the buyer filter.
        QVERIFY2(texts.contains(kOne50) && texts.contains(kTwo), qPrintable(texts.join('|')));
        QVERIFY(!texts.contains(kStar));
        QVERIFY2(texts.join('|').contains("2010-03-01 至 2010-04-01"), qPrintable(texts.join('|')));
        QVERIFY(texts.contains("600.00"));

        // The unpaid list of the same choice has one row.
        QTest::mouseClick(w.unpaidButton(), Qt::LeftButton);
        QCOMPARE(capture.previews, 2);
        const QStringList unpaid = capture.report.pages.value(0).texts();
        QVERIFY(unpaid.contains(kTwo) && !unpaid.contains(kOne50));
        // A successful run shows no message box.
        QVERIFY(d.shown.isEmpty());
    }

    void windowSaysWhenNothingIsFound_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("message");
        QTest::newRow("no invoices") << "2011-01-01"
                                     << "没有记录";
        // Month 13 makes the text no date, so the window reports the box and the text instead of
        // running.
        QTest::newRow("no date") << "2011-13-01"
                                 << "“开票日期 从：”中的“2011-13-01”不是日期";
    }
    void windowSaysWhenNothingIsFound() {
        QFETCH(QString, from);
        QFETCH(QString, message);
        TempStore t;
        addInvoices(t.store());
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        Capture capture;
        TForm2 w(t.store());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyClicks(w.fromEdit(), from);
        QTest::keyClicks(w.toEdit(), "2011-12-31");
        QTest::mouseClick(w.summaryButton(), Qt::LeftButton);
        // Both cases end in exactly one 信息 box and no preview.
        QCOMPARE(capture.previews, 0);
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].caption, QString("信息"));
        QVERIFY2(d.shown[0].text.startsWith(message), qPrintable(d.shown[0].text));
        // The close button closes the window.
        QTest::mouseClick(w.closeButton(), Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // Without a range the printed range says so instead of an empty "至".
    void wholeRangePrintsAsSuch() {
        TempStore t;
        addInvoices(t.store());
        DataStore::installTemplates(t.folder());
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        Capture capture;
        TForm2 w(t.store());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.unpaidButton(), Qt::LeftButton);
        QCOMPARE(capture.previews, 1);
        const QStringList texts = capture.report.pages.value(0).texts();
        QVERIFY2(texts.contains("开票日期：全部"), qPrintable(texts.join('|')));
        QVERIFY(texts.contains("未收款发票表"));
        QVERIFY(texts.contains("500.50"));
    }
};

// QTEST_MAIN provides the application object that the widget tests need.
QTEST_MAIN(TestPaymentSummary)
#include "tst_paymentsummary.moc"
