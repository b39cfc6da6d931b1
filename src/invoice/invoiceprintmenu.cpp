/*
 * Implements the print button and its menu. The constructor adds one action per InvoicePrint item,
 * plus a help action and separators. run dispatches on the item's action. Report items write any
 * pending invoice first, fill and bind the print buffer for the invoice templates, bind the
 * invoice data, open the engine's preview or designer, and then release the data.
 */
#include "invoice/invoiceprintmenu.h"

#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "invoice/invoicebook.h"
#include "invoice/tform2.h"
#include "invoice/thintform.h"
#include "invoice/tsetfpform.h"

#include <QMouseEvent>
#include <QPushButton>

namespace zentavo {

void LeftButtonMenu::mousePressEvent(QMouseEvent *e) {
    // A press outside the menu still closes it, whatever the button.
    if (e->button() != Qt::LeftButton && rect().contains(e->position().toPoint()))
        return;
    QMenu::mousePressEvent(e);
}

void LeftButtonMenu::mouseReleaseEvent(QMouseEvent *e) {
    // Only a left release triggers an item.
    if (e->button() != Qt::LeftButton)
        return;
    QMenu::mouseReleaseEvent(e);
}

InvoicePrintCommands::InvoicePrintCommands(InvoiceBook &book, TsetfpForm &buffer, Thintform &help,
                                           TForm2 &payments, QWidget *window, QObject *parent)
    : QObject(parent), m_book(book), m_buffer(buffer), m_help(help), m_payments(payments),
      m_window(window), m_print(new InvoicePrint(book.store(), this)),
      m_menu(new LeftButtonMenu(window)) {
    m_menu->setObjectName(QStringLiteral("fpPrintMenu"));
    const QList<InvoicePrintItem> &items = InvoicePrint::items();
    for (int i = 0; i < items.size(); ++i) {
        // Copied into the lambda so the action keeps its own item.
        const InvoicePrintItem item = items[i];
        QAction *a = m_menu->addAction(item.caption, this, [this, item] { run(item); });
        a->setVisible(item.visible);
        // Index 3 is the A4 design item, so the help entry follows both design items. Indexes 8
        // and 10 put separators after the preview item and the settings item.
        if (i == 3) {
            // After the design items: how their positions are measured.
            m_menu->addAction(helpCaption(), &m_help, [this] { m_help.exec(); });
            m_menu->addSeparator();
        } else if (i == 8 || i == 10) {
            m_menu->addSeparator();
        }
    }
}

QPushButton *InvoicePrintCommands::createButton() {
    auto *b = new QPushButton(QStringLiteral("&P 打印"));
    b->setObjectName(QStringLiteral("dybtn"));
    b->setAccessibleName(QStringLiteral("打印"));
    b->setAutoDefault(false);
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click opens the menu at the mouse; a right-click opens it at the pressed point.
    connect(b, &QPushButton::clicked, m_menu, [this] { m_menu->popup(QCursor::pos()); });
    connect(b, &QWidget::customContextMenuRequested, m_menu,
            [this, b](const QPoint &at) { m_menu->popup(b->mapToGlobal(at)); });
    return b;
}

bool InvoicePrintCommands::saveFirst() {
    // What is printed is what the database holds: an invoice being typed is written first.
    if (!m_book.hasPendingChanges())
        return true;
    // Commits the typed line before saving. On failure the error is shown and the caller does not
    // print.
    try {
        m_book.commitLine();
        m_book.save();
        return true;
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        return false;
    }
}

QVariant InvoicePrintCommands::currentInvoice() const {
    // A null QVariant when no invoice is current, which bind turns into an empty result.
    return m_book.hasInvoice() ? m_book.titles().value(QStringLiteral("cid")) : QVariant();
}

void InvoicePrintCommands::fillBuffer(PrintBuffer::Format format) {
    const QList<BufferLine> lines =
        m_book.hasInvoice() ? PrintBuffer::linesOf(m_book.lines()) : QList<BufferLine>();
    m_buffer.fill(lines, format);
}

void InvoicePrintCommands::run(const InvoicePrintItem &item) {
    using I = InvoicePrintItem;
    switch (item.action) {
    case I::DirectPrint:
        return;
    case I::PaymentSummary:
        m_payments.exec();
        return;
    case I::BufferWindow:
        if (!saveFirst())
            return;
        fillBuffer(PrintBuffer::Format::Settings);
        m_buffer.exec();
        return;
    case I::OverlayPrint:
    case I::OverlayDesign:
    case I::SalesList:
        break;
    }
    // Report items need the invoice saved; a failed save stops here before any template is loaded.
    if (!saveFirst())
        return;
    ReportEngine engine(m_book.store().folder());
    engine.Load(item.templateFile);
    try {
        // Only the two invoice templates use the buffer variables; the lists read just the data
        // sets.
        if (item.action != I::SalesList) {
            fillBuffer(PrintBuffer::Format::Print);
            InvoicePrint::bindBuffer(engine, m_buffer.texts());
        }
        m_print->bind(engine, currentInvoice());
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        // A read error ends the run before anything is shown.
        return;
    }
    if (item.action == I::OverlayDesign)
        engine.Design(m_window);
    else
        engine.Preview(m_window);
    // Runs once preview or design returns.
    m_print->release();
}

} // namespace zentavo
