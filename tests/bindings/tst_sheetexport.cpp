// Exported workbooks read back by a third-party reader (openpyxl), the hand-over to the
// spreadsheet application and the fallback when there is none.

#include "buildpaths.h"
#include "bindings/spreadsheetexchange.h"
#include "core/dialogs.h"
#include "testsupport.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QtTest>

using namespace zentavo;

namespace {

// The first sheet as openpyxl sees it: rows of cells, a cell null or [value, kind, format].
QJsonArray readBack(const QString &path)
{
    // Runs the Python reader script on the workbook in a child process. If it takes longer than 60
    // seconds or exits non-zero, its error output is logged and an empty array comes back, so the
    // caller's size and cell comparisons fail instead of reading anything.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ZENTAVO_SOURCE_DIR "/tests/bindings/read_workbook.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    // The script prints one JSON object and only its "rows" array is used; output that is not a
    // JSON object yields an empty array.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("rows").toArray();
}

// Turns the sheet's 1-based coordinates into array indices, so cell(rows, 1, 3) is rows[0][2], the
// title cell. Positions out of range give an undefined value rather than an error.
QJsonValue cell(const QJsonArray &rows, int row, int column) // 1-based like the sheet
{
    return rows.at(row - 1).toArray().at(column - 1);
}

// Expected form of a numeric cell: its value, the kind "n" and the number format the workbook must
// carry, e.g. number(12.5, "0.00").
QJsonArray number(double v, const char *format)
{
    return QJsonArray{v, QStringLiteral("n"), QString::fromLatin1(format)};
}

// Expected form of a text cell; every text cell these tests expect carries the General format.
QJsonArray text(const QString &v)
{
    return QJsonArray{v, QStringLiteral("s"), QStringLiteral("General")};
}

// As writesTitleHeadingsAndCells expects, the third column (true, 2) writes 12.5 with format 0.00.
// The fourth (true, -1) takes its decimals from the cell text: "3" gets General and "2.50" gets
// 0.00. The second heading loses all its spaces and its tab, giving 客户名.
ExportTable sampleTable()
{
    ExportTable t;
    t.title = QStringLiteral("货品资料");
    t.columns = {{QStringLiteral("编号/条码"), false, -1},
                 {QStringLiteral(" 客 户\t名 "), false, -1},
                 {QStringLiteral("金额"), true, 2},
                 {QStringLiteral("数量"), true, -1}};
    // The rows mix a double, numeric text with a thousands separator, an empty string, a null
    // variant and non-numeric text in a numeric column, and each is expected to come out
    // differently.
    const QList<QVariantList> rows = {
        {QStringLiteral("A001"), QStringLiteral("王府井"), 12.5, QStringLiteral("3")},
        {QStringLiteral("6901234567890"), QString(), QStringLiteral("1,234.50"),
         QStringLiteral("2.50")},
        {QStringLiteral("B"), QStringLiteral("李"), QVariant(), QStringLiteral("N/A")},
    };
    t.rowCount = int(rows.size());
    // The lambda holds its own copy of rows, so the table stays usable after this function
    // returns.
    t.cell = [rows](int r, int c) { return rows.at(r).at(c); };
    return t;
}

// A grid model that hands out its rows in pages, as database models do.
class PagedModel : public QAbstractTableModel {
public:
    // No rows are loaded at first; m_loaded grows only through fetchMore, at most 100 rows at a
    // time.
    explicit PagedModel(int total) : m_total(total) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Only loaded rows are reported, so after the first fetch a view sees 100 of the 650 rows.
        return parent.isValid() ? 0 : m_loaded;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 4;
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        // More can be fetched for the top level until m_loaded reaches m_total.
        return !parent.isValid() && m_loaded < m_total;
    }
    void fetchMore(const QModelIndex &parent) override
    {
        // The last page is the remainder: with 650 rows the seventh call adds 50, inserting rows
        // 600 to 649.
        const int more = qMin(100, m_total - m_loaded);
        beginInsertRows(parent, m_loaded, m_loaded + more - 1);
        m_loaded += more;
        endInsertRows();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // The space in the second title must be gone from the exported heading row.
        static const QStringList titles = {QStringLiteral("编号"), QStringLiteral("单 价"),
                                           QStringLiteral("隐藏"), QStringLiteral("数量")};
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return titles.at(section);
        return QAbstractTableModel::headerData(section, o, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int r = index.row();
        // Row 0 gives 1000.125, which the display role shows as 1,000.13. The test expects 1000.13
        // with two decimals, so the exported value follows the displayed text rather than the edit
        // role.
        const double price = 1000.0 + r + 0.125;
        // The edit and display roles differ for price and quantity, so the expectations show which
        // role the export reads.
        if (role == Qt::EditRole) {
            switch (index.column()) {
            case 0:
                return QStringLiteral("%1").arg(r, 5, 10, QLatin1Char('0'));
            case 1:
                return price;
            case 2:
                return QStringLiteral("x");
            default:
                // Every seventh row (0, 7, 14, ...) has no quantity: a null value in this role, an
                // empty string in the display role.
                return r % 7 == 0 ? QVariant() : QVariant(qlonglong(r));
            }
        }
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0:
                return QStringLiteral("%1").arg(r, 5, 10, QLatin1Char('0'));
            case 1:
                // The English locale fixes the thousands separator and the decimal point whatever
                // the machine's locale is.
                return QLocale(QLocale::English).toString(price, 'f', 2); // "1,000.13"
            case 2:
                return QStringLiteral("x");
            default:
                return r % 7 == 0 ? QString() : QString::number(r);
            }
        }
        return {};
    }

