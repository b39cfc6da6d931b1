/*
 * Lets the program add its own SQL functions to SQLite connections. Every function added goes into
 * a process-wide registry, and every connection announced through opened() is kept in a list, both
 * guarded by one mutex. add() installs a new function on each listed connection, and installOn()
 * installs the whole registry on one connection. The engine calls each function through
 * trampoline, which wraps the call's context and arguments in a SqlFunctionCall.
 */
#include "data/sqlfunction.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace zentavo {

bool SqlFunctionCall::isNull(int i) const { return sqlite3_value_type(m_argv[i]) == SQLITE_NULL; }

bool SqlFunctionCall::isInteger(int i) const
{
    return sqlite3_value_type(m_argv[i]) == SQLITE_INTEGER;
}

bool SqlFunctionCall::isText(int i) const
{
    return sqlite3_value_type(m_argv[i]) == SQLITE_TEXT;
}

// sqlite3_value_text gives null for a Null argument (or when out of memory), which becomes an
// empty view; the byte count is read after the text call so that it counts the UTF-8 form just
// produced.
std::string_view SqlFunctionCall::text(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(m_argv[i]));
    if (!p)
        return {};
    return {p, size_t(sqlite3_value_bytes(m_argv[i]))};
}

qint64 SqlFunctionCall::integer(int i) const { return sqlite3_value_int64(m_argv[i]); }

double SqlFunctionCall::number(int i) const { return sqlite3_value_double(m_argv[i]); }

void *SqlFunctionCall::kept(int i) const { return sqlite3_get_auxdata(m_ctx, i); }

void *SqlFunctionCall::keep(int i, void *value, void (*destroy)(void *))
{
    sqlite3_set_auxdata(m_ctx, i, value, destroy);
    // The engine may drop it at once; ask again for the pointer it keeps.
    return sqlite3_get_auxdata(m_ctx, i);
}

sqlite3 *SqlFunctionCall::connection() const { return sqlite3_context_db_handle(m_ctx); }

void SqlFunctionCall::setResult(qint64 n) { sqlite3_result_int64(m_ctx, n); }

void SqlFunctionCall::setResult(double n) { sqlite3_result_double(m_ctx, n); }

void SqlFunctionCall::setError(const QString &message)
{
    const QByteArray b = message.toUtf8();
    sqlite3_result_error(m_ctx, b.constData(), int(b.size()));
}

void SqlFunctionCall::setResult(const QString &text)
{
    const QByteArray b = text.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes before b is freed at the end of this
    // method.
    sqlite3_result_text(m_ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void SqlFunctionCall::setNull() { sqlite3_result_null(m_ctx); }

void SqlFunctionCall::setOutOfMemory() { sqlite3_result_error_nomem(m_ctx); }

namespace sqlfunctions {

namespace {

// Guards both the registry and the list of open connections.
QMutex g_lock;

std::vector<SqlFunction> &registry()
{
    static std::vector<SqlFunction> functions;
    return functions;
}

std::vector<sqlite3 *> &openConnections()
{
    static std::vector<sqlite3 *> connections;
    return connections;
}

void trampoline(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The user data is the copy that registerOne made for this connection.
    auto *f = static_cast<const SqlFunction *>(sqlite3_user_data(ctx));
    SqlFunctionCall call(ctx, argc, argv);
    f->call(call);
}

void registerOne(sqlite3 *db, const SqlFunction &f)
{
    // The registry keeps its entries for the life of the process; the engine keeps the pointer.
    auto *kept = new SqlFunction(f);
    // SQLITE_DETERMINISTIC lets the engine reuse a result for equal arguments and allows the
    // function in indexes.
    const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, f.name, f.arguments, flags, kept, trampoline, nullptr, nullptr,
                               [](void *p) { delete static_cast<SqlFunction *>(p); });
}

} // namespace

void add(const SqlFunction &f)
{
    QMutexLocker lock(&g_lock);
    // A function counts as the same when both its name and its argument count match, so the same
    // name with another count is added.
    for (const SqlFunction &g : registry())
        if (std::strcmp(g.name, f.name) == 0 && g.arguments == f.arguments)
            return;
    registry().push_back(f);
    for (sqlite3 *db : openConnections())
        registerOne(db, f);
}

void installOn(sqlite3 *db)
{
    QMutexLocker lock(&g_lock);
    for (const SqlFunction &f : registry())
        registerOne(db, f);
}

// The store's own connections, so that a function added later reaches them too.
void opened(sqlite3 *db)
{
    {
        QMutexLocker lock(&g_lock);
        openConnections().push_back(db);
    }
    // The lock is released first because installOn takes the same non-recursive mutex, and taking
    // it twice would deadlock.
    installOn(db);
}

// This only stops later add() calls from reaching the connection; the engine frees each registered
// copy through its destroy callback.
void closed(sqlite3 *db)
{
    QMutexLocker lock(&g_lock);
    auto &all = openConnections();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (*it == db) {
            all.erase(it);
            break;
        }
}

} // namespace sqlfunctions
} // namespace zentavo
