/*
 * Tests DeliveryStatistics::build, which turns a StatKind and a StatFilter into a StatQuery
 * carrying SQL text, bound parameters, an error and an engine form. It also tests
 * DeliveryStatistics::open, which reads that query into a DataSet. The text tests compare the SQL
 * with the constants below. The store tests insert notes through StatNotes and compare rows as
 * "a|b|c" strings built by table(). Further tests check that the paged read matches a whole read,
 * that the default template prints a full statement to PDF, and that statchart::series folds the
 * bars.
 */
#include "bindings/report/datasetcursor.h"
#include "bindings/report/reportengine.h"
#include "data/dataset.h"
#include "reports/deliverystatistics.h"
#include "reports/statementprint.h"
#include "settings/companyprofile.h"
#include "reports/statisticschart.h"
#include "statisticsfixture.h"

#include <QProcess>
#include <QtTest>

using namespace zentavo;
using zentavo::test::StatNotes;

// Registered so the data-driven tests can carry these types in QTest columns.
Q_DECLARE_METATYPE(zentavo::StatKind)
Q_DECLARE_METATYPE(zentavo::StatFilter)

namespace {

// The fixed pieces of the statement's SQL. Each expected text is these joined by newlines, with
// the optional filter lines between kWhere and the order line.
const QString kSelect =
    "SELECT shd.送货单号, shd.客户名称, shd.送货车牌, shd.日期2, shd.状态, shd.业务员, "
    "shdsp.商品编号, shdsp.名称, shdsp.规格型号,shdsp.类别, shdsp.数量, shdsp.散数,shdsp.售价,"
    "shdsp.散数单价,shdsp.税额, shdsp.金额, shdsp.备注";
const QString kFrom = "FROM shd LEFT JOIN shdsp ON shd.送货单号 = shdsp.送货单号 ";
const QString kWhere = "WHERE (1=1) ";
// Added only when both dates are filled, as the "one date only" row shows.
const QString kDates = "  AND ((shd.日期2)>=:fd And (shd.日期2)<=:td)";
const QString kOrder = "order BY shdsp.送货单号,shdsp.id   ";

QString lines(const QStringList &l) { return l.join('\n'); }

// The argument order follows StatFilter's members: the two dates, then customer, plate, salesman
// and product.
StatFilter filter(const QString &from, const QString &to, const QString &customer = {},
                  const QString &plate = {}, const QString &sales = {},
                  const QString &product = {})
{
    return {from, to, customer, plate, sales, product};
}

// Rows of an open data set as "a|b|c" texts of the given columns.
QStringList table(const DataSet &ds, const QStringList &columns)
{
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r) {
        QStringList cells;
        for (const QString &c : columns)
            cells << ds.valueAt(r, c).toString();
        out << cells.join('|');
    }
    return out;
}

} // namespace

