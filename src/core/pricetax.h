#pragma once
// Prices with and without value-added tax at the fixed rate of 17 %, and the plain decimal
// text in which the calculator and the invoice print buffer show such numbers.

#include <QString>

namespace zentavo {

// withTax / 1.17, rounded at the ninth decimal, a tie going to the even neighbour; the
// division is done in extended precision before rounding. 117 -> 100, 1 -> 0.854700855.
double PriceWithoutTax(double withTax);
// withoutTax * 1.17, rounded the same way. 100 -> 117.
double PriceWithTax(double withoutTax);

// The shortest decimal text of the value rounded to 15 significant digits: no thousands
// separators, no trailing zeros, "." as the decimal separator. 0.1 + 0.2 -> "0.3",
// 100 -> "100", -2.5 -> "-2.5". Values from 1E15 up or below 0.00001 use the exponent form
// ("1E15", "1.5E-7"); infinities and NaN read "INF", "-INF" and "NAN".
QString GeneralDecimalText(double value);

} // namespace zentavo
