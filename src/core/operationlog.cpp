/*
 * Writes and reads the operations log. write() inserts one row stamped with the time, the user and
 * the workstation. describe() and change() turn a data set's row write into short text, and
 * watch() hooks a data set so that each write it makes becomes a log row. query(), show() and
 * users() serve the log window. The workstation name and the clock are process-wide statics shared
 * by every call.
 */
#include "core/operationlog.h"

#include "core/currentuser.h"
#include "data/dataset.h"
#include "data/datastore.h"

#include <QSysInfo>

namespace zentavo {

namespace {

QString &workstationName()
{
    // This is filled lazily by workstation(), or set directly by setWorkstation().
    static QString name;
    return name;
}

std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> c;
    return c;
}

QString shown(const QVariant &v)
{
    const QString t = DataSet::textOf(v);
    return t.isEmpty() ? QStringLiteral("空") : t;
}

} // namespace

QStringList oplog::actions()
{
    return {kIssue,     kStatus, kDeleteNote, kCorrectLines, kPostPurchase,
            kDeletePurchase, kSaveInvoice, kDeleteInvoice, kPrice, kUser,
            kCompany,   kCounter, kImport, kRestore};
}

QString OperationLog::workstation()
{
    // An empty name is read again from the host, so setting an empty workstation brings back the
    // host name.
    if (workstationName().isEmpty())
        workstationName() = QSysInfo::machineHostName();
    return workstationName();
}

void OperationLog::setWorkstation(const QString &name) { workstationName() = name; }

void OperationLog::setClock(std::function<QDateTime()> c) { clock() = std::move(c); }

