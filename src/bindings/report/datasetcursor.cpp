/*
 * Implements ReportCursor over a DataSet held through a QPointer, so a deleted data set reads as
 * end of data. rewind puts the position on the data set's current row, or on row 0 when that row
 * is negative.
 */
#include "bindings/report/datasetcursor.h"

#include "data/dataset.h"

namespace zentavo {

DataSetCursor::DataSetCursor(DataSet &rows) : m_rows(&rows)
{
    rewind();
}

void DataSetCursor::rewind()
{
    m_pos = m_rows ? qMax(0, m_rows->currentRow()) : 0;
}

bool DataSetCursor::eof() const
{
    return !m_rows || m_pos < 0 || m_pos >= m_rows->rowCount();
}

QVariant DataSetCursor::value(const QString &column) const
{
    if (eof())
        return {};
    const int c = m_rows->columnIndex(column);
    if (c < 0)
        return {};
    return m_rows->valueAt(m_pos, c);
}

QStringList DataSetCursor::columns() const
{
    return m_rows ? m_rows->columns() : QStringList();
}

} // namespace zentavo
