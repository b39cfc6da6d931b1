#pragma once
// "设置送货清单表格显示栏目": switches that show or hide columns of the line grids, stored in
// the single row of setlm.

#include <QDialog>
#include <QList>
#include <QPointer>

class QCheckBox;
class QPushButton;

namespace zentavo {

class DataGrid;
class DataSet;

class Tsetlm_Form : public QDialog {
    Q_OBJECT
public:
    // setlm: an open data set over the setlm table.
    explicit Tsetlm_Form(DataSet &setlm, QWidget *parent = nullptr);

    // A grid whose columns follow the switches; the stored ones apply at once when read.
    void addGrid(DataGrid *grid);

    // The setlm column of each switch, in the window's order, with its caption.
    static QList<QPair<QString, QString>> switches();
    // Shows or hides the grid's columns as the current setlm row says; a field without a
    // column in the grid is passed over.
    static void applySwitches(const DataSet &setlm, DataGrid &grid);

    QCheckBox *checkBox(const QString &field) const;
    QPushButton *okButton() const { return m_ok; }
    QPushButton *closeButton() const { return m_close; }

    // "确定 &T": save, apply to the grids, confirm.
    void confirm();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void loadBoxes();

    DataSet &m_setlm;
    QList<QPointer<DataGrid>> m_grids;
    QList<QPair<QString, QCheckBox *>> m_boxes;
    QPushButton *m_ok;
    QPushButton *m_close;
};

} // namespace zentavo
