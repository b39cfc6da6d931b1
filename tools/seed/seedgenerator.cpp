/*
 * Builds a complete sample database in a data folder from a seed and a set of counts. SeedSize
 * supplies preset counts, SeedGenerator::check rejects inconsistent counts, and fill recreates the
 * database file and runs Generator inside one transaction. Generator fills the tables in a fixed
 * order: staff pools, customers, products, delivery-list lines, delivery notes, purchase notes,
 * stock limits, the company row, and then invoices. Each later step reads the in-memory customers,
 * products and lines that earlier steps kept, and refers to them by vector index. Every step draws
 * from its own random stream derived from the seed, and Inserter wraps the prepared insert each
 * table needs.
 */
#include "seedgenerator.h"

#include "data/datastore.h"
#include "invoiceseed.h"
#include "seedwords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace zentavo {

using namespace seedwords;

SeedSize SeedSize::small()
{
    // Aggregate initialisation fills SeedSize's nine fields in declaration order, so the order of
    // these numbers must follow that struct.
    return {60, 200, 600, 1000, 8000, 150, 1000, 30, 200};
}
SeedSize SeedSize::large()
{
    return {2000, 5000, 30000, 150000, 1500000, 20000, 150000, 300, 20000};
}

// For an unknown name this returns false and leaves *out as it was.
bool SeedSize::byName(const QString &name, SeedSize *out)
{
    if (name == QLatin1String("small"))
        *out = small();
    else if (name == QLatin1String("large"))
        *out = large();
    else
        return false;
    return true;
}

namespace {

// The company's standard album page count; pages beyond it are charged per page.
constexpr int kStandardPages = 20;

// One prepared insert bound by position, stepped once per row.
class Inserter {
public:
    // Builds the statement text once, with every identifier in double quotes. For example, table
    // sp with columns a and b gives insert into "sp"("a","b") values(?,?). A failed prepare
    // throws, so an Inserter that exists always holds a prepared statement.
    Inserter(sqlite3 *db, const std::string &table, const std::vector<std::string> &columns)
        : m_db(db), m_count(int(columns.size()))
    {
        m_sql = "insert into \"" + table + "\"(";
        std::string marks;
        for (size_t i = 0; i < columns.size(); ++i) {
            m_sql += (i ? ",\"" : "\"") + columns[i] + '"';
            marks += i ? ",?" : "?";
        }
        m_sql += ") values(" + marks + ")";
        if (sqlite3_prepare_v2(db, m_sql.c_str(), -1, &m_st, nullptr) != SQLITE_OK)
            fail();
    }
    ~Inserter() { sqlite3_finalize(m_st); }
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;

    Inserter &text(const std::string &s)
    {
        // Parameters are 1-based, so the first bind after a reset goes to position 1.
        // SQLITE_TRANSIENT makes SQLite copy the text, which lets callers pass temporaries that
        // die before row() steps.
        return check(sqlite3_bind_text(m_st, ++m_pos, s.data(), int(s.size()), SQLITE_TRANSIENT));
    }
    // An empty text is stored as Null, as a box left empty is.
    Inserter &textOrNull(const std::string &s) { return s.empty() ? null() : text(s); }
    Inserter &number(double d) { return check(sqlite3_bind_double(m_st, ++m_pos, d)); }
    // An absent optional is bound as Null, which is how the missing fees and pages reach the
    // tables.
    Inserter &number(std::optional<double> d) { return d ? number(*d) : null(); }
    Inserter &integer(long long n) { return check(sqlite3_bind_int64(m_st, ++m_pos, n)); }
    Inserter &null() { return check(sqlite3_bind_null(m_st, ++m_pos)); }

    // Exactly one value must have been bound per column, otherwise this throws before stepping.
    // After the step the statement is reset and the position rewound, so the next row rebinds from
    // the first column. The return value is the rowid of the row just inserted.
    qint64 row()
    {
        if (m_pos != m_count)
            throw DbError(QStringLiteral("%1 values bound for %2 columns").arg(m_pos).arg(m_count),
                          QString::fromStdString(m_sql));
        if (sqlite3_step(m_st) != SQLITE_DONE)
            fail();
        sqlite3_reset(m_st);
        m_pos = 0;
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    Inserter &check(int rc)
    {
        if (rc != SQLITE_OK)
            fail();
        return *this;
    }
    // Every SQLite failure becomes a DbError that carries SQLite's message together with the
    // statement text.
    [[noreturn]] void fail()
    {
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::fromStdString(m_sql));
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    std::string m_sql;
    int m_count;
    int m_pos = 0;
};

// Splits total into `items` counts of at least minEach, varying around the mean.
std::vector<int> spread(Random &r, int items, long long total, int minEach)
{
    // With zero or negative items the result is empty and total is ignored.
    std::vector<int> out(size_t(std::max(items, 0)), 0);
    if (items <= 0)
        return out;
    const int mean = int(total / items);
    // Setting hi to 2*mean - minEach puts mean midway between minEach and hi, so the random draws
    // start near the total. For example, items 4, total 10 and minEach 1 give mean 2 and hi 3.
    const int hi = std::max(minEach, 2 * mean - minEach);
    long long sum = 0;
    for (int &c : out) {
        c = r.between(minEach, hi);
        sum += c;
    }
    // The two loops then nudge random entries one at a time until the sum equals total. Draws of
    // 3,3,3,2 sum to 11, so one random entry above 1 is lowered. Entries never fall below minEach.
    while (sum < total) {
        ++out[size_t(r.below(items))];
        ++sum;
    }
    while (sum > total) {
        int &c = out[size_t(r.below(items))];
        if (c > minEach) {
            --c;
            --sum;
        }
    }
    return out;
}

// psid is the rowid returned by the insert. father is the parent's psid, or 0 for a top-level
// studio. lines holds indexes into m_lines, and products holds indexes into m_products.
struct Customer {
    qint64 psid = 0;
    qint64 father = 0;
    std::string name, code, address, phone, plate, issuer, shipping, payment, sales, remark;
    std::optional<double> prepaid;
    std::vector<size_t> lines;    // its standing list lines
    std::vector<size_t> products; // catalogue rows registered for it
};

// form packs the material index above bit 8 and the form index into the low 8 bits. sizeIndex
// indexes sizes().
struct Product {
    std::string code, name, model, size, category, unit, origin, remark, pinyin, wubi;
    int form = 0;
    int sizeIndex = 0;
    double printPrice = 0;
    std::optional<double> pagePrice, outputFee, designFee, discount;
    double makeFee = 0;
};

// The values of one delivery-list or note line, with the fee rules of the list applied.
struct Line {
    qint64 id = 0;
    size_t customer = 0;
    size_t product = 0;
    double length = 0, width = 0, area = 0;
    int prints = 0;
    double printPrice = 0, outputFee = 0;
    int quantity = 0;
    double unitPrice = 0, productionFee = 0;
    std::optional<int> pages;
    std::optional<double> pagePrice, extraFee, designFee;
    double amount = 0;
    std::string remark;

