// Two workstations on one data folder: a note number belongs to one note, a note's deletion
// takes only its own lines, and a workstation that finds the database busy stores nothing and
// says so. Each workstation is a connection of its own on the same file.

#include "core/amounttext.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "data/dataset.h"
#include "data/datastore.h"
#include "data/schema.h"
#include "data/servernotices.h"
#include "delivery/recordspage.h"
#include "delivery/notestatus.h"
#include "delivery/notestore.h"
#include "settings/companyprofile.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace zentavo;

namespace {

const QDate kToday(2026, 12, 12);

// One workstation: its own connection, numbering and note store, issuing for one customer.
struct Workstation {
    std::unique_ptr<DataStore> store;
    std::unique_ptr<DocumentNumbering> numbering;
    std::unique_ptr<NoteStore> notes;
    QString customer;

    Workstation(const QString &folder, const QString &customerName) : customer(customerName) {
        store = std::make_unique<DataStore>(folder);
        numbering = std::make_unique<DocumentNumbering>(*store);
        numbering->setModeSource([] { return CompanyProfile::monthlyMode(); });
        numbering->setClock([] { return kToday; });
        notes = std::make_unique<NoteStore>(*store);
        notes->setClock([] { return QDateTime(kToday, QTime(9, 0)); });
        if (store->scalar("select count(*) from cust where 客户名称=:c", {{"c", customer}})
                .toInt() == 0)
            store->exec("insert into cust(fatherId,客户名称) values(0,:c)", {{"c", customer}});
        for (double amount : {10.0, 20.0})
            store->exec(
                "insert into cust_sp(psid,客户名称,名称,数量,金额) values(1,:c,'相册',1,:je)",
                {{"c", customer}, {"je", amount}});
    }
    // Issues the note with the number box holding `number`.
    NoteStore::Result issueAs(const QString &number) {
        NoteHeader h;
        h.number = number;
        h.dateText = DateText(kToday);
        h.customerName = customer;
        return notes->Issue(h, NoteStore::unprintedStatus(), 30, {}, *numbering);
    }
    // Issues the note with the number box holding the proposal.
    NoteStore::Result issue() { return issueAs(numbering->lastProposal()); }
    qint64 count(const QString &sql, const SqlParams &p = {}) {
        return store->scalar(sql, p).toLongLong();
    }
};

// Two workstations on a new database of the test server in the server run (on the file
// otherwise); the database is dropped after both have closed.
struct ServerStations {
    QTemporaryDir dir;
    struct Database {
        QString name;
        ~Database() {
            if (name.isEmpty())
                return;
            try {
                DataStore::dropServerDatabase(test::maintenanceConnection(), name);
            } catch (const DbError &e) {
                qWarning("%s", e.what());
            }
        }
    } database{test::serverEngine() ? test::useNewServerDatabase(dir.path()) : QString()};
    Workstation a{dir.path(), QStringLiteral("甲影楼")};
    Workstation b{dir.path(), QStringLiteral("乙影楼")};
    ServerStations() { CurrentUser::set({"小王", "wang", "操作"}); }
};

struct TwoStations {
    QTemporaryDir dir;
    Workstation a{dir.path(), QStringLiteral("甲影楼")};
    Workstation b{dir.path(), QStringLiteral("乙影楼")};
    TwoStations() { CurrentUser::set({"小王", "wang", "操作"}); }
};

// A file of the previous version holding `numbers` as notes, each with one line of its
// customer; returns the folder's path.
void writePreviousVersion(const QString &folder, const QList<std::pair<QString, QString>> &notes) {
    DataStore s(folder);
    s.exec("drop index ux_shd_no");
    for (const auto &[number, customer] : notes) {
        s.exec("insert into shd(送货单号,客户名称,状态) values(:no,:c,'未打印')",
               {{"no", number}, {"c", customer}});
        s.exec("insert into shdsp(id,送货单号,客户名称,名称) values(1,:no,:c,'相册')",
               {{"no", number}, {"c", customer}});
    }
    s.exec(QStringLiteral("PRAGMA user_version=%1").arg(schema::currentVersion() - 1));
}

} // namespace

