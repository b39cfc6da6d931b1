/*
 * Fills the invoice tables of a SQLite store with made-up but consistent data. Buyer units go into
 * 购货单位 first and are kept in memory, so each invoice head can copy one buyer's name, tax number,
 * address and bank. Each invoice's lines are built before its head, because the head stores their
 * rounded total. The head's new rowid then becomes the cid that ties every detail row to it. All
 * inserts go through the small Insert wrapper, which throws DbError on the first failing
 * statement.
 */
#include "invoiceseed.h"

#include "core/amounttext.h"
#include "data/datastore.h"
#include "invoice/invoicebook.h"

#include <sqlite3.h>
#include <string>
#include <vector>

namespace zentavo {

using namespace seedwords;

namespace {

// One prepared insert bound by position.
class Insert {
public:
    Insert(sqlite3 *db, const char *sql) : m_db(db), m_sql(sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            fail();
    }
    ~Insert() { sqlite3_finalize(m_st); }
    // Positions start at 1 as SQLite requires, since m_pos is incremented before binding.
    // SQLITE_TRANSIENT makes SQLite keep its own copy, which the QString overload needs because
    // its std::string is a temporary.
    Insert &text(const std::string &s) {
        sqlite3_bind_text(m_st, ++m_pos, s.data(), int(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert &text(const QString &s) { return text(s.toStdString()); }
    Insert &number(double d) {
        sqlite3_bind_double(m_st, ++m_pos, d);
        return *this;
    }
    // Resetting and zeroing m_pos lets the same prepared statement be bound again from the first
    // placeholder for the next row.
    qint64 row() {
        if (sqlite3_step(m_st) != SQLITE_DONE)
            fail();
        sqlite3_reset(m_st);
        m_pos = 0;
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    [[noreturn]] void fail() {
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::fromUtf8(m_sql));
    }
    sqlite3 *m_db;
    const char *m_sql;
    sqlite3_stmt *m_st = nullptr;
    int m_pos = 0;
};

std::string digits(Random &r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char('0' + r.below(10));
    return s;
}

const std::vector<std::string> &banks() {
    static const std::vector<std::string> v = {"工商银行", "建设银行", "农业银行", "中国银行",
                                               "招商银行", "交通银行", "广发银行"};
    return v;
}

} // namespace

InvoiceSeedResult seedInvoices(DataStore &store, Random r, int buyers, int invoices,
                               const QDate &lastDay, int years) {
    InvoiceSeedResult result;
    sqlite3 *db = store.handle();
    struct Unit {
        std::string name, tax, address, bank;
    };
    std::vector<Unit> units;
    {
        Insert ins(db, "insert into 购货单位(单位名称,纳税人识别号,地址电话,开户行及帐号) "
                       "values(?,?,?,?)");
        for (int i = 0; i < buyers; ++i) {
            Unit u;
            // From the 101st buyer on, the index is appended to the name.
            u.name = r.pick(cities()).substr(0, 6) + r.pick(studioWords()) + r.pick(studioWords()) +
                     r.pick(studioKinds()) + "有限公司" + (i >= 100 ? std::to_string(i) : "");
            u.tax = "44" + digits(r, 13);
            u.address = r.pick(cities()) + r.pick(districts()) + "区" + r.pick(roads()) +
                        std::to_string(r.between(1, 999)) + "号 " + phone(r);
            u.bank = r.pick(banks()) + r.pick(districts()) + "支行 " + digits(r, 19);
            ins.text(u.name).text(u.tax).text(u.address).text(u.bank).row();
            units.push_back(std::move(u));
        }
    }
    result.buyers = qint64(units.size());
    // With no buyers there is nobody to bill, so only the buyer count is reported.
    if (units.empty() || invoices <= 0)
        return result;

    const SqlRows company = store.select(
        QStringLiteral("select 中文名称, 公司地址, 公司电话 from 销货单位 where 本公司=1"));
    // Without a row marked 本公司=1, a fixed seller name and an empty address are used.
    const std::string seller =
        company.rows.empty() ? "星河影像制作中心" : company.rows[0][0].toString().toStdString();
    const std::string sellerAddress =
        company.rows.empty()
            ? ""
            : (company.rows[0][1].toString() + QLatin1Char(' ') + company.rows[0][2].toString())
                  .toStdString();
    const std::string sellerTax = "44" + digits(r, 13);
    const std::string sellerBank = "工商银行天河支行 " + digits(r, 19);
    std::vector<std::string> payees;
    for (int i = 0; i < 6; ++i)
        payees.push_back(personName(r));

    Insert head(db,
                "insert into title(发票号码,开票日期,购货单位名称,购货纳税人识别号,购货单位地址,"
                "购货单位银行,销货单位名称,销货纳税人识别号,销货单位地址,销货单位银行,收款人,"
                "备注,小写金额,大写金额,是否收款,密码1,密码2,密码3,密码4,密码5) "
                "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert line(db, "insert into detail(cid,货物应税名称,规格型号,单位,数量,单价,金额,税率,税额,"
                    "其它4) values(?,?,?,?,?,?,?,?,?,?)");
    // years is raised to at least 1. For one year, first is the day after lastDay's date a year
    // earlier, and span counts both ends.
    const QDate first = lastDay.addYears(-std::max(years, 1)).addDays(1);
    const qint64 span = first.daysTo(lastDay) + 1;
    // The existing max(cid) is passed to cipherLines for the first invoice; each later invoice
    // gets the previous head's rowid.
    qint64 cid =
        store.scalar(QStringLiteral("select coalesce(max(cid),0) from title")).toLongLong();
    for (int i = 0; i < invoices; ++i) {
        // Lines first: the head carries their totals.
        struct Line {
            std::string name, model, unit;
            double qty, price, amount, tax, taxInclusive;
        };
        std::vector<Line> lines(size_t(r.between(1, 12)));
        double sum = 0;
        for (Line &l : lines) {
            const Material &m = r.pick(materials());
            const Form &f = r.pick(forms());
            l.name = m.text + f.text;
            l.model = r.pick(sizes()).text;
            l.unit = f.unit;
            l.qty = r.between(1, 50);
            // Prices run from 5.00 to 500.00 in whole cents; tax is 17% of the rounded amount,
            // e.g. 100.00 gives 17.00.
            l.taxInclusive = r.between(500, 50000) / 100.0;
            l.price = InvoiceBook::unitPrice(l.taxInclusive);
            l.amount = InvoiceBook::cents(l.qty * l.price);
            l.tax = InvoiceBook::cents(l.amount * 0.17);
            sum += l.amount + l.tax;
        }
        const double total = InvoiceBook::cents(sum);
        const Unit &u = r.pick(units);
        // Days spread evenly and never decrease: span 365 with 1000 invoices puts invoice 500 on
        // day 182 after first.
        const QDate day = first.addDays(span * i / invoices);
        const QStringList cipher = InvoiceBook::cipherLines(cid);
        head.text(zeroPadded(100001 + i, 8)).text(day.toString(Qt::ISODate));
        head.text(u.name).text(u.tax).text(u.address).text(u.bank);
        head.text(seller).text(sellerTax).text(sellerAddress).text(sellerBank);
        head.text(r.pick(payees)).text(r.chance(0.1) ? std::string("月结") : std::string(" "));
        // Every third invoice, counting from the first, is marked as paid.
        head.number(total).text(AmountToCapitals(total)).number(i % 3 == 0 ? 1 : 0);
        // The insert names five 密码 columns. The cipher lines and the version bound after them must
        // fill exactly those, since positions only count up.
        for (const QString &c : cipher)
            head.text(c);
        head.text(InvoiceBook::cipherVersion());
        cid = head.row();
        for (const Line &l : lines) {
            // Each detail row carries the cid of the head just inserted, with tax rate 17.
            line.number(double(cid)).text(l.name).text(l.model).text(l.unit).number(l.qty);
            line.number(l.price).number(l.amount).number(17).number(l.tax).number(l.taxInclusive);
            line.row();
        }
        result.invoiceLines += qint64(lines.size());
        ++result.invoices;
    }
    return result;
}

} // namespace zentavo
