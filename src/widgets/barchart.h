#pragma once
// A bar chart drawn with QPainter: one bar per labelled value, a value axis with round
// steps, the labels under the bars, the value of the bar under the mouse shown beside it, and
// a PNG copy of what is drawn.

#include <QList>
#include <QString>
#include <QWidget>

namespace zentavo {

struct ChartBar {
    QString label;
    double value = 0;
    bool operator==(const ChartBar &o) const { return label == o.label && value == o.value; }
};

class BarChart : public QWidget {
    Q_OBJECT
public:
    explicit BarChart(QWidget *parent = nullptr);

    // The largest first; past maxBars the smallest are added up into one last bar labelled
    // `rest`, so that no more than maxBars bars are drawn.
    static QList<ChartBar> largestFirst(QList<ChartBar> bars, int maxBars = 20,
                                        const QString &rest = QStringLiteral("其他"));

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setBars(const QList<ChartBar> &bars);
    const QList<ChartBar> &bars() const { return m_bars; }
    void clear() { setBars({}); }

    // The bar under a point of the widget, -1 for none.
    int barAt(const QPoint &pos) const;
    int hoveredBar() const { return m_hover; }
    // The text shown for a bar under the mouse.
    QString valueText(int bar) const;

    // The chart as drawn at the widget's size (or `size` when given), written as PNG.
    bool savePng(const QString &path, const QSize &size = {}) const;

    QSize sizeHint() const override { return {480, 360}; }

signals:
    void hovered(int bar);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Layout {
        QRectF plot;
        double top = 0;  // the axis' highest value
        double step = 0; // between grid lines
        double slot = 0; // width given to each bar
    };
    Layout layoutFor(const QSize &size) const;
    void paint(QPainter &p, const QSize &size) const;
    QRectF barRect(const Layout &l, int bar) const;

    QString m_title;
    QList<ChartBar> m_bars;
    int m_hover = -1;
};

} // namespace zentavo
