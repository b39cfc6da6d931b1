/*
 * Builds the main window and owns the shared MainData. Around it are the customer panel, the tab
 * pages, a corner strip of buttons, the login, user, product and company windows, and the
 * subsystem modules, which add pages, commands and menu entries through the ModuleHost calls.
 * startUp runs once after the first showing through a zero-delay timer, or is called directly. It
 * logs in, sets manager mode, loads the data, runs the first-run company setup when needed and
 * builds the tree. activated reopens the shared data and lets each module refresh, after startup,
 * after the system dialogs and whenever the window regains focus after a successful login.
 */
#include "app/tform1.h"
#include "cheque/chequemodule.h"
#include "settings/calculatormodule.h"

#include "app/application.h"
#include "app/desktop.h"
#include "core/maindata.h"
#include "app/taboutform.h"
#include "app/tepassform.h"
#include "app/tloginform.h"
#include "core/currentuser.h"
#include "core/documentnumbering.h"
#include "settings/companysetupform.h"
#include "settings/txhdwform.h"
#include "settings/datasafety.h"
#include "core/dialogs.h"
#include "core/errorboundary.h"
#include "delivery/customerpanel.h"
#include "delivery/deliverymodule.h"
#include "delivery/notestore.h"
#include "delivery/deliverypage.h"
#include "reports/statisticsmodule.h"
#include "stock/purchasemodule.h"
#include "stock/tspform.h"
#include "invoice/invoicemodule.h"
#include "settings/companyprofile.h"
#include "widgets/windowfont.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zentavo {

// A function-local static, so one driver serves every window. When it is empty, startUp runs the
// modal login instead.
std::function<bool(TloginForm &)> &TForm1::loginDriver()
{
    static std::function<bool(TloginForm &)> driver;
    return driver;
}

std::function<void(CompanyProfile &)> &TForm1::firstRunDriver()
{
    static std::function<void(CompanyProfile &)> driver;
    return driver;
}

TForm1::TForm1(DataStore &store, bool autoStart, QWidget *parent)
    : QMainWindow(parent), m_store(store), m_autoStart(autoStart)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zentavo影像制作管理软件 V1.3 专业版 -- 技术支持：support@zentavo.example"));
    windowfont::apply(this);
    setWindowIconText(applicationTitle()); // the task bar's title, the caption stays as it is

    m_data = new MainData(store, this);

    auto *central = new QWidget;
    auto *h = new QHBoxLayout(central);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    m_customers = new CustomerPanel(store);
    h->addWidget(m_customers);

    m_pgc = new QTabWidget;
    m_pgc->setObjectName(QStringLiteral("pgc"));
    m_pgc->setAccessibleName(QStringLiteral("pgc"));
    // On the tab bar alone: a style sheet on the pages' owner would have every widget of
    // every page drawn through the style sheet's rules.
    m_pgc->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 25px; }"));

    auto *corner = new QWidget;
    auto *ch = new QHBoxLayout(corner);
    ch->setContentsMargins(0, 0, 0, 0);
    auto button = [corner](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, corner);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        return b;
    };
    QPushButton *stats = button(QStringLiteral("统计报表&R"), "tjbb");
    QPushButton *sys = button(QStringLiteral("系统&S"), "xtbtn");
    QPushButton *close = button(QStringLiteral("关闭 &X"), "gbbtn");
    ch->addWidget(stats);
    ch->addWidget(sys);
    // The strip and the system button are kept so addCommand can insert module commands just
    // before the system button.
    m_commandStrip = ch;
    m_systemButton = sys;
    ch->addWidget(close);
    m_pgc->setCornerWidget(corner, Qt::TopRightCorner);
    h->addWidget(m_pgc, 1);
    setCentralWidget(central);

    statusBar()->addWidget(new QLabel(QStringLiteral("Zentavo影像制作管理软件 V1.3 专业版")));
    statusBar()->addWidget(new QLabel(QStringLiteral("技术支持：support@zentavo.example")), 1);

    // The login and user windows both work on the same user data set, userqry.
    m_login = new TloginForm(*m_data->userqry, this);
    m_users = new TepassForm(*m_data->userqry, this);
    m_products = new TSpForm(store, m_data->spqry, m_data->sele_qry, this);
    m_company = std::make_unique<CompanyProfile>(*m_data->xhqry);
    m_companyForm = new Txhdwform(*m_company, this);
    m_numbering = std::make_unique<DocumentNumbering>(store);
    m_companyForm->attachNumbering(*m_numbering);

    buildMenus();
    // The safety module is installed first and receives a callback that restarts the program.
    installModule(new SafetyModule(store, *m_data, [] { desktop::restartProgram(); }));
    connect(stats, &QPushButton::clicked, this, &TForm1::showStatisticsMenu);
    connect(sys, &QPushButton::clicked, this, &TForm1::showSystemMenu);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_customers, &CustomerPanel::customerSelected, this, &TForm1::onCustomerSelected);
    // A changed customer only reselects it in the shared data. A selected customer also notifies
    // the delivery module (see onCustomerSelected).
    connect(m_customers, &CustomerPanel::customerChanged, this,
            [this](qint64 psid) { guarded([&] { m_data->selectCustomer(psid); }); });

    // The delivery module needs the company profile, numbering and product window created above,
    // so it must be installed after them.
    installModule(m_delivery = new DeliveryModule(store, *m_data, *m_company, *m_numbering,
                                                  *m_products));
    // The delivery page's check box shows and hides the customer tree beside the pages.
    connect(m_delivery->page()->showCustomersBox(), &QCheckBox::toggled, m_customers,
            &QWidget::setVisible);
    installModule(new StatisticsModule(*m_data));
    installModule(new PurchaseModule(store, *m_products));
    installModule(new ChequeModule(store));
    installModule(new CalculatorModule);
    installModule(new InvoiceModule(*m_data));
}

