/*
 * Holds the main window's data sets, each owned by this object, together with the drop-down lists
 * of distinct values read from the note, line and purchase tables. openAll() opens them in a fixed
 * order. selectCustomer() and showNotesOf() replace the statements of the customer and notes sets
 * at run time, so these sets show only the selection until their statements are set again.
 */
#include "core/maindata.h"

namespace zentavo {

// Each list set takes this object as its parent, so it is deleted with it.
DataSet *MainData::make(const QString &sql) { return new DataSet(m_store, sql, this); }

MainData::MainData(DataStore &store, QObject *parent)
    : QObject(parent), sele_qry(new DataSet(store, QStringLiteral("select * from cust order by 客户名称 collate zh"), this)),
      seledt_qry(new DataSet(store, QStringLiteral("select * from cust_sp where 客户名称=:客户名称 order by id"), this)),
      shdTqry(new DataSet(store, QStringLiteral("select * from shd order by 日期 desc,送货单号 desc"), this)),
      shdDqry(new DataSet(store, QStringLiteral("select * from shdsp where 送货单号=:送货单号 order by id "), this)),
      spqry(new DataSet(store, QStringLiteral("select * from sp order by 名称 collate zh"), this)),
      userqry(new DataSet(store, QStringLiteral("select * from usertable"), this)),
      xhqry(new DataSet(store, QStringLiteral("select  * from 销货单位 order by 中文简称 collate zh"), this)),
      ghqry(new DataSet(store, QStringLiteral("select  * from 购货单位 order by 单位名称 collate zh"), this)),
      fpdzqry(new DataSet(store, QStringLiteral("select * from fpdz"), this)),
      setlmqry(new DataSet(store, QStringLiteral("select * from setlm"), this)),
      m_store(store)
{
    // shdTqry becomes the master of shdDqry, so the note lines belong to the notes set.
    shdDqry->setMaster(shdTqry);
    // The records list may hold every note: rows are read as the grid shows them.
    shdTqry->setFetchOnDemand(QStringLiteral("总金额"));
    const QList<QPair<QString, QString>> lists = {
        {"skhqry", "select distinct 客户名称 from shd order by 客户名称 collate zh "},
        {"scpqry", "select distinct 送货车牌 from shd order by 送货车牌 collate zh "},
        {"sztqry", "select distinct 状态 from shd order by 状态 collate zh "},
        {"sqhqry", "select distinct 签回人员 from shd order by 签回人员 collate zh "},
        {"skdqry", "select distinct 开单人员 from shd order by 开单人员 collate zh "},
        {"sywqry", "select distinct 业务员 from shd order by 业务员 collate zh"},
        {"cpqry", "select distinct 送货车牌 from shd order by 送货车牌 collate zh"},
        {"sfhqry", "select distinct 发货方式 from shd order by 发货方式 collate zh "},
        {"sskqry", "select distinct 收款方式 from shd order by 收款方式 collate zh"},
        {"shpqry", "select distinct 名称 from shdsp order by 名称 collate zh "},
        {"sgyqry", "select distinct 供应商 from purm order by 供应商 collate zh "},
        {"sjhpqry", "select distinct 名称 from purd order by 名称 collate zh "},
    };
    for (const auto &[name, sql] : lists)
        m_lists.insert(name, make(sql));
    // The order runs from the buyer units, company row, fpdz and products, through the customer
    // and note sets and nine value lists, to setlmqry and last the three line and purchase lists.
    m_order = {ghqry, xhqry, fpdzqry, spqry, sele_qry, seledt_qry, shdTqry, shdDqry};
    for (const char *n : {"skhqry", "scpqry", "sztqry", "sqhqry", "skdqry", "sywqry", "cpqry",
                          "sfhqry", "sskqry"})
        m_order << m_lists.value(QString::fromUtf8(n));
    m_order << setlmqry;
    // With these three, all twelve value lists are in m_order; userqry alone is opened outside it.
    for (const char *n : {"shpqry", "sgyqry", "sjhpqry"})
        m_order << m_lists.value(QString::fromUtf8(n));
}

QStringList MainData::values(const QString &name) const
{
    QStringList out;
    // An unknown list name gives an empty list.
    const DataSet *ds = m_lists.value(name);
    if (!ds)
        return out;
    for (int i = 0; i < ds->rowCount(); ++i) {
        const QVariant v = ds->valueAt(i, 0);
        // Only the first column is read, and Null or empty values are left out of the drop-down.
        if (!v.isNull() && !v.toString().isEmpty())
            out << v.toString();
    }
    return out;
}

void MainData::openAll()
{
    for (DataSet *ds : m_order)
        ds->open();
    userqry->open();
}

void MainData::selectCustomer(qint64 psid)
{
    // The customer set is narrowed to the single row with this psid.
    sele_qry->setSql(QStringLiteral("select * from cust where psid=:psid"));
    sele_qry->setParam(QStringLiteral("psid"), psid);
    sele_qry->reopen();
    seledt_qry->setSql(QStringLiteral("select * from cust_sp where 客户名称=:客户名称 order by id"));
    // The customer's list is keyed on the name read from the row just reopened, so the customer
    // set must be reopened first.
    seledt_qry->setParam(QStringLiteral("客户名称"), sele_qry->value(QStringLiteral("客户名称")));
    seledt_qry->reopen();
}

void MainData::showNotesOf(const QString &customerName)
{
    // From here on the records list shows only this customer's notes, newest first, until its
    // statement is set again.
    shdTqry->setSql(QStringLiteral("select * from shd where 客户名称=:kh order by 日期 desc,送货单号 desc"));
    shdTqry->setParam(QStringLiteral("kh"), customerName);
    shdTqry->reopen();
}

} // namespace zentavo
