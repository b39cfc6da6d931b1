/*
 * Converts prices between with-tax and without-tax at a fixed rate, rounding each result at the
 * ninth decimal in extended precision. It also renders a double as plain decimal text by reshaping
 * the 15-digit exponent output of printf.
 */
#include "core/pricetax.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

namespace zentavo {

namespace {

constexpr long double kRate = 1.17L;
// Scaling by 1e9 before rounding to a whole number is what puts the rounding at the ninth decimal.
constexpr long double kScale = 1e9L;

// Nearest whole number with ties to even, whatever rounding mode the process was left in.
long double roundHalfEven(long double v) {
    // The caller's rounding mode is saved and put back, so the change never leaks into other
    // floating-point code.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyintl(v);
    std::fesetround(mode);
    return r;
}

} // namespace

double PriceWithoutTax(double withTax) {
    // 2 / 1.17 × 1e9 = 1709401709.40…, which rounds to 1709401709 and gives 1.709401709.
    const long double scaled = static_cast<long double>(withTax) / kRate * kScale;
    return static_cast<double>(roundHalfEven(scaled) / kScale);
}

double PriceWithTax(double withoutTax) {
    const long double scaled = static_cast<long double>(withoutTax) * kRate * kScale;
    return static_cast<double>(roundHalfEven(scaled) / kScale);
}

QString GeneralDecimalText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits, correctly rounded: d.dddddddddddddde±x.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    const QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(u'e');
    QString digits = s.left(e);
    digits.remove(u'.');
    const int exponent = s.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString out;
    // The exponent form is used only outside -5..14. 1.5e-7 has exponent -7 and reads "1.5E-7",
    // while 1e-5 has -5 and reads "0.00001".
    if (exponent >= 15 || exponent < -5) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += u'.' + digits.mid(1);
        out += u'E' + QString::number(exponent);
    } else if (exponent < 0) {
        out = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        out = digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        out = digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
    }
    return value < 0 ? u'-' + out : out;
}

} // namespace zentavo
