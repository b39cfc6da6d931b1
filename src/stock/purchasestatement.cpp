/*
 * Builds the SQL behind the purchase reconciliation statement. Purchase note heads (purM) are
 * left-joined to their lines (purD) and narrowed by an optional date range, supplier pattern and
 * product pattern. build assembles the full statement together with a paged form for joinpages,
 * whose key query numbers the rows and carries quantity and amount. run and openAllLines close a
 * DataSet and reopen it through joinpages. prepareReport hands the same filter values to a report
 * template, with dates parsed by datetext and rewritten in the stored format.
 */
#include "stock/purchasestatement.h"

#include "bindings/report/reportengine.h"
#include "core/datetext.h"
#include "data/dataset.h"
#include "data/joinpages.h"

namespace zentavo {

namespace {

// Shared by the full statement and the paged form, so both return the same sixteen columns in the
// same order.
const QString kSelect = QStringLiteral(
    "purM.日期, purM.单据编号, purM.供应商, purM.仓库名称, purM.工号,\n"
    " purD.商品编号, purD.名称, purD.规格型号, purD.单位, purD.数量, purD.进价, purD.折扣, "
    "purD.金额, purD.类别, purD.产地, purD.备注");
const QString kFrom = QStringLiteral(" FROM purM LEFT JOIN purD ON purM.单据编号 = purD.单据编号");
// The unfiltered statement: select list, line break, then the join.
const QString kColumns = QStringLiteral("SELECT ") + kSelect + QLatin1Char('\n') + kFrom;

// The head table, the line table and the key column they share, as joinpages expects them.
joinpages::Join notes()
{
    return {QStringLiteral("purM"), QStringLiteral("purD"), QStringLiteral("单据编号")};
}

// The same rows by number with what the footer adds up, so that the list reads only the
// lines it shows; the lines of one note in the order they were stored.
joinpages::Paged paged(const QStringList &where, const QString &order)
{
    joinpages::Paged p;
    p.join = notes();
    p.select = kSelect;
    // The key query is "SELECT <row number>, purD.数量, purD.金额", then the join, the WHERE lines and
    // the order. purM.rowid and purD.rowid are appended as tie-breakers, so rows that compare
    // equal under the caller's order still come in one fixed order. With an empty where list there
    // is no WHERE clause at all.
    p.keySql << (QStringList{QStringLiteral("SELECT ") + joinpages::rowNumber(p.join) +
                                 QStringLiteral(", purD.数量, purD.金额"),
                             kFrom} +
                 where + QStringList{order + QStringLiteral(", purM.rowid, purD.rowid")})
                    .join(QLatin1Char('\n'));
    return p;
}

} // namespace

QString PurchaseStatement::allLinesSql() {
    return kColumns;
}

void PurchaseStatement::openAllLines(DataSet &rows) {
    // The notes in the order they were stored, each with its lines: the join's own order.
    rows.close();
    // The order here becomes "order by purM.rowid, purM.rowid, purD.rowid", which is note order,
    // then line order within each note.
    joinpages::open(rows, kColumns, {}, paged({}, QStringLiteral("order by purM.rowid")));
}

PurchaseStatementQuery PurchaseStatement::build(const PurchaseFilter &f) {
    PurchaseStatementQuery q;
    // Both lists start with "WHERE (1=1)" so that every optional condition can begin with "and"
    // whether or not another one came before it.
    QStringList lines{kColumns, QStringLiteral("WHERE (1=1) ")};
    QStringList where{QStringLiteral("WHERE (1=1) ")};
    // A date range needs both boxes; text in only one box adds no date condition and is not
    // checked.
    if (!f.dateFrom.isEmpty() && !f.dateTo.isEmpty()) {
        const auto from = datetext::parse(f.dateFrom);
        const auto to = datetext::parse(f.dateTo);
        // The message names the box that failed. If the from date parsed, the fault is in the to
        // box; otherwise the from box is named, even when both fail. The sample date is shown in
        // the stored format.
        if (!from || !to) {
            q.error = QStringLiteral("“%1”中的“%2”不是日期，请按 年-月-日 输入，如 %3。")
                          .arg(from ? QStringLiteral("到：") : QStringLiteral("日期 从："),
                               from ? f.dateTo : f.dateFrom,
                               QDate(2010, 3, 7).toString(datetext::storedFormat()));
            return q;
        }
        // Each condition is copied into where, so the paged key query filters exactly like the
        // full statement.
        lines << QStringLiteral("  AND ((purM.日期)>=:fd And (purM.日期)<=:td)");
        where << lines.last();
        q.params.insert(QStringLiteral("fd"), from->toString(datetext::storedFormat()));
        q.params.insert(QStringLiteral("td"), to->toString(datetext::storedFormat()));
    }
    if (!f.supplier.isEmpty()) {
        // f.supplier is bound as the like pattern; it has no % added, so text without wildcards
        // matches only the whole name.
        lines << QStringLiteral(" and (purM.供应商 like :gys)");
        where << lines.last();
        q.params.insert(QStringLiteral("gys"), f.supplier);
    }
    if (!f.product.isEmpty()) {
        lines << QStringLiteral(" and (purD.名称 like :hp)");
        where << lines.last();
        q.params.insert(QStringLiteral("hp"), f.product);
    }
    // This order clause is the last line and is handed on to paged, which appends the rowid
    // tie-breakers to it.
    lines << QStringLiteral("order BY purM.供应商,purM.日期 ,purM.单据编号");
    q.sql = lines.join(QLatin1Char('\n'));
    q.paged = paged(where, lines.last());
    return q;
}

// When build reports an error, rows is neither closed nor reopened.
QString PurchaseStatement::run(DataSet &rows, const PurchaseFilter &filter) {
    const PurchaseStatementQuery q = build(filter);
    if (!q.ok())
        return q.error;
    rows.close();
    joinpages::open(rows, q.sql, q.params, q.paged);
    return {};
}

void PurchaseStatement::prepareReport(ReportEngine &engine, ReportCursor *rows, DataStore &store,
                                      const PurchaseFilter &filter) {
    engine.Load(templateName());
    engine.BindDataset(QStringLiteral("jhbdst"), rows);
    // The company name comes from the first 销货单位 row marked 本公司=1.
    const QString company =
        store.scalar(QStringLiteral("select 中文名称 from 销货单位 where 本公司=1 limit 1"))
            .toString();
    // The range printed is the one the statement used: none unless both boxes hold a date.
    QString from, to;
    if (!filter.dateFrom.isEmpty() && !filter.dateTo.isEmpty()) {
        const auto f = datetext::parse(filter.dateFrom);
        const auto t = datetext::parse(filter.dateTo);
        // If either date fails to parse, both variables stay empty, just as build would then
        // refuse the statement.
        if (f && t) {
            from = f->toString(datetext::storedFormat());
            to = t->toString(datetext::storedFormat());
        }
    }
    engine.SetVariable(QStringLiteral("gsmc"), company);
    engine.SetVariable(QStringLiteral("fd"), from);
    engine.SetVariable(QStringLiteral("td"), to);
    engine.SetVariable(QStringLiteral("gys"), filter.supplier);
}

} // namespace zentavo
