#pragma once
// Page "客户送货清单": the note header, the product entry strip, the delivery list, the amount
// strip and the bottom command strip.

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;

namespace zentavo {

class DeliveryPage : public QWidget {
    Q_OBJECT
public:
    explicit DeliveryPage(QWidget *parent = nullptr);

    QWidget *headerPanel() const { return m_titlepan; }
    // Puts the note header in place of the empty panel the page starts with.
    void setHeaderPanel(QWidget *panel);
    QCheckBox *showCustomersBox() const { return m_showCustomers; }
    // The bottom command strip, where the print commands sit.
    QHBoxLayout *commandStrip() const { return m_commands; }
    QVBoxLayout *body() const { return m_body; }

private:
    QVBoxLayout *m_top;
    QWidget *m_titlepan;
    QCheckBox *m_showCustomers;
    QHBoxLayout *m_commands;
    QVBoxLayout *m_body;
};

} // namespace zentavo
