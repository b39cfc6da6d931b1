// Excel 97-2003 workbooks (.xls) as a user may pick them for an import. The reader runs the
// library in a child process, as the program does, so a damaged file ends in a failure.

#include "bindings/sheetcollector.h"
#include "bindings/spreadsheetexchange.h"
#include "bindings/xlsreader.h"
#include "fuzzinput.h"
#include "sheetnames.h"

using namespace zentavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::inputFile(QStringLiteral("workbook.xls"), data, size);
    for (const QString &name : fuzz::sheetNames()) {
        SheetCollector collector;
        const ReadStatus status = XlsReader::read(path, name, collector);
        const SheetData sheet = collector.take(name);
        if (status.ok() && !collector.tooLarge())
            for (const QStringList &row : sheet.rows)
                if (row.size() != sheet.headings.size())
                    qFatal("a row of %lld values under %lld headings", qint64(row.size()),
                           qint64(sheet.headings.size()));
        if (status.error != SheetError::SheetMissing)
            break; // the sheet was there (or the file is damaged): the other names add nothing
    }
    return 0;
}
