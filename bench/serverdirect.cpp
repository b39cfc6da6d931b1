/*
 * Runs the program's statements directly on a PostgreSQL server through libpq, on one shared
 * connection that is opened on first use and set up with the server dialect's connection settings.
 * Each statement text is translated once through the server dialect and cached, then sent either
 * with text parameters matched by name or with the store's typed parameters. Every value of every
 * returned row is read, so the whole result is paid for. Connect and execute errors become DbError
 * carrying the server's message. OwnServerConnection swaps in a fresh connection for its lifetime
 * and puts the shared one back afterwards.
 */
#include "serverdirect.h"

#include "data/pgconnection.h"
#include "data/sqldialect.h"

#include <QHash>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <libpq-fe.h>
#include <vector>

namespace zentavo::bench {

namespace {

// Empty until useServer sets it; serverMode treats an empty URI as not running on a server.
QString g_uri;
// The connection every direct run uses: null until first use, after closeServerDirect, or after a
// failed connect; OwnServerConnection replaces it for a while.
PGconn *g_conn = nullptr;

[[noreturn]] void fail(PGresult *r, const QString &sql)
{
    // With a result, the statement's own error is reported; with a null result, the connection's
    // message is used instead.
    const QString msg = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(g_conn));
    if (r)
        PQclear(r);
    throw DbError(msg.trimmed(), sql);
}

// Makes g_conn a new connection, set up as the program sets up its own.
PGconn *connect()
{
    // On failure the half-made connection is finished and g_conn reset to null, so the next call
    // tries afresh rather than reusing a broken handle.
    g_conn = PQconnectdb(g_uri.toUtf8().constData());
    if (PQstatus(g_conn) != CONNECTION_OK) {
        const QString msg = QString::fromUtf8(PQerrorMessage(g_conn));
        PQfinish(g_conn);
        g_conn = nullptr;
        throw DbError(msg.trimmed(), g_uri);
    }
    // Set up as the program sets up its own connection.
    for (const QString &s : SqlDialect::server().connectionSettings()) {
        PGresult *r = PQexec(g_conn, s.toUtf8().constData());
        // A setting is accepted whether it returns rows or not; on any other status, the setting's
        // text is reported as the failing SQL.
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            fail(r, s);
        PQclear(r);
    }
    return g_conn;
}

PGconn *connection()
{
    return g_conn ? g_conn : connect();
}

// The statement as the server takes it, translated once as the program's store translates it
// once: the replay of a recorded command runs the same texts again and again.
const EngineSql &translated(const QString &sql)
{
    // Keyed on the untranslated text and static, so it lasts across calls; past 4096 entries it is
    // emptied whole, which bounds its size without per-entry eviction.
    static QHash<QString, EngineSql> done;
    auto it = done.constFind(sql);
    if (it == done.constEnd()) {
        if (done.size() > 4096)
            done.clear();
        it = done.insert(sql, SqlDialect::server().translate(sql));
    }
    return *it;
}

} // namespace

void useServer(const QString &uri) { g_uri = uri; }
bool serverMode() { return !g_uri.isEmpty(); }
QString serverUri() { return g_uri; }

