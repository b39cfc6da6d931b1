/*
 * Shows a prepared report one page at a time and acts on it. The current page is rendered at 96
 * dpi times the zoom factor into a PageView inside a scroll area, and each page also gets a small
 * thumbnail in a side list. The toolbar, the keys and the thumbnail list all move through
 * setCurrentPage(), which clamps the page. Each refresh re-renders the page and syncs the page box
 * and the thumbnail row with their signals blocked. Find keeps the last hit (m_page, m_findItem)
 * and the highlight text between calls. Page setup, printing, export and save/load work on the
 * held copy of the report. Page setup replaces that copy through the rebuild function.
 */
#include "bindings/report/preview/reportpreview.h"

#include "bindings/report/engine/reportexporter.h"
#include "bindings/report/engine/reportpainter.h"
#include "bindings/report/preview/pagesetupdialog.h"
#include "core/dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace zentavo {

namespace {
// At zoom 1.0 a page renders at this resolution, so 210 mm comes to 210 / 25.4 * 96, about 794
// pixels.
const double kScreenDpi = 96.0;
// Zoom combo entries 0 and 1 are whole page and page width; entry i + 2 is kPercents[i], so 100 %
// is entry 4.
const int kPercents[] = {50, 75, 100, 150, 200, 400};
} // namespace

// Shows one rendered page on a grey desk.
class PageView : public QWidget {
public:
    explicit PageView(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pageView"));
        setAccessibleName(QStringLiteral("报表页面"));
    }
    // Fixes the widget at the image plus a 12-pixel desk on each side, so the scroll area covers
    // the whole page. An image of 794 x 1123 pixels gives 818 x 1147.
    void setImage(const QImage &img) {
        m_image = img;
        setFixedSize(img.size() + QSize(2 * kDesk, 2 * kDesk));
        update();
    }
    const QImage &image() const { return m_image; }

protected:
    // Draws the grey desk, then a dark shadow 3 pixels down and right, then the page over it.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        p.fillRect(QRect(kDesk + 3, kDesk + 3, m_image.width(), m_image.height()),
                   QColor(0x40, 0x40, 0x40));
        p.drawImage(kDesk, kDesk, m_image);
    }

private:
    static constexpr int kDesk = 12;
    QImage m_image;
};

ReportPreview::ReportPreview(const PreparedReport &report, QWidget *parent)
    : QDialog(parent), m_report(report) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1000, 760);
    // The widgets must exist before the first refresh, which writes into all of them.
    buildUi();
    refreshThumbnails();
    refreshPage();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildUi() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    layout->addWidget(bar);

    // Adds a toolbar action with an object name and connects its trigger to the given callable.
    auto action = [&](const QString &name, const QString &text, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("printAction"), QStringLiteral("打印"), [this] { print(); });
    m_pageSetupAction = action(QStringLiteral("pageSetupAction"), QStringLiteral("页面设置"),
                               [this] { pageSetup(); });
    // Stays disabled until setRebuild() supplies a non-empty function.
    m_pageSetupAction->setEnabled(false);
    bar->addSeparator();
    action(QStringLiteral("exportPdfAction"), QStringLiteral("导出PDF"),
           [this] { askExportPdf(); });
    action(QStringLiteral("exportXlsxAction"), QStringLiteral("导出Excel"),
           [this] { askExportXlsx(); });
    action(QStringLiteral("exportImagesAction"), QStringLiteral("导出图片"),
           [this] { askExportImages(); });
    action(QStringLiteral("saveAction"), QStringLiteral("保存"), [this] { askSave(); });
    action(QStringLiteral("loadAction"), QStringLiteral("打开"), [this] { askLoad(); });
    bar->addSeparator();

    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("zoomBox"));
    m_zoom->setAccessibleName(QStringLiteral("缩放"));
    m_zoom->addItem(QStringLiteral("整页"));
    m_zoom->addItem(QStringLiteral("页宽"));
    for (int p : kPercents)
        m_zoom->addItem(QStringLiteral("%1%").arg(p));
    m_zoom->setCurrentIndex(1);
    bar->addWidget(m_zoom);
    // Connected to activated, which fires only for user choices, so setZoom()'s own
    // setCurrentIndex() does not re-enter zoomChosen().
    connect(m_zoom, &QComboBox::activated, this, [this](int i) { zoomChosen(i); });

    action(QStringLiteral("firstPageAction"), QStringLiteral("首页"),
           [this] { setCurrentPage(0); });
    action(QStringLiteral("previousPageAction"), QStringLiteral("上一页"),
           [this] { setCurrentPage(m_page - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setAccessibleName(QStringLiteral("页码"));
    bar->addWidget(m_pageBox);
    // Acts only when the box differs from the shown page; updateNavigation() also blocks this
    // signal while it syncs the box.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != m_page)
            setCurrentPage(v - 1);
    });
    m_pageCount = new QLabel(bar);
    m_pageCount->setObjectName(QStringLiteral("pageCount"));
    bar->addWidget(m_pageCount);
    action(QStringLiteral("nextPageAction"), QStringLiteral("下一页"),
           [this] { setCurrentPage(m_page + 1); });
    action(QStringLiteral("lastPageAction"), QStringLiteral("末页"),
           [this] { setCurrentPage(m_report.pageCount() - 1); });
    bar->addSeparator();
    m_find = new QLineEdit(bar);
    m_find->setObjectName(QStringLiteral("findText"));
    m_find->setAccessibleName(QStringLiteral("查找"));
    m_find->setPlaceholderText(QStringLiteral("查找"));
    m_find->setMaximumWidth(160);
    bar->addWidget(m_find);
    // Empty text does nothing; a search with no hit tells the user.
    auto find = [this] {
        const QString text = m_find->text();
        if (!text.isEmpty() && !findNext(text))
            Dialogs::instance().inform(QStringLiteral("没有找到“%1”。").arg(text));
    };
    connect(m_find, &QLineEdit::returnPressed, this, find);
    action(QStringLiteral("findAction"), QStringLiteral("查找"), find);
    bar->addSeparator();
    action(QStringLiteral("closeAction"), QStringLiteral("关闭"), [this] { reject(); });

    auto *split = new QSplitter(this);
    m_thumbs = new QListWidget(split);
    m_thumbs->setObjectName(QStringLiteral("thumbnails"));
    m_thumbs->setAccessibleName(QStringLiteral("页面缩略图"));
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setMovement(QListView::Static);
    m_thumbs->setIconSize(QSize(110, 150));
    m_thumbs->setMaximumWidth(170);
    // Row -1, which the list reports while it is cleared, is ignored.
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_page)
            setCurrentPage(row);
    });
    m_scroll = new QScrollArea(split);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(m_scroll);
    m_scroll->setWidget(m_view);
    // Page width and whole page follow the visible area, which gets its size only once shown.
    m_scroll->viewport()->installEventFilter(this);
    split->addWidget(m_thumbs);
    split->addWidget(m_scroll);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
}

