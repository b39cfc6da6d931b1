#pragma once
// Writes many rows into one table in one go, as a copy of a whole database does: on a database
// server through COPY (the rows travel in large pieces instead of one statement each), on the
// file through one prepared statement. The rows go in as given, keys included, inside the
// caller's transaction; the table's triggers run for each row as for any insert.

#include "data/datastore.h"
#include "data/schema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace zentavo {

class RowWriter {
public:
    // `table` is a table of the schema; `columns` are names of its columns or "rowid".
    RowWriter(DataStore &store, const QString &table, const QStringList &columns);
    // An unfinished copy is given up: nothing of it is kept once the transaction rolls back.
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // One row: the values of the columns by position, read from a row of another store.
    void add(const RowView &row);
    // Sends what is left; throws DbError with the engine's message when a row was refused.
    // Returns the number of rows written.
    qint64 finish();

private:
    void addFile(const RowView &row);
    void addServer(const RowView &row);
    void flush();

    DataStore &m_store;
    QString m_sql;
    std::vector<ColumnKind> m_kinds;
    int m_columns = 0;
    qint64 m_rows = 0;
    bool m_open = false;
    struct sqlite3_stmt *m_stmt = nullptr;
    QByteArray m_buffer;
};

} // namespace zentavo
