/*
 * Drives delivery and purchase document numbering against a temporary store. It checks the
 * proposed next number, how issuing advances the counter kept in table djno, and how the number
 * format follows the mode, a custom prefix and the date. The Numbering helper wires
 * DocumentNumbering to its own mode, prefix and clock fields, so each test can change them between
 * calls; issue() mimics saving a note and then advancing. A scripted dialog double is installed
 * around each slot, so messages are recorded instead of shown. The last two slots open separate
 * connections on one folder to check that no number is handed out twice.
 */
#include "core/amounttext.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "settings/companyprofile.h"
#include "testsupport.h"

#include <QtTest>
#include <memory>
#include <set>
#include <thread>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// A numbering over store with a settable mode, custom prefix and date.
struct Numbering {
    // The lambdas capture this, so a Numbering must stay where it was built. Each source reads its
    // field at call time, which lets a test change mode, custom or today between calls.
    Numbering(DataStore &store, DocumentNumbering::Kind kind = DocumentNumbering::Kind::Delivery)
        : n(store, kind), store(store) {
        n.setModeSource([this] { return mode; });
        n.setCustomPrefixSource([this] { return custom; });
        n.setClock([this] { return today; });
    }
    // Stores a delivery note with number no dated day (today by default).
    void storeNote(const QString &no, QDate day = {}) {
        // The date is stored twice: as DateText in 日期 and as a QDate in 日期2. A default, invalid
        // day falls back to today.
        store.exec("insert into shd(送货单号,日期,日期2) values(:no,:d,:d2)",
                   {{"no", no},
                    {"d", DateText(day.isValid() ? day : today)},
                    {"d2", day.isValid() ? day : today}});
    }
    void storePurchase(const QString &no, QDate day = {}) {
        store.exec("insert into purm(单据编号,日期) values(:no,:d)",
                   {{"no", no}, {"d", day.isValid() ? day : today}});
    }
    // Stores the proposed number as a note and advances, as issuing a note does.
    QString issue(const QString &proposal) {
        storeNote(proposal);
        return n.AdvanceNumber().value_or(QString("<none>"));
    }
    // Reads the delivery sequence in 送货单号 of djno; the purchase test shows this column stays at 1
    // while purchases advance.
    qint64 counter() { return store.scalar("select 送货单号 from djno").toLongLong(); }

    DocumentNumbering n;
    DataStore &store;
    // Monthly mode gives yyyyMM plus a four-digit counter, so 7 March 2010 starts at 2010030001.
    QString mode = CompanyProfile::monthlyMode();
    QString custom;
    QDate today{2010, 3, 7};
};

} // namespace

class TestDocumentNumbering : public QObject {
    Q_OBJECT
private slots:
    void init() { Dialogs::install(&m_dialogs); }
    // Clearing the recorded dialogs lets checks such as shown.size() == 1 start from nothing in
    // every slot.
    void cleanup() {
        Dialogs::install(nullptr);
        m_dialogs.clear();
    }

    void monthlyNumbersContinueAcrossDays() {
        TempStore t;
        Numbering num(t.store());
        QString shown;
        num.n.setDisplay([&](const QString &s) { shown = s; });
        // 201003 plus counter 0001. ShowNextNumber also pushes the same text to the display
        // callback.
        QCOMPARE(num.n.ShowNextNumber(), QString("2010030001"));
        QCOMPARE(shown, QString("2010030001"));
        QCOMPARE(num.issue("2010030001"), QString("2010030002"));
        QCOMPARE(num.issue("2010030002"), QString("2010030003"));
        num.today = QDate(2010, 3, 8); // a day without notes: the counter goes on
        QCOMPARE(num.n.ShowNextNumber(), QString("2010030003"));
        QCOMPARE(num.issue("2010030003"), QString("2010030004"));
        // A new month restarts the counter at 0001.
        num.today = QDate(2010, 4, 1);
        QCOMPARE(num.n.ShowNextNumber(), QString("2010040001"));
    }

