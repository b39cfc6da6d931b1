#pragma once
// The customer's delivery list as shown on page "客户送货清单": the product entry strip, the
// grid of lines with its popup menu, and the amount strip under it.

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zentavo {

class DataGrid;
class DataSet;
class DataStore;
class DeliveryList;
class FeeRules;
class TSpForm;
class Tsetlm_Form;

class DeliveryListView : public QWidget {
    Q_OBJECT
public:
    // lines: the current customer's list; customerRow: the customer shown in the header.
    DeliveryListView(DataStore &store, DataSet &lines, DataSet &customerRow,
                     std::function<int()> standardPages, std::function<bool()> byCustomer,
                     QWidget *parent = nullptr);
    ~DeliveryListView() override;

    DataGrid *grid() const { return m_grid; }
    QLineEdit *entryBox() const { return m_entry; }
    QLineEdit *amountBox() const { return m_amount; }
    QPushButton *columnsButton() const { return m_columnsButton; }
    QMenu *popupMenu() const { return m_menu; }
    DeliveryList &list() const { return *m_list; }
    Tsetlm_Form *columnSettings() const { return m_settings; }

    QString customerName() const;

    // Opens the product catalogue for picking into the current line, narrowed to the products
    // matching filterText when it is not empty; true when a product was picked.
    using ProductPick = std::function<bool(const QString &filterText)>;
    void setProductPicker(ProductPick pick) { m_pick = std::move(pick); }
    // The catalogue window's part of it: narrows products for the opening, picks into target
    // and gives products back its own text.
    static bool pickFromCatalogue(TSpForm &form, DataSet &products, DataSet &target,
                                  const QString &filterText);

    // The popup menu's commands.
    void addLine();
    void deleteLine();
    void editLine();
    void deleteAll();
    // Quick entry of the entry box's text.
    void runEntry();

public slots:
    // Refills the 规格型号 pick list for the header's customer.
    void refreshSpecifications();
    void refreshAmount();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGrid();
    void onEditButton(const QString &field);
    void claimLine();

    DataStore &m_store;
    DataSet &m_lines;
    DataSet &m_customer;
    std::unique_ptr<DeliveryList> m_list;
    FeeRules *m_rules;
    DataGrid *m_grid;
    QLineEdit *m_entry;
    QLineEdit *m_amount;
    QPushButton *m_columnsButton;
    QMenu *m_menu;
    std::unique_ptr<DataSet> m_setlm;
    Tsetlm_Form *m_settings;
    ProductPick m_pick;
    bool m_entering = false;
};

} // namespace zentavo
