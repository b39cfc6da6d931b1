#pragma once
// The shared data grid: a table over a data set with a footer row, title-click sorting with
// sort marks, per-row colours, pick-list / "..." / check-box cells and a find command.
// The grid's current row and the data set's current row follow each other both ways.

#include "widgets/datasetmodel.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfooter.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QMenu;
class QTableView;

namespace zentavo {

class DataSet;
class GridComboBox;
class GridDelegate;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    enum class SortMark { None, Ascending, Descending };
    // Return true to take the key from the grid before it handles it.
    using KeyFilter = std::function<bool(QKeyEvent *event)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;

    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const;
    void setColumnVisible(const QString &field, bool visible);
    bool isColumnVisible(const QString &field) const;
    void setColumnTitle(const QString &field, const QString &title);
    void setFooterText(const QString &field, const QString &text);
    // Changes a pick list at run time (e.g. per customer); an open drop-down keeps its items.
    void setPickList(const QString &field, const QStringList &items);
    QStringList pickList(const QString &field) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    void setRowColor(DataSetModel::RowColor rowColor);
    void setRowHeight(int pixels);
    // Down on the last row appends a row to the data set (when editable).
    void setAllowAppend(bool allow) { m_allowAppend = allow; }
    // Enter in a cell editor commits the edit and then either leaves the grid for the next
    // control of the window (the default) or moves on to the next column.
    void setEditorEnterLeavesGrid(bool leaves) { m_enterLeavesGrid = leaves; }
    // Columns widen to show their titles and the values of the rows read whole; a width the
    // user gave stays unless a value needs more. Meant for grids of a few hundred rows.
    void setFitToValues(bool fit);
    void setContextMenu(QMenu *menu);
    void setKeyFilter(KeyFilter filter) { m_keyFilter = std::move(filter); }

    QTableView *view() const { return m_view; }
    DataSetModel *model() const { return m_model; }
    GridFooter *footer() const { return m_footer; }

    // The footer as shown, and the sum behind a sum footer.
    QString footerText(const QString &field) const;
    double footerSum(const QString &field) const;
    void refreshFooter();

    SortMark sortMark(const QString &field) const;
    void clearSortMarks();
    // What a click on the field's title does.
    void clickTitle(const QString &field);

    int currentRow() const;
    QString currentField() const;
    void setCurrentField(const QString &field);

    // Finds text in the visible columns from the cell after the current one, wrapping round;
    // moves there and returns true when found.
    bool findNext(const QString &text);
    // Asks for the text (Ctrl+F) and finds it; F3 repeats the last search.
    void showFind();

signals:
    void currentRowChanged(int row);
    void cellEdited(const QString &field);
    void cellClicked(const QString &field);
    void rowDoubleClicked(int row);
    // The "..." button of a cell, or the drop-down button of a pick-list cell, was pressed;
    // a pick list may be refilled here before it opens.
    void editButtonClicked(const QString &field);
    void sorted(const QString &field, Qt::SortOrder order);
    void contextMenuRequested(const QPoint &globalPos);
    // The focus came into the grid from outside, or left it.
    void focusIn();
    void focusOut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColumnLayout();
    void applySortIndicator();
    void onTitleClicked(int column);
    void onViewCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onDataSetRowChanged(int row);
    void onDataSetReset();
    void onButtonClicked(const QModelIndex &index);
    void onAboutToDrop(const QModelIndex &index, GridComboBox *combo);
    void onEnterInEditor();
    void onFocusChanged(QWidget *old, QWidget *now);
    bool handleKey(QKeyEvent *event);
    void moveToNextColumn();
    void leaveGrid();
    void syncViewToDataSet();
    void fitColumns(int fromRow, int toRow);
    QList<int> visibleColumns() const; // model columns in shown order
    void showError(const QString &text);

    QTableView *m_view;
    DataSetModel *m_model;
    GridDelegate *m_delegate;
    GridFooter *m_footer;
    QPointer<DataSet> m_dataSet;
    QPointer<QMenu> m_menu;
    KeyFilter m_keyFilter;
    QList<int> m_widths; // per model column, kept across reloads
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    bool m_sorting = false;
    bool m_syncing = false;
    bool m_applyingLayout = false;
    bool m_allowAppend = false;
    bool m_enterLeavesGrid = true;
    bool m_pressing = false; // a cell button's press is being handled
    bool m_fitToValues = false;
    QString m_lastFind;
};

} // namespace zentavo
