#pragma once
#include <QString>

namespace zentavo {

// Cuts text to at most maxBytes bytes of its GBK encoding without splitting a character.
QString cutToGbkBytes(const QString &text, int maxBytes);

} // namespace zentavo
