/*
 * Turns an open summary's rows into bars of 金额, with a title to match. Statements, closed rows and
 * rows without a 金额 column give no bars.
 */
#include "reports/statisticschart.h"

#include "data/dataset.h"

#include <array>

namespace zentavo::statchart {

QList<ChartBar> series(StatKind kind, const DataSet &rows)
{
    if (!DeliveryStatistics::isSummary(kind) || !rows.isOpen())
        return {};
    const int amount = rows.columnIndex(QStringLiteral("金额"));
    if (amount < 0)
        return {};
    if (DeliveryStatistics::hasMonth(kind)) {
        // Month numbers group across years, so the twelve bars stay in calendar order.
        const int month = rows.columnIndex(QStringLiteral("月份"));
        std::array<double, 12> sums{};
        for (int r = 0; r < rows.rowCount(); ++r) {
            const int m = rows.valueAt(r, month).toInt();
            // Rows whose 月份 is not 1 to 12, such as a null read as 0, are dropped. Every month
            // still gets a bar, which is zero when no row falls in it.
            if (m >= 1 && m <= 12)
                sums[size_t(m - 1)] += rows.valueAt(r, amount).toDouble();
        }
        QList<ChartBar> bars;
        for (int m = 1; m <= 12; ++m)
            bars.append({QStringLiteral("%1月").arg(m), sums[size_t(m - 1)]});
        return bars;
    }
    // The group column is 客户名称 in every non-month summary, because the selects alias their group
    // to that name.
    const int group = rows.columnIndex(QStringLiteral("客户名称"));
    QList<ChartBar> bars;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QString label = rows.valueAt(r, group).toString();
        if (label.isEmpty())
            label = QStringLiteral("(空)");
        bars.append({label, rows.valueAt(r, amount).toDouble()});
    }
    return BarChart::largestFirst(bars, kMaxBars);
}

QString title(StatKind kind)
{
    if (!DeliveryStatistics::isSummary(kind))
        return {};
    if (DeliveryStatistics::hasMonth(kind))
        return QStringLiteral("各月份金额");
    // Example: a plate summary's title is 各送货车牌金额.
    return QStringLiteral("各%1金额").arg(DeliveryStatistics::groupTitle(kind));
}

} // namespace zentavo::statchart
