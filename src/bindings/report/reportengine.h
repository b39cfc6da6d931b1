#pragma once
// The program's report engine. Callers run Load first, then SetText, SetPicture, Hide and
// BindDataset, then one of Preview, PrintDirect or Design.
//
// Load, SetText, PrintDirect and the other engine calls: capitalised only because that is how
// the studio's procedures name them; the names are kept so that a procedure and its code read
// alike. Other names follow the usual style.

#include "bindings/report/engine/preparedreport.h"
#include "bindings/report/engine/reporttemplate.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>

class QWidget;

namespace zentavo {

class ReportCursor;

class ReportEngine {
public:
    explicit ReportEngine(const QString &dataFolder);
    ~ReportEngine();

    // Reads data folder + fileName. A missing file is no error: the report is empty. An
    // unreadable or refused file is reported through Dialogs and gives an empty report.
    // Returns true when a template was read.
    bool Load(const QString &fileName);
    // Object names the template lacks are skipped.
    void SetText(const QString &objectName, const QString &text);
    void SetPicture(const QString &objectName, const QImage &picture);
    void SetPicture(const QString &objectName, const QByteArray &imageBytes);
    void Hide(const QString &objectName);
    // The cursor is not owned and must outlive the next Preview, PrintDirect or Design.
    void BindDataset(const QString &userName, ReportCursor *cursor);
    // A named value readable in expressions ([fd]).
    void SetVariable(const QString &name, const QVariant &value);

    // The print queue PrintDirect prints on and the preview's print dialog offers first;
    // empty for the default printer.
    void setPrinterName(const QString &name) { m_printerName = name; }
    QString printerName() const { return m_printerName; }
    // The job's title as the print queue lists it; the file name when empty.
    void setJobTitle(const QString &title) { m_jobTitle = title; }

    // Builds the report anew and shows it in the preview window, modal.
    void Preview(QWidget *parent = nullptr);
    // Builds the report and prints it without any dialog on the chosen printer, or on the
    // default one when none is chosen or the chosen one is gone (with a message). False (and
    // a message) when nothing was printed (no printer, a stopped queue, a refused job), so
    // that the caller does not count it as printed.
    bool PrintDirect();
    // Opens the loaded template in the designer, modal; the designer saves it itself.
    void Design(QWidget *parent = nullptr);

    PreparedReport PreparePages() const;
    bool ExportPdf(const QString &path);
    bool ExportXlsx(const QString &path);
    QStringList ExportImages(const QString &prefix, const QString &format = QStringLiteral("PNG"),
                             int dpi = 150);

    const ReportTemplate &reportTemplate() const { return m_tpl; }
    ReportTemplate &reportTemplate() { return m_tpl; }
    QString dataFolder() const { return m_dataFolder; }
    QString fileName() const { return m_fileName; }
    QString filePath() const;
    const QHash<QString, ReportCursor *> &datasets() const { return m_datasets; }
    const QHash<QString, QVariant> &variables() const { return m_variables; }

private:
    QString m_dataFolder;
    QString m_fileName;
    bool m_loaded = false;
    ReportTemplate m_tpl;
    QHash<QString, ReportCursor *> m_datasets;
    QHash<QString, QVariant> m_variables;
    QString m_printerName;
    QString m_jobTitle;
};

} // namespace zentavo
