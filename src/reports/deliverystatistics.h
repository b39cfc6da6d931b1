#pragma once
// The eight reports of the statistics window over the stored notes and their lines: the
// reconciliation statement (every line of the notes) and seven summaries of quantity and
// amount per customer, plate, salesperson and month. Each is one statement built as lines
// from the filter boxes that hold text.

#include "data/datastore.h"
#include "reports/linepages.h"

#include <QList>
#include <QString>

namespace zentavo {

class DataSet;

enum class StatKind {
    Statement,     // "送货对账单"
    CustomerMonth, // "送货统计报表(客户、月份)"
    Customer,      // "送货统计报表(客户)"
    PlateMonth,    // "送货统计报表(车牌、月份)"
    Plate,         // "送货统计报表(车牌)"
    SalesMonth,    // "送货统计报表(业务员、月份)"
    Sales,         // "送货统计报表(业务员)"
    Month,         // "送货统计报表(月份)"
    PrintOnly,     // "对账单": the statement just printed; nothing runs it
};

// The boxes as they stand; a box counts as filled when its text is not empty (blanks count).
struct StatFilter {
    QString dateFrom; // "日期 从："
    QString dateTo;   // "到："
    QString customer; // "客户名称："
    QString plate;    // "车牌："
    QString salesman; // "业务员："
    QString product;  // "产品名称：" (statement only)
};

struct StatQuery {
    QString sql;
    SqlParams params;
    // Why the kind cannot run (a required box empty, a date that is no date); sql is then
    // empty.
    QString error;
    // How the statement kinds are read as they are shown; empty for the summaries.
    linepages::Paged paged;
    // The summaries with a month as the engine runs them: the same sums, each note's lines
    // added up first (by the index of the lines), so that the grouping sorts notes rather than
    // lines. Empty when the statement runs as written.
    QString engineSql;
    bool ok() const { return error.isEmpty(); }
};

class DeliveryStatistics {
public:
    // The eight kinds in the order of the menus.
    static QList<StatKind> kinds();
    // The kind's name, which is also its export title.
    static QString name(StatKind kind);
    static bool hasMonth(StatKind kind);
    static bool isSummary(StatKind kind) { return kind != StatKind::Statement && kind != StatKind::PrintOnly; }
    // The title of the grid's third column, which holds the group value.
    static QString groupTitle(StatKind kind);

    // The message for an empty required box; empty when every required box is filled.
    static QString missing(StatKind kind, const StatFilter &filter);

    // The kind's statement, its lines in order. Patterns are passed as typed.
    static StatQuery build(StatKind kind, const StatFilter &filter);
    // The statement printed by "打印对账单&P": no product line, newest note first.
    static StatQuery printStatement(const StatFilter &filter);

    // Opens the rows: the statement kinds are read as they are shown (with their sums of 数量
    // and 金额 taken while the rows are counted), the summaries whole.
    static void open(DataSet &rows, const StatQuery &query);
};

} // namespace zentavo
