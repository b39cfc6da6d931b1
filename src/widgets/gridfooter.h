#pragma once
// The footer row of a data grid: one cell under each visible column, following the columns'
// widths, order and horizontal scrolling.

#include <QStringList>
#include <QWidget>

class QTableView;

namespace zentavo {

class DataSetModel;

class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(QTableView *view, DataSetModel *model, QWidget *parent = nullptr);

    // One text per model column.
    void setTexts(const QStringList &texts);
    QStringList texts() const { return m_texts; }
    // The cell of a model column in footer coordinates (empty when the column is hidden).
    QRect cellRect(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *m_view;
    DataSetModel *m_model;
    QStringList m_texts;
};

} // namespace zentavo
