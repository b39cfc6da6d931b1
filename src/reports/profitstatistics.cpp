/*
 * Builds the profit list's SQL and parameters from the filter boxes. It also builds a keySql that
 * linepages uses to number the rows and add up 数量 and 利润 while reading on demand. The key pass may
 * take the cost from a dialect lookup instead of joining sp, but the page reads still join sp
 * through moreJoins.
 */
#include "reports/profitstatistics.h"

#include "core/datetext.h"
#include "data/dataset.h"

#include <QDate>
#include <QStringList>

namespace zentavo {

namespace {

// The SELECT keyword is stripped off this line for the paged select list, so the column list must
// follow the keyword directly.
const QString kLine1 = QStringLiteral(
    "SELECT shd.日期2, shd.送货单号, shd.客户名称, shd.送货车牌, shd.业务员,shd.状态, "
    "shdsp.商品编号,");
const QString kLine2 = QStringLiteral("shdsp.名称, shdsp.数量, shdsp.售价,shdsp.折扣, sp.进价, ");
const QString kFrom = QStringLiteral(
    "FROM (shd LEFT JOIN shdsp ON shd.送货单号 = shdsp.送货单号) LEFT JOIN sp ON shdsp.商品编号 = "
    "sp.商品编号");
const QString kLinesFrom =
    QStringLiteral("FROM shd LEFT JOIN shdsp ON shd.送货单号 = shdsp.送货单号");
const QString kMoreJoins = QStringLiteral(" LEFT JOIN sp ON shdsp.商品编号 = sp.商品编号");

} // namespace

QString ProfitStatistics::profitExpression(const QString &cost)
{
    // Worked example: 数量 2, 售价 10, 折扣 90 and 进价 6 give 2*(10*0.9-6) = 6. The 100.0 keeps the
    // discount factor fractional.
    return QStringLiteral("shdsp.数量*(shdsp.售价*iif(shdsp.折扣 is null,1,shdsp.折扣/100.0)"
                          "-%1) AS 利润")
        .arg(cost);
}

ProfitQuery ProfitStatistics::build(const ProfitFilter &f, const SqlDialect &dialect)
{
    ProfitQuery q;
    QStringList filters;
    // Dates narrow the list only when both boxes hold text.
    if (!f.dateFrom.isEmpty() && !f.dateTo.isEmpty()) {
        const auto from = datetext::parse(f.dateFrom);
        const auto to = datetext::parse(f.dateTo);
        if (!from || !to) {
            q.error = QStringLiteral("“%1”中的“%2”不是日期，请按 年-月-日 输入，如 %3。")
                          .arg(from ? QStringLiteral("到：") : QStringLiteral("日期从："),
                               from ? f.dateTo : f.dateFrom,
                               QDate(2010, 3, 7).toString(datetext::storedFormat()));
            return q;
        }
        filters << QStringLiteral(" and ((shd.日期2 >= :frq) and (shd.日期2 <=:trq))");
        q.params.insert(QStringLiteral("frq"), from->toString(datetext::storedFormat()));
        q.params.insert(QStringLiteral("trq"), to->toString(datetext::storedFormat()));
    }
    const QList<std::pair<const QString *, std::pair<const char *, const char *>>> boxes = {
        {&f.customer, {"客户名称", "skh"}},
        {&f.plate, {"送货车牌", "scp"}},
        {&f.status, {"状态", "szt"}},
        {&f.salesman, {"业务员", "syw"}},
    };
    for (const auto &[text, clause] : boxes) {
        if (text->isEmpty())
            continue;
        const QString param = QString::fromLatin1(clause.second);
        filters << QStringLiteral(" and (shd.%1 like :%2)").arg(QString::fromUtf8(clause.first), param);
        // The box text is wrapped in %, so 张 matches any value that contains 张.
        q.params.insert(param, QLatin1Char('%') + *text + QLatin1Char('%'));
    }
    const QString order = QStringLiteral(" ORDER BY shd.客户名称,shd.送货单号");
    QStringList lines{kLine1, kLine2 + profitExpression(), kFrom, QStringLiteral("where (1=1)")};
    q.sql = (lines + filters + QStringList{order}).join(QLatin1Char('\n'));

    // The same rows by number, with the footer's sums; the lines of one note in their order.
    // Every line's cost is looked up here: where the engine offers a cheaper lookup than the
    // join (the file, over the catalogue held in memory), the pass uses it.
    const QString cost = dialect.keyedNumber(
        QStringLiteral("sp"), QStringLiteral("商品编号"), QStringLiteral("进价"),
        QStringLiteral("shdsp.商品编号"));
    // An empty cost means the dialect offers no lookup, so the key pass joins sp through kFrom.
    // Otherwise the pass reads only shd and shdsp and prices each line through the lookup
    // expression.
    q.paged.keySql << (QStringList{QStringLiteral("SELECT ") + linepages::rowNumber() +
                                       QStringLiteral(", shdsp.数量, ") +
                                       (cost.isEmpty() ? profitExpression() : profitExpression(cost)),
                                   cost.isEmpty() ? kFrom : kLinesFrom,
                                   QStringLiteral("where (1=1)") + joinpages::kHalfMark} +
                       filters + QStringList{order + QStringLiteral(", shd.rowid, shdsp.id")})
                          .join(QLatin1Char('\n'));
    // A long list is read in two halves at once, split by customer (the list's first order).
    q.paged.splitColumn = QStringLiteral("shd.客户名称");
    // Example: kLine1 minus its first six characters leaves " shd.日期2, …", so the paged select
    // lists the same columns as sql.
    q.paged.select = QString(kLine1).mid(QStringLiteral("SELECT").size()) + QLatin1Char(' ') +
                     kLine2 + profitExpression();
    q.paged.moreJoins = kMoreJoins;
    return q;
}

void ProfitStatistics::open(DataSet &rows, const ProfitQuery &query)
{
    linepages::open(rows, query.sql, query.params, query.paged);
}

} // namespace zentavo
