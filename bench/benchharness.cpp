/*
 * Times registered operations with Google Benchmark and prints one table that sets the program's
 * way of doing each operation beside the same statements run directly. addOperation registers an
 * "/app" benchmark and, optionally, a direct one; each runs through runSamples, which does one
 * untimed warm-up step and then records wall and CPU percentiles as counters. ComparisonReporter
 * collects those counters by operation and side. Finalize prints them against each Target,
 * together with the memory figures that measureMemory took first in main. Queued afterStep
 * callbacks run between timed steps, and atShutdown callbacks run after the last benchmark while
 * the shared store still exists.
 */
#include "benchharness.h"
#include "serverdirect.h"
#include "data/connectionuri.h"
#include "data/collation.h"
#include "data/sqlfunction.h"
#include "delivery/notefind.h"

#include "app/application.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "widgets/framecache.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zentavo::bench {

namespace {

// g_folder is made absolute in main before any store opens. g_store is created on first use by
// sharedStore and reset explicitly in main before exit.
QString g_folder;
std::unique_ptr<DataStore> g_store;

// One entry per operation that addOperation accepted. Finalize walks these in order, so
// registration order is the order of rows in the table.
struct Registered {
    std::string name;
    Target target;
    bool direct = false;
};

std::vector<Registered> &registry()
{
    // A function-local static, created on first use. Operations that addOperation drops on a
    // server never appear here.
    static std::vector<Registered> r;
    return r;
}

// Resident set sizes in KB at each stage of measureMemory, plus the process peak. rows stays 0
// when --skip-memory is given, and Finalize then prints no memory line.
struct Memory {
    long rows = 0;
    long beforeKb = 0;
    long openKb = 0;
    long afterKb = 0;
    long peakKb = 0;
};
Memory g_memory;
constexpr double kMemoryTargetMb = 300;

std::vector<std::function<void()>> g_afterStep;
std::vector<std::function<void()>> g_atShutdown;
QStringList g_notes;

// The queue is moved out before the callbacks run. A callback that calls afterStep again therefore
// queues for the next step instead of growing the vector being walked. clear() makes the
// moved-from vector certainly empty.
void runAfterStep()
{
    auto pending = std::move(g_afterStep);
    g_afterStep.clear();
    for (auto &f : pending)
        f();
}

double cpuSeconds()
{
    timespec t{};
    // CLOCK_PROCESS_CPUTIME_ID counts the CPU time of every thread of this process and nothing of
    // other processes.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Nearest-rank percentile on a sorted copy: k = ceil(q·n), clamped to 1..n, then the k-th
// smallest. With n=60 and q=0.95, k is 57. With q=1.0 it gives the maximum. The vector must not be
// empty; runSamples returns before calling it when no sample was taken.
double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const size_t k = size_t(std::ceil(q * double(v.size())));
    return v[std::min(v.size(), std::max<size_t>(k, 1)) - 1];
}

// Times each iteration by wall clock (the reported time) and by CPU time, which stays
// meaningful when other processes share the machine.
void runSamples(benchmark::State &state, const Step &step, const std::string &name)
{
    // A statement the engine refuses ends this operation, not the run: it is listed under
    // the table.
    const auto failed = [&state, &name](const DbError &e) {
        // simplified() folds a multi-line engine message onto one line of the notes. SkipWithError
        // marks this benchmark as failed, so ReportRuns leaves it out of the table.
        g_notes << QStringLiteral("%1: failed: %2")
                       .arg(QString::fromStdString(name), e.message().simplified());
        state.SkipWithError(qPrintable(e.message()));
    };
    try {
        // The timed loop also starts at iteration 0, so the first timed step repeats the warm-up's
        // input.
        step(0); // warm the page cache and the statement texts; not timed
        runAfterStep();
    } catch (const DbError &e) {
        failed(e);
        return;
    }
    // Both vectors are in milliseconds, with one entry per completed iteration. After an error
    // they hold only the iterations before it.
    std::vector<double> wall, cpu;
    int i = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        try {
            step(i++);
        } catch (const DbError &e) {
            failed(e);
            break;
        }
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu.push_back((cpuSeconds() - c0) * 1000.0);
        // Benchmarks are registered with UseManualTime, so this wall time of the step alone is
        // what the library reports. The runAfterStep call below stays outside it.
        state.SetIterationTime(s);
        wall.push_back(s * 1000.0);
        runAfterStep();
    }
    if (wall.empty())
        return;
    state.counters["p50_ms"] = percentile(wall, 0.50);
    state.counters["p95_ms"] = percentile(wall, 0.95);
    state.counters["max_ms"] = percentile(wall, 1.0);
    double sum = 0;
    for (double c : cpu)
        sum += c;
    // cpu_ms is the mean over the iterations. The wall mean comes from the library itself, built
    // from the times given to SetIterationTime.
    state.counters["cpu_ms"] = sum / double(cpu.size());
    state.counters["cpu_p95_ms"] = percentile(cpu, 0.95);
}

long maxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in kilobytes and is the highest resident size the process has reached
    // so far, so it never goes down.
    return u.ru_maxrss;
}

long currentRssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field of statm is resident pages. With 4096-byte pages the factor is 4, so 25,000
    // pages read as 100,000 KB. An unreadable file or a short line gives 0.
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Memory with the whole records list open, as right after start-up: measured first, in a
// process that has not yet run anything else.
void measureMemory()
{
    // This first call opens the shared store, so beforeKb already includes the open store but no
    // data set.
    DataStore &store = sharedStore();
    g_memory.beforeKb = currentRssKb();
    DataSet all(store, QStringLiteral("select * from shd order by 日期 desc,送货单号 desc"));
    all.setFetchOnDemand(QStringLiteral("总金额")); // as the records page holds it
    all.open();
    g_memory.rows = all.rowCount();
    g_memory.openKb = currentRssKb();
    // Then every row read, as a list scrolled from top to bottom.
    for (int r = 0; r < all.rowCount(); ++r)
        benchmark::DoNotOptimize(all.valueAt(r, 0));
    // afterKb is taken after column 0 of every row has been read. peakKb is the process maximum up
    // to this point, which Finalize compares with kMemoryTargetMb.
    g_memory.afterKb = currentRssKb();
    g_memory.peakKb = maxRssKb();
}

