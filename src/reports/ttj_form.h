#pragma once
// "送货统计报表": the reconciliation statement and the seven summaries over the stored notes,
// with their filter boxes, the result grid and, beside it, the chart of a summary.

#include "reports/deliverystatistics.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

namespace zentavo {

class BarChart;
class DataGrid;
class DataSet;
class MainData;

class Ttj_Form : public QDialog {
    Q_OBJECT
public:
    Ttj_Form(MainData &data, QWidget *parent = nullptr);
    ~Ttj_Form() override;

    // The kind "确定 &T" runs; choosing one in a menu sets it without running anything.
    void setKind(StatKind kind);
    StatKind kind() const { return m_kind; }

    StatFilter filter() const;
    // "确定 &T": runs the current kind; false when it did not run (a message was shown, or the
    // kind is the print-only one).
    bool runKind();
    // An entry of "选择报表&T": sets the kind and runs it at once.
    void chooseKind(StatKind kind);
    // "打印对账单&P".
    void printStatement();
    // "导出Excel".
    void exportGrid();
    // Writes the chart as a PNG file the user names.
    void saveChart();

    // The filter boxes by their parameter name: fd, td, skh, scp, syw, shp.
    QLineEdit *box(const QString &name) const { return m_boxes.value(name); }
    QComboBox *dropDown(const QString &name) const { return m_drops.value(name); }
    QDateEdit *fromPicker() const { return m_fromPicker; }
    QDateEdit *toPicker() const { return m_toPicker; }
    DataGrid *grid() const { return m_grid; }
    DataSet &rows() const { return *m_rows; }
    BarChart *chart() const { return m_chart; }
    QWidget *chartPanel() const { return m_chartPanel; }
    QMenu *kindMenu() const { return m_kindMenu; }
    QPushButton *button(const QString &name) const;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLineEdit *addBox(const QString &name, const QString &label, QWidget *row, QWidget *side);
    void buildGrid();
    void showColumns(StatKind kind);
    void refreshChart(StatKind kind);
    void resetPickers();
    void loadDropDowns();
    bool open(const StatQuery &query);

    MainData &m_data;
    DataSet *m_rows;
    StatKind m_kind = StatKind::Statement;
    StatKind m_shown = StatKind::Statement; // the kind whose rows the grid holds
    QHash<QString, QLineEdit *> m_boxes;
    QHash<QString, QComboBox *> m_drops;
    QDateEdit *m_fromPicker;
    QDateEdit *m_toPicker;
    QLabel *m_kindLabel;
    DataGrid *m_grid;
    QWidget *m_chartPanel;
    BarChart *m_chart;
    QMenu *m_kindMenu;
    QHash<QString, QPushButton *> m_buttons;
};

} // namespace zentavo
