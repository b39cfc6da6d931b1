#pragma once
// Turns values into the texts a report prints: numbers by pattern ("#,##0.00"), money with
// two decimals, dates by Qt date pattern.

#include "bindings/report/engine/reporttemplate.h"

#include <QVariant>

namespace zentavo {

// Rounds to the given decimals; an exact half goes to the even neighbour.
double roundHalfEven(double value, int decimals);
// pattern: optional prefix, digits with "#", "0" and "," grouping, optional "." decimals,
// optional suffix ("¥#,##0.00元").
QString formatNumber(double value, const QString &pattern);
// Reads a date from QDate/QDateTime or from ISO-like text ("2026-03-01", "2026/3/1 10:00").
bool toDateTime(const QVariant &value, QDateTime *out);
// The printed text of a value; an empty value prints empty under every format.
QString formatValue(const QVariant &value, const DisplayFormat &format);
// Plain text of a value without a format: numbers without trailing zeros.
QString plainText(const QVariant &value);
bool toNumber(const QVariant &value, double *out);

} // namespace zentavo
