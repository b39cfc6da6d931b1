#pragma once
// Writes an ExportTable as a new .xlsx workbook through libxlsxwriter: the title in C1, the
// column titles without blanks in row 2, record k in row k + 2.

#include "bindings/spreadsheetexchange.h"

namespace zentavo {

class WorkbookWriter {
public:
    enum class Result { Written, Cancelled, Failed };
    static Result write(const ExportTable &table, const QString &path,
                        const ExportProgress &progress, QString *error);
    // The number a numeric cell's value stands for; false when it is not a number.
    // *decimals gets the decimals its text shows (-1 when the value was no text).
    static bool numberOf(const QVariant &value, double *number, int *decimals);
    static QString headingText(const QString &title);
};

} // namespace zentavo