long long runServerDirect(const QString &sql, const TextParams &params, DirectOut *out)
{
    PGconn *conn = connection();
    const EngineSql &e = translated(sql);
    // One slot per placeholder name, in translated order; a name that no parameter matches keeps a
    // null pointer, which PQexecParams sends as SQL NULL.
    std::vector<QByteArray> values(size_t(e.names.size()));
    std::vector<const char *> pointers(values.size(), nullptr);
    for (qsizetype i = 0; i < e.names.size(); ++i)
        for (const auto &[name, value] : params)
            if (name.compare(e.names[i], Qt::CaseInsensitive) == 0) {
                values[size_t(i)] = value.toUtf8();
                pointers[size_t(i)] = values[size_t(i)].constData();
                break;
            }
    // With no placeholders, plain PQexec is used; otherwise types, lengths and formats are passed
    // as null, so every value goes as text and the server infers its type.
    PGresult *r = e.names.isEmpty()
                      ? PQexec(conn, e.text.constData())
                      : PQexecParams(conn, e.text.constData(), int(pointers.size()), nullptr,
                                     pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
        fail(r, sql);
    const int rows = PQntuples(r), n = PQnfields(r);
    // Column positions of out's sum and key columns; both stay -1 when out is null or no name
    // matches.
    int sumAt = -1, keyAt = -1;
    for (int i = 0; out && i < n; ++i) {
        const QString name = QString::fromUtf8(PQfname(r, i));
        if (name.compare(out->sumColumn, Qt::CaseInsensitive) == 0)
            sumAt = i;
        if (name.compare(out->keyColumn, Qt::CaseInsensitive) == 0)
            keyAt = i;
    }
    size_t touched = 0;
    double sum = 0;
    for (int row = 0; row < rows; ++row) {
        // The first column of each row is taken as an integer id until idsWanted is reached; for
        // example, with idsWanted 100 and 30 ids held, at most 70 more are added.
        if (out && out->ids.size() < out->idsWanted)
            out->ids.push_back(std::strtoll(PQgetvalue(r, row, 0), nullptr, 10));
        if (row == 0 && keyAt >= 0)
            out->key = QString::fromUtf8(PQgetvalue(r, row, keyAt));
        for (int i = 0; i < n; ++i) {
            if (PQgetisnull(r, row, i))
                continue;
            const char *v = PQgetvalue(r, row, i);
            // Adding each value's first byte forces its data to be read, not only its length;
            // DoNotOptimize below keeps the total live.
            touched += size_t(PQgetlength(r, row, i)) + size_t(v[0]);
            if (i == sumAt)
                sum += std::strtod(v, nullptr);
        }
    }
    PQclear(r);
    benchmark::DoNotOptimize(touched);
    if (out)
        out->sum = sum;
    return rows;
}

long long runServerDirect(const QString &sql, const SqlParams &params)
{
    PGconn *conn = connection();
    const EngineSql &e = translated(sql);
    std::vector<PgParam> values;
    values.reserve(size_t(e.names.size()));
    for (const QString &name : e.names) {
        // Matched as the store matches them: by name, else ignoring letter case.
        auto it = params.constFind(name);
        if (it == params.constEnd())
            for (it = params.constBegin(); it != params.constEnd(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
        values.push_back(PgConnection::param(it == params.constEnd() ? QVariant() : *it));
    }
    std::vector<const char *> pointers;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
    for (const PgParam &p : values) {
        // These point into the byte arrays held by values, which stay alive until the call below
        // returns; format 1 marks a binary value.
        pointers.push_back(p.value ? p.value->constData() : nullptr);
        lengths.push_back(p.value ? int(p.value->size()) : 0);
        formats.push_back(p.binary ? 1 : 0);
        types.push_back(p.type);
    }
    PGresult *r = values.empty()
                      ? PQexec(conn, e.text.constData())
                      : PQexecParams(conn, e.text.constData(), int(values.size()), types.data(),
                                     pointers.data(), lengths.data(), formats.data(), 0);
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
        fail(r, sql);
    const int rows = PQntuples(r), n = PQnfields(r);
    size_t touched = 0;
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < n; ++i)
            if (!PQgetisnull(r, row, i))
                touched += size_t(PQgetlength(r, row, i)) + size_t(PQgetvalue(r, row, i)[0]);
    PQclear(r);
    benchmark::DoNotOptimize(touched);
    return rows;
}

void rollbackServerDirect()
{
    // ROLLBACK is sent only when the connection is inside a transaction, active or failed; its
    // result is discarded.
    if (g_conn && PQtransactionStatus(g_conn) != PQTRANS_IDLE)
        PQclear(PQexec(g_conn, "ROLLBACK"));
}

// Clearing g_conn makes connect() open a new connection; if that throws, the shared one is
// restored before rethrowing.
OwnServerConnection::OwnServerConnection() : m_shared(g_conn)
{
    g_conn = nullptr;
    try {
        connect();
    } catch (...) {
        g_conn = m_shared;
        throw;
    }
}

OwnServerConnection::~OwnServerConnection()
{
    // Closes only the connection this object opened, then restores the shared one, which may be
    // null.
    if (g_conn)
        PQfinish(g_conn);
    g_conn = m_shared;
}

void closeServerDirect()
{
    if (g_conn)
        PQfinish(g_conn);
    // The next direct run opens a new connection.
    g_conn = nullptr;
}

} // namespace zentavo::bench
