/*
 * Tests the report preview dialog against the delivery-note template, filled from two fixture
 * datasets. Each test builds a PreparedReport through a ReportEngine with note(), wraps it in a
 * ReportPreview, and then drives it through named child actions, widgets and keys. It checks the
 * current page, the zoom, search highlighting, exports and page setup. ModalRunner runs a test's
 * callback in place of executing the dialog, so Preview() can be inspected without blocking;
 * cleanup clears that callback after every test. ScriptedDialogs, installed by ScopedDialogs for
 * its scope, hands out file paths from its files list and records each dialog shown.
 */
#include "bindings/report/engine/reportexporter.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/reportpreview.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "reportfixtures.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;
using namespace zentavo::test;

class TestReportPreview : public QObject {
    Q_OBJECT
private:
    // Forty fixture lines, enough for the delivery note to span at least three pages. QtTest runs
    // every test on this one object, so the row appended in engineShowsTheFreshlyBuiltReport stays
    // in place for the tests that run after it.
    TableCursor m_rows = lines(40);
    // One column and one row holding the customer name, which the template prints once per page
    // (see findMovesToTheNextHit).
    TableCursor m_header{{QStringLiteral("客户名称")}, {{QStringLiteral("张三影楼")}}};

    // Binds the datasets after Load, under the names the template refers to. The engine is given
    // pointers to members, so the cursors outlive every engine built here.
    PreparedReport note(ReportEngine &engine) {
        engine.Load(QStringLiteral("送货单.fr3"));
        engine.BindDataset("sdbst", &m_rows);
        engine.BindDataset("xhbdbst", &m_header);
        return engine.PreparePages();
    }

    // Finds a QAction by object name. QVERIFY2 inside a helper returns only from the helper, so a
    // missing action marks the test failed while the caller keeps running.
    static void trigger(QWidget *w, const char *name) {
        QAction *a = w->findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(a, name);
        a->trigger();
    }

private slots:
    // Runs after each test function. Installing an empty function drops a callback whose lambda
    // captured a finished test's locals by reference.
    void cleanup() { ModalRunner::install({}); }

    void engineShowsTheFreshlyBuiltReport() {
        ReportEngine engine(templatesDir());
        const PreparedReport expected = note(engine);
        int shown = 0;
        // The callback's return value is taken as the dialog result; Rejected ends the preview as
        // if it were cancelled.
        ModalRunner::install([&](QDialog &d) {
            auto *preview = qobject_cast<ReportPreview *>(&d);
            // QVERIFY and QCOMPARE return from the enclosing function, which must return void, so
            // the checks sit in an immediately invoked lambda. A failure leaves only the lambda,
            // and the callback still counts and returns.
            [&] {
                QVERIFY(preview);
                QVERIFY(preview->report() == expected);
                QCOMPARE(preview->findChild<QListWidget *>("thumbnails")->count(),
                         expected.pageCount());
            }();
            ++shown;
            return int(QDialog::Rejected);
        });
        engine.Preview();
        QCOMPARE(shown, 1);
        // A second Preview builds anew: new data shows.
        m_rows.addRow({QStringLiteral("追加"), 1, 1.0, QStringLiteral("组9"), QStringLiteral("追加")});
        ModalRunner::install([&](QDialog &d) {
            auto *preview = qobject_cast<ReportPreview *>(&d);
            [&] { QVERIFY(!preview->report().pagesWithText("追加").isEmpty()); }();
            ++shown;
            return int(QDialog::Rejected);
        });
        engine.Preview();
        QCOMPARE(shown, 2);
    }

