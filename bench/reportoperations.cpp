// Operations of the statistics windows over the whole database: the reconciliation statement
// of every line, each summary over every note, and the profit list without a filter, each
// timed as the window opens it (rows read as shown, footer sums from the database, the first
// page read) and as the same statements run directly.

#include "benchharness.h"
#include "data/dataset.h"
#include "reports/deliverystatistics.h"
#include "reports/linepages.h"
#include "reports/profitstatistics.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace zentavo::bench {

namespace {

constexpr int kFirstPage = 40; // rows a maximised grid shows

TextParams asText(const SqlParams &params)
{
    TextParams out;
    for (auto it = params.begin(); it != params.end(); ++it)
        out.emplace_back(it.key(), it.value().toString());
    return out;
}

// What the window runs: the key statements (numbers and the footer's sums), then the first
// page of rows.
void pagedDirect(const linepages::Paged &paged, const SqlParams &params)
{
    DirectOut out;
    out.idsWanted = 100; // a page
    for (const QString &sql : paged.keySql) {
        DirectOut part;
        part.idsWanted = out.idsWanted - out.ids.size();
        runDirect(sharedHandle(), sql, asText(params), &part);
        out.ids.insert(out.ids.end(), part.ids.begin(), part.ids.end());
    }
    runDirect(sharedHandle(), linepages::pageSql(paged.select, paged.moreJoins,
                                                 QList<qint64>(out.ids.begin(), out.ids.end())));
}

void firstPage(DataSet &rows)
{
    for (int r = 0; r < std::min(rows.rowCount(), kFirstPage); ++r)
        for (int c = 0; c < rows.columns().size(); ++c)
            benchmark::DoNotOptimize(rows.valueAt(r, c));
}

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Every box filled so that each kind runs over all notes.
StatFilter everything()
{
    return {QStringLiteral("2000-01-01"), QStringLiteral("2099-12-31"), QStringLiteral("%"),
            QStringLiteral("%"), QStringLiteral("%"), QString()};
}

void statementAllLines()
{
    auto rows = std::make_shared<DataSet>(sharedStore());
    addOperation(
        "statement_all_lines",
        [rows](int) {
            DeliveryStatistics::open(*rows, DeliveryStatistics::build(StatKind::Statement, {}));
            benchmark::DoNotOptimize(rows->sum(QStringLiteral("数量")));
            benchmark::DoNotOptimize(rows->sum(QStringLiteral("金额")));
            firstPage(*rows);
        },
        [](int) {
            const StatQuery q = DeliveryStatistics::build(StatKind::Statement, {});
            pagedDirect(q.paged, q.params);
        },
        8, {1000, true, 1.5});
}

void summaries()
{
    const struct {
        StatKind kind;
        const char *name;
    } kinds[] = {{StatKind::CustomerMonth, "summary_customer_month"},
                 {StatKind::Customer, "summary_customer"},
                 {StatKind::PlateMonth, "summary_plate_month"},
                 {StatKind::Plate, "summary_plate"},
                 {StatKind::SalesMonth, "summary_sales_month"},
                 {StatKind::Sales, "summary_sales"},
                 {StatKind::Month, "summary_month"}};
    for (const auto &k : kinds) {
        auto rows = std::make_shared<DataSet>(sharedStore());
        const StatKind kind = k.kind;
        addOperation(
            k.name,
            [rows, kind](int) {
                DeliveryStatistics::open(*rows, DeliveryStatistics::build(kind, everything()));
                benchmark::DoNotOptimize(rows->sum(QStringLiteral("金额")));
                firstPage(*rows);
            },
            [kind](int) {
                const StatQuery q = DeliveryStatistics::build(kind, everything());
                runDirect(sharedHandle(), q.engineSql.isEmpty() ? q.sql : q.engineSql,
                          asText(q.params));
            },
            6, {800, true, 1.3});
    }
}

void profitAll()
{
    auto rows = std::make_shared<DataSet>(sharedStore());
    addOperation(
        "profit_all",
        [rows](int) {
            ProfitStatistics::open(*rows, ProfitStatistics::build({}));
            benchmark::DoNotOptimize(rows->sum(QStringLiteral("数量")));
            benchmark::DoNotOptimize(rows->sum(QStringLiteral("利润")));
            firstPage(*rows);
        },
        [](int) {
            const ProfitQuery q = ProfitStatistics::build({});
            pagedDirect(q.paged, q.params);
        },
        8, {1000, true, 0});
}

// The statement of every line held open, as the window holds it, and scrolled through its
// first thousand rows.
void statementMemory()
{
    const long before = rssKb();
    DataSet rows(sharedStore());
    DeliveryStatistics::open(rows, DeliveryStatistics::build(StatKind::Statement, {}));
    for (int r = 0; r < std::min(rows.rowCount(), 1000); ++r)
        benchmark::DoNotOptimize(rows.valueAt(r, 0));
    const long open = rssKb();
    note(QStringLiteral("statement of every line open (%1 rows, first 1,000 read): RSS %2 MB -> "
                        "%3 MB (target < 300 MB: %4)")
             .arg(rows.rowCount())
             .arg(before / 1024.0, 0, 'f', 1)
             .arg(open / 1024.0, 0, 'f', 1)
             .arg(open < 300 * 1024 ? QStringLiteral("ok") : QStringLiteral("over")));
}

} // namespace

void registerReportOperations()
{
    statementMemory();
    statementAllLines();
    summaries();
    profitAll();
}

} // namespace zentavo::bench
