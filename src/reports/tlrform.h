#pragma once
// "利润统计": every delivered line with the product's purchase price and the line's profit,
// narrowed by optional boxes, with totals of quantity and profit.

#include "reports/profitstatistics.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace zentavo {

class DataGrid;
class DataSet;
class MainData;

class Tlrform : public QDialog {
    Q_OBJECT
public:
    Tlrform(MainData &data, QWidget *parent = nullptr);
    ~Tlrform() override;

    ProfitFilter filter() const;
    // "确定 &T"; false when a date box holds no date (a message was shown).
    bool runQuery();
    // "导出 &Excel": the rows as shown, not run again.
    void exportGrid();

    // The boxes by their parameter name: frq, trq, skh, scp, szt, syw.
    QLineEdit *box(const QString &name) const { return m_boxes.value(name); }
    QComboBox *dropDown(const QString &name) const { return m_drops.value(name); }
    QDateEdit *fromPicker() const { return m_fromPicker; }
    QDateEdit *toPicker() const { return m_toPicker; }
    DataGrid *grid() const { return m_grid; }
    DataSet &rows() const { return *m_rows; }
    QPushButton *button(const QString &name) const { return m_buttons.value(name); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *addBox(const QString &name, const QString &label, QWidget *row, QWidget *side);

    MainData &m_data;
    DataSet *m_rows;
    QHash<QString, QLineEdit *> m_boxes;
    QHash<QString, QComboBox *> m_drops;
    QDateEdit *m_fromPicker;
    QDateEdit *m_toPicker;
    DataGrid *m_grid;
    QHash<QString, QPushButton *> m_buttons;
};

} // namespace zentavo