    void navigatesPagesWithActionsAndThumbnails() {
        ReportEngine engine(templatesDir());
        ReportPreview preview(note(engine));
        // At least three pages are needed so that next, last and the stay-on-last step each land
        // on a different page.
        QVERIFY(preview.report().pageCount() >= 3);
        QCOMPARE(preview.currentPage(), 0);
        trigger(&preview, "nextPageAction");
        QCOMPARE(preview.currentPage(), 1);
        // pageBox is one-based: page index 1 shows as 2, and setValue(1) below selects index 0.
        QCOMPARE(preview.findChild<QSpinBox *>("pageBox")->value(), 2);
        trigger(&preview, "lastPageAction");
        QCOMPARE(preview.currentPage(), preview.report().pageCount() - 1);
        trigger(&preview, "nextPageAction"); // stays on the last page
        QCOMPARE(preview.currentPage(), preview.report().pageCount() - 1);
        // Thumbnail rows match page indexes.
        preview.findChild<QListWidget *>("thumbnails")->setCurrentRow(1);
        QCOMPARE(preview.currentPage(), 1);
        preview.findChild<QSpinBox *>("pageBox")->setValue(1);
        QCOMPARE(preview.currentPage(), 0);
        QTest::keyClick(&preview, Qt::Key_PageDown);
        QCOMPARE(preview.currentPage(), 1);
    }

    void findMovesToTheNextHit() {
        ReportEngine engine(templatesDir());
        ReportPreview preview(note(engine));
        // The hit page is taken from the report instead of a constant, so the check holds when the
        // layout changes page breaks.
        const QList<int> pages = preview.report().pagesWithText("商品35");
        QCOMPARE(pages.size(), 1);
        QVERIFY(preview.findNext("商品35"));
        QCOMPARE(preview.currentPage(), pages.first());
        QCOMPARE(preview.highlight(), QStringLiteral("商品35"));
        // The customer name is printed once per page: each search steps one page further.
        preview.setCurrentPage(0);
        // Searching for a new text from page 0 finds the hit on page 0 itself; repeating the same
        // text then moves past the previous hit's page.
        QVERIFY(preview.findNext("张三影楼"));
        QCOMPARE(preview.currentPage(), 0);
        QVERIFY(preview.findNext("张三影楼"));
        QCOMPARE(preview.currentPage(), 1);
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        // findAction searches for the text in findText; when nothing is found, the message goes
        // through the dialogs and is checked word for word.
        preview.findChild<QLineEdit *>("findText")->setText("没有这个");
        trigger(&preview, "findAction");
        QCOMPARE(dialogs.lastText(), QStringLiteral("没有找到“没有这个”。"));
    }

    void opensAtPageWidth() {
        ReportEngine engine(templatesDir());
        ReportPreview preview(note(engine));
        QCOMPARE(preview.zoomMode(), ReportPreview::ZoomMode::PageWidth);
        QCOMPARE(preview.findChild<QComboBox *>("zoomBox")->currentText(), QStringLiteral("页宽"));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        const int viewport = preview.findChild<QScrollArea *>("pageScroll")->viewport()->width();
        const int page = preview.findChild<QWidget *>("pageView")->width();
        // The page may not be wider than the viewport and must fill more than 80% of it. In
        // integer terms, a 1000-pixel viewport accepts page widths from 801 to 1000.
        QVERIFY2(page <= viewport && page > viewport * 8 / 10,
                 qPrintable(QStringLiteral("%1 in %2").arg(page).arg(viewport)));
    }

    void zoomScalesThePage() {
        ReportEngine engine(templatesDir());
        ReportPreview preview(note(engine));
        preview.setZoom(ReportPreview::ZoomMode::Percent, 100);
        QCOMPARE(preview.zoomFactor(), 1.0);
        const int w100 = preview.findChild<QWidget *>("pageView")->width();
        preview.setZoom(ReportPreview::ZoomMode::Percent, 200);
        const int w200 = preview.findChild<QWidget *>("pageView")->width();
        // 24 pixels of each width are taken as not scaling with zoom; only the rest must double.
        // Example: w100 = 524 leaves 500, so w200 must be 1024, give or take 2 for rounding.
        QVERIFY(qAbs((w200 - 24) - 2 * (w100 - 24)) <= 2);
        // Page-width zoom depends on the real viewport size, so the window must be shown and
        // exposed first.
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.setZoom(ReportPreview::ZoomMode::PageWidth);
        const int viewport = preview.findChild<QScrollArea *>("pageScroll")->viewport()->width();
        const int page = preview.findChild<QWidget *>("pageView")->width();
        QVERIFY2(page <= viewport && page > viewport * 8 / 10,
                 qPrintable(QStringLiteral("%1 in %2").arg(page).arg(viewport)));
    }

