#include "widgets/celltext.h"

#include <QApplication>
#include <QCache>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QPainter>
#include <QImage>
#include <QPaintEngine>
#include <QPixmap>
#include <QRegion>
#include <QTransform>
#include <QTextLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zentavo::celltext {

namespace {

struct Laid {
    // The glyphs as one line lays them out, from the line's top left: laid out once, as
    // measuring and drawing the text again each costs as much as the first time.
    QList<QGlyphRun> runs;
    qreal width = 0;
    // Ascent and descent of the line as laid out (a fallback face for Han characters is
    // taller): the painter centres a line by these.
    qreal ascent = 0;
    qreal height = 0;
    // Where its ink lies below the line's top: a cell lower than the line needs no cut as
    // long as the ink fits.
    qreal inkTop = 0;
    qreal inkBottom = 0;
    qreal inkLeft = 0;
    qreal inkRight = 0;
    // The height QFontMetrics::boundingRect gives the text (a text box centres by it),
    // measured when first asked for.
    int boundingHeight = -1;
    // The text cut to the last width asked for that it did not fit (a column's width changes
    // seldom): that width and the cut text, empty when nothing but "…" would show.
    int cutWidth = -1;
    QString cut;
    // The text drawn once on its cell's background and then copied: a copy of a few hundred
    // pixels costs a sixth of drawing the glyphs again. Drawn on the background itself, not
    // on a transparent image, because the faces for Han characters blend their edges with
    // what lies under them. The glyphs fall on fractions of a pixel as the painter puts
    // them, so an image is also for the fraction of its place (one per text and alignment,
    // as a rule). A few looks: a line's colours, a selected line's, a column's own.
    struct Drawn {
        QRgb colour = 0;
        QRgb background = 0;
        qreal ratio = 0;
        QPointF fraction;
        QImage image;
        // Where the drawn glyphs left pixels of their own, from the text's top left pixel,
        // once measured.
        QRect ink;
        bool inkKnown = false;
    };
    std::vector<Drawn> drawn;
    size_t nextDrawn = 0;
};

constexpr size_t kLooks = 4;

// Around the text's advance, for glyphs that overhang it (italics, some Han strokes).
constexpr int kPad = 2;

// The laid-out texts of one font. A grid's visible cells are a few hundred; the values that
// recur from one list to the next (names, sizes, amounts) a few thousand.
struct FontTexts {
    QFont font;
    // Cost: one per text plus one per 512 bytes of its drawn images, about 8 MB of them.
    QCache<QString, Laid> laid{6000 + 16384};
};

FontTexts &textsOf(const QFont &font)
{
    // A grid paints in one or two fonts: the last one used is checked first.
    static std::vector<std::unique_ptr<FontTexts>> fonts;
    static FontTexts *last = nullptr;
    if (last && last->font == font)
        return *last;
    for (auto &f : fonts)
        if (f->font == font)
            return *(last = f.get());
    if (fonts.size() >= 8)
        fonts.erase(fonts.begin());
    auto f = std::make_unique<FontTexts>();
    f->font = font;
    fonts.push_back(std::move(f));
    return *(last = fonts.back().get());
}

Laid &laidOut(FontTexts &texts, const QString &text)
{
    if (Laid *l = texts.laid.object(text))
        return *l;
    auto *l = new Laid;
    QTextLayout layout(text, texts.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    l->width = line.naturalTextWidth();
    l->ascent = line.ascent();
    l->height = line.ascent() + line.descent();
    l->runs = line.glyphRuns();
    QRectF ink;
    for (const QGlyphRun &run : std::as_const(l->runs)) {
        const QRawFont face = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i)
            ink |= face.boundingRect(glyphs[i]).translated(at[i]);
    }
    l->inkTop = ink.isNull() ? 0 : ink.top();
    l->inkBottom = ink.isNull() ? l->height : ink.bottom();
    l->inkLeft = ink.isNull() ? 0 : ink.left();
    l->inkRight = ink.isNull() ? l->width : ink.right();
    texts.laid.insert(text, l);
    return *l;
}

void drawRuns(QPainter *painter, const QPointF &topLeft, const Laid &l)
{
    for (const QGlyphRun &run : l.runs)
        painter->drawGlyphRun(topLeft, run);
}

struct ButtonKey {
    int kind, width, height;
    qreal ratio;
    qint64 palette;
    quintptr style;
    bool operator==(const ButtonKey &) const = default;
};

size_t qHash(const ButtonKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.kind, k.width, k.height, k.ratio, k.palette, k.style);
}

