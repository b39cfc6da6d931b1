#include "data/sqldialect.h"

#include "data/schema.h"

namespace zentavo {

const SqlDialect &SqlDialect::current()
{
    static const SqlDialect sqlite;
    return sqlite;
}

QStringList SqlDialect::connectionSettings() const
{
    // A power cut must not undo a note the program has said it stored: synchronous=FULL.
    return {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
            QStringLiteral("PRAGMA foreign_keys=OFF"), QStringLiteral("PRAGMA cache_size=-65536")};
}

QString SqlDialect::setSchemaVersion(int version) const
{
    return QStringLiteral("PRAGMA user_version=%1").arg(version);
}

QString SqlDialect::tableCountQuery() const
{
    return QStringLiteral(
        "select count(*) from sqlite_master where type='table' and name not like 'sqlite_%'");
}

QString SqlDialect::begin(bool immediate) const
{
    return immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

QString SqlDialect::columnType(ColumnKind kind) const
{
    switch (kind) {
    case ColumnKind::Text: return QStringLiteral("TEXT COLLATE NOCASE");
    case ColumnKind::Number:
    case ColumnKind::Currency: return QStringLiteral("REAL");
    case ColumnKind::Long:
    case ColumnKind::YesNo: return QStringLiteral("INTEGER");
    case ColumnKind::AutoNumber: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnKind::Date:
    case ColumnKind::DateTime: return QStringLiteral("TEXT");
    case ColumnKind::Picture: return QStringLiteral("BLOB");
    }
    return {};
}

QString SqlDialect::insertDefaults(const QString &table) const
{
    return QStringLiteral("insert into %1 default values").arg(quoted(table));
}

QString SqlDialect::createTrigger(const QString &name, const QString &event, const QString &table,
                                  const QString &body) const
{
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN %4; END")
        .arg(name, event, table, body);
}

} // namespace zentavo
