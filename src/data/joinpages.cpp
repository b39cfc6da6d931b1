#include "data/joinpages.h"

#include "data/dataset.h"

namespace zentavo::joinpages {

QString rowNumber(const Join &join)
{
    return QStringLiteral("coalesce(%1.rowid, -%2.rowid)").arg(join.lines, join.head);
}

QString pageSql(const Join &join, const QString &select, const QString &moreJoins,
                const QList<qint64> &numbers)
{
    QStringList lines, heads;
    for (qint64 n : numbers)
        (n > 0 ? lines : heads) << QString::number(n > 0 ? n : -n);
    const QString on = QStringLiteral("%1.%3 = %2.%3").arg(join.head, join.lines, join.key);
    // The lines by their rowid, the heads without lines by theirs: both read through an index.
    QString sql = QStringLiteral("SELECT %1.rowid AS __n__, %2 FROM (%3 INNER JOIN %1 ON %4)%5 "
                                 "WHERE %1.rowid IN (%6)")
                      .arg(join.lines, select, join.head, on, moreJoins,
                           // "in ()" is the file's own spelling of no rows; a server wants a value
                           lines.isEmpty() ? QStringLiteral("NULL") : lines.join(QLatin1Char(',')));
    if (!heads.isEmpty())
        sql += QStringLiteral(" UNION ALL SELECT -%3.rowid, %2 FROM (%3 LEFT JOIN %1 ON %4)%5 "
                              "WHERE %3.rowid IN (%6) AND %1.rowid IS NULL")
                   .arg(join.lines, select, join.head, on, moreJoins,
                        heads.join(QLatin1Char(',')));
    return sql;
}

namespace {

// The key statements, each in two halves around the middle value of the split column when the
// store reads them at once and the list is long enough; params receives the middle value.
QStringList halves(DataStore &store, const Paged &paged, SqlParams &params)
{
    if (paged.splitColumn.isEmpty() || store.isServer() || store.inTransaction())
        return paged.keySql;
    const qint64 heads = store.scalar(QStringLiteral("SELECT count(*) FROM ") + paged.join.head)
                             .toLongLong();
    if (heads < paged.splitFrom)
        return paged.keySql;
    const QString &c = paged.splitColumn;
    const QVariant middle = store.scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %1 LIMIT 1 OFFSET :half")
            .arg(c, paged.join.head),
        {{QStringLiteral("half"), heads / 2}});
    if (!middle.isValid() || middle.isNull())
        return paged.keySql;
    params.insert(QStringLiteral("halfmark"), middle);
    QStringList out;
    for (const QString &sql : paged.keySql) {
        if (!sql.contains(kHalfMark)) {
            out << sql;
            continue;
        }
        QString below = sql, above = sql;
        out << below.replace(kHalfMark,
                             QStringLiteral(" and (%1 IS NULL OR %1 < :halfmark) ").arg(c))
            << above.replace(kHalfMark, QStringLiteral(" and %1 >= :halfmark ").arg(c));
    }
    return out;
}

} // namespace

void open(DataSet &rows, const QString &sql, const SqlParams &params, const Paged &paged)
{
    rows.setSql(sql);
    rows.setParams(params);
    SqlParams keyParams = params;
    const QStringList keySql = halves(rows.store(), paged, keyParams);
    if (!paged.keySql.isEmpty())
        rows.setPagedStatement(keySql, keyParams,
                               [join = paged.join, select = paged.select,
                                joins = paged.moreJoins](const QList<qint64> &numbers) {
                                   return pageSql(join, select, joins, numbers);
                               });
    if (rows.isOpen())
        rows.reopen();
    else
        rows.open();
}

} // namespace zentavo::joinpages
