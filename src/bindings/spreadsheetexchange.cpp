/*
 * Imports one sheet by checking the file's first bytes and passing it to the .xls, .xlsx or .csv
 * reader, each of which fills a SheetCollector; the collected sheet is then checked for the
 * required headings. Export turns a QTableView into an ExportTable whose cell function reads the
 * model lazily. WorkbookWriter writes that table into a temporary folder, and the result goes to
 * the installed opener or the desktop. When nothing opens it, the user is asked where to save a
 * copy.
 */
#include "bindings/spreadsheetexchange.h"

#include "bindings/csvreader.h"
#include "bindings/sheetcollector.h"
#include "bindings/workbookwriter.h"
#include "bindings/xlsreader.h"
#include "bindings/xlsxreader.h"
#include "core/dialogs.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace zentavo {

namespace {

const char kNoApplication[] = "没有安装Excel!\r请先安装!";
const char kXlsxMime[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// A single opener for the whole program, held in a function-local static; an empty function means
// the desktop is asked.
SpreadsheetExchange::Opener &installedOpener()
{
    static SpreadsheetExchange::Opener opener;
    return opener;
}

bool desktopOpen(const QString &path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // xdg-open reports success as soon as it starts, even when nothing handles the type, so
    // ask first whether the desktop has an application for workbooks at all.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QString::fromLatin1(kXlsxMime)});
    // Waits at most five seconds; a hung query is killed and reaped so the QProcess destructor
    // does not block.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // A non-zero exit or empty output means no default application is registered for the type.
    if (query.exitCode() != 0 || query.readAllStandardOutput().trimmed().isEmpty())
        return false;
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Control characters and characters that file systems reserve become '_', so "A/B: C" gives "A_B_
// C.xlsx". An empty name or one that starts with a dot gets a prefix. The name is cut to 100
// characters before the extension is added.
QString fileNameFor(const QString &title)
{
    QString name;
    for (const QChar c : title) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            name += QLatin1Char('_');
        else
            name += c;
    }
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("导出"));
    return name.left(100) + QStringLiteral(".xlsx");
}

} // namespace

int SheetData::column(const QString &heading) const
{
    // The lookup is exact and case-sensitive after trimming the argument; ImportSheet trims the
    // stored headings so both sides match.
    return int(headings.indexOf(heading.trimmed()));
}

QString SheetData::value(int row, const QString &heading) const
{
    const int c = column(heading);
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    // QStringList::value yields an empty string when the row is shorter than the column index.
    return rows.at(row).value(c);
}

QString SpreadsheetExchange::sheetNameFor(const QString &path)
{
    // The name without folder and without the last extension, whatever its length.
    return QFileInfo(path).completeBaseName();
}

SheetResult SpreadsheetExchange::ImportSheet(const QString &path,
                                             const QStringList &requiredHeadings)
{
    SheetResult result;
    auto fail = [&](SheetError e, const QString &detail) {
        result.error = e;
        result.detail = detail;
        return result;
    };
    QFile file(path);
    // isFile rejects folders, which could otherwise be opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return fail(SheetError::FileUnreadable, path);
    // Eight bytes are enough to choose a reader; the file is closed because each reader opens the
    // path itself.
    const QByteArray head = file.read(8);
    file.close();

    const QString sheetName = sheetNameFor(path);
    SheetCollector collector;
    ReadStatus status;
    // The content signature is checked before the extension, so a renamed workbook still reads;
    // the suffix is consulted only for CSV.
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        status = XlsReader::read(path, sheetName, collector);
    else if (head.startsWith("PK\x03\x04"))
        status = XlsxReader::read(path, sheetName, collector);
    else if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        status = CsvReader::read(path, collector);
    else
        return fail(SheetError::NotAWorkbook, QStringLiteral("unknown file format"));
    if (!status.ok())
        return fail(status.error, status.detail);
    // A sheet refused for its size counts as damaged even though the reader itself succeeded.
    if (collector.tooLarge())
        return fail(SheetError::Damaged, QStringLiteral("sheet too large"));

    SheetData data = collector.take(sheetName);
    for (QString &h : data.headings)
        h = h.trimmed();
    QStringList missing;
    // All missing headings are gathered, so detail lists each of them, for example "Code,Name".
    for (const QString &h : requiredHeadings) {
        if (data.column(h) < 0)
            missing.append(h);
    }
    if (!missing.isEmpty())
        return fail(SheetError::HeadingMissing, missing.join(QLatin1Char(',')));
    result.sheet = std::move(data);
    return result;
}