class TestSharedNumbers : public QObject {
    Q_OBJECT
private slots:
    void proposalTakenMeanwhileGetsNextFreeNumber() {
        TwoStations s;
        QCOMPARE(s.a.numbering->ShowNextNumber(), std::optional<QString>("2026120001"));
        QCOMPARE(s.b.numbering->ShowNextNumber(), std::optional<QString>("2026120001"));

        const NoteStore::Result first = s.a.issue();
        QCOMPARE(first.outcome, NoteStore::Outcome::Stored);
        QCOMPARE(first.number, QString("2026120001"));
        QCOMPARE(first.message, QString());

        const NoteStore::Result second = s.b.issue();
        QCOMPARE(second.outcome, NoteStore::Outcome::Stored);
        QCOMPARE(second.number, QString("2026120002"));
        QCOMPARE(second.message, QString("送货单号已被占用，本单号改为 2026120002"));
        QCOMPARE(second.nextNumber, std::optional<QString>("2026120003"));
        QCOMPARE(*s.a.numbering->ShowNextNumber(), QString("2026120003"));

        // Each note lists its own lines and nothing else.
        const QString lines = "select count(*) from shdsp where 送货单号=:no and 客户名称=:c";
        QCOMPARE(s.a.count("select count(*) from shd where 送货单号='2026120001'"), 1);
        QCOMPARE(s.a.count(lines, {{"no", "2026120001"}, {"c", "甲影楼"}}), 2);
        QCOMPARE(s.a.count(lines, {{"no", "2026120002"}, {"c", "乙影楼"}}), 2);
        QCOMPARE(s.a.count("select count(*) from shdsp"), 4);
    }

