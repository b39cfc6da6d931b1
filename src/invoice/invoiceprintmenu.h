#pragma once
// The invoice print menu and what its items do. The page's "&P 打印" button pops the menu up
// at the mouse cursor, and the menu is also the button's right-click menu. Items are chosen
// with the left mouse button only (or the keyboard).

#include "invoice/invoiceprint.h"
#include "invoice/printbuffer.h"

#include <QMenu>

class QPushButton;

namespace zentavo {

class InvoiceBook;
class TForm2;
class Thintform;
class TsetfpForm;

// A menu whose items answer the left mouse button only.
class LeftButtonMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

class InvoicePrintCommands : public QObject {
    Q_OBJECT
public:
    // The windows are the run's own (buffer, help, payment summary); window parents the
    // previews and designers.
    InvoicePrintCommands(InvoiceBook &book, TsetfpForm &buffer, Thintform &help, TForm2 &payments,
                         QWidget *window, QObject *parent = nullptr);

    // The page's print button: a click pops the menu up at the cursor, and so does a right
    // click.
    QPushButton *createButton();
    QMenu *menu() const { return m_menu; }
    InvoicePrint &print() const { return *m_print; }
    // The caption of the item that opens the help window.
    static QString helpCaption() { return QStringLiteral("位置调整说明"); }

    // What an item does, as choosing it runs it.
    void run(const InvoicePrintItem &item);

private:
    bool saveFirst();
    QVariant currentInvoice() const;
    void fillBuffer(PrintBuffer::Format format);

    InvoiceBook &m_book;
    TsetfpForm &m_buffer;
    Thintform &m_help;
    TForm2 &m_payments;
    QWidget *m_window;
    InvoicePrint *m_print;
    LeftButtonMenu *m_menu;
};

} // namespace zentavo
