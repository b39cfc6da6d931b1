/*
 * Draws a bar chart with QPainter and tracks the bar under the mouse. Every drawing, on screen or
 * into a PNG, goes through paint. paint asks layoutFor for the plot area, axis top, step and slot
 * width from the current bars and font, and asks barRect for each bar's rectangle. barAt maps a
 * mouse position to a bar through the same layout. m_hover holds the bar under the mouse: mouse
 * moves set it, and leaving or new bars clear it. It picks the highlighted bar and the one whose
 * value box is drawn.
 */
#include "widgets/barchart.h"

#include <QImage>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace zentavo {

namespace {

// A round step (1, 2 or 5 times a power of ten) that splits [0, max] into about `parts`.
double niceStep(double max, int parts)
{
    // With no positive extent (no bars, or all zero), the step is still 1, so the axis is never
    // zero high. Example: max 730 in 5 parts gives raw 146 and power 100; 1×100 is too small, so
    // 2×100 = 200 is taken.
    if (max <= 0)
        return 1;
    const double raw = max / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

QString amountText(double v)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(v, 'f', 2);
}

QString axisText(double v)
{
    // Large values are shortened to 亿 (1e8) or 万 (1e4) units with four significant digits: 25000
    // reads as 2.5万.
    if (std::abs(v) >= 1e8)
        return QLocale(QLocale::Chinese, QLocale::China).toString(v / 1e8, 'g', 4) +
               QStringLiteral("亿");
    if (std::abs(v) >= 1e4)
        return QLocale(QLocale::Chinese, QLocale::China).toString(v / 1e4, 'g', 4) +
               QStringLiteral("万");
    return QLocale(QLocale::Chinese, QLocale::China).toString(v, 'g', 6);
}

const QColor kBar(0x3b, 0x7d, 0xd8);
const QColor kBarHover(0xf0, 0x8a, 0x24);
const QColor kRest(0x9a, 0xa5, 0xb1);

} // namespace

BarChart::BarChart(QWidget *parent) : QWidget(parent)
{
    // Mouse tracking makes mouseMoveEvent arrive without a button held, for hovering. The opaque
    // paint flag holds because paint first fills the whole size with white.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 200);
}

QList<ChartBar> BarChart::largestFirst(QList<ChartBar> bars, int maxBars, const QString &rest)
{
    // Stable, so bars of equal value keep their given order. Example with maxBars 3 and values 9,
    // 7, 5, 3, 1: 9 and 7 stay, and a rest bar of 5+3+1 = 9 is appended last, unsorted. A maxBars
    // below 1 keeps every bar.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const ChartBar &a, const ChartBar &b) { return a.value > b.value; });
    if (maxBars < 1 || bars.size() <= maxBars)
        return bars;
    ChartBar other{rest, 0};
    for (qsizetype i = maxBars - 1; i < bars.size(); ++i)
        other.value += bars[i].value;
    bars.resize(maxBars - 1);
    bars.append(other);
    return bars;
}

void BarChart::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void BarChart::setBars(const QList<ChartBar> &bars)
{
    m_bars = bars;
    // A kept index would point at a different bar of the new list.
    m_hover = -1;
    update();
}

BarChart::Layout BarChart::layoutFor(const QSize &size) const
{
    Layout l;
    const QFontMetrics fm(font());
    double max = 0, min = 0;
    for (const ChartBar &b : m_bars) {
        max = std::max(max, b.value);
        min = std::min(min, b.value);
    }
    l.step = niceStep(std::max(max, -min), 5);
    // The top is the maximum rounded up to a whole step, and at least one step. Max 730 with step
    // 200 gives 800, with grid lines at 0, 200, …, 800. Negative values only widen the step; bars
    // below zero are drawn with no height.
    l.top = std::max(l.step, std::ceil(max / l.step) * l.step);
    int axisWidth = 0;
    // Half a step of slack stops accumulated rounding from dropping the top line.
    for (double v = 0; v <= l.top + l.step / 2; v += l.step)
        axisWidth = std::max(axisWidth, fm.horizontalAdvance(axisText(v)));
    const double left = axisWidth + 14;
    const double titleHeight = m_title.isEmpty() ? 8 : fm.height() * 1.6 + 6;
    // Labels run slanted under the bars when there are many.
    const double labelHeight = m_bars.size() > 8 ? fm.height() * 4.2 : fm.height() * 1.8;
    l.plot = QRectF(left, titleHeight, std::max(10.0, size.width() - left - 12),
                    std::max(10.0, size.height() - titleHeight - labelHeight - 6));
    l.slot = m_bars.isEmpty() ? 0 : l.plot.width() / double(m_bars.size());
    return l;
}

QRectF BarChart::barRect(const Layout &l, int bar) const
{
    const double v = std::max(0.0, m_bars[bar].value);
    const double h = l.top > 0 ? l.plot.height() * v / l.top : 0;
    // Two thirds of the slot wide, at least 2 pixels, centred in the slot.
    const double w = std::max(2.0, l.slot * 0.66);
    const double x = l.plot.left() + l.slot * bar + (l.slot - w) / 2;
    return {x, l.plot.bottom() - h, w, h};
}

