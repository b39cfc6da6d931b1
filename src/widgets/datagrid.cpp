#include "widgets/datagrid.h"

#include "core/dialogs.h"
#include "data/dataset.h"
#include "widgets/celltext.h"
#include "widgets/griddelegate.h"

#include <QApplication>
#include <QCache>
#include <QPaintEngine>
#include <QStyleOptionHeaderV2>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace zentavo {

namespace {

// The title bar of a grid. The table asks it for its size on every layout of its rows (each
// change in their number), and the header measures every title anew each time one of its
// caches has been dropped, which costs as much as painting it. What decides that size is
// compared instead: the titles shown, their font, the style and the sort mark. The grid's
// model gives its titles no icons, fonts or sizes of their own.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        // As the table sets up a header of its own.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        Measured now{font(), style(), isSortIndicatorShown() ? sortIndicatorSection() : -2, {}};
        if (QAbstractItemModel *titles = model()) {
            const int n = count();
            now.titles.reserve(n);
            for (int i = 0; i < n; ++i)
                now.titles << (isSectionHidden(i) ? QVariant()
                                                  : titles->headerData(i, Qt::Horizontal));
        }
        if (!m_hint.isValid() || !(now == m_measured)) {
            m_hint = QHeaderView::sizeHint();
            m_measured = std::move(now);
        }
        return m_hint;
    }

protected:
    bool event(QEvent *event) override
    {
        // The screen or the style may measure and draw the same font differently.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
            || event->type() == QEvent::ScreenChangeInternal
            || event->type() == QEvent::PaletteChange) {
            m_hint = QSize();
            m_sections.clear();
        }
        return QHeaderView::event(event);
    }

    // A title is laid out and drawn anew on every repaint of the bar, which comes with each
    // change of the grid's width (its scroll bar shown or hidden). A section is drawn once
    // per look and size and then copied, where the copy is the same pixels: on a raster
    // surface of whole device pixels, with plain colours, drawn opaque.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logicalIndex);
        const qreal ratio = celltext::pixelRatio(painter);
        if (!rect.isValid() || !opt.icon.isNull() || !celltext::copiesExactly(painter)
            || opt.palette.brush(QPalette::Button).style() != Qt::SolidPattern
            || opt.palette.brush(QPalette::Window).style() != Qt::SolidPattern) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        if (painter->font() != m_sectionFont) {
            m_sections.clear();
            m_sectionFont = painter->font();
        }
        const SectionLook look{rect.size(),
                               ratio,
                               opt.text,
                               int(opt.state),
                               int(opt.direction),
                               int(opt.position),
                               int(opt.selectedPosition),
                               int(opt.sortIndicator),
                               int(opt.textAlignment),
                               int(opt.textElideMode),
                               opt.isSectionDragTarget,
                               opt.palette.cacheKey()};
        if (const QPixmap *kept = m_sections.object(look)) {
            if (!kept->isNull())
                painter->drawPixmap(rect.topLeft(), *kept);
            else // drawn with see-through parts: only drawn straight is exact
                QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        QImage image(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setFont(painter->font());
            p.setRenderHints(painter->renderHints());
            p.setLayoutDirection(painter->layoutDirection());
            QHeaderView::paintSection(&p, QRect(QPoint(0, 0), rect.size()), logicalIndex);
        }
        if (!celltext::isOpaque(image)) {
            m_sections.insert(look, new QPixmap);
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        // Opaque throughout: copied as it stands, without blending.
        image.convertTo(QImage::Format_RGB32);
        const qsizetype bytes = image.sizeInBytes();
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        painter->drawPixmap(rect.topLeft(), pixmap);
        m_sections.insert(look, new QPixmap(std::move(pixmap)),
                          int(std::max<qsizetype>(1, bytes)));
    }

private:
    struct SectionLook {
        QSize size;
        qreal ratio;
        QString text;
        int state, direction, position, selected, sort, alignment, elide;
        bool dragTarget;
        qint64 palette;
        bool operator==(const SectionLook &) const = default;
        friend size_t qHash(const SectionLook &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.size.width(), k.size.height(), k.ratio, k.text, k.state,
                              k.direction, k.position, k.selected, k.sort, k.alignment, k.elide,
                              k.dragTarget, k.palette);
        }
    };
    // A bar shows a few dozen titles in one or two looks each (hovered, pressed, sorted); a
    // column dragged wider leaves a size behind at every step. Weighed in bytes: 2 MB a bar.
    mutable QCache<SectionLook, QPixmap> m_sections{2 * 1024 * 1024};
    mutable QFont m_sectionFont;

    struct Measured {
        QFont font;
        const QStyle *style = nullptr;
        int sortSection = -2;
        QList<QVariant> titles; // invalid for a hidden section
        bool operator==(const Measured &o) const
        {
            return style == o.style && sortSection == o.sortSection && font == o.font
                   && titles == o.titles;
        }
    };
    mutable Measured m_measured;
    mutable QSize m_hint;
};

