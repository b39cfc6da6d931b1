#pragma once
// The one binding to spreadsheet files and spreadsheet software.
//
// Import: ImportSheet reads one sheet of a .xls, .xlsx or .csv file as text addressed by
// column heading. The whole sheet is read and checked before anything is handed out: a missing
// sheet, a missing heading or a file damaged anywhere fails the import before its caller has
// written a single row, so such a failure leaves the database as it was (rather than keeping
// the rows read before the damage). What a caller finds wrong in the values, or a database
// error while writing, is the caller's: checking all rows first and writing them in one
// transaction per file keeps that all-or-nothing too.
//
// Export: ExportGrid writes a new workbook (title in C1, headings in row 2, record k in row
// k + 2) and opens it in the desktop's spreadsheet application, where the user names and
// saves it. WriteWorkbook only writes the file.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QTableView;

namespace zentavo {

// One sheet as text: headings from the sheet's first row, then the data rows in sheet order.
// Every row has exactly headings.size() values; an empty cell is an empty string.
struct SheetData {
    QString sheetName;
    QStringList headings;
    QList<QStringList> rows;

    int rowCount() const { return int(rows.size()); }
    // Column of a heading (surrounding blanks ignored), -1 when the sheet has no such heading.
    int column(const QString &heading) const;
    // Empty when the row or the heading does not exist.
    QString value(int row, const QString &heading) const;
};

enum class SheetError {
    None,
    FileUnreadable, // missing or not readable
    NotAWorkbook,   // neither .xls, .xlsx nor a text .csv
    Damaged,        // a workbook that cannot be read to its end
    SheetMissing,   // no sheet named like the file
    HeadingMissing, // a heading the caller needs is not in the first row
};

struct SheetResult {
    std::optional<SheetData> sheet;
    SheetError error = SheetError::None;
    QString detail; // what failed, for diagnostics; callers show their own message

    explicit operator bool() const { return sheet.has_value(); }
};

// A column of an export: its title (blanks are removed when written) and whether its cells
// go into the sheet as numbers. decimals >= 0 fixes the number format ("0.00" for 2);
// -1 keeps as many decimals as the cell's text shows.
struct ExportColumn {
    QString title;
    bool numeric = false;
    int decimals = -1;
};

// A grid to export. cell(row, column) gives the display value; for a numeric column a number
// (or a text that reads as one, thousands separators allowed) is written as a number, anything
// else as text, and an empty value leaves the cell blank.
struct ExportTable {
    QString title;
    QList<ExportColumn> columns;
    int rowCount = 0;
    std::function<QVariant(int row, int column)> cell;
};

// Called while writing with the rows written so far and the total; returning false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

enum class ExportOutcome {
    Opened,    // handed to the spreadsheet application
    Saved,     // no application: saved to the file the user chose
    NotSaved,  // no application and the user cancelled the save dialog
    Cancelled, // the progress callback cancelled
    Failed,    // the workbook could not be written (the error has been shown)
};

class SpreadsheetExchange {
public:
    // What the importing windows show for any failed ImportSheet (caption "错误提示").
    static inline const QString kInvalidFileText =
        QStringLiteral("无效的数据文件,\r请检查EXCEL数据格式是否正确\r是否跟要求一致");

    // Reads the sheet named like the file (without folder and extension; a .csv file is its
    // own sheet). Fails when any of requiredHeadings is not a heading of the sheet.
    static SheetResult ImportSheet(const QString &path, const QStringList &requiredHeadings = {});
    static QString sheetNameFor(const QString &path);

    // The visible columns of the view in display order, header titles, DisplayRole texts;
    // a column is numeric when its cells' EditRole values are numbers. Rows hidden in the
    // view are left out; a model that fetches incrementally is fetched to its end first.
    static ExportTable tableFromView(QTableView *view, const QString &title);

    // Writes the workbook to path; on failure returns false and sets *error.
    static bool WriteWorkbook(const ExportTable &table, const QString &path,
                              const ExportProgress &progress = {}, QString *error = nullptr,
                              bool *cancelled = nullptr);

    // Writes a new workbook and opens it in the spreadsheet application; when none can open
    // it, says so and offers to save the workbook to a file. Events are processed while
    // writing (user input excluded), so the program keeps painting.
    static ExportOutcome ExportGrid(const ExportTable &table, const ExportProgress &progress = {});
    static ExportOutcome ExportGrid(QTableView *view, const QString &title,
                                    const ExportProgress &progress = {});

    // Opens a written workbook; returns false when no application can open it. The default
    // asks the desktop; tests install their own. An empty function restores the default.
    using Opener = std::function<bool(const QString &path)>;
    static void setOpener(Opener opener);
    static bool openInApplication(const QString &path);
};

} // namespace zentavo
