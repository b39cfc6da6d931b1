#include "widgets/celltext.h"

#include <QApplication>
#include <QCache>
#include <QHash>
#include <QVarLengthArray>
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
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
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
    // Kept past endLayout(), which would otherwise drop the shaped glyphs and make
    // glyphRuns() shape the text a second time.
    layout.setCacheEnabled(true);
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

// A text's glyphs drawn one at a time and kept, to compose texts never drawn before from
// the glyphs of texts drawn earlier. The raster engine blends each glyph's pixels onto what
// lies under them and leaves the pixels its glyph does not touch as they were: where no two
// glyphs of a text touch the same pixel, each glyph drawn alone on the background gives the
// text's own pixels there.
struct GlyphKey {
    quint32 glyph;
    // Where the pen lies within its pixel: the glyph is drawn for that place.
    double x, y;
    bool operator==(const GlyphKey &) const = default;
};

size_t qHash(const GlyphKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.glyph, k.x, k.y);
}

struct GlyphLook {
    GlyphKey key;
    QRgb colour, background;
    bool operator==(const GlyphLook &) const = default;
};

size_t qHash(const GlyphLook &k, size_t seed = 0)
{
    return qHashMulti(seed, qHash(k.key), k.colour, k.background);
}

struct FaceGlyphs {
    QRawFont face;
    // The pixels a glyph touches at all, from the pixel its pen lies in; usable is false
    // when its drawing reached the edge of the image it was measured on.
    struct Touched {
        QRect pixels;
        bool usable = false;
    };
    QHash<GlyphKey, Touched> touched;
    // The glyph's touched pixels as it is drawn on a background in a colour.
    QHash<GlyphLook, QImage> drawn;
    // Places of the pen within a pixel, in 64ths across and down, that draw glyphs alike:
    // for each place the first place drawing as it does (the raster engine draws a face at a
    // few places within a pixel only), so that a glyph is measured and drawn once for them.
    std::array<int, 64> alikeX{}, alikeY{};
};

constexpr qsizetype kKeptGlyphs = 8192;

void findAlikePlaces(FaceGlyphs &f);

// Shared: a text in several faces holds on to the ones it uses while a further face may
// push the oldest out.
std::shared_ptr<FaceGlyphs> glyphsOf(const QRawFont &face)
{
    static std::vector<std::shared_ptr<FaceGlyphs>> faces;
    static std::shared_ptr<FaceGlyphs> last;
    if (last && last->face == face)
        return last;
    for (auto &f : faces)
        if (f->face == face)
            return last = f;
    if (faces.size() >= 8)
        faces.erase(faces.begin());
    auto f = std::make_shared<FaceGlyphs>();
    f->face = face;
    findAlikePlaces(*f);
    faces.push_back(f);
    return last = f;
}

// Where a glyph's pen goes in the slot it is drawn in alone, and the slot's size: clear of
// its bounds.
struct SlotShape {
    QPoint pen;
    QSize size;
};

SlotShape slotShape(const QRawFont &face, quint32 glyph)
{
    const QRectF b = face.boundingRect(glyph);
    const QPoint pen(int(std::ceil(std::max<qreal>(0, -b.left()))) + 3,
                     int(std::ceil(std::max<qreal>(0, -b.top()))) + 3);
    return {pen, QSize(pen.x() + int(std::ceil(std::max<qreal>(0, b.right()))) + 4,
                       pen.y() + int(std::ceil(std::max<qreal>(0, b.bottom()))) + 4)};
}

// Glyphs of one face drawn side by side, each in a slot of its own with a gap between
// slots: one drawing for the lot. A glyph drawn among others gives the pixels it gives
// alone, as long as no other glyph touches them.
struct Strip {
    QImage image;
    std::vector<QRect> places;
    std::vector<QPoint> pens; // the pixel each glyph's pen lies in
};

constexpr int kSlotGap = 8;

