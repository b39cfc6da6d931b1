#include "bindings/celltext.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace zentavo {

QString CellText::number(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == std::floor(value) && std::fabs(value) < 9.0e18)
        return QString::number(qint64(value));
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('e')))
        return text;
    // Very small or very large fractions: plain digits rather than exponent notation.
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    text = QString::number(value, 'f', qBound(0, 14 - exponent, 300));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString CellText::dateSerial(double serial, bool date1904, bool timeOnly)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) // up to 9999-12-31
        return {};
    double days = std::floor(serial);
    qint64 msecs = qint64(std::llround((serial - days) * 86400000.0));
    msecs = (msecs + 500) / 1000 * 1000; // spreadsheets show whole seconds
    if (msecs >= 86400000) {
        msecs -= 86400000;
        days += 1;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    if (timeOnly)
        return time.toString(QStringLiteral("hh:mm:ss"));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(qint64(days));
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(qint64(days));
    else // before the 1900 leap day that never was
        date = QDate(1899, 12, 31).addDays(qint64(days));
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (msecs != 0)
        text += QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
    return text;
}

QString CellText::trimMidnight(const QString &dateTime)
{
    QString text = dateTime.trimmed();
    if (text.endsWith(QLatin1String(" 00:00:00")))
        text.chop(9);
    return text;
}

bool CellText::isDateFormat(const QString &formatCode, bool *timeOnly)
{
    // Only the first section (positive numbers) decides; quoted text, escapes and bracketed
    // colours or conditions carry no date parts.
    bool hasDate = false, hasTime = false, hasMonthOrMinute = false;
    bool inQuote = false, inBracket = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (inQuote) {
            inQuote = c != QLatin1Char('"');
            continue;
        }
        if (inBracket) {
            // Elapsed time such as [h] or [mm] is a time.
            const QChar l = c.toLower();
            if (l == QLatin1Char('h') || l == QLatin1Char('s'))
                hasTime = true;
            inBracket = c != QLatin1Char(']');
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('[')) {
            inBracket = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char(';')) {
            break;
        } else {
            const QChar l = c.toLower();
            if (l == QLatin1Char('y') || l == QLatin1Char('d'))
                hasDate = true;
            else if (l == QLatin1Char('h') || l == QLatin1Char('s'))
                hasTime = true;
            else if (l == QLatin1Char('m'))
                hasMonthOrMinute = true;
        }
    }
    if (hasMonthOrMinute && !hasTime)
        hasDate = true;
    if (timeOnly)
        *timeOnly = hasTime && !hasDate;
    return hasDate || hasTime;
}

bool CellText::isBuiltinDateFormat(int id, bool *timeOnly)
{
    // 14-22 and 45-47 everywhere; 27-36 and 50-58 are the East Asian built-in date formats.
    const bool time = (id >= 18 && id <= 21) || (id >= 45 && id <= 47)
                      || (id >= 32 && id <= 35) || id == 55 || id == 56;
    const bool date = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
                      || (id >= 50 && id <= 58);
    if (timeOnly)
        *timeOnly = time;
    return date;
}

} // namespace zentavo
