#pragma once
// The pieces of SQL that belong to one engine: the connection's settings, the schema version,
// the row key, transactions, column types, and the statements only this engine understands.
// The program runs on SQLite; everything engine-specific that the data layer writes is spelled
// here, so that a second engine is a second dialect rather than a rewrite. Statements above the
// data layer stay in the SQL both engines share. (The SQL functions the program adds to the
// engine are in sqlfunction.h.)

#include <QString>
#include <QStringList>

namespace zentavo {

enum class ColumnKind;

class SqlDialect {
public:
    // The dialect of the store's engine.
    static const SqlDialect &current();

    // The engine's own key of a table row, as a column name.
    QString rowKey() const { return QStringLiteral("rowid"); }
    // A name as the engine quotes it.
    QString quoted(const QString &name) const { return QLatin1Char('"') + name + QLatin1Char('"'); }

    // Statements that set up a new connection.
    QStringList connectionSettings() const;
    // The schema version stored in the database, and the statement that stores it.
    QString schemaVersionQuery() const { return QStringLiteral("PRAGMA user_version"); }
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
    QString withoutRowKey() const { return QStringLiteral(" WITHOUT ROWID"); }
};

} // namespace zentavo
