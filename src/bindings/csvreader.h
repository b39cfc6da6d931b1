#pragma once
// Reads a comma-separated text file as one sheet. The encoding is UTF-8 (with or without a
// byte order mark) when the bytes are valid UTF-8, otherwise GBK (read as GB18030, its
// superset, which is what spreadsheet programs on Chinese systems write).

#include "bindings/sheetcollector.h"

namespace zentavo {

class CsvReader {
public:
    static ReadStatus read(const QString &path, SheetCollector &out);
    // Decodes bytes as described above; false when they are neither UTF-8 nor GB18030 text.
    static bool decode(const QByteArray &bytes, QString *text);
};

} // namespace zentavo