    // The preview shows what goes through the printer: a cheque fed short edge first as its
    // 80 x 225 mm sheet; "整页" fits that sheet to the page area.
    void turnedPageShowsItsSheet() {
        ReportEngine engine(templatesDir());
        QVERIFY(engine.Load(QStringLiteral("gsxjzd.fr3")));
        ReportPreview preview(engine.PreparePages());
        preview.resize(900, 700);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.setZoom(ReportPreview::ZoomMode::WholePage);
        auto *view = preview.findChild<QWidget *>("pageView");
        const QSize viewport = preview.findChild<QScrollArea *>("pageScroll")->viewport()->size();
        // With the turned sheet 225 mm tall and 80 mm wide in a 900 x 700 window, height is the
        // limiting side, so the check is on height.
        QVERIFY2(view->height() <= viewport.height() && view->height() > viewport.height() * 8 / 10,
                 qPrintable(QStringLiteral("%1 in %2").arg(view->height()).arg(viewport.height())));
        preview.setZoom(ReportPreview::ZoomMode::Percent, 100);
        // 225 / 80 = 2.8125; a drawn page of, say, 302 x 849 pixels gives 2.81 and passes, which
        // shows that the sheet's portrait shape is shown.
        const double w = view->width() - 24, h = view->height() - 24;
        QVERIFY2(qAbs(h / w - 225.0 / 80.0) < 0.05,
                 qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
    }

    void exportsAndSavesThroughFileDialogs() {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        ReportEngine engine(templatesDir());
        ReportPreview preview(note(engine));
        // The four file dialogs that follow take these paths in order. A name without an extension
        // gains .xlsx, and image export adds a page suffix before the extension, giving c_1.jpg
        // for the first page.
        dialogs.files = {dir.filePath("a.pdf"), dir.filePath("b"), dir.filePath("c.jpg"),
                         dir.filePath("d.zrp")};
        trigger(&preview, "exportPdfAction");
        trigger(&preview, "exportXlsxAction");
        trigger(&preview, "exportImagesAction");
        trigger(&preview, "saveAction");
        QVERIFY(QFile::exists(dir.filePath("a.pdf")));
        QVERIFY(QFile::exists(dir.filePath("b.xlsx")));
        QVERIFY(QFile::exists(dir.filePath("c_1.jpg")));
        QVERIFY(QFile::exists(dir.filePath("d.zrp")));
        // An empty preview loads the saved file; equality with the original shows that the .zrp
        // format keeps everything PreparedReport compares.
        ReportPreview other(PreparedReport{});
        dialogs.files = {dir.filePath("d.zrp")};
        trigger(&other, "loadAction");
        QVERIFY(other.report() == preview.report());
        QCOMPARE(dialogs.shown.size(), 5); // the five file dialogs, no error
    }

    void pageSetupRebuildsWithTheNewPage() {
        ReportEngine engine(templatesDir());
        ReportPreview preview(note(engine));
        const int before = preview.report().pageCount();
        // The default-constructed setup is taken as A4 portrait; the 210 mm first-page width
        // checked below bears that out.
        ReportPageSetup a4; // A4 portrait holds more lines per page
        // The rebuild function works on a copy engine, so the template of the engine under test
        // stays unchanged. The lambda holds engine by reference; preview is declared later, so it
        // is destroyed first.
        preview.setRebuild(engine.reportTemplate().page, [&](const ReportPageSetup &page) {
            ReportTemplate t = engine.reportTemplate();
            t.page = page;
            ReportEngine copy(templatesDir());
            copy.reportTemplate() = t;
            copy.BindDataset("sdbst", &m_rows);
            return copy.PreparePages();
        });
        // applyPageSetup runs the rebuild function and replaces the shown report; a taller page
        // holds more lines, so fewer pages result.
        preview.applyPageSetup(a4);
        QVERIFY(preview.report().pageCount() < before);
        QCOMPARE(preview.report().pages[0].width, 210.0);
    }
};

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
