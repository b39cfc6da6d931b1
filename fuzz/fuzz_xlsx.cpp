// Workbooks (.xlsx) as a user may pick them for an import: any bytes end in a sheet or a
// failure, within the readers' bounds.

#include "bindings/sheetcollector.h"
#include "bindings/spreadsheetexchange.h"
#include "bindings/xlsxreader.h"
#include "fuzzinput.h"
#include "sheetnames.h"

using namespace zentavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::inputFile(QStringLiteral("workbook.xlsx"), data, size);
    for (const QString &name : fuzz::sheetNames()) {
        SheetCollector collector;
        const ReadStatus status = XlsxReader::read(path, name, collector);
        const SheetData sheet = collector.take(name);
        if (status.ok() && !collector.tooLarge())
            for (const QStringList &row : sheet.rows)
                if (row.size() != sheet.headings.size())
                    qFatal("a row of %lld values under %lld headings", qint64(row.size()),
                           qint64(sheet.headings.size()));
    }
    return 0;
}