class TestDeliveryStatistics : public QObject {
    Q_OBJECT

private slots:
    void statementText_data()
    {
        QTest::addColumn<StatKind>("kind");
        QTest::addColumn<StatFilter>("filter");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");

        // An empty filter gives the bare select with no parameters at all.
        QTest::newRow("statement, nothing filled")
            << StatKind::Statement << filter({}, {}) << lines({kSelect, kFrom, kWhere, kOrder})
            << QVariantMap{};
        // A lone date adds nothing, and neither does a plate, which is not among the statement's
        // filter lines.
        QTest::newRow("statement, one date only: no date line")
            << StatKind::Statement << filter("2026-01-01", {}, {}, "粤A")
            << lines({kSelect, kFrom, kWhere, kOrder}) << QVariantMap{};
        // Typed dates are rewritten to yyyy-MM-dd in the parameters, so 2026-1-5 becomes
        // 2026-01-05. Customer and product patterns pass through unchanged, with no wildcards
        // added.
        QTest::newRow("statement, every line")
            << StatKind::Statement << filter("2026-1-5", "2026/01/31", "张", {}, {}, "相册%")
            << lines({kSelect, kFrom, kWhere, kDates, " and (shd.客户名称 like :skh)",
                      " and (shdsp.名称 like :shp)", kOrder})
            << QVariantMap{{"fd", "2026-01-05"}, {"td", "2026-01-31"}, {"skh", "张"},
                           {"shp", "相册%"}};
        // The product text is bound exactly as typed, leading space included.
        QTest::newRow("statement, product only")
            << StatKind::Statement << filter({}, {}, {}, {}, {}, " 相册")
            << lines({kSelect, kFrom, kWhere, " and (shdsp.名称 like :shp)", kOrder})
            << QVariantMap{{"shp", " 相册"}};
        // The print kind also reads 2026年1月5日 and 20260131 as dates. It drops the product line and
        // sorts by note number descending.
        QTest::newRow("print: no product line, newest first")
            << StatKind::PrintOnly << filter("2026年1月5日", "20260131", "张", {}, {}, "相册")
            << lines({kSelect, kFrom, kWhere, kDates, " and (shd.客户名称 like :skh)",
                      "order BY  shd.送货单号 desc,shdsp.id  "})
            << QVariantMap{{"fd", "2026-01-05"}, {"td", "2026-01-31"}, {"skh", "张"}};
        // The customer kind adds no date line even with both dates filled. It selects an empty 月份
        // so its columns line up with the month kinds.
        QTest::newRow("customer, dates ignored")
            << StatKind::Customer << filter("2026-01-01", "2026-01-31", "张三")
            << lines({"SELECT shd.客户名称, \"\" as 月份, Sum(shdsp.数量) AS 数量, Sum(shdsp.金额) AS 金额",
                      kFrom, kWhere, " and (shd.客户名称 like :skh)", "GROUP BY shd.客户名称"})
            << QVariantMap{{"skh", "张三"}};
        QTest::newRow("plate and month")
            << StatKind::PlateMonth << filter("2025-11-01", "2026-02-28", "张三", "粤A")
            << lines({"SELECT shd.送货车牌 as 客户名称, Month([shd].[日期2]) AS 月份, Sum(shdsp.数量) "
                      "AS 数量 ,Sum(shdsp.金额) AS 金额",
                      kFrom, kWhere, kDates, " and (shd.送货车牌 like :scp)",
                      "GROUP BY shd.送货车牌, Month([shd].[日期2])"})
            << QVariantMap{{"fd", "2025-11-01"}, {"td", "2026-02-28"}, {"scp", "粤A"}};
        // The month kind has no customer line, so the typed customer neither filters nor becomes a
        // parameter.
        QTest::newRow("month: no pattern line")
            << StatKind::Month << filter("2025-11-01", "2026-02-28", "张三")
            << lines({"SELECT Month([shd].[日期2]) AS 月份, Sum(shdsp.数量) AS 数量, Sum(shdsp.金额) AS 金额",
                      kFrom, kWhere, kDates, "GROUP BY Month([shd].[日期2])"})
            << QVariantMap{{"fd", "2025-11-01"}, {"td", "2026-02-28"}};
    }
    void statementText()
    {
        QFETCH(StatKind, kind);
        QFETCH(StatFilter, filter);
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        // Every row here should pass validation, so ok() must hold before the text is compared.
        const StatQuery q = DeliveryStatistics::build(kind, filter);
        QVERIFY2(q.ok(), qPrintable(q.error));
        QCOMPARE(q.sql, sql);
        QCOMPARE(q.params, params);
    }

    void requiredBoxes_data()
    {
        QTest::addColumn<StatKind>("kind");
        QTest::addColumn<StatFilter>("filter");
        QTest::addColumn<QString>("message");
        const StatFilter all = filter("2026-01-01", "2026-01-31", "张", "粤A", "王");
        // Copies the full filter and clears the one member passed as a pointer-to-member, so each
        // row leaves exactly one box empty.
        auto without = [&](auto member) {
            StatFilter f = all;
            f.*member = QString();
            return f;
        };
        QTest::newRow("customer-month, no customer")
            << StatKind::CustomerMonth << without(&StatFilter::customer) << "日期和客户不能为空!";
        QTest::newRow("customer-month, no end date")
            << StatKind::CustomerMonth << without(&StatFilter::dateTo) << "日期和客户不能为空!";
        QTest::newRow("customer") << StatKind::Customer << without(&StatFilter::customer)
                                  << "客户不能为空!";
        QTest::newRow("plate-month") << StatKind::PlateMonth << without(&StatFilter::dateFrom)
                                     << "日期和送货车牌不能为空!";
        QTest::newRow("plate") << StatKind::Plate << without(&StatFilter::plate)
                               << "送货车牌不能为空!";
        QTest::newRow("sales-month") << StatKind::SalesMonth << without(&StatFilter::salesman)
                                     << "日期和业务员不能为空!";
        QTest::newRow("sales") << StatKind::Sales << without(&StatFilter::salesman)
                               << "业务员不能为空!";
        QTest::newRow("month") << StatKind::Month << without(&StatFilter::dateTo)
                               << "日期不能为空!";
        // The statement requires no box, and the customer kind still runs without a start date.
        QTest::newRow("statement needs nothing") << StatKind::Statement << StatFilter{} << "";
        QTest::newRow("customer ignores the dates")
            << StatKind::Customer << without(&StatFilter::dateFrom) << "";
    }
    void requiredBoxes()
    {
        QFETCH(StatKind, kind);
        QFETCH(StatFilter, filter);
        QFETCH(QString, message);
        const StatQuery q = DeliveryStatistics::build(kind, filter);
        QCOMPARE(q.error, message);
        // A refused query carries no SQL, and an accepted one always does.
        QCOMPARE(q.sql.isEmpty(), !message.isEmpty());
    }