// The console output of the library, then one table that sets each operation beside the
// same statements run directly, with the targets.
class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    // Only single-run results are kept; errored runs and aggregates are skipped. The name is split
    // at its side suffix. For example, "customer_select/app" goes to key "customer_select", slot
    // "app", and "/libpq" lands in the "sqlite" slot, so one pair of table columns serves both
    // engines.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration)
                continue;
            const std::string full = r.benchmark_name();
            for (const char *side : {"/app", "/sqlite", "/libpq"}) {
                const size_t at = full.find(side);
                if (at == std::string::npos)
                    continue;
                // The direct side, on the file or on a server.
                const std::string slot = side == std::string("/app") ? "app" : "sqlite";
                Result &x = m_results[full.substr(0, at)][slot];
                // The adjusted real time is per iteration, in the run's unit. Multiplying by 1000
                // and dividing by the unit's multiplier gives milliseconds: 12 in ms units gives
                // 12×1000/1000 = 12, and 0.012 in seconds gives 0.012×1000/1 = 12.
                x.meanMs = r.GetAdjustedRealTime() * 1000.0 /
                           benchmark::GetTimeUnitMultiplier(r.time_unit);
                const auto counter = [&](const char *name) {
                    const auto it = r.counters.find(name);
                    // A counter that is missing reads as 0.
                    return it == r.counters.end() ? 0.0 : double(it->second.value);
                };
                x.p95Ms = counter("p95_ms");
                x.cpuMs = counter("cpu_ms");
                x.cpuP95Ms = counter("cpu_p95_ms");
                x.valid = true;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double load[1] = {0};
        // The return value is not checked; if the call fails, load stays 0.
        getloadavg(load, 1);
        std::printf("\nTimes in ms as mean/p95, by wall clock and by CPU time of the process; "
                    "x = app / direct.\nLoad average %.1f on %ld cores: with other work on "
                    "the machine, the wall times include waiting for a CPU.\n",
                    load[0], sysconf(_SC_NPROCESSORS_ONLN));
        if (serverMode())
            std::printf("Engine: database server %s; the direct side is libpq. The CPU "
                        "columns hold this process only, not the server's work: compare wall "
                        "times.\n",
                        qPrintable(serverUri()));
        const char *directWall = serverMode() ? "libpq wall" : "sqlite wall";
        const char *directCpu = serverMode() ? "libpq cpu" : "sqlite cpu";
        std::printf("%-27s %17s %17s %17s %17s %6s %6s  %-20s %-7s %s\n", "operation", "app wall",
                    "app cpu", directWall, directCpu, "x wall", "x cpu", "target", "wall",
                    "cpu");
        for (const Registered &op : registry()) {
            const auto it = m_results.find(op.name);
            if (it == m_results.end())
                continue;
            // count() comes before at(), so a missing side yields a Result whose valid is false
            // instead of throwing.
            const Result app = it->second.count("app") ? it->second.at("app") : Result();
            const Result sql = it->second.count("sqlite") ? it->second.at("sqlite") : Result();
            if (!app.valid)
                continue;
            const auto pair = [](double a, double b) {
                char buf[40];
                std::snprintf(buf, sizeof buf, "%.1f/%.1f", a, b);
                return std::string(buf);
            };
            // Prints "-" when there is no direct side or its value is not positive. Otherwise it
            // prints the quotient: 30.0 over 20.0 prints "1.50".
            const auto ratio = [&](double a, double b) {
                if (!sql.valid || b <= 0)
                    return std::string("-");
                char buf[16];
                std::snprintf(buf, sizeof buf, "%.2f", a / b);
                return std::string(buf);
            };
            const Target &t = op.target;
            std::string target = "-";
            // For example, {100, true, 1.5} reads "p95<100ms x<=1.5", {1000, false, 0} reads
            // "mean<1000ms", and an all-zero target stays "-".
            if (t.ms > 0 || t.maxRatio > 0) {
                target.clear();
                if (t.ms > 0)
                    target += (t.p95 ? "p95<" : "mean<") + std::to_string(int(t.ms)) + "ms";
                if (t.maxRatio > 0) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, " x<=%.1f", t.maxRatio);
                    target += buf;
                }
            }
            const auto verdict = [&](double mean, double p95, double sqlMean, bool cpu) {
                // On a server the process's CPU time leaves out the server's work.
                if ((t.ms <= 0 && t.maxRatio <= 0) || (serverMode() && cpu))
                    return "-";
                // The time bound is a strict "less than" on the p95 or the mean. The ratio always
                // compares means, and counts only when the direct side has a positive mean. For
                // example, with {100, true, 1.5}, an app p95 of 80 passes the time bound, but an
                // app mean of 45 against a direct mean of 25 gives 1.8, so the verdict is AT RISK.
                bool ok = t.ms <= 0 || (t.p95 ? p95 : mean) < t.ms;
                if (t.maxRatio > 0 && sql.valid && sqlMean > 0)
                    ok = ok && mean / sqlMean <= t.maxRatio;
                return ok ? "ok" : "AT RISK";
            };
            std::printf("%-27s %17s %17s %17s %17s %6s %6s  %-20s %-7s %s\n", op.name.c_str(),
                        pair(app.meanMs, app.p95Ms).c_str(), pair(app.cpuMs, app.cpuP95Ms).c_str(),
                        sql.valid ? pair(sql.meanMs, sql.p95Ms).c_str() : "-",
                        sql.valid ? pair(sql.cpuMs, sql.cpuP95Ms).c_str() : "-",
                        ratio(app.meanMs, sql.meanMs).c_str(), ratio(app.cpuMs, sql.cpuMs).c_str(),
                        target.c_str(), verdict(app.meanMs, app.p95Ms, sql.meanMs, false),
                        verdict(app.cpuMs, app.cpuP95Ms, sql.cpuMs, true));
        }
        const double peakMb = double(g_memory.peakKb) / 1024.0;
        if (g_memory.rows > 0)
            std::printf("\nrecords list open (%ld shd rows): RSS %.1f MB -> %.1f MB; every row "
                        "read: %.1f MB (+%.1f MB, %.0f bytes a row); peak RSS %.1f MB; "
                        "target < %.0f MB: %s\n",
                        g_memory.rows, g_memory.beforeKb / 1024.0, g_memory.openKb / 1024.0,
                        g_memory.afterKb / 1024.0,
                        (g_memory.afterKb - g_memory.beforeKb) / 1024.0,
                        g_memory.rows ? (g_memory.afterKb - g_memory.beforeKb) * 1024.0 /
                                            double(g_memory.rows)
                                      : 0.0,
                        peakMb, kMemoryTargetMb, peakMb < kMemoryTargetMb ? "ok" : "AT RISK");
        for (const QString &line : g_notes)
            std::printf("%s\n", qPrintable(line));
        // Printed even when memory was not measured. It can exceed the earlier peak, because it
        // covers every benchmark run as well.
        std::printf("peak RSS over the whole run: %.1f MB\n", maxRssKb() / 1024.0);
    }

