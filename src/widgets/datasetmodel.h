#pragma once
// The rows of a data set as a table model: one model column per grid column, cells read
// straight from the data set (nothing is copied per cell), edits written through it.

#include "widgets/gridcolumn.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <functional>
#include <vector>

namespace zentavo {

class DataSet;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using RowColor = std::function<QColor(int row)>;

    explicit DataSetModel(QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;

    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn &column(int c) const { return m_columns.at(c); }
    int columnOf(const QString &field) const; // -1 when absent
    void setPickList(const QString &field, const QStringList &items);
    void setColumnVisible(const QString &field, bool visible);

    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool isReadOnly() const { return m_readOnly; }

    // A background for whole rows (e.g. by status); an invalid colour leaves the column's.
    void setRowColor(RowColor f);

    // When a re-read of the data set keeps its columns and this says yes (no editor is open,
    // say), the views are told of rows removed or added at the end and of every row changed,
    // not of a reset: they keep their columns' widths and title bar, and repaint the rows
    // only. Without it, or when the columns change, a re-read resets the model.
    void setRereadInPlace(std::function<bool()> allowed) { m_inPlace = std::move(allowed); }

    // Whether typed text must be a number: the column's flag or its kind in the schema.
    bool isNumeric(int c) const;
    // The text a cell shows.
    QString text(int row, int c) const;
    // The value as stored; invalid for Null or a field the data set lacks.
    QVariant value(int row, int c) const;
    // What data() gives for a cell's alignment and background (invalid: the grid's own),
    // without wrapping them in a variant: a grid asks for them on every repaint.
    int alignment(int row, int c) const;
    QColor background(int row, int c) const;

    static QString formatValue(const QVariant &v, const QString &format);
    // Typed text for a numeric column: Null for an empty text, else a whole number
    // (qlonglong) or a double; ok is false for text that is not a number.
    static QVariant parseNumber(const QString &text, bool *ok);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // Typed text that is not a number was refused; the cell kept its value.
    void inputRefused(const QString &field, const QString &text);
    void cellEdited(const QString &field);
    // A write failed in the database; the text is the engine's message with the statement.
    void writeFailed(const QString &text);
    // A re-read was told to the views in place (see setRereadInPlace) rather than as a reset.
    void rowsRereadInPlace();

private:
    void mapColumns();
    void onRowChanged(int row);
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowsReset();

    QPointer<DataSet> m_dataSet;
    QList<GridColumn> m_columns;
    std::vector<int> m_map;          // grid column -> data set column, -1 when absent
    std::vector<char> m_numericKind; // grid column -> numeric by schema
    int m_rows = 0;                  // the row count the views were told
    bool m_readOnly = false;
    RowColor m_rowColor;
    std::function<bool()> m_inPlace;
};

} // namespace zentavo