QString oneLine(const QString &text)
{
    // Line breaks read as blanks, as a single-line drawText shows them.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QChar::LineSeparator))
        return text;
    QString shown = text;
    for (QChar &c : shown)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator)
            c = QLatin1Char(' ');
    return shown;
}

// The image of the text in colour on background at ratio and fraction, made when missing.
// Its offset is where its top left lies from the pixel the text's top left falls in.
const QImage &imageOf(FontTexts &texts, const QString &key, Laid &l, QRgb colour,
                      QRgb background, qreal ratio, const QPointF &fraction,
                      QRect *ink = nullptr)
{
    for (const Laid::Drawn &d : l.drawn)
        if (d.colour == colour && d.background == background && d.ratio == ratio &&
            d.fraction == fraction && (!ink || d.inkKnown)) {
            if (ink)
                *ink = d.ink;
            return d.image;
        }
    const int top = int(std::floor(std::min<qreal>(0, l.inkTop))) - 1;
    const int bottom = int(std::ceil(std::max(l.height, l.inkBottom))) + 1;
    const QSize size(int(std::ceil(l.width)) + 2 * kPad + 1, bottom - top);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor::fromRgba(background));
    QPainter p(&image);
    p.setPen(QColor::fromRgba(colour));
    drawRuns(&p, QPointF(kPad, -top) + fraction, l);
    p.end();
    // Opaque throughout (drawn on its background): copied as it stands, without blending.
    image.convertTo(QImage::Format_RGB32);
    image.setOffset(QPoint(-kPad, top));
    // Only a text box asks where the ink lies; a grid's cells are many and never do.
    QRect drawnInk;
    if (ink) {
        const QRgb plain = qRgb(qRed(background), qGreen(background), qBlue(background));
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] != plain)
                    drawnInk |= QRect(x, y, 1, 1);
        }
        if (!drawnInk.isNull())
            drawnInk = QRectF(QRectF(drawnInk).topLeft() / ratio,
                              QRectF(drawnInk).size() / ratio)
                           .toAlignedRect()
                           .translated(image.offset());
        *ink = drawnInk;
    }
    Laid::Drawn made{colour, background, ratio, fraction, std::move(image), drawnInk,
                     ink != nullptr};
    if (l.drawn.size() < kLooks) {
        l.drawn.push_back(std::move(made));
        l.nextDrawn = l.drawn.size() - 1;
    } else {
        l.nextDrawn = (l.nextDrawn + 1) % kLooks;
        l.drawn[l.nextDrawn] = std::move(made);
    }
    // Counted in the cache again with the images' weight (taken and put back: the cost of an
    // entry is fixed when it goes in).
    qsizetype bytes = 0;
    for (const Laid::Drawn &d : l.drawn)
        bytes += d.image.sizeInBytes();
    static QImage unkept;
    unkept = l.drawn[l.nextDrawn].image;
    if (Laid *taken = texts.laid.take(key))
        if (!texts.laid.insert(key, taken, 1 + int(bytes / 512)))
            return unkept; // too big to keep: the cache has dropped it
    unkept = QImage();
    return l.drawn[l.nextDrawn].image;
}

// Copies the part of a text's image inside clip, the text's top left at the pixel topLeft.
void copyWithin(QPainter *painter, const QImage &image, const QPoint &topLeft, const QRect &clip)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect placed(topLeft + image.offset(), image.deviceIndependentSize().toSize());
    const QRect shownPart = placed & clip;
    if (!shownPart.isEmpty())
        painter->drawImage(shownPart, image,
                           QRectF(QPointF(shownPart.topLeft() - placed.topLeft()) * ratio,
                                  QSizeF(shownPart.size()) * ratio));
}

