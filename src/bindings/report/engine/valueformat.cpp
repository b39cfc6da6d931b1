/*
 * Turns cell values into the text a report object prints. formatValue is the entry point: null and
 * empty-string values print nothing. For each DisplayFormat kind it converts the value with
 * toNumber or toDateTime, then formats it with formatNumber or a QDateTime pattern. Whenever the
 * conversion fails it falls back to plainText. formatNumber reads a pattern of '#', '0', ',' and
 * '.' and rounds with roundHalfEven.
 */
#include "bindings/report/engine/valueformat.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace zentavo {

double roundHalfEven(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    const double floorv = std::floor(scaled);
    const double diff = scaled - floorv;
    // Binary fractions make 2.675 come out as 267.49999..; treat such values as exact halves.
    const double eps = 1e-9 * std::max(1.0, std::fabs(scaled));
    double r;
    if (std::fabs(diff - 0.5) <= eps)
        r = std::fmod(floorv, 2.0) == 0 ? floorv : floorv + 1;
    else
        r = std::round(scaled);
    return r / scale;
}

// The first run of '#', '0', ',' and '.' is the number part, and the text around it is kept
// literally. Example: 1234567.891 with "Total #,##0.00 kg" gives 2 decimals, grouping and minInt
// 1, and prints "Total 1,234,567.89 kg".
QString formatNumber(double value, const QString &pattern) {
    if (pattern.isEmpty())
        return plainText(value);
    // Split the pattern into prefix, number part and suffix.
    qsizetype start = -1, end = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const bool numeric = c == u'#' || c == u'0' || c == u',' || c == u'.';
        if (numeric) {
            if (start < 0)
                start = i;
            end = i + 1;
        } else if (start >= 0) {
            break;
        }
    }
    // A pattern with no number characters is printed as it is, and the value is ignored.
    if (start < 0)
        return pattern;
    const QString prefix = pattern.left(start);
    const QString suffix = pattern.mid(end);
    const QString num = pattern.mid(start, end - start);
    const qsizetype dot = num.indexOf(u'.');
    // Every character after the dot counts as a decimal place, '#' included.
    const int decimals = dot < 0 ? 0 : int(num.size() - dot - 1);
    const bool grouping = num.left(dot < 0 ? num.size() : dot).contains(u',');
    const QString intPart = num.left(dot < 0 ? num.size() : dot);
    // minInt is the count of '0' in the integer part: "#,##0" gives 1 and "#.##" gives 0. So 0.5
    // with "#.##" prints ".5": "0.50" loses its trailing zero, then the lone "0" is dropped.
    const int minInt = int(intPart.count(u'0'));

    const double rounded = roundHalfEven(value, decimals);
    QString digits = QString::number(std::fabs(rounded), 'f', decimals);
    QString ip = digits.section(u'.', 0, 0);
    QString fp = decimals > 0 ? digits.section(u'.', 1, 1) : QString();
    // Trailing '#' decimals are printed only when they are not zero ("0.##": 12.5, 12).
    for (qsizetype i = num.size() - 1; dot >= 0 && i > dot && num[i] == u'#'; --i) {
        if (!fp.endsWith(u'0'))
            break;
        fp.chop(1);
    }
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(u'0');
    // Commas are inserted from the right every three digits. For "1234567", i=4 gives "1234,567"
    // and i=1 gives "1,234,567".
    if (grouping) {
        for (qsizetype i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, u',');
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += u'.' + fp;
    // The minus sign is printed only when a nonzero digit is, so -0.001 with "0.00" prints "0.00".
    // The sign goes after the prefix.
    const bool negative = rounded < 0 && out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

// A QDate is taken at midnight. A string must start with a four-digit year, then month and day
// joined by '-', '/', '.' or the year and month marks, optionally followed by hh:mm[:ss] after a
// space or 'T'; text after the match is ignored. An absent or invalid time becomes midnight. Only
// the date's validity decides the result.
bool toDateTime(const QVariant &value, QDateTime *out) {
    switch (value.typeId()) {
    case QMetaType::QDate:
        *out = QDateTime(value.toDate(), QTime(0, 0));
        return value.toDate().isValid();
    case QMetaType::QDateTime:
        *out = value.toDateTime();
        return out->isValid();
    case QMetaType::QString: {
        const QString s = value.toString().trimmed();
        static const QRegularExpression re(QStringLiteral(
            R"(^(\d{4})[-/.年](\d{1,2})[-/.月](\d{1,2})日?(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?)"));
        const auto m = re.match(s);
        if (!m.hasMatch())
            return false;
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        *out = QDateTime(d, t.isValid() ? t : QTime(0, 0));
        return d.isValid();
    }
    default:
        return false;
    }
}

bool toNumber(const QVariant &value, double *out) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::ULong:
    case QMetaType::UShort:
        *out = value.toDouble();
        return true;
    case QMetaType::Bool:
        *out = value.toBool() ? 1 : 0;
        return true;
    case QMetaType::QString: {
        bool ok = false;
        *out = value.toString().trimmed().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// A whole double below 1e15 prints without a decimal point (3.0 gives "3"); other doubles print
// with up to 15 significant digits. A date-time at midnight shows only its date.
QString plainText(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QByteArray:
        return {}; // picture bytes have no text
    default:
        return value.toString();
    }
}

// Default patterns: money always shows two decimals (5 gives "5.00"), and numbers show up to two
// (5 gives "5"; 5.125 gives "5.12" by half-even rounding). A date pattern is a QDateTime::toString
// format.
QString formatValue(const QVariant &value, const DisplayFormat &format) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return {};
    switch (format.kind) {
    case DisplayFormat::None:
        return plainText(value);
    case DisplayFormat::Number:
    case DisplayFormat::Money: {
        double d;
        if (!toNumber(value, &d))
            return plainText(value);
        QString pattern = format.pattern;
        if (pattern.isEmpty())
            pattern = format.kind == DisplayFormat::Money ? QStringLiteral("0.00")
                                                          : QStringLiteral("0.##");
        return formatNumber(d, pattern);
    }
    case DisplayFormat::Date: {
        QDateTime dt;
        if (!toDateTime(value, &dt))
            return plainText(value);
        return dt.toString(format.pattern.isEmpty() ? QStringLiteral("yyyy-MM-dd")
                                                    : format.pattern);
    }
    }
    return plainText(value);
}

} // namespace zentavo
