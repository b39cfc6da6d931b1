/*
 * Holds column names and rows in memory and walks them by index, looking each column up by name.
 */
#include "bindings/report/reportcursor.h"

namespace zentavo {

TableCursor::TableCursor(const QStringList &columns, const QList<QVariantList> &rows)
    : m_columns(columns), m_rows(rows) {}

void TableCursor::setColumns(const QStringList &columns) {
    m_columns = columns;
}

void TableCursor::addRow(const QVariantList &row) {
    m_rows.append(row);
}

QVariant TableCursor::value(const QString &column) const {
    if (eof() || m_pos < 0)
        return {};
    // A column past the end of the row gives an invalid value too, as happens when a row is
    // shorter than the column list.
    const qsizetype c = m_columns.indexOf(column);
    const QVariantList &row = m_rows.at(m_pos);
    if (c < 0 || c >= row.size())
        return {};
    return row.at(c);
}

} // namespace zentavo