    // Area is length times width rounded to a whole number, then divided by 10000; length 30 and
    // width 20 give 0.06. With 2 prints at 50, the output fee is 30*2*20*50/10000 = 6. The extra
    // page fee needs both pages and a page price: 26 pages at 5 give (26-20)*5 = 30, and 20 pages
    // or fewer give 0. Fees that are absent count as 0 in the amount.
    void compute()
    {
        area = std::nearbyint(length * width) / 10000.0;
        outputFee = cents(length * prints * width * printPrice / 10000.0);
        productionFee = cents(quantity * unitPrice);
        if (pages && pagePrice)
            extraFee =
                *pages > kStandardPages ? cents((*pages - kStandardPages) * *pagePrice) : 0.0;
        amount = outputFee + productionFee + extraFee.value_or(0) + designFee.value_or(0);
    }
};

// The 22 names are paired purely by position with the 22 values bindLine binds, so reordering
// either list shifts every later value into another column.
const std::vector<std::string> kLineColumns = {
    "客户名称", "商品编号", "名称", "规格型号", "类别",     "税率", "含税单价", "单位数量",
    "出片数量", "出片单价", "散数", "数量",     "制作单价", "售价", "其它3",    "其它2",
    "税额",     "散数单价", "金额", "备注",     "产地",     "单位"};

// Binds 22 values in order: five texts, fifteen numbers, then remark (Null when empty), origin and
// unit. Callers bind any leading key columns first.
void bindLine(Inserter &ins, const Line &l, const std::string &customer, const Product &p)
{
    ins.text(customer).text(p.code).text(p.name).text(p.model).text(p.size);
    ins.number(l.length).number(l.width).number(l.area).number(double(l.prints));
    ins.number(l.printPrice).number(l.outputFee).number(double(l.quantity));
    ins.number(l.unitPrice).number(l.productionFee);
    ins.number(l.pages ? std::optional<double>(*l.pages) : std::nullopt);
    ins.number(l.pagePrice).number(l.extraFee).number(l.designFee).number(l.amount);
    ins.textOrNull(l.remark).text(p.origin).text(p.unit);
}

struct Day {
    std::string iso;    // 日期2
    std::string text;   // 日期
    std::string prefix; // yyyyMM, the note number's prefix
};

// Keeps every generated customer, product and list line in memory so later steps can reuse them
// without reading the tables back. The only exception is stock, which makeStockLimits queries.
class Generator {
public:
    Generator(const SeedOptions &o, DataStore &store) : m_o(o), m_store(store), m_db(store.handle())
    {
    }

    // The order matters. Products need the customers in order to assign customer-owned items, and
    // list lines need both. Notes reuse list lines and their ids, and stock limits read the stock
    // that purchases write.
    SeedResult run()
    {
        makeStaff();
        makeCustomers();
        makeProducts();
        makeLists();
        makeNotes();
        makePurchases();
        makeStockLimits();
        makeCompany();
        SeedResult r;
        // Invoices take stream 31, so their data depends only on the seed and their own counts.
        const InvoiceSeedResult inv = seedInvoices(m_store, stream(31), m_o.size.buyers,
                                                   m_o.size.invoices, m_o.lastDay, m_o.years);
        r.buyers = inv.buyers;
        r.invoices = inv.invoices;
        r.invoiceLines = inv.invoiceLines;
        r.customers = qint64(m_customers.size());
        r.products = qint64(m_products.size());
        r.listLines = qint64(m_lines.size());
        r.notes = m_noteCount;
        r.noteLines = m_noteLineCount;
        r.purchaseNotes = m_purchaseCount;
        r.purchaseLines = m_purchaseLineCount;
        return r;
    }

private:
    // Each part draws from its own stream, so changing one count leaves the other tables alone.
    Random stream(std::uint64_t salt) const { return Random(m_o.seed * 0x100000001B3ull ^ salt); }

