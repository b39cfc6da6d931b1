#pragma once
// Printing the reconciliation statement: the template "dzd.fr3" over the rows of dataset
// "dzdbdst", with the company's letterhead, the customer and date range of the filter and the
// amount total in capitals.

#include "reports/deliverystatistics.h"

#include <QHash>

namespace zentavo {

class DataSet;
class ReportCursor;
class ReportEngine;

namespace statementprint {

inline QString templateName() { return QStringLiteral("dzd.fr3"); }
inline QString datasetName() { return QStringLiteral("dzdbdst"); }

// The texts the template's named objects receive: gsmc, gsdz, dhcz (company), khmc (the
// customer box, or all customers), rqfw (the date range, or all dates), dxje (capitals).
QHash<QString, QString> texts(DataStore &store, const DataSet &rows, const StatFilter &filter);

// Loads the template, fills it and binds the rows; the caller then previews or exports.
void prepare(ReportEngine &engine, DataStore &store, DataSet &rows, ReportCursor &cursor,
             const StatFilter &filter);

} // namespace statementprint
} // namespace zentavo