    void typedNumberThatExistsIsRefused_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("same text") << "2026120001"
                                   << "2026120001";
        QTest::newRow("other letter case") << "ab-7"
                                           << "AB-7";
        QTest::newRow("empty box") << ""
                                   << "";
    }
    void typedNumberThatExistsIsRefused() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        TwoStations s;
        s.a.numbering->ShowNextNumber();
        QCOMPARE(s.a.issueAs(stored).outcome, NoteStore::Outcome::Stored);
        s.b.numbering->ShowNextNumber();
        const qint64 counter = s.b.count("select 送货单号 from djno");

        const NoteStore::Result r = s.b.issueAs(typed);
        QCOMPARE(r.outcome, NoteStore::Outcome::NumberTaken);
        QCOMPARE(r.message, NoteStore::numberTakenMessage(typed));
        QCOMPARE(s.b.count("select count(*) from shd"), 1);
        QCOMPARE(s.b.count("select count(*) from shdsp"), 2);
        QCOMPARE(s.b.count("select 送货单号 from djno"), counter);
    }

    // Another workstation holds the write lock: after the wait, nothing is stored, the message
    // says so, and the same issue succeeds once the lock is free.
    void busyDatabaseStoresNothingAndSaysSo() {
        TwoStations s;
        QList<bool> indicator;
        DataStore::setBusyIndicator([&indicator](bool waiting) { indicator << waiting; });
        s.b.store->setBusyWait(300);
        s.b.numbering->ShowNextNumber();
        {
            Transaction held(*s.a.store, true);
            const NoteStore::Result r = s.b.issue();
            QCOMPARE(r.outcome, NoteStore::Outcome::Busy);
            QCOMPARE(r.message, DataStore::busyMessage());
            QVERIFY(r.message.contains(QStringLiteral("没有保存任何数据")));
        }
        QCOMPARE(indicator, (QList<bool>{true, false}));
        QCOMPARE(s.b.count("select count(*) from shd"), 0);
        QCOMPARE(s.b.issue().outcome, NoteStore::Outcome::Stored);
        DataStore::setBusyIndicator(nullptr);
    }

    // A file of the previous version gets the unique index when no number is shared; one
    // holding shared numbers keeps its notes as they are until none is shared.
    // On a database server a stored note is announced to the other workstations (not to
    // its own), once it is committed; a refused one is not.
    void issuedNoteIsAnnouncedToOtherWorkstations() {
        ServerStations s;
        if (!s.a.store->isServer())
            QSKIP("notices pass between workstations on a database server");
        s.a.store->listen(NoteStore::issuedChannel());
        s.b.store->listen(NoteStore::issuedChannel());
        QSignalSpy own(s.a.store->notices(), &ServerNotices::notice);
        QSignalSpy heard(s.b.store->notices(), &ServerNotices::notice);
        const NoteStore::Result first = s.a.issue();
        QCOMPARE(first.outcome, NoteStore::Outcome::Stored);
        QTRY_COMPARE(heard.count(), 1);
        QCOMPARE(heard[0][0].toString(), NoteStore::issuedChannel());
        QCOMPARE(heard[0][1].toString(), first.number);
        // The same number typed again is refused and rolled back: nothing is announced.
        QCOMPARE(s.a.issueAs(first.number).outcome, NoteStore::Outcome::NumberTaken);
        s.b.count("select 1"); // a statement of b's own reads anything waiting for it
        QTest::qWait(200);
        QCOMPARE(heard.count(), 1);
        QCOMPARE(own.count(), 0);
    }

    // A workstation whose connection the server closed while it was idle connects again at
    // its next statement and hears notices again; one that lost it inside a transaction is
    // told so and does not go on outside it.
    void noticesResumeAfterLostConnection() {
        ServerStations s;
        if (!s.a.store->isServer())
            QSKIP("notices pass between workstations on a database server");
        s.b.store->listen(NoteStore::issuedChannel());
        QSignalSpy heard(s.b.store->notices(), &ServerNotices::notice);
        const auto closeB = [&s] {
            QCOMPARE(s.a.count("select count(pg_terminate_backend(pid)) from pg_stat_activity "
                               "where datname=current_database() and pid<>pg_backend_pid()"),
                     1);
            QTest::qWait(100); // b's socket reads closed
        };
        closeB();
        QCOMPARE(s.b.count("select count(*) from shd"), 0);
        QCOMPARE(s.a.issue().outcome, NoteStore::Outcome::Stored);
        QTRY_COMPARE(heard.count(), 1);

        {
            Transaction t(*s.b.store);
            s.b.store->exec("insert into cust(fatherId,客户名称) values(0,'丙影楼')");
            closeB();
            QVERIFY_THROWS_EXCEPTION(DbError, s.b.store->exec("insert into cust(fatherId,客户名称) values(0,'丁影楼')"));
        }
        QCOMPARE(s.b.count("select count(*) from cust where 客户名称 in ('丙影楼','丁影楼')"), 0);
        QCOMPARE(s.a.issue().outcome, NoteStore::Outcome::Stored);
        QTRY_COMPARE(heard.count(), 2);
    }

    // The records page of one workstation lists a note the other issues, without a search
    // typed there.
    void recordsPageShowsNoteIssuedElsewhere() {
        ServerStations s;
        if (!s.a.store->isServer())
            QSKIP("notices pass between workstations on a database server");
        DataSet notes(*s.b.store, "select * from shd order by 日期 desc,送货单号 desc");
        DataSet lines(*s.b.store, "select * from shdsp where 送货单号=:送货单号 order by id ");
        lines.setMaster(&notes);
        notes.open();
        lines.open();
        RecordsPage page(notes, lines);
        page.search();
        QCOMPARE(notes.rowCount(), 0);
        const NoteStore::Result issued = s.a.issue();
        QCOMPARE(issued.outcome, NoteStore::Outcome::Stored);
        QTRY_COMPARE(notes.rowCount(), 1);
        QCOMPARE(notes.valueAt(0, "送货单号").toString(), issued.number);
    }

    void upgradeMakesNumbersUnique() {
        QTemporaryDir dir;
        writePreviousVersion(dir.path(), {{"0001", "甲影楼"}, {"0002", "乙影楼"}});
        DataStore s(dir.path());
        QCOMPARE(s.schemaVersion(), schema::currentVersion());
        QVERIFY(s.sharedNoteNumbers().isEmpty());
        QVERIFY_THROWS_EXCEPTION(DbError, s.exec("insert into shd(送货单号) values('0001')"));
    }
    void upgradeKeepsSharedNumbersUntilResolved() {
        QTemporaryDir dir;
        writePreviousVersion(dir.path(), {{"0001", "甲影楼"},
                                          {"0001", "乙影楼"},
                                          {"0002", "甲影楼"},
                                          {"0003", "甲影楼"},
                                          {"0003", "甲影楼"}});
        {
            DataStore s(dir.path());
            QCOMPARE(s.schemaVersion(), schema::currentVersion());
            QCOMPARE(s.sharedNoteNumbers(), (QStringList{"0001", "0003"}));
            QCOMPARE(s.scalar("select count(*) from shd").toInt(), 5);
            QCOMPARE(s.scalar("select count(*) from shdsp").toInt(), 5);
            QVERIFY(NoteStore::sharedNumbersNotice(s.sharedNoteNumbers()).contains("0001、0003"));
            s.exec("delete from shd where rowid in (select max(rowid) from shd group by 送货单号 "
                   "having count(*)>1)");
        }
        DataStore again(dir.path());
        QVERIFY(again.sharedNoteNumbers().isEmpty());
        QVERIFY_THROWS_EXCEPTION(DbError, again.exec("insert into shd(送货单号) values('0002')"));
    }

    // On a file from before, two notes may still share a number: deleting one takes only the
    // lines its customer tells apart as its own, never the other note's.
    void deletingANoteTakesOnlyItsOwnLines_data() {
        QTest::addColumn<QString>("otherCustomer");
        QTest::addColumn<int>("linesLeft");
        // Lines of one customer under one shared number cannot be told apart: they stay.
        QTest::newRow("other customer") << "乙影楼" << 1;
        QTest::newRow("same customer") << "甲影楼" << 2;
    }
    void deletingANoteTakesOnlyItsOwnLines() {
        QFETCH(QString, otherCustomer);
        QFETCH(int, linesLeft);
        QTemporaryDir dir;
        writePreviousVersion(dir.path(),
                             {{"0001", otherCustomer}, {"0001", "甲影楼"}, {"0002", "甲影楼"}});
        DataStore store(dir.path());
        ScriptedDialogs dialogs;
        ScopedDialogs scoped(&dialogs);
        CurrentUser::set({"王经理", "wang", "管理"});
        DataSet notes(store, "select * from shd order by 日期 desc,送货单号 desc");
        DataSet lines(store, "select * from shdsp where 送货单号=:送货单号 order by id ");
        lines.setMaster(&notes);
        notes.open();
        NoteStatus status(notes, lines);
        QVERIFY(notes.locate("送货单号", "0001"));
        while (notes.text("客户名称") != "甲影楼" || notes.text("送货单号") != "0001")
            notes.next();
        dialogs.answers << DlgResult::Yes;
        QVERIFY(status.deleteNote());
        QCOMPARE(store.scalar("select count(*) from shd where 送货单号='0001'").toInt(), 1);
        QCOMPARE(store.scalar("select count(*) from shdsp where 送货单号='0001'").toInt(),
                 linesLeft);
        QCOMPARE(store
                     .scalar("select count(*) from shdsp where 送货单号='0001' and 客户名称=:c",
                             {{"c", otherCustomer}})
                     .toInt(),
                 linesLeft);

        // A number of its own: the note goes with all its lines.
        QVERIFY(notes.locate("送货单号", "0002"));
        dialogs.answers << DlgResult::Yes;
        QVERIFY(status.deleteNote());
        QCOMPARE(store.scalar("select count(*) from shdsp where 送货单号='0002'").toInt(), 0);
    }
};

QTEST_MAIN(TestSharedNumbers)
#include "tst_sharednumbers.moc"