    void textThatIsNoDateIsRefused()
    {
        // Month 13 makes the start date unreadable, and the error must quote the typed text.
        const StatQuery q = DeliveryStatistics::build(StatKind::Month, filter("2026-13-01", "2026-01-31"));
        QVERIFY(!q.ok());
        QVERIFY(q.error.contains("2026-13-01"));
        QVERIFY(q.sql.isEmpty());
    }

    void summariesOverStoredNotes()
    {
        StatNotes n;
        // A5 falls in 2023 and A6 has no lines. A3 is void and belongs to 李四, plate 粤B and
        // salesman 赵六, yet it still counts.
        n.note("A1", "2024-11-20", "张三");
        n.line("A1", 1, "相册", 2, 100);
        n.note("A2", "2024-12-03", "张三", "粤B");
        n.line("A2", 1, "相框", 1, 50);
        n.line("A2", 2, "冲印", 10, 20);
        n.note("A3", "2025-01-15", "李四", "粤B", "赵六", "已作废");
        n.line("A3", 1, "相册", 3, 150);
        n.note("A4", "2025-02-02", "张三");
        n.line("A4", 1, "相册", 1, 40);
        n.note("A5", "2023-11-02", "张三");
        n.line("A5", 1, "相册", 1, 5);
        n.note("A6", "2025-01-20", "张三"); // without lines
        DataSet ds(n.t.store());
        auto run = [&](StatKind kind, const StatFilter &f, const QStringList &columns) {
            const StatQuery q = DeliveryStatistics::build(kind, f);
            DeliveryStatistics::open(ds, q);
            return table(ds, columns);
        };
        // The customer kind ignores the dates: 张三's all-time totals, the empty note adding nothing.
        QCOMPARE(run(StatKind::Customer, filter("2025-01-01", "2025-01-31", "张三"),
                     {"客户名称", "数量", "金额"}),
                 QStringList{"张三|15|215"});
        // November to February: month numbers 1, 2, 11 and 12, whatever the year.
        QCOMPARE(run(StatKind::Month, filter("2024-11-01", "2025-2-28"), {"月份", "数量", "金额"}),
                 (QStringList{"1|3|150", "2|1|40", "11|2|100", "12|11|70"}));
        // Inside the range only A2 (December, 50 + 20) and A3 (January, 150) carry 粤B.
        QCOMPARE(run(StatKind::PlateMonth, filter("2024-11-01", "2025-02-28", {}, "粤B"),
                     {"客户名称", "月份", "金额"}),
                 (QStringList{"粤B|1|150", "粤B|12|70"}));
        // 赵% picks A3's salesman alone, and the group's name comes back under 客户名称.
        QCOMPARE(run(StatKind::Sales, filter({}, {}, {}, {}, "赵%"), {"客户名称", "金额"}),
                 QStringList{"赵六|150"});
        // The chart of a month kind: twelve bars in calendar order.
        DeliveryStatistics::open(ds, DeliveryStatistics::build(StatKind::Month, filter("2024-11-01", "2025-2-28")));
        // Months without data still get a bar: bar 0 is January with A3's 150, and bar 11 is
        // December with A2's 70.
        const QList<ChartBar> bars = statchart::series(StatKind::Month, ds);
        QCOMPARE(bars.size(), 12);
        QCOMPARE(bars[0], (ChartBar{"1月", 150}));
        QCOMPARE(bars[11], (ChartBar{"12月", 70}));
    }

