#pragma once
// Buyer units (购货单位) and seller units (销货单位) of the invoices, and their import from a
// workbook. 销货单位 also holds the company's own row; it is never a seller unit here: the
// seller list leaves it out and an import never writes its marker.

#include <QString>
#include <QStringList>
#include <functional>

namespace zentavo {

class DataSet;
class DataStore;
struct SheetData;

// The four columns a unit gives an invoice head.
struct TradeUnit {
    QString name;         // 单位名称
    QString taxNumber;    // 纳税人识别号
    QString addressPhone; // 地址电话
    QString bankAccount;  // 开户行及帐号
};

class TradeUnits {
public:
    enum class Kind { Buyers, Sellers };

    static QString tableName(Kind kind);
    // The headings a unit workbook carries in row 1, in grid order.
    static const QStringList &headings();
    // The buyer list, and the seller units without the company row.
    static QString buyerListSql();
    static QString sellerListSql();

    // The current row of a unit list; the company row gives its name and address when its
    // unit columns are empty.
    static TradeUnit unitAt(const DataSet &units, int row);
    static TradeUnit companyAsSeller(const DataSet &company);

    struct Result {
        bool ok = false; // false: the sheet could not be read (nothing was written)
        int added = 0;
        int skipped = 0; // names already present, repeated in the sheet, or empty
        QString detail;
    };
    using Started = std::function<void(int rows)>;
    using Progress = std::function<void(int done)>;

    // Reads the sheet named like the file, checks it whole, then writes its new units in one
    // transaction. A unit whose 单位名称 is already in the table is skipped; a database error
    // throws DbError and adds nothing.
    static Result importFile(DataStore &store, Kind kind, const QString &path,
                             const Started &started = {}, const Progress &progress = {});
    static Result importSheet(DataStore &store, Kind kind, const SheetData &sheet,
                              const Progress &progress = {});
};

} // namespace zentavo
