#pragma once
// The long-lived data sets of the main window that other windows bind to.

#include "data/dataset.h"

#include <QHash>
#include <QObject>

namespace zentavo {

class MainData : public QObject {
    Q_OBJECT
public:
    explicit MainData(DataStore &store, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }

    DataSet *const sele_qry;   // current customer row
    DataSet *const seledt_qry; // current customer's delivery list
    DataSet *const shdTqry;    // stored notes
    DataSet *const shdDqry;    // lines of the current note
    DataSet *const spqry;      // product list
    DataSet *const userqry;    // users
    DataSet *const xhqry;      // company row
    DataSet *const ghqry;      // buyer units
    DataSet *const fpdzqry;
    DataSet *const setlmqry;   // column switches

    // Drop-down value lists, opened once at the first activation.
    DataSet *valueList(const QString &name) const { return m_lists.value(name); }
    QStringList values(const QString &name) const;

    // Opens, in the fixed order, every data set not yet open.
    void openAll();

    // Loads the customer with this psid into sele_qry and its list into seledt_qry.
    void selectCustomer(qint64 psid);
    // Re-opens the stored notes for one customer's name (with their lines).
    void showNotesOf(const QString &customerName);

private:
    DataSet *make(const QString &sql);
    DataStore &m_store;
    QHash<QString, DataSet *> m_lists;
    QList<DataSet *> m_order;
};

} // namespace zentavo