    void statementPatternsAndEmptyNotes()
    {
        StatNotes n;
        // Only B1, B4 and B5 belong to exactly 张. B4 has no lines, and B5 lies in February.
        n.note("B1", "2026-01-05", "张");
        n.line("B1", 1, "相册", 1, 10);
        n.note("B2", "2026-01-06", "张三");
        n.line("B2", 1, "相册", 1, 20);
        n.note("B3", "2026-01-07", "Abc");
        n.line("B3", 1, "冲印", 2, 30);
        n.note("B4", "2026-01-31", "张"); // without lines
        n.note("B5", "2026-02-01", "张");
        n.line("B5", 1, "相框", 1, 50);
        DataSet ds(n.t.store());
        auto numbers = [&](const StatFilter &f) {
            DeliveryStatistics::open(ds, DeliveryStatistics::build(StatKind::Statement, f));
            return table(ds, {"送货单号", "名称"});
        };
        // A plain name is that name only; the engine's wildcards work as typed.
        QCOMPARE(numbers(filter({}, {}, "张")), (QStringList{"B4|", "B1|相册", "B5|相框"}));
        // With the wildcard, B2's 张三 joins. B4 sorts first because its shdsp columns are NULL
        // under the LEFT JOIN.
        QCOMPARE(numbers(filter({}, {}, "张%")),
                 (QStringList{"B4|", "B1|相册", "B2|相册", "B5|相框"}));
        // The match ignores ASCII letter case, so aBC finds Abc.
        QCOMPARE(numbers(filter({}, {}, "aBC")), QStringList{"B3|冲印"});
        // Typed dates bound the range as the stored dates read.
        QCOMPARE(numbers(filter("2026-1-6", "2026/01/31", "张%")), (QStringList{"B4|", "B2|相册"}));
        // Both ends of the range count, so B2 on the 6th and B4 on the 31st remain. B4's NULL
        // amount adds nothing to the 20.
        QCOMPARE(ds.sum("金额"), 20.0);
        // A product pattern drops every note without lines, since a NULL 名称 matches no pattern.
        QCOMPARE(numbers(filter({}, {}, {}, {}, {}, "相%")), (QStringList{"B1|相册", "B2|相册", "B5|相框"}));
    }

    // The statement read as it is shown holds the same rows, in the same order, with the same
    // sums, as the statement read whole.
    // A long statement is read in two halves at once (here from 100 notes on); they must join
    // up.
    void onDemandStatementAgreesWithWholeRead_data()
    {
        // print reads through printStatement instead of the statement kind. halves lowers the
        // split point so that the paged read divides.
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("halves");
        QTest::newRow("statement") << false << false;
        QTest::newRow("print") << true << false;
        QTest::newRow("long statement, in halves") << false << true;
    }
    void onDemandStatementAgreesWithWholeRead()
    {
        QFETCH(bool, print);
        QFETCH(bool, halves);
        // With 260 notes, a split from 100 falls inside the data.
        const int notes = 260;
        StatNotes n;
        Transaction tx(n.t.store());
        for (int i = 0; i < notes; ++i) {
            // Numbers in both letter cases, as typed ones may be: the halves compare them as
            // the list orders them.
            const QString no = QString(i % 5 ? "N%1" : "n%1").arg(i, 5, 10, QChar('0'));
            // Dates cycle over 40 days from 2026-01-01, so some fall outside the filter's 01-03 to
            // 02-05.
            n.note(no, QDate(2026, 1, 1).addDays(i % 40).toString(Qt::ISODate),
                   i % 3 ? "张三" : "李四");
            // Note i gets i % 4 lines with ids 5 − j. For i = 3 that gives ids 2, 3 and 4 with
            // amounts 6.75, 5.75 and 4.75.
            for (int j = i % 4; j > 0; --j) // some notes without lines
                n.line(no, 5 - j, QString("品%1").arg(j), j, i * 1.25 + j);
        }
        tx.commit();
        const StatFilter f = filter("2026-01-03", "2026-02-05");
        StatQuery q = print ? DeliveryStatistics::printStatement(f)
                            : DeliveryStatistics::build(StatKind::Statement, f);
        // 1000000 is far above the 260 notes, so without halves the paged read is not split.
        q.paged.splitFrom = halves ? 100 : 1000000;
        // The reference read: the same SQL and parameters, read whole by DataSet itself.
        DataSet whole(n.t.store(), q.sql);
        whole.setParams(q.params);
        whole.open();
        DataSet lazy(n.t.store());
        DeliveryStatistics::open(lazy, q);
        // open() must choose the paged read for both the statement and the print kind.
        QVERIFY(lazy.isPaged());
        QCOMPARE(lazy.columns(), whole.columns());
        QCOMPARE(lazy.sum("金额"), whole.sum("金额"));
        QCOMPARE(lazy.sum("数量"), whole.sum("数量"));
        // The notes without lines come first in the statement, in no given order among them.
        const QStringList columns = whole.columns();
        // Sorts only the leading run of rows with a NULL 名称, the notes without lines, whose mutual
        // order the statement leaves open. The print kind is compared exactly as read.
        auto comparable = [&](const DataSet &ds) {
            QStringList rows = table(ds, columns);
            if (!print) {
                qsizetype empty = 0;
                while (empty < rows.size() && ds.valueAt(int(empty), "名称").isNull())
                    ++empty;
                std::sort(rows.begin(), rows.begin() + empty);
            }
            return rows;
        };
        QCOMPARE(comparable(lazy), comparable(whole));
        // Makes sure the date range leaves enough rows for the comparison to mean something.
        QVERIFY(whole.rowCount() > 150);
    }

