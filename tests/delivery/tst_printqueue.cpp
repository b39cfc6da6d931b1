// Direct printing on real print queues. scripts/test.sh adds two queues that write every job
// as a PDF file into $ZENTAVO_TEST_PRINT_DIR/<queue> (the first is the default printer); the
// program prints on them through the system's print service as on any printer. The printed
// pages are read back: their count and size with pdfinfo, their content by comparing each page's
// image with the program's own PDF export of the same report (the queue re-renders the text as
// glyph outlines, so its text cannot be extracted).

#include "bindings/report/modalrunner.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "core/maindata.h"
#include "delivery/formatregister.h"
#include "delivery/noteheaderpanel.h"
#include "delivery/printcommands.h"
#include "delivery/tsprnform.h"
#include "settings/companyprofile.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

const QString kQueueA = QStringLiteral("zentavo-test-a"); // the default printer
const QString kQueueB = QStringLiteral("zentavo-test-b");
const QString kCustomer = QStringLiteral("金色影楼");

QString printDir() { return qEnvironmentVariable("ZENTAVO_TEST_PRINT_DIR"); }

QString run(const QString &program, const QStringList &args, QString *err = nullptr)
{
    QProcess p;
    if (!err)
        p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList printedFiles(const QString &queue)
{
    QDir dir(QDir(printDir()).filePath(queue));
    QStringList out;
    for (const QString &f : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time))
        out << dir.filePath(f);
    return out;
}

// Waits until the queue has no pending job and returns the PDF files it wrote meanwhile.
QStringList waitForJobs(const QString &queue, const QStringList &before)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        const bool pending = !run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue})
                                  .trimmed()
                                  .isEmpty();
        QStringList now = printedFiles(queue);
        for (const QString &f : before)
            now.removeAll(f);
        if (!pending && !now.isEmpty())
            return now;
        QTest::qWait(200);
    }
    return {};
}

// The titles of the queue's jobs, as the print service lists them.
QStringList jobTitles(const QString &queue, const QString &folder)
{
    const QString test = QDir(folder).filePath(QStringLiteral("jobs.test"));
    QFile f(test);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("{\n NAME \"jobs\"\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
            " ATTR charset attributes-charset utf-8\n"
            " ATTR naturalLanguage attributes-natural-language en\n"
            " ATTR uri printer-uri $uri\n ATTR name requesting-user-name $user\n"
            " ATTR keyword which-jobs all\n ATTR keyword requested-attributes job-name\n"
            " STATUS successful-ok\n DISPLAY job-name\n}\n");
    f.close();
    const QString out =
        run(QStringLiteral("ipptool"),
            {QStringLiteral("-tv"), QStringLiteral("ipp://localhost/printers/") + queue, test});
    QStringList titles;
    static const QRegularExpression name(QStringLiteral("job-name \\([^)]*\\) = (.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = name.globalMatch(out); it.hasNext();)
        titles << it.next().captured(1).trimmed();
    return titles;
}

struct PdfInfo {
    int pages = 0;
    QSizeF size; // of the first page, in points
};

PdfInfo pdfInfo(const QString &path)
{
    PdfInfo info;
    const QString out = run(QStringLiteral("pdfinfo"), {path});
    info.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out).captured(1).toInt();
    const auto m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    info.size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    return info;
}

// Root mean square difference (0..1) between page `page` of two PDF files at a low resolution,
// softened so that glyphs drawn by another renderer count little and missing, moved or turned
// content counts much. An empty `b` compares with a blank page.
double pageDifference(const QString &a, const QString &b, int page, const QString &folder)
{
    const QString n = QString::number(page);
    const QString pa = QDir(folder).filePath(QStringLiteral("a"));
    const QString pb = QDir(folder).filePath(QStringLiteral("b"));
    for (const auto &[pdf, prefix] : {std::pair{a, pa}, std::pair{b.isEmpty() ? a : b, pb}}) {
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"),
                                         QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                         QStringLiteral("-singlefile"), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), pdf, prefix});
        const QString png = prefix + QStringLiteral(".png");
        QStringList args{png};
        if (b.isEmpty() && prefix == pb)
            args << QStringLiteral("-fill") << QStringLiteral("white") << QStringLiteral("-colorize")
                 << QStringLiteral("100");
        run(QStringLiteral("convert"), args << QStringLiteral("-blur") << QStringLiteral("0x1.5") << png);
    }
    QString err;
    run(QStringLiteral("compare"),
        {QStringLiteral("-metric"), QStringLiteral("RMSE"), pa + QStringLiteral(".png"),
         pb + QStringLiteral(".png"), QStringLiteral("null:")},
        &err);
    const auto m = QRegularExpression(QStringLiteral("\\(([\\d.e-]+)\\)")).match(err);
    return m.hasMatch() ? m.captured(1).toDouble() : 1.0;
}

