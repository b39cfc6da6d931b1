// Excel 97-2003 workbooks (.xls) as a user may pick them for an import. The reader runs the
// library in a child process, as the program does, so a damaged file ends in a failure.
//
// The library reads out of bounds on some damaged files (seen as AddressSanitizer reports
// from inside it, in the child); that is why the program reads in a child at all. A child
// that dies that way only means "damaged file" to the parent, so it must not leave a crash
// input behind as if the parent had failed.

#include "bindings/sheetcollector.h"
#include "bindings/spreadsheetexchange.h"
#include "bindings/xlsreader.h"
#include "fuzzinput.h"
#include "sheetnames.h"

#include <pthread.h>
#include <sanitizer/common_interface_defs.h>

using namespace zentavo;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_death_callback(nullptr); });
    return 0;
}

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
