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
#include <algorithm>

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
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if (element != PE_PanelLineEdit || !cacheable(frame, widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const FrameKey key{frame->rect.width(), frame->rect.height(), int(frame->state),
                       frame->lineWidth, frame->midLineWidth, int(frame->features),
                       int(frame->frameShape), int(frame->direction), frame->palette.cacheKey(),
                       ratio};
    // About 1,000 frames of a wide box: a few dozen boxes in a few states each.
    static QCache<FrameKey, QPixmap> frames(32 * 1024 * 1024);
    QPixmap *pixmap = frames.object(key);
    if (!pixmap) {
        auto *made = new QPixmap(frame->rect.size() * ratio);
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        QStyleOptionFrame at = *frame;
        at.rect = QRect(QPoint(0, 0), frame->rect.size());
        QPainter p(made);
        QProxyStyle::drawPrimitive(element, &at, &p, widget);
        p.end();
        const qint64 bytes = qint64(made->width()) * made->height() * 4;
        if (!frames.insert(key, made, int(qMax<qint64>(1, bytes))))
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        pixmap = frames.object(key);
    }
    painter->drawPixmap(frame->rect.topLeft(), *pixmap);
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
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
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
    painter->drawImage(QPoint(0, 0), *kept);
    QStyleOptionSlider rest = *bar;
    rest.subControls &= ~SC_ScrollBarGroove;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}

void FrameCacheStyle::install()
{
    QStyle *current = QApplication::style();
    if (!qobject_cast<FrameCacheStyle *>(current))
        QApplication::setStyle(new FrameCacheStyle(current->name()));
}

} // namespace zentavo
