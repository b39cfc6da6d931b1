/*
 * Builds a read-only DataGrid over a DataSet from a column table and a footer description, copying
 * each column's field, title and width.
 */
#include "reports/reportgrid.h"

#include "widgets/datagrid.h"

#include <QHeaderView>
#include <QTableView>

namespace zentavo {

DataGrid *makeReportGrid(const QString &name, const QString &accessibleName,
                         std::span<const ReportColumn> columns, const ReportFooter &footer,
                         DataSet &rows)
{
    auto *grid = new DataGrid;
    grid->setObjectName(name);
    grid->setAccessibleName(accessibleName);
    QList<GridColumn> cols;
    for (const ReportColumn &c : columns) {
        GridColumn g;
        g.field = QString::fromUtf8(c.field);
        g.title = QString::fromUtf8(c.title);
        g.width = c.width;
        // A column named as the label field gets the caption even if it is also listed in summed.
        if (g.field == footer.labelField) {
            g.footer = GridColumn::Footer::Text;
            g.footerText = footer.labelText;
        } else if (footer.summed.contains(g.field)) {
            g.footer = GridColumn::Footer::Sum;
        }
        // The money format is set apart from the footer choice, so the money column can also be
        // summed.
        if (g.field == footer.moneyField)
            g.format = QStringLiteral("0.00");
        cols << g;
    }
    grid->setColumns(cols);
    grid->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->setDataSet(&rows);
    grid->setReadOnly(true);
    return grid;
}

} // namespace zentavo
