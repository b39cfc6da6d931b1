/*
 * Tests the barcode label window and the label helpers. The checks cover hiding unused label slots
 * on the 60-slot label template installed into the store folder and on a 12-slot template built
 * here, the messages shown for a bad label count, and a real print that is rendered to PDF, cut
 * into labels and read back with pdftoppm, ImageMagick's convert and zbarimg. `init` gives each
 * test a fresh set of scripted dialogs, a store with two products, and a product list, and
 * `cleanup` tears them down. PreviewCapture intercepts modal dialogs so that the prepared report
 * can be inspected without showing a preview.
 */
#include "bindings/report/engine/reportexporter.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/reportpreview.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "reportfixtures.h"
#include "stock/barcodelabels.h"
#include "stock/tspform.h"
#include "stock/ttmform.h"
#include "testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// A sheet of twelve slots, as an older label template has them.
ReportTemplate twelveSlots() {
    ReportTemplate tpl;
    ReportBand b;
    b.name = "Labels";
    b.height = 200;
    // The slots are laid out three per row. Slot i sits at x = (i-1)%3*60 and y = (i-1)/3*40, so
    // slot 5 is at (60, 40). Each object's text is its own name.
    for (int i = 1; i <= 12; ++i)
        for (const QString &name : BarcodeLabels::slotObjects(i)) {
            ReportObject o;
            o.name = name;
            o.text = name;
            o.rect = QRectF((i - 1) % 3 * 60, (i - 1) / 3 * 40, 50, 5);
            b.objects << o;
        }
    tpl.bands << b;
    return tpl;
}

// While an instance is alive, every modal dialog goes through this hook instead of running. The
// hook counts the dialog, keeps the prepared report if the dialog is a report preview, and returns
// 0. The destructor removes the hook.
struct PreviewCapture {
    PreviewCapture() {
        ModalRunner::install([this](QDialog &d) {
            if (auto *p = qobject_cast<ReportPreview *>(&d))
                report = p->report();
            ++shown;
            return 0;
        });
    }
    ~PreviewCapture() { ModalRunner::install({}); }
    PreparedReport report;
    int shown = 0;
};

// Counts barcode items over all pages of the prepared report.
int barcodesOn(const PreparedReport &r) {
    int n = 0;
    for (const PreparedPage &p : r.pages)
        for (const PreparedItem &it : p.items)
            n += it.kind == PreparedItem::Barcode ? 1 : 0;
    return n;
}

