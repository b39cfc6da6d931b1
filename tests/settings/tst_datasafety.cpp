/*
 * Tests the backup and restore entries of DataSafety, and the daily copies made by backup. Every
 * dialog goes through ScriptedDialogs. A test queues the folders or files that file dialogs will
 * return and the answers to questions, then reads back the texts and captions that were shown.
 * init installs a fresh script and a manager user before each slot, and cleanup removes the
 * script. The slots cover a full round trip, the server case, restores refused for unsound files,
 * the permission check, and daily copies kept to a fixed number while another connection writes.
 */
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "data/backup.h"
#include "data/datastore.h"
#include "settings/datasafety.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

void addNote(DataStore &s, const QString &number)
{
    // The note gets a header in shd and a line in shdsp under the same number, so a restore can be
    // checked on both tables.
    s.exec("insert into shd(送货单号,客户名称,总金额) values(:n,'金色影楼',10)", {{"n", number}});
    s.exec("insert into shdsp(送货单号,名称,金额) values(:n,'相册',10)", {{"n", number}});
}

// Only headers are counted; line counts are checked separately where they matter.
int notes(DataStore &s) { return s.scalar("select count(*) from shd").toInt(); }

void setUser(const QString &permission)
{
    // Only Permission differs between calls. init uses 管理, and onlyManagers shows that 财务 and 操作
    // are refused.
    CurrentUser u;
    u.UserName = u.LoginName = QStringLiteral("A");
    u.Permission = permission;
    CurrentUser::set(u);
}

} // namespace