    // Tries the generator up to 20 times. After that it appends 2, 3, … to the last attempt until
    // the name is free; for example, a 20th clash on 张三店 yields 张三店2. The name returned has
    // already been added to used.
    static std::string uniqueName(std::unordered_set<std::string> &used,
                                  const std::function<std::string()> &make)
    {
        std::string name;
        for (int attempt = 0; attempt < 20; ++attempt) {
            name = make();
            if (used.insert(name).second)
                return name;
        }
        for (int n = 2;; ++n) {
            const std::string numbered = name + std::to_string(n);
            if (used.insert(numbered).second)
                return numbered;
        }
    }

    void makeStaff()
    {
        Random r = stream(1);
        // The pools grow with the customer count. 2000 customers give 13 plates and salespeople
        // and 333 signers, and small counts give at least 3 and 20.
        const int n = std::max(3, int(m_o.size.customers) / 150);
        for (int i = 0; i < n; ++i) {
            m_plates.push_back(plate(r));
            m_sales.push_back(personName(r));
        }
        for (int i = 0; i < 5; ++i)
            m_issuers.push_back(personName(r));
        for (int i = 0; i < std::max(20, int(m_o.size.customers) / 6); ++i)
            m_signers.push_back(personName(r));
    }

    void makeCustomers()
    {
        Random r = stream(2);
        const int n = m_o.size.customers;
        // Customers come in three tiers. The first top customers, a tenth of the total and at
        // least 1 when any exist, are studios with no parent. The next mid are branches named
        // after a random studio, and the rest are individuals. For example, 60 customers give 6
        // studios, 18 branches and 36 individuals.
        const int top = std::max(std::min(n, 1), n / 10);
        const int mid = (n - top) / 3;
        std::unordered_set<std::string> used;
        Inserter ins(m_db, "cust",
                     {"fatherId", "客户名称", "客户编号", "送货地址", "联系电话", "送货车牌",
                      "开单人员", "发货方式", "收款方式", "业务员", "备注", "预存金额"});
        m_customers.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            Customer c;
            size_t parent = 0;
            if (i < top) {
                c.name = uniqueName(used, [&] {
                    std::string s = r.pick(studioWords());
                    if (r.chance(0.5))
                        s += r.pick(studioWords());
                    return s + r.pick(studioKinds());
                });
                c.plate = r.pick(m_plates);
                c.sales = r.pick(m_sales);
            } else if (i < top + mid) {
                // Parents always come earlier in m_customers, so the index is valid and its psid
                // is already known.
                parent = size_t(r.below(top));
                const std::string &studio = m_customers[parent].name;
                c.name = uniqueName(used, [&] { return studio + r.pick(districts()) + "店"; });
            } else {
                // Individuals hang under a branch; when there are no branches, they hang under a
                // studio instead.
                parent = mid > 0 ? size_t(top + r.below(mid)) : size_t(r.below(top));
                c.name = uniqueName(used, [&] { return personName(r) + r.pick(roles()); });
            }
            if (i >= top) {
                const Customer &p = m_customers[parent];
                c.father = p.psid;
                // Children inherit the parent's plate and salesperson four times in five, and
                // otherwise pick from the pools.
                c.plate = r.chance(0.8) ? p.plate : r.pick(m_plates);
                c.sales = r.chance(0.8) ? p.sales : r.pick(m_sales);
            }
            c.code = "KH" + zeroPadded(i + 1, 5);
            c.address = r.pick(cities()) + r.pick(districts()) + "区" + r.pick(roads()) +
                        std::to_string(r.between(1, 999)) + "号";
            if (r.chance(0.3))
                c.address += std::to_string(r.between(1, 30)) + "楼";
            c.phone = phone(r);
            c.issuer = r.pick(m_issuers);
            c.shipping = r.pick(shipping());
            c.payment = r.pick(payment());
            if (r.chance(0.1))
                c.remark = r.pick(customerRemarks());
            // A draw below 0.3 prepays a whole number of hundreds, one below 0.7 prepays zero, and
            // anything else leaves the prepaid amount as Null.
            const double p = r.unit();
            if (p < 0.3)
                c.prepaid = r.between(10, 500) * 100.0;
            else if (p < 0.7)
                c.prepaid = 0.0;
            ins.integer(c.father).text(c.name).text(c.code).text(c.address).text(c.phone);
            ins.text(c.plate).text(c.issuer).text(c.shipping).text(c.payment).text(c.sales);
            ins.textOrNull(c.remark).number(c.prepaid);
            // The rowid has to be known before the push, because later branches and individuals
            // store it as father.
            c.psid = ins.row();
            m_customers.push_back(std::move(c));
        }
    }

