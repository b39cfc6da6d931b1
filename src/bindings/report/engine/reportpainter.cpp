/*
 * Paints prepared report pages with QPainter. Every geometry value is in millimetres and is
 * multiplied by a pixels-per-millimetre factor, so one routine serves images, PDF and printers.
 * renderPage works out that factor from a dpi and hands an image to paintPage. paintPage applies
 * the page's rotation and calls paintItem for each item. Fonts and text measurements are cached in
 * function-local static hashes. Text is measured on a fixed 10 px/mm image, so computed heights do
 * not depend on the output device.
 */
#include "bindings/report/engine/reportpainter.h"

#include "core/fontfaces.h"

#include <QFontMetricsF>
#include <QHash>

namespace zentavo {

namespace {
const QString kSans = fontfaces::hei();
const QString kSerif = fontfaces::song();

// Scales every coordinate of a millimetre rectangle by s, which is pixels per millimetre.
QRectF toPx(const QRectF &mm, double s) {
    return {mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s};
}

// Pen width is at least one device pixel, so thin frames stay visible at low resolution. A frame
// with all four sides is drawn as one rectangle so its corners join. Otherwise each side is a
// separate line.
void drawFrame(QPainter &p, const QRectF &r, const ReportFrame &f, double s) {
    if (!f.any())
        return;
    QPen pen(f.color, std::max(1.0, f.width * s), Qt::SolidLine, Qt::SquareCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (f.left && f.top && f.right && f.bottom) {
        p.drawRect(r);
        return;
    }
    if (f.left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (f.top)
        p.drawLine(r.topLeft(), r.topRight());
    if (f.right)
        p.drawLine(r.topRight(), r.bottomRight());
    if (f.bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Largest box with the image's aspect ratio that fits in box, centred in it. An empty image size
// returns box unchanged.
QRectF fitted(const QSizeF &image, const QRectF &box) {
    if (image.isEmpty())
        return box;
    const QSizeF sz = image.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.x() + (box.width() - sz.width()) / 2, box.y() + (box.height() - sz.height()) / 2,
            sz.width(), sz.height()};
}

// Text measuring happens at 10 px per mm, independent of any screen.
const QImage &measureDevice() {
    // 10000 dots per metre is 10 per millimetre, the factor s used in textHeight.
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(10000);
        i.setDotsPerMeterY(10000);
        return i;
    }();
    return img;
}
} // namespace

QString ReportPainter::mapFamily(const QString &family) {
    return fontfaces::installed(family);
}

// Fonts are cached by family, size and the bold, italic and underline flags, so each combination
// is built only once. An empty family falls back to 宋体, and a size of zero or less falls back to
// 10.5 pt.
QFont ReportPainter::font(const ReportFont &f) {
    static QHash<QString, QFont> cache;
    const QString key = f.family + QString::number(f.size) + (f.bold ? u'b' : u'-') +
                        (f.italic ? u'i' : u'-') + (f.underline ? u'u' : u'-');
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QFont font;
    const QString mapped = mapFamily(f.family.isEmpty() ? QStringLiteral("宋体") : f.family);
    // Latin letters and digits come from a Latin face: the CJK faces draw them with glyphs
    // their own character map does not name, and a PDF then loses them from its text layer.
    QStringList families;
    if (mapped == kSerif)
        families << QStringLiteral("DejaVu Serif");
    else if (mapped == kSans)
        families << QStringLiteral("DejaVu Sans");
    families << mapped << kSans << kSerif;
    font.setFamilies(families);
    font.setPointSizeF(f.size > 0 ? f.size : 10.5);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // Hinting would make widths depend on the resolution; layout must not.
    font.setHintingPreference(QFont::PreferNoHinting);
    cache.insert(key, font);
    return font;
}

int ReportPainter::alignFlags(HAlign h, VAlign v, bool wordWrap) {
    int flags = 0;
    switch (h) {
    case HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case HAlign::Justify:
        flags |= Qt::AlignJustify;
        break;
    }
    switch (v) {
    case VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case VAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// Metrics are cached without the underline flag, so fonts that differ only in underline share one
// entry. Widths are in measuring-device pixels. For example widthMm 20 gives (20 − 2·0.5)·10 = 190
// px.
double ReportPainter::textHeight(const ReportFont &f, const QString &text, double widthMm,
                                 bool wordWrap, int *lines) {
    static QHash<QString, QFontMetricsF> metrics;
    const QString key =
        f.family + QString::number(f.size) + (f.bold ? u'b' : u'-') + (f.italic ? u'i' : u'-');
    auto it = metrics.constFind(key);
    if (it == metrics.constEnd())
        it = metrics.insert(key, QFontMetricsF(font(f), &measureDevice()));
    const QFontMetricsF &fm = *it;
    const double s = 10.0; // px per mm of the measuring device
    const double w = std::max(1.0, (widthMm - 2 * kPadX) * s);
    // Most cells hold one short line; that needs no layout.
    if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= w) {
        if (lines)
            *lines = 1;
        return fm.height() / s + 2 * kPadY;
    }
    // The 1e6-pixel height leaves the layout unbounded, so the returned height covers every
    // wrapped line.
    const QRectF r =
        fm.boundingRect(QRectF(0, 0, w, 1e6), alignFlags(HAlign::Left, VAlign::Top, wordWrap),
                        text.isEmpty() ? QStringLiteral(" ") : text);
    if (lines)
        *lines = std::max(1, int(std::lround(r.height() / fm.lineSpacing())));
    return r.height() / s + 2 * kPadY;
}

void ReportPainter::paintItem(QPainter &p, const PreparedItem &item, double s) {
    const QRectF r = toPx(item.rect, s);
    switch (item.kind) {
    case PreparedItem::Text: {
        if (item.fill.isValid())
            p.fillRect(r, item.fill);
        if (!item.text.isEmpty()) {
            p.setFont(font(item.font));
            p.setPen(item.color);
            const QRectF inner = r.adjusted(kPadX * s, kPadY * s, -kPadX * s, -kPadY * s);
            // The font's line height may exceed a tight cell; the glyphs still fit, so clip
            // to the cell rather than to the padded text area.
            p.save();
            // Clipping grows the cell by 1 px so that strokes on its edge survive. save/restore
            // drops this clip again, so the frame drawn afterwards is not affected.
            p.setClipRect(r.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
            p.drawText(inner,
                       alignFlags(item.hAlign, item.vAlign, item.wordWrap) | Qt::TextDontClip,
                       item.text);
            p.restore();
        }
        drawFrame(p, r, item.frame, s);
        break;
    }
    case PreparedItem::Picture:
        if (item.fill.isValid())
            p.fillRect(r, item.fill);
        if (!item.image.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(item.keepAspect ? fitted(item.image.size(), r) : r, item.image);
        }
        drawFrame(p, r, item.frame, s);
        break;
    case PreparedItem::Barcode:
        if (!item.image.isNull()) {
            // Bars stay sharp only without smoothing; a QR symbol keeps its square shape.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            const bool square = item.symbology == QLatin1String("qr");
            // Only symbology "qr" keeps its aspect ratio. Linear barcodes stretch to the whole
            // rectangle.
            p.drawImage(square ? fitted(item.image.size(), r) : r, item.image);
        } else if (!item.error.isEmpty()) {
            ReportFont f;
            f.family = QStringLiteral("黑体");
            f.size = 7;
            p.setFont(font(f));
            p.setPen(Qt::red);
            p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, item.error);
        }
        drawFrame(p, r, item.frame, s);
        break;
    case PreparedItem::Line: {
        p.setPen(QPen(item.color, std::max(1.0, item.lineWidth * s), Qt::SolidLine, Qt::SquareCap));
        // Line endpoints are in millimetres like every rect, so both are scaled by s.
        p.drawLine(QLineF(item.line.p1() * s, item.line.p2() * s));
        break;
    }
    case PreparedItem::Rect:
        if (item.fill.isValid())
            p.fillRect(r, item.fill);
        drawFrame(p, r, item.frame, s);
        break;
    }
}

void ReportPainter::paintPage(QPainter &p, const PreparedPage &page, double s,
                              const QString &highlight) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // A page fed turned is drawn as it reads, through the turn onto the sheet.
    if (page.rotation != 0) {
        const QTransform t = page.toSheet();
        // The rotation part of the transform has no units and is used as it is. Only the
        // translation, which is in millimetres, is scaled to pixels. combine=true keeps whatever
        // transform the caller already set.
        p.setTransform(QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() * s, t.dy() * s),
                       true);
    }
    for (const PreparedItem &item : page.items) {
        // The highlight is painted before the item itself, so the text draws on top of the
        // translucent yellow.
        if (!highlight.isEmpty() && item.kind == PreparedItem::Text &&
            item.text.contains(highlight, Qt::CaseInsensitive))
            p.fillRect(toPx(item.rect, s), QColor(255, 230, 0, 140));
        paintItem(p, item, s);
    }
    p.restore();
}

QImage ReportPainter::renderPage(const PreparedPage &page, double dpi, const QString &highlight) {
    // For example 150 dpi gives s ≈ 5.906 px/mm, so an A4 sheet becomes 1240 × 1754 px after
    // rounding. Each side is at least one pixel.
    const double s = dpi / 25.4;
    const QSizeF sheet = page.sheetSize();
    QImage img(std::max(1, int(sheet.width() * s + 0.5)),
               std::max(1, int(sheet.height() * s + 0.5)), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    // A new Format_RGB32 image holds undefined pixels, so it is filled white before painting.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page, s, highlight);
    p.end();
    return img;
}

} // namespace zentavo
