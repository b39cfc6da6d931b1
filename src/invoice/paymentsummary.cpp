/*
 * Builds and runs the payment summary. statement turns the typed filter into an INSERT … SELECT
 * that copies each matching invoice's cid, a "number  buyer" text and amount into the list's work
 * table. run checks that statement first, then drops the retired table, empties the work table,
 * fills it and reads it back in hcom order inside one transaction. prepareReport hands those rows
 * and the applied range to a report engine, and buyers feeds the buyer box. A bad date returns
 * from statement before run touches the store.
 */
#include "invoice/paymentsummary.h"

#include "bindings/report/reportengine.h"
#include "core/datetext.h"

namespace zentavo {

// Each list has its own work table, so a Summary run and an Unpaid run never empty each other's
// rows.
QString PaymentSummary::workTable(PaymentList list) {
    return list == PaymentList::Summary ? QStringLiteral("qry1") : QStringLiteral("qry3");
}

QString PaymentSummary::retiredTable(PaymentList list) {
    return list == PaymentList::Summary ? QStringLiteral("qry2") : QStringLiteral("qry4");
}

QString PaymentSummary::reportFile(PaymentList list) {
    return list == PaymentList::Summary ? QStringLiteral("sk.prt") : QStringLiteral("wsk.prt");
}

QString PaymentSummary::detailSql(PaymentList list) {
    return list == PaymentList::Summary ? QStringLiteral("SELECT * FROM qry1 order by hcom ")
                                        : QStringLiteral("SELECT * FROM qry3 order by hcom");
}

QString PaymentSummary::buyersSql() {
    return QStringLiteral("select distinct 购货单位名称 from title ");
}

PaymentStatement PaymentSummary::statement(PaymentList list, const PaymentFilter &f) {
    PaymentStatement s;
    // The invoice number keeps its digits as written (Str of a text); a missing number or
    // buyer leaves its part empty rather than the whole row. An unpaid invoice's flag is 0
    // (a yes/no column is a number on both engines) or empty.
    QStringList lines = {
        QStringLiteral("insert into  %1 (cid, hcom, tje)").arg(workTable(list)),
        QStringLiteral("SELECT title.cid, coalesce(Str(title.发票号码),'')||'  '||"
                       "coalesce(title.购货单位名称,'') AS hcom,title.小写金额 as tje FROM title"),
        list == PaymentList::Summary
            ? QStringLiteral(" WHERE  1=1")
            : QStringLiteral(" WHERE  1=1 and (title.是否收款=0 or title.是否收款 is null)"),
    };
    // A range is applied only when both boxes hold text; if either box is empty, the other box is
    // ignored and every date matches.
    if (!f.from.isEmpty() && !f.to.isEmpty()) {
        const auto from = datetext::parse(f.from);
        const auto to = datetext::parse(f.to);
        // from is checked first, so when both boxes fail to parse the message names the from box
        // and its text.
        if (!from || !to) {
            s.error = QStringLiteral("“%1”中的“%2”不是日期，请按 年-月-日 输入，如 %3。")
                          .arg(from ? QStringLiteral("到：") : QStringLiteral("开票日期 从："),
                               from ? f.to : f.from,
                               QDate(2010, 3, 7).toString(datetext::storedFormat()));
            return s;
        }
        // Up to the start of the day after: a date stored with a time of day still counts.
        lines << QStringLiteral(" and (((title.开票日期)>=:fmd And (title.开票日期)<:tod))");
        // Both bounds are rewritten in the stored format, so a date typed in any form parse
        // accepts compares as stored text. A to date of the 5th becomes a tod of the 6th.
        s.params.insert(QStringLiteral("fmd"), from->toString(datetext::storedFormat()));
        s.params.insert(QStringLiteral("tod"), to->addDays(1).toString(datetext::storedFormat()));
        s.from = from->toString(datetext::storedFormat());
        s.to = to->toString(datetext::storedFormat());
    }
    // The buyer must match exactly; filter has already trimmed the typed name.
    if (!f.buyer.isEmpty()) {
        lines << QStringLiteral(" and 购货单位名称=:pcm");
        s.params.insert(QStringLiteral("pcm"), f.buyer);
    }
    s.sql = lines.join(QLatin1Char('\n'));
    return s;
}

PaymentRows PaymentSummary::run(DataStore &store, PaymentList list, const PaymentFilter &filter) {
    PaymentRows out;
    const PaymentStatement s = statement(list, filter);
    if (!s.ok()) {
        out.error = s.error;
        return out;
    }
    out.from = s.from;
    out.to = s.to;
    // Every step up to commit runs in this one transaction, and commit is reached only when each
    // exec and the select have returned without throwing.
    Transaction tx(store, true);
    store.exec(QStringLiteral("DROP TABLE IF EXISTS ") + retiredTable(list));
    store.exec(QStringLiteral("delete from ") + workTable(list));
    store.exec(s.sql, s.params);
    // The rows are read back before commit, so they are the ones this run wrote.
    const SqlRows rows = store.select(detailSql(list));
    tx.commit();
    out.rows.setColumns(rows.columns);
    for (const auto &r : rows.rows)
        out.rows.addRow(QVariantList(r.begin(), r.end()));
    return out;
}

void PaymentSummary::prepareReport(ReportEngine &engine, PaymentList list, PaymentRows &rows) {
    engine.Load(reportFile(list));
    engine.BindDataset(QStringLiteral("细表"), &rows.rows);
    engine.SetVariable(QStringLiteral("fd"), rows.from);
    engine.SetVariable(QStringLiteral("td"), rows.to);
}

QStringList PaymentSummary::buyers(DataStore &store) {
    QStringList names;
    // buyersSql ends with a space, so the appended order by joins it cleanly. Null or empty names
    // read as empty text and are skipped.
    store.forEachRow(buyersSql() + QStringLiteral("order by 购货单位名称"), {},
                     [&names](const RowView &r) {
                         const QString n = r.text(0);
                         if (!n.isEmpty())
                             names << n;
                     });
    return names;
}

} // namespace zentavo
