#pragma once
// The operations log: who changed what, when and from which workstation. Each row is written in
// the transaction of the change it records, so a change that fails leaves no row and a row
// that cannot be written undoes its change.

#include "data/dataset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace zentavo {

// What the log window shows: the days from..to (either may be left out), one user, one
// action, and a text found in the key, the change, the table or the workstation.
struct OperationLogFilter {
    QDate from;
    QDate to;
    QString user;
    QString action;
    QString text;
};

// The names an operation is recorded under (the window's action filter lists them).
namespace oplog {
inline const QString kIssue = QStringLiteral("开单");
inline const QString kStatus = QStringLiteral("改状态");
inline const QString kDeleteNote = QStringLiteral("删除送货单");
inline const QString kCorrectLines = QStringLiteral("修改明细");
inline const QString kPostPurchase = QStringLiteral("进货过账");
inline const QString kDeletePurchase = QStringLiteral("删除进货单");
inline const QString kSaveInvoice = QStringLiteral("保存发票");
inline const QString kDeleteInvoice = QStringLiteral("删除发票");
inline const QString kPrice = QStringLiteral("修改价格");
inline const QString kUser = QStringLiteral("用户权限");
inline const QString kCompany = QStringLiteral("公司资料");
inline const QString kCounter = QStringLiteral("单号计数");
inline const QString kImport = QStringLiteral("导入");
inline const QString kRestore = QStringLiteral("数据恢复");
QStringList actions();
} // namespace oplog

class OperationLog {
public:
    static QString tableName() { return QStringLiteral("操作日志"); }
    // The text between a value before and after a change.
    static QString arrow() { return QStringLiteral(" → "); }

    // Writes one row: now, the logged-in user, this workstation, and what the caller says.
    // Runs in the caller's transaction (a savepoint of it); throws DbError.
    static void write(DataStore &store, const QString &action, const QString &table,
                      const QString &key, const QString &change);

    // The workstation name recorded with each row; the machine's host name unless set.
    static QString workstation();
    static void setWorkstation(const QString &name);
    // The clock of the rows' time (tests fix it); the system clock when empty.
    static void setClock(std::function<QDateTime()> clock);

    // "column: before → after" with values as they are shown; an empty value reads "空".
    static QString change(const QString &column, const QVariant &before, const QVariant &after);
    // What a data set wrote, compactly: "新增 列=值, ...", "列: a → b; ..." or "删除 列=值, ...".
    // Columns in `hidden` show only that they changed (a password never goes into the log);
    // for a deleted row only `shown` columns are listed (all when empty).
    static QString describe(const RowWrite &write, const QStringList &hidden = {},
                            const QStringList &shown = {});

    // Records every row the data set writes as one row of the log, under `action`, with the
    // current row's `keyColumn` as its key. `only`, when not empty, limits the record to
    // updates of those columns (the catalogue's prices), leaving inserts and deletes out.
    static void watch(DataSet &rows, const QString &action, const QString &keyColumn,
                      const QStringList &only = {}, const QStringList &hidden = {});

    // The log's rows the filter selects, newest first; params receives the values.
    static TableQuery query(const OperationLogFilter &filter, SqlParams *params);
    // Opens `rows` on the query, reading rows as they are shown.
    static void show(DataSet &rows, const OperationLogFilter &filter);
    // The users that have rows in the log, in name order.
    static QStringList users(DataStore &store);
};

} // namespace zentavo