ExportTable SpreadsheetExchange::tableFromView(QTableView *view, const QString &title)
{
    ExportTable table;
    table.title = title;
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return table;
    const QModelIndex root = view->rootIndex();
    // The grid's records to the end, not just the part fetched for display so far.
    while (model->canFetchMore(root)) {
        const int before = model->rowCount(root);
        model->fetchMore(root);
        if (model->rowCount(root) == before)
            break;
    }

    auto rows = std::make_shared<QList<int>>();
    const int rowCount = model->rowCount(root);
    // The kept numbers are model rows; export row k maps to rows[k].
    for (int r = 0; r < rowCount; ++r) {
        if (!view->isRowHidden(r))
            rows->append(r);
    }
    auto logical = std::make_shared<QList<int>>();
    const QHeaderView *header = view->horizontalHeader();
    // Walks the header in visual order and maps each position to its model column, so a column the
    // user moved keeps its place.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (c < 0 || header->isSectionHidden(c))
            continue;
        logical->append(c);
        ExportColumn column;
        column.title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Only the first non-null EditRole value decides; a column whose values are all null stays
        // text.
        for (int r : std::as_const(*rows)) {
            const QVariant v = model->index(r, c, root).data(Qt::EditRole);
            if (v.isNull())
                continue;
            const int type = v.typeId();
            column.numeric = type == QMetaType::Double || type == QMetaType::Int ||
                             type == QMetaType::LongLong || type == QMetaType::UInt ||
                             type == QMetaType::ULongLong || type == QMetaType::Float;
            break;
        }
        table.columns.append(column);
    }
    table.rowCount = int(rows->size());
    // The row and column lists are shared by copies of the cell function. QPointer makes a call
    // after the model is destroyed return an empty value instead of touching the model.
    QPointer<QAbstractItemModel> guarded(model);
    const QPersistentModelIndex persistentRoot(root);
    table.cell = [guarded, persistentRoot, rows, logical](int row, int column) -> QVariant {
        if (!guarded || row < 0 || row >= rows->size() || column < 0 || column >= logical->size())
            return {};
        const QModelIndex index =
            guarded->index(rows->at(row), logical->at(column), persistentRoot);
        return index.isValid() ? index.data(Qt::DisplayRole) : QVariant();
    };
    return table;
}

bool SpreadsheetExchange::WriteWorkbook(const ExportTable &table, const QString &path,
                                        const ExportProgress &progress, QString *error,
                                        bool *cancelled)
{
    const auto result = WorkbookWriter::write(table, path, progress, error);
    // The flag is written only when a pointer is given.
    if (cancelled)
        *cancelled = result == WorkbookWriter::Result::Cancelled;
    return result == WorkbookWriter::Result::Written;
}

ExportOutcome SpreadsheetExchange::ExportGrid(const ExportTable &table,
                                              const ExportProgress &progress)
{
    // The workbook lives on in the temporary folder: the spreadsheet application reads it
    // after we return, and the user saves it under a name of their own from there.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zentavo-export-XXXXXX"));
    if (!dir.isValid()) {
        Dialogs::instance().error(dir.errorString());
        return ExportOutcome::Failed;
    }
    const QString path = dir.filePath(fileNameFor(table.title));
    // Each progress report first lets the event loop paint; without a caller callback the export
    // always continues.
    const ExportProgress responsive = [&progress](int done, int total) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return progress ? progress(done, total) : true;
    };
    QString error;
    bool cancelled = false;
    if (!WriteWorkbook(table, path, responsive, &error, &cancelled)) {
        if (cancelled)
            return ExportOutcome::Cancelled;
        Dialogs::instance().error(error);
        return ExportOutcome::Failed;
    }
    if (openInApplication(path)) {
        // Kept only when opened; otherwise the folder and workbook are removed when dir goes out
        // of scope, after the copy below.
        dir.setAutoRemove(false);
        return ExportOutcome::Opened;
    }

    Dialogs::instance().inform(QString::fromUtf8(kNoApplication));
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(fileNameFor(table.title));
    QString target = Dialogs::instance().saveFile(QStringLiteral("保存Excel文件"), suggested,
                                                  QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (target.isEmpty())
        return ExportOutcome::NotSaved;
    // A name typed without an extension gets .xlsx.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".xlsx");
    // The save dialog has already asked whether to replace an existing file.
    if (QFileInfo::exists(target))
        QFile::remove(target);
    QFile workbook(path);
    if (!workbook.copy(target)) {
        Dialogs::instance().error(workbook.errorString() + QStringLiteral("\r") + target);
        return ExportOutcome::Failed;
    }
    return ExportOutcome::Saved;
}

ExportOutcome SpreadsheetExchange::ExportGrid(QTableView *view, const QString &title,
                                              const ExportProgress &progress)
{
    return ExportGrid(tableFromView(view, title), progress);
}

void SpreadsheetExchange::setOpener(Opener opener)
{
    installedOpener() = std::move(opener);
}

bool SpreadsheetExchange::openInApplication(const QString &path)
{
    const Opener &opener = installedOpener();
    // The installed function replaces the desktop query entirely.
    return opener ? opener(path) : desktopOpen(path);
}

} // namespace zentavo
