#pragma once
// Picking a product of the catalogue into a caller's row: a delivery list line ("xz") or a
// purchase note line ("jhxz"). In plain editing ("xg") a pick does nothing.

#include <QString>

namespace zentavo {

class DataSet;
class DataStore;

class ProductPicker {
public:
    static QString editMode() { return QStringLiteral("xg"); }
    static QString deliveryMode() { return QStringLiteral("xz"); }
    static QString purchaseMode() { return QStringLiteral("jhxz"); }

    // customer: the main window's current customer row (客户名称, psid), read at each pick.
    ProductPicker(DataStore &store, DataSet *customer);

    // Set before each opening of the catalogue; target's current row receives the pick
    // (a new row is appended when the target has none).
    void setMode(const QString &mode) { m_mode = mode; }
    QString mode() const { return m_mode; }
    void setTarget(DataSet *target) { m_target = target; }
    DataSet *target() const { return m_target; }
    // Mode "xg" and no target.
    void reset();

    enum class Result {
        Ignored,  // nothing picked: plain editing, no target or no customer
        Declined, // the product is already on the customer's list and the user said No
        Picked    // values written into the target row (not posted); the catalogue closes
    };
    // Picks the current product of products.
    Result pick(const DataSet &products);

private:
    Result pickForDelivery(const DataSet &products);
    Result pickForPurchase(const DataSet &products);
    void editTarget();

    DataStore &m_store;
    DataSet *m_customer;
    QString m_mode = editMode();
    DataSet *m_target = nullptr;
};

} // namespace zentavo
