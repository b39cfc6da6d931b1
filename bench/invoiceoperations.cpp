// Operations of the invoice records: a keystroke in "查找:" and moving the current invoice,
// each timed as the invoice data sets do it and as the same statements run directly.
#include "benchharness.h"
#include "serverdirect.h"
#include "bindings/report/reportengine.h"
#include "buildpaths.h"
#include "data/dataset.h"
#include "data/sqldialect.h"
#include "invoice/invoicebook.h"
#include "invoice/invoiceprint.h"
#include "invoice/paymentsummary.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sqlite3.h>

namespace zentavo::bench {

namespace {

struct InvoiceSets {
    DataSet titles{sharedStore(), InvoiceBook::listSql()};
    DataSet lines{sharedStore(), InvoiceBook::linesSql()};
    DataSet fpdz{sharedStore(), QStringLiteral("select * from fpdz")};
    InvoiceBook book{titles, lines, fpdz};
    InvoiceSets() { book.open(); }
};

// What is typed into "查找:", keystroke by keystroke: an invoice number, buyer names, a payee.
const std::vector<QString> &typed() {
    static const std::vector<QString> texts = [] {
        std::vector<QString> out;
        const auto typing = [&out](const QString &text, int max) {
            for (int i = 1; i <= std::min(int(text.size()), max); ++i)
                out.push_back(text.left(i));
            out.push_back(QString());
        };
        DataStore &store = sharedStore();
        const SqlRows rows = store.select(QStringLiteral(
            "select 发票号码, 购货单位名称, 收款人 from title where cid % 997 = 1 limit 4"));
        for (const auto &r : rows.rows) {
            typing(r[0].toString(), 8);
            typing(r[1].toString(), 4);
        }
        if (!rows.rows.empty())
            typing(rows.rows[0][2].toString(), 3);
        if (out.empty())
            out.push_back(QString());
        return out;
    }();
    return texts;
}

// What the list runs for one search: the keys, the first page of heads, the first one's lines.
void searchDirect(const QString &text) {
    TextParams params;
    const QString pattern = DataStore::likePattern(text);
    for (const QString &p : InvoiceBook::searchParameters())
        params.emplace_back(p, pattern);
    QString keys = InvoiceBook::searchSql();
    keys.replace(QStringLiteral("select * from title"),
                 QStringLiteral("select title.rowid, title.\"cid\" from title"));
    DirectOut out;
    out.idsWanted = 100;
    runDirect(sharedHandle(), keys, params, &out);
    if (out.ids.empty())
        return;
    QStringList ids;
    for (qint64 id : out.ids)
        ids << QString::number(id);
    runDirect(
        sharedHandle(),
        QStringLiteral("select title.rowid AS __rowid__, * from title where title.rowid in (%1)")
            .arg(ids.join(QLatin1Char(','))));
    runDirect(sharedHandle(), InvoiceBook::linesSql(),
              {{QStringLiteral("cid"), QString::number(out.ids[0])}});
}

void invoiceSearchKeystroke() {
    auto sets = std::make_shared<InvoiceSets>();
    addOperation(
        "invoice_search_keystroke",
        [sets](int i) {
            sets->book.search(typed()[size_t(i) % typed().size()]);
            for (int r = 0; r < std::min(sets->titles.rowCount(), 40); ++r)
                benchmark::DoNotOptimize(sets->titles.valueAt(r, 0));
        },
        [](int i) { searchDirect(typed()[size_t(i) % typed().size()]); }, int(typed().size()),
        {50, true, 1.5});
}

// Moving to another invoice of the full list: its head read (a page of heads when first
// shown), its lines re-read, its totals counted.
void invoiceMove() {
    auto sets = std::make_shared<InvoiceSets>();
    const auto rowOf = [sets](int i) {
        const int n = std::max(sets->titles.rowCount(), 1);
        return int((qint64(i) * 7919) % n);
    };
    addOperation(
        "invoice_move",
        [sets, rowOf](int i) {
            DataSet &t = sets->titles;
            t.setCurrentRow(rowOf(i));
            for (const QString &c : t.columns())
                benchmark::DoNotOptimize(t.value(c));
            benchmark::DoNotOptimize(t.number(QStringLiteral("小写金额")));
        },
        [sets, rowOf](int i) {
            const QString cid = sets->titles.valueAt(rowOf(i), QStringLiteral("cid")).toString();
            runDirect(sharedHandle(), QStringLiteral("select * from title where cid=:cid"),
                      {{QStringLiteral("cid"), cid}});
            runDirect(sharedHandle(), InvoiceBook::linesSql(), {{QStringLiteral("cid"), cid}});
        },
        200, {20, true, 0});
}

// A sales list of another invoice: the head, lines and totals read for it and the A4 list
// laid out, every line on its pages.
void invoiceSalesList() {
    auto print = std::make_shared<InvoicePrint>(sharedStore());
    auto keys = std::make_shared<std::vector<qint64>>();
    for (const auto &r :
         sharedStore().select(QStringLiteral("select cid from title order by cid")).rows)
        keys->push_back(r[0].toLongLong());
    const auto keyOf = [keys](int i) {
        return keys->empty() ? qint64(0) : (*keys)[size_t(qint64(i) * 7919 % qint64(keys->size()))];
    };
    addOperation(
        "invoice_sales_list",
        [print, keyOf](int i) {
            ReportEngine engine(QStringLiteral(ZENTAVO_SOURCE_DIR "/templates"));
            engine.Load(QStringLiteral("fpqdA4.fr3"));
            print->bind(engine, keyOf(i));
            benchmark::DoNotOptimize(engine.PreparePages().pageCount());
            print->release();
        },
        [keyOf](int i) {
            const QString cid = QString::number(keyOf(i));
            runDirect(sharedHandle(), InvoicePrint::headSql(), {{QStringLiteral("pno"), cid}});
            runDirect(sharedHandle(), InvoicePrint::linesSql(), {{QStringLiteral("pno1"), cid}});
            runDirect(sharedHandle(), InvoicePrint::totalsSql(), {{QStringLiteral("pid"), cid}});
        },
        100, {50, true, 0});
}

// The payment summary of every invoice: the work table emptied, refilled and read back.
void paymentSummary() {
    addOperation(
        "payment_summary_all",
        [](int) {
            const PaymentRows rows = PaymentSummary::run(sharedStore(), PaymentList::Summary, {});
            benchmark::DoNotOptimize(rows.rows.rowCount());
        },
        [](int) {
            const PaymentStatement s = PaymentSummary::statement(PaymentList::Summary, {});
            // The writing transaction as the program begins it on its engine.
            runDirect(sharedHandle(), serverMode() ? SqlDialect::server().begin(true)
                                                   : QStringLiteral("BEGIN IMMEDIATE"));
            runDirect(sharedHandle(), QStringLiteral("delete from qry1"));
            runDirect(sharedHandle(), s.sql);
            runDirect(sharedHandle(), PaymentSummary::detailSql(PaymentList::Summary));
            runDirect(sharedHandle(), QStringLiteral("COMMIT"));
        },
        10, {1000, false, 0});
}

} // namespace

void registerInvoiceOperations() {
    invoiceSearchKeystroke();
    invoiceMove();
    invoiceSalesList();
    paymentSummary();
}

} // namespace zentavo::bench
