#include "widgets/framecache.h"

#include "widgets/celltext.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCache>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>
#include <QStyleOptionTabWidgetFrame>
#include <QToolButton>
#include <memory>
#include <unordered_map>
#include <algorithm>
#include <climits>

namespace zentavo {

namespace {

struct FrameKey {
    int width, height, state, lineWidth, midLineWidth, features, shape, direction;
    qint64 palette;
    qreal ratio;
    bool operator==(const FrameKey &) const = default;
};

size_t qHash(const FrameKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.width, k.height, k.state, k.lineWidth, k.midLineWidth, k.features,
                      k.shape, k.direction, k.palette, k.ratio);
}

// A box's frame depends on its size, state (focus, enabled, read-only, hover), palette and
// direction only, as long as nothing around it changes the style's drawing: a box inside a
// spin box or a combo box is drawn by its owner's rules, and a patterned base would not line
// up when copied.
bool cacheable(const QStyleOptionFrame *frame, const QWidget *widget)
{
    if (!frame || !widget || !qobject_cast<const QLineEdit *>(widget))
        return false;
    const QWidget *owner = widget->parentWidget();
    if (qobject_cast<const QAbstractSpinBox *>(owner) || qobject_cast<const QComboBox *>(owner))
        return false;
    if (frame->palette.base().style() != Qt::SolidPattern)
        return false;
    const QSize size = frame->rect.size();
    return size.width() > 0 && size.height() > 0 && size.width() <= 4096 && size.height() <= 256;
}

} // namespace

struct FrameCacheStyle::Frame {
    QPixmap pixmap;
    // The inside of the frame that is all one opaque colour (the base), from the frame's top
    // left; empty when there is none.
    QRect plain;
    QRgb base = 0;
};

FrameCacheStyle::FrameCacheStyle(const QString &base)
    : QProxyStyle(base.isEmpty() ? nullptr : QStyleFactory::create(base)),
      m_fusion(baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0)
{
}

void FrameCacheStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const
{
    // Fusion works out its outline and frame colours before it looks at what it is asked to
    // draw, which costs more than these two draw: a row's fill (every cell of a grid asks for
    // it) and a tree's branch without children (nothing). They are drawn here as Fusion does.
    if (m_fusion && element == PE_IndicatorBranch && !(option->state & State_Children))
        return;
    if (m_fusion && element == PE_PanelItemViewRow) {
        if (const auto *row = qstyleoption_cast<const QStyleOptionViewItem *>(option)) {
            QPalette::ColorGroup group =
                (widget ? widget->isEnabled() : bool(row->state & State_Enabled))
                    ? QPalette::Normal
                    : QPalette::Disabled;
            if (group == QPalette::Normal && !(row->state & State_Active))
                group = QPalette::Inactive;
            if ((row->state & State_Selected) && row->showDecorationSelected)
                painter->fillRect(row->rect, row->palette.brush(group, QPalette::Highlight));
            else if (row->features & QStyleOptionViewItem::Alternate)
                painter->fillRect(row->rect, row->palette.brush(group, QPalette::AlternateBase));
        }
        return;
    }
    // A tab widget's pane is drawn again under every box of a page that repaints, and a
    // tree's branch arrow on every row: each is drawn once per size and look and copied.
    if (m_fusion && (element == PE_FrameTabWidget || element == PE_IndicatorBranch) &&
        drawKept(element, option, painter, widget))
        return;
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    const Frame *kept = element == PE_PanelLineEdit && cacheable(frame, widget)
                            ? frameOf(frame, celltext::pixelRatio(painter), widget)
                            : nullptr;
    if (!kept) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->drawPixmap(frame->rect.topLeft(), kept->pixmap);
}

