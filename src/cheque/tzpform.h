#pragma once
// The cheque window: the register of cheques and the current cheque entered on a picture of
// the paper form, printed through one of four layouts.

#include "cheque/chequeprint.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zentavo {

class ChequeRegister;
class CurrencyCellBox;
class DataGrid;
class DataStore;
class FieldLink;

class TzpForm : public QDialog {
    Q_OBJECT
public:
    explicit TzpForm(DataStore &store, QWidget *parent = nullptr);
    ~TzpForm() override;

    ChequeRegister &chequeRegister() const { return *m_register; }
    DataGrid *grid() const { return m_grid; }
    QWidget *picture() const { return m_picture; }
    // The box of a template object ("yxmc", "cje", "mm", ...), or of "bb" (currency) and
    // "rq" (date picker).
    QWidget *box(const QString &objectName) const { return m_boxes.value(objectName); }
    CurrencyCellBox *amountBox() const { return m_amount; }
    QComboBox *currencyBox() const { return m_currency; }
    QDateEdit *datePicker() const { return m_date; }
    QMenu *printMenu() const { return m_printMenu; }
    QPushButton *button(const QString &caption) const;

    // The texts the boxes show now, unsaved edits included.
    ChequeTexts texts() const;
    // The last layout chosen from the print menu; empty until then.
    QString layout() const { return m_layout; }

public slots:
    void showPrintMenu(); // "打印&P"
    void addCheque();     // "增加&A"
    void editCheque();    // "修改&E"
    void saveCheque();    // "保存&S"
    void deleteCheque();  // "删除&D"
    void runLayout(const ChequeLayout &layout);
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBoxes();
    void buildGrid();
    void placeBoxes();
    QLineEdit *lineBox(const QString &objectName, const QString &column, const QString &label,
                       bool readOnly = false);
    void amountLeft();
    void currencyChosen();
    void showCurrentRow();
    bool guarded(const std::function<void()> &f);

    DataStore &m_store;
    std::unique_ptr<ChequeRegister> m_register;
    QString m_layout;
    QWidget *m_picture = nullptr;
    QHash<QString, QWidget *> m_boxes;
    QList<QWidget *> m_enterOrder;
    CurrencyCellBox *m_amount = nullptr;
    QLineEdit *m_stubAmount = nullptr;
    QComboBox *m_currency = nullptr;
    QDateEdit *m_date = nullptr;
    QLineEdit *m_code = nullptr;
    DataGrid *m_grid = nullptr;
    QMenu *m_printMenu = nullptr;
    QList<QPushButton *> m_buttons;
    bool m_showing = false;
};

} // namespace zentavo
