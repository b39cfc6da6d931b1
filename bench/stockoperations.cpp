// Operations of the purchase side: entry by code into a 50-line note, posting a 50-line note,
// the purchase reconciliation statement over every line, and the two stock alarm lists.
// Entry and posting write to the database; each step is undone after it, outside its timing.

#include "benchharness.h"

#include "data/dataset.h"
#include "stock/purchasenotes.h"
#include "stock/purchasestatement.h"
#include "stock/stockalarm.h"

#include <memory>
#include <sqlite3.h>

namespace zentavo::bench {

namespace {

// Products whose code the entry finds as the only match.
QStringList uniqueCodes(int count) {
    DataStore &store = sharedStore();
    // Reads twice as many 'SP' codes as wanted, in 编号 order, as candidates; for example, a count
    // of 69 reads up to 138 and stops once 69 pass.
    const SqlRows rows = store.select(
        QStringLiteral("select 商品编号 from sp where 商品编号 like 'SP%' order by 编号 limit :n"),
        {{QStringLiteral("n"), count * 2}});
    QStringList out;
    for (size_t i = 0; i < rows.rows.size() && out.size() < count; ++i) {
        const QString code = rows.value(i, QStringLiteral("商品编号")).toString();
        const QString p = DataStore::likePattern(code);
        // The same escaped pattern is tested against the code, the name and both lookup-code
        // columns; only a code that hits exactly one product is kept.
        const int hits =
            store
                .scalar(QStringLiteral("select count(*) from sp where 商品编号 like :p escape '\\' "
                                       "or 名称 like :p escape '\\' or 拼音码 like :p escape '\\' "
                                       "or 五笔码 like :p escape '\\'"),
                        {{QStringLiteral("p"), p}})
                .toInt();
        if (hits == 1)
            out << code;
    }
    if (out.size() < count)
        throw DbError(QStringLiteral("not enough products with a unique code"), QString());
    return out;
}

void writeHead(const QString &number) {
    // Writes a note head with today's date and a fixed supplier, store and worker; the lines are
    // added later through enterCode.
    sharedStore().exec(QStringLiteral("insert into purm(单据编号,日期,供应商,仓库名称,工号) "
                                      "values(:no,Date(),'基准供应商','一号仓','A')"),
                       {{QStringLiteral("no"), number}});
}

void removeNote(const QString &number) {
    DataStore &store = sharedStore();
    // Lines are deleted before the head. Callers run this before setting up, so a note left behind
    // by an earlier run is cleared first.
    store.exec(QStringLiteral("delete from purd where 单据编号=:no"),
               {{QStringLiteral("no"), number}});
    store.exec(QStringLiteral("delete from purm where 单据编号=:no"),
               {{QStringLiteral("no"), number}});
}

// --- entry by code into a note of 49 lines, adding the 50th -----------------------------------

struct Entry {
    const QString number = QStringLiteral("JHBENCH-ENTRY");
    QStringList extra; // codes not on the note
    PurchaseNotes notes{sharedStore()};
    // Reads this note's lines once the constructor has set the 单据编号 parameter.
    DataSet lines{sharedStore(), QStringLiteral("select * from purD where 单据编号=:单据编号 ")};
    Statements recorded;

    Entry() {
        removeNote(number);
        // 69 unique codes: the first 49 fill the note, and the remaining 20 are the extra codes
        // that run cycles through.
        const QStringList codes = uniqueCodes(49 + 20);
        writeHead(number);
        for (int i = 0; i < 49; ++i)
            notes.enterCode(number, codes[i]);
        extra = codes.mid(49);
        lines.setParam(QStringLiteral("单据编号"), number);
        lines.open();
        if (lines.rowCount() != 49)
            throw DbError(QStringLiteral("the entry note holds %1 lines").arg(lines.rowCount()),
                          QString());
        atShutdown([this] { removeNote(number); });
    }
    // What the window does on Enter: the entry, then the lines read again.
    void run(int i) {
        // i % 20 picks an extra code; the entry must report AddedProduct, otherwise the step
        // fails.
        if (notes.enterCode(number, extra[i % extra.size()]) != PurchaseNotes::Entry::AddedProduct)
            throw DbError(QStringLiteral("the entry did not add a line"), QString());
        lines.reopen();
    }
    void undo() {
        // Removes the line with the highest rowid on this note, which is the one run just added,
        // so the note goes back to 49 lines.
        sharedStore().exec(QStringLiteral("delete from purd where rowid=(select max(rowid) from "
                                          "purd where 单据编号=:no)"),
                           {{QStringLiteral("no"), number}});
    }
    const Statements &statements() {
        if (recorded.empty()) {
            // Recorded only on the first call: recording performs a real entry, so it is undone at
            // once, and later calls return the same list.
            recorded = recordStatements(sharedStore(), [this] { run(0); });
            undo();
            note(QStringLiteral("purchase_entry_50: %1 statements replayed").arg(recorded.size()));
        }
        return recorded;
    }
};

void purchaseEntry() {
    // Shared by both sides, so one Entry is built lazily on the first step rather than at
    // registration.
    auto state = std::make_shared<std::unique_ptr<Entry>>();
    const auto get = [state]() -> Entry & {
        if (!*state)
            *state = std::make_unique<Entry>();
        return **state;
    };
    addOperation(
        "purchase_entry_50",
        [get](int i) {
            Entry &x = get();
            x.run(i);
            // The undo runs after the step, outside its timing, and refers to the Entry that state
            // owns.
            afterStep([&x] { x.undo(); });
        },
        [get](int) {
            Entry &x = get();
            replayStatements(sharedHandle(), x.statements());
            afterStep([&x] { x.undo(); });
        },
        60, {20, true, 0});
}

// --- posting a note of 50 lines ----------------------------------------------------------------

struct Posting {
    const QString number = QStringLiteral("JHBENCH-POST");
    PurchaseNotes notes{sharedStore()};
    SqlRows stock; // the stock of the note's products before posting
    Statements recorded;

