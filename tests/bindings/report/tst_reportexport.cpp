/*
 * Exports the delivery note and a small turned page through ReportEngine and ReportExporter, then
 * reads the results back with external tools: pdfinfo, pdftotext and pdffonts for PDFs, a python3
 * openpyxl script for the workbook, and a pixel scan for images. The helpers turn tool output and
 * pixels into millimetre sizes and boxes, so the checks can be written in template coordinates.
 * deliveryNote loads the shipped template and binds the two member cursors, fixed texts and a
 * logo. Each test makes its own engine and temporary directory.
 */
#include "bindings/report/engine/reportbuilder.h"
#include "bindings/report/engine/reportexporter.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "reportfixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;
using namespace zentavo::test;

namespace {
// Runs a tool and returns its standard output as UTF-8, dropping standard error. If the process
// does not finish within 60 s the result is an empty string, so the callers' matches fail instead
// of the test hanging.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Points per millimetre: a point is 1/72 inch and an inch is 25.4 mm, so this is about 2.835, and
// 241 mm comes to about 683 pt.
const double kPtPerMm = 72 / 25.4;

// The size of a PDF's first page in mm, from pdfinfo.
QSizeF pdfPageMm(const QString &pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(run("pdfinfo", {pdf}));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toDouble() / kPtPerMm, m.captured(2).toDouble() / kPtPerMm};
}

// The box of the first word holding the text on the PDF's first page, in mm from its top-left
// corner, from pdftotext -bbox.
QRectF pdfWordMm(const QString &pdf, const QString &word) {
    const QString html =
        run("pdftotext", {"-bbox", "-enc", "UTF-8", "-f", "1", "-l", "1", pdf, "-"});
    const QRegularExpression re("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    // Stops at the first word, in output order, whose text contains the search string, so the word
    // WXYZWXYZWXYZ matches a search for WXYZ.
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(5).contains(word))
            continue;
        // pdftotext gives points from the page's top-left corner, so dividing both corners by
        // kPtPerMm gives a box in mm on the sheet as it lies.
        return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) / kPtPerMm,
                      QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()) / kPtPerMm);
    }
    return {};
}

// The box of everything not white on an image, in mm at dpi.
QRectF inkMm(const QImage &img, double dpi) {
    // Starts with an inverted box so that the first dark pixel sets all four bounds. If right is
    // still -1 after the scan, no pixel was dark enough.
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    const double mm = 25.4 / dpi;
    // Bounds are inclusive pixel indices, hence the +1. At 100 dpi a pixel is 0.254 mm, so a run
    // from x 40 to 275 is 236 px, about 59.9 mm.
    return QRectF(left * mm, top * mm, (right - left + 1) * mm, (bottom - top + 1) * mm);
}

// A cheque-sized page, 225 x 80 mm, with one line of text near its top-left corner.
ReportTemplate markedPage(int rotation) {
    ReportTemplate t;
    // Zero margins put the object's coordinates straight onto the page. The last field is the
    // rotation under test.
    t.page = ReportPageSetup{QStringLiteral("Custom"), 225, 80, 0, 0, 0, 0, rotation};
    ReportObject mark = textObject("mark", 10, 5, 60, 8, "WXYZWXYZWXYZ");
    // A fixed family and size keep the word's extent independent of the default font.
    mark.font.family = QStringLiteral("DejaVu Sans");
    mark.font.size = 14;
    t.bands = {band(BandType::MasterData, "MasterData1", 80, {mark})};
    return t;
}
} // namespace

class TestReportExport : public QObject {
    Q_OBJECT
private:
    // One header row, bound as xhbdbst. The first argument lists the column names and the second
    // the rows.
    TableCursor m_header{{QStringLiteral("客户名称"), QStringLiteral("送货地址"),
                          QStringLiteral("联系电话"), QStringLiteral("开单人员")},
                         {{QStringLiteral("张三影楼"), QStringLiteral("人民路 8 号"),
                           QStringLiteral("0571-88886666"), QStringLiteral("李四")}}};
    // Shared by every test through deliveryNote. The tests expect these 20 lines to fill two pages
    // of the form.
    TableCursor m_rows = lines(20);