// The view with its editing state readable. It draws its own cells and grid lines, the same
// pixels as the table's for a fraction of the work, which counts on a grid that changes as a
// whole (the delivery list on every change of customer): the table strokes its lines pixel
// by pixel, one line per row and column (a fifth of such a repaint), where one-pixel
// rectangles are filled; and it spends on each cell as much again as drawing the cell costs.
class GridView : public QTableView {
public:
    explicit GridView(QWidget *parent) : QTableView(parent)
    {
        // The cells keep their room for the lines; the table only no longer strokes them.
        QTableView::setGridStyle(Qt::NoPen);
        fillsOwnBackground();
    }
    bool isEditing() const { return state() == EditingState; }

protected:
    bool viewportEvent(QEvent *event) override
    {
        // The cell under the mouse, kept as the table keeps it for the cells' look.
        switch (event->type()) {
        case QEvent::HoverMove:
        case QEvent::HoverEnter:
            m_hover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
            break;
        case QEvent::HoverLeave:
            m_hover = QPersistentModelIndex();
            break;
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            fillsOwnBackground();
            break;
        default:
            break;
        }
        return QTableView::viewportEvent(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (!paintCells(event->region())) {
            fillBackground(event->region());
            QTableView::paintEvent(event);
        }
        if (showGrid())
            paintGridLines(event->region());
    }

private:
    struct Cell {
        QModelIndex index;
        QRect rect;
        QStyleOptionViewItem::ViewItemFeatures features;
    };
    struct TextCell {
        QRect rect;
        QColor fill;
        QColor colour;
        GridDelegate::TextCell text;
    };

    // What the table works out of a rectangle of a region to repaint, for its cells and for
    // its lines: the rectangle cut to the rows and columns there are, its first and last
    // visual row and column, and whether its first row has the alternate colour.
    struct Span {
        QRect area;
        int left = 0, right = 0, top = 0, bottom = 0;
        bool alternateBase = false;
    };
    bool spanOf(QRect area, Span *span) const
    {
        const QHeaderView *vertical = verticalHeader();
        const QHeaderView *horizontal = horizontalHeader();
        const bool rightToLeft = isRightToLeft();
        const bool alternate = alternatingRowColors();
        const int x = horizontal->length() - horizontal->offset() - (rightToLeft ? 0 : 1);
        const int y = vertical->length() - vertical->offset() - 1;
        area.setBottom(std::min(area.bottom(), y));
        if (rightToLeft)
            area.setLeft(std::max(area.left(), viewport()->width() - x));
        else
            area.setRight(std::min(area.right(), x));
        if (!area.isValid())
            return false;
        int left = horizontal->visualIndexAt(area.left());
        int right = horizontal->visualIndexAt(area.right());
        if (rightToLeft)
            std::swap(left, right);
        if (left == -1)
            left = 0;
        if (right == -1)
            right = horizontal->count() - 1;
        int bottom = vertical->visualIndexAt(area.bottom());
        if (bottom == -1)
            bottom = vertical->count() - 1;
        int top = 0;
        bool alternateBase = false;
        if (alternate && vertical->sectionsHidden()) {
            for (int at = 0;
                 (at += vertical->sectionSize(top)) <= vertical->offset() && top < bottom; ++top)
                if (!vertical->isSectionHidden(vertical->logicalIndex(top)))
                    alternateBase = !alternateBase;
        } else {
            top = vertical->visualIndexAt(area.top());
            alternateBase = (top & 1) && alternate;
        }
        if (top == -1 || top > bottom)
            return false;
        *span = {area, left, right, top, bottom, alternateBase};
        return true;
    }

    // The cells the table draws for the region, in the order and with the rectangles and
    // alternate rows it gives them.
    std::vector<Cell> cellsIn(const QRegion &region, const QStyleOptionViewItem &base) const
    {
        std::vector<Cell> cells;
        const QHeaderView *vertical = verticalHeader();
        const QHeaderView *horizontal = horizontalHeader();
        const bool grid = showGrid();
        const int gridSize = grid ? 1 : 0;
        const bool alternate = alternatingRowColors();
        const bool rightToLeft = isRightToLeft();
        const int firstRow = std::max(vertical->visualIndexAt(0), 0);
        int lastRow = vertical->visualIndexAt(vertical->height());
        if (lastRow == -1)
            lastRow = model()->rowCount(rootIndex()) - 1;
        int firstColumn = horizontal->visualIndexAt(0);
        int lastColumn = horizontal->visualIndexAt(horizontal->width());
        if (rightToLeft)
            std::swap(firstColumn, lastColumn);
        if (firstColumn == -1)
            firstColumn = 0;
        if (lastColumn == -1)
            lastColumn = horizontal->count() - 1;
        const int across = lastColumn - firstColumn + 1;
        std::vector<bool> drawn(size_t(std::max(0, (lastRow - firstRow + 1) * across)));
        QStyleOptionViewItem::ViewItemFeatures features = base.features;
        for (const QRect &rect : region) {
            Span span;
            if (!spanOf(rect, &span))
                continue;
            const int left = span.left, right = span.right;
            bool alternateBase = span.alternateBase;
            for (int visualRow = span.top; visualRow <= span.bottom; ++visualRow) {
                const int row = vertical->logicalIndex(visualRow);
                if (vertical->isSectionHidden(row))
                    continue;
                const int rowY = rowViewportPosition(row);
                const int rowH = rowHeight(row) - gridSize;
                if (alternate)
                    features.setFlag(QStyleOptionViewItem::Alternate, alternateBase);
                for (int visual = left; visual <= right; ++visual) {
                    const int bit = (visualRow - firstRow) * across + visual - firstColumn;
                    if (bit < 0 || size_t(bit) >= drawn.size() || drawn[size_t(bit)])
                        continue;
                    drawn[size_t(bit)] = true;
                    const int col = horizontal->logicalIndex(visual);
                    if (horizontal->isSectionHidden(col))
                        continue;
                    const QModelIndex index = model()->index(row, col, rootIndex());
                    if (!index.isValid())
                        continue;
                    const int colX = columnViewportPosition(col) + (grid && rightToLeft ? 1 : 0);
                    cells.push_back(
                        {index, QRect(colX, rowY, columnWidth(col) - gridSize, rowH), features});
                }
                alternateBase = !alternateBase && alternate;
            }
        }
        return cells;
    }

    // A viewport's background is filled by the widget system under the whole region to be
    // repainted, and then the cells cover most of it with their own fills: on a grid that
    // changes as a whole, a second pass over every pixel. Where the viewport's background is
    // a plain colour, the grid fills it itself, only where no cell's fill covers it.
    bool plainBackground() const
    {
        const QWidget *v = viewport();
        const QBrush brush = v->palette().brush(v->backgroundRole());
        return v->autoFillBackground() && !v->testAttribute(Qt::WA_StyledBackground)
               && !v->testAttribute(Qt::WA_NoSystemBackground) && brush.style() == Qt::SolidPattern
               && brush.color().alpha() == 255;
    }
    void fillsOwnBackground()
    {
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent, plainBackground());
    }
    // The background the widget system left out of this paint: the viewport's over the
    // region but for covered. A background that is no longer plain is filled whole, as the
    // widget system fills it, and left to the widget system from the next paint on.
    void fillBackground(QPainter &painter, const QRegion &region,
                        const QRegion &covered = QRegion())
    {
        QWidget *v = viewport();
        if (!v->testAttribute(Qt::WA_OpaquePaintEvent))
            return;
        const bool plain = plainBackground();
        const QBrush brush = v->palette().brush(v->backgroundRole());
        for (const QRect &rect : !plain || covered.isEmpty() ? region : region.subtracted(covered))
            painter.fillRect(rect, brush);
        if (!plain)
            fillsOwnBackground();
    }
    void fillBackground(const QRegion &region)
    {
        QPainter painter(viewport());
        fillBackground(painter, region);
    }

