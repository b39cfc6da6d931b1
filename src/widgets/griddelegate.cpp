/*
 * Draws and edits the cells of a grid whose model is a DataSetModel, choosing per cell by its
 * GridColumn. Plain text cells are painted straight through celltext from the model's own text,
 * background and alignment, while pick-list and ellipsis cells keep a button strip at their right
 * edge that editorEvent hit-tests. Editors are a GridComboBox for pick lists and a frameless
 * QLineEdit otherwise, both fitted to the column by columninput, starting from the cell's edit
 * value as text and writing their text back under EditRole. Button presses reach callers through
 * aboutToDrop and buttonClicked with a persistent index, and the event filter places the ellipsis
 * button and turns Return into commit, close and enterInEditor.
 */
#include "widgets/griddelegate.h"

#include "data/dataset.h"
#include "widgets/celltext.h"
#include "widgets/columninput.h"
#include "widgets/datasetmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace zentavo {

namespace {

// Null for any model other than a DataSetModel or a column out of range; callers then fall back to
// the base delegate's handling.
const GridColumn *columnOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const DataSetModel *>(index.model());
    if (!model || index.column() < 0 || index.column() >= model->columnCount())
        return nullptr;
    return &model->column(index.column());
}

// Only editable cells get a button, so a read-only pick-list or ellipsis cell paints and behaves
// as plain text.
bool hasButton(const QModelIndex &index)
{
    const GridColumn *col = columnOf(index);
    if (!col || !(index.flags() & Qt::ItemIsEditable))
        return false;
    return col->editor == GridColumn::Editor::PickList
           || col->editor == GridColumn::Editor::Ellipsis;
}

// The column's length and input method: from the schema for a data set over one table,
// and a number column never wants the input method.
void fitToColumn(QWidget *editor, const QModelIndex &index)
{
    const auto *model = qobject_cast<const DataSetModel *>(index.model());
    if (!model)
        return;
    const DataSet *ds = model->dataSet();
    columninput::fit(editor, ds ? ds->tableName() : QString(), model->column(index.column()).field);
    if (model->isNumeric(index.column()))
        columninput::setInputMethod(editor, false);
}

// The edit role's value as DataSet::textOf renders it, so an editor starts from the stored value
// rather than the display text.
QString startText(const QModelIndex &index) { return DataSet::textOf(index.data(Qt::EditRole)); }

} // namespace

void GridComboBox::showPopup()
{
    // m_opening stops re-entry: a slot on aboutToDrop that opens the popup itself calls showPopup
    // again, which then goes straight to the base call instead of emitting a second time.
    if (!m_opening) {
        m_opening = true;
        emit aboutToDrop();
        m_opening = false;
    }
    QComboBox::showPopup();
}

void GridComboBox::setItems(const QStringList &items)
{
    // Saved before clear() empties the edit text; signals are blocked so refilling reports no
    // index or text change.
    const QString text = currentText();
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    // findText gives -1 when the text is not in the new list, leaving no item current; setEditText
    // then restores the typed text either way.
    setCurrentIndex(findText(text));
    setEditText(text);
}