    void deliveryNote(ReportEngine &engine) {
        QVERIFY(engine.Load(QStringLiteral("送货单.fr3")));
        engine.BindDataset("xhbdbst", &m_header);
        engine.BindDataset("sdbst", &m_rows);
        engine.SetText("gsmc", "星光影像制作中心");
        engine.SetText("gsdz", "杭州市西湖区文三路 100 号");
        engine.SetText("dhcz", "电话: 0571-12345678");
        engine.SetText("shrq", "2026年03月07日");
        engine.SetText("shdno", "20260307001");
        engine.SetText("dxje", "人民币贰仟贰佰零伍圆");
        QImage logo(120, 80, QImage::Format_ARGB32);
        logo.fill(QColor(0, 90, 160));
        engine.SetPicture("gsbz", logo);
    }

private slots:
    void pdfCarriesTheChineseTexts() {
        QTemporaryDir dir;
        ReportEngine engine(templatesDir());
        deliveryNote(engine);
        const QString pdf = dir.filePath("note.pdf");
        QVERIFY(engine.ExportPdf(pdf));
        // Setting KEEP_PDF to a path keeps a copy of the export to look at, since the temporary
        // directory goes away at the end of the test.
        if (qEnvironmentVariableIsSet("KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF"));
        const QString text = run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        // Each string is checked on its own, so a failure names the missing text. 2,205.00 agrees
        // with 10.5 × (1+…+20) = 10.5 × 210.
        for (const char *expected :
             {"星光影像制作中心", "张三影楼", "组1", "组2", "人民币贰仟贰佰零伍圆", "产品规格",
              "收货人签字", "2,205.00", "20260307001", "送货日期", "客户名称", "出片尺寸",
              "人民路 8 号"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The continuous form keeps its size: 241 x 140 mm is 683 x 397 pt.
        const QString info = run("pdfinfo", {pdf});
        // The pattern accepts a height of 396 or 397, because 140 mm is 396.85 pt.
        QVERIFY2(
            info.contains(QRegularExpression("Page size:\\s+683(\\.\\d+)? x 39[67](\\.\\d+)? pts")),
            qPrintable(info));
        QVERIFY(info.contains(QRegularExpression("Pages:\\s+2")));
        // The Chinese text is drawn with the CJK font the template's 宋体/黑体 map to.
        const QString fonts = run("pdffonts", {pdf});
        QVERIFY2(fonts.contains("NotoSerifCJK") || fonts.contains("NotoSansCJK"),
                 qPrintable(fonts));
    }

    void xlsxHasOneRowPerLineOfText() {
        QTemporaryDir dir;
        ReportEngine engine(templatesDir());
        deliveryNote(engine);
        const QString xlsx = dir.filePath("note.xlsx");
        QVERIFY(engine.ExportXlsx(xlsx));
        // Prints each worksheet row as a JSON list with empty cells dropped. Non-ASCII text is not
        // escaped, so the Chinese compares directly.
        const QString json =
            run("/usr/bin/python3", {"-c",
                                     "import json,sys,openpyxl\n"
                                     "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "print(json.dumps([[c for c in r if c is not None] "
                                     "for r in ws.iter_rows(values_only=True)],"
                                     "ensure_ascii=False))",
                                     xlsx});
        const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
        QVERIFY2(!rows.isEmpty(), qPrintable(json));
        // The workbook must hold exactly as many rows as textRows derives from the same prepared
        // pages.
        QCOMPARE(rows.size(), ReportExporter::textRows(engine.PreparePages()).size());
        QCOMPARE(rows[0].toArray()[0].toString(), QStringLiteral("星光影像制作中心"));
        // A line row in reading order (empty cells left out): model, size, quantity,
        // amount as a number.
        QJsonArray first;
        // Finds a row of more than one cell that starts with 商品1. If several match, the last one
        // wins.
        for (const QJsonValue &r : rows)
            if (r.toArray().size() > 1 && r.toArray()[0].toString() == QStringLiteral("商品1"))
                first = r.toArray();
        QVERIFY(!first.isEmpty());
        QCOMPARE(first[1].toString(), QStringLiteral("组1"));
        QCOMPARE(first[2].toDouble(), 1.0);  // 数量
        // The text "10.50" comes back as the number 10.5, so the amount was written as a numeric
        // cell.
        QCOMPARE(first[3].toDouble(), 10.5); // 金额 "10.50"
    }

    void imagesOnePerPage_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("png") << "PNG"
                             << ".png";
        QTest::newRow("jpeg") << "JPEG"
                              << ".jpg";
    }
    void imagesOnePerPage() {
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        ReportEngine engine(templatesDir());
        deliveryNote(engine);
        // The base path is given without a suffix. The checks below expect one file per page, the
        // second named note_2 plus the format's suffix.
        const QStringList files = engine.ExportImages(dir.filePath("note"), format, 100);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[1], dir.filePath("note_2" + suffix));
        QImage img(files[0]);
        QVERIFY(!img.isNull());
        // At 100 dpi the 241 x 140 mm form is qRound(948.8) = 949 by qRound(551.2) = 551 pixels.
        QCOMPARE(img.width(), qRound(241 / 25.4 * 100));
        QCOMPARE(img.height(), qRound(140 / 25.4 * 100));
    }

    void preparedReportSavesAndLoads() {
        QTemporaryDir dir;
        ReportEngine engine(templatesDir());
        deliveryNote(engine);
        const PreparedReport r = engine.PreparePages();
        QVERIFY(r.save(dir.filePath("note.zrp")));
        PreparedReport back;
        QVERIFY(back.load(dir.filePath("note.zrp")));
        QVERIFY(back == r);
        QFile junk(dir.filePath("junk.zrp"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a report");
        junk.close();
        QString error;
        // A file of arbitrary bytes must be refused with an error message filled in.
        QVERIFY(!back.load(dir.filePath("junk.zrp"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(back == r); // a failed load leaves the report as it was
    }

    void printsThePageRangeOnAPrinter() {
        QTemporaryDir dir;
        ReportEngine engine(templatesDir());
        deliveryNote(engine);
        const PreparedReport r = engine.PreparePages();
        QCOMPARE(r.pageCount(), 2);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("printed.pdf"));
        // Prints only page 2 into a PDF through QPrinter, so the range can be read back.
        QVERIFY(ReportExporter::print(r, printer, 2, 2));
        const QString info = run("pdfinfo", {dir.filePath("printed.pdf")});
        // The \b keeps "Pages: 1" from also matching a count of 10 or more.
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\b")), qPrintable(info));
        const QString text = run("pdftotext", {"-enc", "UTF-8", dir.filePath("printed.pdf"), "-"});
        QVERIFY(text.contains(QStringLiteral("商品20")));
        QVERIFY(!text.contains(QStringLiteral("商品1\n")));
    }

    // A page turned for the feed goes out as its sheet, W x H swapped, with its content turned
    // onto it: in the PDF, the printer's job and the images alike.
    void turnedPageGoesOutAsItsSheet_data() {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSizeF>("sheet");
        // Where the text object (10, 5, 60 x 8 mm on the page) lands on the sheet.
        QTest::addColumn<QRectF>("mark");
        QTest::newRow("long edge first") << 0 << QSizeF(225, 80) << QRectF(10, 5, 60, 8);
        // A quarter turn clockwise sends page point (x, y) to (80 − y, x) on the 80 x 225 sheet.
        // The mark at (10, 5), 60 x 8, lands at x = 80 − 13 = 67, y = 10, 8 wide and 60 tall.
        QTest::newRow("quarter clockwise") << 90 << QSizeF(80, 225) << QRectF(67, 10, 8, 60);
        // A half turn sends (x, y) to (225 − x, 80 − y), so the mark starts at 225 − 70 = 155 and
        // 80 − 13 = 67.
        QTest::newRow("half turn") << 180 << QSizeF(225, 80) << QRectF(155, 67, 60, 8);
        // Anticlockwise, (x, y) goes to (y, 225 − x), so the mark starts at x = 5 and y = 225 − 70
        // = 155.
        QTest::newRow("quarter anticlockwise") << 270 << QSizeF(80, 225) << QRectF(5, 155, 8, 60);
    }
    void turnedPageGoesOutAsItsSheet() {
        QFETCH(int, rotation);
        QFETCH(QSizeF, sheet);
        QFETCH(QRectF, mark);
        QTemporaryDir dir;
        const PreparedReport r = ReportBuilder(markedPage(rotation)).build();
        QCOMPARE(r.pageCount(), 1);
        const PreparedPage &page = r.pages[0];
        // The page keeps the layout as it reads; only its sheet turns.
        QCOMPARE(QSizeF(page.width, page.height), QSizeF(225, 80));
        QCOMPARE(page.rotation, rotation);
        // The sheet swaps width and height only for the quarter turns.
        QCOMPARE(page.sheetSize(), sheet);
        // toSheet maps page coordinates to sheet coordinates. The built item's rect must land
        // exactly on the expected place.
        QCOMPARE(page.toSheet().mapRect(r.item(0, "mark")->rect), mark);

        auto near = [](const QSizeF &a, const QSizeF &b) {
            return qAbs(a.width() - b.width()) < 0.5 && qAbs(a.height() - b.height()) < 0.5;
        };
        // The word's box lies on the object's place on the sheet and runs along it: across
        // the sheet unturned or half turned, down or up it when turned a quarter.
        auto onMark = [&](const QRectF &word) {
            // The word must lie inside the mark grown by 0.5 mm on each side and run the same way
            // as the mark. It must also be over 30 mm long, so a word drawn unturned or cut short
            // fails.
            return !word.isEmpty() && mark.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word) &&
                   (word.width() > word.height()) == (mark.width() > mark.height()) &&
                   qMax(word.width(), word.height()) > 30;
        };

        const QString pdf = dir.filePath("turned.pdf");
        QVERIFY(ReportExporter::toPdf(r, pdf));
        if (qEnvironmentVariableIsSet("KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF") + QString::number(rotation) + ".pdf");
        // The PDF page must be the sheet, not the page: about 80 x 225 mm for a quarter turn.
        QVERIFY2(near(pdfPageMm(pdf), sheet), qPrintable(run("pdfinfo", {pdf})));
        const QRectF word = pdfWordMm(pdf, "WXYZ");
        QVERIFY2(onMark(word), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                              .arg(word.x())
                                              .arg(word.y())
                                              .arg(word.width())
                                              .arg(word.height())));

        // The printer gets a form that is no standard sheet at its own size, unturned.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("printed.pdf"));
        QVERIFY(ReportExporter::print(r, printer));
        QVERIFY2(near(pdfPageMm(dir.filePath("printed.pdf")), sheet),
                 qPrintable(run("pdfinfo", {dir.filePath("printed.pdf")})));
        QVERIFY(onMark(pdfWordMm(dir.filePath("printed.pdf"), "WXYZ")));

        // Images are drawn on the sheet as well. At 100 dpi an 80 x 225 mm sheet gives 315 x 886
        // pixels.
        const QStringList files = ReportExporter::toImages(r, dir.filePath("turned"), "PNG", 100);
        QCOMPARE(files.size(), 1);
        const QImage img(files[0]);
        QCOMPARE(img.size(),
                 QSize(qRound(sheet.width() / 25.4 * 100), qRound(sheet.height() / 25.4 * 100)));
        QVERIFY(onMark(inkMm(img, 100)));

        // The prepared report keeps the turn when saved and loaded again.
        QVERIFY(r.save(dir.filePath("turned.zrp")));
        PreparedReport back;
        QVERIFY(back.load(dir.filePath("turned.zrp")));
        QVERIFY(back == r);
    }

    void printDirectWithoutPrinterSaysSoAndReportsFailure() {
        // The failure can only happen without a default printer, so the test is skipped on
        // machines that have one.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a default printer");
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        ReportEngine engine(templatesDir());
        deliveryNote(engine);
        QVERIFY(!engine.PrintDirect());
        // Exactly one message must be recorded, and it must mention 打印机.
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.lastText().contains(QStringLiteral("打印机")));
    }

    void printDirectWithoutTemplateDoesNotCountAsPrinted() {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        ReportEngine engine(dir.path());
        // The load result is not checked, because PrintDirect must still refuse and name the
        // missing file afterwards.
        engine.Load(QStringLiteral("无此格式.fr3"));
        QVERIFY(!engine.PrintDirect());
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.lastText().contains(QStringLiteral("无此格式.fr3")));
    }
};

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