    // The cells as the table draws them, each its row fill and then its delegate's drawing.
    // The table does that cell by cell, and a cell costs as much again in the table's own
    // work as in drawing it. Here, text cells of the grid's delegate (most cells) are drawn
    // in passes over the region: their fills, one per run of one colour along a row; any
    // other cell as the table draws it; then the texts, copied from their drawn images. A
    // text cell draws inside its rectangle only, so the order changes no pixel. False when
    // the table must draw: drag and drop under way, or a painter that copies inexactly.
    bool paintCells(const QRegion &region)
    {
        auto *delegate = qobject_cast<GridDelegate *>(itemDelegate());
        if (!delegate || !model() || state() == DraggingState)
            return false;
        QPainter painter(viewport());
        if (!celltext::copiesExactly(&painter)) {
            painter.end();
            return false;
        }
        if (horizontalHeader()->count() == 0 || verticalHeader()->count() == 0) {
            fillBackground(painter, region);
            return true;
        }
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const std::vector<Cell> cells = cellsIn(region, option);
        QStyle *style = this->style();
        const QItemSelectionModel *selection = selectionModel();
        const QModelIndex current = currentIndex();
        const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
        std::vector<TextCell> texts;
        texts.reserve(cells.size());
        std::vector<QStyleOptionViewItem> others; // cells the table's way draws, in order
        for (const Cell &cell : cells) {
            QStyle::State state = option.state;
            const bool selected = selection && selection->isSelected(cell.index);
            if (selected)
                state |= QStyle::State_Selected;
            if (cell.index == m_hover)
                state |= QStyle::State_MouseOver;
            QPalette::ColorGroup group = option.palette.currentColorGroup();
            if (option.state & QStyle::State_Enabled) {
                group = QPalette::Normal;
                if (!(model()->flags(cell.index) & Qt::ItemIsEnabled)) {
                    state &= ~QStyle::State_Enabled;
                    group = QPalette::Disabled;
                }
            }
            if (focus && cell.index == current)
                state |= QStyle::State_HasFocus;
            TextCell text;
            if (!(state & QStyle::State_HasFocus) && itemDelegateForIndex(cell.index) == delegate
                && delegate->textCell(cell.index, selected, &text.text)) {
                // The row fill lies under the delegate's own, which covers it when opaque.
                const QBrush fill =
                    celltext::itemFill(option.palette, state, cell.features, text.text.background);
                if (fill.style() == Qt::SolidPattern && fill.color().alpha() == 255) {
                    text.rect = cell.rect;
                    text.fill = fill.color();
                    text.colour = option.palette.color(celltext::itemGroup(state),
                                                       selected ? QPalette::HighlightedText
                                                                : QPalette::Text);
                    texts.push_back(std::move(text));
                    continue;
                }
            }
            QStyleOptionViewItem opt = option;
            opt.rect = cell.rect;
            opt.features = cell.features;
            opt.state = state;
            opt.palette.setCurrentColorGroup(group);
            opt.index = cell.index;
            others.push_back(std::move(opt));
        }
        // The background only where no text cell's fill lies; other cells draw on it.
        fillBackground(painter, region, fillTextCells(painter, texts));
        for (const QStyleOptionViewItem &opt : others) {
            style->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, &painter, this);
            itemDelegateForIndex(opt.index)->paint(&painter, opt, opt.index);
        }
        const int margin = celltext::itemMargin(this);
        QColor pen;
        for (const TextCell &cell : texts) {
            if (cell.text.text.isEmpty())
                continue;
            if (cell.colour != pen)
                painter.setPen(pen = cell.colour);
            celltext::draw(&painter, cell.rect.adjusted(margin, 0, -margin, 0), cell.text.flags,
                           cell.text.text, option.font, cell.fill);
        }
        return true;
    }

    // The text cells' fills, those of one colour next to each other along a row as one: two
    // cells one grid line apart are filled with the line between them, which the grid lines
    // then cover (when their colour is opaque). Gives the pixels filled.
    QRegion fillTextCells(QPainter &painter, std::vector<TextCell> &texts) const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QColor line = QColor::fromRgba(
            QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
        const int gap = showGrid() ? (line.alpha() == 255 ? 1 : -1) : 0;
        std::vector<const TextCell *> order;
        order.reserve(texts.size());
        for (const TextCell &cell : texts)
            order.push_back(&cell);
        std::stable_sort(order.begin(), order.end(), [](const TextCell *a, const TextCell *b) {
            return std::pair(a->rect.top(), a->rect.left()) < std::pair(b->rect.top(), b->rect.left());
        });
        // The pixels filled, and those of the opaque lines drawn after over a cell's right
        // (left, right to left) and bottom edges. Rows come top down and runs left to right,
        // which the region adds at its end.
        const bool rightToLeft = isRightToLeft();
        QRegion covered;
        const auto fill = [&](const QRect &run, const QColor &c) {
            painter.fillRect(run, c);
            covered += gap == 1 ? run.adjusted(rightToLeft ? -1 : 0, 0, rightToLeft ? 0 : 1, 1)
                                : run;
        };
        QRect run;
        QColor colour;
        for (const TextCell *cell : order) {
            const QRect &r = cell->rect;
            if (run.isValid() && cell->fill == colour && r.top() == run.top()
                && r.height() == run.height() && gap >= 0
                && (r.left() == run.right() + 1 || r.left() == run.right() + 1 + gap)) {
                run.setRight(r.right());
                continue;
            }
            if (run.isValid())
                fill(run, colour);
            run = r;
            colour = cell->fill;
        }
        if (run.isValid())
            fill(run, colour);
        return covered;
    }

    // The lines the table draws after the cells of each part of the region, at the same
    // places: the bottom pixel row of each shown row and the last pixel column of each
    // shown column, over the part.
    void paintGridLines(const QRegion &region)
    {
        const QHeaderView *vertical = verticalHeader();
        const QHeaderView *horizontal = horizontalHeader();
        if (horizontal->count() == 0 || vertical->count() == 0 || !itemDelegate())
            return;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QColor colour = QColor::fromRgba(
            QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
        const bool leftTopLines =
            style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
        const bool rightToLeft = isRightToLeft();
        QPainter painter(viewport());
        const auto hline = [&](int left, int right, int at) {
            painter.fillRect(QRect(QPoint(left, at), QPoint(right, at)), colour);
        };
        const auto vline = [&](int at, int top, int bottom) {
            painter.fillRect(QRect(QPoint(at, top), QPoint(at, bottom)), colour);
        };
        for (const QRect &rect : region) {
            Span span;
            if (!spanOf(rect, &span))
                continue;
            const QRect area = span.area;
            const int left = span.left, right = span.right, top = span.top;
            int bottom = span.bottom;
            while (bottom > 0 && vertical->isSectionHidden(vertical->logicalIndex(bottom)))
                --bottom;
            for (int visual = top; visual <= bottom; ++visual) {
                const int row = vertical->logicalIndex(visual);
                if (vertical->isSectionHidden(row))
                    continue;
                hline(area.left(), area.right(), rowViewportPosition(row) + rowHeight(row) - 1);
            }
            for (int visual = left; visual <= right; ++visual) {
                const int col = horizontal->logicalIndex(visual);
                if (horizontal->isSectionHidden(col))
                    continue;
                int at = columnViewportPosition(col);
                if (!rightToLeft)
                    at += columnWidth(col) - 1;
                vline(at, area.top(), area.bottom());
            }
            if (leftTopLines && horizontal->isHidden()) {
                const int row = vertical->logicalIndex(top);
                if (!vertical->isSectionHidden(row) && rowViewportPosition(row) == area.top())
                    hline(area.left(), area.right(), area.top());
            }
            if (leftTopLines && vertical->isHidden()) {
                const int col = horizontal->logicalIndex(left);
                if (!horizontal->isSectionHidden(col)) {
                    int at = columnViewportPosition(col);
                    if (rightToLeft)
                        at += columnWidth(left) - 1;
                    if (at == (rightToLeft ? area.right() : area.left()))
                        vline(at, area.top(), area.bottom());
                }
            }
        }
    }

    QPersistentModelIndex m_hover;
};

