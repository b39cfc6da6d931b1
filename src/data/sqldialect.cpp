#include "data/sqldialect.h"

#include "data/connectionuri.h"
#include "data/schema.h"

#include <QRegularExpression>

namespace zentavo {

const SqlDialect &SqlDialect::current()
{
    static const SqlDialect sqlite(false);
    return sqlite;
}

const SqlDialect &SqlDialect::server()
{
    static const SqlDialect pg(true);
    return pg;
}

const SqlDialect &SqlDialect::of(DbEngine engine)
{
    return engine == DbEngine::Server ? server() : current();
}

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 127; }

QString foldAscii(QStringView name)
{
    QString out = name.toString();
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

} // namespace

EngineSql SqlDialect::translate(const QString &sql) const
{
    EngineSql out;
    QString text;
    text.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // Quoted texts and names are copied; on the server a quoted name is folded as
            // the server folds unquoted ones, so that "ID" and ID are the same column.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            while (j < n && sql[j] != close)
                ++j;
            const QStringView piece = QStringView(sql).mid(i, qMin(j, n - 1) - i + 1);
            if (!m_server || c == QLatin1Char('\''))
                text += piece;
            else if (c == QLatin1Char('"') && j == i + 1)
                text += QStringLiteral("''"); // the file reads "" as an empty text
            else if (j < n)
                text += QLatin1Char('"') + foldAscii(QStringView(sql).mid(i + 1, j - i - 1)) +
                        QLatin1Char('"');
            else
                text += piece;
            i = j;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && isWordChar(sql[i + 1]) &&
            !(i > 0 && sql[i - 1] == QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql[j]))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1);
            text += m_server ? QStringLiteral("$%1").arg(out.names.size()) : QStringLiteral("?");
            i = j - 1;
            continue;
        }
        if (m_server && isWordChar(c) && (i == 0 || !isWordChar(sql[i - 1]))) {
            qsizetype j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            qsizetype k = j;
            while (k < n && sql[k].isSpace())
                ++k;
            if (word.compare(u"collate", Qt::CaseInsensitive) == 0) {
                qsizetype e = k;
                while (e < n && isWordChar(sql[e]))
                    ++e;
                if (QStringView(sql).mid(k, e - k).compare(u"nocase", Qt::CaseInsensitive) == 0) {
                    i = e - 1; // the server's text columns ignore case themselves
                    continue;
                }
            }
            if (k < n && sql[k] == QLatin1Char('(') && !(i > 0 && sql[i - 1] == QLatin1Char('.'))) {
                // Functions the file's engine spells differently.
                if (word.compare(u"char", Qt::CaseInsensitive) == 0) {
                    text += QStringLiteral("chr");
                    i = j - 1;
                    continue;
                }
                if (word.compare(u"round", Qt::CaseInsensitive) == 0) {
                    text += QStringLiteral("zt_round");
                    i = j - 1;
                    continue;
                }
            }
            text += word;
            i = j - 1;
            continue;
        }
        text += c;
    }
    if (m_server) {
        static const QRegularExpression insert(
            QStringLiteral(R"(^\s*insert\s+into\s+"?([^\s"(]+))"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression returning(QStringLiteral(R"(\breturning\b)"),
                                                  QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression star(
            QStringLiteral(R"((\bselect|,)\s*(("[^"]+"|[\w]+)\.)?\*)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        const auto m = insert.match(sql);
        if (m.hasMatch() && schema::table(m.captured(1)) && !returning.match(sql).hasMatch())
            text += QStringLiteral(" returning rowid");
        out.hideRowKey = star.match(sql).hasMatch();
        // "select distinct a ... order by a collate zh": the server wants the ordered
        // expression in the select list; grouping by the same columns gives the same rows.
        static const QRegularExpression distinct(
            QStringLiteral(R"(^\s*select\s+distinct\s+([^()]+?)\s+from\s+(.+?)\s+order\s+by\s+(.+)$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression grouped(QStringLiteral(R"(\bgroup\s+by\b|\bas\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression collated(QStringLiteral(R"(\bcollate\b)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const auto d = distinct.match(text);
        if (d.hasMatch() && collated.match(d.captured(3)).hasMatch() &&
            !grouped.match(d.captured(1) + QLatin1Char(' ') + d.captured(2)).hasMatch())
            text = QStringLiteral("select %1 from %2 group by %1 order by %3")
                       .arg(d.captured(1), d.captured(2), d.captured(3));
    }
    out.text = text.toUtf8();
    return out;
}

QString SqlDialect::schemaVersionQuery() const
{
    return m_server ? QStringLiteral("select coalesce(max(version),0) from schema_version")
                    : QStringLiteral("PRAGMA user_version");
}

QStringList SqlDialect::connectionSettings() const
{
    if (m_server)
        return {QStringLiteral("SET lock_timeout = '15s'"),
                QStringLiteral("SET standard_conforming_strings = on"),
                QStringLiteral("SET client_min_messages = warning")};
    // A power cut must not undo a note the program has said it stored: synchronous=FULL.
    return {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
            QStringLiteral("PRAGMA foreign_keys=OFF"), QStringLiteral("PRAGMA cache_size=-65536")};
}

QString SqlDialect::setSchemaVersion(int version) const
{
    if (m_server)
        return QStringLiteral("insert into schema_version(version) values(%1) on conflict do nothing")
            .arg(version);
    return QStringLiteral("PRAGMA user_version=%1").arg(version);
}

QString SqlDialect::tableCountQuery() const
{
    if (m_server)
        return QStringLiteral("select count(*) from information_schema.tables where "
                              "table_schema=current_schema() and table_name<>'schema_version'");
    return QStringLiteral(
        "select count(*) from sqlite_master where type='table' and name not like 'sqlite_%'");
}

QString SqlDialect::begin(bool immediate) const
{
    // On the server a writing transaction takes the database's one writer lock at once, as
    // the file's BEGIN IMMEDIATE does: read-then-write sequences of two workstations never
    // interleave. The lock goes with the transaction.
    if (m_server)
        return immediate ? QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(7420522)")
                         : QStringLiteral("BEGIN");
    return immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

QString SqlDialect::columnType(ColumnKind kind) const
{
    if (m_server) {
        switch (kind) {
        case ColumnKind::Text: return QStringLiteral("citext");
        case ColumnKind::Number:
        case ColumnKind::Currency: return QStringLiteral("double precision");
        case ColumnKind::Long:
        case ColumnKind::YesNo: return QStringLiteral("bigint");
        case ColumnKind::AutoNumber: return QStringLiteral("bigint primary key");
        case ColumnKind::Date:
        case ColumnKind::DateTime: return QStringLiteral("text");
        case ColumnKind::Picture: return QStringLiteral("bytea");
        }
        return {};
    }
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
    if (m_server)
        return QStringLiteral("CREATE OR REPLACE FUNCTION %1_fn() RETURNS trigger LANGUAGE plpgsql AS "
                              "$f$ BEGIN %4; RETURN NULL; END $f$; "
                              "CREATE OR REPLACE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1_fn()")
            .arg(name, event, table, body);
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN %4; END")
        .arg(name, event, table, body);
}

QString SqlDialect::createTable(const TableDef &t) const
{
    QStringList defs;
    for (const auto &c : t.columns)
        defs << quoted(c.name) + QLatin1Char(' ') + columnType(c.kind);
    if (m_server) {
        // The row key every statement may name: the AutoNumber where the table has one,
        // else a number of its own.
        const QString key = t.autoKey();
        defs << (key.isEmpty()
                     ? QStringLiteral("rowid bigint generated by default as identity primary key")
                     : QStringLiteral("rowid bigint generated always as (%1) stored unique").arg(quoted(key)));
    }
    QString out = QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(t.name), defs.join(QStringLiteral(", ")));
    const QString key = t.autoKey();
    if (m_server && !key.isEmpty()) {
        // An AutoNumber takes the next number of its sequence; a row inserted with a number
        // of its own moves the sequence past it, so that the next new row never collides
        // (as the file's AUTOINCREMENT counts on from the largest number used).
        const QString table = foldAscii(t.name), column = foldAscii(key);
        const QString seq = table + QLatin1Char('_') + column + QStringLiteral("_seq");
        out += QStringLiteral("; CREATE SEQUENCE %1 OWNED BY %2.%3; "
                              "CREATE FUNCTION %4() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                              "IF NEW.%3 IS NULL THEN NEW.%3 := nextval('%1'); "
                              "ELSE PERFORM setval('%1', greatest(NEW.%3, (SELECT last_value FROM %1)), true); "
                              "END IF; RETURN NEW; END $f$; "
                              "CREATE TRIGGER %5 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION %4()")
                   .arg(quoted(seq), quoted(table), quoted(column), quoted(table + QStringLiteral("_key_fn")),
                        quoted(table + QStringLiteral("_key")));
    }
    return out;
}

QStringList SqlDialect::afterExplicitKeys(const TableDef &t) const
{
    if (!m_server || !t.autoKey().isEmpty())
        return {}; // an AutoNumber's sequence follows explicit keys by itself
    const QString table = foldAscii(t.name);
    return {QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'rowid'), "
                           "greatest((SELECT max(rowid) FROM %1), 1), "
                           "(SELECT max(rowid) FROM %1) IS NOT NULL)")
                .arg(quoted(table))};
}

QStringList SqlDialect::setTriggers(const QString &table, const QStringList &names,
                                    bool enabled) const
{
    QStringList out;
    if (m_server)
        for (const QString &n : names)
            out << QStringLiteral("ALTER TABLE %1 %2 TRIGGER %3")
                       .arg(quoted(table), enabled ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"), n);
    return out;
}

QStringList SqlDialect::serverPreamble() const
{
    if (!m_server)
        return {};
    return {
        // Texts compare ignoring the case of A-Z, as the file's NOCASE columns do: citext
        // folds with the database's collation, which is C (ASCII letters only).
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
        // "order by ... collate zh": Han characters in pinyin order, case ignored.
        QStringLiteral("CREATE COLLATION IF NOT EXISTS zh (provider = icu, "
                       "locale = 'zh-u-ks-level2-kr-latn-hani', deterministic = false)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version integer PRIMARY KEY, "
                       "applied timestamptz NOT NULL DEFAULT now())"),
        // Date(): today in the form dates are stored in, in the workstation's time zone.
        QStringLiteral("CREATE OR REPLACE FUNCTION date() RETURNS text LANGUAGE sql STABLE AS "
                       "$$ SELECT to_char(current_date, 'YYYY-MM-DD') $$"),
        // Month(d): 1 to 12 of a stored date (yyyy-MM-dd, alone or before a blank or "T");
        // Null when d is no date. Plain SQL, so that a summary calling it for every note has
        // it inlined (no trapped error: the day is checked against the month's length).
        QStringLiteral("CREATE OR REPLACE FUNCTION month(d text) RETURNS bigint LANGUAGE sql "
                       "IMMUTABLE AS $$ SELECT CASE WHEN d ~ '^[0-9]{4}-(0[1-9]|1[0-2])-"
                       "(0[1-9]|[12][0-9]|3[01])([ T]|$)' AND left(d, 4) <> '0000' THEN CASE WHEN "
                       "substr(d, 9, 2)::int <= extract(day FROM make_date(left(d, 4)::int, "
                       "substr(d, 6, 2)::int, 1) + interval '1 month' - interval '1 day') THEN "
                       "substr(d, 6, 2)::bigint END END $$"),
        // Str(n): a number as text, one leading blank when it is not negative; 15 digits.
        QStringLiteral("CREATE OR REPLACE FUNCTION str(n bigint) RETURNS text LANGUAGE sql "
                       "IMMUTABLE AS $$ SELECT CASE WHEN n >= 0 THEN ' ' ELSE '' END || n::text $$"),
        // Str of a text (an invoice number kept as text) keeps its characters as written: one
        // that reads as a non-negative number gets the blank, anything else comes back as is.
        QStringLiteral("CREATE OR REPLACE FUNCTION str(t text) RETURNS text LANGUAGE sql "
                       "IMMUTABLE AS $$ SELECT CASE WHEN t ~ '^\\+?([0-9]+\\.?[0-9]*|\\.[0-9]+)$' "
                       "THEN ' ' || t ELSE t END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION str(n double precision) RETURNS text LANGUAGE sql "
                       "IMMUTABLE AS $$ SELECT CASE WHEN n >= 0 THEN ' ' ELSE '' END || "
                       "CASE WHEN n = 0 THEN '0' WHEN abs(n) >= 1e15 OR abs(n) < 1e-4 THEN n::text "
                       "ELSE trim_scale(pg_catalog.round(n::numeric, 14 - floor(log(abs(n::numeric)))::int))::text END $$"),
        // The file engine's own functions that statements use.
        QStringLiteral("CREATE OR REPLACE FUNCTION ifnull(a anycompatible, b anycompatible) "
                       "RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(a, b) $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION max(a anycompatible, b anycompatible) "
                       "RETURNS anycompatible LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE greatest(a, b) END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION min(a anycompatible, b anycompatible) "
                       "RETURNS anycompatible LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE least(a, b) END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION iif(c boolean, a anycompatible, b anycompatible) "
                       "RETURNS anycompatible LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT CASE WHEN c THEN a ELSE b END $$"),
        // round() halves away from zero, as on the file.
        QStringLiteral("CREATE OR REPLACE FUNCTION zt_round(a double precision, d integer DEFAULT 0) "
                       "RETURNS double precision LANGUAGE sql IMMUTABLE AS "
                       "$$ SELECT pg_catalog.round(a::numeric, d)::double precision $$"),
        QStringLiteral("CREATE OR REPLACE AGGREGATE total(double precision) "
                       "(sfunc = float8pl, stype = double precision, initcond = '0')"),
    };
}

} // namespace zentavo