TForm1::~TForm1() = default;

DeliveryPage *TForm1::deliveryPage() const { return m_delivery->page(); }
NoteHeaderPanel *TForm1::header() const { return m_delivery->header(); }
DeliveryListView *TForm1::deliveryList() const { return m_delivery->list(); }
RecordsPage *TForm1::recordsPage() const { return m_delivery->records(); }
TSprnForm *TForm1::printForm() const { return m_delivery->printForm(); }

void TForm1::addPage(QWidget *page, const QString &title) { m_pgc->addTab(page, title); }

void TForm1::addCommand(QAbstractButton *button)
{
    // The system button's index is the insertion point. With the strip [统计报表, 系统, 关闭], each new
    // command lands just before 系统 and after earlier commands.
    m_commandStrip->insertWidget(m_commandStrip->indexOf(m_systemButton), button);
}

void TForm1::installModule(SubsystemModule *module)
{
    // Parenting the module to the window makes the window delete it.
    module->setParent(this);
    m_modules << module;
    // The module is listed before install, so activated() reaches it from then on.
    module->install(*this);
}

void TForm1::buildMenus()
{
    m_systemMenu = new QMenu(this);
    m_systemMenu->setObjectName(QStringLiteral("xtmenu"));
    m_systemMenu->addAction(QStringLiteral("帮助"), this, [] { desktop::openHelp(); });
    m_systemMenu->addSeparator();
    m_systemMenu->addAction(QStringLiteral("用户管理"), this, &TForm1::openUsers);
    m_systemMenu->addAction(QStringLiteral("公司资料"), this, &TForm1::openCompany);
    m_systemMenu->addAction(QStringLiteral("产品资料"), this, &TForm1::openProducts);
    m_systemMenu->addSeparator();
    m_systemMenu->addAction(QStringLiteral("计算器"), this, [] { desktop::startCalculator(); });
    m_systemMenu->addAction(QStringLiteral("关于"), this, [this] {
        TAboutForm about(this);
        about.exec();
    });

    // The statistics menu starts empty; modules fill it through statisticsMenu().
    m_statsMenu = new QMenu(this);
    m_statsMenu->setObjectName(QStringLiteral("tjmenu"));
}

