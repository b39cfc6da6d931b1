#pragma once
// The customer tree over table cust: reading it, adding, renaming, deleting and moving
// customers. Windows hold the nodes; this class holds the rules.

#include <QString>
#include <optional>
#include <vector>

namespace zentavo {

class DataStore;

struct CustomerRow {
    qint64 psid = 0;
    qint64 fatherId = 0;
    QString name;
};

struct CustomerNode {
    CustomerRow row;
    std::vector<CustomerNode> children;
};

class CustomerTree {
public:
    explicit CustomerTree(DataStore &store) : m_store(store) {}

    // The whole tree from the top (fatherId 0), children in the table's natural order.
    // Customers whose parent does not exist are not reachable and not listed.
    std::vector<CustomerNode> build() const;

    // The psid path from the first top-level customer down its first children.
    static std::optional<qint64> firstDeepest(const std::vector<CustomerNode> &roots);

    // A typed name as it is stored: cut to 255 GBK bytes, then trimmed; empty means nothing.
    static QString cleanName(const QString &typed);

    // Stores a new customer and returns its psid.
    qint64 add(qint64 parentId, const QString &name);

    // Renames the customer and the list lines that carry its psid, in one transaction.
    void rename(qint64 psid, const QString &name);

    enum class DeleteCheck { Allowed, HasSubCustomers, HasListLines };
    DeleteCheck checkDelete(qint64 psid) const;
    void remove(qint64 psid);

    // Moves the dragged customer under the first customer of the target's name. Returns the new
    // parent's psid; nothing when no customer has that name or when that customer lies inside
    // the dragged one's subtree (which would cut the subtree off the tree).
    std::optional<qint64> move(qint64 draggedPsid, const QString &targetName);

private:
    DataStore &m_store;
};

} // namespace zentavo