// A customer's list of 14 lines (two pages of the delivery-note form), a company whose
// default format the test sets, and the issue page over them.
struct Issue {
    TempStore t;
    MainData data{t.store()};
    DocumentNumbering numbering{t.store()};
    QWidget window;
    NoteHeaderPanel *panel = nullptr;
    QLineEdit amount;

    Issue()
    {
        DataStore::installTemplates(t.folder());
        CompanyProfile::Identity id;
        id.chineseName = QStringLiteral("星光影像制作中心");
        id.address = QStringLiteral("文三路100号");
        id.phone = QStringLiteral("0571-1234");
        CompanyProfile::create(t.store(), id);
        t->exec("insert into cust(fatherId,客户名称,送货地址,联系电话,预存金额) "
                "values(0,:n,'中山路1号','139',100)",
                {{"n", kCustomer}});
        const qint64 psid = t->lastInsertId();
        for (int i = 1; i <= 14; ++i)
            t->exec("insert into cust_sp(psid,客户名称,商品编号,名称,规格型号,类别,数量,金额) "
                    "values(:p,:c,:code,:name,'12寸','8P',2,:je)",
                    {{"p", psid}, {"c", kCustomer}, {"code", QStringLiteral("A%1").arg(i)},
                     {"name", QStringLiteral("水晶相册%1号").arg(i)}, {"je", 10 * i}});
        data.openAll();
        data.selectCustomer(psid);
        panel = new NoteHeaderPanel(data, &window);
        numbering.setModeSource([] { return CompanyProfile::monthlyMode(); });
        numbering.setClock([] { return QDate(2026, 12, 3); });
        numbering.setDisplay([this](const QString &n) { panel->setNumber(n); });
        numbering.ShowNextNumber();
        panel->setDate(QDate(2026, 12, 3));
        amount.setText(QStringLiteral("人民币壹仟零伍拾圆整"));
    }
    IssuePage page() { return {data, *panel, amount, numbering, {}}; }
    void setDefaultFormat(const QString &name)
    {
        t->exec("update 销货单位 set 默认格式=:f", {{"f", name}});
    }
    void setPrinter(const QString &format, const QString &printer)
    {
        const qint64 id =
            t->scalar("select 编号 from bbmc where 报表名称=:f", {{"f", format}}).toLongLong();
        FormatRegister(t.store()).setPrinter(id, printer);
    }
    int notes() { return t->scalar("select count(*) from shd").toInt(); }
};

} // namespace