void BarChart::paint(QPainter &p, const QSize &size) const
{
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics fm(font());
    const Layout l = layoutFor(size);
    if (!m_title.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 4, size.width(), fm.height() * 1.6), Qt::AlignCenter, m_title);
        p.setFont(font());
    }
    // Grid lines and the value axis.
    for (double v = 0; v <= l.top + l.step / 2; v += l.step) {
        const double y = l.plot.bottom() - l.plot.height() * v / l.top;
        p.setPen(QPen(QColor(0xe2, 0xe6, 0xea), 1));
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        p.setPen(QColor(0x55, 0x55, 0x55));
        p.drawText(QRectF(0, y - fm.height() / 2.0, l.plot.left() - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, axisText(v));
    }
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1));
    p.drawLine(l.plot.bottomLeft(), l.plot.bottomRight());
    p.drawLine(l.plot.bottomLeft(), l.plot.topLeft());
    if (m_bars.isEmpty()) {
        p.setPen(QColor(0x88, 0x88, 0x88));
        p.drawText(l.plot, Qt::AlignCenter, QStringLiteral("没有数据"));
        return;
    }
    const bool slanted = m_bars.size() > 8;
    for (int i = 0; i < m_bars.size(); ++i) {
        const QRectF r = barRect(l, i);
        // Only a last bar with exactly the default rest label gets the rest colour; another label
        // passed to largestFirst draws in the ordinary colour.
        const bool rest = i == m_bars.size() - 1 && m_bars[i].label == QStringLiteral("其他");
        p.fillRect(r, i == m_hover ? kBarHover : (rest ? kRest : kBar));
        p.setPen(QColor(0x33, 0x33, 0x33));
        const QString label = fm.elidedText(m_bars[i].label, Qt::ElideRight,
                                            slanted ? int(fm.height() * 5.5) : int(l.slot) - 2);
        const QPointF under(l.plot.left() + l.slot * (i + 0.5), l.plot.bottom() + 4);
        if (slanted) {
            p.save();
            // Rotated 40 degrees counter-clockwise about the point under the bar's middle, with
            // the text ending at that point, so a slanted label runs up to its bar from the lower
            // left.
            p.translate(under);
            p.rotate(-40);
            const int w = fm.horizontalAdvance(label);
            p.drawText(QPointF(-w, fm.ascent()), label);
            p.restore();
        } else {
            p.drawText(QRectF(under.x() - l.slot / 2, under.y(), l.slot, fm.height()),
                       Qt::AlignHCenter | Qt::AlignTop, label);
        }
    }
    if (m_hover >= 0 && m_hover < m_bars.size()) {
        const QRectF r = barRect(l, m_hover);
        const QString text = valueText(m_hover);
        const QRectF box(0, 0, fm.horizontalAdvance(text) + 12, fm.height() + 6);
        QPointF at(r.center().x() - box.width() / 2, r.top() - box.height() - 4);
        // The value box sits 4 pixels above its bar, is kept 2 pixels inside the widget sideways,
        // and never rises above the plot's top.
        at.setX(std::clamp(at.x(), 2.0, size.width() - box.width() - 2));
        at.setY(std::max(at.y(), l.plot.top()));
        const QRectF tip = box.translated(at);
        p.setPen(QColor(0x44, 0x44, 0x44));
        p.setBrush(QColor(0xff, 0xfb, 0xe6));
        p.drawRoundedRect(tip, 3, 3);
        p.drawText(tip, Qt::AlignCenter, text);
    }
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, size());
}

int BarChart::barAt(const QPoint &pos) const
{
    if (m_bars.isEmpty())
        return -1;
    const Layout l = layoutFor(size());
    if (pos.y() < l.plot.top() || pos.y() > l.plot.bottom() || pos.x() < l.plot.left() ||
        pos.x() >= l.plot.right())
        return -1;
    // The whole slot column counts, not just the drawn bar: with plot left 50 and slot 40, x 135
    // gives int(85/40) = 2.
    const int i = int((pos.x() - l.plot.left()) / l.slot);
    return i >= 0 && i < m_bars.size() ? i : -1;
}

QString BarChart::valueText(int bar) const
{
    if (bar < 0 || bar >= m_bars.size())
        return {};
    return m_bars[bar].label + QStringLiteral("：") + amountText(m_bars[bar].value);
}

void BarChart::mouseMoveEvent(QMouseEvent *event)
{
    const int bar = barAt(event->position().toPoint());
    // The update, accessible description and signal happen only when the index changes, not on
    // every move.
    if (bar != m_hover) {
        m_hover = bar;
        // The value is drawn over the bar; the accessible description tells it too.
        setAccessibleDescription(valueText(bar));
        update();
        emit hovered(bar);
    }
    QWidget::mouseMoveEvent(event);
}

void BarChart::leaveEvent(QEvent *event)
{
    if (m_hover != -1) {
        m_hover = -1;
        update();
        emit hovered(-1);
    }
    QWidget::leaveEvent(event);
}

bool BarChart::savePng(const QString &path, const QSize &size) const
{
    const QSize s = size.isValid() ? size : this->size();
    QImage image(s, QImage::Format_RGB32);
    QPainter p(&image);
    // A painter on an image starts with a default font, while layoutFor measures with the widget's
    // font, so the same font is set before painting.
    p.setFont(font());
    paint(p, s);
    p.end();
    return image.save(path, "PNG");
}

} // namespace zentavo
