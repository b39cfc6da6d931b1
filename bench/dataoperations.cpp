// Operations of the data layer, each timed as the program's data sets do it and as the same
// statements run directly. Every operation is one function registered at the bottom.

#include "benchharness.h"
#include "serverdirect.h"
#include "data/sqldialect.h"
#include "data/dataset.h"
#include "delivery/notesearch.h"
#include "stock/catalogue.h"

#include <benchmark/benchmark.h>
#include <QDate>
#include <memory>
#include <sqlite3.h>

namespace zentavo::bench {

namespace {

// Inputs drawn once from the database, so that both sides of an operation see the same ones.
struct Samples {
    QString from, to; // the records page's default range: the last 30 days of notes
    std::vector<std::pair<qint64, QString>> customers; // psid, name
    std::vector<QString> noteTexts; // what is typed into "智能查询：", keystroke by keystroke
    std::vector<QString> productTexts; // what is typed into "智能查找产品："
};

// The prefixes of text, one a keystroke, at most `max` of them.
void typing(std::vector<QString> &out, const QString &text, int max = 8)
{
    for (int i = 1; i <= std::min(int(text.size()), max); ++i)
        out.push_back(text.left(i));
}

const Samples &samples()
{
    static const Samples s = [] {
        DataStore &store = sharedStore();
        Samples x;
        const QDate last = QDate::fromString(
            store.scalar(QStringLiteral("select max(日期2) from shd")).toString(), Qt::ISODate);
        x.to = last.toString(Qt::ISODate);
        x.from = last.addDays(-30).toString(Qt::ISODate);
        // The busiest customers and a spread of the others.
        const SqlRows busy = store.select(QStringLiteral(
            "select c.psid, c.客户名称 from cust c join (select 客户名称, count(*) n from shd "
            "group by 客户名称 order by n desc limit 10) b on b.客户名称=c.客户名称"));
        for (const auto &r : busy.rows)
            x.customers.emplace_back(r[0].toLongLong(), r[1].toString());
        const SqlRows spread = store.select(
            QStringLiteral("select psid, 客户名称 from cust where psid % 97 = 0 limit 20"));
        for (const auto &r : spread.rows)
            x.customers.emplace_back(r[0].toLongLong(), r[1].toString());

        const QString busiest = x.customers.empty() ? QStringLiteral("影") : x.customers[0].second;
        const SqlRows other =
            store.select(QStringLiteral("select 送货车牌, 业务员 from shd where 日期2>=:f limit 1"),
                         {{QStringLiteral("f"), x.from}});
        typing(x.noteTexts, busiest, 6);
        x.noteTexts.push_back(QString());
        typing(x.noteTexts, last.toString(QStringLiteral("yyyyMMdd")).left(7));
        x.noteTexts.push_back(QString());
        if (!other.rows.empty()) {
            typing(x.noteTexts, other.rows[0][0].toString(), 3);
            typing(x.noteTexts, other.rows[0][1].toString(), 2);
        }
        typing(x.productTexts, QStringLiteral("水晶相册"));
        x.productTexts.push_back(QString());
        typing(x.productTexts, QStringLiteral("SJXC10"));
        typing(x.productTexts, QStringLiteral("10寸"));
        typing(x.productTexts, QStringLiteral("SP0012"));
        return x;
    }();
    return s;
}

QString like(const QString &text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// --- opening the store ---------------------------------------------------------------------

void openStore()
{
    addOperation(
        "open_store", [](int) { const std::unique_ptr<DataStore> store = openRunStore(); },
        [](int) {
            if (serverMode()) {
                // Connected and set up, then the schema version read.
                OwnServerConnection own;
                runDirect(nullptr, SqlDialect::server().schemaVersionQuery());
                return;
            }
            sqlite3 *db = nullptr;
            const QByteArray path = (dataFolder() + "/" + DataStore::databaseFileName()).toUtf8();
            sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            runDirect(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            runDirect(db, QStringLiteral("PRAGMA user_version"));
            sqlite3_close(db);
        },
        20, {1000, false, 0});
}

// --- start-up of the data layer: the main window's shared data sets and value lists, the
// customer tree and the first customer, on a connection of its own --------------------------

const QStringList &startupQueries()
{
    static const QStringList q = {
        "select * from cust order by 客户名称 collate zh",
        "select * from shd order by 日期 desc,送货单号 desc",
        "select * from sp order by 名称 collate zh",
        "select * from usertable",
        "select  * from 销货单位 order by 中文简称 collate zh",
        "select  * from 购货单位 order by 单位名称 collate zh",
        "select * from fpdz",
        "select * from title order by cid desc",
        "select * from setlm",
        "select distinct 客户名称 from shd order by 客户名称 collate zh ",
        "select distinct 送货车牌 from shd order by 送货车牌 collate zh ",
        "select distinct 送货车牌 from shd order by 送货车牌 collate zh",
        "select distinct 状态 from shd order by 状态 collate zh ",
        "select distinct 签回人员 from shd order by 签回人员 collate zh ",
        "select distinct 开单人员 from shd order by 开单人员 collate zh ",
        "select distinct 业务员 from shd order by 业务员 collate zh",
        "select distinct 发货方式 from shd order by 发货方式 collate zh ",
        "select distinct 收款方式 from shd order by 收款方式 collate zh",
        "select distinct 名称 from shdsp order by 名称 collate zh ",
        "select distinct 供应商 from purm order by 供应商 collate zh ",
        "select distinct 名称 from purd order by 名称 collate zh ",
        "select * from djno",
        "select distinct 规格型号 from sp where (1=1) order by 规格型号 collate zh",
    };
    return q;
}

// Builds the customer tree depth first, one query per node; returns the deepest first psid.
template <typename Children> qint64 buildTree(qint64 father, Children children)
{
    const std::vector<qint64> ids = children(father);
    qint64 first = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        const qint64 deepest = buildTree(ids[i], children);
        if (i == 0)
            first = deepest ? deepest : ids[0];
    }
    return first;
}

// What start-up leaves open; members go in reverse order, the store last.
struct Started {
    std::unique_ptr<DataStore> store = openRunStore();
    std::vector<std::unique_ptr<DataSet>> sets;
    std::unique_ptr<DataSet> lines;
    std::unique_ptr<DataSet> list;
};

QString readListDirect(sqlite3 *db, const QString &keySql, const TextParams &params);

void startup()
{
    addOperation(
        "startup_data_sets",
        [](int) {
            auto s = std::make_shared<Started>();
            DataStore &store = *s->store;
            for (const QString &sql : startupQueries()) {
                s->sets.push_back(std::make_unique<DataSet>(store, sql));
                if (sql.startsWith(QLatin1String("select * from shd order"))) // the records list
                    s->sets.back()->setFetchOnDemand(QStringLiteral("总金额"));
            }
            s->lines = std::make_unique<DataSet>(
                store, QStringLiteral("select * from shdsp where 送货单号=:送货单号 order by id "));
            s->lines->setMaster(s->sets[1].get());
            for (const auto &set : s->sets)
                set->open();
            DataSet node(store);
            const qint64 first = buildTree(0, [&](qint64 father) {
                node.setSql(QStringLiteral("select * from cust where fatherId=%1").arg(father));
                node.reopen();
                std::vector<qint64> ids;
                for (int r = 0; r < node.rowCount(); ++r)
                    ids.push_back(node.valueAt(r, QStringLiteral("psid")).toLongLong());
                return ids;
            });
            DataSet &customer = *s->sets[0];
            customer.setSql(QStringLiteral("select * from cust where psid=%1").arg(first));
            customer.reopen();
            s->list = std::make_unique<DataSet>(
                store, QStringLiteral("select * from cust_sp where 客户名称=:客户名称 order by id"));
            s->list->setParam(QStringLiteral("客户名称"), customer.value(QStringLiteral("客户名称")));
            s->list->open();
            // The program keeps all of this for the whole run: its teardown is not start-up.
            afterStep([s] {});
        },
        [](int) {
            // A connection of its own: the file opened and set up, or a new one to the
            // server (db null: runDirect sends the statements there).
            sqlite3 *db = nullptr;
            std::unique_ptr<OwnServerConnection> server;
            if (serverMode()) {
                server = std::make_unique<OwnServerConnection>();
            } else {
                const QByteArray path =
                    (dataFolder() + "/" + DataStore::databaseFileName()).toUtf8();
                sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                configureDirect(db);
            }
            QString firstNote;
            for (const QString &sql : startupQueries()) {
                if (sql.startsWith(QLatin1String("select * from shd order")))
                    firstNote = readListDirect(
                        db, QStringLiteral("select shd.rowid, shd.\"总金额\" from shd order by 日期 desc,送货单号 desc"), {});
                else
                    runDirect(db, sql);
            }
            runDirect(db,
                      QStringLiteral("select * from shdsp where 送货单号=:送货单号 order by id "),
                      {{QStringLiteral("送货单号"), firstNote}});
            const qint64 first = buildTree(0, [&](qint64 father) {
                if (server) {
                    DirectOut children; // the first column of cust is psid
                    children.idsWanted = size_t(-1);
                    runDirect(nullptr,
                              QStringLiteral("select * from cust where fatherId=%1").arg(father),
                              {}, &children);
                    return children.ids;
                }
                std::vector<qint64> ids;
                sqlite3_stmt *st = nullptr;
                const QByteArray sql =
                    QStringLiteral("select * from cust where fatherId=%1").arg(father).toUtf8();
                sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
                while (sqlite3_step(st) == SQLITE_ROW)
                    ids.push_back(sqlite3_column_int64(st, 0));
                sqlite3_finalize(st);
                return ids;
            });
            DirectOut customer;
            customer.keyColumn = QStringLiteral("客户名称");
            runDirect(db, QStringLiteral("select * from cust where psid=%1").arg(first), {},
                      &customer);
            runDirect(db,
                      QStringLiteral("select * from cust_sp where 客户名称=:客户名称 order by id"),
                      {{QStringLiteral("客户名称"), customer.key}});
            if (db)
                sqlite3_close(db);
        },
        5, {1000, false, 0});
}

// --- selecting a customer in the tree ------------------------------------------------------

struct CustomerSets {
    DataSet row{sharedStore(), QStringLiteral("select * from cust order by 客户名称")};
    DataSet list{sharedStore(),
                 QStringLiteral("select * from cust_sp where 客户名称=:客户名称 order by id")};
    DataSet notes{sharedStore()};
    DataSet lines{sharedStore(),
                  QStringLiteral("select * from shdsp where 送货单号=:送货单号 order by id ")};
    DataSet specs{sharedStore(),
                  QStringLiteral("select distinct 规格型号 from sp where (1=1) order by 规格型号")};
};

// The header row and the delivery list, as any change of the selected node does.
void selectCustomer(CustomerSets &s, int i)
{
    const auto &c = samples().customers[size_t(i) % samples().customers.size()];
    s.row.setSql(QStringLiteral("select * from cust where psid=%1").arg(c.first));
    s.row.reopen();
    s.list.setSql(QStringLiteral("select * from cust_sp where 客户名称=:客户名称 order by id"));
    s.list.setParam(QStringLiteral("客户名称"), s.row.value(QStringLiteral("客户名称")));
    s.list.reopen();
}

void selectCustomerDirect(int i, bool click)
{
    const auto &c = samples().customers[size_t(i) % samples().customers.size()];
    sqlite3 *db = sharedHandle();
    DirectOut row;
    row.keyColumn = QStringLiteral("客户名称");
    runDirect(db, QStringLiteral("select * from cust where psid=%1").arg(c.first), {}, &row);
    runDirect(db, QStringLiteral("select * from cust_sp where 客户名称=:客户名称 order by id"),
              {{QStringLiteral("客户名称"), row.key}});
    if (!click)
        return;
    DirectOut notes;
    notes.keyColumn = QStringLiteral("送货单号");
    runDirect(
        db, QStringLiteral("select * from shd where 客户名称=:kh order by 日期 desc,送货单号 desc"),
        {{QStringLiteral("kh"), row.key}}, &notes);
    runDirect(db, QStringLiteral("select * from shdsp where 送货单号=:送货单号 order by id "),
              {{QStringLiteral("送货单号"), notes.key}});
    runDirect(db, QStringLiteral("select * from cust_sp where 客户名称=:qdkh"),
              {{QStringLiteral("qdkh"), row.key}});
    runDirect(db, QStringLiteral("select distinct 规格型号 from sp where (1=1) order by 规格型号"));
}

void customerSelect()
{
    auto sets = std::make_shared<CustomerSets>();
    addOperation(
        "customer_select", [sets](int i) { selectCustomer(*sets, i); },
        [](int i) { selectCustomerDirect(i, false); }, 60, {50, true, 0});
}

// A mouse click also brings the customer's notes with the lines of the first one, the list
// again under its other statement, and the 规格型号 drop-down.
void customerClick()
{
    auto sets = std::make_shared<CustomerSets>();
    sets->lines.setMaster(&sets->notes);
    addOperation(
        "customer_click",
        [sets](int i) {
            CustomerSets &s = *sets;
            selectCustomer(s, i);
            const QVariant name = s.row.value(QStringLiteral("客户名称"));
            s.notes.setSql(QStringLiteral("select * from shd\nwhere 客户名称=:kh\n"
                                          " order by 日期 desc,送货单号 desc"));
            s.notes.setParam(QStringLiteral("kh"), name);
            s.notes.reopen();
            s.list.setSql(QStringLiteral("select * from cust_sp\nwhere 客户名称=:qdkh"));
            s.list.setParam(QStringLiteral("qdkh"), name);
            s.list.reopen();
            s.specs.reopen();
        },
        [](int i) { selectCustomerDirect(i, true); }, 60, {50, true, 0});
}

// --- a keystroke in the records search -----------------------------------------------------

// The statement the records page runs for a keystroke: the typed text in "智能查询：", or in
// the customer box when `customerBox` is set, with or without the default date range.
NoteFilter recordsQueryFilter(int i, bool dates, bool customerBox)
{
    const Samples &s = samples();
    const QString text = s.noteTexts[size_t(i) % s.noteTexts.size()];
    NoteFilter f;
    (customerBox ? f.customer : f.smart) = text;
    if (dates) {
        f.dateFrom = s.from;
        f.dateTo = s.to;
    }
    return f;
}

TextParams textParams(const SqlParams &params)
{
    TextParams out;
    for (auto it = params.begin(); it != params.end(); ++it)
        if (!it.value().isNull()) // an unbound parameter is Null
            out.emplace_back(it.key(), it.value().toString());
    return out;
}

struct RecordSets {
    DataSet notes{sharedStore()};
    DataSet lines{sharedStore(),
                  QStringLiteral("select * from shdsp where 送货单号=:送货单号 order by id ")};
    double total = 0; // the footer sum of 总金额
    RecordSets()
    {
        notes.setFetchOnDemand(QStringLiteral("总金额")); // as the records page's list
        lines.setMaster(&notes);
    }
};

// What a list read on demand runs: the keys in order, then the first page of rows a grid
// shows. Returns the first row's 送货单号.
QString readListDirect(sqlite3 *db, const QString &keySql, const TextParams &params)
{
    DirectOut out;
    out.idsWanted = 100;
    runDirect(db, keySql, params, &out);
    if (out.ids.empty())
        return {};
    QStringList ids;
    for (qint64 id : out.ids)
        ids << QString::number(id);
    runDirect(db, QStringLiteral("select shd.rowid AS __rowid__, * from shd where shd.rowid in (%1)")
                      .arg(ids.join(QLatin1Char(','))));
    DirectOut first;
    first.keyColumn = QStringLiteral("送货单号");
    runDirect(db, QStringLiteral("select 送货单号 from shd where rowid=%1").arg(out.ids[0]), {}, &first);
    return first.key;
}

// What the records list runs for one search, then the first note's lines.
void searchDirect(const NoteFilter &f)
{
    QString firstNote;
    const NoteQuery k = NoteSearch::keys(f, sharedStore());
    if (k.sql.isEmpty()) {
        DirectOut out;
        out.keyColumn = QStringLiteral("送货单号");
        const NoteQuery q = NoteSearch::build(f);
        runDirect(sharedHandle(), q.sql, textParams(q.params), &out);
        firstNote = out.key;
    } else {
        firstNote = readListDirect(sharedHandle(), k.sql, textParams(k.params));
    }
    runDirect(sharedHandle(), QStringLiteral("select * from shdsp where 送货单号=:送货单号 order by id "),
              {{QStringLiteral("送货单号"), firstNote}});
}

void addSearch(const std::string &name, bool dates, int iterations, bool customerBox = false)
{
    auto sets = std::make_shared<RecordSets>();
    addOperation(
        name,
        [sets, dates, customerBox](int i) {
            RecordSets &s = *sets;
            NoteSearch::run(s.notes, recordsQueryFilter(i, dates, customerBox));
            s.total = s.notes.sum(QStringLiteral("总金额"));
            // The rows a grid shows first.
            for (int r = 0; r < std::min(s.notes.rowCount(), 40); ++r)
                benchmark::DoNotOptimize(s.notes.valueAt(r, 0));
        },
        [dates, customerBox](int i) { searchDirect(recordsQueryFilter(i, dates, customerBox)); },
        iterations, {100, true, 1.5});
}

// With the default range of the last 30 days.
void searchKeystroke()
{
    addSearch("search_keystroke", true, 60);
}

// With the date boxes cleared: every note is searched.
void searchKeystrokeAllDates()
{
    addSearch("search_keystroke_all_dates", false, int(samples().noteTexts.size()));
}

// The same texts typed into the customer box, date boxes cleared.
void searchCustomerBoxAllDates()
{
    addSearch("search_customer_box_all_dates", false, int(samples().noteTexts.size()), true);
}

// The records list opened on every note, as the records page shows it before anything is
// typed: the notes' keys in the list's order, then the first rows a grid shows.
void recordsListOpen()
{
    auto notes = std::make_shared<DataSet>(
        sharedStore(), QStringLiteral("select * from shd order by 日期 desc,送货单号 desc"));
    notes->setFetchOnDemand(QStringLiteral("总金额"));
    addOperation(
        "records_list_open",
        [notes](int) {
            notes->reopen();
            for (int r = 0; r < std::min(notes->rowCount(), 40); ++r)
                benchmark::DoNotOptimize(notes->valueAt(r, 0));
        },
        [](int) {
            readListDirect(sharedHandle(),
                           QStringLiteral("select shd.rowid, shd.\"总金额\" from shd order by 日期 "
                                          "desc,送货单号 desc"),
                           {});
        },
        10, {1000, false, 1.5});
}

// A click on a title of the records list holding every note: the rows are sorted by that
// column, which for rows not read yet reads just the column.
void sortAllNotes()
{
    auto notes = std::make_shared<DataSet>(
        sharedStore(), QStringLiteral("select * from shd order by 日期 desc,送货单号 desc"));
    notes->setFetchOnDemand(QStringLiteral("总金额"));
    static const QStringList columns = {QStringLiteral("客户名称"), QStringLiteral("送货单号"),
                                        QStringLiteral("总金额")};
    addOperation(
        "records_sort_all",
        [notes](int i) {
            notes->reopen();
            notes->sortBy(columns[i % columns.size()], i % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
            for (int r = 0; r < std::min(notes->rowCount(), 40); ++r)
                benchmark::DoNotOptimize(notes->valueAt(r, 0));
        },
        [](int i) {
            const QString column = columns[i % columns.size()];
            runDirect(sharedHandle(),
                      QStringLiteral("select shd.rowid, shd.\"%1\" from shd order by %1%2 %3")
                          .arg(column, column == QStringLiteral("总金额") ? QString() : QStringLiteral(" collate zh"),
                               i % 2 ? QString() : QStringLiteral("desc")));
        },
        9, {1000, false, 0});
}

// --- product smart search ------------------------------------------------------------------

const QString &productText(int i)
{
    const Samples &s = samples();
    return s.productTexts[size_t(i) % s.productTexts.size()];
}

TextParams productParams(int i)
{
    TextParams out;
    const SqlParams p = Catalogue::smartSearchParams(productText(i));
    for (auto it = p.begin(); it != p.end(); ++it)
        out.emplace_back(it.key(), it.value().toString());
    return out;
}

void productSearch()
{
    auto products =
        std::make_shared<DataSet>(sharedStore(), QStringLiteral("select * from sp order by 名称"));
    addOperation(
        "product_search",
        [products](int i) { Catalogue::smartSearch(*products, productText(i)); },
        [](int i) {
            runDirect(sharedHandle(), Catalogue::smartSearchSql(productText(i)),
                      productParams(i));
        },
        60,
        {50, true, 0});
}

} // namespace

void registerDataOperations()
{
    openStore();
    startup();
    customerSelect();
    customerClick();
    searchKeystroke();
    searchKeystrokeAllDates();
    searchCustomerBoxAllDates();
    recordsListOpen();
    sortAllNotes();
    productSearch();
}

} // namespace zentavo::bench