void TForm1::showStatisticsMenu()
{
    if (!permissions::check(Operation::Statistics))
        return;
    m_statsMenu->popup(QCursor::pos());
}

void TForm1::showSystemMenu() { m_systemMenu->popup(QCursor::pos()); }

void TForm1::openUsers()
{
    m_users->exec();
    // The shared data is refreshed after the dialog, since user edits may affect what the other
    // pages show.
    activated();
}

void TForm1::openProducts()
{
    if (!permissions::check(Operation::ProductCatalogue))
        return;
    m_products->openForEditing();
    activated();
}

void TForm1::openCompany()
{
    m_companyForm->exec();
    activated();
}

void TForm1::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // m_started ensures only the first showing schedules startUp. The zero-delay timer lets the
    // window finish appearing before the modal login, and a false result closes it.
    if (m_autoStart && !m_started) {
        m_started = true;
        QTimer::singleShot(0, this, [this] {
            if (!startUp())
                close();
        });
    }
}

bool TForm1::startUp()
{
    // Set here as well, so a direct call without autoStart also enables the activation refreshes
    // in changeEvent.
    m_started = true;
    const bool ok = loginDriver() ? loginDriver()(*m_login) : m_login->exec() == QDialog::Accepted;
    if (!ok)
        return false;
    m_users->setManagerMode(CurrentUser::instance().isManager());
    bool loaded = true;
    // loaded is cleared at the start of the block, so an exception partway through leaves it
    // false. prepareStart runs before activated opens the data, and loadLists runs after it.
    guarded([&] {
        loaded = false;
        m_delivery->prepareStart();
        activated();
        m_delivery->loadLists();
        if (!CompanyProfile::exists(m_store)) {
            // A new database: the manager fills in the studio's identity first.
            if (firstRunDriver())
                firstRunDriver()(*m_company);
            else
                runFirstRunSetup(*m_company, CurrentUser::instance().isManager(), this);
        }
        m_customers->build();
        // The delivery page is made current before a new note is started on it.
        m_pgc->setCurrentWidget(m_delivery->page());
        m_delivery->startNewNote();
        loaded = true;
    });
    // Once per start, until no note number is shared any more.
    if (loaded && CurrentUser::instance().isManager() && !m_store.sharedNoteNumbers().isEmpty())
        Dialogs::instance().warn(NoteStore::sharedNumbersNotice(m_store.sharedNoteNumbers()));
    return loaded;
}

void TForm1::activated()
{
    // Refreshes when a login name is set or the last login attempt succeeded; otherwise the data
    // stays closed.
    if (!CurrentUser::instance().LoginName.isEmpty() || m_login->loginResult().outcome == LoginOutcome::Ok)
        guarded([this] {
            m_data->openAll();
            for (SubsystemModule *m : m_modules)
                m->activated();
        });
}

void TForm1::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // Refreshes only when activation turns to this window, after startUp has begun and after a
    // successful login.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_started &&
        m_login->loginResult().outcome == LoginOutcome::Ok)
        activated();
}

void TForm1::onCustomerSelected(qint64 psid, bool byClick)
{
    guarded([&] {
        m_data->selectCustomer(psid);
        m_delivery->customerSelected();
        // Only a click also lists the notes of the customer's name taken from sele_qry.
        if (byClick)
            m_data->showNotesOf(m_data->sele_qry->text(QStringLiteral("客户名称")));
    });
}

void TForm1::closeEvent(QCloseEvent *e)
{
    // Whatever was typed into the header or the list is written before the program ends.
    bool ok = true;
    // guarded runs before the && test, so both data sets are posted even when the first fails.
    for (DataSet *ds : {m_data->sele_qry, m_data->seledt_qry})
        ok = guarded([ds] { ds->post(); }) && ok;
    // A pending edit that cannot be written must not keep the user from leaving.
    if (!ok && !Dialogs::instance().ask(QStringLiteral("是否放弃修改并退出?"))) {
        // Ignoring the event keeps the window open with the edits still pending.
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

} // namespace zentavo
