/*
 * Loads a report template from a fixed data folder, lets callers change its objects and bind
 * datasets and variables, then builds pages from that state through ReportBuilder for preview,
 * direct printing or export. PreparePages builds from the current template, datasets and variables
 * on every call, so each output reads the bound cursors anew. Design hands the template to the
 * designer and takes the edited copy back. Load must come before the object setters, because Load
 * resets the template. Failures are shown through Dialogs, and the boolean or list results tell
 * the caller whether anything came out.
 */
#include "bindings/report/reportengine.h"

#include "bindings/report/designer/reportdesigner.h"
#include "bindings/report/engine/reportbuilder.h"
#include "bindings/report/engine/reportexporter.h"
#include "bindings/report/engine/templatefile.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/reportpreview.h"
#include "core/dialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

namespace zentavo {

ReportEngine::ReportEngine(const QString &dataFolder) : m_dataFolder(dataFolder) {}

ReportEngine::~ReportEngine() = default;

// Tries the name exactly first; on a miss it scans the folder for a case-insensitive match and
// takes the first one the listing yields. With no match it still returns the exact path, so Load
// then sees a missing file. An empty name skips the scan.
QString ReportEngine::filePath() const {
    const QDir dir(m_dataFolder);
    const QString exact = dir.filePath(m_fileName);
    if (m_fileName.isEmpty() || QFileInfo::exists(exact))
        return exact;
    // Templates come from a system whose file names ignore letter case ("DZD.FR3").
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(m_fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return exact;
}

bool ReportEngine::Load(const QString &fileName) {
    // State is reset before reading, so a failed Load never leaves the previous report loaded or
    // marked as loaded.
    m_fileName = fileName;
    m_loaded = false;
    m_tpl = ReportTemplate();
    const TemplateFile::Result r = TemplateFile::load(filePath(), &m_tpl);
    if (r.ok()) {
        m_loaded = true;
        return true;
    }
    // A missing file stays silent and gives an empty report; every other failure is shown with the
    // name as the caller gave it.
    if (r.status != TemplateFile::Status::Missing)
        Dialogs::instance().warn(TemplateFile::message(r, fileName));
    // Cleared again because a failed read may have filled part of the template.
    m_tpl = ReportTemplate();
    return false;
}

void ReportEngine::SetText(const QString &objectName, const QString &text) {
    // Changes only the template in memory; the file on disk stays as it was.
    if (ReportObject *o = m_tpl.findObject(objectName))
        o->text = text;
}

void ReportEngine::SetPicture(const QString &objectName, const QImage &picture) {
    if (ReportObject *o = m_tpl.findObject(objectName)) {
        // A null image clears the object's picture; any other image is converted to ARGB32.
        o->picture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32);
        o->field.clear(); // the given picture wins over a bound column
    }
}

void ReportEngine::SetPicture(const QString &objectName, const QByteArray &imageBytes) {
    // Bytes that QImage cannot decode give a null image, which clears the picture and also unbinds
    // the column.
    SetPicture(objectName, QImage::fromData(imageBytes));
}

void ReportEngine::Hide(const QString &objectName) {
    if (ReportObject *o = m_tpl.findObject(objectName))
        o->visible = false;
}

void ReportEngine::BindDataset(const QString &userName, ReportCursor *cursor) {
    // A null cursor unbinds the name; binding a name again replaces the earlier cursor.
    if (cursor)
        m_datasets.insert(userName, cursor);
    else
        m_datasets.remove(userName);
}

void ReportEngine::SetVariable(const QString &name, const QVariant &value) {
    // A second call with the same name replaces the value.
    m_variables.insert(name, value);
}

PreparedReport ReportEngine::PreparePages() const {
    ReportBuilder builder(m_tpl);
    builder.setDatasets(m_datasets);
    builder.setVariables(m_variables);
    return builder.build();
}

void ReportEngine::Preview(QWidget *parent) {
    ReportPreview preview(PreparePages(), parent);
    preview.setWindowTitle(QStringLiteral("预览 - ") + m_fileName);
    preview.setPrintJob(m_printerName, m_jobTitle.isEmpty() ? m_fileName : m_jobTitle);
    // When the preview changes the page setup, it rebuilds on a copy of the template with the new
    // page, so m_tpl keeps its loaded page. The lambda captures this, which holds because the
    // preview runs modally inside this method.
    preview.setRebuild(m_tpl.page, [this](const ReportPageSetup &page) {
        ReportTemplate tpl = m_tpl;
        tpl.page = page;
        ReportBuilder builder(tpl);
        builder.setDatasets(m_datasets);
        builder.setVariables(m_variables);
        return builder.build();
    });
    ModalRunner::run(preview);
}

bool ReportEngine::PrintDirect() {
    // Unlike Preview, a missing or refused template prints nothing rather than an empty report.
    if (!m_loaded) {
        Dialogs::instance().warn(
            QStringLiteral("报表文件“%1”不存在或无法读取，没有打印。").arg(m_fileName));
        return false;
    }
    QPrinterInfo info;
    if (!m_printerName.isEmpty()) {
        info = QPrinterInfo::printerInfo(m_printerName);
        if (info.isNull())
            Dialogs::instance().warn(
                QStringLiteral("打印格式指定的打印机“%1”已不存在，改用默认打印机打印。")
                    .arg(m_printerName));
    }
    // Covers both the case with no printer chosen and a chosen printer that no longer exists.
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        Dialogs::instance().warn(
            QStringLiteral("没有找到默认打印机，报表没有打印。\r请先安装打印机并设为默认打印机。"));
        return false;
    }
    QString error;
    // The queue is checked before the pages are built, so a stopped printer costs no build.
    if (!ReportExporter::printerReady(info, &error)) {
        Dialogs::instance().warn(error + QStringLiteral("，报表没有打印。"));
        return false;
    }
    const PreparedReport report = PreparePages();
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(m_jobTitle.isEmpty() ? m_fileName : m_jobTitle);
    if (!ReportExporter::print(report, printer, 0, 0, &error)) {
        Dialogs::instance().warn(error + QStringLiteral("，报表没有打印。"));
        return false;
    }
    return true;
}

void ReportEngine::Design(QWidget *parent) {
    // Saving goes to the file that was read, whatever the letter case the caller used.
    const QString stored = m_fileName.isEmpty() ? QString() : QFileInfo(filePath()).fileName();
    ReportDesigner designer(m_tpl, m_dataFolder, stored, parent);
    designer.setDatasets(m_datasets, m_variables);
    ModalRunner::run(designer);
    // Whatever template the designer holds when it closes replaces m_tpl, so later builds use the
    // edited objects; m_loaded is left unchanged.
    m_tpl = designer.reportTemplate();
}

bool ReportEngine::ExportPdf(const QString &path) {
    QString error;
    if (ReportExporter::toPdf(PreparePages(), path, &error))
        return true;
    Dialogs::instance().warn(error);
    return false;
}

bool ReportEngine::ExportXlsx(const QString &path) {
    QString error;
    if (ReportExporter::toXlsx(PreparePages(), path, &error))
        return true;
    Dialogs::instance().warn(error);
    return false;
}

QStringList ReportEngine::ExportImages(const QString &prefix, const QString &format, int dpi) {
    QString error;
    const QStringList files = ReportExporter::toImages(PreparePages(), prefix, format, dpi, &error);
    // An empty list with no error text is returned without a message.
    if (files.isEmpty() && !error.isEmpty())
        Dialogs::instance().warn(error);
    return files;
}

} // namespace zentavo
