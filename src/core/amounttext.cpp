#include "core/amounttext.h"

#include <array>
#include <cmath>

namespace zentavo {

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString kZero = QStringLiteral("零");

// One group of four digits (1 to 9999), thousands first; zeros at the end are not written,
// a run of zeros between two digits is written as one "零".
QString spellGroup(int group) {
    static const QString units[4] = {QStringLiteral("仟"), QStringLiteral("佰"),
                                     QStringLiteral("拾"), QString()};
    static const int weights[4] = {1000, 100, 10, 1};
    QString out;
    bool seenDigit = false;
    bool zeroPending = false;
    for (int i = 0; i < 4; ++i) {
        const int d = group / weights[i] % 10;
        if (d == 0) {
            zeroPending = seenDigit;
            continue;
        }
        if (zeroPending)
            out += kZero;
        out += kDigits[d] + units[i];
        seenDigit = true;
        zeroPending = false;
    }
    return out;
}

} // namespace

QString AmountToCapitals(double amount) {
    if (std::isnan(amount) || std::isinf(amount))
        throw AmountTextError(QStringLiteral("金额不是有效的数字,无法写成大写金额。"));
    if (amount < 0) {
        // An amount that rounds to nothing carries no sign word.
        const QString text = AmountToCapitals(-amount);
        return text == QStringLiteral("零圆整") ? text : QStringLiteral("负") + text;
    }

    constexpr qint64 limit = 10000000000000000LL; // 10^16: four groups of four digits
    if (amount >= double(limit))
        throw AmountTextError(QStringLiteral("金额太大(须小于一亿亿),无法写成大写金额。"));

    qint64 whole = qint64(std::trunc(amount));
    qint64 cents = qint64(std::trunc((amount - double(whole)) * 100.0 + 0.5));
    if (cents >= 100) {
        whole += 1;
        cents = 0;
    }
    if (whole >= limit)
        throw AmountTextError(QStringLiteral("金额太大(须小于一亿亿),无法写成大写金额。"));

    // From the highest group down: 万亿, 亿, 万, units.
    const std::array<int, 4> groups = {int(whole / 1000000000000LL % 10000),
                                       int(whole / 100000000LL % 10000), int(whole / 10000 % 10000),
                                       int(whole % 10000)};
    if (whole == 0 && cents == 0)
        return QStringLiteral("零圆整");

    static const QString groupUnits[4] = {QStringLiteral("万"), QStringLiteral("亿"),
                                          QStringLiteral("万"), QStringLiteral("圆")};
    QString out;
    bool written = false;
    for (int i = 0; i < 4; ++i) {
        const int g = groups[size_t(i)];
        if (g != 0) {
            if (written && g < 1000)
                out += kZero;
            out += spellGroup(g) + groupUnits[i];
            written = true;
        } else if (written && (i == 1 || i == 3)) {
            // An empty 亿 or units group still carries its unit once something stands before.
            out += groupUnits[i];
        }
    }

    const int fen = int(cents % 10);
    const int jiao = int(cents / 10);
    if (fen == 0 && jiao == 0)
        return out + QStringLiteral("整");
    if (jiao > 0 && fen > 0)
        return out + kDigits[jiao] + QStringLiteral("角") + kDigits[fen] + QStringLiteral("分");
    if (jiao > 0)
        return out + kDigits[jiao] + QStringLiteral("角整");
    return out + (written ? kZero : QString()) + kDigits[fen] + QStringLiteral("分");
}

QString DateText(const QDate &date) {
    if (!date.isValid())
        return {};
    return QStringLiteral("%1年%2月%3日")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace zentavo