class TestDataSafety : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fresh script per slot keeps queued files and answers from leaking into the next test.
        m_dialogs = ScriptedDialogs();
        Dialogs::install(&m_dialogs);
        setUser(QStringLiteral("管理"));
    }
    // Uninstalled so that nothing after the slot reads this test's script.
    void cleanup() { Dialogs::install(nullptr); }

    // A backup is a checked copy with the templates; putting it back brings the notes of that
    // moment back and keeps what stood before as a safety copy.
    void backupAndRestoreRoundTrip()
    {
        TempStore t;
        // The templates are installed so the backup has report files to copy; 送货单.fr3 is checked
        // below.
        DataStore::installTemplates(t.folder());
        addNote(t.store(), "2026120001");
        QTemporaryDir target;
        // The first folder dialog returns this path as the backup target.
        m_dialogs.files = {target.path()};
        // A fixed time gives a predictable folder: 2026-12-13 09:30:05 becomes
        // Zentavo备份_20261213_093005.
        const QDateTime when(QDate(2026, 12, 13), QTime(9, 30, 5));
        const QString folder = DataSafety(t.store()).backUp(when);
        QCOMPARE(folder, QDir(target.path()).filePath("Zentavo备份_20261213_093005"));
        const QString copy = QDir(folder).filePath("trfp.db");
        QCOMPARE(backup::inspect(copy).notes, 1);
        QVERIFY(QFileInfo::exists(QDir(folder).filePath("送货单.fr3")));
        // The final message reports how many notes the copy holds.
        QVERIFY(m_dialogs.lastText().contains("共 1 张送货单"));

        // A second note after the backup means a successful restore must bring the count back from
        // 2 to 1.
        addNote(t.store(), "2026120002");
        m_dialogs.clear();
        m_dialogs.files = {copy};
        m_dialogs.answers = {DlgResult::Yes};
        QVERIFY(DataSafety(t.store()).restore(when));
        // The second dialog shown, captioned 数据恢复, reports the note count of the chosen copy.
        QCOMPARE(m_dialogs.shown[1].caption, QString("数据恢复"));
        QVERIFY(m_dialogs.shown[1].text.contains("送货单：1 张"));
        QCOMPARE(notes(t.store()), 1);
        t.reopen(); // as the program does after a restore
        QCOMPARE(notes(t.store()), 1);
        // Lines come back too, not only headers.
        QCOMPARE(t->scalar("select count(*) from shdsp").toInt(), 1);
        // The data that stood before the restore is kept under backup/ with the same timestamp,
        // and it holds both notes.
        const QString safety =
            QDir(t.folder()).filePath("backup/恢复前_20261213_093005.db");
        QCOMPARE(backup::inspect(safety).notes, 2);
    }

    // On a database server both entries say how the server's own tools back up and restore,
    // and ask for no folder or file.
    void serverBackupIsTheServersJob()
    {
        // The slot needs a running server, so it is skipped without one.
        if (test::testServer().isEmpty())
            QSKIP("no test database server (scripts/test.sh starts one)");
        QTemporaryDir folder;
        test::useNewServerDatabase(folder.path());
        DataStore store(folder.path());
        QVERIFY(store.isServer());
        // On a server, backUp returns an empty path and restore returns false. The two dialogs
        // only point to pg_dump and pg_restore, and no .db file is written into the folder.
        QVERIFY(DataSafety(store).backUp().isEmpty());
        QVERIFY(!DataSafety(store).restore());
        QCOMPARE(m_dialogs.shown.size(), 2);
        QVERIFY(m_dialogs.shown[0].text.contains("pg_dump"));
        QVERIFY(m_dialogs.shown[1].text.contains("pg_restore"));
        QCOMPARE(m_dialogs.shown[1].caption, QString("数据恢复"));
        QVERIFY(QDir(folder.path()).entryList({"*.db"}, QDir::Files).isEmpty());
    }

    // Answering No, or a file that is not a sound copy of ours, changes nothing.
    void refusedRestoreChangesNothing_data()
    {
        // Each row names one way a restore must be declined.
        QTest::addColumn<QString>("kind");
        QTest::newRow("answered No") << "no";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("text file") << "text";
        QTest::newRow("other program's database") << "foreign";
        QTest::newRow("damaged copy") << "damaged";
        QTest::newRow("newer version") << "newer";
    }
    void refusedRestoreChangesNothing()
    {
        QFETCH(QString, kind);
        TempStore t;
        addNote(t.store(), "2026120001");
        TempStore other;
        // The copy holds two notes against the current one, so a wrongly accepted restore would
        // show up as a count of 2.
        addNote(other.store(), "A1");
        addNote(other.store(), "A2");
        QTemporaryDir dir;
        QString file = dir.filePath("copy.db");
        // A sound copy is made first; every row except "no" then spoils it.
        backup::copyTo(other.store(), file);
        if (kind == "empty" || kind == "text") {
            QFile f(file);
            // Truncate empties the file; for "text", a few CSV lines are then written in.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (kind == "text")
                f.write("送货单号,客户名称\n2026120001,金色影楼\n");
        } else if (kind == "foreign") {
            // One of ours made someone else's.
            QVERIFY(QDir(dir.path()).mkpath("f"));
            // Copied as trfp.db into its own folder so DataStore opens it by folder. Dropping
            // shdsp and adding another table makes its table set differ from ours.
            QVERIFY(QFile::copy(file, dir.filePath("f/trfp.db")));
            file = dir.filePath("f/trfp.db");
            DataStore foreign(dir.filePath("f"));
            foreign.exec("drop table shdsp");
            foreign.exec("create table notes(id integer)");
        } else if (kind == "damaged") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // 8 KiB of one repeated byte overwrite the middle of the file, leaving the header
            // intact.
            f.seek(f.size() / 2);
            f.write(QByteArray(8192, '\xA5'));
        } else if (kind == "newer") {
            // The schema version lies in the file's header, at byte 60, big-endian.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(60);
            // 0x000003e7 is 999, written as the file's schema version, so the copy claims to be
            // newer.
            f.write(QByteArray::fromHex("000003e7"));
        }
        m_dialogs.files = {file};
        // For the "no" row this declines the question. For the other rows the file itself must be
        // refused.
        m_dialogs.answers = {DlgResult::No};
        QVERIFY(!DataSafety(t.store()).restore());
        QCOMPARE(notes(t.store()), 1);
        // No backup folder means no safety copy was taken either, so nothing happened before the
        // refusal.
        QVERIFY(!QDir(t.folder()).exists("backup"));
        // Only a refused file explains that the current data is unchanged; declining the question
        // shows no such message.
        if (kind != "no")
            QVERIFY2(m_dialogs.lastText().contains("当前数据没有改变"), qPrintable(m_dialogs.lastText()));
    }

    void onlyManagers_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::newRow("财务") << "财务";
        QTest::newRow("操作") << "操作";
    }
    void onlyManagers()
    {
        QFETCH(QString, permission);
        setUser(permission);
        TempStore t;
        // A folder and a file are queued so that any dialog shown would get an answer; the size
        // check at the end proves neither was taken.
        m_dialogs.files = {t.folder(), t->path()};
        QVERIFY(DataSafety(t.store()).backUp().isEmpty());
        QVERIFY(!DataSafety(t.store()).restore());
        // Both entries stop with the same refusal text, one message each.
        QCOMPARE(m_dialogs.texts(),
                 QStringList(2, QStringLiteral("管理权限才能备份或恢复数据!")));
        QCOMPARE(m_dialogs.files.size(), 2); // no folder or file dialog was shown
    }

    // One copy a day, the newest thirty kept; the copy is taken while the program writes.
    void dailyCopies()
    {
        TempStore t;
        addNote(t.store(), "2026120001");
        QTemporaryDir dir;
        const QDate day(2026, 11, 1);
        // 32 days from 2026-11-01, each making a copy. Calling again on day 31 (2026-12-02)
        // returns empty because that day already has one. Keeping 30 drops 11-01 and 11-02, so
        // 11-03 through 12-02 remain.
        for (int i = 0; i < 32; ++i)
            QVERIFY(!backup::dailyCopy(t->path(), dir.path(), 30, day.addDays(i)).isEmpty());
        QVERIFY(backup::dailyCopy(t->path(), dir.path(), 30, day.addDays(31)).isEmpty());
        const QStringList kept = QDir(dir.path()).entryList({"*.db"}, QDir::Files, QDir::Name);
        QCOMPARE(kept.size(), 30);
        QCOMPARE(kept.first(), QString("trfp-20261103.db"));
        QCOMPARE(kept.last(), QString("trfp-20261202.db"));

        // On its own thread, while the program's connection holds an open transaction.
        QTemporaryDir later;
        // An open transaction on the program's connection holds an uncommitted second note while
        // the copy runs.
        Transaction tx(t.store(), true);
        addNote(t.store(), "2026120002");
        backup::DailyCopy job(t->path(), later.path());
        // An empty result from wait() means the job succeeded.
        QCOMPARE(job.wait(), QString());
        tx.commit();
        const QStringList copies = QDir(later.path()).entryList({"*.db"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        // The copy holds 1 note, so the uncommitted note was not taken into it.
        QCOMPARE(backup::inspect(QDir(later.path()).filePath(copies[0])).notes, 1);
    }

private:
    // Reset in init before each slot and installed as the dialog handler.
    ScriptedDialogs m_dialogs;
};

QTEST_MAIN(TestDataSafety)
#include "tst_datasafety.moc"
