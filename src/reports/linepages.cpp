/*
 * Binds the shared joinpages helpers to the join of shd and shdsp on 送货单号. Each function forwards
 * with notes() supplied, so callers never name the tables.
 */
#include "reports/linepages.h"

namespace zentavo::linepages {

joinpages::Join notes()
{
    return {QStringLiteral("shd"), QStringLiteral("shdsp"), QStringLiteral("送货单号")};
}

QString rowNumber() { return joinpages::rowNumber(notes()); }

QString pageSql(const QString &select, const QString &moreJoins, const QList<qint64> &numbers)
{
    return joinpages::pageSql(notes(), select, moreJoins, numbers);
}

void open(DataSet &rows, const QString &sql, const SqlParams &params, const Paged &paged)
{
    joinpages::open(rows, sql, params, paged);
}

} // namespace zentavo::linepages
