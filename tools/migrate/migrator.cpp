#include "migrator.h"

#include "data/datastore.h"
#include "data/rowwriter.h"
#include "data/schema.h"
#include "data/sqldialect.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace zentavo::migration {

namespace {

constexpr int kPiece = 50000;

// The tables whose rows the program writes; a target with rows in them is not empty.
bool holdsData(DataStore &store)
{
    for (const char *t : {"cust", "cust_sp", "shd", "shdsp", "sp", "purm", "purd", "title",
                          "detail", "zp", "购货单位"})
        if (store.scalar(QStringLiteral("select count(*) from \"%1\"").arg(QString::fromUtf8(t)))
                .toLongLong() > 0)
            return true;
    return false;
}

// The schema's indexes of a table: made once after its rows are in (one sort each) rather
// than grown row by row while they arrive.
QStringList tableIndexes(const QString &table)
{
    static const QRegularExpression index(
        QStringLiteral(R"re(^CREATE INDEX IF NOT EXISTS (\S+) ON "?([^"(\s]+)"?\s*\()re"));
    QStringList out;
    for (const QString &statement : schema::indexes()) {
        const auto m = index.match(statement);
        if (m.hasMatch() && m.captured(2) == table)
            out << statement;
    }
    return out;
}

QString indexName(const QString &statement)
{
    return statement.section(QLatin1Char(' '), 5, 5);
}

bool isSummed(ColumnKind k)
{
    return k == ColumnKind::Number || k == ColumnKind::Currency || k == ColumnKind::Long ||
           k == ColumnKind::AutoNumber || k == ColumnKind::YesNo;
}

} // namespace

MigrationReport copy(DataStore &from, DataStore &to)
{
    if (holdsData(to))
        throw DbError(QStringLiteral("目标数据库 %1 已有数据，没有复制任何内容。请使用一个空的数据库。")
                          .arg(to.path()),
                      to.path());
    MigrationReport report;
    Transaction tx(to, true);
    for (const TableDef &t : schema::tables()) {
        // The seeded rows of a new database give way to the copied ones.
        to.exec(QStringLiteral("delete from \"%1\"").arg(t.name));
        QStringList names;
        if (t.autoKey().isEmpty())
            names << QStringLiteral("rowid");
        for (const auto &c : t.columns)
            names << c.name;
        QStringList cols;
        for (const QString &n : names)
            cols << QLatin1Char('"') + n + QLatin1Char('"');
        // Read in pieces in key order (the last column is the key), so that neither side
        // holds a whole large table at once.
        const QString read =
            QStringLiteral("select %1, rowid from \"%2\" where rowid > :last order by rowid limit %3")
                .arg(cols.join(QLatin1Char(',')), t.name)
                .arg(kPiece);
        // The copies kept by triggers (the notes' search text, the lines' sums) are rebuilt
        // once at the end where the engine can turn the triggers off, not row by row.
        const QStringList triggers = schema::copyTriggers(t.name);
        to.execScript(to.dialect().setTriggers(t.name, triggers, false));
        const QStringList indexes = tableIndexes(t.name);
        for (const QString &index : indexes)
            to.exec(QStringLiteral("DROP INDEX IF EXISTS ") + indexName(index));
        RowWriter writer(to, t.name, names);
        const int keyColumn = int(names.size());
        qint64 last = std::numeric_limits<qint64>::min();
        for (;;) {
            qint64 got = 0;
            from.forEachRow(read, {{QStringLiteral("last"), last}}, [&](const RowView &row) {
                writer.add(row);
                last = row.integer(keyColumn);
                ++got;
            });
            if (got < kPiece)
                break;
        }
        const qint64 n = writer.finish();
        to.execScript(indexes);
        to.execScript(to.dialect().setTriggers(t.name, triggers, true));
        to.execScript(to.dialect().afterExplicitKeys(t));
        report.rows += n;
        report.tables << QStringLiteral("%1: %2").arg(t.name).arg(n);
    }
    to.execScript(schema::refillCopies(to.dialect()));
    report.mismatch = compare(from, to);
    if (!report.mismatch.isEmpty())
        throw DbError(QStringLiteral("复制后两边的数据不一致，没有保存任何内容：") + report.mismatch,
                      to.path());
    tx.commit();
    to.execScript(to.dialect().afterBulkLoad());
    return report;
}

QString compare(DataStore &a, DataStore &b)
{
    for (const TableDef &t : schema::tables()) {
        QStringList exprs{QStringLiteral("count(*)")};
        QStringList what{QStringLiteral("行数")};
        for (const auto &c : t.columns)
            if (isSummed(c.kind)) {
                exprs << QStringLiteral("total(\"%1\")").arg(c.name);
                what << c.name + QStringLiteral("合计");
            }
        const QString sql = QStringLiteral("select %1 from \"%2\"").arg(exprs.join(QLatin1Char(',')), t.name);
        const SqlRows ra = a.select(sql), rb = b.select(sql);
        for (int i = 0; i < exprs.size(); ++i) {
            const double va = ra.rows[0][size_t(i)].toDouble(), vb = rb.rows[0][size_t(i)].toDouble();
            // The same numbers summed in another order differ only in the last digits.
            if (std::abs(va - vb) > std::max(1e-6, 1e-12 * std::abs(va)))
                return QStringLiteral("表 %1 的%2不同（%3 对 %4）")
                    .arg(t.name, what[i], QString::number(va, 'f', 4), QString::number(vb, 'f', 4));
        }
    }
    return {};
}

} // namespace zentavo::migration
