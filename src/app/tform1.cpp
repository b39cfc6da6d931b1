#include "app/tform1.h"

#include "app/desktop.h"
#include "core/maindata.h"
#include "app/taboutform.h"
#include "app/tepassform.h"
#include "app/tloginform.h"
#include "core/currentuser.h"
#include "core/documentnumbering.h"
#include "settings/companyprofile.h"
#include "settings/companysetupform.h"
#include "settings/txhdwform.h"
#include "core/dialogs.h"
#include "delivery/customerpanel.h"
#include "delivery/deliverylistview.h"
#include "delivery/deliverypage.h"
#include "delivery/issuecommand.h"
#include "delivery/noteheaderpanel.h"
#include "delivery/printcommands.h"
#include "delivery/recordspage.h"
#include "delivery/tsetlmform.h"
#include "delivery/tsprnform.h"
#include "reports/statisticsmodule.h"
#include "widgets/datagrid.h"
#include "stock/tspform.h"
#include "settings/companyprofile.h"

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
    QFont f(QStringLiteral("新宋体"));
    f.setPixelSize(15);
    setFont(f);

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
    m_pgc->setStyleSheet(QStringLiteral("QTabBar::tab { height: 25px; }"));
    m_delivery = new DeliveryPage;
    m_list = new DeliveryListView(
        store, *m_data->seledt_qry, *m_data->sele_qry,
        // The company row as the company window holds it, unsaved edits included.
        [this] { return m_company && m_company->hasRow() ? m_company->standardPages() : 0; },
        [this] { return m_company && m_company->hasRow() && m_company->productsByCustomer(); });
    m_delivery->body()->addWidget(m_list);
    m_records = new RecordsPage(*m_data->shdTqry, *m_data->shdDqry);
    m_list->columnSettings()->addGrid(m_records->linesGrid());
    m_pgc->addTab(m_delivery, QStringLiteral("客户送货清单"));
    m_pgc->addTab(m_records, QStringLiteral("客户送货单记录"));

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
    m_commandStrip = ch;
    m_systemButton = sys;
    ch->addWidget(close);
    m_pgc->setCornerWidget(corner, Qt::TopRightCorner);
    h->addWidget(m_pgc, 1);
    setCentralWidget(central);

    statusBar()->addWidget(new QLabel(QStringLiteral("Zentavo影像制作管理软件 V1.3 专业版")));
    statusBar()->addWidget(new QLabel(QStringLiteral("技术支持：support@zentavo.example")), 1);

    m_login = new TloginForm(*m_data->userqry, this);
    m_users = new TepassForm(*m_data->userqry, this);
    m_products = new TSpForm(store, m_data->spqry, m_data->sele_qry, this);
    m_list->setProductPicker([this](const QString &filterText) {
        return DeliveryListView::pickFromCatalogue(*m_products, *m_data->spqry,
                                                   *m_data->seledt_qry, filterText);
    });
    m_company = std::make_unique<CompanyProfile>(*m_data->xhqry);
    m_companyForm = new Txhdwform(*m_company, this);
    m_numbering = std::make_unique<DocumentNumbering>(store);
    m_companyForm->attachNumbering(*m_numbering);

    buildMenus();
    connect(stats, &QPushButton::clicked, this, &TForm1::showStatisticsMenu);
    connect(sys, &QPushButton::clicked, this, &TForm1::showSystemMenu);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_delivery->showCustomersBox(), &QCheckBox::toggled, m_customers, &QWidget::setVisible);
    connect(m_customers, &CustomerPanel::customerSelected, this, &TForm1::onCustomerSelected);
    connect(m_customers, &CustomerPanel::customerChanged, this,
            [this](qint64 psid) { guarded([&] { m_data->selectCustomer(psid); }); });

    m_header = new NoteHeaderPanel(*m_data);
    m_delivery->setHeaderPanel(m_header);
    m_header->setEntryBox(m_list->entryBox()); // the header's last box leads to the entry box
    m_numbering->setDisplay([this](const QString &number) {
        m_header->setNumber(number);
        m_header->numberBox()->setFocus();
    });
    m_printForm = new TSprnForm(store, this);
    m_records->setPrintHook([this] { printStoredNote(*m_data, *m_printForm); });
    auto *direct = new QPushButton(QStringLiteral("送货单直接打印&P"));
    direct->setObjectName(QStringLiteral("zjdy"));
    direct->setAccessibleName(QStringLiteral("送货单直接打印P"));
    direct->setToolTip(QStringLiteral("按 系统设置 默认送货单格式 直接打印 送货单"));
    m_delivery->commandStrip()->addWidget(direct);
    connect(direct, &QPushButton::clicked, this, &TForm1::directPrint);
    auto *preview = new QPushButton(QStringLiteral("送货单预览打印&V"));
    preview->setObjectName(QStringLiteral("yldy"));
    preview->setAccessibleName(QStringLiteral("送货单预览打印V"));
    preview->setToolTip(QStringLiteral("选择 送货单格式 打印送货单"));
    m_delivery->commandStrip()->addWidget(preview);
    connect(preview, &QPushButton::clicked, this, &TForm1::previewPrint);
    auto *later = new QPushButton(QStringLiteral("以后打印&L"));
    later->setObjectName(QStringLiteral("yhdy"));
    later->setAccessibleName(QStringLiteral("以后打印L"));
    m_delivery->commandStrip()->addWidget(later);
    connect(later, &QPushButton::clicked, this, &TForm1::storeForLater);
    // The header's customer row is written when the list grid takes the focus.
    connect(m_list->grid(), &DataGrid::focusIn, m_header, &NoteHeaderPanel::saveCustomer);

    installModule(new StatisticsModule(*m_data));

    // The header panel is designed disabled and enabled once the window exists.
    m_delivery->headerPanel()->setEnabled(true);
}