void ReportPreview::setReport(const PreparedReport &report) {
    m_report = report;
    // A new report starts at its first page, and the next search starts from its first item.
    m_page = 0;
    m_findItem = -1;
    refreshThumbnails();
    refreshPage();
}

void ReportPreview::setRebuild(const ReportPageSetup &page, Rebuild rebuild) {
    m_pageSetup = page;
    m_rebuild = std::move(rebuild);
    // The page setup command is enabled only when the function is non-empty.
    m_pageSetupAction->setEnabled(bool(m_rebuild));
}

void ReportPreview::setCurrentPage(int page) {
    if (m_report.pages.isEmpty())
        return;
    // Keeps the page in range: with 5 pages, 7 becomes 4 and -1 becomes 0.
    page = std::clamp(page, 0, m_report.pageCount() - 1);
    // On another page, the next search restarts at item 0 of that page.
    if (page != m_page)
        m_findItem = -1;
    m_page = page;
    refreshPage();
}

double ReportPreview::zoomFactor() const {
    if (m_zoomMode == ZoomMode::Percent || m_report.pages.isEmpty())
        return m_percent / 100.0;
    const PreparedPage &pg = m_report.pages[m_page];
    // The fit modes leave 40 pixels free, more than the 24 taken by PageView's desk. The fit uses
    // the sheet size after rotation. For example, a 834-pixel viewport leaves 794 pixels, and a
    // 210 mm sheet needs 210 * 96 / 25.4 ≈ 794 pixels, so the factor is about 1.0.
    const QSize avail = m_scroll->viewport()->size() - QSize(40, 40);
    const double s = kScreenDpi / 25.4;
    const QSizeF sheet = pg.sheetSize();
    const double fw = avail.width() / (sheet.width() * s);
    const double fh = avail.height() / (sheet.height() * s);
    const double f = m_zoomMode == ZoomMode::PageWidth ? fw : std::min(fw, fh);
    // Bounded to 0.1–8.0, the same span as the 10–800 % allowed for percents.
    return std::clamp(f, 0.1, 8.0);
}

void ReportPreview::setZoom(ZoomMode mode, int percent) {
    m_zoomMode = mode;
    // The percent is stored even in the fit modes, where zoomFactor() ignores it.
    m_percent = std::clamp(percent, 10, 800);
    int index = mode == ZoomMode::WholePage ? 0 : 1;
    if (mode == ZoomMode::Percent) {
        // A percent not in kPercents, such as 120, leaves the combo on its previous entry.
        index = -1;
        for (int i = 0; i < int(std::size(kPercents)); ++i)
            if (kPercents[i] == m_percent)
                index = i + 2;
    }
    if (index >= 0)
        m_zoom->setCurrentIndex(index);
    refreshPage();
}