private:
    struct Result {
        double meanMs = 0;
        double p95Ms = 0;
        double cpuMs = 0; // CPU time of the process: steadier than wall time on a busy machine
        double cpuP95Ms = 0;
        bool valid = false;
    };
    // Maps operation name, then slot ("app" or "sqlite"), to a result. A later run with the same
    // name replaces the earlier one.
    std::map<std::string, std::map<std::string, Result>> m_results;
};

} // namespace

// The operations whose direct side runs on a server too: the program's statements sent as
// they are (through runDirect), statements recorded from the program's store and replayed
// (replayStatements), or a connection of its own made as the program makes one
// (OwnServerConnection). An operation added with a direct side that only the SQLite C API
// can run stays off this list, and says so on a server.
bool runsOnServer(const std::string &name)
{
    static const std::set<std::string> names = {
        "open_store", "startup_data_sets", "customer_select", "customer_click",
        "search_keystroke", "search_keystroke_all_dates", "search_customer_box_all_dates",
        "records_list_open", "records_sort_all", "product_search", "window_startup",
        "window_customer_select", "window_customer_revisit", "window_customer_click",
        "issue_note_20", "purchase_entry_50", "purchase_post_50", "stock_alarm_lists", "purchase_statement_all",
        "invoice_search_keystroke", "invoice_move", "invoice_sales_list", "payment_summary_all",
        "statement_all_lines", "summary_customer_month", "summary_customer",
        "summary_plate_month", "summary_plate", "summary_sales_month", "summary_sales",
        "summary_month", "profit_all"};
    // Only exact names count, so a renamed operation drops off this list.
    return names.count(name) > 0;
}

