/*
 * Reads and changes the customer hierarchy in table cust, where each row points to its parent
 * through fatherId and top-level rows carry fatherId 0. build reads the table once and nests it in
 * memory, and firstDeepest walks that result. add, rename, checkDelete, remove and move each write
 * a single customer through the DataStore. rename and remove run their two statements inside one
 * Transaction. checkDelete reports sub-customers or list lines that still refer to a customer;
 * remove does not ask it itself.
 */
#include "delivery/customertree.h"

#include "core/gbktext.h"
#include "data/datastore.h"

#include <QHash>
#include <QSet>

namespace zentavo {

std::vector<CustomerNode> CustomerTree::build() const
{
    // One read of the table, assembled in memory: thousands of customers stay instant.
    QHash<qint64, std::vector<CustomerRow>> byParent;
    // Rows are grouped by fatherId; because the query orders by psid, each group holds its
    // children in ascending psid.
    m_store.forEachRow(QStringLiteral("select psid, fatherId, 客户名称 from cust order by psid"), {},
                       [&](const RowView &row) {
                           CustomerRow r;
                           r.psid = row.integer(0);
                           r.fatherId = row.integer(1);
                           r.name = row.value(2).toString();
                           byParent[r.fatherId].push_back(std::move(r));
                       });
    // seen holds every psid already placed, so a customer appears at most once even when the table
    // contains a loop.
    QSet<qint64> seen;
    // Each call returns the nodes under one parent, and fills each node's subtree before reading
    // the next sibling; the recursion is as deep as the tree.
    std::function<std::vector<CustomerNode>(qint64)> children = [&](qint64 parent) {
        std::vector<CustomerNode> out;
        for (const CustomerRow &r : byParent.value(parent)) {
            if (seen.contains(r.psid))
                continue; // a damaged table with a cycle must not hang the start
            seen.insert(r.psid);
            CustomerNode n{r, {}};
            n.children = children(r.psid);
            out.push_back(std::move(n));
        }
        return out;
    };
    return children(0);
}

std::optional<qint64> CustomerTree::firstDeepest(const std::vector<CustomerNode> &roots)
{
    // An empty tree gives no customer. Otherwise the walk follows front children, e.g. root 3 with
    // first child 5, whose first child is 9, gives 9.
    if (roots.empty())
        return std::nullopt;
    const CustomerNode *n = &roots.front();
    while (!n->children.empty())
        n = &n->children.front();
    return n->row.psid;
}

QString CustomerTree::cleanName(const QString &typed)
{
    // Cutting comes before trimming, so leading spaces count toward the 255 bytes, and a name of
    // only spaces ends up empty.
    return cutToGbkBytes(typed, 255).trimmed();
}

qint64 CustomerTree::add(qint64 parentId, const QString &name)
{
    m_store.exec(QStringLiteral("insert into cust(fatherId, 客户名称) values(:f, :n)"),
                 {{QStringLiteral("f"), parentId}, {QStringLiteral("n"), name}});
    // The psid is read straight after the insert, so no other insert may run on the store in
    // between.
    return m_store.lastInsertId();
}

void CustomerTree::rename(qint64 psid, const QString &name)
{
    // Both updates commit together, only after the second one, so cust and the list lines in
    // cust_sp carry the same name.
    Transaction tx(m_store);
    const SqlParams p{{QStringLiteral("n"), name}, {QStringLiteral("id"), psid}};
    m_store.exec(QStringLiteral("update cust set 客户名称=:n where psid=:id"), p);
    m_store.exec(QStringLiteral("update cust_sp set 客户名称=:n where psid=:id"), p);
    tx.commit();
}

CustomerTree::DeleteCheck CustomerTree::checkDelete(qint64 psid) const
{
    const SqlParams p{{QStringLiteral("id"), psid}};
    // Sub-customers are checked first, so a customer with both sub-customers and list lines
    // reports HasSubCustomers.
    if (!m_store.scalar(QStringLiteral("select 1 from cust where fatherId=:id limit 1"), p).isNull())
        return DeleteCheck::HasSubCustomers;
    if (!m_store.scalar(QStringLiteral("select 1 from cust_sp where psid=:id limit 1"), p).isNull())
        return DeleteCheck::HasListLines;
    return DeleteCheck::Allowed;
}

void CustomerTree::remove(qint64 psid)
{
    Transaction tx(m_store);
    const SqlParams p{{QStringLiteral("id"), psid}};
    // Direct children are deleted first, then the customer, in the same transaction.
    m_store.exec(QStringLiteral("delete from cust where fatherId=:id"), p);
    m_store.exec(QStringLiteral("delete from cust where psid=:id"), p);
    tx.commit();
}

std::optional<qint64> CustomerTree::move(qint64 draggedPsid, const QString &targetName)
{
    // The new parent is found by name; with duplicate names the lowest psid wins.
    const QVariant parent = m_store.scalar(
        QStringLiteral("select psid from cust where 客户名称=:dkf order by psid limit 1"),
        {{QStringLiteral("dkf"), targetName}});
    if (parent.isNull())
        return std::nullopt;
    // Walk from the new parent up to the top; meeting the dragged customer means a cycle.
    QSet<qint64> seen;
    // Walks fatherId links upward. It stops at the top (0), at a repeated psid, or at a missing
    // row, whose null result converts to 0. Example: dragging 5 onto 9 with chain 9→5→0 returns
    // nothing, and so does dropping a customer onto itself.
    for (qint64 id = parent.toLongLong(); id != 0 && !seen.contains(id);) {
        if (id == draggedPsid)
            return std::nullopt;
        seen.insert(id);
        id = m_store.scalar(QStringLiteral("select fatherId from cust where psid=:id"),
                            {{QStringLiteral("id"), id}}).toLongLong();
    }
    // Only the dragged row changes; its subtree follows because the children still point to it.
    m_store.exec(QStringLiteral("update cust set fatherId=:f where psid=:id"),
                 {{QStringLiteral("f"), parent}, {QStringLiteral("id"), draggedPsid}});
    return parent.toLongLong();
}

} // namespace zentavo