private:
    // Total rows the model can supply; only m_loaded of them are visible to a view.
    int m_total;
    int m_loaded = 0;
};

} // namespace

class TestSheetExport : public QObject {
    Q_OBJECT
private slots:
    // A skip in initTestCase skips every test of the class when python3 cannot import openpyxl.
    void initTestCase()
    {
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
            QSKIP("openpyxl is needed to read exported workbooks back");
    }
    // Runs after each test and clears the opener, because the openers set in these tests capture
    // that test's locals by reference.
    void cleanup() { SpreadsheetExchange::setOpener({}); }

    void writesTitleHeadingsAndCells()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        QString error;
        // On failure the error text is printed with the verification.
        QVERIFY2(SpreadsheetExchange::WriteWorkbook(sampleTable(), path, {}, &error),
                 qPrintable(error));
        const QJsonArray rows = readBack(path);
        // Five rows: the title, the headings and the three data rows.
        QCOMPARE(rows.size(), 5);
        // The title stands in the third column of row 1, with the two cells before it empty.
        QCOMPARE(rows.at(0).toArray(),
                 (QJsonArray{QJsonValue(), QJsonValue(), text(QStringLiteral("货品资料"))}));
        QCOMPARE(rows.at(1).toArray(),
                 (QJsonArray{text(QStringLiteral("编号/条码")), text(QStringLiteral("客户名")),
                             text(QStringLiteral("金额")), text(QStringLiteral("数量"))}));
        QCOMPARE(rows.at(2).toArray(),
                 (QJsonArray{text(QStringLiteral("A001")), text(QStringLiteral("王府井")),
                             number(12.5, "0.00"), number(3, "General")}));
        // A code in a text column stays text; numbers keep the decimals their text shows.
        QCOMPARE(rows.at(3).toArray(),
                 (QJsonArray{text(QStringLiteral("6901234567890")), QJsonValue(),
                             number(1234.5, "0.00"), number(2.5, "0.00")}));
        // The null variant leaves its cell empty, and N/A stays text although its column is
        // numeric.
        QCOMPARE(rows.at(4).toArray(),
                 (QJsonArray{text(QStringLiteral("B")), text(QStringLiteral("李")), QJsonValue(),
                             text(QStringLiteral("N/A"))}));
    }

    void viewExportTakesVisibleColumnsInDisplayOrderAndAllRecords()
    {
        PagedModel model(650);
        QTableView view;
        view.setModel(&model);
        // Moves logical column 3 to visual position 1; the export must follow this display order,
        // not the model's order.
        view.horizontalHeader()->moveSection(3, 1); // 编号, 数量, 单价, 隐藏
        // Hides logical column 2, so only three columns are exported.
        view.setColumnHidden(2, true);
        // Only the first 100 rows are loaded, as a grid would have them, so the export has to
        // fetch the other 550 itself.
        model.fetchMore({}); // the first page, as a grid loads it for display
        QCOMPARE(model.rowCount(), 100);
        // Hidden model row 5 must be left out of the export.
        view.setRowHidden(5, true);

        const ExportTable table =
            SpreadsheetExchange::tableFromView(&view, QStringLiteral("利润统计"));
        // 650 model rows less the hidden one.
        QCOMPARE(table.rowCount, 649);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("view.xlsx"));
        QVERIFY(SpreadsheetExchange::WriteWorkbook(table, path));
        const QJsonArray rows = readBack(path);
        // Two rows stand above the records: the title and the headings.
        QCOMPARE(rows.size(), 2 + 649);
        QCOMPARE(cell(rows, 1, 3), QJsonValue(text(QStringLiteral("利润统计"))));
        // Headings come in display order, without the hidden column and without the space in 单 价.
        QCOMPARE(rows.at(1).toArray(),
                 (QJsonArray{text(QStringLiteral("编号")), text(QStringLiteral("数量")),
                             text(QStringLiteral("单价"))}));
        // Record 1 is model row 0, whose quantity is empty.
        QCOMPARE(rows.at(2).toArray(), (QJsonArray{text(QStringLiteral("00000")), QJsonValue(),
                                                   number(1000.13, "0.00")}));
        // Sheet row 7 is record 5, which is model row 4. Sheet row 8 is record 6, which is model
        // row 6 because row 5 is skipped.
        QCOMPARE(cell(rows, 7, 1), QJsonValue(text(QStringLiteral("00004"))));
        QCOMPARE(cell(rows, 8, 1), QJsonValue(text(QStringLiteral("00006")))); // row 5 hidden
        // 6 is not a multiple of 7, so model row 6 has quantity 6, written as a whole number with
        // General format.
        QCOMPARE(cell(rows, 8, 2), QJsonValue(number(6, "General")));
        // The last sheet row, 2 + 649, holds model row 649, whose price 1649.125 is shown as
        // 1,649.13.
        QCOMPARE(cell(rows, 651, 1), QJsonValue(text(QStringLiteral("00649"))));
        QCOMPARE(cell(rows, 651, 3), QJsonValue(number(1649.13, "0.00")));
    }

    // When the opener accepts the workbook, ExportGrid reports Opened and no dialog may appear.
    void exportGridHandsTheWorkbookToTheApplication()
    {
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        QString opened;
        // Records the path it is given and reports success.
        SpreadsheetExchange::setOpener([&](const QString &path) {
            opened = path;
            return true;
        });
        QCOMPARE(SpreadsheetExchange::ExportGrid(sampleTable()), ExportOutcome::Opened);
        // The file is named after the table's title with .xlsx added.
        QCOMPARE(QFileInfo(opened).fileName(), QStringLiteral("货品资料.xlsx"));
        QCOMPARE(cell(readBack(opened), 1, 3), QJsonValue(text(QStringLiteral("货品资料"))));
        QCOMPARE(dialogs.shown.size(), 0);
        // The workbook was written outside any folder this test owns, so the folder it was written
        // to is removed here.
        QDir(QFileInfo(opened).absolutePath()).removeRecursively();
    }

    void withoutApplicationTheWorkbookCanBeSaved()
    {
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        // An opener that always fails sends ExportGrid down the fallback path: a message first,
        // then a save dialog.
        SpreadsheetExchange::setOpener([](const QString &) { return false; });
        QTemporaryDir dir;
        // The scripted save answer has no extension; the workbook is then found under the same
        // name with .xlsx added.
        dialogs.files = {dir.filePath(QStringLiteral("对账"))};
        QCOMPARE(SpreadsheetExchange::ExportGrid(sampleTable()), ExportOutcome::Saved);
        // Exactly two dialogs: the information message first, the save dialog second.
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("信息"));
        QCOMPARE(dialogs.shown[0].text, QStringLiteral("没有安装Excel!\r请先安装!"));
        QCOMPARE(dialogs.shown[0].icon, DlgIcon::Information);
        QCOMPARE(dialogs.shown[0].buttons, DlgButtons::Ok);
        QCOMPARE(dialogs.shown[1].kind, QStringLiteral("save"));
        const QJsonArray rows = readBack(dir.filePath(QStringLiteral("对账.xlsx")));
        // Sheet row 3, column 3 is the first record's 12.5.
        QCOMPARE(cell(rows, 3, 3), QJsonValue(number(12.5, "0.00")));
    }

    void withoutApplicationCancellingTheSaveKeepsNothing()
    {
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        SpreadsheetExchange::setOpener([](const QString &) { return false; });
        // With no file scripted the save dialog yields no path, and ExportGrid reports NotSaved
        // after the same two dialogs.
        QCOMPARE(SpreadsheetExchange::ExportGrid(sampleTable()), ExportOutcome::NotSaved);
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.shown[1].kind, QStringLiteral("save"));
    }

    void writeFailuresAreReported()
    {
        QString error;
        // Writing into a folder that does not exist must fail and fill in an error text.
        QVERIFY(!SpreadsheetExchange::WriteWorkbook(
            sampleTable(), QStringLiteral("/nonexistent-folder/x.xlsx"), {}, &error));
        QVERIFY(!error.isEmpty());

        ExportTable tooLong = sampleTable();
        // 1048576 sheet rows less the two title rows leave room for 1048574 records. sampleTable's
        // cell function knows only three rows, so the limit has to be checked before any cell is
        // read.
        tooLong.rowCount = 1048575; // one more than a sheet holds below its two title rows
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.xlsx"));
        error.clear();
        QVERIFY(!SpreadsheetExchange::WriteWorkbook(tooLong, path, {}, &error));
        QVERIFY(!error.isEmpty());
        // A refused write leaves no file behind.
        QVERIFY(!QFile::exists(path));
    }

    void progressReportsAndCanCancel()
    {
        ExportTable table = sampleTable();
        table.rowCount = 1000;
        // Column 2 gets r * 1.5 and every other column gets r, for all 1000 rows.
        table.cell = [](int r, int c) { return c == 2 ? QVariant(r * 1.5) : QVariant(r); };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.xlsx"));
        QList<int> seen;
        // Returning true lets the write go on. The callback returns total == 1000, so a wrong
        // total would stop the write and fail this check.
        QVERIFY(SpreadsheetExchange::WriteWorkbook(table, path, [&](int done, int total) {
            seen.append(done);
            return total == 1000;
        }));
        // More than two reports means progress also came between the first and the last report,
        // not only at the two ends.
        QVERIFY(seen.size() > 2);
        QCOMPARE(seen.first(), 0);
        QCOMPARE(seen.last(), 1000);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));

        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        bool opened = false;
        SpreadsheetExchange::setOpener([&](const QString &) { return opened = true; });
        // The callback returns false once done reaches 500, so ExportGrid stops and reports
        // Cancelled, never calls the opener and shows no dialog.
        QCOMPARE(SpreadsheetExchange::ExportGrid(table, [](int done, int) { return done < 500; }),
                 ExportOutcome::Cancelled);
        QVERIFY(!opened);
        QCOMPARE(dialogs.shown.size(), 0);
    }
};

QTEST_MAIN(TestSheetExport)
#include "tst_sheetexport.moc"
