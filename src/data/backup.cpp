/*
 * Every copy goes through SQLite's backup interface on connections opened here. writeCopy makes a
 * new file and hands it to inspect, which opens it read-only and refuses anything that is not a
 * complete database of this program at a version it reads; copyTo, restore and dailyCopy are built
 * on these two. restore inspects first, saves the current database, then copies pages the other
 * way into the store's own connection. DailyCopy runs dailyCopy on a separate thread and keeps its
 * error text for wait.
 */
#include "data/backup.h"

#include "data/datastore.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>
#include <thread>

namespace zentavo::backup {

namespace {

// One connection of our own to a file, closed with the object.
class Connection {
public:
    // sqlite3_open_v2 can hand back a handle even when it fails, so its message is read before
    // that handle is closed. The 15 s busy timeout lets a copy wait for locks that other writers
    // hold instead of failing at once.
    Connection(const QString &file, int flags)
    {
        const QByteArray name = QFile::encodeName(file);
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(QStringLiteral("无法打开文件 %1：%2").arg(file, why), file);
        }
        sqlite3_busy_timeout(m_db, 15000);
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    sqlite3 *db() const { return m_db; }

    // The first column of each row of sql, as text; nothing on an error.
    QStringList column(const char *sql, bool *ok = nullptr) const
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        // If preparing fails, the loop never runs and good is already false; finalizing a null
        // statement does nothing.
        bool good = sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK;
        int rc = SQLITE_DONE;
        while (good && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            out << QString::fromUtf8(t ? t : "");
        }
        good = good && rc == SQLITE_DONE;
        sqlite3_finalize(st);
        if (ok)
            *ok = good;
        return out;
    }
    void exec(const char *sql) const
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString why = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            throw DbError(why, QString::fromUtf8(sql));
        }
    }

private:
    sqlite3 *m_db = nullptr;
};

// Copies every page of `from` into `to` in one step; the destination's transaction keeps it as
// it was when the copy fails.
void copyPages(sqlite3 *from, sqlite3 *to, const QString &what)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(to)), what);
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errstr(rc)), what);
    // sqlite3_backup_finish leaves any error it met on the destination connection, so that
    // connection is checked as well.
    if (sqlite3_errcode(to) != SQLITE_OK && sqlite3_errcode(to) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(to)), what);
}

// Writes a copy of the database of `from` into `file`, as one file without a journal beside it,
// and checks it; nothing is left at `file` when anything fails.
void writeCopy(sqlite3 *from, const QString &file)
{
    if (QFileInfo::exists(file))
        throw DbError(QStringLiteral("文件已存在：%1").arg(file), file);
    try {
        {
            // The inner scope closes the new connection before inspect opens the file on a
            // connection of its own.
            Connection to(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            copyPages(from, to.db(), file);
            to.exec("PRAGMA journal_mode=DELETE");
        }
        inspect(file);
    } catch (...) {
        // The copy is removed along with any side files its connection may have left, so a failed
        // copy leaves nothing at file.
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        throw;
    }
}

} // namespace

void copyTo(DataStore &store, const QString &file) { writeCopy(store.handle(), file); }

Info inspect(const QString &file)
{
    const QFileInfo fi(file);
    const QString notOurs = QStringLiteral("“%1”不是本程序的数据库文件或已损坏，没有使用它。").arg(file);
    if (!fi.isFile() || fi.size() == 0)
        throw DbError(notOurs, file);
    QFile probe(file);
    // Every SQLite file begins with this header text, so anything else is refused before SQLite
    // opens it.
    if (!probe.open(QIODevice::ReadOnly) || !probe.read(16).startsWith("SQLite format 3"))
        throw DbError(notOurs, file);
    probe.close();
    Connection c(file, SQLITE_OPEN_READONLY);
    bool ok = false;
    const QStringList tables =
        c.column("select name from sqlite_master where type='table'", &ok);
    if (!ok)
        throw DbError(notOurs, file);
    const QSet<QString> present(tables.cbegin(), tables.cend());
    // An older copy lacks the tables added since; it is upgraded when opened.
    for (const QString &t : schema::firstVersionTables())
        if (!present.contains(t))
            throw DbError(notOurs, file);
    Info info;
    // A failed query gives an empty list, so the version reads 0 and is refused below.
    info.version = c.column("PRAGMA user_version").value(0).toInt();
    if (info.version < 1)
        throw DbError(notOurs, file);
    if (info.version > schema::currentVersion())
        throw DbError(QStringLiteral("“%1”的数据库版本(%2)比本程序新(%3)，没有使用它。")
                          .arg(file)
                          .arg(info.version)
                          .arg(schema::currentVersion()),
                      file);
    const QStringList check = c.column("PRAGMA integrity_check", &ok);
    if (!ok || check != QStringList{QStringLiteral("ok")})
        throw DbError(notOurs, file);
    info.notes = c.column("select count(*) from shd").value(0).toLongLong();
    info.taken = fi.lastModified();
    return info;
}

void restore(DataStore &store, const QString &file, const QString &safetyFile)
{
    // Checking first means a bad file never costs a safety copy or touches the store.
    inspect(file);
    QDir().mkpath(QFileInfo(safetyFile).absolutePath());
    copyTo(store, safetyFile);
    Connection from(file, SQLITE_OPEN_READONLY);
    copyPages(from.db(), store.handle(), file);
}

QString dailyCopy(const QString &databasePath, const QString &folder, int keep, const QDate &today)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw DbError(QStringLiteral("无法建立文件夹 %1").arg(folder), folder);
    const QString name = QStringLiteral("trfp-%1.db").arg(today.toString(QStringLiteral("yyyyMMdd")));
    const QString target = dir.filePath(name);
    if (QFileInfo::exists(target))
        return QString();
    // The copy is made under a .part name and renamed only after it has passed its check. A crash
    // mid-copy leaves only the .part file, which the next run removes.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    {
        Connection from(databasePath, SQLITE_OPEN_READONLY);
        writeCopy(from.db(), part);
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw DbError(QStringLiteral("无法写入文件 %1").arg(target), target);
    }
    // Names sort by date: the oldest go first.
    QStringList copies = dir.entryList({QStringLiteral("trfp-????????.db")}, QDir::Files,
                                       QDir::Name | QDir::Reversed);
    // The list runs newest first, so the entries from index keep on are the oldest. With keep 30
    // and 32 copies, the last two are removed.
    for (int i = keep; i < copies.size(); ++i)
        QFile::remove(dir.filePath(copies[i]));
    return target;
}

struct DailyCopy::Job {
    std::thread thread;
    QString error;
};

DailyCopy::DailyCopy(const QString &databasePath, const QString &folder)
    : m_job(std::make_unique<Job>())
{
    // The lambda captures the raw Job pointer. The Job lives on the heap and the destructor joins
    // the thread before it goes, so the Job outlives the thread.
    Job *job = m_job.get();
    job->thread = std::thread([job, databasePath, folder] {
        try {
            dailyCopy(databasePath, folder);
        } catch (const DbError &e) {
            job->error = e.text();
        } catch (...) {
            job->error = QStringLiteral("daily copy failed");
        }
    });
}

DailyCopy::~DailyCopy() { wait(); }

QString DailyCopy::wait()
{
    // After the first join the thread is no longer joinable, so later calls return the same text
    // at once. The join also makes the thread's write to error visible here.
    if (m_job->thread.joinable())
        m_job->thread.join();
    return m_job->error;
}

} // namespace zentavo::backup