Strip drawStrip(const QRawFont &face, const std::vector<GlyphKey> &keys, QRgb colour,
                QRgb background)
{
    Strip strip;
    QList<quint32> glyphs;
    QList<QPointF> at;
    int x = kSlotGap, height = 1;
    for (const GlyphKey &k : keys) {
        const SlotShape shape = slotShape(face, k.glyph);
        strip.places.emplace_back(QPoint(x, 0), shape.size);
        strip.pens.push_back(QPoint(x, 0) + shape.pen);
        glyphs.push_back(k.glyph);
        at.push_back(QPointF(strip.pens.back()) + QPointF(k.x, k.y));
        x += shape.size.width() + kSlotGap;
        height = std::max(height, shape.size.height());
    }
    strip.image = QImage(QSize(x, height), QImage::Format_RGB32);
    strip.image.fill(QColor::fromRgba(background));
    QGlyphRun run;
    run.setRawFont(face);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    QPainter p(&strip.image);
    p.setPen(QColor::fromRgba(colour));
    p.drawGlyphRun(QPointF(), run);
    return strip;
}

// Measures the pixels each of keys (not yet measured) touches.
void measureGlyphs(FaceGlyphs &f, const std::vector<GlyphKey> &keys)
{
    if (f.touched.size() + qsizetype(keys.size()) > kKeptGlyphs)
        f.touched.clear();
    // A pixel a glyph touches ever so little turns from white in black, or from black in
    // white, whatever the gamma the glyphs are blended with.
    const Strip dark = drawStrip(f.face, keys, qRgb(0, 0, 0), qRgb(255, 255, 255));
    const Strip light = drawStrip(f.face, keys, qRgb(255, 255, 255), qRgb(0, 0, 0));
    const int width = dark.image.width();
    const int height = dark.image.height();
    // Each column's slot, or -1 in a gap.
    std::vector<int> slotAt(size_t(width), -1);
    for (size_t i = 0; i < dark.places.size(); ++i)
        for (int x = dark.places[i].left(); x <= dark.places[i].right(); ++x)
            slotAt[size_t(x)] = int(i);
    struct Bounds {
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    };
    std::vector<Bounds> touched(keys.size());
    bool spilled = false;
    for (int y = 0; y < height; ++y) {
        const auto *d = reinterpret_cast<const QRgb *>(dark.image.constScanLine(y));
        const auto *l = reinterpret_cast<const QRgb *>(light.image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if ((d[x] & 0xffffff) != 0xffffff || (l[x] & 0xffffff) != 0) {
                const int slot = slotAt[size_t(x)];
                if (slot < 0 || y >= dark.places[size_t(slot)].height()) {
                    spilled = true;
                    continue;
                }
                Bounds &b = touched[size_t(slot)];
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = y;
            }
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        FaceGlyphs::Touched t;
        const QRect slot = dark.places[i];
        if (spilled) {
            t.usable = false; // a glyph reached past its slot: none is measured for sure
        } else if (touched[i].right < 0) {
            t.usable = true; // a blank: touches nothing
        } else {
            const QRect r(QPoint(touched[i].left, touched[i].top),
                          QPoint(touched[i].right, touched[i].bottom));
            t.usable = r.left() > slot.left() && r.top() > slot.top() &&
                       r.right() < slot.right() && r.bottom() < slot.bottom();
            t.pixels = r.translated(-dark.pens[i]);
        }
        f.touched.insert(keys[i], t);
    }
}

// Draws sample glyphs of the face (round, upright and Han strokes) at each 64th of a pixel
// across and down, dark on light and light on dark: places where every sample leaves the
// same pixels draw every glyph alike. Where the face has none of the samples, each place
// stands for itself.
void findAlikePlaces(FaceGlyphs &f)
{
    for (int k = 0; k < 64; ++k)
        f.alikeX[size_t(k)] = f.alikeY[size_t(k)] = k;
    QList<quint32> samples;
    for (const quint32 g : f.face.glyphIndexesForString(QStringLiteral("O1l口永")))
        if (g != 0)
            samples.push_back(g);
    if (samples.isEmpty())
        return;
    for (const bool across : {true, false}) {
        std::vector<GlyphKey> keys;
        for (const quint32 g : samples)
            for (int k = 0; k < 64; ++k)
                keys.push_back(GlyphKey{g, across ? k / 64.0 : 0.0, across ? 0.0 : k / 64.0});
        const Strip dark = drawStrip(f.face, keys, qRgb(0, 0, 0), qRgb(255, 255, 255));
        const Strip light = drawStrip(f.face, keys, qRgb(255, 255, 255), qRgb(0, 0, 0));
        const auto same = [&](size_t a, size_t b) {
            const QRect ra = dark.places[a], rb = dark.places[b];
            if (ra.size() != rb.size())
                return false;
            const size_t bytes = size_t(ra.width()) * 4;
            for (const Strip *strip : {&dark, &light})
                for (int y = 0; y < ra.height(); ++y)
                    if (std::memcmp(strip->image.constScanLine(ra.top() + y) + ra.left() * 4,
                                    strip->image.constScanLine(rb.top() + y) + rb.left() * 4,
                                    bytes) != 0)
                        return false;
            return true;
        };
        std::array<int, 64> &alike = across ? f.alikeX : f.alikeY;
        for (int k = 1; k < 64; ++k)
            for (int first = 0; first < k; ++first) {
                if (alike[size_t(first)] != first)
                    continue;
                bool all = true;
                for (qsizetype s = 0; s < samples.size() && all; ++s)
                    all = same(size_t(s * 64 + k), size_t(s * 64 + first));
                if (all) {
                    alike[size_t(k)] = first;
                    break;
                }
            }
    }
}

// Draws the glyphs of keys (measured, usable, not yet drawn in this look) in the look.
void drawGlyphs(FaceGlyphs &f, const std::vector<GlyphKey> &keys, QRgb colour, QRgb background)
{
    if (f.drawn.size() + qsizetype(keys.size()) > kKeptGlyphs)
        f.drawn.clear();
    const Strip strip = drawStrip(f.face, keys, colour, background);
    for (size_t i = 0; i < keys.size(); ++i)
        f.drawn.insert(GlyphLook{keys[i], colour, background},
                       strip.image.copy(f.touched.value(keys[i]).pixels.translated(strip.pens[i])));
}

// The first place drawing as a pen within its pixel at place does, when the place falls
// on a 64th of a pixel (as laid-out glyphs do); else the place itself.
double alikePlace(const std::array<int, 64> &alike, double place)
{
    const double at = place * 64;
    if (at < 0 || at >= 64 || at != std::floor(at))
        return place;
    return alike[size_t(at)] / 64.0;
}

quint64 g_composed = 0;

// Puts the runs' glyphs on image (filled with background) with the line's top left at
// origin, from glyphs drawn alone: false, with image untouched, when two glyphs touch the
// same pixel or a glyph reaches the image's edge, where only drawing the runs is exact.
bool composeGlyphs(QImage &image, const QList<QGlyphRun> &runs, const QPointF &origin,
                   QRgb colour, QRgb background)
{
    struct Placed {
        FaceGlyphs *face;
        GlyphKey key;
        QPoint pixel; // of the pen, on image
    };
    QVarLengthArray<Placed, 48> placed;
    QVarLengthArray<std::shared_ptr<FaceGlyphs>, 4> faces;
    std::vector<GlyphKey> missing;
    for (const QGlyphRun &run : runs) {
        if (run.overline() || run.underline() || run.strikeOut())
            return false;
        faces.push_back(glyphsOf(run.rawFont()));
        FaceGlyphs &f = *faces.back();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        missing.clear();
        for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i) {
            // As QPainter::drawGlyphRun places each glyph.
            const QPointF pen = origin + at[i];
            const QPoint pixel(int(std::floor(pen.x())), int(std::floor(pen.y())));
            const GlyphKey key{glyphs[i], alikePlace(f.alikeX, pen.x() - pixel.x()),
                               alikePlace(f.alikeY, pen.y() - pixel.y())};
            placed.push_back({&f, key, pixel});
            if (!f.touched.contains(key) &&
                std::find(missing.begin(), missing.end(), key) == missing.end())
                missing.push_back(key);
        }
        if (!missing.empty())
            measureGlyphs(f, missing);
    }
    const QRect inside = image.rect();
    QVarLengthArray<QRect, 48> taken;
    QVarLengthArray<const Placed *, 48> shown;
    QVarLengthArray<QImage, 48> drawn;
    bool undrawn = false;
    for (const Placed &g : placed) {
        const auto t = g.face->touched.constFind(g.key);
        if (t == g.face->touched.cend() || !t->usable)
            return false;
        if (t->pixels.isEmpty())
            continue;
        const QRect pixels = t->pixels.translated(g.pixel);
        if (!inside.contains(pixels))
            return false;
        for (const QRect &other : taken)
            if (other.intersects(pixels))
                return false;
        taken.push_back(pixels);
        shown.push_back(&g);
        drawn.push_back(g.face->drawn.value(GlyphLook{g.key, colour, background}));
        undrawn = undrawn || drawn.back().isNull();
    }
    if (undrawn) {
        // The glyphs not yet drawn in this look, a strip per face.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (!drawn[i].isNull())
                continue;
            FaceGlyphs &f = *shown[i]->face;
            missing.clear();
            for (qsizetype j = i; j < shown.size(); ++j)
                if (drawn[j].isNull() && shown[j]->face == &f &&
                    std::find(missing.begin(), missing.end(), shown[j]->key) == missing.end())
                    missing.push_back(shown[j]->key);
            drawGlyphs(f, missing, colour, background);
            for (qsizetype j = i; j < shown.size(); ++j)
                if (drawn[j].isNull() && shown[j]->face == &f)
                    drawn[j] = f.drawn.value(GlyphLook{shown[j]->key, colour, background});
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (drawn[i].size() != taken[i].size())
            return false; // dropped from a full cache on the way: drawn straight instead
    uchar *const bits = image.bits();
    const qsizetype line = image.bytesPerLine();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QRect &pixels = taken[i];
        const size_t bytes = size_t(pixels.width()) * 4;
        uchar *to = bits + pixels.top() * line + pixels.left() * 4;
        for (int y = 0; y < pixels.height(); ++y, to += line)
            std::memcpy(to, drawn[i].constScanLine(y), bytes);
    }
    ++g_composed;
    return true;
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
    // Opaque throughout (drawn on its background): copied as it stands, without blending.
    // The glyphs blend onto an opaque background the same in either format.
    const bool opaque = qAlpha(background) == 255;
    QImage image(size * ratio, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor::fromRgba(background));
    const QPointF origin = QPointF(kPad, -top) + fraction;
    if (!opaque || ratio != 1 || !composeGlyphs(image, l.runs, origin, colour, background)) {
        QPainter p(&image);
        p.setPen(QColor::fromRgba(colour));
        drawRuns(&p, origin, l);
    }
    if (!opaque)
        image.convertTo(QImage::Format_RGB32);
    image.setOffset(QPoint(-kPad, top));
    // Only a text box asks where the ink lies; a grid's cells are many and never do.
    QRect drawnInk;
    if (ink) {
        const QRgb plain = qRgb(qRed(background), qGreen(background), qBlue(background));
        const int width = image.width();
        const int height = image.height();
        int left = width, right = -1, topmost = height, bottommost = -1;
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            int x = 0;
            while (x < width && line[x] == plain)
                ++x;
            if (x == width)
                continue;
            int last = width - 1;
            while (line[last] == plain)
                --last;
            left = std::min(left, x);
            right = std::max(right, last);
            topmost = std::min(topmost, y);
            bottommost = y;
        }
        if (right >= 0)
            drawnInk = QRect(QPoint(left, topmost), QPoint(right, bottommost));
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

qreal pixelRatio(const QPainter *painter)
{
    // The surface the engine paints on (a widget's backing store, a grab's pixmap): its
    // ratio is a field, where a widget works its own out through its window each time.
    const QPaintEngine *engine = painter->paintEngine();
    const QPaintDevice *device =
        engine && engine->paintDevice() ? engine->paintDevice() : painter->device();
    return device ? device->devicePixelRatioF() : 1.0;
}

bool copiesExactly(const QPainter *painter)
{
    const qreal ratio = pixelRatio(painter);
    const QPaintEngine *engine = painter->paintEngine();
    return ratio == std::floor(ratio) && engine && engine->type() == QPaintEngine::Raster &&
           painter->transform().type() <= QTransform::TxTranslate &&
           painter->compositionMode() == QPainter::CompositionMode_SourceOver;
}

namespace {

// A large image with an alpha channel (a pane, a frame) is opaque but for its edges: where a
// band of it is opaque throughout, it is copied from a copy without the channel, which the
// engine copies line by line instead of blending each pixel (the same pixels: an opaque
// pixel drawn over anything is itself).
struct OpaqueCopy {
    QImage rgb;
    // Per line, the longest run of opaque pixels, first and last.
    std::vector<std::pair<int, int>> runs;
};

const OpaqueCopy *opaqueCopyOf(const QImage &image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.width() < 64
        || image.height() < 64)
        return nullptr;
    // A window's panes and frames in a look or two, as many as the images they copy.
    static QHash<qint64, std::shared_ptr<OpaqueCopy>> copies;
    static qsizetype bytes = 0;
    if (const auto it = copies.constFind(image.cacheKey()); it != copies.cend())
        return it->get();
    if (bytes + image.sizeInBytes() > 24 * 1024 * 1024) {
        copies.clear();
        bytes = 0;
    }
    bytes += image.sizeInBytes();
    auto copy = std::make_shared<OpaqueCopy>();
    const int width = image.width();
    copy->runs.reserve(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int bestFirst = 0, bestLast = -1;
        for (int x = 0; x < width;) {
            if (qAlpha(line[x]) != 255) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < width && qAlpha(line[x]) == 255)
                ++x;
            if (x - 1 - first > bestLast - bestFirst) {
                bestFirst = first;
                bestLast = x - 1;
            }
        }
        copy->runs.emplace_back(bestFirst, bestLast);
    }
    copy->rgb = image.convertToFormat(QImage::Format_RGB32);
    copy->rgb.setDevicePixelRatio(image.devicePixelRatio());
    copies.insert(image.cacheKey(), copy);
    return copy.get();
}

