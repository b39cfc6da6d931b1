#pragma once
// The invoice subsystem as the main window installs it: page "增值税发票" with the invoice
// records, the buyer window behind its buyer picker, the invoice data sets, and the print
// button with its menu (overlay and A4 invoice, sales lists, payment summary).

#include "widgets/modulehost.h"

namespace zentavo {

class DataSet;
class InvoiceBook;
class InvoicePage;
class InvoicePrintCommands;
class TForm2;
class Thintform;
class TsetfpForm;
class MainData;
class Tghdwform;

class InvoiceModule : public SubsystemModule {
    Q_OBJECT
public:
    explicit InvoiceModule(MainData &data, QObject *parent = nullptr);

    void install(ModuleHost &host) override;
    void activated() override;

    DataSet *titleqry() const { return m_titleqry; }
    DataSet *detailqry() const { return m_detailqry; }
    InvoiceBook *book() const { return m_book; }
    InvoicePage *page() const { return m_page; }
    Tghdwform *buyerWindow() const { return m_buyers; }
    TsetfpForm *printBuffer() const { return m_buffer; }
    Thintform *helpWindow() const { return m_help; }
    TForm2 *paymentWindow() const { return m_payments; }
    InvoicePrintCommands *printCommands() const { return m_print; }

protected:
    // Writes a pending invoice before the main window closes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MainData &m_data;
    QObject *m_window = nullptr;
    DataSet *m_titleqry;
    DataSet *m_detailqry;
    DataSet *m_sellerqry; // the seller units, the company row left out
    InvoiceBook *m_book;
    InvoicePage *m_page = nullptr;
    Tghdwform *m_buyers = nullptr;
    TsetfpForm *m_buffer = nullptr;
    Thintform *m_help = nullptr;
    TForm2 *m_payments = nullptr;
    InvoicePrintCommands *m_print = nullptr;
};

} // namespace zentavo
