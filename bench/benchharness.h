#pragma once
// The measuring harness: each operation is timed as the program does it and, where the
// operation is one or more SQL statements, as the same statements run straight through the
// SQLite C API (libpq on a database server), so the table shows how far the program is from
// the engine's own limit.
//
// Adding an operation is one function that calls addOperation() (see dataoperations.cpp).

#include "data/datastore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace zentavo::bench {

// What the operation must reach; ms 0 means no time target, maxRatio 0 no ratio target.
struct Target {
    double ms = 0;
    bool p95 = false; // the target applies to the 95th percentile instead of the mean
    double maxRatio = 0;
};

// One timed run of the operation; iteration counts from 0 and lets a step vary its input.
using Step = std::function<void(int iteration)>;

// Runs f after the current step, outside its timing: for tearing down what the program would
// keep for the rest of the run (a store and its data sets after start-up).
void afterStep(std::function<void()> f);

// Registers "<name>/app" and, when direct is set, "<name>/sqlite".
void addOperation(const std::string &name, Step app, Step direct, int iterations,
                  Target target = {});

// The data folder of the run, its shared store (opened once) and that store's handle (null
// on a database server).
QString dataFolder();
DataStore &sharedStore();
sqlite3 *sharedHandle();
// A new store of the run's engine, opened as the program opens its own: the data folder's
// file, or the database server of the run.
std::unique_ptr<DataStore> openRunStore();

// Parameters bound as text, by name without the colon.
using TextParams = std::vector<std::pair<QString, QString>>;

// What a direct run hands back besides the row count.
struct DirectOut {
    QString sumColumn; // column to add up into sum
    double sum = 0;
    QString keyColumn; // column whose first-row value goes into key
    QString key;
    size_t idsWanted = 0;       // the first column (a rowid) of the first rows goes into ids
    std::vector<qint64> ids;
};

void configureDirect(sqlite3 *db);

// Runs sql straight through the C API, reading every column of every row as the engine hands
// it out (no conversion). Returns the rows read.
long long runDirect(sqlite3 *db, const QString &sql, const TextParams &params = {},
                    DirectOut *out = nullptr);

// A statement the program ran: on the file as SQLite expanded it (parameters written in, no
// params), on a server as the program wrote it, with its parameters.
struct RanStatement {
    QString sql;
    SqlParams params;
};
using Statements = std::vector<RanStatement>;

// The statements store runs while f runs, so that the direct side can replay what a window or
// a command really ran.
Statements recordStatements(DataStore &store, const std::function<void()> &f);
// Runs each statement straight through the C API on db, reading every row; with db null on a
// server, through libpq with the parameters as the program's store sends them.
void replayStatements(sqlite3 *db, const Statements &statements);

// Runs f after the last benchmark, while the application and the shared store still exist
// (for tearing down windows kept across steps).
void atShutdown(std::function<void()> f);

// A line printed under the results table (memory of a window, notes on an operation).
void note(const QString &line);

// Defined by the operation files.
void registerDataOperations();
void registerWindowOperations();
void registerDeliveryOperations();
void registerStockOperations();
void registerInvoiceOperations();
void registerReportOperations();

} // namespace zentavo::bench
