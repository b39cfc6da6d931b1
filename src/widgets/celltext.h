#pragma once
// Cheap repeated painting for grids: a cell's text laid out once and kept (the same product
// names, sizes and amounts come back on every customer's list), and a cell button drawn once
// per size and look and then copied.

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>

class QFont;
class QFontMetrics;
class QPainter;
class QPalette;
class QStyle;
class QWidget;

namespace zentavo::celltext {

// Draws text on one line inside rect, aligned by flags (Qt::Alignment), cut with "…" when it
// does not fit, in the painter's pen and the given font: what QPainter::drawText with
// Qt::TextSingleLine and an elided text draws, without laying the text out again each time.
// With the opaque colour that fills rect under the text, the text is drawn on it once and
// copied after that.
void draw(QPainter *painter, const QRect &rect, int flags, const QString &text, const QFont &font,
          const QColor &background = QColor());

// The palette group an item of a view paints in, by its QStyle::State: disabled, or by
// whether its window is the active one.
QPalette::ColorGroup colourGroup(int state);

enum class Button { Ellipsis, Arrow };
// A raised push button of the style filling rect, with "..." or a down arrow on it.
void drawButton(QPainter *painter, const QRect &rect, Button kind, const QPalette &palette,
                QStyle *style, const QWidget *widget);

} // namespace zentavo::celltext
