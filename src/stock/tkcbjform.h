#pragma once
// The stock alarm window: the products below their lower or above their upper stock limit,
// editable in the grid, exported to a spreadsheet under the list's name.

#include "stock/stockalarm.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace zentavo {

class DataGrid;
class DataSet;
class DataStore;

class TkcbjForm : public QDialog {
    Q_OBJECT
public:
    explicit TkcbjForm(DataStore &store, QWidget *parent = nullptr);
    ~TkcbjForm() override;

    DataGrid *grid() const { return m_grid; }
    DataSet *products() const { return m_products; }
    QString listName() const { return m_listName; }
    QPushButton *button(const QString &caption) const; // by caption, "&" included

public slots:
    void showBelow();  // "低于下限&D"
    void showAbove();  // "高于上限&C"
    void exportList(); // "导出&Excel "
    // A value still being edited is written before the window closes.
    void reject() override;

private:
    void showList(StockAlarm::List list);
    bool guarded(const std::function<void()> &f);

    DataStore &m_store;
    DataSet *m_products;
    DataGrid *m_grid;
    QString m_listName;
    QList<QPushButton *> m_buttons;
};

} // namespace zentavo
