#pragma once
// The profit list: every delivered line with the product's purchase price from the catalogue
// and the line's profit, worked out by the database, narrowed by the boxes that hold text.

#include "data/datastore.h"
#include "data/sqldialect.h"
#include "reports/linepages.h"

namespace zentavo {

class DataSet;

// A box counts as filled when its text is not empty (blanks are not trimmed).
struct ProfitFilter {
    QString dateFrom; // "日期从："
    QString dateTo;   // "到："
    QString customer; // "客户："
    QString plate;    // "车牌："
    QString status;   // "状态："
    QString salesman; // "业务员："
};

struct ProfitQuery {
    QString sql;
    SqlParams params;
    QString error; // a date bound that is no date; sql is then empty
    linepages::Paged paged;
    bool ok() const { return error.isEmpty(); }
};

class ProfitStatistics {
public:
    // 利润 of a line: 数量 × (售价 × f − 进价), f = 折扣 / 100 when a discount is stored and 1
    // when none is; absent (and left out of the sum) when the product is not in the catalogue
    // or a factor is absent.
    // The cost is the catalogue's 进价 (sp.进价) unless another expression for it is given.
    static QString profitExpression(const QString &cost = QStringLiteral("sp.进价"));
    // The statements for the engine of the given dialect (the file's by default).
    static ProfitQuery build(const ProfitFilter &filter,
                             const SqlDialect &dialect = SqlDialect::current());
    // Opens the list, read as it is shown, with its sums of 数量 and 利润 from the database.
    static void open(DataSet &rows, const ProfitQuery &query);
};

} // namespace zentavo
