#pragma once
// The invoice part of the sample data: buyer units and VAT invoices with their lines.

#include "seedwords.h"

#include <QDate>
#include <QtGlobal>

namespace zentavo {

class DataStore;

struct InvoiceSeedResult {
    qint64 buyers = 0;
    qint64 invoices = 0;
    qint64 invoiceLines = 0;
};

// Adds `buyers` buyer units and `invoices` invoices of 1 to 12 lines each, dated over `years`
// years up to lastDay, every third one paid, sold by the company row.
InvoiceSeedResult seedInvoices(DataStore &store, seedwords::Random r, int buyers, int invoices,
                               const QDate &lastDay, int years);

} // namespace zentavo
