#pragma once
// The purchase side of the stock subsystem in the main window: the command "进货入库&J" with
// its menu (purchases, stock alarm, purchase reconciliation) and the statistics menu's entry
// "进货对账单".

#include "widgets/modulehost.h"

class QMenu;
class QPushButton;

namespace zentavo {

class DataStore;
class TJhForm;
class TjhdzForm;
class TkcbjForm;
class TSpForm;

class PurchaseModule : public SubsystemModule {
    Q_OBJECT
public:
    // catalogue: the product catalogue window, opened to pick products into purchase lines.
    PurchaseModule(DataStore &store, TSpForm &catalogue, QObject *parent = nullptr);
    ~PurchaseModule() override;

    void install(ModuleHost &host) override;

    QPushButton *command() const { return m_command; }
    QMenu *menu() const { return m_menu; }
    TJhForm *purchaseForm() const { return m_purchases; }
    TkcbjForm *alarmForm() const { return m_alarm; }
    TjhdzForm *reconciliationForm() const { return m_reconciliation; }

public slots:
    // Each window opens through one of these; a permission check would go at their top.
    void openPurchases();
    void openAlarm();
    void openReconciliation();
    void showMenu();

private:
    DataStore &m_store;
    TSpForm &m_catalogue;
    QPushButton *m_command = nullptr;
    QMenu *m_menu = nullptr;
    TJhForm *m_purchases = nullptr;
    TkcbjForm *m_alarm = nullptr;
    TjhdzForm *m_reconciliation = nullptr;
};

} // namespace zentavo
