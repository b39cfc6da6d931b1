/*
 * Static helpers that turn spreadsheet cell values into text: doubles become plain decimal strings
 * with at most 15 significant digits and no exponent, date serials become dates or times by the
 * 1900 or 1904 epoch, and number format codes or built-in format ids are classed as date, time or
 * neither. None of them keeps state between calls.
 */
#include "bindings/celltext.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace zentavo {

QString CellText::number(double value)
{
    if (!std::isfinite(value))
        return {};
    // Whole numbers under 1e15 are printed exactly through qint64, e.g. 42.0 gives "42";
    // everything else takes the scientific path.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // 15 significant digits, as a spreadsheet shows a number, written out without exponent.
    const QString scientific = QString::number(value, 'e', 14); // "-d.dddddddddddddde+XX"
    const bool negative = scientific.startsWith(QLatin1Char('-'));
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    // The mantissa without sign or point, always 15 digits since the precision is fixed at 14
    // after the point.
    QString digits = scientific.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.remove(QLatin1Char('.'));
    const int exponent = scientific.mid(e + 1).toInt();
    QString text;
    if (exponent >= 0) {
        // With the point past the last digit, zeros pad it out: 1.5e20 gives 15 digits, exponent
        // 20, so 6 zeros follow.
        if (digits.size() <= exponent + 1) {
            text = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
        } else {
            text = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
        }
    } else {
        // Negative exponents put the digits after leading zeros: 0.1+0.2 prints as
        // "3.00000000000000e-01", giving "0.300000000000000", trimmed below to "0.3".
        text = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    // Trailing zeros are stripped only after a point, so an integer part keeps its zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A text of "0" gets no minus sign.
    if (negative && text != QLatin1String("0"))
        text.prepend(QLatin1Char('-'));
    return text;
}

QString CellText::dateSerial(double serial, bool date1904, bool timeOnly)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) // up to 9999-12-31
        return {};
    double days = std::floor(serial);
    qint64 msecs = qint64(std::llround((serial - days) * 86400000.0));
    // Rounding to whole seconds can reach a full day: a fraction of 0.99999999 gives 86399999 ms,
    // rounds to 86400000 and rolls over to the next day at 00:00:00.
    msecs = (msecs + 500) / 1000 * 1000; // spreadsheets show whole seconds
    if (msecs >= 86400000) {
        msecs -= 86400000;
        days += 1;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    if (timeOnly)
        return time.toString(QStringLiteral("hh:mm:ss"));
    QDate date;
    // In the 1904 system serial 0 is 1904-01-01.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(qint64(days));
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(qint64(days));
    else // before the 1900 leap day that never was
        date = QDate(1899, 12, 31).addDays(qint64(days));
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    // A time of exactly midnight is left off, so a pure date serial prints as the date alone.
    if (msecs != 0)
        text += QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
    return text;
}

QString CellText::trimMidnight(const QString &dateTime)
{
    QString text = dateTime.trimmed();
    // Only the exact suffix " 00:00:00" is removed; any other time stays.
    if (text.endsWith(QLatin1String(" 00:00:00")))
        text.chop(9);
    return text;
}

// "m" alone cannot tell month from minute, so it counts as a date only when no hour or second
// appears: "mm:ss" is time only, "mmm" is a date, and "[h]:mm" is time only through the bracket
// rule.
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
            // Backslash, underscore and star each take the next character literally, so that
            // character is skipped.
            ++i;
        } else if (c == QLatin1Char(';')) {
            // A semicolon ends the first section; later sections are not read.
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

// Time ids also count as dates in the return value, e.g. id 20 returns true with *timeOnly true,
// id 14 true with *timeOnly false.
bool CellText::isBuiltinDateFormat(int id, bool *timeOnly)
{
    // 14-22 and 45-47 everywhere; 27-36 and 50-58 are the East Asian built-in date formats.
    const bool time = (id >= 18 && id <= 21) || (id >= 45 && id <= 47) || (id >= 32 && id <= 35) ||
                      id == 55 || id == 56;
    const bool date = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
                      (id >= 50 && id <= 58);
    if (timeOnly)
        *timeOnly = time;
    return date;
}

} // namespace zentavo
