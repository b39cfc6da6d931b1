/*
 * Tries three patterns in turn on the trimmed text and lets QDate reject impossible days, so only
 * real calendar dates come back.
 */
#include "core/typeddate.h"

#include <QRegularExpression>

namespace zentavo::typeddate {

std::optional<QDate> parse(const QString &text)
{
    // The \2 back-reference makes both separators the same, so 2010-03/07 is refused.
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression chinese(
        QStringLiteral("^(\\d{4})年(\\d{1,2})月(\\d{1,2})日?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = text.trimmed();
    QDate d;
    QRegularExpressionMatch m = separated.match(t);
    if (m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    } else if ((m = chinese.match(t)).hasMatch() || (m = compact.match(t)).hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    // Out-of-range parts such as 2010-02-30 or month 13 leave the date invalid.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace zentavo::typeddate