void addOperation(const std::string &name, Step app, Step direct, int iterations, Target target)
{
    // On a server, an operation with a direct side that is not listed is skipped whole, its app
    // side included. Operations without a direct side still register.
    if (serverMode() && direct && !runsOnServer(name)) {
        note(QStringLiteral("%1: not run on the database server yet (its direct side uses the "
                            "SQLite C API)")
                 .arg(QString::fromStdString(name)));
        return;
    }
    registry().push_back({name, target, bool(direct)});
    const auto add = [&](const std::string &full, Step step) {
        // step and full are captured by value because the benchmark outlives this call. Iterations
        // fixes the count, so a step sees 0 once untimed and then 0 to iterations−1 timed.
        benchmark::RegisterBenchmark(full.c_str(),
                                     [step, full](benchmark::State &s) { runSamples(s, step, full); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
    };
    add(name + "/app", std::move(app));
    if (direct)
        add(name + (serverMode() ? "/libpq" : "/sqlite"), std::move(direct));
}

void afterStep(std::function<void()> f)
{
    g_afterStep.push_back(std::move(f));
}

void atShutdown(std::function<void()> f)
{
    g_atShutdown.push_back(std::move(f));
}

void note(const QString &line)
{
    g_notes << line;
}

// On a server, the store's observer collects each statement with its parameters. On the file,
// SQLite's trace collects the expanded text. The hook is removed on return and before rethrowing,
// so no callback outlives the local out.
Statements recordStatements(DataStore &store, const std::function<void()> &f)
{
    Statements out;
    if (store.isServer()) {
        store.setStatementObserver([&out](const QString &sql, const SqlParams &params) {
            out.push_back({sql, params});
        });
        try {
            f();
        } catch (...) {
            store.setStatementObserver({});
            throw;
        }
        store.setStatementObserver({});
        return out;
    }
    sqlite3 *db = store.handle();
    // The lambda captures nothing, so it converts to the C function pointer that the trace API
    // needs; out reaches it through ctx.
    const auto trace = [](unsigned, void *ctx, void *p, void *x) -> int {
        // A trigger's start is reported with the statement that fired it and a text of
        // "-- TRIGGER name"; replaying that statement again would run it twice.
        const char *raw = static_cast<const char *>(x);
        if (raw && raw[0] == '-' && raw[1] == '-')
            return 0;
        auto *st = static_cast<sqlite3_stmt *>(p);
        // The expanded text has the bound values written in. It can be null, in which case the
        // statement's own text is used instead. sqlite3_free on null does nothing.
        char *sql = sqlite3_expanded_sql(st);
        const QString text = QString::fromUtf8(sql ? sql : sqlite3_sql(st));
        sqlite3_free(sql);
        static_cast<Statements *>(ctx)->push_back({text, {}});
        return 0;
    };
    // SQLITE_TRACE_STMT fires as each statement starts, including the trigger starts that the
    // callback above drops.
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, &out);
    try {
        f();
    } catch (...) {
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return out;
}

void replayStatements(sqlite3 *db, const Statements &statements)
{
    // With a null db on a server, statements go through libpq with their parameters. On the file,
    // params are ignored because the recorded text already has them written in.
    if (!db && serverMode()) {
        try {
            for (const RanStatement &s : statements)
                runServerDirect(s.sql, s.params);
        } catch (...) {
            rollbackServerDirect(); // a replayed transaction is not left open
            throw;
        }
        return;
    }
    for (const RanStatement &s : statements)
        runDirect(db, s.sql);
}

QString dataFolder()
{
    return g_folder;
}

std::unique_ptr<DataStore> openRunStore()
{
    if (serverMode()) {
        // Parsed once per process. main has already rejected a server URI that yields no settings
        // before calling useServer.
        static const ConnectionSettings server = *connectionuri::parse(serverUri()).settings;
        return std::make_unique<DataStore>(g_folder, server);
    }
    return std::make_unique<DataStore>(g_folder);
}

DataStore &sharedStore()
{
    if (!g_store)
        g_store = openRunStore();
    return *g_store;
}

sqlite3 *sharedHandle()
{
    // On a server this is null, which makes runDirect and replayStatements send statements to the
    // server instead.
    return serverMode() ? nullptr : sharedStore().handle();
}

// A direct connection set up as the program sets up its own.
void configureDirect(sqlite3 *db)
{
    // Waits up to 5000 ms for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    for (const char *p : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                          "PRAGMA foreign_keys=OFF", "PRAGMA cache_size=-65536"})
        runDirect(db, QString::fromLatin1(p));
    notefind::install(); // the records search's own function
    sqlfunctions::installOn(db);
    collation::registerOn(db); // the order of names
}

// Prepares the statement, binds the named text parameters, then steps through every row and reads
// every column. It returns the row count and throws DbError if prepare or step fails. When out is
// given, it also fills ids from column 0 of the first idsWanted rows, key from the first row, and
// sum.
long long runDirect(sqlite3 *db, const QString &sql, const TextParams &params, DirectOut *out)
{
    if (!db && serverMode())
        return runServerDirect(sql, params, out);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
    for (const auto &[name, value] : params) {
        // A name the statement does not use has index 0 and is skipped. SQLITE_TRANSIENT makes
        // SQLite copy v, which goes out of scope after this iteration.
        const int index = sqlite3_bind_parameter_index(st, (":" + name).toUtf8().constData());
        if (index > 0) {
            const QByteArray v = value.toUtf8();
            sqlite3_bind_text(st, index, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
    }
    const int n = sqlite3_column_count(st);
    int sumAt = -1, keyAt = -1;
    // Columns are looked up only when out is given. An empty or absent column name leaves its
    // index at -1.
    for (int i = 0; out && i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        if (name == out->sumColumn)
            sumAt = i;
        if (name == out->keyColumn)
            keyAt = i;
    }
    long long rows = 0;
    size_t touched = 0;
    double sum = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (out && out->ids.size() < out->idsWanted)
            out->ids.push_back(sqlite3_column_int64(st, 0));
        // keyAt can only be set when out is non-null, so this dereference needs no further check.
        if (rows == 0 && keyAt >= 0)
            out->key =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, keyAt)));
        ++rows;
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                // touched folds every value into one number that DoNotOptimize consumes, so the
                // reads cannot be dropped. Only SQLITE_FLOAT values of the sum column are added to
                // sum.
                touched += size_t(sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(st, i);
                if (i == sumAt)
                    sum += d;
                touched += size_t(d);
                break;
            }
            case SQLITE_TEXT: {
                const unsigned char *p = sqlite3_column_text(st, i);
                touched += size_t(sqlite3_column_bytes(st, i)) + p[0];
                break;
            }
            case SQLITE_BLOB:
                touched += size_t(sqlite3_column_bytes(st, i));
                break;
            default:
                break;
            }
        }
    }
    // Finalizing first releases the statement on every path, and rc decides afterwards whether
    // stepping ended normally.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
    benchmark::DoNotOptimize(touched);
    if (out)
        out->sum = sum;
    return rows;
}

} // namespace zentavo::bench