// Whether the painter draws a copied image as it would the glyphs: a copy as exact as any,
// on a plain colour, in a plain pen.
bool copiesText(const QPainter *painter, const QColor &background)
{
    return background.isValid() && background.alpha() == 255 && copiesExactly(painter) &&
           painter->pen().style() != Qt::NoPen &&
           painter->pen().brush().style() == Qt::SolidPattern;
}

} // namespace

bool copiesExactly(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    const QPaintEngine *engine = painter->paintEngine();
    return ratio == std::floor(ratio) && engine && engine->type() == QPaintEngine::Raster &&
           painter->transform().type() <= QTransform::TxTranslate &&
           painter->compositionMode() == QPainter::CompositionMode_SourceOver;
}

void drawImageInBands(QPainter *painter, const QPoint &at, const QImage &image)
{
    // A band of one rectangle of the clip has one span a line.
    constexpr int kBand = kBandLines;
    const QRect placed(at, image.deviceIndependentSize().toSize());
    QPaintEngine *engine = painter->paintEngine();
    if (placed.height() <= kBand || !engine || !copiesExactly(painter)) {
        painter->drawImage(at, image);
        return;
    }
    QRegion visible(placed);
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        const QTransform &device = painter->deviceTransform();
        visible &= system.translated(-qRound(device.dx()), -qRound(device.dy()));
    }
    if (painter->hasClipping())
        visible &= painter->clipRegion();
    const qreal ratio = image.devicePixelRatio();
    for (const QRect &r : visible)
        for (int y = r.top(); y <= r.bottom(); y += kBand) {
            const QRect band(r.left(), y, r.width(), std::min(kBand, r.bottom() + 1 - y));
            painter->drawImage(band, image,
                               QRectF(QPointF(band.topLeft() - at) * ratio,
                                      QSizeF(band.size()) * ratio));
        }
}

bool isOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

void draw(QPainter *painter, const QRect &rect, int flags, const QString &text, const QFont &font,
          const QColor &background)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    FontTexts &texts = textsOf(font);
    QString shown = oneLine(text);
    Laid *l = &laidOut(texts, shown);
    if (l->width > rect.width()) {
        Laid *whole = l;
        if (whole->cutWidth != rect.width()) {
            whole->cut = QFontMetrics(font).elidedText(shown, Qt::ElideRight, rect.width());
            whole->cutWidth = rect.width();
        }
        if (whole->cut.isEmpty())
            return;
        shown = whole->cut;
        l = &laidOut(texts, shown); // may drop the whole text's entry from the cache
    }
    const qreal height = l->height;
    qreal x = rect.left();
    if (flags & Qt::AlignRight)
        x = rect.left() + rect.width() - l->width;
    else if (flags & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - l->width) / 2;
    qreal y = rect.top();
    if (flags & Qt::AlignBottom)
        y = rect.top() + rect.height() - height;
    else if (!(flags & Qt::AlignTop))
        y = rect.top() + (rect.height() - height) / 2;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (copiesText(painter, background)) {
        const QPoint whole(int(std::floor(x)), int(std::floor(y)));
        const QImage &image = imageOf(texts, shown, *l, painter->pen().color().rgba(),
                                      background.rgba(), ratio, QPointF(x, y) - whole);
        // Only what falls inside the cell: a row lower than the line cuts it.
        copyWithin(painter, image, whole, rect);
        return;
    }
    // The text fits the cell's width; a row lower than the ink is the only case to cut.
    const bool clip = height > rect.height() &&
                      (y + l->inkTop < rect.top() || y + l->inkBottom > rect.bottom() + 1);
    if (clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    drawRuns(painter, QPointF(x, y), *l);
    if (clip)
        painter->restore();
}

