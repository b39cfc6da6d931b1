/*
 * Filters rows as a reader feeds them: addRow drops trailing empty cells, takes the first row with
 * a value as headings, records the columns that carry a heading, and maps each later row onto
 * those columns. take hands over headings and rows and resets the per-sheet state, though
 * m_tooLarge stays set.
 */
#include "bindings/sheetcollector.h"

namespace zentavo {

void SheetCollector::addRow(QStringList cells)
{
    if (m_tooLarge)
        return;
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    if (cells.isEmpty())
        return;
    if (cells.size() > kMaxColumns) {
        m_tooLarge = true;
        m_rows.clear();
        return;
    }
    if (m_width < 0) {
        for (int c = 0; c < cells.size(); ++c) {
            if (cells[c].trimmed().isEmpty())
                continue;
            m_kept.append(c);
            m_headings.append(cells[c]);
        }
        // The width counts unheaded columns too: ["A","","B"] keeps columns 0 and 2 and gives
        // width 3.
        m_width = int(cells.size());
        return;
    }
    QStringList row;
    row.reserve(m_kept.size());
    bool blank = true;
    for (int c : std::as_const(m_kept)) {
        row.append(c < cells.size() ? cells[c] : QString());
        blank = blank && row.last().isEmpty();
    }
    if (blank)
        return;
    // Only kept columns count toward kMaxCells.
    m_cells += m_kept.size();
    if (m_cells > kMaxCells) {
        m_tooLarge = true;
        m_rows.clear();
        return;
    }
    m_rows.append(std::move(row));
}

SheetData SheetCollector::take(const QString &sheetName)
{
    SheetData data;
    data.sheetName = sheetName;
    data.headings = std::move(m_headings);
    data.rows = std::move(m_rows);
    m_width = -1;
    m_kept.clear();
    m_cells = 0;
    return data;
}

} // namespace zentavo
