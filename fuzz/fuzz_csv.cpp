// Comma-separated text as a user may pick it for an import, in any encoding.

#include "bindings/csvreader.h"
#include "bindings/sheetcollector.h"
#include "bindings/spreadsheetexchange.h"
#include "fuzzinput.h"

using namespace zentavo;

// Writes the bytes to a file and imports it as a sheet, checking the result against a direct
// decode of the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text;
    // decode reports whether the bytes read as text; a sheet imported from bytes it refused fails
    // the check below.
    const bool decoded = CsvReader::decode(fuzz::bytes(data, size), &text);
    const QString path = fuzz::inputFile(QStringLiteral("产品资料.csv"), data, size);
    const SheetResult result =
        SpreadsheetExchange::ImportSheet(path, {QStringLiteral("商品编号")});
    if (result && !decoded)
        qFatal("a sheet read from bytes that are no text");
    // Every row of an accepted sheet holds exactly one value per heading.
    if (result)
        for (const QStringList &row : result.sheet->rows)
            if (row.size() != result.sheet->headings.size())
                qFatal("a row of %lld values under %lld headings", qint64(row.size()),
                       qint64(result.sheet->headings.size()));
    return 0;
}
