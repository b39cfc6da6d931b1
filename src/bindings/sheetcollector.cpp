#include "bindings/sheetcollector.h"

namespace zentavo {

void SheetCollector::addRow(QStringList cells)
{
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    if (cells.isEmpty())
        return;
    if (m_width < 0) {
        m_headings = cells;
        m_width = int(cells.size());
        return;
    }
    if (cells.size() > m_width)
        cells.resize(m_width);
    bool blank = true;
    for (const QString &c : std::as_const(cells))
        blank = blank && c.isEmpty();
    if (blank)
        return;
    cells.resize(m_width);
    m_rows.append(std::move(cells));
}

SheetData SheetCollector::take(const QString &sheetName)
{
    SheetData data;
    data.sheetName = sheetName;
    data.headings = std::move(m_headings);
    data.rows = std::move(m_rows);
    m_width = -1;
    return data;
}

} // namespace zentavo
