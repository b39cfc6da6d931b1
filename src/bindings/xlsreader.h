#pragma once
// Reads one sheet of an Excel 97-2003 (.xls) workbook through FreeXL.
//
// FreeXL crashes on some damaged files (found by fuzzing), so on Unix the reading runs in a
// forked child process with a time limit; a child that crashes or hangs means a damaged file.

#include "bindings/sheetcollector.h"

namespace zentavo {

class XlsReader {
public:
    // Finds the sheet by name (exact, else ignoring case) and feeds its rows to out.
    static ReadStatus read(const QString &path, const QString &sheetName, SheetCollector &out);
    // The same without the separate process.
    static ReadStatus readInProcess(const QString &path, const QString &sheetName,
                                    SheetCollector &out);
};

} // namespace zentavo
