#pragma once
// The date of a cheque in the capital numerals a bank requires: the year digit by digit, the
// month and the day with the unit 拾 and the leading 零 that keeps anyone from writing a digit
// in front of them.

#include <QString>

namespace zentavo {

// 2010 -> "贰零壹零": each digit's numeral, no units.
QString ChequeYearCapitals(int year);
// 1 -> "零壹", 2 -> "零贰", 3 -> "叁", 10 -> "零壹拾", 11 -> "壹拾壹"; empty outside 1..12.
QString ChequeMonthCapitals(int month);
// 1..9 -> "零壹".."零玖", 10/20/30 -> "零壹拾"/"零贰拾"/"零叁拾", 15 -> "壹拾伍", 31 -> "叁拾壹";
// empty outside 1..31.
QString ChequeDayCapitals(int day);

} // namespace zentavo
