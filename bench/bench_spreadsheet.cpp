// Export and import of a large grid: 100,000 rows of the delivery-statistics shape.

#include "bindings/spreadsheetexchange.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace zentavo;

namespace {

// Builds the exported table without storing rows: cells come from a function of row and column, so
// any row count costs no memory to hold and every export sees the same values.
ExportTable bigTable(int rows)
{
    ExportTable t;
    t.title = QStringLiteral("送货统计");
    t.columns = {{QStringLiteral("送货单号"), false, -1}, {QStringLiteral("客户名称"), false, -1},
                 {QStringLiteral("产品名称"), false, -1}, {QStringLiteral("数量"), true, -1},
                 {QStringLiteral("单价"), true, 2},       {QStringLiteral("金额"), true, 2},
                 {QStringLiteral("日期"), false, -1},     {QStringLiteral("备注"), false, -1}};
    t.rowCount = rows;
    // Worked through for row 7: column 0 is "SH00000007", column 3 is "8" (7 % 50 + 1), column 4
    // is 12.5 (7 % 7 is 0), and column 5 is "100.00" (8 × 12.5). Column 7 stays empty unless the
    // row is a multiple of 3.
    t.cell = [](int r, int c) -> QVariant {
        switch (c) {
        case 0: return QStringLiteral("SH%1").arg(r, 8, 10, QLatin1Char('0'));
        case 1: return QStringLiteral("王府井影楼%1").arg(r % 300);
        case 2: return QStringLiteral("水晶相册 12寸");
        case 3: return QString::number(r % 50 + 1);
        // Column 4 is the only cell handed back as a number. The quantity and amount columns are
        // text even though they hold digits.
        case 4: return 12.5 + r % 7;
        case 5: return QStringLiteral("%1").arg((r % 50 + 1) * (12.5 + r % 7), 0, 'f', 2);
        case 6: return QStringLiteral("2026-12-%1").arg(r % 28 + 1, 2, 10, QLatin1Char('0'));
        default: return r % 3 ? QString() : QStringLiteral("加急");
        }
    };
    return t;
}

void BM_WriteWorkbook100k(benchmark::State &state)
{
    // The table is built once, outside the loop, so only the write is timed. Every iteration
    // writes over the same file in the temporary directory.
    const ExportTable table = bigTable(100000);
    QTemporaryDir dir;
    for (auto _ : state) {
        const bool ok = SpreadsheetExchange::WriteWorkbook(table, dir.filePath("送货统计.xlsx"));
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_WriteWorkbook100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportSheet100k(benchmark::State &state)
{
    QTemporaryDir dir;
    // The written workbook's only sheet is "Sheet1", so the file carries that name.
    const QString path = dir.filePath("Sheet1.xlsx");
    // The workbook is written once, before the loop, so each iteration times only the import.
    SpreadsheetExchange::WriteWorkbook(bigTable(100000), path);
    for (auto _ : state) {
        const SheetResult r = SpreadsheetExchange::ImportSheet(path, {});
        benchmark::DoNotOptimize(r.sheet);
    }
}
BENCHMARK(BM_ImportSheet100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
