// Dates typed into the search boxes: a date read from any text is valid and reads back the
// same from the form the pickers write.

#include "core/datetext.h"
#include "fuzzinput.h"

using namespace zentavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QDate> date = datetext::parse(QString::fromUtf8(fuzz::bytes(data, size)));
    if (!date)
        return 0;
    if (!date->isValid())
        qFatal("an invalid date was read");
    const std::optional<QDate> again = datetext::parse(date->toString(datetext::storedFormat()));
    if (again != date)
        qFatal("%s does not read back", qPrintable(date->toString(Qt::ISODate)));
    return 0;
}
