#pragma once
// Reads one sheet of an Office Open XML (.xlsx) workbook: its zip parts, each bounded in size
// so a hostile archive cannot exhaust memory, read with a streaming XML reader.

#include "bindings/sheetcollector.h"

namespace zentavo {

class XlsxReader {
public:
    // Finds the sheet by name (exact, else ignoring case) and feeds its rows to out.
    static ReadStatus read(const QString &path, const QString &sheetName, SheetCollector &out);
};

} // namespace zentavo
