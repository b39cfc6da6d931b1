// Hostile workbooks and templates: each is refused (or read) without a crash and within a
// bounded memory. The files are made here by small generators; none is kept in the tree.

#include "bindings/report/engine/templatefile.h"
#include "bindings/spreadsheetexchange.h"
#include "bindings/ziparchive.h"
#include "buildpaths.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

using namespace zentavo;

namespace {

// Headings every import below asks for; the CSV generators begin their heading row with the same
// two.
const QStringList kHeadings = {QStringLiteral("商品编号"), QStringLiteral("客户")};

// Runs a Python generator from the source tree with the kind and output path, waiting up to 120 s.
// It succeeds only on exit code 0 with the file present.
bool makeWorkbook(const QString &kind, const QString &path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ZENTAVO_SOURCE_DIR "/tests/bindings/make_hostile_workbook.py"), kind,
             path});
    return p.waitForFinished(120000) && p.exitCode() == 0 && QFile::exists(path);
}

// True only when the whole byte array was written.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The comma-separated files of the hostile kinds.
QByteArray makeCsv(const QString &kind) {
    // The heading row is left open without a newline, so each kind can extend it.
    QByteArray out = "商品编号,客户";
    if (kind == QLatin1String("far-right")) {
        // 16,000 commas put heading "x" in column 16,002. The 1,000 data rows that follow (i from
        // 2 to 1001) have two cells each, so row 999 ends in 1001.
        out += QByteArray(16000, ',') + "x\n";
        for (int i = 2; i < 1002; ++i)
            out += "&amp;&amp;&amp;" + QByteArray::number(i) + ",b\n";
    } else if (kind == QLatin1String("too-wide")) {
        // 100,002 headings on one row, followed by a single data row.
        out += QByteArray(100000, ',') + "x\n";
        out += "a,b\n";
    } else if (kind == QLatin1String("million-cells")) {
        // Adds 198 headings to the two above, for 200 columns. With 6,000 rows of 200 cells, the
        // sheet has 1,200,000 cells.
        for (int c = 0; c < 198; ++c)
            out += ",h" + QByteArray::number(c);
        out += '\n';
        QByteArray row = "1";
        for (int c = 1; c < 200; ++c)
            row += ",1";
        row += '\n';
        for (int r = 0; r < 6000; ++r)
            out += row;
    }
    return out;
}

