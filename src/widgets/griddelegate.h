#pragma once
// Cell painting and editors of a data grid: plain text boxes, editable drop-downs, text boxes
// with a "..." button; the buttons of the latter two are drawn in every editable cell.

#include <QStyledItemDelegate>

namespace zentavo {

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QObject *parent = nullptr);

    // Width of the button drawn at the right of a pick-list or ellipsis cell.
    static constexpr int kButtonWidth = 16;
    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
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
    // Enter was pressed in an editor; the edit is already committed and the editor closed.
    void enterInEditor();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};

} // namespace zentavo
