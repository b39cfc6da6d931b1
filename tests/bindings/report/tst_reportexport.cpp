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
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestReportExport : public QObject {
    Q_OBJECT
private:
    TableCursor m_header{{QStringLiteral("客户名称"), QStringLiteral("送货地址"),
                          QStringLiteral("联系电话"), QStringLiteral("开单人员")},
                         {{QStringLiteral("张三影楼"), QStringLiteral("人民路 8 号"),
                           QStringLiteral("0571-88886666"), QStringLiteral("李四")}}};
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
        if (qEnvironmentVariableIsSet("KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF"));
        const QString text = run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        for (const char *expected :
             {"星光影像制作中心", "张三影楼", "组1", "组2", "人民币贰仟贰佰零伍圆", "产品规格",
              "收货人签字", "2,205.00", "20260307001", "送货日期", "客户名称", "出片尺寸",
              "人民路 8 号"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The continuous form keeps its size: 241 x 140 mm is 683 x 397 pt.
        const QString info = run("pdfinfo", {pdf});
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
        QCOMPARE(rows.size(), ReportExporter::textRows(engine.PreparePages()).size());
        QCOMPARE(rows[0].toArray()[0].toString(), QStringLiteral("星光影像制作中心"));
        // A line row in reading order (empty cells left out): model, size, quantity,
        // amount as a number.
        QJsonArray first;
        for (const QJsonValue &r : rows)
            if (r.toArray().size() > 1 && r.toArray()[0].toString() == QStringLiteral("商品1"))
                first = r.toArray();
        QVERIFY(!first.isEmpty());
        QCOMPARE(first[1].toString(), QStringLiteral("组1"));
        QCOMPARE(first[2].toDouble(), 1.0);  // 数量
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
        const QStringList files = engine.ExportImages(dir.filePath("note"), format, 100);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[1], dir.filePath("note_2" + suffix));
        QImage img(files[0]);
        QVERIFY(!img.isNull());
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
        QVERIFY(ReportExporter::print(r, printer, 2, 2));
        const QString info = run("pdfinfo", {dir.filePath("printed.pdf")});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\b")), qPrintable(info));
        const QString text = run("pdftotext", {"-enc", "UTF-8", dir.filePath("printed.pdf"), "-"});
        QVERIFY(text.contains(QStringLiteral("商品20")));
        QVERIFY(!text.contains(QStringLiteral("商品1\n")));
    }

    void printDirectWithoutPrinterSaysSoAndReportsFailure() {
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a default printer");
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        ReportEngine engine(templatesDir());
        deliveryNote(engine);
        QVERIFY(!engine.PrintDirect());
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.lastText().contains(QStringLiteral("打印机")));
    }

    void printDirectWithoutTemplateDoesNotCountAsPrinted() {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        ReportEngine engine(dir.path());
        engine.Load(QStringLiteral("无此格式.fr3"));
        QVERIFY(!engine.PrintDirect());
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.lastText().contains(QStringLiteral("无此格式.fr3")));
    }
};

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