    void makeProducts()
    {
        Random r = stream(3);
        const auto &mats = materials();
        const auto &fms = forms();
        const auto &szs = sizes();
        // Every combination of material, form and size counts as one possible catalogue item.
        const int pairs = int(mats.size() * fms.size() * szs.size());
        const int total = m_o.size.products;
        // Without customers nothing can own a product, so every product is general. Otherwise 70%
        // of them are general, capped at the number of combinations.
        int general = m_customers.empty() ? total : std::min(pairs, total * 7 / 10);
        if (total > 0)
            general = std::max(general, 1);
        m_general = general;
        std::vector<int> order(static_cast<size_t>(pairs));
        for (int i = 0; i < pairs; ++i)
            order[size_t(i)] = i;
        // A Fisher–Yates shuffle, so the general catalogue takes the combinations in a
        // seed-dependent order.
        for (int i = pairs - 1; i > 0; --i)
            std::swap(order[size_t(i)], order[size_t(r.below(i + 1))]);

        std::unordered_set<std::string> codes;
        Inserter ins(m_db, "sp",
                     {"编号",     "商品编号", "名称",     "规格型号", "出片尺寸", "出片单价",
                      "加P单价",  "出片费",   "制作费",   "设计费",   "类别",     "进价",
                      "售价",     "单位",     "单位数量", "折扣",     "库存",     "库存下限",
                      "库存上限", "产地",     "备注",     "拼音码",   "五笔码"});
        m_products.reserve(size_t(total));
        for (int i = 0; i < total; ++i) {
            Product p;
            int mat, form, size;
            if (i < general) {
                // The modulo lets general products repeat combinations when there are more of them
                // than pairs, which happens when there are no customers.
                const int k = order[size_t(i % pairs)];
                // Decodes the combination as mixed radix. With 4 forms and 5 sizes, k = 27 gives
                // material 1, form (27/5)%4 = 1 and size 2.
                mat = k / int(fms.size() * szs.size());
                form = k / int(szs.size()) % int(fms.size());
                size = k % int(szs.size());
            } else {
                // A customer's own price for a catalogue item.
                const Product &base = m_products[size_t(r.below(std::max(general, 1)))];
                // A customer-owned product copies a general product's material, form and size by
                // unpacking its packed form.
                mat = base.form >> 8;
                form = base.form & 0xff;
                size = base.sizeIndex;
            }
            const Material &m = mats[size_t(mat)];
            const Form &f = fms[size_t(form)];
            const OutputSize &s = szs[size_t(size)];
            p.form = (mat << 8) | form;
            p.sizeIndex = size;
            p.model = m.text + f.text;
            p.size = s.text;
            p.category = f.text;
            p.unit = f.unit;
            p.origin = r.pick(origins());
            p.pinyin = m.pinyin + f.pinyin + s.code;
            p.wubi = m.wubi + f.wubi;
            if (i < general) {
                p.name = p.model;
            } else {
                // The product is recorded on its owner so that makeLists can prefer it.
                const size_t owner = size_t(r.below(int(m_customers.size())));
                p.name = m_customers[owner].name;
                m_customers[owner].products.push_back(size_t(i));
            }
            // One code in five is 69 followed by 11 random digits, and the rest are SP plus the
            // 1-based index. Drawing repeats until the code is unused.
            do {
                p.code = r.chance(0.2) ? "69" + zeroPadded(r.next() % 100000000000ull, 11)
                                       : "SP" + zeroPadded(i + 1, 5);
            } while (!codes.insert(p.code).second);
            p.printPrice = r.between(3, 15) * 10.0;
            if (f.pages)
                p.pagePrice = r.between(1, 6) * 5.0;
            // scale runs from 0 for the first size to 1 for the last. The make fee is interpolated
            // between the form's minimum and maximum, varied by ±20%, rounded, and kept at 1 or
            // more.
            const double scale = double(size) / double(szs.size() - 1);
            const double make = f.makeMin + (f.makeMax - f.makeMin) * scale;
            p.makeFee = std::max(1.0, std::round(make * (0.8 + 0.4 * r.unit())));
            if (r.chance(0.2))
                p.outputFee = std::round(std::nearbyint(s.length * s.width) / 10000.0 *
                                         f.printsMin * p.printPrice);
            if (r.chance(0.4)) {
                static const double design[] = {0, 50, 80, 100, 150, 200};
                p.designFee = design[r.below(6)];
            }
            if (r.chance(0.5))
                p.discount = 100.0;
            if (r.chance(0.1))
                p.remark = m.text + "材质，" + s.text + "，" + r.pick(lineRemarks());
            // 编号 is written as i+1. The purchase stock update and makeStockLimits find a product
            // by that number. The purchase price is 45% of the make fee, and the stock limits set
            // here are overwritten later.
            ins.integer(i + 1).text(p.code).text(p.name).text(p.model).text(p.size);
            ins.number(p.printPrice).number(p.pagePrice).number(p.outputFee).number(p.makeFee);
            ins.number(p.designFee).text(p.category).number(cents(p.makeFee * 0.45));
            ins.number(p.makeFee).text(p.unit).number(1.0).number(p.discount);
            ins.number(double(r.between(0, 300))).number(double(r.between(5, 20)));
            ins.number(double(r.between(300, 1000))).text(p.origin).textOrNull(p.remark);
            ins.text(p.pinyin).text(p.wubi);
            ins.row();
            m_products.push_back(std::move(p));
        }
    }

    Line lineFor(Random &r, size_t customer, size_t product, bool onNote)
    {
        const Product &p = m_products[product];
        const Form &f = forms()[size_t(p.form & 0xff)];
        const OutputSize &s = sizes()[size_t(p.sizeIndex)];
        Line l;
        l.customer = customer;
        l.product = product;
        l.length = s.length;
        l.width = s.width;
        l.prints = r.between(f.printsMin, f.printsMax);
        l.printPrice = p.printPrice;
        // List lines have quantity 0 in about 15% of cases, but note lines always carry at least
        // 1. Forms with pages allow up to 2, and others up to 3.
        l.quantity = onNote || r.chance(0.85) ? r.between(1, f.pages ? 2 : 3) : 0;
        l.unitPrice = p.makeFee;
        if (f.pages) {
            // A form with a fixed print count uses that count as its pages; otherwise the pages
            // are drawn between 16 and 60.
            l.pages = f.printsMin == f.printsMax ? f.printsMin : r.between(16, 60);
            l.pagePrice = p.pagePrice;
        }
        l.designFee = p.designFee;
        l.compute();
        if (r.chance(0.04))
            l.remark = r.pick(lineRemarks());
        return l;
    }