constexpr auto kEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

QString sumText(double sum, const QString &format)
{
    // Money is kept to four decimals; adding many of them must not show the adding's drift.
    if (std::abs(sum) < 1e11)
        sum = std::round(sum * 10000.0) / 10000.0;
    return DataSetModel::formatValue(QVariant(sum), format);
}

} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), m_view(new GridView(this)), m_model(new DataSetModel(this)),
      m_delegate(new GridDelegate(this))
{
    m_view->setHorizontalHeader(new GridHeader(m_view));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setSortingEnabled(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(kEditTriggers);
    m_view->setWordWrap(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->verticalHeader()->hide();
    // Fixed row heights keep large data sets cheap: no row is measured.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(20);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setTextElideMode(Qt::ElideNone);

    m_footer = new GridFooter(m_view, m_model, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    m_footer->hide();
    setFocusProxy(m_view);

    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    connect(this, &QObject::objectNameChanged, this, [this](const QString &name) {
        m_view->setObjectName(name);
        m_footer->setObjectName(name + QStringLiteral("Footer"));
        if (m_view->accessibleName().isEmpty())
            m_view->setAccessibleName(name);
    });
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    connect(header, &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        if (!m_applyingLayout && c >= 0 && c < m_widths.size() && size > 0)
            m_widths[c] = size;
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DataGrid::onViewCurrentChanged);
    // Runs after the view's own handling of a reset, which forgets widths and hidden columns.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnLayout();
        if (m_fitToValues)
            fitColumns(0, m_model->rowCount() - 1);
        syncViewToDataSet();
    });
    // A re-read of the same columns (another customer's list) keeps the title bar as it is
    // and repaints the rows only; an open editor belongs to a row of the old reading, and
    // only a reset closes it without writing it there.
    m_model->setRereadInPlace(
        [this] { return !static_cast<GridView *>(m_view)->isEditing(); });
    connect(m_model, &DataSetModel::rowsRereadInPlace, this, [this] {
        if (m_fitToValues)
            fitColumns(0, m_model->rowCount() - 1);
        syncViewToDataSet();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                if (m_fitToValues && from.isValid() && to.isValid())
                    fitColumns(from.row(), to.row());
            });
    connect(m_model, &DataSetModel::cellEdited, this, &DataGrid::cellEdited);
    connect(m_model, &DataSetModel::inputRefused, this, [this] {
        // After the editor has closed, so that the box does not interrupt the commit.
        QMetaObject::invokeMethod(
            this, [] { Dialogs::instance().warn(QStringLiteral("请输入数字!")); },
            Qt::QueuedConnection);
    });
    connect(m_model, &DataSetModel::writeFailed, this, [this](const QString &text) {
        QMetaObject::invokeMethod(this, [this, text] { showError(text); }, Qt::QueuedConnection);
    });
    connect(m_delegate, &GridDelegate::buttonClicked, this, [this](const QModelIndex &index) {
        // Once the view is done with the click: a picker opened from inside the view's own
        // mouse handling would find it half-way, and the view would then undo the editor's
        // state the press has opened.
        const QPersistentModelIndex at(index);
        QMetaObject::invokeMethod(
            this, [this, at] { onButtonClicked(at); }, Qt::QueuedConnection);
    });
    connect(m_delegate, &GridDelegate::aboutToDrop, this, &DataGrid::onAboutToDrop);
    connect(m_delegate, &GridDelegate::enterInEditor, this, &DataGrid::onEnterInEditor);
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit cellClicked(m_model->column(index.column()).field);
    });
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit rowDoubleClicked(index.row());
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_view->indexAt(pos);
        if (index.isValid())
            m_view->setCurrentIndex(index);
        const QPoint global = m_view->viewport()->mapToGlobal(pos);
        emit contextMenuRequested(global);
        if (m_menu)
            m_menu->popup(global);
    });
    connect(qApp, &QApplication::focusChanged, this, &DataGrid::onFocusChanged);
}

