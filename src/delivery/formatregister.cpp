#include "delivery/formatregister.h"

#include "data/datastore.h"

namespace zentavo {

QList<FormatRegister::Entry> FormatRegister::entries() const
{
    QList<Entry> out;
    const SqlRows rows =
        m_store.select(QStringLiteral("select distinct 编号, 报表名称 from bbmc order by 编号"));
    for (size_t i = 0; i < rows.rows.size(); ++i)
        out.append({rows.rows[i][0].toLongLong(), rows.rows[i][1].toString()});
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

} // namespace zentavo
