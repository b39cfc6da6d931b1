#pragma once
// Dates typed into a filter box: the forms people type them in, and the one form stored dates
// (日期2) and the date pickers use.

#include <QDate>
#include <QString>
#include <optional>

namespace zentavo::typeddate {

// The form the date pickers write, and the one the stored 日期2 has.
inline QString format() { return QStringLiteral("yyyy-MM-dd"); }

// Reads a typed date: 2010-03-07, 2010-3-7, 2010/03/07, 2010.3.7, 2010年3月7日 or
// 20100307; blanks around it are ignored. Nothing for a text that is no date.
std::optional<QDate> parse(const QString &text);

} // namespace zentavo::typeddate
