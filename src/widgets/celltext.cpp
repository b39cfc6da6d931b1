#include "widgets/celltext.h"

#include <QCache>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStaticText>
#include <QTextLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <memory>
#include <vector>

namespace zentavo::celltext {

namespace {

struct Laid {
    QStaticText text;
    qreal width = 0;
    // Ascent and descent of the line as laid out (a fallback face for Han characters is
    // taller): the painter centres a line by these.
    qreal height = 0;
};

// The laid-out texts of one font. A grid's visible cells are a few hundred; the values that
// recur from one list to the next (names, sizes, amounts) a few thousand.
struct FontTexts {
    QFont font;
    QCache<QString, Laid> laid{6000};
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

const Laid &laidOut(FontTexts &texts, const QString &text)
{
    if (Laid *l = texts.laid.object(text))
        return *l;
    auto *l = new Laid;
    l->text.setTextFormat(Qt::PlainText);
    l->text.setPerformanceHint(QStaticText::AggressiveCaching);
    l->text.setText(text);
    l->text.prepare(QTransform(), texts.font);
    l->width = l->text.size().width();
    QTextLayout layout(text, texts.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    l->height = line.ascent() + line.descent();
    texts.laid.insert(text, l);
    return *l;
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

} // namespace

void draw(QPainter *painter, const QRect &rect, int flags, const QString &text, const QFont &font)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    FontTexts &texts = textsOf(font);
    QString shown = oneLine(text);
    const Laid *l = &laidOut(texts, shown);
    if (l->width > rect.width()) {
        shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, rect.width());
        if (shown.isEmpty())
            return;
        l = &laidOut(texts, shown);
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
    // The text fits the cell's width; a row lower than the font is the only case to cut.
    const bool clip = height > rect.height();
    if (clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    painter->setFont(font);
    painter->drawStaticText(QPointF(x, y), l->text);
    if (clip)
        painter->restore();
}

void drawButton(QPainter *painter, const QRect &rect, Button kind, const QPalette &palette,
                QStyle *style, const QWidget *widget)
{
    if (rect.isEmpty())
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("zentavo-cellbutton-%1-%2x%3-%4-%5-%6")
                            .arg(int(kind))
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(ratio)
                            .arg(palette.cacheKey())
                            .arg(quintptr(style));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(rect.size() * ratio);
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
        QPixmapCache::insert(key, pixmap);
    }
    painter->drawPixmap(rect.topLeft(), pixmap);
}

} // namespace zentavo::celltext
