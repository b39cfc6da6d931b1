#pragma once
// Gathers the rows a reader finds into SheetData: the first row with any value holds the
// headings (leading empty rows are skipped, like a spreadsheet's used range); only the columns
// with a heading are kept, so data rows hold one value per heading, and rows without any value
// there are dropped. A sheet out of all proportion to a catalogue is refused as a whole.

#include "bindings/spreadsheetexchange.h"

namespace zentavo {

class SheetCollector {
public:
    // A spreadsheet's own limit on columns; a row beyond it is no sheet's.
    static constexpr int kMaxColumns = 16384;
    // Headed cells a sheet may hold (headings times data rows).
    static constexpr qint64 kMaxCells = 1000000;

    // Columns that can matter: -1 until the headings are known. Readers may skip cells at or
    // beyond it, which keeps a sheet with stray far-right cells small in memory.
    int width() const { return m_width; }
    void addRow(QStringList cells);
    // The sheet exceeded kMaxColumns or kMaxCells; its rows have been let go.
    bool tooLarge() const { return m_tooLarge; }
    SheetData take(const QString &sheetName);

private:
    int m_width = -1;
    QList<int> m_kept; // the columns with a heading
    QStringList m_headings;
    QList<QStringList> m_rows;
    qint64 m_cells = 0;
    bool m_tooLarge = false;
};

// A reader's verdict; detail says what failed.
struct ReadStatus {
    SheetError error = SheetError::None;
    QString detail;
    bool ok() const { return error == SheetError::None; }
    static ReadStatus fail(SheetError e, const QString &d) { return {e, d}; }
};

} // namespace zentavo