// The process's peak resident memory so far, in MB.
double peakMb() {
    // ru_maxrss is in kilobytes on Linux, hence the division by 1024. The peak never falls, so a
    // test can only see growth beyond the highest earlier peak.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT
private slots:
    // First in the run, so that the peak memory of earlier cases does not hide theirs.
    void farRightHeadingKeepsMemoryBounded_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << QStringLiteral("farright.xlsx");
        QTest::newRow("csv") << QStringLiteral("farright.csv");
    }
    void farRightHeadingKeepsMemoryBounded() {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QVERIFY(file.endsWith(QLatin1String(".csv")) ? writeFile(path, makeCsv("far-right"))
                                                     : makeWorkbook("far-right", path));
        // Stored at the heading row's full width, the 1,000 rows would take about 16 million
        // cells. The 64 MB bound on peak growth checks that the import does not store them that
        // way.
        QVERIFY(QFileInfo(path).size() < 100 * 1024);
        const double before = peakMb();
        const SheetResult r = SpreadsheetExchange::ImportSheet(path, kHeadings);
        QVERIFY2(peakMb() - before < 64, qPrintable(QString::number(peakMb() - before)));
        QVERIFY(r);
        QCOMPARE(r.sheet->rowCount(), 1000);
        QVERIFY(r.sheet->value(999, QStringLiteral("商品编号")).endsWith(QLatin1String("1001")));
        // Heading "x" is found, but no row has a value under it.
        QCOMPARE(r.sheet->value(999, QStringLiteral("x")), QString());
    }

    void deeplyNestedCellTextRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("inline string") << QStringLiteral("nested-inline");
        QTest::newRow("shared string") << QStringLiteral("nested-shared");
        QTest::newRow("value") << QStringLiteral("nested-value");
    }
    void deeplyNestedCellTextRefused() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nested.xlsx"));
        QVERIFY(makeWorkbook(kind, path));
        // A file under 10 KB whose cell text is deeply nested must be refused as damaged, not
        // parsed.
        QVERIFY(QFileInfo(path).size() < 10 * 1024);
        const SheetResult r = SpreadsheetExchange::ImportSheet(path, kHeadings);
        QVERIFY(!r);
        QCOMPARE(r.error, SheetError::Damaged);
    }

    // A sheet far larger than any catalogue is refused as a whole, as a damaged file is.
    void outsizedSheetRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("100,000 columns") << QStringLiteral("too-wide");
        QTest::newRow("1.2 million cells") << QStringLiteral("million-cells");
    }
    void outsizedSheetRefused() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.csv"));
        QVERIFY(writeFile(path, makeCsv(kind)));
        const SheetResult r = SpreadsheetExchange::ImportSheet(path, kHeadings);
        QVERIFY(!r);
        // Both files carry the required headings, so the refusal must come from their size.
        QVERIFY(r.error != SheetError::HeadingMissing);
    }

    void zipBombRefusedBeforeInflating() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
        QVERIFY(makeWorkbook(QStringLiteral("bomb"), path));
        // The archive stays under 1 MB on disk, while the peak growth allowed is 64 MB.
        QVERIFY(QFileInfo(path).size() < 1024 * 1024);
        const double before = peakMb();
        const SheetResult r = SpreadsheetExchange::ImportSheet(path, kHeadings);
        QVERIFY2(peakMb() - before < 64, qPrintable(QString::number(peakMb() - before)));
        QVERIFY(!r);

        // Whatever a caller asks for, no entry inflates beyond the cap.
        ZipArchive zip;
        QString error;
        QVERIFY(zip.open(path, &error));
        QByteArray content;
        // A cap of 2^40 bytes passed by the caller still fails and leaves content empty, so the
        // archive applies its own limit too.
        QVERIFY(!zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), 1LL << 40, &content, &error));
        QVERIFY(content.isEmpty());
    }

    void outsizedTemplateRefusedWithLoaderMessage_data() {
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("padding");
        // Each row gives the text length and the trailing spaces. Forty MB of padding after valid
        // JSON is refused for size, and a 2-million-character text is refused even though its file
        // is about 2 MB.
        QTest::newRow("40 MB file") << 10 << 40 * 1024 * 1024;
        QTest::newRow("2 million character text") << 2000000 << 0;
    }
    void outsizedTemplateRefusedWithLoaderMessage() {
        QFETCH(int, textLength);
        QFETCH(int, padding);
        ReportTemplate tpl;
        ReportBand band;
        band.type = BandType::PageHeader;
        band.name = QStringLiteral("PageHeader1");
        band.height = 20;
        ReportObject text;
        text.kind = ObjectKind::Text;
        text.name = QStringLiteral("Memo1");
        text.rect = QRectF(0, 0, 50, 10);
        text.text = QString(textLength, QLatin1Char('x'));
        band.objects.append(text);
        tpl.bands.append(band);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.fr3"));
        QVERIFY(writeFile(path, TemplateFile::toJson(tpl) + QByteArray(padding, ' ')));

        ReportTemplate loaded;
        const TemplateFile::Result r = TemplateFile::load(path, &loaded);
        // Oversized files get the same status and message as damaged ones.
        QCOMPARE(r.status, TemplateFile::Status::Malformed);
        QVERIFY(loaded.bands.isEmpty());
        QVERIFY(TemplateFile::message(r, QStringLiteral("big.fr3"))
                    .startsWith(QStringLiteral("报表文件“big.fr3”已损坏，无法读取")));

        // The same template within bounds still loads.
        tpl.bands[0].objects[0].text = QStringLiteral("送货单");
        QVERIFY(writeFile(path, TemplateFile::toJson(tpl)));
        QVERIFY(TemplateFile::load(path, &loaded).ok());
    }
};

// No GUI is needed for imports or template files.
QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
