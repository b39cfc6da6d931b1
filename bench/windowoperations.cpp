// Operations of the main window, built offscreen on the large database: start-up to the
// logged-in window and the selection of a customer in its tree. The direct side replays the
// statements the window ran (recorded once, untimed) through the C API, or libpq on a server.

#include "benchharness.h"
#include "serverdirect.h"

#include "app/tform1.h"
#include "app/tloginform.h"
#include "delivery/customerpanel.h"
#include "settings/companyprofile.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace zentavo::bench {

namespace {

// Logs in as the manager of the generated database (user "A", no password) by filling the
// real login window and pressing its button, as the tests do.
void installLogin()
{
    TForm1::loginDriver() = [](TloginForm &f) {
        f.show();
        f.nameBox()->setText(QStringLiteral("A"));
        f.passwordBox()->clear();
        f.loginButton()->click();
        return f.result() == QDialog::Accepted;
    };
    TForm1::firstRunDriver() = [](CompanyProfile &) {};
}

// A main window and its own connection, as the program holds them.
struct Window {
    std::unique_ptr<DataStore> store;
    std::unique_ptr<TForm1> form;

    ~Window()
    {
        form.reset(); // before its store
        if (DataStore::main() == store.get())
            DataStore::setMain(nullptr);
    }
};

// Opens the store, builds the window, shows it and logs in: tree built, first customer
// selected, the shared data sets open, and the first paint done.
// With `recorded`, the statements of the login and loading go there.
std::unique_ptr<Window> startWindow(Statements *recorded = nullptr)
{
    installLogin();
    auto w = std::make_unique<Window>();
    w->store = openRunStore();
    DataStore::setMain(w->store.get());
    w->form = std::make_unique<TForm1>(*w->store, false);
    w->form->resize(1280, 800);
    w->form->show();
    bool started = false;
    if (recorded)
        *recorded = recordStatements(*w->store, [&] { started = w->form->startUp(); });
    else
        started = w->form->startUp();
    if (!started)
        throw DbError(QStringLiteral("the main window did not start"), QString());
    QApplication::processEvents();
    return w;
}

long rssKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The configuration every connection of the program starts with.

// --- start-up to the logged-in main window --------------------------------------------------

void windowStartup()
{
    // What the window runs once its store is open, recorded on a first start-up.
    auto statements = std::make_shared<Statements>();
    const auto record = [statements] {
        if (!statements->empty())
            return;
        const long before = rssKb();
        const std::unique_ptr<Window> kept = startWindow(statements.get());
        // Alone in a process (--skip-memory --benchmark_filter=window_startup/app) this is
        // the logged-in window's own memory; after other operations it reuses their heap.
        note(QStringLiteral("main window started (%1 statements after opening the store): "
                            "RSS +%2 MB, now %3 MB")
                 .arg(statements->size())
                 .arg((rssKb() - before) / 1024.0, 0, 'f', 1)
                 .arg(rssKb() / 1024.0, 0, 'f', 1));
    };
    addOperation(
        "window_startup",
        [record](int i) {
            if (i == 0)
                record(); // in the untimed warm-up step
            std::shared_ptr<Window> w = startWindow();
            // The program keeps the window for the whole run: its teardown is not start-up.
            afterStep([w] {});
        },
        [record, statements](int) {
            record();
            if (serverMode()) {
                // A connection of its own, as the window's store opens one.
                OwnServerConnection own;
                replayStatements(nullptr, *statements);
                return;
            }
            sqlite3 *db = nullptr;
            const QByteArray path = (dataFolder() + "/" + DataStore::databaseFileName()).toUtf8();
            sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            configureDirect(db);
            replayStatements(db, *statements);
            sqlite3_close(db);
        },
        5, {1000, false, 0});
}

// --- selecting a customer in the window's tree ----------------------------------------------

// One started window kept across the selection operations.
struct SharedWindow {
    std::unique_ptr<Window> window;
    std::vector<qint64> customers; // psids to select in turn
    std::vector<QTreeWidgetItem *> items; // their tree items, found once
    // Per customer index: the statements a selection of it ran (keyboard, click).
    std::map<std::pair<size_t, bool>, Statements> recorded;

    Window &get()
    {
        if (!window) {
            window = startWindow();
            // The busiest customers and a spread of the others, as the data operations use.
            const SqlRows rows = window->store->select(QStringLiteral(
                "select psid from cust c join (select 客户名称, count(*) n from shd group by "
                "客户名称 order by n desc limit 10) b on b.客户名称=c.客户名称 "
                "union all select psid from cust where psid % 97 = 0 and fatherId <> 0"));
            for (const auto &r : rows.rows)
                customers.push_back(r[0].toLongLong());
            if (customers.size() < 2)
                throw DbError(QStringLiteral("too few customers to select"), QString());
            // Every customer's tree item is found here, in the untimed warm-up: finding it
            // is the benchmark's business, not part of what a selection costs.
            for (const qint64 psid : customers) {
                items.push_back(window->form->customers()->findItem(psid));
                if (!items.back())
                    throw DbError(QStringLiteral("customer not in the tree"), QString());
            }
        }
        return *window;
    }

    // The tree item of customer i.
    QTreeWidgetItem *itemOf(size_t i)
    {
        get();
        i %= customers.size();
        if (i >= items.size()) // the warm-up stopped at a customer missing from the tree
            throw DbError(QStringLiteral("customer not in the tree"), QString());
        return items[i];
    }

    // Makes customer i current as the tree does on a key or a mouse click.
    void select(size_t i, bool click)
    {
        Window &w = get();
        QTreeWidget *tree = w.form->customers()->tree();
        QTreeWidgetItem *item = itemOf(i);
        if (tree->currentItem() == item) // a repeat would change nothing
            item = itemOf(i + 1);
        tree->setCurrentItem(item);
        if (click)
            emit tree->itemClicked(item, 0);
        QApplication::processEvents(); // the grids repaint
    }

    // Records what selecting each customer runs; called in the untimed warm-up step.
    void recordAll(bool click)
    {
        Window &w = get();
        for (size_t i = 0; i < customers.size(); ++i) {
            select(i + 1, false); // another customer first, so that the selection is a change
            recorded[{i, click}] =
                recordStatements(*w.store, [&] { select(i, click); });
        }
    }

    const Statements &statements(size_t i, bool click)
    {
        if (!recorded.count({0, click}))
            recordAll(click);
        return recorded.at({i % customers.size(), click});
    }
};

// With `revisit`, every customer has been selected once before the timed steps (in the
// untimed warm-up), so that what is timed is a selection whose texts and glyphs the window
// has drawn before; without it, most timed steps show a customer for the first time.
void windowCustomer(const std::string &name, bool click, bool revisit = false)
{
    auto shared = std::make_shared<SharedWindow>();
    atShutdown([shared] { shared->window.reset(); });
    addOperation(
        name,
        [shared, click, revisit](int i) {
            if (revisit && i == 0)
                shared->statements(0, click); // selects each customer once
            shared->select(size_t(i), click);
        },
        [shared, click](int i) {
            replayStatements(shared->window->store->handle(),
                             shared->statements(size_t(i), click));
        },
        60, {50, true, 0});
}

} // namespace

void registerWindowOperations()
{
    windowStartup();
    // Arrow keys in the tree: the customer row, its list and the 规格型号 drop-down.
    windowCustomer("window_customer_select", false);
    // The same keys over customers shown before in this run.
    windowCustomer("window_customer_revisit", false, true);
    // A mouse click also re-opens the customer's notes (with the first note's lines).
    windowCustomer("window_customer_click", true);
}

} // namespace zentavo::bench
