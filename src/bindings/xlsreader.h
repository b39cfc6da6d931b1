#pragma once
// Reads one sheet of an Excel 97-2003 (.xls) workbook through FreeXL.

#include "bindings/sheetcollector.h"

namespace zentavo {

class XlsReader {
public:
    // Finds the sheet by name (exact, else ignoring case) and feeds its rows to out.
    static ReadStatus read(const QString &path, const QString &sheetName, SheetCollector &out);
};

} // namespace zentavo
