#pragma once
// The customer panel `khpan`: the tree `trv` and its four buttons.

#include <QTreeWidget>
#include <QWidget>

class QPushButton;

namespace zentavo {

class DataStore;
class CustomerTree;

// The tree accepts only its own nodes, dropped onto a node that is neither the dragged one
// nor inside its subtree.
class CustomerTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    static bool canDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target);

signals:
    void moveRequested(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
};

class CustomerPanel : public QWidget {
    Q_OBJECT
public:
    CustomerPanel(DataStore &store, QWidget *parent = nullptr);
    ~CustomerPanel() override;

    CustomerTreeWidget *tree() const { return m_tree; }
    QPushButton *button(const QString &objectName) const;

    static qint64 psidOf(const QTreeWidgetItem *item);
    qint64 currentPsid() const;

    // Clears and builds the tree from the database; selects the first deepest customer.
    void build();
    QTreeWidgetItem *findItem(qint64 psid) const;

public slots:
    void addSibling();
    void addChild();
    void renameCurrent();
    void deleteCurrent();
    void moveItem(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

signals:
    // A customer became current; byClick when the user clicked it (also when already current).
    void customerSelected(qint64 psid, bool byClick);
    // The current customer's row or name changed and must be loaded again.
    void customerChanged(qint64 psid);

private:
    void addCustomer(bool child);
    QTreeWidgetItem *makeItem(qint64 psid, const QString &name);
    DataStore &m_store;
    std::unique_ptr<CustomerTree> m_logic;
    CustomerTreeWidget *m_tree;
};

} // namespace zentavo
