#pragma once
// The fonts the windows are designed in, set in one place: 新宋体 at 15 pixels for the main
// window, its grids and the delivery dialogs; 宋体 at 15 pixels for the company windows and
// the customer tree.

#include <QFont>
#include <QWidget>

namespace zentavo::windowfont {

enum class Face { NewSongTi, SongTi };

inline QFont font(Face face = Face::NewSongTi)
{
    QFont f(face == Face::SongTi ? QStringLiteral("宋体") : QStringLiteral("新宋体"));
    f.setPixelSize(15);
    return f;
}

inline void apply(QWidget *w, Face face = Face::NewSongTi) { w->setFont(font(face)); }

} // namespace zentavo::windowfont
