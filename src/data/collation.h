#pragma once
// The order Chinese users expect of texts: Han characters in pinyin order after Latin letters,
// letter case (and full/half width) ignored — ICU's "zh" rules at secondary strength. The
// engine knows it as the collation "zh" ("order by 客户名称 collate zh"); columns keep their
// declared NOCASE, so any other tool still reads the file.

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace zentavo::collation {

// Registers the collation "zh" on a connection.
void registerOn(sqlite3 *db);

// The order of two texts: negative, 0 or positive.
int compare(const QString &a, const QString &b);

// A key whose byte order is the collation's order, for sorting many texts.
QByteArray sortKey(const QString &text);
// The same for UTF-8 text (as the engine hands it out).
QByteArray sortKeyUtf8(const char *text, int bytes);

} // namespace zentavo::collation