DataGrid::~DataGrid()
{
    // Destroying a focused grid changes the application's focus while the grid is half gone.
    disconnect(qApp, &QApplication::focusChanged, this, &DataGrid::onFocusChanged);
}

void DataGrid::setDataSet(DataSet *dataSet)
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    m_sortColumn = -1;
    if (dataSet) {
        connect(dataSet, &DataSet::currentRowChanged, this, &DataGrid::onDataSetRowChanged);
        connect(dataSet, &DataSet::rowsReset, this, &DataGrid::onDataSetReset);
        connect(dataSet, &DataSet::rowChanged, this, &DataGrid::refreshFooter);
        connect(dataSet, &DataSet::rowInserted, this, &DataGrid::refreshFooter);
        connect(dataSet, &DataSet::rowRemoved, this, &DataGrid::refreshFooter);
    }
    m_model->setDataSet(dataSet);
    applySortIndicator();
    refreshFooter();
}

DataSet *DataGrid::dataSet() const { return m_dataSet; }

void DataGrid::setContextMenu(QMenu *menu) { m_menu = menu; }

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_widths.clear();
    for (const GridColumn &c : columns)
        m_widths << c.width;
    m_sortColumn = -1;
    m_model->setColumns(columns);
    applySortIndicator();
    refreshFooter();
}