const FrameCacheStyle::Frame *FrameCacheStyle::frameOf(const QStyleOptionFrame *frame,
                                                        qreal ratio, const QWidget *widget) const
{
    const FrameKey key{frame->rect.width(), frame->rect.height(), int(frame->state),
                       frame->lineWidth, frame->midLineWidth, int(frame->features),
                       int(frame->frameShape), int(frame->direction), frame->palette.cacheKey(),
                       ratio};
    // About 1,000 frames of a wide box: a few dozen boxes in a few states each.
    static QCache<FrameKey, Frame> frames(32 * 1024 * 1024);
    if (const Frame *kept = frames.object(key))
        return kept;
    auto made = std::make_unique<Frame>();
    made->pixmap = QPixmap(frame->rect.size() * ratio);
    made->pixmap.setDevicePixelRatio(ratio);
    made->pixmap.fill(Qt::transparent);
    QStyleOptionFrame at = *frame;
    at.rect = QRect(QPoint(0, 0), frame->rect.size());
    {
        QPainter p(&made->pixmap);
        QProxyStyle::drawPrimitive(PE_PanelLineEdit, &at, &p, widget);
    }
    // The plain inside: the frame inset by as little as leaves one opaque colour.
    const QImage image = made->pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QPoint centre(image.width() / 2, image.height() / 2);
    if (image.rect().contains(centre) && qAlpha(image.pixel(centre)) == 255) {
        const QRgb base = image.pixel(centre);
        const auto plain = [&](const QRect &r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (image.pixel(x, y) != base)
                        return false;
            return true;
        };
        for (int inset = 1; inset <= 4; ++inset) {
            const QRect inner = image.rect().adjusted(inset, inset, -inset, -inset);
            if (!inner.isEmpty() && plain(inner)) {
                if (ratio == 1.0)
                    made->plain = inner;
                made->base = base;
                break;
            }
        }
    }
    const qint64 bytes = qint64(made->pixmap.width()) * made->pixmap.height() * 4;
    if (!frames.insert(key, made.release(), int(qMax<qint64>(1, bytes))))
        return nullptr;
    return frames.object(key);
}

namespace {

// Runs draw once per band of lines of rows, clipped to the band (see celltext::kBandLines);
// at once when rows are few.
template <typename Draw>
void inBands(QPainter *painter, const QRect &rows, Draw draw)
{
    if (rows.height() <= celltext::kBandLines) {
        draw();
        return;
    }
    for (int from = rows.top(); from <= rows.bottom(); from += celltext::kBandLines) {
        painter->save();
        painter->setClipRect(QRect(rows.left(), from, rows.width(),
                                   std::min(celltext::kBandLines, rows.bottom() + 1 - from)),
                             Qt::IntersectClip);
        draw();
        painter->restore();
    }
}

struct DrawnKey {
    int element, width, height, state, shape, direction;
    qint64 palette;
    qreal ratio;
    bool operator==(const DrawnKey &) const = default;
};

size_t qHash(const DrawnKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.element, k.width, k.height, k.state, k.shape, k.direction,
                      k.palette, k.ratio);
}

} // namespace

