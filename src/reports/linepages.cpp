#include "reports/linepages.h"

#include "data/dataset.h"

#include <QStringList>

namespace zentavo::linepages {

QString rowNumber() { return QStringLiteral("coalesce(shdsp.rowid, -shd.rowid)"); }

QString pageSql(const QString &select, const QString &moreJoins, const QList<qint64> &numbers)
{
    QStringList lines, notes;
    for (qint64 n : numbers)
        (n > 0 ? lines : notes) << QString::number(n > 0 ? n : -n);
    // The lines by their rowid, the notes without lines by theirs: both read through an index.
    QString sql = QStringLiteral("SELECT shdsp.rowid AS __n__, %1 FROM (shd INNER JOIN shdsp ON "
                                 "shd.送货单号 = shdsp.送货单号)%2 WHERE shdsp.rowid IN (%3)")
                      .arg(select, moreJoins, lines.join(QLatin1Char(',')));
    if (!notes.isEmpty())
        sql += QStringLiteral(" UNION ALL SELECT -shd.rowid, %1 FROM (shd LEFT JOIN shdsp ON "
                              "shd.送货单号 = shdsp.送货单号)%2 WHERE shd.rowid IN (%3) AND "
                              "shdsp.rowid IS NULL")
                   .arg(select, moreJoins, notes.join(QLatin1Char(',')));
    return sql;
}

void open(DataSet &rows, const QString &sql, const SqlParams &params, const Paged &paged)
{
    rows.setSql(sql);
    rows.setParams(params);
    if (!paged.keySql.isEmpty())
        rows.setPagedStatement(paged.keySql, params,
                               [select = paged.select, joins = paged.moreJoins](
                                   const QList<qint64> &numbers) {
                                   return pageSql(select, joins, numbers);
                               });
    if (rows.isOpen())
        rows.reopen();
    else
        rows.open();
}

} // namespace zentavo::linepages
