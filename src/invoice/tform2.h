#pragma once
// "收款情况打印": the payment summary window. A buyer (or none: every buyer), an invoice date
// range, and the two lists: every invoice ("&P 发票汇总打印") and the unpaid ones
// ("&W未收款发票打印"), each previewed from its report file.

#include "invoice/paymentsummary.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace zentavo {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(DataStore &store, QWidget *parent = nullptr);

    QComboBox *buyerBox() const { return m_buyer; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QDateEdit *fromPicker() const { return m_fromPicker; }
    QDateEdit *toPicker() const { return m_toPicker; }
    QPushButton *summaryButton() const { return m_summary; }
    QPushButton *unpaidButton() const { return m_unpaid; }
    QPushButton *closeButton() const { return m_close; }
    PaymentFilter filter() const;

    // The two buttons' commands: false when nothing was previewed.
    bool printList(PaymentList list);

protected:
    void showEvent(QShowEvent *e) override;

private:
    DataStore &m_store;
    QComboBox *m_buyer;
    QLineEdit *m_from;
    QLineEdit *m_to;
    QDateEdit *m_fromPicker;
    QDateEdit *m_toPicker;
    QPushButton *m_summary;
    QPushButton *m_unpaid;
    QPushButton *m_close;
};

} // namespace zentavo
