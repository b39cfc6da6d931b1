#pragma once
// The direct side on a database server: the program's statements translated as its store
// translates them, sent through libpq, and every value of every row read as the server hands
// it out, so that an operation on the server stands beside the server's own time.

#include "benchharness.h"

#include <QString>

namespace zentavo::bench {

// Set once the run is against a server (--engine=postgresql): the URI of its database.
void useServer(const QString &uri);
bool serverMode();
QString serverUri();

// Runs sql on the direct connection (opened on first use); parameters are sent as text and
// matched to the statement's names ignoring letter case, a missing one as Null.
long long runServerDirect(const QString &sql, const TextParams &params, DirectOut *out);
void closeServerDirect();

} // namespace zentavo::bench