    Posting() {
        removeNote(number);
        writeHead(number);
        const QStringList codes = uniqueCodes(50);
        for (const QString &code : codes)
            notes.enterCode(number, code);
        // Every line is given quantity 7 before the stock is snapshotted by rowid, so undo can
        // write each product's earlier stock back.
        sharedStore().exec(QStringLiteral("update purd set 数量=7 where 单据编号=:no"),
                           {{QStringLiteral("no"), number}});
        stock = sharedStore().select(
            QStringLiteral("select rowid as rid, 库存 from sp where 商品编号 in (select 商品编号 "
                           "from purd where 单据编号=:no)"),
            {{QStringLiteral("no"), number}});
        // Exactly 50 rows confirms that each entered code maps to one product row.
        if (stock.rows.size() != 50)
            throw DbError(
                QStringLiteral("the posting note holds %1 products").arg(stock.rows.size()),
                QString());
        // At shutdown, the stock and head are restored before the note is removed.
        atShutdown([this] {
            undo();
            removeNote(number);
        });
    }
    void run() {
        if (notes.post(number) != PurchaseNotes::Posting::Posted)
            throw DbError(QStringLiteral("the note was not posted"), QString());
    }
    void undo() {
        DataStore &store = sharedStore();
        Transaction tx(store);
        // Clearing 状态 and writing back each saved stock inside one transaction lets the same note
        // be posted again by the next step, which must report Posted.
        store.exec(QStringLiteral("update purm set 状态=NULL where 单据编号=:no"),
                   {{QStringLiteral("no"), number}});
        for (size_t i = 0; i < stock.rows.size(); ++i)
            store.exec(QStringLiteral("update sp set 库存=:s where rowid=:rid"),
                       {{QStringLiteral("s"), stock.value(i, QStringLiteral("库存"))},
                        {QStringLiteral("rid"), stock.value(i, QStringLiteral("rid"))}});
        tx.commit();
    }
    const Statements &statements() {
        if (recorded.empty()) {
            // Recording performs a real post, so undo follows immediately.
            recorded = recordStatements(sharedStore(), [this] { run(); });
            undo();
            note(QStringLiteral("purchase_post_50: %1 statements replayed").arg(recorded.size()));
        }
        return recorded;
    }
};

void purchasePost() {
    auto state = std::make_shared<std::unique_ptr<Posting>>();
    const auto get = [state]() -> Posting & {
        if (!*state)
            *state = std::make_unique<Posting>();
        return **state;
    };
    addOperation(
        "purchase_post_50",
        [get](int) {
            Posting &x = get();
            x.run();
            afterStep([&x] { x.undo(); });
        },
        [get](int) {
            Posting &x = get();
            replayStatements(sharedHandle(), x.statements());
            afterStep([&x] { x.undo(); });
        },
        60, {50, true, 0});
}

// --- the reconciliation statement over every purchase line, to its first page ---------------

void purchaseStatement() {
    auto rows = std::make_shared<DataSet>(sharedStore());
    addOperation(
        "purchase_statement_all",
        [rows](int) {
            // Fills the shared data set with no filter; the loop below then reads the first 40
            // rows, or fewer when the set is smaller.
            PurchaseStatement::run(*rows, {});
            // The grid's first page.
            for (int r = 0; r < std::min(40, rows->rowCount()); ++r)
                for (int c = 0; c < rows->columns().size(); ++c)
                    rows->valueAt(r, c);
        },
        [](int) {
            const PurchaseStatementQuery q = PurchaseStatement::build({});
            // The direct side runs only the built SQL, with no parameters.
            runDirect(sharedHandle(), q.sql);
        },
        15, {500, true, 1.5});
}

// --- both stock alarm lists ------------------------------------------------------------------

void stockAlarm() {
    auto products = std::make_shared<DataSet>(sharedStore());
    addOperation(
        "stock_alarm_lists",
        [products](int) {
            // Both lists open one after the other into the same data set, as the direct side runs
            // both statements in turn.
            StockAlarm::open(*products, StockAlarm::List::Below);
            StockAlarm::open(*products, StockAlarm::List::Above);
        },
        [](int) {
            runDirect(sharedHandle(), StockAlarm::sql(StockAlarm::List::Below));
            runDirect(sharedHandle(), StockAlarm::sql(StockAlarm::List::Above));
        },
        40, {100, true, 0});
}

} // namespace

void registerStockOperations() {
    purchaseEntry();
    purchasePost();
    purchaseStatement();
    stockAlarm();
}

} // namespace zentavo::bench
