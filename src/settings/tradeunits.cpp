/*
 * Supplies the table names, headings and list SQL for buyer and seller units, turns a data-set row
 * into a TradeUnit, and imports units from a spreadsheet. importFile reads the sheet with the four
 * headings and reports its row count through Started. It then hands the sheet to importSheet,
 * which checks every heading, inserts each row whose name is new inside one transaction, logs a
 * summary and commits. companyAsSeller builds on unitAt and fills its gaps from the company's own
 * columns.
 */
#include "settings/tradeunits.h"

#include "core/operationlog.h"

#include "bindings/spreadsheetexchange.h"
#include "data/dataset.h"

namespace zentavo {

namespace {

const QString kName = QStringLiteral("单位名称");
const QString kTax = QStringLiteral("纳税人识别号");
const QString kAddress = QStringLiteral("地址电话");
const QString kBank = QStringLiteral("开户行及帐号");

// Empty cell text is stored as NULL rather than as an empty string, so optional columns a sheet
// leaves blank stay null in the table.
QVariant textOrNull(const QString &s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

QString TradeUnits::tableName(Kind kind) {
    return kind == Kind::Buyers ? QStringLiteral("购货单位") : QStringLiteral("销货单位");
}

const QStringList &TradeUnits::headings() {
    static const QStringList h = {kName, kTax, kAddress, kBank};
    return h;
}

QString TradeUnits::buyerListSql() {
    return QStringLiteral("select  * from 购货单位 order by 单位名称");
}

QString TradeUnits::sellerListSql() {
    return QStringLiteral(
        "select * from 销货单位 where 本公司 is null or 本公司<>1 order by 单位名称");
}

TradeUnit TradeUnits::unitAt(const DataSet &units, int row) {
    // A null cell reads as empty text, so callers can test each field with isEmpty.
    const auto text = [&](const QString &c) {
        const QVariant v = units.valueAt(row, c);
        return v.isNull() ? QString() : v.toString();
    };
    return {text(kName), text(kTax), text(kAddress), text(kBank)};
}

// Falls back field by field. A blank name takes 中文名称, and a blank address-phone joins 公司地址 and
// 公司电话 with one space, then trims. For example, an empty address and a phone of "123" give "123"
// with no stray blank. The tax number and bank stay as the row has them.
TradeUnit TradeUnits::companyAsSeller(const DataSet &company) {
    TradeUnit u = unitAt(company, company.currentRow());
    if (u.name.trimmed().isEmpty())
        u.name = company.text(QStringLiteral("中文名称"));
    if (u.addressPhone.trimmed().isEmpty())
        u.addressPhone = (company.text(QStringLiteral("公司地址")) + QLatin1Char(' ') +
                          company.text(QStringLiteral("公司电话")))
                             .trimmed();
    return u;
}

TradeUnits::Result TradeUnits::importFile(DataStore &store, Kind kind, const QString &path,
                                          const Started &started, const Progress &progress) {
    const SheetResult sheet = SpreadsheetExchange::ImportSheet(path, headings());
    // On a read failure only detail is filled; ok stays false and nothing was written.
    if (!sheet) {
        Result r;
        r.detail = sheet.detail;
        return r;
    }
    // The row count goes out before any progress call, so a progress bar can set its maximum
    // first.
    if (started)
        started(sheet.sheet->rowCount());
    return importSheet(store, kind, *sheet.sheet, progress);
}

TradeUnits::Result TradeUnits::importSheet(DataStore &store, Kind kind, const SheetData &sheet,
                                           const Progress &progress) {
    Result result;
    // Every heading is checked before the transaction opens. The first missing one is returned in
    // detail with ok false, and nothing is written.
    for (const QString &h : headings())
        if (sheet.column(h) < 0) {
            result.detail = h;
            return result;
        }
    const QString table = tableName(kind);
    // The table name comes only from tableName, so %1 is always one of the two fixed table names.
    const QString find = QStringLiteral("select 1 from %1 where 单位名称=:name limit 1").arg(table);
    const QString insert =
        QStringLiteral("insert into %1(单位名称,纳税人识别号,地址电话,开户行及帐号) "
                       "values(:name,:tax,:addr,:bank)")
            .arg(table);
    // All or nothing: a failure part way leaves the table as it was.
    Transaction tx(store, true);
    for (int i = 0; i < sheet.rowCount(); ++i) {
        const QString name = sheet.value(i, kName);
        // Rows are written as they go, so a name repeated in the sheet is found the second
        // time and kept from its first row.
        if (name.trimmed().isEmpty() ||
            store.scalar(find, {{QStringLiteral("name"), name}}).isValid()) {
            // Counted as skipped: names blank after trimming, names already in the table, and
            // later repeats of a name within the same sheet.
            ++result.skipped;
        } else {
            store.exec(insert, {{QStringLiteral("name"), name},
                                {QStringLiteral("tax"), textOrNull(sheet.value(i, kTax))},
                                {QStringLiteral("addr"), textOrNull(sheet.value(i, kAddress))},
                                {QStringLiteral("bank"), textOrNull(sheet.value(i, kBank))}});
            ++result.added;
        }
        // Progress counts every row handled, whether added or skipped, so the last call passes
        // rowCount.
        if (progress)
            progress(i + 1);
    }
    // The summary log row is written inside the same transaction, so it is committed only together
    // with the inserted units.
    OperationLog::write(store, oplog::kImport, table, QString(),
                        QStringLiteral("%1: 共 %2 行, 新增 %3 行, 跳过 %4 行")
                            .arg(table)
                            .arg(sheet.rowCount())
                            .arg(result.added)
                            .arg(result.skipped));
    // If exec or the log throws, control leaves before this commit and ok is never set.
    tx.commit();
    result.ok = true;
    return result;
}

} // namespace zentavo
