/*
 * Reads and writes the format register table bbmc through the data store: listing entries in 编号
 * order, adding a name, removing by 编号, and reading or setting a format's printer.
 */
#include "delivery/formatregister.h"

#include "data/datastore.h"

namespace zentavo {

QList<FormatRegister::Entry> FormatRegister::entries() const
{
    QList<Entry> out;
    const SqlRows rows =
        m_store.select(QStringLiteral("select distinct 编号, 报表名称, 打印机 from bbmc order by 编号"));
    // Columns arrive in the select's order: 编号, 报表名称, 打印机.
    for (size_t i = 0; i < rows.rows.size(); ++i)
        out.append({rows.rows[i][0].toLongLong(), rows.rows[i][1].toString(),
                    rows.rows[i][2].toString()});
    return out;
}

void FormatRegister::add(const QString &name)
{
    m_store.exec(QStringLiteral("insert into bbmc(报表名称) values(:n)"),
                 {{QStringLiteral("n"), name}});
}

void FormatRegister::remove(qint64 id)
{
    m_store.exec(QStringLiteral("delete from bbmc where 编号=:id"), {{QStringLiteral("id"), id}});
}

QString FormatRegister::printerFor(const QString &formatName) const
{
    // With repeated names, the entry with the lowest 编号 decides.
    return m_store
        .scalar(QStringLiteral("select 打印机 from bbmc where 报表名称=:n order by 编号 limit 1"),
                {{QStringLiteral("n"), formatName}})
        .toString();
}

void FormatRegister::setPrinter(qint64 id, const QString &printer)
{
    // An empty printer is stored as NULL, which entries and printerFor read back as an empty
    // string.
    m_store.exec(QStringLiteral("update bbmc set 打印机=:p where 编号=:id"),
                 {{QStringLiteral("p"), printer.isEmpty() ? QVariant() : QVariant(printer)},
                  {QStringLiteral("id"), id}});
}

} // namespace zentavo
