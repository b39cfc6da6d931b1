#pragma once
// The payment summary: the invoices of a date range and, optionally, one buyer, gathered into
// a work table (qry1 for every invoice, qry3 for the unpaid ones) and printed from it through
// "sk.prt" or "wsk.prt" with the rows as the detail source "细表" and the range as the
// variables "fd" and "td".
//
// Emptying, refilling and reading back the work table is one transaction that holds the write
// lock: two workstations printing at once each print their own rows.

#include "bindings/report/reportcursor.h"
#include "data/datastore.h"

#include <QString>

namespace zentavo {

class ReportEngine;

struct PaymentFilter {
    QString from;  // the "from" date box as typed
    QString to;    // the "to" date box as typed
    QString buyer; // empty: every buyer
};

enum class PaymentList {
    Summary, // every invoice: qry1, "sk.prt"
    Unpaid,  // invoices not paid: qry3, "wsk.prt"
};

struct PaymentStatement {
    QString sql;
    SqlParams params;
    QString error; // a date box that holds no date; nothing is run then
    QString from;  // the range applied, yyyy-MM-dd; both empty when none is
    QString to;
    bool ok() const { return error.isEmpty(); }
};

struct PaymentRows {
    QString error;    // the filter could not be run; nothing was changed
    TableCursor rows; // the work table's rows, cid, hcom, tje, in hcom order
    QString from;
    QString to;
    bool ok() const { return error.isEmpty(); }
};

class PaymentSummary {
public:
    static QString workTable(PaymentList list);
    // The retired work table each run drops when it is there.
    static QString retiredTable(PaymentList list);
    static QString reportFile(PaymentList list);
    static QString detailSql(PaymentList list);
    static QString buyersSql();

    // The statement that fills the work table. A range applies only when both boxes hold
    // text; both bounds are inclusive.
    static PaymentStatement statement(PaymentList list, const PaymentFilter &filter);
    // Drops the retired table, empties and refills the work table, reads it back. Throws
    // DbError, and then changes nothing.
    static PaymentRows run(DataStore &store, PaymentList list, const PaymentFilter &filter);
    // Loads the list's report file and hands it the rows and the range.
    static void prepareReport(ReportEngine &engine, PaymentList list, PaymentRows &rows);
    // The distinct buyer names of the invoices.
    static QStringList buyers(DataStore &store);
};

} // namespace zentavo
