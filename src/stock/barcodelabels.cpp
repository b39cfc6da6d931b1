/*
 * Finds the numbered label slots of a report template from its object names and hides the slots
 * above a requested count. A slot is six objects whose names end in the slot number, so barcode3
 * and mc3 both belong to slot 3.
 */
#include "stock/barcodelabels.h"

#include "bindings/report/reportengine.h"

#include <QRegularExpression>

namespace zentavo {

namespace {
const QStringList kParts = {QStringLiteral("barcode"), QStringLiteral("dm"), QStringLiteral("h"),
                            QStringLiteral("g"),       QStringLiteral("gg"), QStringLiteral("mc")};
} // namespace

QStringList BarcodeLabels::slotObjects(int slot) {
    QStringList names;
    for (const QString &part : kParts)
        names << part + QString::number(slot);
    return names;
}

int BarcodeLabels::slotCount(const ReportTemplate &tpl) {
    // Only a name made of one of the six prefixes and a number without a leading zero counts:
    // barcode12 gives 12, while dm0 and gg07 give nothing. The highest number found is taken as
    // the count.
    static const QRegularExpression re(QStringLiteral("^(barcode|dm|h|g|gg|mc)([1-9][0-9]*)$"));
    int highest = 0;
    for (const QString &name : tpl.objectNames()) {
        const QRegularExpressionMatch m = re.match(name);
        if (m.hasMatch())
            highest = std::max(highest, m.captured(2).toInt());
    }
    return highest;
}

int BarcodeLabels::hideUnused(ReportEngine &engine, int count) {
    const int total = slotCount(engine.reportTemplate());
    // For a count of 3 on a template with 5 slots, slots 4 and 5 are hidden and 3 is returned. A
    // count of -2 hides all five and returns 0; a count of 9 hides none and returns 5.
    for (int i = std::max(count, 0) + 1; i <= total; ++i)
        for (const QString &name : slotObjects(i))
            engine.Hide(name);
    return std::clamp(count, 0, total);
}

std::optional<int> BarcodeLabels::parseCount(const QString &text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Empty text, text that is not an integer, and numbers outside the int range all give no
    // value.
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace zentavo
