#pragma once
// The direct side on a database server: the program's statements translated as its store
// translates them, sent through libpq, and every value of every row read as the server hands
// it out, so that an operation on the server stands beside the server's own time.

#include "benchharness.h"

#include <QString>

struct pg_conn;

namespace zentavo::bench {

// Set once the run is against a server (--engine=postgresql): the URI of its database.
void useServer(const QString &uri);
bool serverMode();
QString serverUri();

// Runs sql on the direct connection (opened on first use); parameters are sent as text and
// matched to the statement's names ignoring letter case, a missing one as Null.
long long runServerDirect(const QString &sql, const TextParams &params, DirectOut *out);
// The same with the parameters as the program's store sends them (typed, by name), for
// statements the program was seen to run.
long long runServerDirect(const QString &sql, const SqlParams &params);
// Ends a transaction that a failed statement left open on the direct connection.
void rollbackServerDirect();
void closeServerDirect();

// While it lives, the direct side runs on a new connection of its own, made and set up as the
// program makes a new one (the direct side of a start-up); the shared one is used again after.
class OwnServerConnection {
public:
    OwnServerConnection();
    ~OwnServerConnection();
    OwnServerConnection(const OwnServerConnection &) = delete;
    OwnServerConnection &operator=(const OwnServerConnection &) = delete;

private:
    pg_conn *m_shared;
};

} // namespace zentavo::bench