Line line(const QFont &font, const QString &text)
{
    FontTexts &texts = textsOf(font);
    Laid &l = laidOut(texts, text);
    if (l.boundingHeight < 0)
        l.boundingHeight = QFontMetrics(font).boundingRect(text).height();
    return {l.width, l.ascent, l.height,
            QRectF(QPointF(l.inkLeft, l.inkTop), QPointF(l.inkRight, l.inkBottom)),
            l.boundingHeight};
}

LineCopy lineCopy(QPainter *painter, const QString &text, const QFont &font,
                  const QColor &background)
{
    LineCopy copy;
    if (text.isEmpty() || !copiesText(painter, background))
        return copy;
    FontTexts &texts = textsOf(font);
    Laid &l = laidOut(texts, text);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    copy.image = &imageOf(texts, text, l, painter->pen().color().rgba(), background.rgba(),
                          ratio, QPointF(), &copy.ink);
    return copy;
}

void drawLine(QPainter *painter, const LineCopy &copy, const QPoint &topLeft, const QRect &clip)
{
    if (!copy.image)
        return;
    copyWithin(painter, *copy.image, topLeft, clip);
}

QPalette::ColorGroup itemGroup(QStyle::State state)
{
    return !(state & QStyle::State_Enabled) ? QPalette::Disabled
           : state & QStyle::State_Active   ? QPalette::Normal
                                            : QPalette::Inactive;
}

QBrush itemFill(const QPalette &palette, QStyle::State state,
                QStyleOptionViewItem::ViewItemFeatures features, const QBrush &background)
{
    const QPalette::ColorGroup group = itemGroup(state);
    if (state & QStyle::State_Selected)
        return palette.brush(group, QPalette::Highlight);
    if (background.style() != Qt::NoBrush)
        return background;
    return palette.brush(group, features & QStyleOptionViewItem::Alternate
                                    ? QPalette::AlternateBase
                                    : QPalette::Base);
}

int itemMargin(const QWidget *widget)
{
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

void drawItem(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
              const QString &text, int flags, const QBrush &background)
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = itemGroup(option.state);
    // Filled here, so that the text knows what lies under it.
    const QBrush under = itemFill(option.palette, option.state, option.features, background);
    painter->fillRect(rect, under);
    if (!text.isEmpty()) {
        const int margin = itemMargin(widget);
        painter->save();
        painter->setPen(option.palette.color(
            group, selected ? QPalette::HighlightedText : QPalette::Text));
        draw(painter, rect.adjusted(margin, 0, -margin, 0), flags, text, option.font,
             under.style() == Qt::SolidPattern ? under.color() : QColor());
        painter->restore();
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

void drawButton(QPainter *painter, const QRect &rect, Button kind, const QPalette &palette,
                QStyle *style, const QWidget *widget)
{
    if (rect.isEmpty())
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const ButtonKey key{int(kind), rect.width(), rect.height(), ratio, palette.cacheKey(),
                        quintptr(style)};
    // A grid has a button or two per line in one or two looks: a few sizes in all.
    static QCache<ButtonKey, QPixmap> buttons(64);
    if (const QPixmap *kept = buttons.object(key)) {
        painter->drawPixmap(rect.topLeft(), *kept);
        return;
    }
    {
        QPixmap pixmap(rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        QStyleOptionButton b;
        b.rect = QRect(QPoint(0, 0), rect.size());
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        b.palette = palette;
        if (kind == Button::Ellipsis)
            b.text = QStringLiteral("...");
        style->drawControl(QStyle::CE_PushButton, &b, &p, widget);
        if (kind == Button::Arrow) {
            QStyleOption arrow;
            arrow.rect = b.rect.adjusted(3, 3, -3, -3);
            arrow.palette = palette;
            arrow.state = QStyle::State_Enabled;
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, widget);
        }
        p.end();
        painter->drawPixmap(rect.topLeft(), pixmap);
        buttons.insert(key, new QPixmap(pixmap));
    }
}

} // namespace zentavo::celltext
