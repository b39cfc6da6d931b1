#pragma once
// The database schema, declared once: every table with its columns in the order the program
// knows them, the kind of each column, the indexes, and the forward-only upgrade steps.

#include <QList>
#include <QString>
#include <QStringList>

namespace zentavo {

class SqlDialect;

// Column kinds; SqlDialect::columnType gives each its type in the engine.
enum class ColumnKind {
    Text,       // TEXT COLLATE NOCASE
    Number,     // REAL
    Currency,   // REAL, rounded to 4 decimals on write
    Long,       // INTEGER
    AutoNumber, // INTEGER PRIMARY KEY AUTOINCREMENT
    YesNo,      // INTEGER 0/1
    Date,       // TEXT yyyy-MM-dd
    DateTime,   // TEXT yyyy-MM-dd hh:mm:ss
    Picture     // BLOB
};

struct ColumnDef {
    QString name;
    ColumnKind kind;
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    const ColumnDef *column(const QString &name) const;
    QString autoKey() const; // the AutoNumber column, or empty

    // The statements an updatable data set writes a row with. The values are the parameters
    // :v0, :v1, ... in the order of `columns`; the row is :rid, its row key.
    QString insertSql(const QStringList &columns) const;
    QString updateSql(const QStringList &columns) const;
    QString deleteSql() const;
};

namespace schema {

// The schema version this build writes (PRAGMA user_version).
int currentVersion();

// Every table of the current version.
const QList<TableDef> &tables();
const TableDef *table(const QString &name);

// The statements that create an empty database of the current version.
QStringList createStatements();
// The same for a dialect's engine (a server's tables carry their row key column).
QStringList createStatements(const SqlDialect &dialect);

// The indexes of the current version (each "if not exists"); an upgraded database gets the
// ones it lacks.
QStringList indexes();

// The unique index of note numbers, and the numbers that keep a file from having it.
QString uniqueNumberIndex();
QString sharedNumbersQuery();

// The tables every version of the database has held; a file without them is not ours.
QStringList firstVersionTables();

// The operations log's table and index, each "if not exists": a restored older file gets
// them before its record of the restore is written.
QStringList operationLogStatements();
QStringList operationLogIndexes();

// Statements that take a database from version `from` to `from + 1`.
QStringList upgradeStatements(int from);
// The same on a dialect's engine (a server's steps may differ from the file's).
QStringList upgradeStatements(int from, const SqlDialect &dialect);

// The triggers that keep a copy of a table's rows in another table (the search copy of the
// notes, the sums of their lines); a bulk load may turn them off and refill the copies after.
QStringList copyTriggers(const QString &table);
// Statements that rebuild every such copy from the tables (nothing where the engine cannot
// turn the triggers off, so they have kept the copies).
QStringList refillCopies(const SqlDialect &dialect);

// Columns that hold a money value with 4 decimals.
bool isCurrency(const QString &table, const QString &column);

} // namespace schema
} // namespace zentavo