    void dailyNumbersRestartEachDay() {
        TempStore t;
        Numbering num(t.store());
        num.mode = CompanyProfile::dailyMode();
        // Daily mode adds the day, 20100307 + 0001, and one issue leaves the counter at 2.
        QCOMPARE(num.n.ShowNextNumber(), QString("201003070001"));
        QCOMPARE(num.issue("201003070001"), QString("201003070002"));
        QCOMPARE(num.counter(), 2);
        num.today = QDate(2010, 3, 8);
        QCOMPARE(num.n.ShowNextNumber(), QString("201003080001"));
    }

    void customPrefix_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("prefix") << "自定格式"
                                << "SH-"
                                << "SH-0001"
                                << "SH-0002";
        QTest::newRow("empty prefix") << "自定格式"
                                      << ""
                                      << "0001"
                                      << "0002";
        // The prefix is trimmed, so " A " gives A0001. With an empty mode the custom prefix is
        // still used, as the next row shows with X0001.
        QTest::newRow("blanks around prefix") << "自定格式"
                                              << " A "
                                              << "A0001"
                                              << "A0002";
        QTest::newRow("mode not set") << ""
                                      << "X"
                                      << "X0001"
                                      << "X0002";
    }

    void customPrefix() {
        QFETCH(QString, mode);
        QFETCH(QString, custom);
        QFETCH(QString, first);
        QFETCH(QString, second);
        TempStore t;
        Numbering num(t.store());
        num.mode = mode;
        num.custom = custom;
        QCOMPARE(num.n.ShowNextNumber(), first);
        QCOMPARE(num.issue(first), second);
    }

    void changedCustomPrefixRestartsTheCounter() {
        TempStore t;
        Numbering num(t.store());
        num.mode = CompanyProfile::customMode();
        num.custom = "A";
        QCOMPARE(num.n.ShowNextNumber(), QString("A0001"));
        QCOMPARE(num.issue("A0001"), QString("A0002"));
        // A different prefix restarts the counter at 0001 instead of continuing at 0002.
        num.custom = "B";
        QCOMPARE(num.n.ShowNextNumber(), QString("B0001"));
    }

    void switchingToDailyMidMonthRestarts() {
        TempStore t;
        Numbering num(t.store());
        num.today = QDate(2010, 3, 1);
        QCOMPARE(num.n.ShowNextNumber(), QString("2010030001"));
        QCOMPARE(num.issue("2010030001"), QString("2010030002"));
        num.today = QDate(2010, 3, 15);
        QCOMPARE(num.issue("2010030002"), QString("2010030003"));
        num.mode = CompanyProfile::dailyMode();
        // Switching to daily restarts at 0001 for the day, although the monthly counter had
        // reached 3.
        QCOMPARE(num.n.ShowNextNumber(), QString("201003150001"));
        QCOMPARE(num.issue("201003150001"), QString("201003150002"));
    }

    void sequenceWidth_data() {
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("number");
        QTest::newRow("1st") << 1 << "2010030001";
        QTest::newRow("10th") << 10 << "2010030010";
        QTest::newRow("100th") << 100 << "2010030100";
        QTest::newRow("1000th") << 1000 << "2010031000";
        QTest::newRow("9999th") << 9999 << "2010039999";
        // The counter is padded to four digits. At 10000 it widens to five digits instead of
        // wrapping, which gives an eleven-digit number.
        QTest::newRow("10000th") << 10000 << "20100310000";
    }

    void sequenceWidth() {
        QFETCH(int, counter);
        QFETCH(QString, number);
        TempStore t;
        // Seeds the counter row with month '201003', so the counter counts as belonging to the
        // clock's month.
        t->exec("update djno set 送货单日期='201003', 送货单号=:n", {{"n", counter}});
        Numbering num(t.store());
        QCOMPARE(num.n.ShowNextNumber(), number);
    }

    void numbersGoOnPastNineThousandNineHundredNinetyNine() {
        TempStore t;
        t->exec("update djno set 送货单日期='201003', 送货单号=9998");
        Numbering num(t.store());
        QCOMPARE(num.issue("2010039998"), QString("2010039999"));
        QCOMPARE(num.issue("2010039999"), QString("20100310000"));
        QCOMPARE(num.issue("20100310000"), QString("20100310001"));
        QCOMPARE(num.issue("20100310001"), QString("20100310002"));
    }

    void typedNumberMovesTheCounterOn() {
        TempStore t;
        Numbering num(t.store());
        QCOMPARE(num.n.ShowNextNumber(), QString("2010030001"));
        QCOMPARE(num.issue("2010030001"), QString("2010030002"));
        // The operator overwrote the proposal with a number of their own.
        QCOMPARE(num.issue("2010030050"), QString("2010030051"));
        // 51 is the typed sequence 50 plus one, well above the counter's own 3.
        QCOMPARE(num.counter(), 51);
    }

    void counterIsNeverMovedBack() {
        TempStore t;
        Numbering num(t.store());
        num.today = QDate(2010, 3, 6);
        QCOMPARE(num.n.ShowNextNumber(), QString("2010030001"));
        for (int i = 1; i <= 10; ++i)
            num.issue(QStringLiteral("201003%1").arg(i, 4, 10, QChar('0')));
        // The ten notes 0001 to 0010 leave the counter at 11. The typed 0000 is lower, so the
        // counter only steps on to 12.
        num.today = QDate(2010, 3, 7);
        // A lower number typed today must not bring back numbers used yesterday.
        QCOMPARE(num.issue("2010030000"), QString("2010030012"));
    }

    void noteOfAnotherDayIsNotResynchronised() {
        TempStore t;
        Numbering num(t.store());
        QCOMPARE(num.n.ShowNextNumber(), QString("2010030001"));
        QCOMPARE(num.issue("2010030001"), QString("2010030002"));
        // A higher number dated yesterday does not lift the proposal or the counter, which stay at
        // 0002 and 2.
        num.storeNote("2010030090", QDate(2010, 3, 6));
        QCOMPARE(num.n.ShowNextNumber(), QString("2010030002"));
        QCOMPARE(num.counter(), 2);
    }

    void typedNumberWithoutDigitsLeavesTheCounter() {
        TempStore t;
        Numbering num(t.store());
        QCOMPARE(num.n.ShowNextNumber(), QString("2010030001"));
        QCOMPARE(num.issue("2010030001"), QString("2010030002"));
        // A number containing letters makes ShowNextNumber give nullopt and show one 信息 message
        // that names the number.
        num.storeNote("NO.2010-ABCD");
        QCOMPARE(num.n.ShowNextNumber(), std::nullopt);
        QCOMPARE(num.counter(), 2);
        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(m_dialogs.shown[0].caption, QString("信息"));
        QVERIFY(m_dialogs.lastText().contains("NO.2010-ABCD"));

        // The display is not touched: the box keeps its text.
        bool displayed = false;
        num.n.setDisplay([&](const QString &) { displayed = true; });
        QCOMPARE(num.n.AdvanceNumber(), std::nullopt);
        QVERIFY(!displayed);
        QCOMPARE(num.counter(), 3); // the stored note is counted all the same
    }

    void shortTypedNumberCountsWhole() {
        TempStore t;
        Numbering num(t.store());
        num.mode = CompanyProfile::customMode();
        QCOMPARE(num.n.ShowNextNumber(), QString("0001"));
        // The typed 77 is taken as a whole number, so the next number is 78, padded to 0078.
        QCOMPARE(num.issue("77"), QString("0078"));
    }

    void purchaseNumbers() {
        TempStore t;
        Numbering num(t.store(), DocumentNumbering::Kind::Purchase);
        num.mode = CompanyProfile::dailyMode(); // not used by purchases
        // Purchases call AdvanceNumber directly, carry the JH prefix and keep their month in
        // 进仓单日期; the daily mode set above has no effect on them.
        QCOMPARE(num.n.AdvanceNumber(), QString("JH2010030001"));
        num.storePurchase("JH2010030001");
        QCOMPARE(num.n.AdvanceNumber(), QString("JH2010030002"));
        num.storePurchase("JH2010030002");
        QCOMPARE(num.n.AdvanceNumber(), QString("JH2010030003"));
        num.storePurchase("JH2010030020"); // typed by hand
        // The hand-typed 0020 lifts the next number to 0021.
        QCOMPARE(num.n.AdvanceNumber(), QString("JH2010030021"));
        QCOMPARE(t->scalar("select 进仓单日期 from djno").toString(), QString("201003"));
        // The delivery counter is not touched.
        QCOMPARE(t->scalar("select 送货单号 from djno").toInt(), 1);

        num.today = QDate(2010, 4, 2);
        // April restarts at 0001. Two advances in a row with no stored purchase between them still
        // give two different numbers.
        QCOMPARE(num.n.AdvanceNumber(), QString("JH2010040001"));
        QCOMPARE(num.n.AdvanceNumber(), QString("JH2010040002"));
    }

    void missingCounterRowIsCreated() {
        TempStore t;
        // ShowNextNumber has to recreate the counter row, and exactly one row.
        t->exec("delete from djno");
        Numbering num(t.store());
        QCOMPARE(num.n.ShowNextNumber(), QString("2010030001"));
        QCOMPARE(t->scalar("select count(*) from djno").toInt(), 1);
        QCOMPARE(num.issue("2010030001"), QString("2010030002"));
    }

    void storedModeIsReadFromTheCompanyRow() {
        TempStore t;
        // No mode source is set, so the mode is read from the 销货单位 row where 本公司=1. The
        // twelve-digit result shows that the stored text selects daily numbering.
        CompanyProfile::create(t.store(), {"影楼", {}, {}, {}, {}, {}, {}, {}, {}, {}});
        t->exec("update 销货单位 set 月天格式='每天从1开始' where 本公司=1");
        DocumentNumbering n(t.store());
        n.setClock([] { return QDate(2010, 3, 7); });
        QCOMPARE(n.ShowNextNumber(), QString("201003070001"));
    }

    void twoProgramsTakingTurnsNeverShareANumber() {
        TempStore t;
        // A second connection on the same folder. Each program sees the notes the other stored,
        // and the set rejects any repeated number.
        DataStore other(t.folder());
        Numbering a(t.store());
        Numbering b(other);
        QString na = a.n.ShowNextNumber().value();
        QString nb;
        std::set<QString> seen;
        for (int i = 0; i < 20; ++i) {
            QVERIFY2(seen.insert(na).second, qPrintable(na));
            na = a.issue(na);
            nb = b.n.AdvanceNumber().value();
            QVERIFY2(seen.insert(nb).second, qPrintable(nb));
            b.storeNote(nb);
        }
    }

    void twoProgramsAdvancingAtOnceNeverShareANumber() {
        TempStore t;
        const QString folder = t.folder();
        constexpr int perProgram = 40;
        QStringList got[2];
        auto run = [&](int which) {
            DataStore store(folder);
            Numbering num(store);
            for (int i = 0; i < perProgram; ++i) {
                // value_or(QString()) turns a failed advance into an empty number, which the last
                // check catches.
                const QString no = num.n.AdvanceNumber().value_or(QString());
                got[which] << no;
                num.storeNote(no);
            }
        };
        // Each thread opens its own DataStore, so both advance the counter in one file at the same
        // time.
        std::thread first(run, 0);
        std::thread second(run, 1);
        first.join();
        second.join();
        std::set<QString> all;
        for (const QStringList &l : got)
            for (const QString &no : l)
                QVERIFY2(all.insert(no).second, qPrintable(no));
        // Two threads of 40 numbers each must give 80 distinct numbers.
        QCOMPARE(int(all.size()), 2 * perProgram);
        QVERIFY(!all.count(QString()));
    }

private:
    // Shared by every slot; init installs it and cleanup uninstalls and clears it.
    ScriptedDialogs m_dialogs;
};

QTEST_GUILESS_MAIN(TestDocumentNumbering)
#include "tst_documentnumbering.moc"
