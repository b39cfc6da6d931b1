/*
 * Turns a report kind and the filter boxes into SQL text with named parameters, and opens the
 * result through linepages. build first checks the kind's required boxes with missing. For the two
 * statement kinds it then delegates to statement; for a summary it assembles the kKinds row's
 * select, FROM, WHERE (1=1), the filter lines and the group. Statement queries also carry keySql
 * for reading rows on demand. Summaries also carry engineSql, which reads per-note sums from
 * shd_sums instead of every line, and open prefers it whenever it is set.
 */
#include "reports/deliverystatistics.h"

#include "core/datetext.h"
#include "data/dataset.h"

#include <QDate>
#include <QStringList>

namespace zentavo {

namespace {

// Starts with a space because it is appended straight after "SELECT". The same text is reused
// alone as the paged select list.
const QString kStatementColumns = QStringLiteral(
    " shd.送货单号, shd.客户名称, shd.送货车牌, shd.日期2, shd.状态, shd.业务员, shdsp.商品编号, "
    "shdsp.名称, shdsp.规格型号,shdsp.类别, shdsp.数量, shdsp.散数,shdsp.售价,shdsp.散数单价,"
    "shdsp.税额, shdsp.金额, shdsp.备注");
const QString kFrom = QStringLiteral("FROM shd LEFT JOIN shdsp ON shd.送货单号 = shdsp.送货单号 ");
// The always-true condition lets every filter line start with AND, whatever line comes first.
const QString kWhere = QStringLiteral("WHERE (1=1) ");
const QString kDateLine = QStringLiteral("  AND ((shd.日期2)>=:fd And (shd.日期2)<=:td)");
const QString kCustomerLine = QStringLiteral(" and (shd.客户名称 like :skh)");
const QString kPlateLine = QStringLiteral(" and (shd.送货车牌 like :scp)");
const QString kSalesLine = QStringLiteral(" and (shd.业务员 like :syw)");
const QString kProductLine = QStringLiteral(" and (shdsp.名称 like :shp)");

// One row per kind. The statement kinds leave required, select and group empty because statement()
// writes their SQL and missing never fails for them.
struct KindText {
    StatKind kind;
    const char *name;
    const char *required; // message when a required box is empty
    const char *select;
    const char *group;
};

const KindText kKinds[] = {
    {StatKind::Statement, "送货对账单", "", "", ""},
    {StatKind::CustomerMonth, "送货统计报表(客户、月份)", "日期和客户不能为空!",
     "SELECT shd.客户名称, Month([shd].[日期2]) AS 月份, Sum(shdsp.数量) AS 数量, "
     "Sum(shdsp.金额) AS 金额",
     "GROUP BY shd.客户名称, Month([shd].[日期2])"},
    {StatKind::Customer, "送货统计报表(客户)", "客户不能为空!",
     "SELECT shd.客户名称, \"\" as 月份, Sum(shdsp.数量) AS 数量, Sum(shdsp.金额) AS 金额",
     "GROUP BY shd.客户名称"},
    {StatKind::PlateMonth, "送货统计报表(车牌、月份)", "日期和送货车牌不能为空!",
     "SELECT shd.送货车牌 as 客户名称, Month([shd].[日期2]) AS 月份, Sum(shdsp.数量) AS 数量 "
     ",Sum(shdsp.金额) AS 金额",
     "GROUP BY shd.送货车牌, Month([shd].[日期2])"},
    {StatKind::Plate, "送货统计报表(车牌)", "送货车牌不能为空!",
     "SELECT shd.送货车牌 as 客户名称, Sum(shdsp.数量) AS 数量, Sum(shdsp.金额) AS 金额",
     "GROUP BY shd.送货车牌"},
    {StatKind::SalesMonth, "送货统计报表(业务员、月份)", "日期和业务员不能为空!",
     "SELECT shd.业务员 as 客户名称, Month([shd].[日期2]) AS 月份, Sum(shdsp.数量) AS 数量, "
     "Sum(shdsp.金额) AS 金额",
     "GROUP BY shd.业务员, Month([shd].[日期2])"},
    {StatKind::Sales, "送货统计报表(业务员)", "业务员不能为空!",
     "SELECT shd.业务员 as 客户名称, Sum(shdsp.数量) AS 数量, Sum(shdsp.金额) AS 金额",
     "GROUP BY shd.业务员"},
    {StatKind::Month, "送货统计报表(月份)", "日期不能为空!",
     "SELECT Month([shd].[日期2]) AS 月份, Sum(shdsp.数量) AS 数量, Sum(shdsp.金额) AS 金额",
     "GROUP BY Month([shd].[日期2])"},
    {StatKind::PrintOnly, "对账单", "", "", ""},
};

const KindText &textOf(StatKind kind)
{
    for (const KindText &k : kKinds)
        if (k.kind == kind)
            return k;
    // A kind not in the table falls back to the first row.
    return kKinds[0];
}

// Only the month summaries require dates, and only they ever get a date line.
bool needsDates(StatKind k) { return DeliveryStatistics::hasMonth(k); }
bool needsCustomer(StatKind k) { return k == StatKind::CustomerMonth || k == StatKind::Customer; }
bool needsPlate(StatKind k) { return k == StatKind::PlateMonth || k == StatKind::Plate; }
bool needsSales(StatKind k) { return k == StatKind::SalesMonth || k == StatKind::Sales; }

// Adds the date line with both bounds read as dates; false (and the reason) for a bound that
// is no date.
bool addDates(QStringList &lines, StatQuery &q, const StatFilter &f)
{
    const auto from = datetext::parse(f.dateFrom);
    const auto to = datetext::parse(f.dateTo);
    if (!from || !to) {
        // The from bound is checked first, so the message names the first box that fails: an
        // unreadable 从 gives "日期 从：" with its text, otherwise "到：" with the to text.
        q.error = QStringLiteral("“%1”中的“%2”不是日期，请按 年-月-日 输入，如 %3。")
                      .arg(from ? QStringLiteral("到：") : QStringLiteral("日期 从："),
                           from ? f.dateTo : f.dateFrom,
                           QDate(2010, 3, 7).toString(datetext::storedFormat()));
        return false;
    }
    lines << kDateLine;
    // Both bounds are rewritten in the stored format, so the comparison is against dates as stored
    // rather than as typed.
    q.params.insert(QStringLiteral("fd"), from->toString(datetext::storedFormat()));
    q.params.insert(QStringLiteral("td"), to->toString(datetext::storedFormat()));
    return true;
}

// The statement of every line; `print` drops the product line and lists the newest note
// first.
StatQuery statement(const StatFilter &f, bool print)
{
    StatQuery q;
    QStringList lines{QStringLiteral("SELECT") + kStatementColumns, kFrom, kWhere};
    QStringList filters;
    // Dates narrow the statement only when both boxes hold text, so a single filled bound is
    // ignored. A failed parse returns q with only error set.
    if (!f.dateFrom.isEmpty() && !f.dateTo.isEmpty() && !addDates(filters, q, f))
        return q;
    if (!f.customer.isEmpty()) {
        filters << kCustomerLine;
        q.params.insert(QStringLiteral("skh"), f.customer);
    }
    if (!print && !f.product.isEmpty()) {
        filters << kProductLine;
        q.params.insert(QStringLiteral("shp"), f.product);
    }
    lines += filters;
    const QString order = print ? QStringLiteral("order BY  shd.送货单号 desc,shdsp.id  ")
                                : QStringLiteral("order BY shdsp.送货单号,shdsp.id   ");
    lines << order;
    q.sql = lines.join(QLatin1Char('\n'));

    // The same rows by number, with what the footer adds up, read in an order the indexes
    // give without sorting: the notes without lines first (the statement orders by the line's
    // note number, which they lack), then the lines by note number and line id; the print
    // order is the notes' own, newest first, each note's lines in their order.
    const QString where = (QStringList{kWhere} + filters).join(QLatin1Char('\n'));
    if (print) {
        q.paged.keySql << QStringLiteral("SELECT ") + linepages::rowNumber() +
                              QStringLiteral(", shdsp.数量, shdsp.金额\n") + kFrom + '\n' + where +
                              QStringLiteral("\nORDER BY shd.送货单号 DESC, shd.rowid DESC, shdsp.id");
    } else {
        // With a product filter, where refers to shdsp.名称, which this shd-only query does not
        // join. A note without lines could not match it anyway, so the line-less pass is skipped.
        if (f.product.isEmpty())
            q.paged.keySql << QStringLiteral("SELECT -shd.rowid, NULL AS 数量, NULL AS 金额\nFROM shd\n") +
                                  where +
                                  QStringLiteral("\n AND NOT EXISTS (SELECT 1 FROM shdsp WHERE "
                                                 "shdsp.送货单号 = shd.送货单号)\nORDER BY "
                                                 "shd.送货单号, shd.rowid");
        q.paged.keySql << QStringLiteral("SELECT shdsp.rowid, shdsp.数量, shdsp.金额\nFROM shd INNER "
                                         "JOIN shdsp ON shd.送货单号 = shdsp.送货单号\n") +
                              where + joinpages::kHalfMark +
                              QStringLiteral("\nORDER BY shd.送货单号, shd.rowid, shdsp.id");
        // A long statement's lines are read in two halves at once, split by note number.
        q.paged.splitColumn = QStringLiteral("shd.送货单号");
    }
    q.paged.select = kStatementColumns;
    return q;
}

} // namespace

QList<StatKind> DeliveryStatistics::kinds()
{
    // PrintOnly is left out of the menus' list.
    return {StatKind::Statement, StatKind::CustomerMonth, StatKind::Customer,
            StatKind::PlateMonth, StatKind::Plate,        StatKind::SalesMonth,
            StatKind::Sales,     StatKind::Month};
}

QString DeliveryStatistics::name(StatKind kind) { return QString::fromUtf8(textOf(kind).name); }

bool DeliveryStatistics::hasMonth(StatKind k)
{
    return k == StatKind::CustomerMonth || k == StatKind::PlateMonth ||
           k == StatKind::SalesMonth || k == StatKind::Month;
}

QString DeliveryStatistics::groupTitle(StatKind k)
{
    // Plate kinds title the column 送货车牌 and salesperson kinds 业务员. Everything else falls through
    // to 客户名称, which is also the alias the plate and salesperson selects give their group.
    if (needsPlate(k))
        return QStringLiteral("送货车牌");
    if (needsSales(k))
        return QStringLiteral("业务员");
    return QStringLiteral("客户名称");
}

QString DeliveryStatistics::missing(StatKind kind, const StatFilter &f)
{
    const bool dates = !f.dateFrom.isEmpty() && !f.dateTo.isEmpty();
    bool ok = true;
    // Each requirement is ANDed into ok, so a kind with none (the statements) always passes. One
    // message covers any combination of empty boxes.
    if (needsDates(kind))
        ok = ok && dates;
    if (needsCustomer(kind))
        ok = ok && !f.customer.isEmpty();
    if (needsPlate(kind))
        ok = ok && !f.plate.isEmpty();
    if (needsSales(kind))
        ok = ok && !f.salesman.isEmpty();
    return ok ? QString() : QString::fromUtf8(textOf(kind).required);
}

StatQuery DeliveryStatistics::build(StatKind kind, const StatFilter &f)
{
    StatQuery q;
    q.error = missing(kind, f);
    if (!q.ok())
        return q;
    if (kind == StatKind::Statement)
        return statement(f, false);
    if (kind == StatKind::PrintOnly)
        return statement(f, true);
    const KindText &t = textOf(kind);
    QStringList lines{QString::fromUtf8(t.select), kFrom, kWhere};
    // Only month kinds get a date line. A date that does not parse returns here with the error set
    // and sql empty.
    if (needsDates(kind) && !addDates(lines, q, f))
        return q;
    auto pattern = [&](const QString &line, const char *param, const QString &text) {
        lines << line;
        q.params.insert(QString::fromLatin1(param), text);
    };
    // Each summary needs at most one group box, so at most one pattern line is added; Month adds
    // none.
    if (needsCustomer(kind))
        pattern(kCustomerLine, "skh", f.customer);
    else if (needsPlate(kind))
        pattern(kPlateLine, "scp", f.plate);
    else if (needsSales(kind))
        pattern(kSalesLine, "syw", f.salesman);
    lines << QString::fromUtf8(t.group);
    q.sql = lines.join(QLatin1Char('\n'));
    // A note's group and month are the note's own, so adding up its lines first gives every
    // group the same sums (a note without lines still adds nothing). The notes' sums are kept
    // beside them (shd_sums), so the engine reads one row per note, not every line.
    QStringList engine = lines;
    // Example: "Sum(shdsp.金额) AS 金额" becomes "Sum(ns.金额) AS 金额" in the select line. The group and
    // filter lines touch only shd, so they stay valid once shdsp leaves the FROM.
    for (const char *column : {"数量", "金额"}) {
        const QString c = QString::fromUtf8(column);
        engine[0].replace(QStringLiteral("Sum(shdsp.%1)").arg(c), QStringLiteral("Sum(ns.%1)").arg(c));
    }
    // Index 1 holds kFrom in every summary's lines, so this replaces only the join.
    engine[1] = QStringLiteral("FROM shd LEFT JOIN shd_sums ns ON ns.送货单号 = shd.送货单号 ");
    q.engineSql = engine.join(QLatin1Char('\n'));
    return q;
}

StatQuery DeliveryStatistics::printStatement(const StatFilter &filter)
{
    return statement(filter, true);
}

void DeliveryStatistics::open(DataSet &rows, const StatQuery &query)
{
    // Every summary gets engineSql from build, so it runs in place of sql; the statement kinds run
    // sql.
    linepages::open(rows, query.engineSql.isEmpty() ? query.sql : query.engineSql, query.params,
                    query.paged);
}

} // namespace zentavo
