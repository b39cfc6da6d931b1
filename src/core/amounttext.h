#pragma once
// Money amounts in Chinese capital numerals and dates in the form printed on documents.
//
// AmountToCapitals and DateText: capitalised only because that is how the studio's procedures
// name them; the names are kept so that a procedure and its code read alike. Other names follow
// the usual style.

#include <QDate>
#include <QString>
#include <stdexcept>

namespace zentavo {

// An amount that cannot be written in capitals (10^16 or more, or not a number).
class AmountTextError : public std::range_error {
public:
    explicit AmountTextError(const QString &message)
        : std::range_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// 105.5 -> "壹佰零伍圆伍角整", 0 -> "零圆整". Cents are rounded half up; a negative amount
// reads "负" followed by the text of its absolute value. Callers add "人民币" themselves.
// Throws AmountTextError for amounts of 10^16 or more, infinities and NaN.
QString AmountToCapitals(double amount);

// 2010-03-07 -> "2010年03月07日"; an invalid date gives an empty text.
QString DateText(const QDate &date);

} // namespace zentavo
