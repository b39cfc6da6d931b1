#pragma once
// Gathers the rows a reader finds into SheetData: the first row with any value holds the
// headings (leading empty rows are skipped, like a spreadsheet's used range), data rows are
// cut or padded to the headings' width, and rows without any value are dropped.

#include "bindings/spreadsheetexchange.h"

namespace zentavo {

class SheetCollector {
public:
    // Columns that can matter: -1 until the headings are known. Readers may skip cells at or
    // beyond it, which keeps a sheet with stray far-right cells small in memory.
    int width() const { return m_width; }
    void addRow(QStringList cells);
    SheetData take(const QString &sheetName);

private:
    int m_width = -1;
    QStringList m_headings;
    QList<QStringList> m_rows;
};

// A reader's verdict; detail says what failed.
struct ReadStatus {
    SheetError error = SheetError::None;
    QString detail;
    bool ok() const { return error == SheetError::None; }
    static ReadStatus fail(SheetError e, const QString &d) { return {e, d}; }
};

} // namespace zentavo
