/*
 * Builds the purchase windows once, at install, as children of the host window, and wires a
 * command button to a popup menu whose three actions open them modally through exec. The purchase
 * form gets a picker that opens the shared catalogue in purchase mode, with the line being edited
 * as the target. install also places a reconciliation entry in the host's statistics menu. The
 * slots use members that are null until install has run, so install must come first.
 */
#include "stock/purchasemodule.h"

#include "stock/productpicker.h"
#include "stock/tjhdzform.h"
#include "stock/tjhform.h"
#include "stock/tkcbjform.h"
#include "stock/tspform.h"

#include <QCursor>
#include <QMenu>
#include <QPushButton>

namespace zentavo {

PurchaseModule::PurchaseModule(DataStore &store, TSpForm &catalogue, QObject *parent)
    : SubsystemModule(parent), m_store(store), m_catalogue(catalogue) {}

PurchaseModule::~PurchaseModule() = default;

void PurchaseModule::install(ModuleHost &host) {
    QWidget *window = host.window();
    m_purchases = new TJhForm(m_store, window);
    // The lambda captures this, so the catalogue reference must outlive the purchase form; the
    // target is passed on by address for the duration of execAs.
    m_purchases->setPicker([this](DataSet &target) {
        return m_catalogue.execAs(ProductPicker::purchaseMode(), &target);
    });
    m_alarm = new TkcbjForm(m_store, window);
    m_reconciliation = new TjhdzForm(m_store, window);

    // "&J" makes J the button's mnemonic; the accessible name below carries the same text without
    // the ampersand.
    m_command = new QPushButton(QStringLiteral("进货入库&J"));
    m_command->setObjectName(QStringLiteral("jhrkbtn"));
    m_command->setAccessibleName(QStringLiteral("进货入库J"));
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("jhmenu"));
    m_menu->addAction(QStringLiteral("进货入库"), this, &PurchaseModule::openPurchases);
    m_menu->addAction(QStringLiteral("库存报警查询"), this, &PurchaseModule::openAlarm);
    m_menu->addAction(QStringLiteral("进货对账单"), this, &PurchaseModule::openReconciliation);
    connect(m_command, &QPushButton::clicked, this, &PurchaseModule::showMenu);
    host.addCommand(m_command);

    // In the statistics menu after "送货对账单".
    QMenu *stats = host.statisticsMenu();
    auto *entry = new QAction(QStringLiteral("进货对账单"), stats);
    entry->setObjectName(QStringLiteral("jhdzdmenu"));
    connect(entry, &QAction::triggered, this, &PurchaseModule::openReconciliation);
    const QList<QAction *> actions = stats->actions();
    // before becomes the action following "送货对账单", because insertAction puts the entry ahead of
    // it. For [A, 送货对账单, B] the entry lands before B; when "送货对账单" is last or absent, before stays
    // null and the entry is appended.
    QAction *before = nullptr;
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->text() == QStringLiteral("送货对账单")) {
            before = i + 1 < actions.size() ? actions[i + 1] : nullptr;
            break;
        }
    if (before)
        stats->insertAction(before, entry);
    else
        stats->addAction(entry);
}

void PurchaseModule::showMenu() {
    m_menu->popup(QCursor::pos());
}

void PurchaseModule::openPurchases() {
    m_purchases->exec();
}

void PurchaseModule::openAlarm() {
    m_alarm->exec();
}

void PurchaseModule::openReconciliation() {
    m_reconciliation->exec();
}

} // namespace zentavo