void ReportPreview::zoomChosen(int index) {
    if (index == 0)
        setZoom(ZoomMode::WholePage);
    else if (index == 1)
        setZoom(ZoomMode::PageWidth);
    else
        setZoom(ZoomMode::Percent, kPercents[index - 2]);
}

void ReportPreview::refreshPage() {
    updateNavigation();
    if (m_report.pages.isEmpty()) {
        m_view->setImage(QImage());
        return;
    }
    const PreparedPage &pg = m_report.pages[m_page];
    // The find text is passed to the painter along with the page, so the page is drawn with it
    // highlighted.
    m_view->setImage(ReportPainter::renderPage(pg, kScreenDpi * zoomFactor(), m_highlight));
}

void ReportPreview::refreshThumbnails() {
    m_thumbs->clear();
    for (int i = 0; i < m_report.pageCount(); ++i) {
        // Thumbnails render at 14 dpi, so an A4 page is about 116 x 164 pixels; the list shows it
        // within its 110 x 150 icon size.
        const QImage img = ReportPainter::renderPage(m_report.pages[i], 14);
        auto *item =
            new QListWidgetItem(QIcon(QPixmap::fromImage(img)), QString::number(i + 1), m_thumbs);
        item->setTextAlignment(Qt::AlignHCenter);
    }
}

void ReportPreview::updateNavigation() {
    const int count = m_report.pageCount();
    // The blockers stop these writes from calling setCurrentPage() back through the page box and
    // thumbnail handlers.
    const QSignalBlocker block(m_pageBox);
    // With no pages the range is 0 to 1, the box shows 1 and the label reads " / 0 ".
    m_pageBox->setRange(count ? 1 : 0, std::max(1, count));
    m_pageBox->setValue(m_page + 1);
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(count));
    const QSignalBlocker block2(m_thumbs);
    m_thumbs->setCurrentRow(m_page);
}

bool ReportPreview::findNext(const QString &text) {
    if (text.isEmpty() || m_report.pages.isEmpty())
        return false;
    // Set before the search, so the page shown after a hit is painted with the match highlighted.
    m_highlight = text;
    const int pages = m_report.pageCount();
    // Search forward from the item after the last hit, wrapping round once.
    for (int step = 0; step <= pages; ++step) {
        // With 3 pages and page 1 shown, the steps visit pages 1, 2, 0 and then 1 again. The last
        // step starts from item 0, so items up to and including the last hit are found as well.
        const int p = (m_page + step) % pages;
        const auto &items = m_report.pages[p].items;
        const int from = step == 0 ? m_findItem + 1 : 0;
        for (int i = from; i < items.size(); ++i) {
            if (items[i].kind == PreparedItem::Text &&
                items[i].text.contains(text, Qt::CaseInsensitive)) {
                m_page = p;
                m_findItem = i;
                refreshPage();
                // toSheet() maps the item's centre onto the sheet in millimetres. Multiplying by
                // the pixels per millimetre at the current zoom gives the point to scroll to.
                const double s = kScreenDpi * zoomFactor() / 25.4;
                const QPointF at = m_report.pages[p].toSheet().map(items[i].rect.center());
                m_scroll->ensureVisible(int(at.x() * s), int(at.y() * s), 50, 80);
                return true;
            }
        }
    }
    // With no hit, the old highlight is cleared and the page repainted without it.
    m_highlight.clear();
    refreshPage();
    return false;
}

void ReportPreview::setPrintJob(const QString &printerName, const QString &title) {
    m_printerName = printerName;
    m_jobTitle = title;
}

void ReportPreview::print() {
    QPrinter printer(QPrinter::HighResolution);
    // The preset queue is used only if it is among the installed printers; otherwise the dialog
    // keeps its default.
    if (!m_printerName.isEmpty() &&
        QPrinterInfo::availablePrinterNames().contains(m_printerName))
        printer.setPrinterName(m_printerName);
    if (!m_jobTitle.isEmpty())
        printer.setDocName(m_jobTitle);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, std::max(1, m_report.pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // first and last stay 0 unless the user picks a range or the current page; the current page is
    // passed 1-based as m_page + 1.
    int first = 0, last = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage();
        last = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page + 1;
    }
    QString error;
    // Readiness is checked only for a real print queue, not for file output such as PDF.
    const bool queue = printer.outputFormat() == QPrinter::NativeFormat;
    // If the queue is not ready, printing is skipped, and the warning shows whichever error was
    // set.
    if ((queue &&
         !ReportExporter::printerReady(QPrinterInfo::printerInfo(printer.printerName()), &error)) ||
        !ReportExporter::print(m_report, printer, first, last, &error))
        Dialogs::instance().warn(error + QStringLiteral("，报表没有打印。"));
}

