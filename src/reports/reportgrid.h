#pragma once
// The read-only grid a statistics window lists its rows in: columns from a table, titles
// centred, a caption under the label column and sums under the summed columns.

#include <QString>
#include <QStringList>
#include <span>

namespace zentavo {

class DataGrid;
class DataSet;

struct ReportColumn {
    const char *field;
    const char *title; // empty: the column's name
    int width;
};

struct ReportFooter {
    QString labelField; // the column whose footer shows labelText
    QString labelText;
    QStringList summed;  // the columns whose footers add up their rows
    QString moneyField; // shown with two decimals
};

DataGrid *makeReportGrid(const QString &name, const QString &accessibleName,
                         std::span<const ReportColumn> columns, const ReportFooter &footer,
                         DataSet &rows);

} // namespace zentavo
