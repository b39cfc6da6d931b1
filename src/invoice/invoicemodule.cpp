/*
 * Wires the invoice subsystem together. The constructor builds the title, detail and seller data
 * sets and the book over them. install then creates the page, the buyer, buffer, help and payment
 * windows and the print commands on the host window, and watches that window. activated opens the
 * book's data when the page is shown, and closing the main window first writes any pending
 * invoice.
 */
#include "invoice/invoicemodule.h"

#include "core/dialogs.h"
#include "core/maindata.h"
#include "data/dataset.h"
#include "invoice/invoicebook.h"
#include "invoice/invoicepage.h"
#include "invoice/invoiceprintmenu.h"
#include "invoice/tform2.h"
#include "invoice/tghdwform.h"
#include "invoice/thintform.h"
#include "invoice/tsetfpform.h"
#include "settings/tradeunits.h"

#include <QEvent>

namespace zentavo {

InvoiceModule::InvoiceModule(MainData &data, QObject *parent)
    : SubsystemModule(parent), m_data(data),
      m_titleqry(new DataSet(data.store(), InvoiceBook::listSql(), this)),
      m_detailqry(new DataSet(data.store(), InvoiceBook::linesSql(), this)),
      m_sellerqry(new DataSet(data.store(), TradeUnits::sellerListSql(), this)),
      m_book(new InvoiceBook(*m_titleqry, *m_detailqry, *data.fpdzqry, this)) {}

// Must run before the filter can act, since m_window stays null until the end of this method and
// no event matches it before then.
void InvoiceModule::install(ModuleHost &host) {
    m_page = new InvoicePage(*m_book, *m_data.ghqry, *m_sellerqry, *m_data.xhqry);
    m_buyers = new Tghdwform(*m_data.ghqry, host.window());
    m_page->setBuyerWindow([this] { m_buyers->exec(); });
    m_buffer = new TsetfpForm(host.window());
    m_help = new Thintform(host.window());
    m_payments = new TForm2(m_data.store(), host.window());
    m_print =
        new InvoicePrintCommands(*m_book, *m_buffer, *m_help, *m_payments, host.window(), this);
    m_page->addCommand(m_print->createButton());
    host.addPage(m_page, QStringLiteral("增值税发票"));
    m_window = host.window();
    m_window->installEventFilter(this);
}

bool InvoiceModule::eventFilter(QObject *watched, QEvent *event) {
    // Every other event, and a close with nothing pending, passes straight through.
    if (watched != m_window || event->type() != QEvent::Close || !m_book->hasPendingChanges())
        return false;
    try {
        // The line being typed is committed first so the save includes it.
        m_book->commitLine();
        m_book->save();
    } catch (const DbError &e) {
        // Nothing typed is lost: the window stays open with the invoice as it was.
        Dialogs::instance().error(e.text());
        event->ignore();
        return true;
    }
    // Returning false lets the close go on normally once the save has succeeded.
    return false;
}

void InvoiceModule::activated() {
    m_book->open();
    // The shared data set is opened only the first time; one that is already open is left as it
    // is.
    if (!m_data.fpdzqry->isOpen())
        m_data.fpdzqry->open();
}

} // namespace zentavo