    void makeLists()
    {
        Random r = stream(4);
        const int n = int(m_customers.size());
        if (n == 0 || m_products.empty())
            return;
        const long long total = m_o.size.listLines;
        // Each customer gets at least one line when there are at least as many lines as customers;
        // otherwise some customers may get none.
        const std::vector<int> counts = spread(r, n, total, total >= n ? 1 : 0);
        Inserter ins(m_db, "cust_sp", [] {
            auto c = kLineColumns;
            c.insert(c.begin(), "psid");
            return c;
        }());
        m_lines.reserve(size_t(total));
        for (int c = 0; c < n; ++c) {
            Customer &cust = m_customers[size_t(c)];
            for (int k = 0; k < counts[size_t(c)]; ++k) {
                size_t product;
                // A customer that owns products takes one of its own about half the time, and
                // otherwise takes a general product.
                if (!cust.products.empty() && r.chance(0.5))
                    product = cust.products[size_t(r.below(int(cust.products.size())))];
                else
                    product = size_t(r.below(std::max(m_general, 1)));
                Line l = lineFor(r, size_t(c), product, false);
                // psid goes first because the column list puts it ahead of the shared line
                // columns.
                ins.integer(cust.psid);
                bindLine(ins, l, cust.name, m_products[product]);
                l.id = ins.row();
                cust.lines.push_back(m_lines.size());
                m_lines.push_back(std::move(l));
            }
        }
    }

    std::vector<Day> days(int *count) const
    {
        const QDate last = m_o.lastDay;
        // Covers every day from one day after lastDay minus the given years through lastDay
        // itself. A years value below 1 counts as 1, so one year gives 365 or 366 days.
        const QDate first = last.addYears(-std::max(1, m_o.years)).addDays(1);
        std::vector<Day> out;
        for (QDate d = first; d <= last; d = d.addDays(1))
            out.push_back({d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(),
                           d.toString(QStringLiteral("yyyy年MM月dd日")).toStdString(),
                           d.toString(QStringLiteral("yyyyMM")).toStdString()});
        *count = int(out.size());
        return out;
    }

    std::string status(Random &r, int age) const
    {
        // About 1.5% of notes are void at any age. age is the number of days before the last day.
        // Notes older than 90 days are mostly paid, those from 31 to 90 days are mixed, and recent
        // ones are mostly unprinted, printed or signed back.
        const double p = r.unit();
        if (p < 0.015)
            return "已作废";
        if (age > 90)
            return p < 0.85 ? "已收款" : (p < 0.95 ? "已过账" : "已签回");
        if (age > 30)
            return p < 0.3 ? "已收款" : (p < 0.65 ? "已过账" : (p < 0.95 ? "已签回" : "已打印"));
        return p < 0.2 ? "未打印" : (p < 0.6 ? "已打印" : (p < 0.9 ? "已签回" : "已过账"));
    }

    static std::string clock(int seconds)
    {
        // Turns seconds since midnight into hh:mm:ss; for example, 30600 gives 08:30:00.
        return zeroPadded(seconds / 3600, 2) + ":" + zeroPadded(seconds / 60 % 60, 2) + ":" +
               zeroPadded(seconds % 60, 2);
    }

