#include "widgets/gridfooter.h"

#include "widgets/celltext.h"

#include "widgets/datasetmodel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace zentavo {

namespace {

// QFontMetrics::horizontalAdvance from the text's kept layout: measuring lays a text out
// again each time, and the footer measures each of its texts on every repaint.
int advanceOf(const QFontMetrics &fm, const QFont &font, const QString &text)
{
    if (text.isEmpty() || text.back().isSpace())
        return fm.horizontalAdvance(text);
    return qRound(celltext::line(font, text).width);
}

} // namespace

GridFooter::GridFooter(QTableView *view, DataSetModel *model, QWidget *parent)
    : QWidget(parent), m_view(view), m_model(model)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    auto repaint = [this] { update(); };
    QHeaderView *header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void GridFooter::setTexts(const QStringList &texts)
{
    if (texts == m_texts)
        return;
    m_texts = texts;
    update();
}

QRect GridFooter::cellRect(int column) const
{
    const QHeaderView *header = m_view->horizontalHeader();
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    // The footer sits directly under the view, so view and footer x coordinates agree.
    const int x = m_view->viewport()->geometry().left() + header->sectionViewportPosition(column);
    return QRect(x, 0, header->sectionSize(column), height());
}

QSize GridFooter::sizeHint() const
{
    const int rowHeight = m_view->verticalHeader()->defaultSectionSize();
    return QSize(100, std::max(rowHeight, fontMetrics().height() + 4) + 2);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect viewport = m_view->viewport()->geometry();
    p.setClipRect(QRect(viewport.left(), 0, viewport.width(), height()));
    const QColor line = palette().color(QPalette::Mid);
    const int columns = m_model->columnCount();
    auto hasText = [this](int c) { return c < m_texts.size() && !m_texts[c].isEmpty(); };
    // A cell's outline: the pixels of its edges, filled (a line drawn costs several times a
    // fill), as the pen would draw them unless the colour lets through what lies under it.
    const bool fillLines = line.alpha() == 255 && celltext::copiesExactly(&p);
    p.setPen(line);
    // Edges of cells side by side touch: the top and bottom edges along the footer, and the
    // right edge of a cell and the left edge of the next, are each filled as one.
    QRect top, bottom, upright;
    const auto edgeRun = [&](QRect &run, const QRect &edge) {
        if (run.isValid() && edge.top() == run.top() && edge.height() == run.height()
            && edge.left() == run.right() + 1) {
            run.setRight(edge.right());
            return;
        }
        if (run.isValid())
            p.fillRect(run, line);
        run = edge;
    };
    for (int c = 0; c < columns; ++c) {
        const QRect cell = cellRect(c);
        if (cell.isEmpty())
            continue;
        if (!fillLines) {
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            continue;
        }
        edgeRun(top, QRect(cell.left(), cell.top(), cell.width(), 1));
        edgeRun(bottom, QRect(cell.left(), cell.bottom(), cell.width(), 1));
        edgeRun(upright, QRect(cell.left(), cell.top(), 1, cell.height()));
        edgeRun(upright, QRect(cell.right(), cell.top(), 1, cell.height()));
    }
    for (const QRect &run : {top, bottom, upright})
        if (run.isValid())
            p.fillRect(run, line);
    // The texts lie on the footer's own fill, or on the fill of a text run over its
    // neighbours: drawn on it once and copied (the totals come back from list to list).
    const QBrush fill = palette().brush(backgroundRole());
    const QColor under = fill.style() == Qt::SolidPattern ? fill.color() : QColor();
    const QColor window = palette().color(QPalette::Window);
    const QFontMetrics fm(font());
    for (int c = 0; c < columns; ++c) {
        const QRect cell = cellRect(c);
        if (cell.isEmpty() || !hasText(c))
            continue;
        const GridColumn &col = m_model->column(c);
        Qt::Alignment align = col.footerAlignment ? col.footerAlignment : col.alignment;
        if (!align)
            align = col.footer == GridColumn::Footer::Sum ? Qt::AlignRight : Qt::AlignLeft;
        if (!(align & Qt::AlignVertical_Mask))
            align |= Qt::AlignVCenter;
        QRect area = cell.adjusted(3, 0, -3, 0);
        // A text wider than its cell runs on over empty neighbours, like a spreadsheet's, so
        // that a large total is never shown cut.
        const int wanted = advanceOf(fm, font(), m_texts[c]);
        const bool toLeft = (align & Qt::AlignRight) != 0;
        // First on the side it is aligned to, then, when that side is taken, on the other.
        for (const bool left : {toLeft, !toLeft}) {
            for (int n = left ? c - 1 : c + 1;
                 area.width() < wanted && n >= 0 && n < columns && !hasText(n); n += left ? -1 : 1) {
                const QRect next = cellRect(n);
                if (next.isEmpty())
                    continue;
                if (left)
                    area.setLeft(next.left() + 3);
                else
                    area.setRight(next.right() - 3);
            }
        }
        // With no room either side it shows cut with a mark, never as a shorter number.
        const QString text = area.width() < wanted
                                 ? fm.elidedText(m_texts[c], toLeft ? Qt::ElideLeft : Qt::ElideRight,
                                                 area.width())
                                 : m_texts[c];
        const bool runsOver = area.width() > cell.width() - 6;
        if (runsOver)
            p.fillRect(area.adjusted(-2, 1, 2, -1), window);
        p.setPen(col.footerColor.isValid() ? col.footerColor : palette().color(QPalette::Text));
        // Within the cell's edges, which keeps the text where it stands.
        const QColor background = runsOver ? window : under;
        if (background.isValid() && background.alpha() == 255 &&
            celltext::line(font(), text).width <= area.width())
            celltext::draw(&p, area.adjusted(0, 1, 0, -1), int(align), text, font(), background);
        else
            p.drawText(area, int(align), text);
    }
}

} // namespace zentavo
