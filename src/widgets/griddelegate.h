#pragma once
// Cell painting and editors of a data grid: plain text boxes, editable drop-downs, text boxes
// with a "..." button; the buttons of the latter two are drawn in every editable cell.

#include <QComboBox>
#include <QStyledItemDelegate>

namespace zentavo {

// The editor of a pick-list cell. However its list is dropped (its own arrow, the cell's
// drawn button, Alt+Down), the grid is told first, so that the items are the line's.
class GridComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    // Replaces the items, keeping the text being edited.
    void setItems(const QStringList &items);
    // Inside showPopup, while the grid refills the items.
    bool isOpening() const { return m_opening; }

signals:
    void aboutToDrop();

private:
    bool m_opening = false;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QObject *parent = nullptr);

    // Width of the button drawn at the right of a pick-list or ellipsis cell.
    static constexpr int kButtonWidth = 16;
    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // A cell that paint() draws as text alone (no button, no check box): its text, alignment
    // and own background (none when selected), for a view that draws many such cells at once
    // as celltext::drawItem draws each. False for any other cell.
    struct TextCell {
        QString text;
        int flags = 0;
        QBrush background;
    };
    bool textCell(const QModelIndex &index, bool selected, TextCell *cell) const;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    // The drawn button of a cell, or the "..." button of an open editor, was pressed.
    void buttonClicked(const QModelIndex &index);
    // The list of an open pick-list editor is about to drop: its items may be refilled now.
    void aboutToDrop(const QModelIndex &index, GridComboBox *combo);
    // Enter was pressed in an editor; the edit is already committed and the editor closed.
    void enterInEditor();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void paintText(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index, const QRect &rect) const;
    static void cellText(const QModelIndex &index, bool selected, TextCell *cell);
};

} // namespace zentavo
