#pragma once
// The one table from the font names the windows and report templates use (新宋体, 宋体, 黑体, …)
// to the CJK faces installed with the program, so that a name always gives the same face.

#include <QString>
#include <QStringList>

namespace zentavo::fontfaces {

// The Song (serif) and Hei (sans) faces every Chinese font name maps to.
QString song();
QString hei();

// The installed face for a font name; a name the table lacks comes back unchanged.
QString installed(const QString &family);

// Every font name of the table.
QStringList names();

} // namespace zentavo::fontfaces
