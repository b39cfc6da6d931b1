// Reading sheets written by real spreadsheet writers (xlwt, openpyxl, hand-made Excel-style
// parts, UTF-8 and GBK text) and refusing the files a caller must not import from.

#include "bindings/celltext.h"
#include "bindings/spreadsheetexchange.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;

namespace {
// The six headings every product fixture carries; an import succeeds only if all requested
// headings are found.
const QStringList kProductHeadings = {QStringLiteral("商品编号"), QStringLiteral("客户"),
                                      QStringLiteral("出片费"),   QStringLiteral("制作费"),
                                      QStringLiteral("备注"),     QStringLiteral("生效日期")};

// Path of a fixture under sheets/.
QString sheets(const QString &name)
{
    return test::fixture(QStringLiteral("sheets/") + name);
}
} // namespace

class TestSheetImport : public QObject {
    Q_OBJECT
private slots:
    // The same three records in five encodings; each variant must give identical text.
    void readsProductSheet_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << sheets(QStringLiteral("产品资料.xls"));
        QTest::newRow("xlsx") << sheets(QStringLiteral("产品资料.xlsx"));
        QTest::newRow("csv utf-8") << sheets(QStringLiteral("产品资料.csv"));
        QTest::newRow("csv utf-8 bom") << sheets(QStringLiteral("bom/产品资料.csv"));
        QTest::newRow("csv gbk") << sheets(QStringLiteral("gbk/产品资料.csv"));
    }
    void readsProductSheet()
    {
        QFETCH(QString, file);
        const SheetResult r = SpreadsheetExchange::ImportSheet(file, kProductHeadings);
        // On failure the reader's detail text is printed.
        QVERIFY2(r, qPrintable(r.detail));
        const SheetData &s = *r.sheet;
        // The workbooks hold a decoy sheet "Sheet1" before the one named like the file.
        QCOMPARE(s.sheetName, QStringLiteral("产品资料"));
        QCOMPARE(s.rowCount(), 3);
        QCOMPARE(s.value(0, QStringLiteral("商品编号")), QStringLiteral("A001"));
        QCOMPARE(s.value(0, QStringLiteral("客户")), QStringLiteral("王府井影楼"));
        // A whole number reads without a decimal part: 12, not 12.0.
        QCOMPARE(s.value(0, QStringLiteral("出片费")), QStringLiteral("12"));
        QCOMPARE(s.value(0, QStringLiteral("制作费")), QStringLiteral("3.5"));
        QCOMPARE(s.value(0, QStringLiteral("备注")), QStringLiteral("含'引号'"));
        QCOMPARE(s.value(0, QStringLiteral("生效日期")), QStringLiteral("2024-03-05"));
        // An empty cell reads as an empty string, in every format.
        QCOMPARE(s.value(1, QStringLiteral("客户")), QString());
        // The 13-digit code reads whole, without an exponent.
        QCOMPARE(s.value(1, QStringLiteral("商品编号")), QStringLiteral("6901234567890"));
        QCOMPARE(s.value(1, QStringLiteral("出片费")), QStringLiteral("0.25"));
        QCOMPARE(s.value(1, QStringLiteral("制作费")), QStringLiteral("100"));
        QCOMPARE(s.value(1, QStringLiteral("备注")), QString());
        QCOMPARE(s.value(1, QStringLiteral("生效日期")), QStringLiteral("2023-12-31"));
        // The comma and the quotes inside the value survive.
        QCOMPARE(s.value(2, QStringLiteral("客户")), QStringLiteral("李, \"二\""));
        QCOMPARE(s.value(2, QStringLiteral("出片费")), QStringLiteral("1234567.89"));
        QCOMPARE(s.value(2, QStringLiteral("制作费")), QStringLiteral("-2"));
        // An embedded line break is kept.
        QCOMPARE(s.value(2, QStringLiteral("备注")), QStringLiteral("第二行\n换行"));
        QCOMPARE(s.value(2, QStringLiteral("生效日期")), QString());
        // Every row holds exactly one value per heading.
        for (const QStringList &row : s.rows)
            QCOMPARE(row.size(), s.headings.size());
    }

    void readsDatesTimesAndFormats_data()
    {
        QTest::addColumn<QString>("file");
        // Expected text of the 是否 column; the xls row expects an empty value.
        QTest::addColumn<QString>("boolean"); // xlwt writes no boolean cell here
        QTest::newRow("xls") << sheets(QStringLiteral("日期.xls")) << QString();
        QTest::newRow("xlsx 1900") << sheets(QStringLiteral("日期.xlsx")) << QStringLiteral("TRUE");
        QTest::newRow("xlsx 1904")
            << sheets(QStringLiteral("1904/日期.xlsx")) << QStringLiteral("TRUE");
    }
    void readsDatesTimesAndFormats()
    {
        QFETCH(QString, file);
        QFETCH(QString, boolean);
        const SheetResult r = SpreadsheetExchange::ImportSheet(file, {QStringLiteral("日期")});
        QVERIFY2(r, qPrintable(r.detail));
        const SheetData &s = *r.sheet;
        // Only 日期 is requested, yet the other columns are read as well.
        QCOMPARE(s.rowCount(), 1);
        QCOMPARE(s.value(0, QStringLiteral("日期")), QStringLiteral("2024-02-29"));
        // Date-time cells read as yyyy-MM-dd HH:mm:ss and time-only cells as HH:mm:ss.
        QCOMPARE(s.value(0, QStringLiteral("时间戳")), QStringLiteral("2024-02-29 13:45:30"));
        QCOMPARE(s.value(0, QStringLiteral("时刻")), QStringLiteral("08:05:00"));
        QCOMPARE(s.value(0, QStringLiteral("中文日期")), QStringLiteral("2001-01-01"));
        // A number format only changes how a number looks, not its value.
        QCOMPARE(s.value(0, QStringLiteral("小数")), QStringLiteral("0.333333333333333"));
        // The 1900 and 1904 workbooks must give the same values, so the date system is taken from
        // each file.
        QCOMPARE(s.value(0, QStringLiteral("是否")), boolean);
    }

    void readsExcelStyleSharedStrings()
    {
        const SheetResult r = SpreadsheetExchange::ImportSheet(
            sheets(QStringLiteral("shared/购货单位.xlsx")),
            {QStringLiteral("单位名称"), QStringLiteral("纳税人识别号"), QStringLiteral("地址电话"),
             QStringLiteral("开户行及帐号")});
        QVERIFY2(r, qPrintable(r.detail));
        const SheetData &s = *r.sheet;
        // The empty row 4 is left out; the stray cell in column XFD has no heading.
        QCOMPARE(s.rowCount(), 3);
        // Four headings: the stray cell adds no column.
        QCOMPARE(s.headings.size(), 4);
        QCOMPARE(s.value(0, QStringLiteral("单位名称")), QStringLiteral("东京写真馆"));
        // The 17-digit number keeps only 15 significant digits, as in the "beyond 15 digits" case
        // below.
        QCOMPARE(s.value(0, QStringLiteral("纳税人识别号")), QStringLiteral("91310000123456800"));
        // Leading and trailing spaces in a value are kept.
        QCOMPARE(s.value(0, QStringLiteral("地址电话")), QStringLiteral(" 前后有空格 "));
        // A date-formatted cell reads as an ISO date, even in a column of other text.
        QCOMPARE(s.value(0, QStringLiteral("开户行及帐号")), QStringLiteral("2024-02-29"));
        QCOMPARE(s.value(1, QStringLiteral("单位名称")), QStringLiteral("东京写真馆"));
        QCOMPARE(s.value(1, QStringLiteral("开户行及帐号")), QStringLiteral("12.5"));
        QCOMPARE(s.value(2, QStringLiteral("纳税人识别号")), QString());
        // An inline string reads like a shared one.
        QCOMPARE(s.value(2, QStringLiteral("地址电话")), QStringLiteral("内联"));
    }

    void sheetIsNamedLikeTheFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("xls") << "/data/产品资料.xls"
                             << "产品资料";
        // Only the last extension is removed, and a name without one is kept as it is.
        QTest::newRow("xlsx whole extension") << "/data/产品资料.xlsx"
                                              << "产品资料";
        QTest::newRow("only the last extension") << "d/购货单位.2024.xls"
                                                 << "购货单位.2024";
        QTest::newRow("no extension") << "购货单位"
                                      << "购货单位";
    }
    void sheetIsNamedLikeTheFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, sheet);
        QCOMPARE(SpreadsheetExchange::sheetNameFor(path), sheet);
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<SheetError>("error");
        const QStringList units = {QStringLiteral("单位名称")};
        QTest::newRow("xls sheet missing")
            << sheets(QStringLiteral("missing/购货单位.xls")) << units << SheetError::SheetMissing;
        QTest::newRow("xlsx sheet missing")
            << sheets(QStringLiteral("missing/购货单位.xlsx")) << units << SheetError::SheetMissing;
        for (const char *ext : {"xls", "xlsx", "csv"}) {
            // For each format, asking for one heading more than the fixture has gives
            // HeadingMissing.
            QTest::addRow("%s heading missing", ext)
                << sheets(QStringLiteral("产品资料.") + QLatin1String(ext))
                << (kProductHeadings + QStringList{QStringLiteral("五笔码")})
                << SheetError::HeadingMissing;
        }
        QTest::newRow("xls truncated") << sheets(QStringLiteral("truncated/产品资料.xls"))
                                       << kProductHeadings << SheetError::Damaged;
        // A truncated xlsx counts as NotAWorkbook, while a truncated xls counts as Damaged.
        QTest::newRow("xlsx truncated") << sheets(QStringLiteral("truncated/产品资料.xlsx"))
                                        << kProductHeadings << SheetError::NotAWorkbook;
        QTest::newRow("zip without workbook") << sheets(QStringLiteral("notworkbook/产品资料.xlsx"))
                                              << kProductHeadings << SheetError::NotAWorkbook;
        QTest::newRow("no such file") << sheets(QStringLiteral("无此文件.xls")) << kProductHeadings
                                      << SheetError::FileUnreadable;
        // A folder path is refused as unreadable, like a missing file.
        QTest::newRow("folder") << sheets(QStringLiteral("missing")) << kProductHeadings
                                << SheetError::FileUnreadable;
    }
    void refusesBadFiles()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, headings);
        QFETCH(SheetError, error);
        const SheetResult r = SpreadsheetExchange::ImportSheet(file, headings);
        QVERIFY(!r);
        QCOMPARE(r.error, error);
    }

    void refusesTextThatIsNoWorkbook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // In each case the file name and the content disagree; the name alone must not make the
        // bytes acceptable.
        QTest::newRow("text named .xls") << "产品资料.xls" << QByteArray("商品编号,客户\r\n");
        QTest::newRow("binary named .csv") << "产品资料.csv" << QByteArray("PK\x05\x06\0\0\0", 7);
        QTest::newRow("neither utf-8 nor gbk") << "产品资料.csv" << QByteArray("\x81\x20\xff\xfe");
        // A quote is opened and never closed.
        QTest::newRow("open quote") << "产品资料.csv" << QByteArray("a,b\r\n\"x,y\r\n");
    }
    void refusesTextThatIsNoWorkbook()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // No headings are requested, so only the content itself can cause the refusal.
        const SheetResult r = SpreadsheetExchange::ImportSheet(f.fileName(), {});
        QVERIFY(!r);
        // Either of the two errors is accepted.
        QVERIFY(r.error == SheetError::NotAWorkbook || r.error == SheetError::Damaged);
    }

    void headingsMayStandLowerAndCarryBlanks()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("单位.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A blank line and a row of empty cells stand above the headings, and the first heading is
        // padded with spaces. The blank record "," is dropped, and the last line ends without a
        // line break.
        f.write("\r\n,,\r\n 单位名称 ,地址电话\r\nA,\r\n,\r\n\"B\",\"x\"\"y\"");
        f.close();
        const SheetResult r = SpreadsheetExchange::ImportSheet(
            f.fileName(), {QStringLiteral("单位名称"), QStringLiteral("地址电话")});
        QVERIFY2(r, qPrintable(r.detail));
        // Two records: "A," and the quoted B row.
        QCOMPARE(r.sheet->rowCount(), 2);
        QCOMPARE(r.sheet->value(0, QStringLiteral("单位名称")), QStringLiteral("A"));
        // A doubled quote inside a quoted field reads as one quote.
        QCOMPARE(r.sheet->value(1, QStringLiteral("地址电话")), QStringLiteral("x\"y"));
    }

    void cellNumbersReadAsASpreadsheetShowsThem_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12";
        // Negative zero reads as 0, without a sign.
        QTest::newRow("negative zero") << -0.0 << "0";
        // 0.1 + 0.2 is 0.30000000000000004 in binary; at 15 significant digits it reads 0.3.
        QTest::newRow("binary noise") << (0.1 + 0.2) << "0.3";
        QTest::newRow("negative") << -2.5 << "-2.5";
        // Small values read in plain decimals, not in exponent form.
        QTest::newRow("small") << 0.00001 << "0.00001";
        QTest::newRow("barcode") << 6901234567890.0 << "6901234567890";
        // Digits past the 15th are rounded to zeros.
        QTest::newRow("beyond 15 digits") << 91310000123456789.0 << "91310000123456800";
        QTest::newRow("large fraction") << 123456789012.345 << "123456789012.345";
    }
    void cellNumbersReadAsASpreadsheetShowsThem()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CellText::number(value), text);
    }

    void dateSerials_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("text");
        QTest::newRow("first day") << 1.0 << false << "1900-01-01";
        // In the 1900 system serial 60 is the nonexistent 1900-02-29, so 59 is 28 February and 61
        // is 1 March.
        QTest::newRow("before the false leap day") << 59.0 << false << "1900-02-28";
        QTest::newRow("after it") << 61.0 << false << "1900-03-01";
        QTest::newRow("leap day 2024") << 45351.0 << false << "2024-02-29";
        // In the 1904 system serial 0 is the first day.
        QTest::newRow("1904 epoch") << 0.0 << true << "1904-01-01";
        // 0.99999999 of a day falls less than a millisecond before midnight; rounded to the
        // second, it reaches the next day.
        QTest::newRow("rounds to the second") << (45351.0 + 0.99999999) << false << "2024-03-01";
        // A serial far beyond any date yields an empty string.
        QTest::newRow("out of range") << 1e12 << false << "";
    }
    void dateSerials()
    {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QString, text);
        QCOMPARE(CellText::dateSerial(serial, date1904), text);
    }
};

QTEST_GUILESS_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
