#pragma once
// Copies a whole database from one store to another (the local file to a database server
// and back): every row of every table with its key, the counters and the pictures. The
// target must hold no data of its own. Afterwards both sides are compared table by table
// (row counts and the sums of every amount column) before the copy counts as done.

#include <QString>
#include <QStringList>

namespace zentavo {

class DataStore;

struct MigrationReport {
    qint64 rows = 0;          // rows copied over all tables
    QStringList tables;       // one line a table: name, rows
    QString mismatch;         // empty when both sides agree; else what differs
};

namespace migration {

// Throws DbError when the target holds data or a statement fails; the copy is one
// transaction on the target, so a failure leaves it as it was.
MigrationReport copy(DataStore &from, DataStore &to);

// Empty when both stores hold the same row counts and column sums in every table; else
// the first difference in a sentence.
QString compare(DataStore &a, DataStore &b);

} // namespace migration
} // namespace zentavo
