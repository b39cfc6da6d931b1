#pragma once
// What the chart beside the statistics grid draws for a summary: 金额 per customer, plate or
// salesperson, largest first with the rest folded into "其他" past 20 bars, or 金额 per month
// 1 to 12 for the kinds with a month. The statement draws none.

#include "reports/deliverystatistics.h"
#include "widgets/barchart.h"

namespace zentavo::statchart {

constexpr int kMaxBars = 20;

QList<ChartBar> series(StatKind kind, const DataSet &rows);
QString title(StatKind kind);

} // namespace zentavo::statchart
