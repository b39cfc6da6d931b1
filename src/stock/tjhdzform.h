#pragma once
// The purchase reconciliation window: purchase note lines by supplier, date range and product
// name with their totals, exported to a spreadsheet or printed as a statement.

#include "stock/purchasestatement.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace zentavo {

class DataGrid;
class DataSet;
class DataStore;

class TjhdzForm : public QDialog {
    Q_OBJECT
public:
    explicit TjhdzForm(DataStore &store, QWidget *parent = nullptr);
    ~TjhdzForm() override;

    int exec() override; // maximised

    // Instead of the preview (tests, tools): gets the prepared engine.
    using PrintHook = std::function<void(ReportEngine &engine)>;
    void setPrintHook(PrintHook hook) { m_printHook = std::move(hook); }

    DataGrid *grid() const { return m_grid; }
    DataSet *rows() const { return m_rows; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QDateEdit *fromPicker() const { return m_fromPicker; }
    QDateEdit *toPicker() const { return m_toPicker; }
    QLineEdit *supplierEdit() const { return m_supplier; }
    QLineEdit *productEdit() const { return m_product; }
    QComboBox *supplierList() const { return m_supplierList; }
    QComboBox *productList() const { return m_productList; }
    QPushButton *button(const QString &caption) const; // by caption, "&" included
    PurchaseFilter filter() const;

public slots:
    bool runStatement();    // "确定 &T"; false when the filter could not be run
    void exportStatement(); // "导出Excel"
    void printStatement();  // "打印对账单&P"

protected:
    void showEvent(QShowEvent *e) override;

private:
    void reloadLists();
    bool guarded(const std::function<void()> &f);

    DataStore &m_store;
    DataSet *m_rows;
    PrintHook m_printHook;
    DataGrid *m_grid;
    QLineEdit *m_from;
    QLineEdit *m_to;
    QDateEdit *m_fromPicker;
    QDateEdit *m_toPicker;
    QLineEdit *m_supplier;
    QLineEdit *m_product;
    QComboBox *m_supplierList;
    QComboBox *m_productList;
    QList<QPushButton *> m_buttons;
};

} // namespace zentavo
