#pragma once
// Copies of the database: an online copy of the open database (consistent while the program and
// other workstations go on writing), the check of a copy before anything relies on it, putting
// a copy back, and the daily copies kept in the data folder.

#include "data/dberror.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace zentavo {

class DataStore;

namespace backup {

// What a copy holds, read without changing it.
struct Info {
    QDateTime taken; // when the file was written
    int version = 0; // its schema version
    qint64 notes = 0;
};

// Writes a copy of the store's database into `file` (which must not exist yet) and checks it;
// a copy that fails its check is removed. Throws DbError.
void copyTo(DataStore &store, const QString &file);

// Opens `file` read-only and checks that it is a sound database of this program, not newer
// than this program reads. Throws DbError with a message a user understands.
Info inspect(const QString &file);

// Replaces the store's database by the copy in `file` after inspecting it; the current database
// is first copied to `safetyFile`. The caller opens the database again afterwards (the program
// restarts), so that every window reads the restored data. Throws DbError; on an error the
// current database is as it was.
void restore(DataStore &store, const QString &file, const QString &safetyFile);

// The daily copy: when `folder` holds no copy of today yet, copies the database file at
// `databasePath` there as trfp-yyyyMMdd.db and keeps the newest `keep` copies. Runs on its own
// connection, so a caller may run it on another thread while the program works. Returns the
// copy's path, or an empty string when there was nothing to do. Throws DbError.
QString dailyCopy(const QString &databasePath, const QString &folder, int keep = 30,
                  const QDate &today = QDate::currentDate());

// Runs dailyCopy on a thread of its own; the destructor waits for it. Errors are kept, not
// shown: a failed daily copy must not stop the program from starting.
class DailyCopy {
public:
    DailyCopy(const QString &databasePath, const QString &folder);
    ~DailyCopy();
    DailyCopy(const DailyCopy &) = delete;
    DailyCopy &operator=(const DailyCopy &) = delete;
    // Waits for the copy; the error text, or empty.
    QString wait();

private:
    struct Job;
    std::unique_ptr<Job> m_job;
};

} // namespace backup
} // namespace zentavo