const QList<GridColumn> &DataGrid::columns() const { return m_model->columns(); }

void DataGrid::applyColumnLayout()
{
    m_applyingLayout = true;
    bool footer = false;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn &col = m_model->column(c);
        m_view->setColumnWidth(c, c < m_widths.size() ? m_widths[c] : col.width);
        m_view->setColumnHidden(c, !col.visible);
        footer = footer || col.footer != GridColumn::Footer::None;
    }
    m_applyingLayout = false;
    m_footer->setVisible(footer);
    applySortIndicator();
}

void DataGrid::setFitToValues(bool fit)
{
    m_fitToValues = fit;
    if (fit)
        fitColumns(0, m_model->rowCount() - 1);
}

void DataGrid::fitColumns(int fromRow, int toRow)
{
    constexpr int kMaxRows = 500;
    toRow = std::min({toRow, m_model->rowCount() - 1, fromRow + kMaxRows});
    const QFontMetrics cells(m_view->font());
    const QFontMetrics titles(m_view->horizontalHeader()->font());
    // The item's own margins and a sort mark's room.
    const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    m_applyingLayout = true;
    for (int c = 0; c < m_model->columnCount() && c < m_widths.size(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        int need = 0;
        for (const QString &line : m_model->column(c).shownTitle().split(QLatin1Char('\n')))
            need = std::max(need, titles.horizontalAdvance(line) + margin + 8);
        for (int r = std::max(fromRow, 0); r <= toRow; ++r)
            need = std::max(need, cells.horizontalAdvance(m_model->text(r, c)) + margin);
        if (need > m_view->columnWidth(c)) {
            m_view->setColumnWidth(c, need);
            m_widths[c] = need;
        }
    }
    m_applyingLayout = false;
}

void DataGrid::setColumnVisible(const QString &field, bool visible)
{
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    m_model->setColumnVisible(field, visible);
    m_view->setColumnHidden(c, !visible);
    if (visible && c < m_widths.size())
        m_view->setColumnWidth(c, m_widths[c]);
    m_footer->update();
}

bool DataGrid::isColumnVisible(const QString &field) const
{
    const int c = m_model->columnOf(field);
    return c >= 0 && !m_view->isColumnHidden(c);
}

void DataGrid::setColumnTitle(const QString &field, const QString &title)
{
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    QList<GridColumn> cols = m_model->columns();
    cols[c].title = title;
    const int sort = m_sortColumn;
    m_model->setColumns(cols);
    m_sortColumn = sort;
    applySortIndicator();
    refreshFooter();
}

void DataGrid::setFooterText(const QString &field, const QString &text)
{
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    QList<GridColumn> cols = m_model->columns();
    cols[c].footer = GridColumn::Footer::Text;
    cols[c].footerText = text;
    const int sort = m_sortColumn;
    m_model->setColumns(cols);
    m_sortColumn = sort;
    applySortIndicator();
    refreshFooter();
}

void DataGrid::setPickList(const QString &field, const QStringList &items)
{
    m_model->setPickList(field, items);
}

QStringList DataGrid::pickList(const QString &field) const
{
    const int c = m_model->columnOf(field);
    return c < 0 ? QStringList() : m_model->column(c).pickList;
}

void DataGrid::setReadOnly(bool readOnly)
{
    if (readOnly && static_cast<GridView *>(m_view)->isEditing()) {
        // Close an open editor with its text kept, as leaving the cell would.
        if (QWidget *editor = m_view->indexWidget(m_view->currentIndex()); editor)
            editor->clearFocus();
        m_view->setFocus();
    }
    m_model->setReadOnly(readOnly);
    m_view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : kEditTriggers);
    m_view->viewport()->update();
}

bool DataGrid::isReadOnly() const { return m_model->isReadOnly(); }

void DataGrid::setRowColor(DataSetModel::RowColor rowColor)
{
    m_model->setRowColor(std::move(rowColor));
}

void DataGrid::setRowHeight(int pixels)
{
    m_view->verticalHeader()->setMinimumSectionSize(std::min(pixels, 10));
    m_view->verticalHeader()->setDefaultSectionSize(pixels);
    m_footer->updateGeometry();
}

QString DataGrid::footerText(const QString &field) const
{
    const int c = m_model->columnOf(field);
    const QStringList texts = m_footer->texts();
    return c >= 0 && c < texts.size() ? texts[c] : QString();
}

double DataGrid::footerSum(const QString &field) const
{
    return m_dataSet && m_dataSet->isOpen() ? m_dataSet->sum(field) : 0.0;
}

void DataGrid::refreshFooter()
{
    QStringList texts;
    for (const GridColumn &col : m_model->columns()) {
        switch (col.footer) {
        case GridColumn::Footer::None: texts << QString(); break;
        case GridColumn::Footer::Text: texts << col.footerText; break;
        case GridColumn::Footer::Sum: texts << sumText(footerSum(col.field), col.format); break;
        }
    }
    m_footer->setTexts(texts);
}

