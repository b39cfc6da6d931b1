#pragma once
// How imported cell values become text: whole numbers without ".0", other numbers with up to
// 15 significant digits (what a spreadsheet shows), dates as yyyy-MM-dd.

#include <QString>

namespace zentavo {

class CellText {
public:
    static QString number(double value);
    // A spreadsheet date serial (days since the 1900 or 1904 epoch, fraction = time of day)
    // as "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" when it has a time, or "hh:mm:ss" when only a
    // time is wanted. Empty when the serial is out of range.
    static QString dateSerial(double serial, bool date1904, bool timeOnly = false);
    // "yyyy-MM-dd hh:mm:ss" with a zero time of day shortened to the date.
    static QString trimMidnight(const QString &dateTime);
    // True when a number format code shows a date or a time; *timeOnly when it shows no date.
    static bool isDateFormat(const QString &formatCode, bool *timeOnly = nullptr);
    static bool isBuiltinDateFormat(int numFmtId, bool *timeOnly = nullptr);
};

} // namespace zentavo
