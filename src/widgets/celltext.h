#pragma once
// Cheap repeated painting for grids: a cell's text laid out once and kept (the same product
// names, sizes and amounts come back on every customer's list), and a cell button drawn once
// per size and look and then copied.

#include <QBrush>
#include <QColor>
#include <QStyleOptionViewItem>
#include <QPalette>
#include <QRect>
#include <QRectF>
#include <QStyle>
#include <QString>

class QFont;
class QFontMetrics;
class QImage;
class QPainter;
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

// A text laid out on one line in a font, as a text box lays it out: its advance, the line's
// ascent and height, where its ink lies from the line's top left, and the height
// QFontMetrics::boundingRect gives it. Laid out once and kept, as for draw().
struct Line {
    qreal width = 0;
    qreal ascent = 0;
    qreal height = 0;
    QRectF ink;
    int boundingHeight = 0;
};
Line line(const QFont &font, const QString &text);

// A text drawn on one line on an opaque colour, in the painter's pen, once, to be copied:
// no image when the painter does not copy images exactly or there is nothing to draw. ink is
// where its glyphs leave pixels of their own, from the line's top left. Valid until the next
// call into this namespace.
struct LineCopy {
    const QImage *image = nullptr;
    QRect ink;
};
LineCopy lineCopy(QPainter *painter, const QString &text, const QFont &font,
                  const QColor &background);
// Copies it with the line's top left at topLeft, only inside clip: what QTextLayout::draw
// gives there on that colour.
void drawLine(QPainter *painter, const LineCopy &copy, const QPoint &topLeft, const QRect &clip);

// An item of a view drawn straight: rect filled with the selection's colour, or else with
// the background given, or else with the base (or alternate base) colour; text on one line
// in the item's text colour within the style's margins, as draw() does it on that colour;
// the focus frame when the item has the focus. The style's own item drawing lays every text
// out again on each repaint.
void drawItem(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
              const QString &text, int flags, const QBrush &background = QBrush());

// What drawItem fills an item with, in an item's state and features: the selection's
// colour, or else the background given, or else the base (or alternate base) colour.
QBrush itemFill(const QPalette &palette, QStyle::State state,
                QStyleOptionViewItem::ViewItemFeatures features, const QBrush &background);
// The colour group drawItem draws an item of this state in.
QPalette::ColorGroup itemGroup(QStyle::State state);
// How far drawItem keeps a text from the item's left and right edges.
int itemMargin(const QWidget *widget);

// The device pixels per pixel of the surface the painter paints on.
qreal pixelRatio(const QPainter *painter);

// Whether an image drawn once and copied with this painter gives the pixels drawing on it
// directly gives: a raster surface of whole device pixels per pixel, no rotation or scaling,
// the usual composition.
bool copiesExactly(const QPainter *painter);

// The raster engine hands a drawing of 96 spans or more to other threads and waits for them,
// which costs a repaint more than the drawing itself: drawn a band of so many lines of one
// rectangle at a time, a drawing stays on the painting thread.
constexpr int kBandLines = 64;

// Draws image with its top left at `at` as QPainter::drawImage does, in bands of lines
// within the painter's clip.
void drawImageInBands(QPainter *painter, const QPoint &at, const QImage &image);

// How many text images have been put together from glyphs drawn alone (rather than by
// drawing the text), since the program started.
quint64 textsFromGlyphs();

// Whether every pixel of image covers what lies under it (an ARGB32 premultiplied image).
bool isOpaque(const QImage &image);

enum class Button { Ellipsis, Arrow };
// A raised push button of the style filling rect, with "..." or a down arrow on it.
void drawButton(QPainter *painter, const QRect &rect, Button kind, const QPalette &palette,
                QStyle *style, const QWidget *widget);

} // namespace zentavo::celltext
