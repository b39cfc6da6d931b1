#pragma once
// SQL functions the program adds to the engine. The data layer registers its own (Date, Month,
// Str); a subsystem adds one of its own through sqlfunctions::add, so that the data layer needs
// to know nothing of what the function reads. A function reaches the engine only through
// SqlFunctionCall, never through the engine's own calls.

#include <QString>
#include <QtGlobal>
#include <string_view>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace zentavo {

// One call of a function: its arguments and its result.
class SqlFunctionCall {
public:
    SqlFunctionCall(sqlite3_context *ctx, int argc, sqlite3_value **argv)
        : m_ctx(ctx), m_argc(argc), m_argv(argv)
    {
    }

    int argumentCount() const { return m_argc; }
    bool isNull(int i) const;
    bool isInteger(int i) const;
    bool isText(int i) const;
    // The argument's text as UTF-8 bytes, valid until the call returns.
    std::string_view text(int i) const;
    qint64 integer(int i) const;
    double number(int i) const;

    // A value the function built from argument i (a parsed pattern), kept by the engine for the
    // next calls of the same statement while the argument stays the same; null when there is
    // none. keep() hands the value over and returns what the engine keeps (null when it
    // dropped it at once, after destroying it).
    void *kept(int i) const;
    void *keep(int i, void *value, void (*destroy)(void *));

    // The connection the statement runs on, for a function that reads other rows.
    sqlite3 *connection() const;

    void setResult(qint64 n);
    void setResult(double n);
    void setResult(const QString &text);
    void setError(const QString &message);
    void setNull();
    void setOutOfMemory();

private:
    sqlite3_context *m_ctx;
    int m_argc;
    sqlite3_value **m_argv;
};

struct SqlFunction {
    const char *name;    // as statements call it
    int arguments;       // the exact number it takes
    bool deterministic;  // the same arguments always give the same result
    void (*call)(SqlFunctionCall &call);
};

namespace sqlfunctions {

// Adds a function to every connection: the ones open now and every one opened later. Adding a
// name twice keeps the first.
void add(const SqlFunction &f);
// Registers every function added so far on a connection (the store does this on opening; the
// benchmark's direct connections too).
void installOn(sqlite3 *db);
// The store's own connections, on opening and before closing: functions added while they are
// open reach them too.
void opened(sqlite3 *db);
void closed(sqlite3 *db);

} // namespace sqlfunctions
} // namespace zentavo