// ---- sorting ------------------------------------------------------------------------------

DataGrid::SortMark DataGrid::sortMark(const QString &field) const
{
    const int c = m_model->columnOf(field);
    if (c < 0 || c != m_sortColumn)
        return SortMark::None;
    return m_sortOrder == Qt::AscendingOrder ? SortMark::Ascending : SortMark::Descending;
}

void DataGrid::clearSortMarks()
{
    m_sortColumn = -1;
    applySortIndicator();
}

void DataGrid::clickTitle(const QString &field)
{
    const int c = m_model->columnOf(field);
    if (c >= 0)
        onTitleClicked(c);
}

void DataGrid::applySortIndicator()
{
    QHeaderView *header = m_view->horizontalHeader();
    if (m_sortColumn < 0 || m_sortColumn >= m_model->columnCount()) {
        m_sortColumn = -1;
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicator(m_sortColumn, m_sortOrder);
    header->setSortIndicatorShown(true);
}

void DataGrid::onTitleClicked(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    const GridColumn &col = m_model->column(column);
    if (!col.sortable || !m_dataSet || !m_dataSet->hasColumn(col.field)) {
        // The header may have moved its own indicator on the click: put ours back.
        applySortIndicator();
        return;
    }
    // The first click sorts descending; each further click on the same title reverses.
    // The mark always shows the order the rows are in.
    const Qt::SortOrder order = column == m_sortColumn && m_sortOrder == Qt::DescendingOrder
                                    ? Qt::AscendingOrder
                                    : Qt::DescendingOrder;
    const QString field = col.field;
    m_sorting = true;
    try {
        m_dataSet->sortBy(field, order);
    } catch (const DbError &e) {
        m_sorting = false;
        applySortIndicator();
        showError(e.text());
        return;
    }
    m_sorting = false;
    m_sortColumn = column;
    m_sortOrder = order;
    applySortIndicator();
    emit sorted(field, order);
}

// ---- current row ---------------------------------------------------------------------------

int DataGrid::currentRow() const { return m_view->currentIndex().row(); }

QString DataGrid::currentField() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? m_model->column(index.column()).field : QString();
}

void DataGrid::setCurrentField(const QString &field)
{
    const int c = m_model->columnOf(field);
    if (c < 0 || m_view->isColumnHidden(c))
        return;
    const int row = m_view->currentIndex().isValid()
                        ? m_view->currentIndex().row()
                        : (m_dataSet ? m_dataSet->currentRow() : -1);
    if (row >= 0)
        m_view->setCurrentIndex(m_model->index(row, c));
}

void DataGrid::onViewCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_syncing || !m_dataSet || !current.isValid())
        return;
    if (current.row() == m_dataSet->currentRow())
        return;
    try {
        m_dataSet->setCurrentRow(current.row());
    } catch (const DbError &e) {
        // The row being left could not be written: stay on it.
        syncViewToDataSet();
        showError(e.text());
    }
}

void DataGrid::onDataSetRowChanged(int row)
{
    syncViewToDataSet();
    emit currentRowChanged(row);
}

void DataGrid::onDataSetReset()
{
    // A new query or a re-read brings the rows in their own order again.
    if (!m_sorting)
        clearSortMarks();
    refreshFooter();
}

void DataGrid::syncViewToDataSet()
{
    if (m_syncing)
        return;
    const int row = m_dataSet ? m_dataSet->currentRow() : -1;
    const QModelIndex current = m_view->currentIndex();
    if (row < 0 || row >= m_model->rowCount()) {
        if (current.isValid()) {
            m_syncing = true;
            m_view->selectionModel()->clear();
            m_syncing = false;
        }
        return;
    }
    if (current.isValid() && current.row() == row)
        return;
    int column = current.isValid() && !m_view->isColumnHidden(current.column())
                     ? current.column()
                     : -1;
    if (column < 0) {
        const QList<int> cols = visibleColumns();
        if (cols.isEmpty())
            return;
        column = cols.first();
    }
    m_syncing = true;
    const QModelIndex index = m_model->index(row, column);
    m_view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
    m_syncing = false;
}

QList<int> DataGrid::visibleColumns() const
{
    QList<int> cols;
    const QHeaderView *header = m_view->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            cols << logical;
    }
    return cols;
}

// ---- keys, buttons, focus ------------------------------------------------------------------

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::KeyPress
                              || event->type() == QEvent::KeyRelease)
        && static_cast<GridView *>(m_view)->isEditing()) {
        // Keys typed quickly after the one that opened the editor may still come to the
        // grid: they belong to the editor, which the view alone would drop them from.
        if (QWidget *editor = m_view->indexWidget(m_view->currentIndex())) {
            QWidget *target = editor->focusProxy() ? editor->focusProxy() : editor;
            target->setFocus();
            QCoreApplication::sendEvent(target, event);
            return true;
        }
    }
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool DataGrid::handleKey(QKeyEvent *event)
{
    if (m_keyFilter && m_keyFilter(event))
        return true;
    if (event->matches(QKeySequence::Find)
        || (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier)) {
        showFind();
        return true;
    }
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        if (!m_lastFind.isEmpty())
            findNext(m_lastFind);
        return true;
    }
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && mods == Qt::NoModifier && !static_cast<GridView *>(m_view)->isEditing()) {
        moveToNextColumn();
        return true;
    }
    if (event->key() == Qt::Key_Down && mods == Qt::NoModifier && m_allowAppend && !isReadOnly()
        && m_dataSet && m_dataSet->isOpen() && m_dataSet->state() != DataSet::State::Insert
        && m_view->currentIndex().row() == m_model->rowCount() - 1) {
        try {
            m_dataSet->append();
        } catch (const DbError &e) {
            showError(e.text());
        }
        return true;
    }
    return false;
}

