/*
 * Spells the parts of a cheque date in capital numerals: the year digit by digit, and the month
 * and day through withTens, which adds 拾 for a tens digit; a leading 零 is put in front of the
 * values singled out below.
 */
#include "core/chequedate.h"

namespace zentavo {

namespace {

const QString kNumerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

// 1..99 with 拾 for the tens: 10 -> 壹拾, 21 -> 贰拾壹, 7 -> 柒.
QString withTens(int n) {
    QString s;
    if (n >= 10)
        s += kNumerals[n / 10] + QStringLiteral("拾");
    if (n % 10 != 0)
        s += kNumerals[n % 10];
    return s;
}

} // namespace

QString ChequeYearCapitals(int year) {
    QString s;
    for (QChar c : QString::number(year)) {
        if (c.isDigit())
            s += kNumerals[c.digitValue()];
    }
    return s;
}

QString ChequeMonthCapitals(int month) {
    if (month < 1 || month > 12)
        return {};
    // Only 1, 2 and 10 get 零, so 10 reads 零壹拾 while 11 and 12 read 壹拾壹 and 壹拾贰.
    const bool zero = month == 1 || month == 2 || month == 10;
    return (zero ? QStringLiteral("零") : QString()) + withTens(month);
}

QString ChequeDayCapitals(int day) {
    if (day < 1 || day > 31)
        return {};
    // Days below ten and the round tens 10, 20 and 30 get 零; 15 reads 壹拾伍 with none.
    const bool zero = day < 10 || day % 10 == 0;
    return (zero ? QStringLiteral("零") : QString()) + withTens(day);
}

} // namespace zentavo