// Draws what Fusion draws for the element from an image of it drawn once: Fusion draws these
// from their rectangle's size, state, palette, direction and (a pane) shape alone, the same
// wherever the rectangle lies. False, having drawn nothing, where a copy would not give the
// same pixels.
bool FrameCacheStyle::drawKept(PrimitiveElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const
{
    const QSize size = option->rect.size();
    if (size.isEmpty() || qint64(size.width()) * size.height() > 4096 * 4096 ||
        !celltext::copiesExactly(painter))
        return false;
    const auto *pane = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option);
    if (element == PE_FrameTabWidget && !pane)
        return false;
    const qreal ratio = celltext::pixelRatio(painter);
    const DrawnKey key{int(element), size.width(), size.height(), int(option->state),
                       pane ? int(pane->shape) : -1, int(option->direction),
                       option->palette.cacheKey(), ratio};
    // A pane or two of a window's size, and a few arrows.
    static QCache<DrawnKey, QImage> drawn(24 * 1024 * 1024);
    const QImage *image = drawn.object(key);
    if (!image) {
        auto made = std::make_unique<QImage>(size * ratio, QImage::Format_ARGB32_Premultiplied);
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        {
            QPainter p(made.get());
            p.setRenderHints(painter->renderHints());
            const QRect at(QPoint(0, 0), size);
            inBands(&p, at, [&] {
                if (pane) {
                    QStyleOptionTabWidgetFrame moved = *pane;
                    moved.rect = at;
                    QProxyStyle::drawPrimitive(element, &moved, &p, widget);
                } else if (const auto *item =
                               qstyleoption_cast<const QStyleOptionViewItem *>(option)) {
                    QStyleOptionViewItem moved = *item;
                    moved.rect = at;
                    QProxyStyle::drawPrimitive(element, &moved, &p, widget);
                } else {
                    QStyleOption moved = *option;
                    moved.rect = at;
                    QProxyStyle::drawPrimitive(element, &moved, &p, widget);
                }
            });
        }
        const qsizetype bytes = made->sizeInBytes();
        if (!drawn.insert(key, made.release(), int(std::min<qsizetype>(bytes, INT_MAX))))
            return false;
        image = drawn.object(key);
    }
    celltext::drawImageInBands(painter, option->rect.topLeft(), *image);
    return true;
}

void FrameCacheStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // A line edit as it stands; a class of its own may paint otherwise.
    if (widget && widget->metaObject() == &QLineEdit::staticMetaObject)
        widget->installEventFilter(this);
}

void FrameCacheStyle::unpolish(QWidget *widget)
{
    if (widget) {
        widget->removeEventFilter(this);
        m_scrolled.remove(widget);
    }
    QProxyStyle::unpolish(widget);
}

bool FrameCacheStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->metaObject() == &QLineEdit::staticMetaObject &&
        paintBox(static_cast<QLineEdit *>(watched)))
        return true;
    return QProxyStyle::eventFilter(watched, event);
}

namespace {

// A text the line edit shows as it stands: no characters it shows as blanks, nothing that
// lays it out right to left, and no blank at its end (which the box counts in its width).
bool plainText(const QString &text)
{
    if (text.isEmpty())
        return true;
    if (text.back().isSpace() || text.isRightToLeft())
        return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c == QChar::ObjectReplacementCharacter)
            return false;
    return true;
}

} // namespace

