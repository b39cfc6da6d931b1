/*
 * Turns a date edit into a narrow calendar button whose picked date is written into the text box
 * in the given format.
 */
#include "widgets/datepicker.h"

#include <QDateEdit>
#include <QLineEdit>

namespace zentavo::datepicker {

void attachNarrow(QDateEdit *picker, QLineEdit *box, const QString &format)
{
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(format);
    picker->setFixedWidth(20 + picker->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    picker->setAccessibleName(box->accessibleName() + QStringLiteral("日历"));
    // The link runs one way only: text typed in the box does not move the picker.
    QObject::connect(picker, &QDateEdit::dateChanged, box,
                     [box, format](const QDate &d) { box->setText(d.toString(format)); });
}

} // namespace zentavo::datepicker
