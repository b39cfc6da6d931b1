#pragma once
// "帮助": notes on adjusting the invoice print positions in the report designer, with two
// drawings of how 上/下 and 左/右 are measured. Offered from the invoice print menu.

#include <QDialog>

class QLabel;
class QPushButton;

namespace zentavo {

class Thintform : public QDialog {
    Q_OBJECT
public:
    explicit Thintform(QWidget *parent = nullptr);

    // The notes, with line breaks; the backup line names this program's database file.
    static QString notes();
    QLabel *label() const { return m_label; }
    QPushButton *okButton() const { return m_ok; }

private:
    QLabel *m_label;
    QPushButton *m_ok;
};

} // namespace zentavo
