#include "delivery/deliverymodule.h"

#include "core/documentnumbering.h"
#include "core/errorboundary.h"
#include "core/maindata.h"
#include "delivery/deliverylistview.h"
#include "delivery/deliverypage.h"
#include "delivery/issuecommand.h"
#include "delivery/noteheaderpanel.h"
#include "delivery/printcommands.h"
#include "delivery/recordspage.h"
#include "delivery/tsetlmform.h"
#include "delivery/tsprnform.h"
#include "settings/companyprofile.h"
#include "widgets/datagrid.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace zentavo {

DeliveryModule::DeliveryModule(DataStore &store, MainData &data, CompanyProfile &company,
                               DocumentNumbering &numbering, TSpForm &products)
    : m_store(store), m_data(data), m_company(company), m_numbering(numbering),
      m_products(products)
{
}

void DeliveryModule::install(ModuleHost &host)
{
    m_page = new DeliveryPage;
    m_list = new DeliveryListView(
        m_store, *m_data.seledt_qry, *m_data.sele_qry,
        // The company row as the company window holds it, unsaved edits included.
        [this] { return m_company.hasRow() ? m_company.standardPages() : 0; },
        [this] { return m_company.hasRow() && m_company.productsByCustomer(); });
    m_page->body()->addWidget(m_list);
    m_records = new RecordsPage(*m_data.shdTqry, *m_data.shdDqry);
    m_list->columnSettings()->addGrid(m_records->linesGrid());
    host.addPage(m_page, QStringLiteral("客户送货清单"));
    host.addPage(m_records, QStringLiteral("客户送货单记录"));

    m_list->setProductPicker([this](const QString &filterText) {
        return DeliveryListView::pickFromCatalogue(m_products, *m_data.spqry, *m_data.seledt_qry,
                                                   filterText);
    });

    m_header = new NoteHeaderPanel(m_data);
    m_page->setHeaderPanel(m_header);
    m_header->setEntryBox(m_list->entryBox()); // the header's last box leads to the entry box
    m_numbering.setDisplay([this](const QString &number) {
        m_header->setNumber(number);
        m_header->numberBox()->setFocus();
    });
    m_printForm = new TSprnForm(m_store, host.window());
    m_records->setPrintHook([this] { printStoredNote(m_data, *m_printForm); });

    // The print commands sit in the page's own bottom strip.
    auto command = [this](const QString &caption, const char *name, const QString &tip,
                          void (DeliveryModule::*slot)()) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        if (!tip.isEmpty())
            b->setToolTip(tip);
        m_page->commandStrip()->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    command(QStringLiteral("送货单直接打印&P"), "zjdy",
            QStringLiteral("按 系统设置 默认送货单格式 直接打印 送货单"), &DeliveryModule::directPrint);
    command(QStringLiteral("送货单预览打印&V"), "yldy", QStringLiteral("选择 送货单格式 打印送货单"),
            &DeliveryModule::previewPrint);
    command(QStringLiteral("以后打印&L"), "yhdy", QString(), &DeliveryModule::storeForLater);
    // The header's customer row is written when the list grid takes the focus.
    connect(m_list->grid(), &DataGrid::focusIn, m_header, &NoteHeaderPanel::saveCustomer);

    // The header panel is designed disabled and enabled once the window exists.
    m_page->headerPanel()->setEnabled(true);
}

void DeliveryModule::activated()
{
    if (m_header && m_header->datePicker()) {
        QSignalBlocker block(m_header->datePicker());
        m_header->datePicker()->setDate(QDate::currentDate());
    }
}

void DeliveryModule::prepareStart()
{
    // The records page lists every note, newest first; the list is read as it is shown.
    // The pickers offer the last 30 days, the date boxes stay empty until one is used.
    m_records->setPickerDates(QDate::currentDate().addDays(-30), QDate::currentDate());
}

void DeliveryModule::loadLists()
{
    m_records->loadDropDowns([this](const QString &list) { return m_data.values(list); });
}

void DeliveryModule::startNewNote()
{
    m_header->setDate(QDate::currentDate());
    m_numbering.ShowNextNumber();
}

void DeliveryModule::customerSelected() { m_list->refreshSpecifications(); }

void DeliveryModule::storeForLater()
{
    guarded([this] {
        IssueNote(m_data, *m_header, m_numbering, companyAfterIssueOptions(m_store));
    });
}

void DeliveryModule::previewPrint()
{
    guarded([this] {
        previewPrintNewNote({m_data, *m_header, *m_list->amountBox(), m_numbering,
                             companyAfterIssueOptions(m_store)},
                            *m_printForm);
    });
}

void DeliveryModule::directPrint()
{
    guarded([this] {
        directPrintNewNote({m_data, *m_header, *m_list->amountBox(), m_numbering,
                            companyAfterIssueOptions(m_store)});
    });
}

} // namespace zentavo