// Paints a text box as QLineEdit paints it when it shows its text and nothing else: its
// frame, and its text on the line at the place the box puts it. Returns false, having drawn
// nothing, whenever the box has more to show (a cursor, a selection, a placeholder, a text
// wider than the box) or its look is not one copied exactly; the box then paints itself.
bool FrameCacheStyle::paintBox(QLineEdit *box)
{
    // The line edit's own margins around its text.
    constexpr int kHorizontal = 2, kVertical = 1;
    const QString text = box->displayText();
    const Qt::Alignment va = QStyle::visualAlignment(box->layoutDirection(), box->alignment());
    const int across = int(va & ~(Qt::AlignAbsolute | Qt::AlignVertical_Mask));
    // Once the box has scrolled its text, or may have, it paints itself once more.
    const bool scrolled = m_scrolled.contains(box);
    const auto ownPaint = [&] {
        m_scrolled.insert(box);
        return false;
    };
    if (box->style() != this || box->hasFocus() || box->hasSelectedText() ||
        box->echoMode() != QLineEdit::Normal || !box->inputMask().isEmpty() ||
        box->layoutDirection() != Qt::LeftToRight || across == Qt::AlignRight ||
        across == Qt::AlignHCenter || (text.isEmpty() && !box->placeholderText().isEmpty()) ||
        !plainText(text) || box->isClearButtonEnabled() ||
        box->findChild<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        return ownPaint();

    QStyleOptionFrame panel;
    panel.initFrom(box);
    panel.rect = box->contentsRect();
    panel.lineWidth = box->hasFrame() ? pixelMetric(PM_DefaultFrameWidth, &panel, box) : 0;
    panel.midLineWidth = 0;
    panel.state |= State_Sunken;
    if (box->isReadOnly())
        panel.state |= State_ReadOnly;
    panel.features = QStyleOptionFrame::None;
    if (panel.lineWidth <= 0 || !cacheable(&panel, box))
        return ownPaint();
    const Frame *frame = frameOf(&panel, box->devicePixelRatioF(), box);
    if (!frame || frame->plain.isEmpty())
        return ownPaint();

    const QRect r = subElementRect(SE_LineEditContents, &panel, box)
                        .marginsRemoved(box->textMargins());
    const QFont font = box->font();
    const QFontMetrics fm = box->fontMetrics();
    const celltext::Line line =
        text.isEmpty() ? celltext::Line{} : celltext::line(font, text);
    const int fmHeight = qMax(line.boundingHeight, fm.height());
    int top = r.y() + (r.height() - fmHeight + 1) / 2;
    if ((va & Qt::AlignVertical_Mask) == Qt::AlignBottom)
        top = r.y() + r.height() - fmHeight - kVertical;
    else if ((va & Qt::AlignVertical_Mask) == Qt::AlignTop)
        top = r.y() + kVertical;
    const QRect lineRect(r.x() + kHorizontal, top, r.width() - 2 * kHorizontal, fmHeight);
    if (qRound(line.width) + 1 > lineRect.width())
        return ownPaint();
    // The line edit keeps the baseline where the font's own ascent puts it.
    const QPoint at = lineRect.topLeft() - QPoint(0, qRound(line.ascent) - fm.ascent());
    if (!text.isEmpty() && (at.y() > r.bottom() + 1 || at.y() + line.height < r.top()))
        return ownPaint(); // QTextLayout draws no line outside its clip
    if (scrolled) {
        // Painted by the box this once, with its text fitting and aligned left: that puts
        // its scroll back to the start.
        m_scrolled.remove(box);
        return false;
    }

    QPainter painter(box);
    painter.setPen(box->palette().text().color());
    const celltext::LineCopy copy =
        celltext::lineCopy(&painter, text, font, QColor::fromRgba(frame->base));
    // The text is copied with the colour it was drawn on, which lies under it only within
    // the frame's plain inside: glyphs reaching further are drawn by the box.
    const QRect plain = frame->plain.translated(panel.rect.topLeft());
    if (!text.isEmpty() && (!copy.image || !plain.contains(copy.ink.translated(at) & r))) {
        painter.end();
        return ownPaint();
    }
    painter.drawPixmap(panel.rect.topLeft(), frame->pixmap);
    celltext::drawLine(&painter, copy, at, r & plain);
    return true;
}

namespace {

struct BarKey {
    int width, height, state, active, parts, orientation, direction;
    bool range;
    qint64 palette;
    qreal ratio;
    bool operator==(const BarKey &) const = default;
};

size_t qHash(const BarKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.width, k.height, k.state, k.active, k.parts, k.orientation,
                      k.direction, k.range, k.palette, k.ratio);
}

} // namespace

void FrameCacheStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                         QPainter *painter, const QWidget *widget) const
{
    // Fusion draws a scroll bar's groove with a gradient over its whole length, ten times the
    // cost of the rest, and a list's scroll bar is drawn again whenever the list scrolls. The
    // groove, drawn first and under everything else, does not depend on where the handle is:
    // it is drawn once per size and look and copied, and the rest is drawn on it as Fusion
    // draws it. With a page pressed the bar is drawn whole.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    const qreal ratio = celltext::pixelRatio(painter);
    const SubControls pages = SC_ScrollBarAddPage | SC_ScrollBarSubPage;
    if (!m_fusion || control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarGroove)
        || (bar->activeSubControls & pages) || bar->rect.isEmpty()
        // Fusion places some parts from the origin whatever the rectangle: a bar at the
        // origin (a scroll bar's own) is the one it draws consistently
        || bar->rect.topLeft() != QPoint(0, 0)
        || (bar->rect.width() > 256 && bar->rect.height() > 256)
        || std::max(bar->rect.width(), bar->rect.height()) > 8192
        || !celltext::copiesExactly(painter)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const BarKey key{bar->rect.width(),
                     bar->rect.height(),
                     int(bar->state),
                     int(bar->activeSubControls),
                     int(bar->subControls),
                     int(bar->orientation),
                     int(bar->direction),
                     bar->maximum > bar->minimum,
                     bar->palette.cacheKey(),
                     ratio};
    // A few bars (lists, grids, trees) in a few looks each.
    static QCache<BarKey, QImage> bars(64);
    const QImage *kept = bars.object(key);
    if (!kept) {
        QImage image(bar->rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QStyleOptionSlider at = *bar;
        at.rect = QRect(QPoint(0, 0), bar->rect.size());
        at.subControls = SC_ScrollBarGroove;
        {
            QPainter p(&image);
            p.setRenderHints(painter->renderHints());
            QProxyStyle::drawComplexControl(control, &at, &p, widget);
        }
        // Copied as the same pixels only where it covers what lies under it.
        if (celltext::isOpaque(image))
            image.convertTo(QImage::Format_RGB32);
        else
            image = QImage();
        bars.insert(key, new QImage(std::move(image)));
        kept = bars.object(key);
    }
    if (!kept || kept->isNull()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The whole bar, kept per place of its handle too: a list shown again has its bar as
    // before. Drawn on its groove in bands, so that the engine draws on this thread.
    struct WholeKey {
        BarKey bar;
        int minimum, maximum, pageStep, position;
        bool upsideDown;
        bool operator==(const WholeKey &) const = default;
    };
    struct WholeHash {
        size_t operator()(const WholeKey &k) const
        {
            return qHashMulti(0, qHash(k.bar), k.minimum, k.maximum, k.pageStep, k.position,
                              k.upsideDown);
        }
    };
    static std::unordered_map<WholeKey, QImage, WholeHash> wholes;
    const WholeKey whole{key, bar->minimum, bar->maximum, bar->pageStep, bar->sliderPosition,
                         bar->upsideDown};
    auto it = wholes.find(whole);
    if (it == wholes.end()) {
        if (wholes.size() >= 256)
            wholes.clear();
        QImage image = kept->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QStyleOptionSlider rest = *bar;
        rest.subControls &= ~SC_ScrollBarGroove;
        {
            QPainter p(&image);
            p.setRenderHints(painter->renderHints());
            // Only the handle is long enough to need bands; the rest is drawn once around it.
            const QRect handle =
                subControlRect(CC_ScrollBar, &rest, SC_ScrollBarSlider, widget);
            const QRect rows(0, handle.top(), rest.rect.width(), handle.height());
            const bool tall =
                bar->orientation == Qt::Vertical && handle.height() > celltext::kBandLines;
            if (tall) {
                p.save();
                p.setClipRegion(QRegion(rest.rect) - QRegion(rows));
            }
            QProxyStyle::drawComplexControl(control, &rest, &p, widget);
            if (tall) {
                p.restore();
                inBands(&p, rows,
                        [&] { QProxyStyle::drawComplexControl(control, &rest, &p, widget); });
            }
        }
        if (!celltext::isOpaque(image)) {
            celltext::drawImageInBands(painter, QPoint(0, 0), *kept);
            QProxyStyle::drawComplexControl(control, &rest, painter, widget);
            return;
        }
        image.convertTo(QImage::Format_RGB32);
        it = wholes.emplace(whole, std::move(image)).first;
    }
    celltext::drawImageInBands(painter, QPoint(0, 0), it->second);
}

void FrameCacheStyle::install()
{
    QStyle *current = QApplication::style();
    if (!qobject_cast<FrameCacheStyle *>(current))
        QApplication::setStyle(new FrameCacheStyle(current->name()));
}

} // namespace zentavo