void DataGrid::moveToNextColumn()
{
    const QList<int> cols = visibleColumns();
    const QModelIndex current = m_view->currentIndex();
    if (cols.isEmpty() || !current.isValid())
        return;
    // From the last column back to the first of the same row.
    const qsizetype at = cols.indexOf(current.column());
    const int next = cols[at < 0 || at + 1 >= cols.size() ? 0 : at + 1];
    m_view->setCurrentIndex(m_model->index(current.row(), next));
}

void DataGrid::onEnterInEditor()
{
    if (m_enterLeavesGrid)
        QMetaObject::invokeMethod(this, &DataGrid::leaveGrid, Qt::QueuedConnection);
    else
        moveToNextColumn();
}

void DataGrid::leaveGrid()
{
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w == this || isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)
            || !w->isEnabled() || !w->isVisible() || w->window() != window())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

void DataGrid::onButtonClicked(const QModelIndex &index)
{
    if (!index.isValid() || m_pressing)
        return;
    const QScopedValueRollback<bool> pressing(m_pressing, true);
    const GridColumn &col = m_model->column(index.column());
    if (m_view->currentIndex() != index)
        m_view->setCurrentIndex(index);
    const QString field = col.field;
    const bool hasList = col.editor == GridColumn::Editor::PickList;
    emit editButtonClicked(field);
    // The handler may have re-read the rows; open the list only where it still is.
    const int row = index.row();
    if (!hasList || isReadOnly() || row >= m_model->rowCount())
        return;
    const QModelIndex at = m_model->index(row, m_model->columnOf(field));
    auto *combo = qobject_cast<GridComboBox *>(m_view->indexWidget(at));
    if (!combo) {
        if (m_view->currentIndex() != at)
            m_view->setCurrentIndex(at);
        if (static_cast<GridView *>(m_view)->isEditing())
            m_view->setFocus(); // another cell's editor gives way
        m_view->edit(at);
        combo = qobject_cast<GridComboBox *>(m_view->indexWidget(at));
    }
    if (!combo)
        return;
    combo->setItems(pickList(field));
    combo->setFocus();
    combo->showPopup();
}

void DataGrid::onAboutToDrop(const QModelIndex &index, GridComboBox *combo)
{
    const QPointer<GridComboBox> guard(combo);
    if (!index.isValid())
        return;
    const QString field = m_model->column(index.column()).field;
    if (!m_pressing) {
        // The editor's own arrow: the same as the cell's button.
        const QScopedValueRollback<bool> pressing(m_pressing, true);
        if (m_view->currentIndex() != index)
            m_view->setCurrentIndex(index);
        emit editButtonClicked(field);
    }
    if (guard)
        guard->setItems(pickList(field));
}

void DataGrid::onFocusChanged(QWidget *old, QWidget *now)
{
    const bool wasIn = old && (old == this || isAncestorOf(old));
    const bool isIn = now && (now == this || isAncestorOf(now));
    if (isIn && !wasIn)
        emit focusIn();
    else if (wasIn && !isIn)
        emit focusOut();
}

// ---- find ----------------------------------------------------------------------------------

void DataGrid::showFind()
{
    const auto text = Dialogs::instance().input(QStringLiteral("查找"),
                                                QStringLiteral("查找内容："), m_lastFind);
    if (!text || text->isEmpty())
        return;
    m_lastFind = *text;
    if (!findNext(*text))
        Dialogs::instance().inform(QStringLiteral("没有找到“%1”。").arg(*text));
}

bool DataGrid::findNext(const QString &text)
{
    const QList<int> cols = visibleColumns();
    const qint64 rows = m_model->rowCount();
    if (text.isEmpty() || cols.isEmpty() || rows == 0)
        return false;
    m_lastFind = text;
    const qint64 total = rows * cols.size();
    const QModelIndex current = m_view->currentIndex();
    qint64 start = -1;
    if (current.isValid() && cols.contains(current.column()))
        start = qint64(current.row()) * cols.size() + cols.indexOf(current.column());
    for (qint64 k = 1; k <= total; ++k) {
        const qint64 cell = (start + k) % total;
        const int row = int(cell / cols.size());
        const int column = cols[int(cell % cols.size())];
        if (m_model->text(row, column).contains(text, Qt::CaseInsensitive)) {
            const QModelIndex index = m_model->index(row, column);
            m_view->setCurrentIndex(index);
            m_view->scrollTo(index);
            return true;
        }
    }
    return false;
}

void DataGrid::showError(const QString &text) { Dialogs::instance().error(text); }

} // namespace zentavo