    // The default template a new data folder receives prints a statement a customer can
    // check: letterhead, customer and range, every line with its fees, totals in figures and
    // capitals, signature lines and page numbers.
    void defaultTemplatePrintsTheStatement()
    {
        // pdftotext turns the exported PDF into text, and without it the result cannot be read.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        StatNotes n;
        // Writes the default templates into the store's folder, and dzd.fr3 must be among them.
        DataStore::installTemplates(n.t.folder());
        QVERIFY(QFileInfo::exists(n.t.folder() + "/dzd.fr3"));
        CompanyProfile::Identity id;
        id.chineseName = "星光影像制作中心";
        id.address = "文三路100号";
        id.phone = "0571-1234";
        CompanyProfile::create(n.t.store(), id);
        // 70 notes numbered 2026010001 to 2026010070, each with one line of 10.5. The total is 70
        // × 10.5 = 735.00, spread over three pages.
        for (int i = 1; i <= 70; ++i) {
            const QString no = QString("202601%1").arg(i, 4, 10, QChar('0'));
            n.note(no, "2026-01-05", "金色影楼");
            n.line(no, 1, QString("水晶相册%1").arg(i), 1, 10.5);
        }
        // Fills the extra columns on every line so they appear in the printed text.
        n.t->exec("update shdsp set 散数=4.5, 售价=6, 规格型号='12寸', 类别='10x12', 备注='哑光'");
        const StatFilter f = filter("2026-1-1", "2026-1-31", "金色影楼");
        DataSet rows(n.t.store());
        DeliveryStatistics::open(rows, DeliveryStatistics::printStatement(f));
        DataSetCursor cursor(rows);
        ReportEngine engine(n.t.folder());
        statementprint::prepare(engine, n.t.store(), rows, cursor, f);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("dzd.pdf");
        QVERIFY(engine.ExportPdf(pdf));
        // Set KEEP_PDF_DIR to keep a copy of the PDF for inspection.
        if (qEnvironmentVariableIsSet("KEEP_PDF_DIR"))
            QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF_DIR") + "/dzd.pdf");
        QProcess text;
        text.start("pdftotext", {"-enc", "UTF-8", "-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(60000));
        // -layout pads columns with spaces, so every space is removed from the output and from
        // each expected text before searching.
        const QString compact = QString::fromUtf8(text.readAllStandardOutput()).remove(' ');
        for (const char *expected :
             {"星光影像制作中心", "文三路100号", "0571-1234", "送货对账单", "金色影楼",
              "2026年01月01日至2026年01月31日", "出片费", "制作费", "加P费", "设计费",
              "2026010070", "水晶相册70", "12寸", "10x12", "哑光", "735.00", "柒佰叁拾伍圆整",
              "供货单位(盖章)", "客户确认(盖章)", "第1页共3页", "第3页共3页"})
            QVERIFY2(compact.contains(QString::fromUtf8(expected).remove(' ')), expected);
        // Newest note first.
        QVERIFY(compact.indexOf("2026010070") < compact.indexOf("2026010001"));
    }

    // The engine's form of each summary gives the rows of the statement as written.
    void summaryEngineFormAgreesWithStatement_data()
    {
        QTest::addColumn<StatKind>("kind");
        // One row per kind except the statement, each named after its kind.
        for (StatKind k : DeliveryStatistics::kinds())
            if (k != StatKind::Statement)
                QTest::newRow(qPrintable(DeliveryStatistics::name(k))) << k;
    }
    void summaryEngineFormAgreesWithStatement()
    {
        QFETCH(StatKind, kind);
        StatNotes n;
        // 90 notes three days apart from 2025-10-01, so the 2025-11-01 to 2026-02-28 range keeps
        // only part of them. Customer, plate and salesman vary with i % 4, i % 3 and i % 5.
        for (int i = 0; i < 90; ++i) {
            const QString no = QString("E%1").arg(i, 3, 10, QChar('0'));
            n.note(no, QDate(2025, 10, 1).addDays(i * 3).toString(Qt::ISODate),
                   i % 4 ? "张三" : "李四", i % 3 ? "粤A1" : "粤B2", i % 5 ? "王五" : "赵六");
            // Every seventh note's lines get an amount of 0, since a default QVariant converts to
            // 0.0. The others get i + j × 0.25; for i = 2 that is 2.5 and 2.25.
            for (int j = i % 4; j > 0; --j) // notes without lines too
                n.line(no, j, "相册", j, i % 7 == 0 ? QVariant().toDouble() : i + j * 0.25);
        }
        // Lines with id 3 get a NULL amount, which both forms must sum alike.
        n.t->exec("update shdsp set 金额=NULL where id=3");
        // Lines corrected, removed and moved to another note after they were stored.
        n.t->exec("update shdsp set 数量=数量+1 where id=2");
        n.t->exec("delete from shdsp where 送货单号='E005'");
        // E009's single line moves to E010, which then holds two lines with id 1.
        n.t->exec("update shdsp set 送货单号='E010' where 送货单号='E009'");
        // A file from before numbers were unique may hold a number twice.
        n.t->exec("drop index if exists ux_shd_no");
        n.note("E999", "2025-12-01", "张三"); // the same number twice
        n.note("E001", "2025-12-02", "张三");
        const StatQuery q = DeliveryStatistics::build(
            kind, filter("2025-11-01", "2026-2-28", "%", "%", "%"));
        QVERIFY(!q.engineSql.isEmpty());
        // written reads q.sql and engine reads q.engineSql with the same parameters. Their rows
        // must match in content and order.
        DataSet written(n.t.store(), q.sql), engine(n.t.store(), q.engineSql);
        written.setParams(q.params);
        engine.setParams(q.params);
        written.open();
        engine.open();
        QCOMPARE(engine.columns(), written.columns());
        QCOMPARE(table(engine, engine.columns()), table(written, written.columns()));
        // More than one row, so the order really is compared.
        QVERIFY(written.rowCount() > 1);
    }

    void chartFoldsGroupsPastTwenty()
    {
        StatNotes n;
        // 25 customers, 客户01 to 客户25, where customer i has one line of i × 10.
        for (int i = 1; i <= 25; ++i) {
            const QString no = QString("C%1").arg(i);
            n.note(no, "2026-01-05", QString("客户%1").arg(i, 2, 10, QChar('0')));
            n.line(no, 1, "相册", 1, i * 10);
        }
        DataSet ds(n.t.store());
        DeliveryStatistics::open(ds, DeliveryStatistics::build(StatKind::Customer, filter({}, {}, "客户%")));
        QCOMPARE(ds.rowCount(), 25);
        const QList<ChartBar> bars = statchart::series(StatKind::Customer, ds);
        // Only 20 bars: the 19 largest in descending order from 客户25's 250 to 客户07's 70, then one
        // 其他 bar.
        QCOMPARE(bars.size(), 20);
        QCOMPARE(bars[0], (ChartBar{"客户25", 250}));
        QCOMPARE(bars[18], (ChartBar{"客户07", 70}));
        // 客户01 to 客户06: 10 + 20 + ... + 60.
        QCOMPARE(bars[19], (ChartBar{"其他", 210}));
        // The statement kind has no chart series.
        QVERIFY(statchart::series(StatKind::Statement, ds).isEmpty());
    }
};

QTEST_MAIN(TestDeliveryStatistics)
#include "tst_deliverystatistics.moc"