void ReportPreview::applyPageSetup(const ReportPageSetup &page) {
    if (!m_rebuild)
        return;
    m_pageSetup = page;
    // setReport() resets to page 0, so the old page number is restored afterwards.
    // setCurrentPage() clamps it if the rebuilt report has fewer pages.
    const int keep = m_page;
    setReport(m_rebuild(page));
    setCurrentPage(keep);
}

void ReportPreview::pageSetup() {
    PageSetupDialog dialog(m_pageSetup, this);
    if (dialog.exec() == QDialog::Accepted)
        applyPageSetup(dialog.pageSetup());
}

bool ReportPreview::exportPdf(const QString &path) {
    QString error;
    if (ReportExporter::toPdf(m_report, path, &error))
        return true;
    Dialogs::instance().warn(error);
    return false;
}

bool ReportPreview::exportXlsx(const QString &path) {
    QString error;
    if (ReportExporter::toXlsx(m_report, path, &error))
        return true;
    Dialogs::instance().warn(error);
    return false;
}

QStringList ReportPreview::exportImages(const QString &prefix, const QString &format) {
    QString error;
    // Images are rendered at 150 dpi.
    const QStringList files = ReportExporter::toImages(m_report, prefix, format, 150, &error);
    // An empty list that comes with no error is returned without a warning.
    if (files.isEmpty() && !error.isEmpty())
        Dialogs::instance().warn(error);
    return files;
}

bool ReportPreview::saveReport(const QString &path) {
    QString error;
    if (m_report.save(path, &error))
        return true;
    Dialogs::instance().warn(QStringLiteral("无法保存报表：") + error);
    return false;
}

bool ReportPreview::loadReport(const QString &path) {
    // Loads into a temporary, so a failed load leaves the shown report untouched.
    PreparedReport r;
    QString error;
    if (!r.load(path, &error)) {
        Dialogs::instance().warn(QStringLiteral("无法打开报表“%1”：%2").arg(path, error));
        return false;
    }
    setReport(r);
    return true;
}

void ReportPreview::askExportPdf() {
    const QString path = Dialogs::instance().saveFile(QStringLiteral("导出PDF"), {},
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    if (!path.isEmpty())
        exportPdf(path);
}

void ReportPreview::askExportXlsx() {
    const QString path = Dialogs::instance().saveFile(QStringLiteral("导出Excel"), {},
                                                      QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (!path.isEmpty())
        exportXlsx(path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)
                       ? path
                       : path + QStringLiteral(".xlsx"));
}

void ReportPreview::askExportImages() {
    const QString path = Dialogs::instance().saveFile(
        QStringLiteral("导出图片"), {}, QStringLiteral("PNG 图片 (*.png);;JPEG 图片 (*.jpg)"));
    if (path.isEmpty())
        return;
    // The suffix is cut off to make the prefix: "/tmp/r.png" gives "/tmp/r". Any suffix other than
    // jpg or jpeg, such as "gif", is cut off too, and the images are written as PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    QString prefix = path;
    if (!suffix.isEmpty())
        prefix.chop(suffix.size() + 1);
    exportImages(prefix, jpeg ? QStringLiteral("JPEG") : QStringLiteral("PNG"));
}

void ReportPreview::askSave() {
    const QString path = Dialogs::instance().saveFile(QStringLiteral("保存报表"), {},
                                                      QStringLiteral("已生成报表 (*.zrp)"));
    if (!path.isEmpty())
        saveReport(path);
}

void ReportPreview::askLoad() {
    const QString path = Dialogs::instance().openFile(QStringLiteral("打开报表"), {},
                                                      QStringLiteral("已生成报表 (*.zrp)"));
    if (!path.isEmpty())
        loadReport(path);
}

void ReportPreview::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        setCurrentPage(m_page - 1);
        return;
    // Home and End change page only with Ctrl held; without it they go on to QDialog.
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(m_report.pageCount() - 1);
            return;
        }
        break;
    default:
        break;
    }
    // Other keys go to QDialog, which handles keys such as Escape.
    QDialog::keyPressEvent(event);
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event) {
    // In the fit modes a viewport resize re-renders the page. m_fitting blocks re-entry when the
    // new image size changes the scroll bars and so resizes the viewport again.
    if (event->type() == QEvent::Resize && m_scroll && watched == m_scroll->viewport() &&
        m_zoomMode != ZoomMode::Percent && !m_fitting) {
        m_fitting = true;
        refreshPage();
        m_fitting = false;
    }
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // A dialog resize also re-fits the page in the fit modes; percent zoom keeps its size.
    if (m_zoomMode != ZoomMode::Percent)
        refreshPage();
}

} // namespace zentavo
