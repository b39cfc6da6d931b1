#pragma once
// The price and tax calculator: a price with value-added tax to the price without it, or the
// other way round, at 17 %.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zentavo {

class TjsForm : public QDialog {
    Q_OBJECT
public:
    explicit TjsForm(QWidget *parent = nullptr);

    QRadioButton *withTaxDirection() const { return m_dir1; }    // 含税 --> 不含税
    QRadioButton *withoutTaxDirection() const { return m_dir2; } // 不含税 --> 含税
    QLineEdit *withTaxInput() const { return m_in1; }
    QLineEdit *withoutTaxResult() const { return m_out1; }
    QLineEdit *withoutTaxInput() const { return m_in2; }
    QLineEdit *withTaxResult() const { return m_out2; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *closeButton() const { return m_close; }

public slots:
    void compute(); // "&T 确定"

protected:
    void showEvent(QShowEvent *e) override;

private:
    QRadioButton *m_dir1;
    QRadioButton *m_dir2;
    QLineEdit *m_in1;
    QLineEdit *m_out1;
    QLineEdit *m_in2;
    QLineEdit *m_out2;
    QPushButton *m_ok;
    QPushButton *m_close;
};

} // namespace zentavo
