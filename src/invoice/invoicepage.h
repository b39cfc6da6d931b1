#pragma once
// Page "增值税发票": the invoice strip ("查找:" and the commands), the head of the current
// invoice with its buyer and seller pickers, the heads list and the lines grid.

#include "settings/tradeunits.h"

#include <QComboBox>
#include <QHash>
#include <QWidget>
#include <functional>

class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace zentavo {

class DataGrid;
class DataSet;
class InvoiceBook;
class PageAccelerators;

// A drop-down whose items are filled afresh each time it opens.
class UnitPicker : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void setFill(std::function<void()> fill) { m_fill = std::move(fill); }
    void showPopup() override;

private:
    std::function<void()> m_fill;
};

class InvoicePage : public QWidget {
    Q_OBJECT
public:
    // buyers: the buyer list; sellers: the seller units; company: the company row, offered
    // first among the sellers.
    InvoicePage(InvoiceBook &book, DataSet &buyers, DataSet &sellers, DataSet &company,
                QWidget *parent = nullptr);

    // What the button beside the buyer picker opens (the buyer window).
    void setBuyerWindow(std::function<void()> open) { m_openBuyers = std::move(open); }
    // A further command at the end of the strip; its Alt+letter acts while the page shows.
    void addCommand(QPushButton *button);

    InvoiceBook &book() const { return m_book; }
    QLineEdit *searchBox() const { return m_search; }
    QPushButton *button(const QString &objectName) const;
    // A head editor by its column (line edits; 开票日期 and 是否收款 have their own).
    QLineEdit *editor(const QString &column) const { return m_edits.value(column); }
    QDateEdit *datePicker() const { return m_date; }
    QCheckBox *paidBox() const { return m_paid; }
    UnitPicker *buyerPicker() const { return m_buyerPicker; }
    UnitPicker *sellerPicker() const { return m_sellerPicker; }
    DataGrid *headsGrid() const { return m_heads; }
    DataGrid *linesGrid() const { return m_lines; }

    // The strip's commands, as their buttons run them.
    void addInvoice();
    void copyInvoice();
    void saveInvoice();
    void deleteInvoice();
    // The lines grid's menu (and Ctrl+Insert / Ctrl+Delete in the grid): a new line, or the
    // current line removed after the question. Nothing while the lines are locked.
    void addLine();
    void deleteLine();

private:
    QWidget *buildHead();
    QLineEdit *addEdit(const QString &column, const char *name, bool readOnly = false);
    void buildGrids();
    void fillBuyers();
    void fillSellers();
    void refreshHead();
    void leaveLines();
    bool guarded(const std::function<void()> &f);

    InvoiceBook &m_book;
    DataSet &m_buyers;
    DataSet &m_sellers;
    DataSet &m_company;
    QLineEdit *m_search = nullptr;
    QHBoxLayout *m_strip = nullptr;
    QHash<QString, QPushButton *> m_buttons;
    QHash<QString, QLineEdit *> m_edits;
    QDateEdit *m_date = nullptr;
    QCheckBox *m_paid = nullptr;
    UnitPicker *m_buyerPicker = nullptr;
    UnitPicker *m_sellerPicker = nullptr;
    QList<TradeUnit> m_buyerUnits;
    QList<TradeUnit> m_sellerUnits;
    DataGrid *m_heads = nullptr;
    DataGrid *m_lines = nullptr;
    PageAccelerators *m_accelerators = nullptr;
    std::function<void()> m_openBuyers;
    bool m_refreshing = false;
};

} // namespace zentavo
