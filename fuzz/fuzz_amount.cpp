// Amounts as users type them into the grids' number columns, then written in capitals as a
// cheque prints them and in the plain decimal text of the calculator.

#include "core/amounttext.h"
#include "core/pricetax.h"
#include "fuzzinput.h"
#include "widgets/datasetmodel.h"

#include <cmath>
#include <cstring>

using namespace zentavo;

namespace {

void spell(double amount)
{
    GeneralDecimalText(amount);
    GeneralDecimalText(PriceWithoutTax(amount));
    try {
        const QString text = AmountToCapitals(amount);
        if (text.isEmpty())
            qFatal("no capitals for %.17g", amount);
    } catch (const AmountTextError &) {
        if (std::isfinite(amount) && std::fabs(amount) < 1e15)
            qFatal("%.17g is refused", amount);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bool ok = false;
    const QVariant typed = DataSetModel::parseNumber(QString::fromUtf8(fuzz::bytes(data, size)), &ok);
    if (ok && typed.isValid())
        spell(typed.toDouble());
    // The same bytes as a stored value, NaN and infinities included.
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        spell(raw);
    }
    return 0;
}
