// The database connection as typed into ZENTAVO_DATABASE or read from the data folder's
// settings file: whatever a text gives back must write out and read back the same.

#include "data/connectionuri.h"
#include "fuzzinput.h"

using namespace zentavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const ParsedConnection uri = connectionuri::parse(text);
    if (uri.settings) {
        const ParsedConnection again = connectionuri::parse(connectionuri::toUri(*uri.settings));
        if (!again.settings || !(*again.settings == *uri.settings))
            qFatal("a connection URI does not read back: %s", qPrintable(text));
        uri.settings->describe();
    } else if (uri.error.isEmpty()) {
        qFatal("a refused URI gives no reason");
    }
    const ParsedConnection file = connectionuri::parseFile(text);
    if (file.settings) {
        const ParsedConnection again = connectionuri::parseFile(connectionuri::fileText(*file.settings));
        if (!again.settings || !(*again.settings == *file.settings))
            qFatal("a settings file does not read back");
    }
    return 0;
}