class TestPrintQueue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (printDir().isEmpty())
            QSKIP("no test print queues: scripts/test.sh adds them when run as root");
    }
    void init()
    {
        // Each test's jobs are told apart from earlier ones by the files written.
        for (const QString &queue : {kQueueA, kQueueB})
            for (const QString &f : printedFiles(queue))
                QFile::remove(f);
        m_dialogs.shown.clear();
        m_dialogs.answers.clear();
        Dialogs::install(&m_dialogs);
    }
    void cleanup() { Dialogs::install(nullptr); }

    // The printed pages are the note's pages, each the form as it lies in the printer.
    void directPrintGivesTheNotesPages_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSizeF>("points");
        // 241 mm wide and 140 mm long, unturned: the continuous form as it is fed.
        QTest::newRow("送货单") << QStringLiteral("送货单") << QSizeF(683.15, 396.85);
        QTest::newRow("送货单A4") << QStringLiteral("送货单A4") << QSizeF(595.28, 841.89);
    }
    void directPrintGivesTheNotesPages()
    {
        QFETCH(QString, format);
        QFETCH(QSizeF, points);
        Issue p;
        p.setDefaultFormat(format);
        QTemporaryDir work;
        const QString exported = work.filePath(QStringLiteral("export.pdf"));
        int pageCount = 0;
        const QStringList before = printedFiles(kQueueA);
        m_dialogs.answers = {DlgResult::No};
        QVERIFY(directPrintNewNote(p.page(), [&](ReportEngine &engine) {
            pageCount = engine.PreparePages().pageCount();
            return engine.ExportPdf(exported) && engine.PrintDirect();
        }));
        const QStringList printed = waitForJobs(kQueueA, before);
        QCOMPARE(printed.size(), 1);
        const PdfInfo info = pdfInfo(printed.first());
        if (format == QStringLiteral("送货单"))
            QCOMPARE(pageCount, 2);
        QCOMPARE(info.pages, pageCount);
        QVERIFY2(qAbs(info.size.width() - points.width()) < 1.5 &&
                     qAbs(info.size.height() - points.height()) < 1.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(info.size.width()).arg(info.size.height())));
        for (int page = 1; page <= pageCount; ++page) {
            const double diff = pageDifference(printed.first(), exported, page, work.path());
            QVERIFY2(diff < 0.05, qPrintable(QStringLiteral("page %1 differs by %2").arg(page).arg(diff)));
        }
        // The measure does tell a printed page from a blank one.
        QVERIFY(pageDifference(printed.first(), QString(), 1, work.path()) > 0.1);
        QVERIFY(jobTitles(kQueueA, work.path()).contains(QStringLiteral("送货单 2026120001")));
        QCOMPARE(p.notes(), 1);
    }

    // Each format prints on the printer given to it in the chooser; a printer that is gone
    // gives way to the default printer with a message.
    void eachFormatOnItsPrinter_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("its own printer") << kQueueB << kQueueB;
        QTest::newRow("default printer") << QString() << kQueueA;
        QTest::newRow("printer gone") << QStringLiteral("zentavo-test-removed") << kQueueA;
    }
    void eachFormatOnItsPrinter()
    {
        QFETCH(QString, printer);
        QFETCH(QString, expected);
        Issue p;
        p.setDefaultFormat(QStringLiteral("送货单A4"));
        p.setPrinter(QStringLiteral("送货单A4"), printer);
        const QString other = expected == kQueueA ? kQueueB : kQueueA;
        const QStringList before = printedFiles(expected);
        const int otherBefore = printedFiles(other).size();
        m_dialogs.answers = {DlgResult::No};
        QVERIFY(directPrintNewNote(p.page()));
        QCOMPARE(waitForJobs(expected, before).size(), 1);
        QCOMPARE(printedFiles(other).size(), otherBefore);
        const bool gone = printer == QStringLiteral("zentavo-test-removed");
        QCOMPARE(m_dialogs.texts().join(QString()).contains(QStringLiteral("改用默认打印机")), gone);
    }

    // A stopped queue refuses the job: a message, nothing stored, the deduction given back.
    void stoppedQueueStoresNothing()
    {
        Issue p;
        p.setDefaultFormat(QStringLiteral("送货单"));
        run(QStringLiteral("cupsdisable"), {kQueueA});
        m_dialogs.answers = {DlgResult::Yes};
        const bool printed = directPrintNewNote(p.page());
        run(QStringLiteral("cupsenable"), {kQueueA});
        QVERIFY(!printed);
        QVERIFY2(m_dialogs.lastText().contains(QStringLiteral("已停用")), qPrintable(m_dialogs.lastText()));
        QCOMPARE(p.notes(), 0);
        QCOMPARE(p.t->scalar("select 预存金额 from cust").toDouble(), 100.0);
        QCOMPARE(p.panel->numberBox()->text(), QStringLiteral("2026120001"));
    }

    // The chooser keeps a printer for the chosen format; the user picks it from the list.
    void chooserKeepsTheFormatsPrinter()
    {
        Issue p;
        TSprnForm chooser(p.t.store());
        ModalRunner::install([](QDialog &) { return 0; });
        chooser.showModal();
        ModalRunner::install({});
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QComboBox *box = chooser.printerBox();
        QCOMPARE(box->itemText(0), QStringLiteral("默认打印机"));
        QVERIFY(box->findText(kQueueB) > 0);
        chooser.formatList()->setCurrentRow(1); // 送货单A4
        box->setFocus();
        for (int i = 0; i < box->findText(kQueueB); ++i)
            QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentText(), kQueueB);
        QCOMPARE(FormatRegister(p.t.store()).printerFor(QStringLiteral("送货单A4")), kQueueB);
        QCOMPARE(FormatRegister(p.t.store()).printerFor(QStringLiteral("送货单")), QString());
        // Back on the first format the box shows its own (default) printer.
        chooser.formatList()->setCurrentRow(0);
        QCOMPARE(box->currentIndex(), 0);
        chooser.formatList()->setCurrentRow(1);
        QCOMPARE(box->currentText(), kQueueB);
    }

private:
    ScriptedDialogs m_dialogs;
};

QTEST_MAIN(TestPrintQueue)
#include "tst_printqueue.moc"
