#pragma once
// The preview window: one page at a time with zoom, page thumbnails, navigation, find,
// print, page setup, export (PDF, workbook, images) and saving/loading the prepared report.

#include "bindings/report/engine/preparedreport.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QSpinBox;

namespace zentavo {

class PageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { WholePage, PageWidth, Percent };

    explicit ReportPreview(const PreparedReport &report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport &report() const { return m_report; }
    void setReport(const PreparedReport &report);

    // Page setup rebuilds the report with the new page; without a rebuild function the
    // command is disabled.
    using Rebuild = std::function<PreparedReport(const ReportPageSetup &)>;
    void setRebuild(const ReportPageSetup &page, Rebuild rebuild);

    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    void setZoom(ZoomMode mode, int percent = 100);
    ZoomMode zoomMode() const { return m_zoomMode; }
    // Screen scale of the page: 1.0 is 100 %.
    double zoomFactor() const;

    // Moves to the next item containing text (wrapping); false when there is none.
    bool findNext(const QString &text);
    QString highlight() const { return m_highlight; }

    // The queue the print dialog offers first (empty: the default printer) and the job's
    // title in the queue.
    void setPrintJob(const QString &printerName, const QString &title);

    bool exportPdf(const QString &path);
    bool exportXlsx(const QString &path);
    QStringList exportImages(const QString &prefix, const QString &format);
    bool saveReport(const QString &path);
    bool loadReport(const QString &path);
    void applyPageSetup(const ReportPageSetup &page);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void refreshPage();
    void refreshThumbnails();
    void updateNavigation();
    void zoomChosen(int index);
    void print();
    void pageSetup();
    void askExportPdf();
    void askExportXlsx();
    void askExportImages();
    void askSave();
    void askLoad();

    PreparedReport m_report;
    QString m_printerName;
    QString m_jobTitle;
    int m_page = 0;
    ZoomMode m_zoomMode = ZoomMode::WholePage;
    int m_percent = 100;
    QString m_highlight;
    int m_findItem = -1;
    ReportPageSetup m_pageSetup;
    Rebuild m_rebuild;

    QComboBox *m_zoom = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QLineEdit *m_find = nullptr;
    QListWidget *m_thumbs = nullptr;
    QScrollArea *m_scroll = nullptr;
    PageView *m_view = nullptr;
    QAction *m_pageSetupAction = nullptr;
};

} // namespace zentavo
