#pragma once
// The rules of a customer's delivery list beyond the fee arithmetic: drop-down contents,
// prices from the catalogue, quick product entry and clearing the list.

#include <QString>
#include <QStringList>
#include <functional>

namespace zentavo {

class DataSet;
class DataStore;

class DeliveryList {
public:
    // lines: the shown list (seledt_qry); standardPages: the company's 标准P数.
    DeliveryList(DataStore &store, DataSet &lines, std::function<int()> standardPages,
                 std::function<bool()> byCustomer);

    // The 规格型号 pick list: all specifications, or the customer's products' only.
    QStringList specifications(const QString &customerName) const;
    // The size pick list after the line's 规格型号 changed.
    QStringList sizesFor(const QString &productModel) const;
    // The size pick list when the size cell's button is pressed.
    QStringList sizesForButton(const QString &productModel, const QString &customerName) const;

    // The output size of the current line changed: copy its prices from the catalogue.
    void fillPrices(const QString &customerName);
    // The 规格型号 button was pressed: the line loses its size and size-bound fees.
    void clearSize();

    enum class Entry { NoCustomer, Added, Raised, Several };
    // Quick entry of text t for the customer; Several means the picker must choose among
    // the products matching productFilter().
    Entry quickEntry(const QString &t, qint64 psid, const QString &customerName);
    // The catalogue statement that narrows the picker to products matching t.
    static QString productFilterSql();
    static QVariantMap productFilterParams(const QString &t);

    void deleteAll(const QString &customerName);

    // "人民币" and the footer sum of 金额 in capitals, the sum rounded to cents (halves to
    // even) as the note's total is.
    static QString amountText(double sum);

private:
    void addOrRaise(const QString &code, const QString &customerName, qint64 psid,
                    const std::function<void(DataSet &)> &fillNew);
    DataStore &m_store;
    DataSet &m_lines;
    std::function<int()> m_standardPages;
    std::function<bool()> m_byCustomer;
};

} // namespace zentavo
