#pragma once
// Dates as users type them into filter boxes, and the form dates are stored and picked in.

#include <QDate>
#include <QString>
#include <optional>

namespace zentavo::datetext {

// The form the date pickers write, and the one stored dates have.
inline QString storedFormat() {
    return QStringLiteral("yyyy-MM-dd");
}

// Reads a typed date: 2010-03-07, 2010-3-7, 2010/03/07, 2010.3.7, 2010年3月7日 or
// 20100307; blanks around it are ignored. Nothing for a text that is no date.
std::optional<QDate> parse(const QString &text);

} // namespace zentavo::datetext