// Whether the image's pixels in source (in pixels) are all opaque.
bool opaqueWithin(const OpaqueCopy &copy, const QRect &source)
{
    if (source.top() < 0 || source.bottom() >= int(copy.runs.size()))
        return false;
    for (int y = source.top(); y <= source.bottom(); ++y) {
        const auto &[first, last] = copy.runs[size_t(y)];
        if (source.left() < first || source.right() > last)
            return false;
    }
    return true;
}

} // namespace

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
    const OpaqueCopy *copy = ratio == 1 ? opaqueCopyOf(image) : nullptr;
    for (const QRect &r : visible)
        for (int y = r.top(); y <= r.bottom(); y += kBand) {
            const QRect band(r.left(), y, r.width(), std::min(kBand, r.bottom() + 1 - y));
            const QRect source(band.topLeft() - at, band.size());
            painter->drawImage(band,
                               copy && opaqueWithin(*copy, source) ? copy->rgb : image,
                               QRectF(QPointF(source.topLeft()) * ratio,
                                      QSizeF(source.size()) * ratio));
        }
}

quint64 textsFromGlyphs()
{
    return g_composed;
}

bool isOpaque(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QRgb all = 0xff000000;
        for (int x = 0; x < width; ++x)
            all &= line[x];
        if (qAlpha(all) != 255)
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
    const qreal ratio = pixelRatio(painter);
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
    const qreal ratio = pixelRatio(painter);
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
    const qreal ratio = pixelRatio(painter);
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