// Every symbol zbarimg finds on the first page rendered at 300 dpi, label by label (zbar
// reports a symbol repeated in one image only once): the A4 sheet less its margins of 4 mm
// and 8.5 mm, cut into 5 x 12 labels.
QStringList scan(const PreparedReport &report) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("labels.pdf");
    QString error;
    // Any failure in export or in the external tools calls qFatal and aborts the whole test run.
    if (!ReportExporter::toPdf(report, pdf, &error))
        qFatal("%s", qPrintable(error));
    const auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(120000))
            qFatal("%s did not finish", qPrintable(program));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    run("pdftoppm",
        {"-r", "300", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, dir.filePath("page")});
    // After the margins are cropped off, "5x12@" splits the page into a 5 by 12 grid of 60 tiles.
    // Scanning each tile separately lets a symbol repeated on the sheet be counted once per label.
    run("convert", {dir.filePath("page.png"), "-crop", "2386x3307+47+100", "+repage", "-crop",
                    "5x12@", "+repage", dir.filePath("label_%02d.png")});
    QStringList labels;
    for (const QString &png : QDir(dir.path()).entryList({"label_*.png"}))
        labels << dir.filePath(png);
    if (labels.size() != 60)
        qFatal("the sheet was not cut into 60 labels");
    // zbarimg prints one "TYPE:data" line per symbol it finds, and these lines are what the tests
    // count.
    return run("zbarimg", QStringList{"--quiet"} + labels).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestTtmForm : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Dialogs::install(m_dialogs.get());
        m_store = std::make_unique<TempStore>();
        // Copies the shipped templates into the store folder, which is how `sptm.fr3` can be
        // loaded by name.
        DataStore::installTemplates(m_store->folder());
        // One product has a 13-digit numeric code and the other a code with letters and a hyphen.
        // Ordering by 编号 makes the first row the numeric one.
        m_store->store().exec("insert into sp(商品编号,名称,规格型号,出片尺寸,制作费) values"
                              "('6901234567892','水晶相册','12寸','30x30',168.5),"
                              "('ZT-A123','实木相框','7寸','5x7',35)");
        m_products = std::make_unique<DataSet>(m_store->store(), "select * from sp order by 编号");
        m_products->open();
    }
    void cleanup() {
        // The product list is released before the store it was built over, and the dialogs are
        // uninstalled last.
        m_products.reset();
        m_store.reset();
        Dialogs::install(nullptr);
    }

    // Slots above the count are hidden, as many as the template has.
    void hiddenSlots_data() {
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        // The expected count is clamped to the template's slots. For example, 61 gives 60 on the
        // shipped template and 12 on the twelve-slot one, and -3 gives 0 on both.
        for (int count : {0, 5, 12, 30, 60, 61, -3}) {
            QTest::addRow("60 slots, %d", count) << true << count << std::clamp(count, 0, 60);
            QTest::addRow("12 slots, %d", count) << false << count << std::clamp(count, 0, 12);
        }
    }
    void hiddenSlots() {
        QFETCH(bool, shipped);
        QFETCH(int, count);
        QFETCH(int, shown);
        ReportEngine engine(m_store->folder());
        if (shipped)
            QVERIFY(engine.Load("sptm.fr3"));
        else
            engine.reportTemplate() = twelveSlots();
        const int slotTotal = shipped ? 60 : 12;
        QCOMPARE(BarcodeLabels::slotCount(engine.reportTemplate()), slotTotal);
        QCOMPARE(BarcodeLabels::hideUnused(engine, count), shown);
        // Every object of slot i must be visible exactly when i is within the returned count.
        for (int i = 1; i <= slotTotal; ++i)
            for (const QString &name : BarcodeLabels::slotObjects(i)) {
                const ReportObject *o = engine.reportTemplate().findObject(name);
                QVERIFY2(o, qPrintable(name));
                QVERIFY2(o->visible == (i <= shown), qPrintable(name));
            }
    }

    void countMessages_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "请先输入打印条码数量!";
        QTest::newRow("letters") << "abc"
                                 << "“abc”不是有效的整数,请输入 1~60 的数字。";
        QTest::newRow("fraction") << "2.5"
                                  << "“2.5”不是有效的整数,请输入 1~60 的数字。";
    }
    void countMessages() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TtmForm f(m_store->folder(), m_products.get());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::keyClicks(f.countEdit(), typed);
        // Focus is moved to the Close button first, so the check below shows that the count box
        // gets the focus back after the message.
        f.button("关闭 Esc")->setFocus();
        PreviewCapture cap;
        QTest::mouseClick(f.button("打印条码&P"), Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), message);
        QCOMPARE(m_dialogs->shown.last().caption, QString("信息"));
        // No preview opens on a rejected count, and the typed text is left as it was for
        // correction.
        QCOMPARE(cap.shown, 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.countEdit()));
        QCOMPARE(f.countEdit()->text(), typed);
    }

    // A clerk prints 24 labels of the current product and scans them back; a code that is no
    // EAN-13 prints as Code 128, and more than a sheet prints one sheet.
    void printAndScanBack() {
        TtmForm f(m_store->folder(), m_products.get());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        PreviewCapture cap;
        QTest::keyClicks(f.countEdit(), "24");
        QTest::mouseClick(f.button("打印条码&P"), Qt::LeftButton);
        QCOMPARE(cap.shown, 1);
        // 24 labels fill part of one page: object mc24 appears once and mc25 not at all. The price
        // g1 shows 制作费 168.5 as "￥168.50".
        QCOMPARE(cap.report.pageCount(), 1);
        QCOMPARE(barcodesOn(cap.report), 24);
        QCOMPARE(cap.report.items(0, "mc24").size(), 1);
        QCOMPARE(cap.report.item(0, "mc24")->text, QString("水晶相册"));
        QCOMPARE(cap.report.item(0, "g1")->text, QString("￥168.50"));
        QVERIFY(!cap.report.item(0, "mc25"));
        const QStringList ean = scan(cap.report);
        QCOMPARE(ean.size(), 24);
        QCOMPARE(ean.count("EAN-13:6901234567892"), 24);

        // The second product is selected, and 61 labels are asked for. This prints a full sheet of
        // 60 Code 128 labels on one page.
        m_products->setCurrentRow(1);
        f.countEdit()->clear();
        QTest::keyClicks(f.countEdit(), "61");
        QTest::mouseClick(f.button("打印条码&P"), Qt::LeftButton);
        QCOMPARE(barcodesOn(cap.report), 60);
        QCOMPARE(cap.report.pageCount(), 1);
        const QStringList code128 = scan(cap.report);
        QCOMPARE(code128.count("CODE-128:ZT-A123"), 60);
        QCOMPARE(code128.size(), 60);
        QCOMPARE(m_products->currentRow(), 1); // the catalogue's list stays where it was
    }

    void catalogueOpensLabels() {
        // The catalogue is built without a customer list. Its print-labels button opens a modal
        // dialog, which the zero-delay timer records by title and rejects so that the click
        // returns.
        TSpForm catalogue(m_store->store(), m_products.get(), nullptr);
        catalogue.show();
        QPushButton *b = catalogue.button("&B打印条码");
        QVERIFY(b->isEnabled());
        QString title;
        QTimer::singleShot(0, &catalogue, [&] {
            QWidget *w = QApplication::activeModalWidget();
            title = w ? w->windowTitle() : QString();
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        });
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(title, QString("打印条码"));
    }

private:
    // These are recreated by `init` and released by `cleanup` for each test, so no state carries
    // over between tests.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<DataSet> m_products;
};

QTEST_MAIN(TestTtmForm)
#include "tst_ttmform.moc"
