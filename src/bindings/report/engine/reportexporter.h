#pragma once
// Writes prepared pages to PDF, images, a workbook or a printer.

#include "bindings/report/engine/preparedreport.h"

#include <QStringList>

class QPrinter;
class QPrinterInfo;

namespace zentavo {

class ReportExporter {
public:
    // False with a message in *error when the file cannot be written.
    static bool toPdf(const PreparedReport &report, const QString &path, QString *error = nullptr);
    // One file per page: prefix + "_<page>.<ext>"; format "PNG" or "JPEG". Returns the files
    // written; an empty list with *error on failure.
    static QStringList toImages(const PreparedReport &report, const QString &prefix,
                                const QString &format = QStringLiteral("PNG"), int dpi = 150,
                                QString *error = nullptr);
    // One sheet row per line of text items in reading order (top to bottom, left to right).
    static bool toXlsx(const PreparedReport &report, const QString &path, QString *error = nullptr);
    // Pages first..last (1-based, inclusive; 0 for all) onto a set-up printer.
    static bool print(const PreparedReport &report, QPrinter &printer, int first = 0, int last = 0,
                      QString *error = nullptr);
    // False with the reason in *error when the queue cannot take a job now (stopped, in
    // error, gone).
    static bool printerReady(const QPrinterInfo &printer, QString *error = nullptr);
    // The text rows that toXlsx writes, for tests and other tabular exports.
    static QList<QStringList> textRows(const PreparedReport &report);
};

} // namespace zentavo