    void makeNotes()
    {
        Random r = stream(5);
        const long long notes = m_o.size.notes;
        std::vector<size_t> active;
        // Only customers that have list lines can receive notes, because note lines are taken from
        // the customer's list.
        for (size_t i = 0; i < m_customers.size(); ++i)
            if (!m_customers[i].lines.empty())
                active.push_back(i);
        if (notes <= 0 || active.empty())
            return;

        // A few studios bring most of the work: weights fall off with a random rank.
        std::vector<double> cumulative(active.size());
        {
            std::vector<int> rank(active.size());
            for (size_t i = 0; i < rank.size(); ++i)
                rank[i] = int(i);
            for (size_t i = rank.size() - 1; i > 0; --i)
                std::swap(rank[i], rank[size_t(r.below(int(i) + 1))]);
            double sum = 0;
            for (size_t i = 0; i < active.size(); ++i) {
                // Weights fall with the shuffled rank. Rank 0 weighs about 0.235 and rank 95 about
                // 0.016, so the busiest customer is chosen roughly 15 times as often as that one.
                sum += 1.0 / std::pow(rank[i] + 5.0, 0.9);
                cumulative[i] = sum;
            }
        }
        const std::vector<int> lineCounts = spread(r, int(notes), m_o.size.noteLines, 1);
        int dayCount = 0;
        const std::vector<Day> calendar = days(&dayCount);
        std::vector<int> perDay(size_t(dayCount), 0);
        // Notes are spread evenly over the calendar by index. With 1000 notes over 1095 days, note
        // 500 lands on day 547, and some days get no notes.
        for (long long i = 0; i < notes; ++i)
            ++perDay[size_t(i * dayCount / notes)];

        Inserter head(m_db, "shd",
                      {"送货单号", "日期",     "日期2",    "客户名称", "客户编号", "送货地址",
                       "联系电话", "送货车牌", "开单人员", "发货方式", "收款方式", "业务员",
                       "备注",     "预存金额", "总金额",   "大写金额", "状态",     "录入人员",
                       "录入时间", "签回人员", "签回时间", "采购单号"});
        Inserter body(m_db, "shdsp", [] {
            auto c = kLineColumns;
            c.insert(c.begin(), {"id", "送货单号"});
            return c;
        }());
        std::string prefix;
        int counter = 0;
        int previousDay = -1;
        int withinDay = 0;
        std::vector<Line> lines;
        for (long long i = 0; i < notes; ++i) {
            const int day = int(i * dayCount / notes);
            withinDay = day == previousDay ? withinDay + 1 : 0;
            previousDay = day;
            const Day &d = calendar[size_t(day)];
            // Numbering restarts every month, so each number is the month prefix followed by a
            // four-digit counter starting at 0001.
            if (d.prefix != prefix) {
                prefix = d.prefix;
                counter = 0;
            }
            const std::string number = prefix + zeroPadded(++counter, 4);
            // Picks a customer by inverse weighting with upper_bound. The modulo maps the end
            // position, reached only if pickAt equals the final sum, back into range.
            const double pickAt = r.unit() * cumulative.back();
            const size_t ci =
                active[size_t(std::upper_bound(cumulative.begin(), cumulative.end(), pickAt) -
                              cumulative.begin()) %
                       active.size()];
            const Customer &c = m_customers[ci];

            // The note carries lines of the customer's list, with this delivery's quantities.
            lines.clear();
            const int k = lineCounts[size_t(i)];
            // Lines are taken one after another from a random start, wrapping around the list, so
            // a note longer than the list repeats lines.
            const int start = r.below(int(c.lines.size()));
            double total = 0;
            for (int j = 0; j < k; ++j) {
                const Line &listed = m_lines[c.lines[size_t((start + j) % int(c.lines.size()))]];
                Line l = lineFor(r, ci, listed.product, true);
                // A note line keeps its list line's id, while its quantities and fees come fresh
                // from lineFor.
                l.id = listed.id;
                total += l.amount;
                lines.push_back(std::move(l));
            }

            const int age = dayCount - 1 - day;
            const std::string state = status(r, age);
            // Entry times spread across the day by the note's place within that day, from 08:30 up
            // to about 19:30, plus up to 59 seconds.
            const int entered = 8 * 3600 + 1800 +
                                withinDay * (11 * 3600) / std::max(1, perDay[size_t(day)]) +
                                r.below(60);
            const bool signedBack = state == "已签回" || state == "已过账" || state == "已收款";
            head.text(number).text(d.text).text(d.iso).text(c.name).text(c.code);
            head.text(c.address).text(c.phone).text(c.plate);
            head.text(r.chance(0.9) ? c.issuer : r.pick(m_issuers));
            head.text(c.shipping).text(c.payment).text(c.sales);
            head.textOrNull(r.chance(0.06) ? r.pick(noteRemarks()) : std::string());
            head.number(c.prepaid).number(total).text("人民币" + amountCapitals(total));
            head.text(state).text(r.chance(0.3) ? "A" : "B").text(d.iso + " " + clock(entered));
            if (signedBack) {
                // The signing date falls up to 3 days after the note but never past the last day,
                // with a time from 09:00 to before 19:00. Notes that are not signed back get Null
                // for both fields.
                const int later = std::min(dayCount - 1, day + r.between(0, 3));
                const int at = 9 * 3600 + r.below(10 * 3600);
                head.text(r.pick(m_signers)).text(calendar[size_t(later)].iso + " " + clock(at));
            } else {
                head.null().null();
            }
            head.textOrNull(r.chance(0.05) ? "CG" + prefix + zeroPadded(r.between(1, 9999), 4)
                                           : std::string());
            head.row();
            for (const Line &l : lines) {
                body.integer(l.id).text(number);
                bindLine(body, l, c.name, m_products[l.product]);
                body.row();
            }
            m_noteLineCount += qint64(lines.size());
            ++m_noteCount;
        }
        // The counter goes on from the last note, as after a day of issuing.
        m_store.exec(QStringLiteral("update djno set 送货单日期=:p, 送货单号=:n"),
                     {{QStringLiteral("p"), QString::fromStdString(prefix)},
                      {QStringLiteral("n"), counter + 1}});
    }

    void makeCompany()
    {
        // Each insert happens only when the table holds no such row yet. The standard page count
        // stored here is the same constant that compute uses for the extra page fee.
        if (m_store.scalar(QStringLiteral("select count(*) from bbmc")).toInt() == 0)
            m_store.exec(QStringLiteral("insert into bbmc(报表名称) values('送货单')"));
        if (m_store.scalar(QStringLiteral("select count(*) from 销货单位 where 本公司=1")).toInt() == 0)
            m_store.exec(
                QStringLiteral(
                    "insert into 销货单位(中文名称,英文名称,中文简称,公司地址,公司电话,公司传真,"
                    "手机,经营范围,默认格式,月天格式,是否删除,是否按客户选择,是否自动追加,标准P数,本公司) "
                    "values('星河影像制作中心','Xinghe Imaging Lab','星河影像',"
                    "'广州市天河区体育西路101号','020-87654321','020-87654322','13800138000',"
                    "'相册制作、照片冲印、相框装裱','送货单','每月从1开始',0,0,0,:p,1)"),
                {{QStringLiteral("p"), kStandardPages}});
    }

    // One purchase line held in memory, so that a later correction can copy it.
    struct PurchaseLine {
        size_t product = 0;
        double quantity = 0;
        double price = 0;
        std::optional<double> discount;
    };

