// A damaged, foreign or read-only database file is refused at open with a message naming it,
// and left exactly as it was; the program's own file is kept durably.

#include "data/datastore.h"
#include "data/schema.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

using namespace zentavo;

namespace {

// Opens every main database read-only, as the engine does with a file it may not write (one
// on a read-only mount, an immutable one, or one without write permission for the user).
sqlite3_vfs *g_realVfs = nullptr;
sqlite3_vfs g_readOnlyVfs;

int openReadOnly(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags) {
    if (flags & SQLITE_OPEN_MAIN_DB)
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    return g_realVfs->xOpen(g_realVfs, name, file, flags, outFlags);
}

struct ReadOnlyFiles {
    ReadOnlyFiles() {
        g_realVfs = sqlite3_vfs_find(nullptr);
        g_readOnlyVfs = *g_realVfs;
        g_readOnlyVfs.zName = "zentavo-test-readonly";
        g_readOnlyVfs.pNext = nullptr;
        g_readOnlyVfs.xOpen = openReadOnly;
        sqlite3_vfs_register(&g_readOnlyVfs, 1);
    }
    ~ReadOnlyFiles() { sqlite3_vfs_unregister(&g_readOnlyVfs); }
};

QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs statements on a file through the engine directly, as another program would.
void runSql(const QString &path, const QStringList &statements) {
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    for (const QString &s : statements)
        QCOMPARE(sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

QString refusal(const QString &folder) {
    try {
        DataStore store(folder);
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestDatabaseOpen : public QObject {
    Q_OBJECT
private slots:
    void emptyFileRefusedNotMadeNew() {
        QTemporaryDir dir;
        const QString path = dir.filePath(DataStore::databaseFileName());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString message = refusal(dir.path());
        QVERIFY2(message.contains(QFileInfo(path).absoluteFilePath()), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("是空的")));
        QCOMPARE(QFileInfo(path).size(), 0);

        // Only a missing file makes a new database.
        QVERIFY(QFile::remove(path));
        DataStore fresh(dir.path());
        QCOMPARE(fresh.schemaVersion(), schema::currentVersion());
    }

    // Another program's database: nothing in it changes, not even its journal mode.
    void foreignDatabaseRefusedUnchanged_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tables, no version")
            << QStringList{"create table orders(id integer primary key, item text)",
                           "insert into orders(item) values('x')"}
            << QStringLiteral("不是本程序的数据库文件，程序没有改动它");
        QTest::newRow("our version, other tables")
            << QStringList{"create table setlmx(a)", "insert into setlmx values(1)",
                           QStringLiteral("PRAGMA user_version=%1").arg(schema::currentVersion())}
            << QStringLiteral("不是本程序的数据库文件，程序没有改动它");
        QTest::newRow("our version, a table missing")
            << QStringList{"create table cust(psid)", "create table shd(送货单号)",
                           QStringLiteral("PRAGMA user_version=%1").arg(schema::currentVersion())}
            << QStringLiteral("缺少数据表 cust_sp、shdsp");
        QTest::newRow("newer version")
            << QStringList{"PRAGMA user_version=999"} << QStringLiteral("比本程序新");
    }
    void foreignDatabaseRefusedUnchanged() {
        QFETCH(QStringList, statements);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(DataStore::databaseFileName());
        runSql(path, statements);
        const QByteArray before = bytesOf(path);
        const QString message = refusal(dir.path());
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY(message.contains(QFileInfo(path).absoluteFilePath()));
        QCOMPARE(bytesOf(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }

    void fileThatIsNoDatabaseRefusedUnchanged() {
        QTemporaryDir dir;
        const QString path = dir.filePath(DataStore::databaseFileName());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        const QString message = refusal(dir.path());
        QVERIFY2(message.contains(QStringLiteral("不是本程序的数据库文件，或者已经损坏")),
                 qPrintable(message));
        QCOMPARE(bytesOf(path), QByteArray(4096, 'x'));
    }

    // A file the process cannot write is said at open, not at the first save. As root, mode
    // bits do not stop writing; the immutable attribute does (as a read-only mount would).
    void readOnlyFileRefusedAtOpen() {
        QTemporaryDir dir;
        const QString path = dir.filePath(DataStore::databaseFileName());
        { DataStore store(dir.path()); }
        bool immutable = false;
        if (geteuid() == 0) {
            immutable =
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
            if (!immutable)
                QSKIP("the immutable attribute cannot be set here, and root writes any file");
        } else {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        }
        const QByteArray before = bytesOf(path);
        const QString message = refusal(dir.path());
        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        QVERIFY2(message.contains(QStringLiteral("是只读的")), qPrintable(message));
        QVERIFY(message.contains(QFileInfo(path).absoluteFilePath()));
        QCOMPARE(bytesOf(path), before);
    }

    // The same whatever makes the file unwritable: here the engine itself is made to open it
    // read-only, so the case is tested on any machine and as any user.
    void fileTheEngineOpensReadOnlyRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(DataStore::databaseFileName());
        { DataStore store(dir.path()); }
        const QByteArray before = bytesOf(path);
        QString message;
        {
            ReadOnlyFiles readOnly;
            message = refusal(dir.path());
        }
        QVERIFY2(message.contains(QStringLiteral("是只读的")), qPrintable(message));
        QCOMPARE(bytesOf(path), before);
        DataStore writable(dir.path()); // and opens again once it may be written
    }

    void storedNotesSurviveAPowerCut() {
        QTemporaryDir dir;
        {
            DataStore store(dir.path());
            QCOMPARE(store.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
        }
        DataStore again(dir.path());
        QCOMPARE(again.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        QCOMPARE(again.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseOpen)
#include "tst_databaseopen.moc"