GridDelegate::GridDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect GridDelegate::buttonRect(const QRect &cell)
{
    // The strip is kButtonWidth wide, or the whole cell when narrower; right() - w + 1 makes it
    // end exactly on the cell's right edge.
    const int w = std::min(kButtonWidth, cell.width());
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

// Returns false and leaves cell untouched for cells that are not plain text: no column, check
// boxes, or cells showing a button.
bool GridDelegate::textCell(const QModelIndex &index, bool selected, TextCell *cell) const
{
    const GridColumn *column = columnOf(index);
    if (!column || column->editor == GridColumn::Editor::CheckBox || hasButton(index))
        return false;
    cellText(index, selected, cell);
    return true;
}

void GridDelegate::cellText(const QModelIndex &index, bool selected, TextCell *cell)
{
    if (const auto *model = qobject_cast<const DataSetModel *>(index.model())) {
        // The model's own answers, as data() gives them, without the variants.
        const int row = index.row(), c = index.column();
        // Rows or columns past the model's counts, and check-box columns, fall to the generic role
        // queries below.
        if (row < model->rowCount() && c < model->columnCount()
            && model->column(c).editor != GridColumn::Editor::CheckBox) {
            // A selected cell gets no brush so the selection colour shows; an invalid model colour
            // also gives an empty brush.
            const QColor colour = selected ? QColor() : model->background(row, c);
            cell->background = colour.isValid() ? QBrush(colour) : QBrush();
            cell->text = model->text(row, c);
            // Empty text keeps flags 0, as there is nothing to align.
            cell->flags = cell->text.isEmpty() ? 0 : model->alignment(row, c);
            return;
        }
    }
    cell->background = QBrush(); // a selected cell shows the selection's colour
    if (!selected) {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>())
            cell->background = background.value<QBrush>();
    }
    cell->text = index.data(Qt::DisplayRole).toString();
    cell->flags = 0;
    if (!cell->text.isEmpty()) {
        const QVariant align = index.data(Qt::TextAlignmentRole);
        // With no alignment role, text sits left and vertically centred.
        cell->flags = align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// A text cell drawn straight: background, text elided to the cell, focus frame. The style's
// item drawing lays every cell out as rich item text, which costs most of a repaint of a
// grid that changes as a whole (the delivery list on every change of customer).
void GridDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index, const QRect &rect) const
{
    TextCell cell;
    cellText(index, option.state & QStyle::State_Selected, &cell);
    celltext::drawItem(painter, option, rect, cell.text, cell.flags, cell.background);
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const GridColumn *column = columnOf(index);
    // Cells without a button are drawn straight, except check boxes and cells with no column,
    // which the base delegate draws.
    if (!hasButton(index)) {
        if (column && column->editor != GridColumn::Editor::CheckBox)
            paintText(painter, option, index, option.rect);
        else
            QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem textOpt = option;
    const QRect button = buttonRect(option.rect);
    // The background still fills the whole cell; only the text keeps clear of the button.
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>())
        painter->fillRect(option.rect, background.value<QBrush>());
    // One pixel short of the button, so text and elision never reach under it.
    textOpt.rect.setRight(button.left() - 1);
    paintText(painter, textOpt, index, textOpt.rect);

    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // columnOf is not null here, since hasButton already found the column.
    celltext::drawButton(painter, button,
                         columnOf(index)->editor == GridColumn::Editor::Ellipsis
                             ? celltext::Button::Ellipsis
                             : celltext::Button::Arrow,
                         option.palette, style, widget);
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                    const QModelIndex &index) const
{
    const GridColumn *col = columnOf(index);
    // Returning null opens no editor, so check-box cells are never edited through here.
    if (!col || col->editor == GridColumn::Editor::CheckBox)
        return nullptr;
    if (col->editor == GridColumn::Editor::PickList) {
        auto *combo = new GridComboBox(parent);
        combo->setEditable(true);
        // NoInsert keeps typed text out of the list; setModelData still takes it from currentText.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFrame(false);
        combo->addItems(col->pickList);
        combo->setAccessibleName(col->shownTitle());
        fitToColumn(combo, index);
        // A persistent index follows the cell across row inserts and removals; the isValid test
        // drops the signal once the row is gone.
        const QPersistentModelIndex at(index);
        connect(combo, &GridComboBox::aboutToDrop, this, [this, at, combo] {
            if (at.isValid())
                emit const_cast<GridDelegate *>(this)->aboutToDrop(at, combo);
        });
        // An item picked from the list is the cell's value at once, as the line's rules
        // (a new size brings its prices) must run while the clerk looks at it.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // const_cast because createEditor is const while emitting needs a non-const delegate.
            emit const_cast<GridDelegate *>(this)->commitData(combo);
        });
        return combo;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAccessibleName(col->shownTitle());
    fitToColumn(edit, index);
    if (col->editor == GridColumn::Editor::Ellipsis) {
        auto *button = new QToolButton(edit);
        button->setText(QStringLiteral("..."));
        button->setObjectName(QStringLiteral("ellipsis"));
        button->setAccessibleName(col->shownTitle());
        button->setCursor(Qt::ArrowCursor);
        button->setFocusPolicy(Qt::NoFocus);
        // The right margin keeps typed text clear of the button, whose geometry the event filter
        // sets on each resize.
        edit->setTextMargins(0, 0, kButtonWidth, 0);
        const QPersistentModelIndex at(index);
        connect(button, &QToolButton::clicked, this, [this, at] {
            if (at.isValid())
                emit const_cast<GridDelegate *>(this)->buttonClicked(at);
        });
        // Needed so the resize handling in eventFilter reaches this edit and places its button.
        edit->installEventFilter(const_cast<GridDelegate *>(this));
    }
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setEditText(startText(index));
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(startText(index));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Typed or picked, the combo's text goes back under EditRole, the same role startText
        // read.
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        model->setData(index, edit->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Presses, releases and double clicks on the button strip are consumed so the base delegate
    // never acts on them; only the release emits, so one click reports once.
    if ((event->type() == QEvent::MouseButtonPress
         || event->type() == QEvent::MouseButtonRelease
         || event->type() == QEvent::MouseButtonDblClick)
        && hasButton(index)) {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton
            && buttonRect(option.rect).contains(me->position().toPoint())) {
            if (event->type() == QEvent::MouseButtonRelease)
                emit buttonClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Keeps the ellipsis button over the edit's right strip at every size.
    if (event->type() == QEvent::Resize) {
        if (auto *edit = qobject_cast<QLineEdit *>(object)) {
            if (auto *button = edit->findChild<QToolButton *>(QStringLiteral("ellipsis")))
                button->setGeometry(buttonRect(edit->rect()));
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            auto *editor = qobject_cast<QWidget *>(object);
            auto *combo = qobject_cast<QComboBox *>(object);
            // Skipped while a combo's list is open, so Return there picks the highlighted item
            // instead of closing the editor.
            if (editor && !(combo && combo->view()->isVisible())) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // Emitted after the editor is closed, so a listener sees the committed value and
                // no open editor.
                emit enterInEditor();
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace zentavo