void OperationLog::write(DataStore &store, const QString &action, const QString &table,
                         const QString &key, const QString &change)
{
    // An empty clock falls back to the system time.
    const QDateTime now = clock() ? clock()() : QDateTime::currentDateTime();
    const CurrentUser &user = CurrentUser::instance();
    // The time is stored as "yyyy-MM-dd hh:mm:ss" text, so comparing or sorting it as text follows
    // time order, which query() relies on. The user is the stored user name, or the login name
    // when that is empty.
    store.exec(QStringLiteral("insert into \"操作日志\"(时间,用户,工作站,操作,表名,关键字,内容) "
                              "values(:t,:u,:w,:a,:tb,:k,:c)"),
               {{QStringLiteral("t"), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                {QStringLiteral("u"), user.UserName.isEmpty() ? user.LoginName : user.UserName},
                {QStringLiteral("w"), workstation()},
                {QStringLiteral("a"), action},
                {QStringLiteral("tb"), table},
                {QStringLiteral("k"), key},
                {QStringLiteral("c"), change}});
}

QString OperationLog::change(const QString &column, const QVariant &before, const QVariant &after)
{
    // A value whose shown text is empty reads "空", so clearing a column gives "column: a → 空".
    return column + QStringLiteral(": ") + shown(before) + arrow() + shown(after);
}

QString OperationLog::describe(const RowWrite &w, const QStringList &hidden,
                               const QStringList &shownColumns)
{
    QStringList parts;
    const auto isHidden = [&](const QString &c) { return hidden.contains(c, Qt::CaseInsensitive); };
    for (int i = 0; i < w.columns.size(); ++i) {
        const QString &c = w.columns[i];
        const QVariant &b = w.before[size_t(i)];
        const QVariant &a = w.after[size_t(i)];
        switch (w.kind) {
        case RowWrite::Kind::Update:
            // Values are compared by their shown text, so a write that changes only the type or
            // format of a value is not listed.
            if (DataSet::textOf(b) == DataSet::textOf(a))
                continue;
            parts << (isHidden(c) ? c + QStringLiteral(": 已修改") : change(c, b, a));
            break;
        case RowWrite::Kind::Insert:
            if (DataSet::textOf(a).isEmpty())
                continue;
            // A hidden column is still named on insert, but its value reads "***".
            parts << c + QLatin1Char('=') + (isHidden(c) ? QStringLiteral("***") : shown(a));
            break;
        case RowWrite::Kind::Delete:
            // For a deleted row, empty, hidden and unlisted columns are all left out.
            if (DataSet::textOf(b).isEmpty() || isHidden(c) ||
                (!shownColumns.isEmpty() && !shownColumns.contains(c, Qt::CaseInsensitive)))
                continue;
            parts << c + QLatin1Char('=') + shown(b);
            break;
        }
    }
    switch (w.kind) {
    case RowWrite::Kind::Insert: return QStringLiteral("新增 ") + parts.join(QStringLiteral(", "));
    case RowWrite::Kind::Delete: return QStringLiteral("删除 ") + parts.join(QStringLiteral(", "));
    case RowWrite::Kind::Update: break;
    }
    // An update has no prefix and joins its changes with "; ". An update that changed nothing
    // gives empty text.
    return parts.join(QStringLiteral("; "));
}

void OperationLog::watch(DataSet &rows, const QString &action, const QString &keyColumn,
                         const QStringList &only, const QStringList &hidden)
{
    rows.setWriteRecorder([ds = &rows, action, keyColumn, only, hidden](const RowWrite &w) {
        // The write is copied, so the data set's own record stays as it was.
        RowWrite kept = w;
        if (!only.isEmpty()) {
            // With `only` set, inserts and deletes are not logged at all.
            if (w.kind != RowWrite::Kind::Update)
                return;
            kept.columns.clear();
            kept.before.clear();
            kept.after.clear();
            // Only listed columns whose shown text really changed are kept. If none remain, no row
            // is written.
            for (int i = 0; i < w.columns.size(); ++i)
                if (only.contains(w.columns[i], Qt::CaseInsensitive) &&
                    DataSet::textOf(w.before[size_t(i)]) != DataSet::textOf(w.after[size_t(i)])) {
                    kept.columns << w.columns[i];
                    kept.before.push_back(w.before[size_t(i)]);
                    kept.after.push_back(w.after[size_t(i)]);
                }
            if (kept.columns.isEmpty())
                return;
        }
        const QString text = describe(kept, hidden);
        if (w.kind == RowWrite::Kind::Update && text.isEmpty())
            return; // written as it was read
        // The key is the current row's text at the time of the write; an empty keyColumn writes a
        // null key. The row goes through write(), into the data set's own store.
        write(ds->store(), action, w.table, keyColumn.isEmpty() ? QString() : ds->text(keyColumn),
              text);
    });
}

TableQuery OperationLog::query(const OperationLogFilter &f, SqlParams *params)
{
    QStringList where;
    SqlParams p;
    if (f.from.isValid()) {
        where << QStringLiteral("时间>=:from");
        // A date alone sorts before every time on that day, so ">=" takes in the whole first day.
        p.insert(QStringLiteral("from"), f.from.toString(Qt::ISODate));
    }
    if (f.to.isValid()) {
        // The whole last day: its times sort after the date alone.
        where << QStringLiteral("时间<:to");
        p.insert(QStringLiteral("to"), f.to.addDays(1).toString(Qt::ISODate));
    }
    if (!f.user.trimmed().isEmpty()) {
        where << QStringLiteral("用户=:user");
        p.insert(QStringLiteral("user"), f.user.trimmed());
    }
    if (!f.action.trimmed().isEmpty()) {
        where << QStringLiteral("操作=:action");
        p.insert(QStringLiteral("action"), f.action.trimmed());
    }
    if (!f.text.trimmed().isEmpty()) {
        QStringList any;
        // One search text is matched against four columns, and the row is kept when any of them
        // matches.
        for (const char *c : {"关键字", "内容", "表名", "工作站"})
            any << QStringLiteral("%1 like :text escape '\\'").arg(QString::fromUtf8(c));
        where << QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
        p.insert(QStringLiteral("text"), DataStore::likePattern(f.text.trimmed()));
    }
    // With a null params, the values are not returned and only the query is built.
    if (params)
        *params = p;
    // Without any filter, the where part is empty. Rows sort newest first, and id breaks ties
    // between rows written in the same second.
    return TableQuery{tableName(), where.join(QStringLiteral(" and ")),
                      QStringLiteral("时间 desc, id desc")};
}

void OperationLog::show(DataSet &rows, const OperationLogFilter &filter)
{
    SqlParams params;
    const TableQuery q = query(filter, &params);
    // The set is closed before its query and values change, and opened only after both are in
    // place.
    rows.close();
    rows.setQuery(q);
    rows.setParams(params);
    rows.setFetchOnDemand(QStringLiteral("id"));
    rows.open();
}

QStringList OperationLog::users(DataStore &store)
{
    QStringList out;
    // One step through the index per user, however long the log.
    store.forEachRow(QStringLiteral("with recursive u(n) as (select min(用户) from \"操作日志\" "
                                    "where 用户>'' union all select (select min(用户) from "
                                    "\"操作日志\" where 用户>u.n) from u where u.n is not null) "
                                    "select n from u where n is not null"),
                     {}, [&out](const RowView &r) { out << r.text(0); });
    return out;
}

} // namespace zentavo
