/*
 * Checks a database file before the program works on it, in three steps. checkFile looks at the
 * file on disk before the engine opens it. checkDatabase only reads the opened connection's
 * version and table names. uniqueNoteNumbers is the one step that may write, and only on a file
 * database. Every refusal goes through refuse, which throws a DbError that names the file by its
 * absolute native path and carries the path as given.
 */
#include "data/opencheck.h"

#include "data/datastore.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace zentavo::opencheck {

namespace {

// An absolute path with the platform's separators, so a relative path is shown as the file it
// resolves to.
QString shown(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// message holds %1 for the file's name and nothing else to fill in.
[[noreturn]] void refuse(const QString &path, const QString &message) {
    // replace fills each literal %1 and nothing else, so an engine message spliced into the text
    // (as checkDatabase does) is never taken for a placeholder.
    throw DbError(QString(message).replace(QStringLiteral("%1"), shown(path)), path);
}

} // namespace

void checkFile(const QString &path) {
    const QFileInfo file(path);
    // A missing path or a directory passes; only an existing regular file of zero bytes is
    // refused, because the engine would otherwise open it as an empty new database.
    if (file.exists() && file.isFile() && file.size() == 0)
        refuse(path, QStringLiteral("数据库文件“%1”是空的（0 字节），可能已被损坏或没有复制完整。\r"
                                    "程序没有把它当作新数据库使用。请从备份恢复这个文件；"
                                    "确实要从头开始时，请先删除它。"));
}

void checkDatabase(DataStore &store) {
    const QString path = store.path();
    // The engine opens a file it may not write read-only (whoever the process runs as).
    if (sqlite3_db_readonly(store.handle(), "main") == 1)
        refuse(path, QStringLiteral("数据库文件“%1”是只读的，程序无法在其中保存任何数据。\r"
                                    "请检查这个文件和它所在文件夹的权限（或文件的只读属性），"
                                    "然后再启动程序。"));
    int version = 0;
    QStringList tables;
    // This is the first real read of the file, so a file that is no database fails here rather
    // than on open.
    try {
        version = store.scalar(QStringLiteral("PRAGMA user_version")).toInt();
        for (const auto &row :
             store
                 .select(QStringLiteral("select name from sqlite_master where type='table' and "
                                        "name not like 'sqlite_%'"))
                 .rows)
            tables << row[0].toString();
    } catch (const DbError &e) {
        // A busy error means another connection holds a lock, not that the file is foreign, so it
        // goes up unchanged instead of becoming a refusal.
        if (e.busy())
            throw;
        refuse(path, QStringLiteral("文件“%1”不是本程序的数据库文件，或者已经损坏（") +
                         e.message() + QStringLiteral("）。程序没有改动它。"));
    }
    if (version == 0 && tables.isEmpty())
        return; // a new database
    // A version from a newer program is refused before the table check, so its message wins even
    // when tables differ.
    if (version > schema::currentVersion())
        refuse(path, QStringLiteral("数据库“%1”的版本(") + QString::number(version) +
                         QStringLiteral(")比本程序新(") +
                         QString::number(schema::currentVersion()) +
                         QStringLiteral("),请升级程序。"));
    QStringList missing;
    for (const QString &t : schema::firstVersionTables())
        if (!tables.contains(t, Qt::CaseInsensitive))
            missing << t;
    // Version 0 with tables is another program's file; a nonzero version missing any first-version
    // table is refused as well. Example: with five first-version tables and two missing, some is
    // true and both are named; with all five missing, no names are given.
    if (version == 0 || !missing.isEmpty()) {
        // Naming the missing tables helps only when the file looks like ours otherwise.
        const bool some =
            !missing.isEmpty() && missing.size() < schema::firstVersionTables().size();
        refuse(path, QStringLiteral("文件“%1”不是本程序的数据库文件") +
                         (some ? QStringLiteral("（缺少数据表 ") +
                                     missing.join(QStringLiteral("、")) + QStringLiteral("）")
                               : QString()) +
                         QStringLiteral("，程序没有改动它。"));
    }
}

// Returns an empty list in three cases: on a server, when the index ux_shd_no already exists, and
// right after creating it. The caller cannot tell these cases apart.
QStringList uniqueNoteNumbers(DataStore &store) {
    if (store.isServer())
        return {}; // a server database is built with the unique index
    if (store
            .scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and "
                                   "name='ux_shd_no'"))
            .toInt() > 0)
        return {};
    QStringList shared;
    for (const auto &row : store.select(schema::sharedNumbersQuery()).rows)
        shared << row[0].toString();
    // The index is created only when no number is shared, since a unique index could not be built
    // over duplicates.
    if (shared.isEmpty())
        store.exec(schema::uniqueNumberIndex());
    return shared;
}

} // namespace zentavo::opencheck
