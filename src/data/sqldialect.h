#pragma once
// The pieces of SQL that belong to one engine: the connection's settings, the schema version,
// the row key, transactions, column types, and the statements only this engine understands.
// The program runs on SQLite; everything engine-specific that the data layer writes is spelled
// here, so that a second engine is a second dialect rather than a rewrite. Statements above the
// data layer stay in the SQL both engines share. (The SQL functions the program adds to the
// engine are in sqlfunction.h.)

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zentavo {

enum class ColumnKind;
enum class DbEngine;
struct TableDef;

// A statement as the engine receives it: its text and its parameter names by position.
struct EngineSql {
    QByteArray text;
    QStringList names;
    bool hideRowKey = false; // a "*" in it brings the row key column, which the program never sees
};

class SqlDialect {
public:
    // The dialect of the local database file (SQLite); the SQL every caller writes.
    static const SqlDialect &current();
    // The dialect of a database server (PostgreSQL).
    static const SqlDialect &server();
    static const SqlDialect &of(DbEngine engine);
    bool isServer() const { return m_server; }

    // The statement as the engine takes it: named parameters become positional ones; on the
    // server, names are folded as the server folds them, [name] quoting becomes "name", the
    // file's collation clauses go, and an insert returns the new row's key.
    EngineSql translate(const QString &sql) const;
    // Added to a query that reads a row it will change in the same transaction: locks it
    // against other connections until the transaction ends (nothing on the file, where a
    // writing transaction holds the whole database).
    // A condition that holds when the column holds the parameter's value, Null included.
    QString sameValue(const QString &column, const QString &param) const
    {
        return quoted(column) + (m_server ? QStringLiteral(" IS NOT DISTINCT FROM :") : QStringLiteral(" IS :")) +
               param;
    }
    QString forUpdate() const { return m_server ? QStringLiteral(" for update") : QString(); }

    // A number column of the row of another table found by a text key, as an expression to use
    // instead of a join when a statement reads millions of rows: on the file the table is read
    // once per run into memory (the keyed_number function); empty on the server, whose planner
    // joins as cheaply, so the caller keeps its join there. Of several rows with the same key the
    // function takes the first stored.
    QString keyedNumber(const QString &table, const QString &keyColumn, const QString &valueColumn,
                        const QString &key) const
    {
        if (m_server)
            return {};
        return QStringLiteral("keyed_number('%1','%2','%3',%4)")
            .arg(table, keyColumn, valueColumn, key);
    }

    // The engine's own key of a table row, as a column name.
    QString rowKey() const { return QStringLiteral("rowid"); }
    // A name as the engine quotes it.
    QString quoted(const QString &name) const { return QLatin1Char('"') + name + QLatin1Char('"'); }

    // Statements that set up a new connection.
    QStringList connectionSettings() const;
    // The schema version stored in the database, and the statement that stores it.
    QString schemaVersionQuery() const;
    QString setSchemaVersion(int version) const;
    // The number of the database's own tables (an empty file has none).
    QString tableCountQuery() const;

    // Transactions; `immediate` takes the write lock at once. Savepoints nest inside one.
    QString begin(bool immediate) const;
    QString savepoint(const QString &name) const { return QStringLiteral("SAVEPOINT ") + name; }
    QString rollbackTo(const QString &name) const { return QStringLiteral("ROLLBACK TO ") + name; }
    QString release(const QString &name) const { return QStringLiteral("RELEASE ") + name; }

    // The column type of a kind: texts compare ignoring the case of A-Z (COLLATE NOCASE), an
    // AutoNumber is the row key.
    QString columnType(ColumnKind kind) const;
    // A row inserted without values: every column takes its default.
    QString insertDefaults(const QString &table) const;
    // A trigger running body (statements without their final ";") after event ("INSERT",
    // "UPDATE", "DELETE") on table; the old and new row are `old` and `new`.
    QString createTrigger(const QString &name, const QString &event, const QString &table,
                          const QString &body) const;
    // A table keyed by its primary key alone, without a row key of its own.
    QString withoutRowKey() const { return m_server ? QString() : QStringLiteral(" WITHOUT ROWID"); }
    // The statement creating a table of the schema (on the server with its row key column).
    QString createTable(const TableDef &table) const;
    // Statements that bring the engine's own key counters of a table past the keys a copy
    // wrote explicitly (nothing on the file, which counts from the largest key by itself).
    QStringList afterExplicitKeys(const TableDef &table) const;
    // Statements that turn a table's named triggers off or on again (nothing on the file,
    // whose triggers always run).
    QStringList setTriggers(const QString &table, const QStringList &names, bool enabled) const;
    // Statements run after a whole database was copied in and committed: the planner's
    // figures and the map of settled pages for the new rows (nothing on the file).
    QStringList afterBulkLoad() const
    {
        return m_server ? QStringList{QStringLiteral("VACUUM ANALYZE")} : QStringList{};
    }
    // Statements run once on a new server database before its tables: the text types, the
    // program's functions, the version table.
    QStringList serverPreamble() const;

private:
    explicit SqlDialect(bool server) : m_server(server) {}
    bool m_server = false;
};

} // namespace zentavo
