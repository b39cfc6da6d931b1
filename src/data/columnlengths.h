#pragma once
// The most characters each text column of the schema holds: the lengths the tables give
// (Text(50), Text(250), …) and the engine's text maximum, 255, for a text column without one.
// Editors take no more, and an import refuses a longer value.

#include <QString>

namespace zentavo::schema {

// 0 for a column that is not text, or a table or column the schema lacks.
int maxLength(const QString &table, const QString &column);

} // namespace zentavo::schema
