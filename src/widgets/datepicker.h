#pragma once
// The calendar drop-down beside a date box: narrow, so only its button shows; a date picked in
// it is written into the box in the box's format, and the box may still be typed into.

#include <QString>

class QDateEdit;
class QLineEdit;

namespace zentavo::datepicker {

void attachNarrow(QDateEdit *picker, QLineEdit *box, const QString &format);

} // namespace zentavo::datepicker