TForm1::~TForm1() = default;

void TForm1::addPage(QWidget *page, const QString &title) { m_pgc->addTab(page, title); }

void TForm1::addCommand(QAbstractButton *button)
{
    m_commandStrip->insertWidget(m_commandStrip->indexOf(m_systemButton), button);
}

void TForm1::installModule(SubsystemModule *module)
{
    module->setParent(this);
    m_modules << module;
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
    activated();
}

void TForm1::storeForLater()
{
    guarded([this] { IssueNote(*m_data, *m_header, *m_numbering, companyAfterIssueOptions(m_store)); });
}

void TForm1::previewPrint()
{
    guarded([this] {
        previewPrintNewNote({*m_data, *m_header, *m_list->amountBox(), *m_numbering,
                             companyAfterIssueOptions(m_store)},
                            *m_printForm);
    });
}

void TForm1::directPrint()
{
    guarded([this] {
        directPrintNewNote({*m_data, *m_header, *m_list->amountBox(), *m_numbering,
                            companyAfterIssueOptions(m_store)});
    });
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

void TForm1::guarded(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
    }
}

void TForm1::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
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
    m_started = true;
    const bool ok = loginDriver() ? loginDriver()(*m_login) : m_login->exec() == QDialog::Accepted;
    if (!ok)
        return false;
    m_users->setManagerMode(CurrentUser::instance().isManager());
    bool loaded = true;
    guarded([&] {
        loaded = false;
        // The records page's default range opens the note list, so the activation below
        // finds it open and does not read every stored note first.
        m_records->setDateRange(QDate::currentDate().addDays(-30), QDate::currentDate());
        activated();
        m_records->loadDropDowns([this](const QString &list) { return m_data->values(list); });
        if (!CompanyProfile::exists(m_store)) {
            // A new database: the manager fills in the studio's identity first.
            if (firstRunDriver())
                firstRunDriver()(*m_company);
            else
                runFirstRunSetup(*m_company, CurrentUser::instance().isManager(), this);
        }
        m_customers->build();
        m_pgc->setCurrentWidget(m_delivery);
        m_header->setDate(QDate::currentDate());
        m_numbering->ShowNextNumber();
        loaded = true;
    });
    return loaded;
}

void TForm1::activated()
{
    // Each return to the main window resets the picker; the date text stays as it was.
    if (m_header && m_header->datePicker()) {
        QSignalBlocker block(m_header->datePicker());
        m_header->datePicker()->setDate(QDate::currentDate());
    }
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
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_started &&
        m_login->loginResult().outcome == LoginOutcome::Ok)
        activated();
}

void TForm1::onCustomerSelected(qint64 psid, bool byClick)
{
    guarded([&] {
        m_data->selectCustomer(psid);
        m_list->refreshSpecifications();
        if (byClick)
            m_data->showNotesOf(m_data->sele_qry->text(QStringLiteral("客户名称")));
    });
}

void TForm1::closeEvent(QCloseEvent *e)
{
    // Whatever was typed into the header or the list is written before the program ends.
    bool ok = true;
    for (DataSet *ds : {m_data->sele_qry, m_data->seledt_qry}) {
        try {
            ds->post();
        } catch (const DbError &err) {
            Dialogs::instance().error(err.text());
            ok = false;
        }
    }
    if (!ok) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

} // namespace zentavo
