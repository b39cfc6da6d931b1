#pragma once
// The purchase reconciliation statement: purchase note lines joined to their notes, narrowed
// by a date range, a supplier and a product name, ordered by supplier, date and note.

#include "data/datastore.h"
#include "data/joinpages.h"

#include <QString>

namespace zentavo {

class DataSet;
class ReportCursor;
class ReportEngine;

struct PurchaseFilter {
    QString dateFrom; // "日期 从："
    QString dateTo;   // "到："
    QString supplier; // "供应商：", a like pattern as typed
    QString product;  // "产品名称：", a like pattern as typed
};

struct PurchaseStatementQuery {
    QString sql;
    SqlParams params;
    // Set when a date bound cannot be read as a date; sql is then empty.
    QString error;
    // The same list read as it is shown.
    joinpages::Paged paged;
    bool ok() const { return error.isEmpty(); }
};

class PurchaseStatement {
public:
    // Every line of every note, in the database's order: what the grid shows before the first
    // statement is run.
    static QString allLinesSql();
    // Opens rows on every line, read as they are shown.
    static void openAllLines(DataSet &rows);

    // The statement of the filter. The date range applies only when both boxes hold text; the
    // supplier and product texts are passed as typed (no wildcards added).
    static PurchaseStatementQuery build(const PurchaseFilter &filter);

    // Reopens rows with the statement; returns the reason when the filter cannot be run (the
    // rows are then left as they were), an empty text when it ran.
    static QString run(DataSet &rows, const PurchaseFilter &filter);

    static QString templateName() { return QStringLiteral("jhdzd.fr3"); }
    // Loads the statement's template and binds rows as "jhbdst". The template may also show
    // the company's name ([gsmc]), the date range ([fd], [td]) and the supplier box ([gys]).
    static void prepareReport(ReportEngine &engine, ReportCursor *rows, DataStore &store,
                              const PurchaseFilter &filter);
};

} // namespace zentavo