    // Purchase notes over the same days as the delivery notes, from a few suppliers into a few
    // warehouses. Older notes are posted; about one in ten is a correction of an earlier posted
    // note of its supplier with negative quantities. The products' stock takes every posted line.
    void makePurchases()
    {
        Random r = stream(6);
        const long long notes = m_o.size.purchaseNotes;
        if (notes <= 0 || m_products.empty())
            return;
        std::vector<std::string> suppliers;
        static const std::vector<std::string> trades = {"相纸", "相册材料", "相框", "影像耗材",
                                                        "包装材料", "水晶制品", "皮具"};
        static const std::vector<std::string> kinds = {"有限公司", "贸易行", "制品厂"};
        std::unordered_set<std::string> used;
        // Fourteen suppliers with distinct names.
        for (int i = 0; i < 14; ++i)
            suppliers.push_back(uniqueName(used, [&] {
                return r.pick(cities()) + r.pick(trades) + r.pick(kinds);
            }));
        static const std::vector<std::string> warehouses = {"一号仓", "二号仓", "材料仓",
                                                            "成品仓"};
        const std::vector<int> lineCounts = spread(r, int(notes), m_o.size.purchaseLines, 1);
        int dayCount = 0;
        const std::vector<Day> calendar = days(&dayCount);
        Inserter head(m_db, "purm", {"单据编号", "日期", "供应商", "仓库名称", "工号", "状态"});
        Inserter body(m_db, "purd", {"单据编号", "商品编号", "名称", "规格型号", "类别", "产地",
                                     "单位", "数量", "进价", "折扣", "金额", "备注"});
        std::vector<double> posted(m_products.size(), 0.0);
        // The recent posted notes a correction may take back.
        std::vector<std::pair<size_t, std::vector<PurchaseLine>>> recent;
        std::string prefix;
        int counter = 0;
        std::vector<PurchaseLine> lines;
        for (long long i = 0; i < notes; ++i) {
            // Purchase notes are spread over the same calendar as delivery notes, with their own
            // monthly JH counter.
            const int day = int(i * dayCount / notes);
            const Day &d = calendar[size_t(day)];
            if (d.prefix != prefix) {
                prefix = d.prefix;
                counter = 0;
            }
            const std::string number = "JH" + prefix + zeroPadded(++counter, 4);
            const int k = lineCounts[size_t(i)];
            const int age = dayCount - 1 - day;
            lines.clear();
            size_t supplier = size_t(r.below(int(suppliers.size())));
            // A correction is possible only once some posted note has been remembered. It copies
            // that note's supplier and lines, cycling through them when k is larger. Each quantity
            // becomes minus 10–50% of the original, at least 1; a quantity of 30 with a draw of
            // 0.5 becomes floor(30*0.3), which is -9.
            const bool correction = !recent.empty() && r.chance(0.1);
            if (correction) {
                const auto &[from, taken] = recent[size_t(r.below(int(recent.size())))];
                supplier = from;
                for (int j = 0; j < k; ++j) {
                    PurchaseLine l = taken[size_t(j) % taken.size()];
                    l.quantity = -std::max(1.0, std::floor(l.quantity * (0.1 + 0.4 * r.unit())));
                    lines.push_back(l);
                }
            } else {
                for (int j = 0; j < k; ++j) {
                    PurchaseLine l;
                    l.product = size_t(r.below(std::max(m_general, 1)));
                    l.quantity = double(r.between(1, 10) * (r.chance(0.3) ? 10 : 1));
                    l.price = cents(m_products[l.product].makeFee * 0.45);
                    if (r.chance(0.15))
                        l.discount = r.chance(0.5) ? 90.0 : 95.0;
                    lines.push_back(l);
                }
            }
            // This reads as (correction || age > 7) ? 0.97 : 0.5. Corrections and notes older than
            // a week are nearly always posted, while recent notes are posted half the time.
            const bool isPosted = correction || age > 7 ? r.chance(0.97) : r.chance(0.5);
            head.text(number).text(d.iso).text(suppliers[supplier]);
            // The warehouse is fixed by the supplier's index, so a supplier always delivers to the
            // same one.
            head.text(warehouses[supplier % warehouses.size()]).text(r.chance(0.6) ? "A" : "B");
            // An unposted note gets Null status, because textOrNull stores the empty text as Null.
            head.textOrNull(isPosted ? "已过账" : "");
            head.row();
            for (const PurchaseLine &l : lines) {
                const Product &p = m_products[l.product];
                const double amount =
                    cents(l.quantity * l.price * (l.discount ? *l.discount / 100.0 : 1.0));
                body.text(number).text(p.code).text(p.name).text(p.model).text(p.category);
                body.text(p.origin).text(p.unit).number(l.quantity).number(l.price);
                body.number(l.discount).number(amount);
                body.textOrNull(correction ? "冲帐" : (r.chance(0.03) ? "急用" : ""));
                body.row();
                // Only posted lines count toward stock, and corrections subtract.
                if (isPosted)
                    posted[l.product] += l.quantity;
            }
            // Only posted original notes can later be corrected. The list keeps the 200 newest and
            // drops the oldest.
            if (isPosted && !correction) {
                recent.emplace_back(supplier, lines);
                if (recent.size() > 200)
                    recent.erase(recent.begin());
            }
            m_purchaseLineCount += qint64(lines.size());
            ++m_purchaseCount;
        }
        {
            sqlite3_stmt *st = nullptr;
            const char *sql = "update sp set 库存=coalesce(库存,0)+? where 编号=?";
            if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::fromUtf8(sql));
            for (size_t i = 0; i < posted.size(); ++i) {
                if (posted[i] == 0)
                    continue;
                sqlite3_bind_double(st, 1, posted[i]);
                // The product at index i has 编号 i+1, as written in makeProducts. Products with a
                // net of zero are skipped.
                sqlite3_bind_int64(st, 2, qint64(i + 1));
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        // Stores the month prefix and counter of the last purchase note.
        m_store.exec(QStringLiteral("update djno set 进仓单日期=:p, 进仓单号=:n"),
                     {{QStringLiteral("p"), QString::fromStdString(prefix)},
                      {QStringLiteral("n"), counter}});
    }

    // Limits on part of the catalogue only, around each product's stock, so that both alarm
    // lists hold some products; the others have no limits.
    void makeStockLimits()
    {
        Random r = stream(7);
        if (m_products.empty())
            return;
        const SqlRows stock = m_store.select(QStringLiteral("select 编号, 库存 from sp"));
        sqlite3_stmt *st = nullptr;
        const char *sql = "update sp set 库存下限=?, 库存上限=? where 编号=?";
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::fromUtf8(sql));
        for (size_t i = 0; i < stock.rows.size(); ++i) {
            const double s = stock.value(i, QStringLiteral("库存")).toDouble();
            // Three products in five get no limits. For the others, stock 100 with a draw of 0.5
            // gives a lower limit of 85. The upper limit is at least lower plus 10, for example
            // 125 from a draw of 0.2, and is left Null one time in five.
            if (r.chance(0.6)) {
                sqlite3_bind_null(st, 1);
                sqlite3_bind_null(st, 2);
            } else {
                const double lower = std::round(std::max(5.0, s * (0.5 + 0.7 * r.unit())));
                const double upper = std::round(std::max(lower + 10, s * (0.95 + 1.5 * r.unit())));
                sqlite3_bind_double(st, 1, lower);
                if (r.chance(0.8))
                    sqlite3_bind_double(st, 2, upper);
                else
                    sqlite3_bind_null(st, 2);
            }
            sqlite3_bind_int64(st, 3, stock.value(i, QStringLiteral("编号")).toLongLong());
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }

    // A reference, so the options must outlive the Generator; fill keeps them in its own member
    // for the whole run.
    const SeedOptions &m_o;
    DataStore &m_store;
    sqlite3 *m_db;
    std::vector<std::string> m_plates, m_sales, m_issuers, m_signers;
    std::vector<Customer> m_customers;
    std::vector<Product> m_products;
    std::vector<Line> m_lines;
    int m_general = 0; // the first products are the common catalogue, the rest per customer
    qint64 m_noteCount = 0;
    qint64 m_noteLineCount = 0;
    qint64 m_purchaseCount = 0;
    qint64 m_purchaseLineCount = 0;
};

} // namespace

SeedGenerator::SeedGenerator(const SeedOptions &options) : m_options(options) {}

// Returns the first problem found, or an empty string when the options can be used. The checks
// compare the counts with one another, so one count may depend on another being nonzero.
QString SeedGenerator::check() const
{
    const SeedSize &s = m_options.size;
    if (s.customers < 0 || s.products < 0 || s.listLines < 0 || s.notes < 0 || s.noteLines < 0 ||
        s.buyers < 0 || s.invoices < 0)
        return QStringLiteral("Counts cannot be negative.");
    // Notes draw their lines from the delivery lists, so lists, customers and products must all
    // exist.
    if (s.notes > 0 && (s.customers == 0 || s.products == 0 || s.listLines == 0))
        return QStringLiteral("Notes need customers, products and delivery-list lines.");
    if (s.listLines > 0 && (s.customers == 0 || s.products == 0))
        return QStringLiteral("Delivery-list lines need customers and products.");
    if (s.noteLines < s.notes)
        return QStringLiteral("Every note needs at least one line.");
    if (s.notes == 0 && s.noteLines > 0)
        return QStringLiteral("Note lines need notes.");
    if (s.purchaseNotes < 0 || s.purchaseLines < s.purchaseNotes)
        return QStringLiteral("Every purchase note needs at least one line.");
    if (s.purchaseNotes > 0 && s.products == 0)
        return QStringLiteral("Purchase notes need products.");
    if (s.invoices > 0 && s.buyers == 0)
        return QStringLiteral("Invoices need buyer units.");
    // A last day that failed to parse shows up here as an invalid date.
    if (!m_options.lastDay.isValid() || m_options.years < 1)
        return QStringLiteral("The date span is not valid.");
    return {};
}

SeedResult SeedGenerator::fill(const QString &folder, bool replace)
{
    // Checked again so that a caller which skips check() still cannot fill with bad counts.
    const QString problem = check();
    if (!problem.isEmpty())
        throw DbError(problem, QString());
    QElapsedTimer timer;
    timer.start();
    const QString file = QDir(folder).filePath(DataStore::databaseFileName());
    if (QFile::exists(file)) {
        if (!replace)
            throw DbError(QStringLiteral("The folder already holds a database."), file);
        // The WAL and shared-memory files are removed together with the main file, so stale log
        // data cannot be applied to the new database.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);
    }
    SeedResult result;
    {
        DataStore store(folder);
        // A fresh file has nothing to protect: no write-ahead log and no syncing while loading,
        // and a cache large enough for the indexes being built.
        store.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        store.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        // A negative cache size is in KiB, so this asks for 256 MiB.
        store.exec(QStringLiteral("PRAGMA cache_size=-262144"));
        // Every insert of the run goes into this single transaction, committed only after run
        // returns.
        Transaction tx(store, true);
        Generator g(m_options, store);
        result = g.run();
        tx.commit();
        // After loading, the file is put back into WAL mode with normal syncing for everyday use.
        store.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        store.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    // The time measured includes closing the store at the end of the block above.
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

} // namespace zentavo
