#pragma once
// The main window: the customer panel, the pages, commands and menu entries the subsystems
// modules give it, and the statistics and system menus.

#include "widgets/modulehost.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QHBoxLayout;
class QMenu;
class QPushButton;
class QTabWidget;

namespace zentavo {

class CompanyProfile;
class CustomerPanel;
class DocumentNumbering;
class Txhdwform;
class DataStore;
class DeliveryListView;
class DeliveryModule;
class DeliveryPage;
class MainData;
class NoteHeaderPanel;
class RecordsPage;
class TepassForm;
class TloginForm;
class TSpForm;
class TSprnForm;

class TForm1 : public QMainWindow, public ModuleHost {
    Q_OBJECT
public:
    // autoStart: run the login and loading on the first showing (the program); tests call
    // startUp() themselves.
    explicit TForm1(DataStore &store, bool autoStart = true, QWidget *parent = nullptr);
    ~TForm1() override;

    // Replaces the modal login for tests and tools: it gets the login window and returns
    // whether it logged in.
    static std::function<bool(TloginForm &)> &loginDriver();
    // Replaces the modal first-run company setup for tests and tools.
    static std::function<void(CompanyProfile &)> &firstRunDriver();

    // Login, then tree, selection, and the shared data sets. False when the user left.
    bool startUp();

    MainData &data() const { return *m_data; }
    DataStore &store() const { return m_store; }
    CustomerPanel *customers() const { return m_customers; }
    DeliveryModule *delivery() const { return m_delivery; }
    DeliveryPage *deliveryPage() const;
    NoteHeaderPanel *header() const;
    DeliveryListView *deliveryList() const;
    RecordsPage *recordsPage() const;
    QTabWidget *pages() const { return m_pgc; }
    TloginForm *loginForm() const { return m_login; }
    TepassForm *userForm() const { return m_users; }
    TSpForm *productForm() const { return m_products; }
    Txhdwform *companyForm() const { return m_companyForm; }
    CompanyProfile &company() const { return *m_company; }
    DocumentNumbering &numbering() const { return *m_numbering; }
    // The delivery-note format chooser, shared by the issue and records pages.
    TSprnForm *printForm() const;

    // ModuleHost: where the subsystems place what they give the main window.
    void addPage(QWidget *page, const QString &title) override;
    void addCommand(QAbstractButton *button) override;
    QMenu *statisticsMenu() override { return m_statsMenu; }
    QMenu *systemMenu() override { return m_systemMenu; }
    QWidget *window() override { return this; }
    // Installs a subsystem (the window owns it) and hands it the host.
    void installModule(SubsystemModule *module);

public slots:
    void showStatisticsMenu();
    void showSystemMenu();
    void openUsers();
    // "产品资料": the catalogue in plain editing, for managers and finance.
    void openProducts();
    void openCompany();

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenus();
    void onCustomerSelected(qint64 psid, bool byClick);
    void activated();

    DataStore &m_store;
    bool m_autoStart;
    bool m_started = false;
    MainData *m_data;
    CustomerPanel *m_customers;
    QTabWidget *m_pgc;
    DeliveryModule *m_delivery = nullptr;
    QMenu *m_systemMenu;
    QMenu *m_statsMenu;
    QHBoxLayout *m_commandStrip = nullptr;
    QAbstractButton *m_systemButton = nullptr;
    QList<SubsystemModule *> m_modules;
    TloginForm *m_login;
    TepassForm *m_users;
    TSpForm *m_products;
    std::unique_ptr<CompanyProfile> m_company;
    std::unique_ptr<DocumentNumbering> m_numbering;
    Txhdwform *m_companyForm;
};

} // namespace zentavo