int main(int argc, char **argv)
{
    using namespace zentavo::bench;
    // Initialize removes the library's own flags from argv, so the loop below sees only the
    // harness's flags.
    benchmark::Initialize(&argc, argv);
    // The main window is built offscreen, as in the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zentavo::installFontSubstitutes(); // as the program does: the report fonts depend on it
    zentavo::FrameCacheStyle::install();
    // A window operation must never wait for a person; what it would have shown is listed.
    zentavo::ScriptedDialogs dialogs;
    zentavo::ScopedDialogs scope(&dialogs);
    g_folder = qEnvironmentVariable("ZENTAVO_BENCH_DATA", QStringLiteral("bench-data"));
    bool memory = true;
    QString server;
    bool onServer = false;
    for (int i = 1; i < argc; ++i) {
        // Checked before the branch chain, so --engine=postgresql counts wherever it appears among
        // the arguments.
        onServer = onServer || std::strcmp(argv[i], "--engine=postgresql") == 0;
        if (std::strncmp(argv[i], "--data=", 7) == 0) {
            g_folder = QString::fromLocal8Bit(argv[i] + 7);
        } else if (std::strcmp(argv[i], "--engine=postgresql") == 0) {
            // against a database server: --server=URI or $ZENTAVO_BENCH_SERVER
        } else if (std::strncmp(argv[i], "--server=", 9) == 0) {
            server = QString::fromLocal8Bit(argv[i] + 9);
        } else if (std::strcmp(argv[i], "--skip-memory") == 0) {
            memory = false; // for profiling one operation
        } else {
            std::fprintf(stderr, "unknown argument %s (the data folder is --data=DIR)\n", argv[i]);
            return 2;
        }
    }
    g_folder = QFileInfo(g_folder).absoluteFilePath();
    if (onServer && server.isEmpty())
        server = qEnvironmentVariable("ZENTAVO_BENCH_SERVER");
    if (onServer) {
        const zentavo::ParsedConnection c = zentavo::connectionuri::parse(server);
        if (!c.settings || c.settings->engine != zentavo::DbEngine::Server) {
            std::fprintf(stderr, "not a database server's URI: %s\n", qPrintable(server));
            return 2;
        }
        useServer(server);
    }
    // The database file must exist in the data folder even when the run uses a server.
    if (!QFile::exists(QDir(g_folder).filePath(zentavo::DataStore::databaseFileName()))) {
        std::fprintf(stderr, "no database in %s; generate one with zentavo-seed\n",
                     qPrintable(g_folder));
        return 2;
    }
    try {
        // Measured before any register function runs, because registration already creates data
        // sets on the shared store and would raise the resident size.
        if (memory)
            measureMemory();
        registerDataOperations();
        registerWindowOperations();
        registerDeliveryOperations();
        registerStockOperations();
        registerInvoiceOperations();
        registerReportOperations();
        ComparisonReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // These run inside the try, so a DbError during teardown is reported like any other.
        for (auto &f : g_atShutdown)
            f();
        g_atShutdown.clear();
    } catch (const zentavo::DbError &e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), qPrintable(e.sql()));
        // On error the store is closed and 1 returned, without Shutdown and without listing the
        // dialogs.
        g_store.reset();
        return 1;
    }
    benchmark::Shutdown();
    // Every dialog a window operation would have shown is listed on stderr after the run.
    for (const auto &shown : dialogs.shown)
        std::fprintf(stderr, "dialog shown during the run: %s: %s\n", qPrintable(shown.caption),
                     qPrintable(shown.text));
    // The connection must close while the SQL module is still there, not at exit.
    g_store.reset();
    // The direct server connection is closed after the shared store.
    closeServerDirect();
    return 0;
}
