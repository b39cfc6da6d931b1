/*
 * Serves a customer's delivery list: pick lists of specifications and sizes, catalogue prices for
 * the current line, quick entry of a product, and deleting a customer's lines. Catalogue queries
 * read table sp and list lines live in cust_sp. m_lines is the shown list: fillPrices and
 * clearSize edit its current row, while quickEntry and deleteAll write through the store and then
 * reopen it. byCustomer is asked on every query, so switching it takes effect at once; when it is
 * true, catalogue queries are narrowed to rows whose 名称 equals the customer name.
 */
#include "delivery/deliverylist.h"

#include "core/linecolumns.h"
#include "core/amounttext.h"
#include "data/dataset.h"
#include "delivery/feerules.h"

namespace zentavo {

namespace {
// Reads each row's first column. specifications passes keepEmpty true and keeps empty values; the
// size lists pass false and drop them.
QStringList pickList(const SqlRows &rows, bool keepEmpty)
{
    QStringList out;
    for (const auto &r : rows.rows) {
        const QString v = r[0].toString();
        if (keepEmpty || !v.isEmpty())
            out << v;
    }
    return out;
}
} // namespace

DeliveryList::DeliveryList(DataStore &store, DataSet &lines, std::function<int()> standardPages,
                           std::function<bool()> byCustomer)
    : m_store(store), m_lines(lines), m_standardPages(std::move(standardPages)),
      m_byCustomer(std::move(byCustomer))
{
}

QStringList DeliveryList::specifications(const QString &customerName) const
{
    // (1=1) lets the optional customer condition be appended with a plain and.
    QString sql = QStringLiteral("select distinct 规格型号 from sp\nwhere (1=1)");
    SqlParams p;
    // An empty customer name leaves this list unfiltered, while sizesForButton filters by the name
    // even when it is empty.
    if (m_byCustomer() && !customerName.isEmpty()) {
        sql += QStringLiteral("\n and (名称=:kh)");
        p[QStringLiteral("kh")] = customerName;
    }
    sql += QStringLiteral("\n order by 规格型号 collate zh");
    return pickList(m_store.select(sql, p), true);
}

QStringList DeliveryList::sizesFor(const QString &productModel) const
{
    QStringList out = pickList(m_store.select(QStringLiteral("select distinct 出片尺寸 from sp where 规格型号=:xh"),
                                              {{QStringLiteral("xh"), productModel}}),
                               false);
    // When no sizes are found, a single-space entry is returned instead of an empty list.
    return out.isEmpty() ? QStringList{QStringLiteral(" ")} : out;
}

QStringList DeliveryList::sizesForButton(const QString &productModel, const QString &customerName) const
{
    QString sql = QStringLiteral("select distinct 出片尺寸 from sp where (规格型号=:xh)");
    SqlParams p{{QStringLiteral("xh"), productModel}};
    if (m_byCustomer()) {
        sql += QStringLiteral(" and (名称=:mc)");
        p[QStringLiteral("mc")] = customerName;
    }
    QStringList out = pickList(m_store.select(sql, p), false);
    return out.isEmpty() ? QStringList{QStringLiteral(" ")} : out;
}

void DeliveryList::fillPrices(const QString &customerName)
{
    // With no current line there is nothing to price.
    if (m_lines.currentRow() < 0)
        return;
    // The catalogue row is matched on the line's 规格型号 and its 类别, the column that quickEntry fills
    // from 出片尺寸; limit 1 takes the first match.
    QString sql = QStringLiteral(
        "select 商品编号,出片单价,加P单价,出片费,制作费,设计费 from sp where ((规格型号=:xh) AND (出片尺寸=:cc))");
    SqlParams p{{QStringLiteral("xh"), m_lines.value(QStringLiteral("规格型号"))},
                {QStringLiteral("cc"), m_lines.value(QStringLiteral("类别"))}};
    if (m_byCustomer()) {
        sql += QStringLiteral(" and (名称=:mc)");
        p[QStringLiteral("mc")] = customerName;
    }
    sql += QStringLiteral(" limit 1");
    const SqlRows r = m_store.select(sql, p);
    // Without a catalogue row the line stays untouched and is not put into edit state.
    if (r.rows.empty())
        return;
    m_lines.edit();
    // Pairs of catalogue column and line column; the line leaves the edit state unposted here.
    const std::pair<const char *, const char *> copies[] = {
        {"商品编号", "商品编号"},       {"出片单价", "出片单价"},
        {"加P单价", linecol::ExtraPagePrice}, {"出片费", linecol::OutputFee},
        {"制作费", linecol::MakingFee},       {"设计费", linecol::DesignFee}};
    for (const auto &[from, to] : copies) {
        const QVariant v = r.value(0, QString::fromUtf8(from));
        // Null catalogue values are skipped, so they keep the line's current value instead of
        // clearing it.
        if (!v.isNull())
            m_lines.setValue(QString::fromUtf8(to), v);
    }
}

void DeliveryList::clearSize()
{
    if (m_lines.currentRow() < 0)
        return;
    // The size and its three fees are reset to empty and 0.0; 加P单价 and 商品编号 keep their values, and
    // the line is not posted.
    m_lines.edit();
    m_lines.setValue(QStringLiteral("类别"), QString());
    m_lines.setValue(QString::fromUtf8(linecol::OutputFee), 0.0);
    m_lines.setValue(QString::fromUtf8(linecol::MakingFee), 0.0);
    m_lines.setValue(QString::fromUtf8(linecol::DesignFee), 0.0);
}

QString DeliveryList::productFilterSql()
{
    // Each of the six columns is matched with LIKE, using backslash as escape, so a row matches
    // when any one column does.
    return QStringLiteral(
        "select * from sp\nwhere (商品编号 like :dbh escape '\\')  or (名称 like :dmc escape '\\') or "
        "(规格型号 like :dggxh escape '\\') or (类别 like :dlb escape '\\') or "
        "(拼音码 like :dpym escape '\\') or (五笔码 like :dwbm escape '\\')");
}

QVariantMap DeliveryList::productFilterParams(const QString &t)
{
    // The same pattern fills all six placeholders; their names must match those in
    // productFilterSql.
    const QString p = DataStore::likePattern(t);
    QVariantMap m;
    for (const char *n : {"dbh", "dmc", "dggxh", "dlb", "dpym", "dwbm"})
        m[QString::fromLatin1(n)] = p;
    return m;
}

void DeliveryList::addOrRaise(const QString &code, const QString &customerName, qint64 psid,
                              const std::function<void(DataSet &)> &fillNew)
{
    // The line is worked on through its own data set so that the fee rules run as on the grid.
    DataSet line(m_store, QStringLiteral("select * from cust_sp where id=:id"));
    FeeRules rules(line, m_standardPages);
    // An existing line is found by trimmed product code and trimmed customer name; among
    // duplicates the lowest id is raised.
    const QVariant id = m_store.scalar(
        QStringLiteral("select id from cust_sp where trim(商品编号)=:sbh and trim(客户名称)=:kfmc order by id limit 1"),
        {{QStringLiteral("sbh"), code.trimmed()}, {QStringLiteral("kfmc"), customerName.trimmed()}});
    // -1 is bound when no line was found, and the set is then appended to.
    line.setParam(QStringLiteral("id"), id.isNull() ? QVariant(-1) : id);
    line.open();
    if (id.isNull()) {
        line.append();
        line.setValue(QStringLiteral("psid"), psid);
        line.setValue(QStringLiteral("客户名称"), customerName);
        // fillNew runs after psid and name are set; any 数量 it sets is then replaced by 1.
        fillNew(line);
        line.setValue(QStringLiteral("数量"), 1.0);
    } else {
        // An existing line's quantity rises by one, e.g. from 3 to 4.
        line.setValue(QStringLiteral("数量"), line.number(QStringLiteral("数量")) + 1.0);
    }
    // post writes only this one-line set; the shown list sees the change after the caller reopens
    // m_lines.
    line.post();
}

DeliveryList::Entry DeliveryList::quickEntry(const QString &t, qint64 psid, const QString &customerName)
{
    // There is no customer only when both psid and name are missing.
    if (psid == 0 && customerName.isEmpty())
        return Entry::NoCustomer;
    QString sql = productFilterSql();
    // Two rows are enough to tell none, one and several matches apart.
    const SqlRows found = m_store.select(sql + QStringLiteral(" limit 2"), productFilterParams(t));
    if (found.rows.size() > 1)
        return Entry::Several;
    // Computed before addOrRaise writes, so Added and Raised can be told apart. It picks the code
    // the same way as below: the typed text when nothing matched, otherwise the match's 商品编号.
    const bool existed = [&] {
        const QString code = found.rows.empty() ? t : found.value(0, QStringLiteral("商品编号")).toString();
        return !m_store.scalar(QStringLiteral("select 1 from cust_sp where trim(商品编号)=:sbh and trim(客户名称)=:kfmc limit 1"),
                               {{QStringLiteral("sbh"), code.trimmed()}, {QStringLiteral("kfmc"), customerName.trimmed()}})
                    .isNull();
    }();
    if (found.rows.empty()) {
        // With no catalogue match, the typed text itself becomes the new line's product code.
        addOrRaise(t, customerName, psid, [&](DataSet &line) { line.setValue(QStringLiteral("商品编号"), t); });
    } else {
        addOrRaise(found.value(0, QStringLiteral("商品编号")).toString(), customerName, psid, [&](DataSet &line) {
            // Copied from the single match, with 出片尺寸 going to the line's 类别; unlike fillPrices,
            // null values are copied too.
            const std::pair<const char *, const char *> copies[] = {
                {"商品编号", "商品编号"}, {"出片尺寸", "类别"}, {"名称", "名称"}, {"规格型号", "规格型号"},
                {"制作费", linecol::MakingFee}, {"出片费", linecol::OutputFee},
                {"设计费", linecol::DesignFee}, {"备注", "备注"}};
            for (const auto &[from, to] : copies)
                line.setValue(QString::fromUtf8(to), found.value(0, QString::fromUtf8(from)));
        });
    }
    // Reopening shows the line that was written through the separate data set.
    m_lines.reopen();
    return existed ? Entry::Raised : Entry::Added;
}

void DeliveryList::deleteAll(const QString &customerName)
{
    // Only lines whose untrimmed 客户名称 equals the name exactly are deleted; the list is then read
    // again.
    m_store.exec(QStringLiteral("delete from cust_sp\nwhere 客户名称 =:Ckh"), {{QStringLiteral("Ckh"), customerName}});
    m_lines.reopen();
}

QString DeliveryList::amountText(double sum)
{
    // Cents first, halves to even, as the stored note's total: the strip, the stored note
    // and the print read the same capitals.
    return QStringLiteral("人民币") + AmountToCapitals(FeeRules::cents(sum));
}

} // namespace zentavo
