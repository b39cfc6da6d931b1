/*
 * Checks delivery-note printing end to end: the shipped formats and their templates, the data-set
 * cursor that feeds a report, preview and direct printing of a new note, reprinting a stored note,
 * the format chooser and the main window's print buttons. The Issue fixture builds one customer's
 * issue page on a temporary store, with two lines, a company with a logo and the shipped
 * templates. ChooserDriver stands in for every modal dialog: it captures the prepared report a
 * preview shows and makes the chooser print a chosen format. Each test then checks what was asked,
 * what was printed and what the store holds afterwards: balance, note status and the next number.
 */
#include "core/maindata.h"
#include "app/tform1.h"
#include "app/tloginform.h"
#include "bindings/report/datasetcursor.h"
#include "bindings/report/designer/reportdesigner.h"
#include "bindings/report/engine/templatefile.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/reportpreview.h"
#include "bindings/report/reportengine.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "delivery/deliverypage.h"
#include "delivery/noteheaderpanel.h"
#include "delivery/noteprinting.h"
#include "delivery/printcommands.h"
#include "delivery/tsprnform.h"
#include "settings/companyprofile.h"
#include "testsupport.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

const QString kCustomer = QStringLiteral("金色影楼");

// Encodes a solid 40×20 image as PNG bytes. The same colour always gives the same bytes, so tests
// can compare a stored picture with a fresh call.
QByteArray pngBytes(QColor color)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The issue page of one customer with a list of two lines (one without quantity), a company
// with a logo and the shipped templates in its data folder.
struct Issue {
    // Declared first because data and numbering are built from its store in their member
    // initializers, which run in declaration order.
    TempStore t;
    MainData data{t.store()};
    DocumentNumbering numbering{t.store()};
    // Owned by window through its parent, so it is deleted with the fixture.
    NoteHeaderPanel *panel = nullptr;
    QLineEdit amount;
    QWidget window;
    // Row id of the inserted customer, used as the psid of each of its lines and to select the
    // customer.
    qint64 psid = 0;

    // An empty balance is stored as NULL, not as text. Tests use this to check how a missing
    // prepaid amount is deducted.
    explicit Issue(const QString &phone = QStringLiteral("0571-1234"),
                   const QString &balance = QStringLiteral("100"))
    {
        // The templates must be in the data folder before the company is created, because the
        // format register and the printing tests load them from there.
        DataStore::installTemplates(t.folder());
        CompanyProfile::Identity id;
        id.chineseName = QStringLiteral("星光影像制作中心");
        id.address = QStringLiteral("文三路100号");
        id.phone = phone;
        id.fax = QStringLiteral("0571-5678");
        CompanyProfile::create(t.store(), id);
        t->exec("update 销货单位 set 公司图标=:p", {{"p", pngBytes(Qt::blue)}});
        t->exec("insert into cust(fatherId,客户名称,送货地址,联系电话,送货车牌,业务员,收款方式,"
                "预存金额) values(0,:n,'中山路1号','139','粤A1','小李','月结',:b)",
                {{"n", kCustomer}, {"b", balance.isEmpty() ? QVariant() : QVariant(balance)}});
        psid = t->lastInsertId();
        // Two lines worth 30 and 20, the second with quantity 0. Both are inserted before openAll,
        // so the opened data sets already hold them.
        addLine("A01", "12寸", 2, 30);
        addLine("A02", "10寸", 0, 20);
        data.openAll();
        data.selectCustomer(psid);
        panel = new NoteHeaderPanel(data, &window);
        // The numbering hooks are set before ShowNextNumber. The fixed clock makes the first
        // proposal 2010030001, and the display hook writes each proposal into the panel's number
        // box.
        numbering.setModeSource([] { return CompanyProfile::monthlyMode(); });
        numbering.setClock([] { return QDate(2010, 3, 7); });
        numbering.setDisplay([this](const QString &n) { panel->setNumber(n); });
        numbering.ShowNextNumber();
        panel->setDate(QDate(2010, 3, 7));
        amount.setText(QStringLiteral("人民币伍拾圆整"));
    }
    void addLine(const QString &code, const QString &model, double qty, double je)
    {
        t->exec("insert into cust_sp(psid,客户名称,商品编号,规格型号,类别,数量,金额,散数) "
                "values(:p,:c,:code,:xh,'8P',:q,:je,5)",
                {{"p", psid}, {"c", kCustomer}, {"code", code}, {"xh", model}, {"q", qty},
                 {"je", je}});
    }
    // Builds a fresh page view over the fixture's parts on each call, so a test can pass it to
    // several print calls in a row.
    IssuePage page() { return {data, *panel, amount, numbering, {}}; }
    void setDefaultFormat(const QVariant &name)
    {
        t->exec("update 销货单位 set 默认格式=:f", {{"f", name}});
    }
    // Reads the stored prepaid amount, not the panel. A NULL balance reads as 0.
    double balance()
    {
        return t->scalar("select 预存金额 from cust where 客户名称=:n", {{"n", kCustomer}})
            .toDouble();
    }
    int notes() { return t->scalar("select count(*) from shd").toInt(); }
    QString status(const QString &number)
    {
        return t->scalar("select 状态 from shd where 送货单号=:n", {{"n", number}}).toString();
    }
};

// Drives the chooser: chooses a format and prints it, keeping what the preview showed.
struct ChooserDriver {
    QString format = QStringLiteral("送货单");
    bool print = true;
    int chooserShown = 0;
    TSprnForm::Mode mode = TSprnForm::Mode::NewNote;
    QString shownFormat;
    // Stays an empty report with no pages when no preview was shown.
    PreparedReport shown;
    ChooserDriver()
    {
        // Called for each modal dialog. A preview is never shown, only its report kept. The
        // chooser records its mode and the format its box shows on opening. When print is set it
        // types format and clicks print, and it is always closed, so the modal call returns.
        ModalRunner::install([this](QDialog &d) {
            if (auto *preview = qobject_cast<ReportPreview *>(&d)) {
                shown = preview->report();
                return 0;
            }
            auto *chooser = qobject_cast<TSprnForm *>(&d);
            if (!chooser)
                return 0;
            ++chooserShown;
            mode = chooser->mode();
            shownFormat = chooser->formatBox()->text();
            if (print) {
                chooser->formatBox()->setText(format);
                chooser->printButton()->click();
            }
            chooser->closeButton()->click();
            return 0;
        });
    }
    // Removes the runner so later tests do not run this script by accident.
    ~ChooserDriver() { ModalRunner::install({}); }
};

// Text of the named item on the first page. It is empty when the report has no page or no such
// item, so a missing item and an empty text look the same.
QString itemText(const PreparedReport &r, const char *name)
{
    const PreparedItem *i = r.pageCount() ? r.item(0, QString::fromLatin1(name)) : nullptr;
    return i ? i->text : QString();
}

} // namespace

class TestNotePrinting : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test: clears scripted answers and shown dialogs, installs the scripted
    // dialogs and logs in a user for the code under test.
    void init()
    {
        m_dialogs.answers.clear();
        m_dialogs.clear();
        Dialogs::install(&m_dialogs);
        CurrentUser::set({"管理员", "admin", "管理"});
    }
    // Uninstalls both hooks, so a runner a test installed by hand does not reach the next test.
    void cleanup()
    {
        Dialogs::install(nullptr);
        ModalRunner::install({});
    }

    // A new database registers exactly two formats in this order. Each template file must load,
    // and each must hold the seven named objects the printing code fills.
    void newDatabaseRegistersTheShippedFormats()
    {
        TempStore t;
        DataStore::installTemplates(t.folder());
        const QList<FormatRegister::Entry> formats = FormatRegister(t.store()).entries();
        QCOMPARE(formats.size(), 2);
        QCOMPARE(formats[0].name, QString("送货单"));
        QCOMPARE(formats[1].name, QString("送货单A4"));
        for (const FormatRegister::Entry &e : formats) {
            ReportTemplate tpl;
            const QString file = FormatRegister::templateFile(e.name);
            const auto r = TemplateFile::load(QDir(t.folder()).filePath(file), &tpl);
            QVERIFY2(r.ok(), qPrintable(TemplateFile::message(r, file)));
            for (const char *name : {"gsmc", "gsdz", "dhcz", "shrq", "shdno", "dxje", "gsbz"})
                QVERIFY2(tpl.findObject(QString::fromLatin1(name)), name);
        }
    }

    // The rows are ordered by name, so row 1 is 甲 with the red logo and row 0 is 乙 with no logo.
    // The cursor starts on the data set's current row.
    void cursorReadsTheDataSetWithoutMovingIt()
    {
        TempStore t;
        t->exec("insert into 销货单位(中文名称,公司图标) values('甲',:p)", {{"p", pngBytes(Qt::red)}});
        t->exec("insert into 销货单位(中文名称) values('乙')");
        DataSet rows(t.store(), "select * from 销货单位 order by 中文名称");
        rows.open();
        rows.setCurrentRow(1);
        DataSetCursor c(rows);
        // A dataset no band walks is read where the data set stands; a picture is its bytes.
        QCOMPARE(c.value("中文名称").toString(), QString("甲"));
        QCOMPARE(c.value("公司图标").toByteArray(), pngBytes(Qt::red));
        QVERIFY(c.columns().contains("公司图标"));
        // After first() the cursor walks on its own. Reading past the end, any column is invalid,
        // while the data set itself still stands on row 1.
        c.first();
        QCOMPARE(c.value("中文名称").toString(), QString("乙"));
        QVERIFY(!c.value("公司图标").isValid());
        QVERIFY(!c.value("无此列").isValid());
        c.next();
        c.next();
        QVERIFY(c.eof());
        QVERIFY(!c.value("中文名称").isValid());
        QCOMPARE(rows.currentRow(), 1);
    }

    void previewPrintDeductsAndStoresThePrintedNote_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("deduct");
        QTest::addColumn<double>("expected");
        // The list's total is 50: the line without quantity counts in the footer sum.
        QTest::newRow("no") << "100" << false << 100.0;
        QTest::newRow("yes") << "100" << true << 50.0;
        QTest::newRow("below zero") << "30" << true << -20.0;
        QTest::newRow("empty balance") << "" << true << -50.0;
    }
    void previewPrintDeductsAndStoresThePrintedNote()
    {
        QFETCH(QString, balance);
        QFETCH(bool, deduct);
        QFETCH(double, expected);
        Issue p(QStringLiteral("0571-1234"), balance);
        // One scripted answer, because exactly one question, the deduction question, is expected
        // before the chooser.
        m_dialogs.answers = {deduct ? DlgResult::Yes : DlgResult::No};
        ChooserDriver driver;
        TSprnForm chooser(p.t.store());
        QVERIFY(previewPrintNewNote(p.page(), chooser));
        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(m_dialogs.shown[0].caption, QString("信息"));
        QCOMPARE(m_dialogs.shown[0].text, QString("是否扣除预存金额?"));
        QCOMPARE(m_dialogs.shown[0].icon, DlgIcon::Question);
        QCOMPARE(driver.chooserShown, 1);
        QCOMPARE(driver.mode, TSprnForm::Mode::NewNote);
        QCOMPARE(p.balance(), expected);
        // The note is stored under the proposed number as printed, and the panel then proposes the
        // next number, 2010030002.
        QCOMPARE(p.status("2010030001"), QString("已打印"));
        QCOMPARE(p.panel->numberBox()->text(), QString("2010030002"));
        // The header shows the customer row read again, with the new balance.
        QCOMPARE(p.panel->prepaidBox()->text().toDouble(), expected);
    }

    // With print unset the chooser only closes, so no preview ran and the captured report has no
    // pages. The note and its single line with a quantity are still stored.
    void closingTheChooserWithoutPrintingStillStoresTheNote()
    {
        Issue p;
        m_dialogs.answers = {DlgResult::No};
        ChooserDriver driver;
        driver.print = false;
        TSprnForm chooser(p.t.store());
        QVERIFY(previewPrintNewNote(p.page(), chooser));
        QCOMPARE(driver.shown.pageCount(), 0);
        QCOMPARE(p.status("2010030001"), QString("已打印"));
        QCOMPARE(p.t->scalar("select count(*) from shdsp").toInt(), 1);
    }

    // The date typed into the panel's box is printed as typed, not the date the panel was set to.
    void templateReceivesTheNotesTexts()
    {
        Issue p;
        m_dialogs.answers = {DlgResult::No};
        ChooserDriver driver;
        TSprnForm chooser(p.t.store());
        p.panel->dateBox()->setText("2010年03月08日");
        QVERIFY(previewPrintNewNote(p.page(), chooser));
        const PreparedReport &r = driver.shown;
        QVERIFY(r.pageCount() > 0);
        QCOMPARE(itemText(r, "gsmc"), QString("星光影像制作中心"));
        QCOMPARE(itemText(r, "gsdz"), QString("文三路100号"));
        QCOMPARE(itemText(r, "dhcz"), QString("电话: 0571-1234"));
        QCOMPARE(itemText(r, "shrq"), QString("2010年03月08日"));
        QCOMPARE(itemText(r, "shdno"), QString("2010030001"));
        QCOMPARE(itemText(r, "dxje"), QString("人民币伍拾圆整"));
        // The logo is bound as a picture, so only a non-null image is required.
        QVERIFY(r.item(0, "gsbz") && !r.item(0, "gsbz")->image.isNull());
        // xhbdbst is the customer being served, sdbst the lines with a quantity.
        QCOMPARE(itemText(r, "khmc"), kCustomer);
        QCOMPARE(itemText(r, "shcp"), QString("粤A1"));
        // Only one row band is printed: the quantity-0 line is left out.
        QCOMPARE(r.items(0, "d_gg").size(), 1);
        QCOMPARE(itemText(r, "d_gg"), QString("12寸"));
        QCOMPARE(itemText(r, "d_je"), QString("30.00"));
    }

    // The stored note is located first, because printStoredNote works on the current row of
    // shdTqry. Its date, number, amount text, plate and lines come from the stored rows, not from
    // the panel.
    void storedNoteGivesItsOwnTexts()
    {
        Issue p;
        p.t->exec("insert into shd(送货单号,客户名称,日期,大写金额,状态,送货车牌) values('N1',:c,"
                  "'2009年12月01日','人民币叁拾圆整','已收款','粤Z9')",
                  {{"c", kCustomer}});
        p.t->exec("insert into shdsp(id,送货单号,规格型号,数量,金额) values(1,'N1','相册',1,30)");
        p.data.shdTqry->reopen();
        QVERIFY(p.data.shdTqry->locate("送货单号", "N1"));
        ChooserDriver driver;
        TSprnForm chooser(p.t.store());
        printStoredNote(p.data, chooser);
        QCOMPARE(driver.mode, TSprnForm::Mode::StoredNote);
        const PreparedReport &r = driver.shown;
        QCOMPARE(itemText(r, "shrq"), QString("2009年12月01日"));
        QCOMPARE(itemText(r, "shdno"), QString("N1"));
        QCOMPARE(itemText(r, "dxje"), QString("人民币叁拾圆整"));
        QCOMPARE(itemText(r, "shcp"), QString("粤Z9"));
        QCOMPARE(itemText(r, "d_gg"), QString("相册"));
    }

    // The first constructor argument is the company phone. With it empty, the phone item is empty
    // and no page text carries the phone label.
    void customerWithoutPhoneGetsNoPhoneText()
    {
        Issue p{QString()};
        m_dialogs.answers = {DlgResult::No};
        ChooserDriver driver;
        TSprnForm chooser(p.t.store());
        QVERIFY(previewPrintNewNote(p.page(), chooser));
        QVERIFY(driver.shown.pageCount() > 0);
        QCOMPARE(itemText(driver.shown, "dhcz"), QString());
        QVERIFY(!driver.shown.pages[0].texts().join("|").contains("电话: "));
    }

    // The printed text needs only the phone. The designer's text needs both phone and fax, and is
    // empty otherwise.
    void phoneTexts_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("fax");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("designer");
        QTest::newRow("both") << "123" << "456" << "电话: 123" << "TEL: 123 FAX: 456";
        QTest::newRow("no fax") << "123" << "" << "电话: 123" << "";
        QTest::newRow("no phone") << "" << "456" << "" << "";
    }
    void phoneTexts()
    {
        QFETCH(QString, phone);
        QFETCH(QString, fax);
        QFETCH(QString, printed);
        QFETCH(QString, designer);
        CompanyTexts c;
        c.phone = phone;
        c.fax = fax;
        QCOMPARE(noteprint::phoneText(c), printed);
        QCOMPARE(noteprint::designerPhoneText(c), designer);
    }

    // The chooser's box holds the A4 name with a trailing blank, and the design button still opens
    // a designer on that template. The script reads the dhcz object's text from the template the
    // designer got.
    void designerGetsPhoneAndFax()
    {
        Issue p;
        QString dhcz;
        ModalRunner::install([&](QDialog &d) {
            if (auto *designer = qobject_cast<ReportDesigner *>(&d)) {
                const ReportObject *o = designer->reportTemplate().findObject("dhcz");
                // "missing" tells a template without dhcz apart from a designer that never opened,
                // which leaves dhcz empty.
                dhcz = o ? o->text : QStringLiteral("missing");
            } else if (auto *chooser = qobject_cast<TSprnForm *>(&d)) {
                chooser->formatBox()->setText("送货单A4 ");
                chooser->designButton()->click();
            }
            return 0;
        });
        TSprnForm chooser(p.t.store());
        chooser.showModal();
        QCOMPARE(dhcz, QString("TEL: 0571-1234 FAX: 0571-5678"));
    }

    // Every line is set to quantity 0 and the lines query is reopened to see it. The question is
    // still asked and answered yes before the refusal, and the balance stays at 50 afterwards. No
    // chooser opens, nothing is stored and the number does not advance.
    void noQuantityKeepsTheDeductionAndStoresNothing()
    {
        Issue p;
        p.t->exec("update cust_sp set 数量=0");
        p.data.seledt_qry->reopen();
        m_dialogs.answers = {DlgResult::Yes};
        ChooserDriver driver;
        TSprnForm chooser(p.t.store());
        QVERIFY(!previewPrintNewNote(p.page(), chooser));
        QCOMPARE(m_dialogs.lastText(), QString("送货数量不能为零!"));
        QCOMPARE(driver.chooserShown, 0);
        QCOMPARE(p.notes(), 0);
        QCOMPARE(p.balance(), 50.0);
        QCOMPARE(p.panel->numberBox()->text(), QString("2010030001"));
    }

    void storedNotePrint_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("deduct");
        QTest::addColumn<int>("questions");
        QTest::addColumn<double>("expected");
        // Lines worth 10 + 20 = 30. An unprinted note asks the deduction question: with yes, 100 −
        // 30 = 70. A note that is paid or already printed asks nothing and deducts nothing.
        QTest::newRow("unprinted, yes") << "未打印" << true << 1 << 70.0;
        QTest::newRow("unprinted, no") << "未打印" << false << 1 << 100.0;
        QTest::newRow("paid") << "已收款" << true << 0 << 100.0;
        QTest::newRow("printed") << "已打印" << true << 0 << 100.0;
    }
    void storedNotePrint()
    {
        QFETCH(QString, status);
        QFETCH(bool, deduct);
        QFETCH(int, questions);
        QFETCH(double, expected);
        Issue p;
        p.t->exec("insert into shd(送货单号,客户名称,状态) values('N1',:c,:s)",
                  {{"c", kCustomer}, {"s", status}});
        p.t->exec("insert into shdsp(id,送货单号,数量,金额) values(1,'N1',1,10),(2,'N1',2,20)");
        p.data.shdTqry->reopen();
        QVERIFY(p.data.shdTqry->locate("送货单号", "N1"));
        m_dialogs.answers = {deduct ? DlgResult::Yes : DlgResult::No};
        QString statusWhileShown;
        // Records the note's status while the chooser is open. Each row expects it to be printed
        // already at that point.
        ModalRunner::install([&](QDialog &) {
            statusWhileShown = p.status("N1");
            return 0;
        });
        TSprnForm chooser(p.t.store());
        printStoredNote(p.data, chooser);
        QCOMPARE(int(m_dialogs.shown.size()), questions);
        QCOMPARE(statusWhileShown, QString("已打印"));
        QCOMPARE(p.status("N1"), QString("已打印"));
        QCOMPARE(p.balance(), expected);
        // The customer query in memory must show the same balance as the store.
        QCOMPARE(p.data.sele_qry->number("预存金额"), expected);
    }

    void directPrintRefusesWithoutItsTemplate_data()
    {
        QTest::addColumn<QVariant>("format");
        QTest::addColumn<QString>("named");
        // With no default, or an empty one, the message names the setting. Otherwise it names the
        // template file the default points to.
        QTest::newRow("no default") << QVariant() << "默认送货单打印格式";
        QTest::newRow("empty default") << QVariant("") << "默认送货单打印格式";
        QTest::newRow("missing file") << QVariant("无此格式") << "无此格式.fr3";
        // The name is used as stored: the blank is part of the file name.
        QTest::newRow("trailing blank") << QVariant("送货单 ") << "送货单 .fr3";
    }
    void directPrintRefusesWithoutItsTemplate()
    {
        QFETCH(QVariant, format);
        QFETCH(QString, named);
        Issue p;
        p.setDefaultFormat(format);
        bool printed = false;
        // The printer callback must never run: the template check comes before the deduction
        // question and before storing.
        QVERIFY(!directPrintNewNote(p.page(), [&](ReportEngine &) { return printed = true; }));
        QVERIFY(!printed);
        QCOMPARE(m_dialogs.shown.size(), 1); // no deduction question either
        QVERIFY2(m_dialogs.lastText().contains(named), qPrintable(m_dialogs.lastText()));
        QCOMPARE(p.notes(), 0);
        QCOMPARE(p.balance(), 100.0);
        QCOMPARE(p.panel->numberBox()->text(), QString("2010030001"));
    }

    void directPrintStoresOnlyWhatWasPrinted()
    {
        Issue p;
        p.setDefaultFormat("送货单A4");
        // Two answers, because each of the two print attempts asks the deduction question once.
        m_dialogs.answers = {DlgResult::Yes, DlgResult::Yes};
        PreparedReport printedPages;
        bool printerWorks = false;
        auto printer = [&](ReportEngine &engine) {
            printedPages = engine.PreparePages();
            return printerWorks;
        };
        // A print that fails stores nothing and gives the deduction back.
        QVERIFY(!directPrintNewNote(p.page(), printer));
        QCOMPARE(p.notes(), 0);
        QCOMPARE(p.balance(), 100.0);

        printerWorks = true;
        QVERIFY(directPrintNewNote(p.page(), printer));
        QCOMPARE(p.balance(), 50.0);
        QCOMPARE(p.status("2010030001"), QString("已打印"));
        QCOMPARE(itemText(printedPages, "shdno"), QString("2010030001"));
        QCOMPARE(itemText(printedPages, "dhcz"), QString("电话: 0571-1234"));
        QCOMPARE(itemText(printedPages, "khmc"), kCustomer);
        // The default here is the A4 format, whose pages are 210 wide.
        QCOMPARE(printedPages.pages[0].width, 210.0);
    }

    // Another workstation stored a note under the number in the box meanwhile. The paper must
    // not carry it: a proposal gives way to the next free number before printing, and a
    // number typed by hand is refused before any question or deduction.
    void directPrintNeverPrintsATakenNumber()
    {
        Issue p;
        p.setDefaultFormat("送货单A4");
        // Stores the note the other workstation took, under the number the panel proposes.
        p.t->exec("insert into shd(送货单号,客户名称,日期) values('2010030001','乙影楼','2010年03月07日')");
        PreparedReport printedPages;
        auto printer = [&](ReportEngine &engine) {
            printedPages = engine.PreparePages();
            return true;
        };
        // The answer is no, so the balance stays 100 through both attempts.
        m_dialogs.answers = {DlgResult::No};
        QVERIFY(directPrintNewNote(p.page(), printer));
        QCOMPARE(itemText(printedPages, "shdno"), QString("2010030002"));
        QCOMPARE(p.status("2010030002"), QString("已打印"));
        QVERIFY(m_dialogs.texts().contains(NoteStore::renumberedMessage("2010030002")));

        // Types the taken number by hand. The only dialog is the taken-number message, and the
        // count of 2 is the foreign note plus the one printed above.
        p.panel->setNumber("2010030001");
        m_dialogs.clear();
        bool printed = false;
        QVERIFY(!directPrintNewNote(p.page(), [&](ReportEngine &) { return printed = true; }));
        QVERIFY(!printed);
        QCOMPARE(m_dialogs.texts(), QStringList{NoteStore::numberTakenMessage("2010030001")});
        QCOMPARE(p.notes(), 2);
        QCOMPARE(p.balance(), 100.0);
    }

    // The runner returns at once, so showModal only loads the register. There are two shipped
    // formats, and the box is empty because no default is set.
    void chooserRegister()
    {
        Issue p;
        TSprnForm chooser(p.t.store());
        ModalRunner::install([](QDialog &) { return 0; });
        chooser.showModal();
        QCOMPARE(chooser.formatList()->count(), 2);
        QCOMPARE(chooser.formatBox()->text(), QString());

        // Adding a name appends it to the list and to bbmc, and clears the name box.
        chooser.newNameBox()->setText("彩色送货单");
        chooser.addButton()->click();
        QCOMPARE(chooser.formatList()->count(), 3);
        QCOMPARE(chooser.formatList()->item(2)->text(), QString("彩色送货单"));
        QCOMPARE(chooser.newNameBox()->text(), QString());
        QCOMPARE(p.t->scalar("select count(*) from bbmc where 报表名称='彩色送货单'").toInt(), 1);

        // The window must be exposed before clicking the list's viewport, so the click reaches the
        // item rectangle. Choosing an item puts its name in the box.
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QListWidgetItem *item = chooser.formatList()->item(2);
        QTest::mouseClick(chooser.formatList()->viewport(), Qt::LeftButton, {},
                          chooser.formatList()->visualItemRect(item).center());
        QCOMPARE(chooser.formatBox()->text(), QString("彩色送货单"));

        // The first deletion is refused at the confirmation, so the list keeps three entries. The
        // second is confirmed and removes the entry from the list and from bbmc.
        m_dialogs.answers = {DlgResult::No};
        chooser.deleteButton()->click();
        QCOMPARE(m_dialogs.lastText(), QString("您确定要删除这个报表格式吗?"));
        QCOMPARE(m_dialogs.shown.last().caption, QString("提示信息"));
        QCOMPARE(chooser.formatList()->count(), 3);
        m_dialogs.answers = {DlgResult::Yes};
        chooser.deleteButton()->click();
        QCOMPARE(chooser.formatList()->count(), 2);
        QCOMPARE(p.t->scalar("select count(*) from bbmc where 报表名称='彩色送货单'").toInt(), 0);
        // The template file stays.
        QVERIFY(QFileInfo::exists(QDir(p.t.folder()).filePath("送货单.fr3")));

        // The default format is put into the box on each showing; without one the box keeps
        // the last name.
        p.setDefaultFormat("送货单A4");
        chooser.formatBox()->setText("别的");
        chooser.showModal();
        QCOMPARE(chooser.formatBox()->text(), QString("送货单A4"));
        p.setDefaultFormat(QVariant());
        chooser.formatBox()->setText("别的");
        chooser.showModal();
        QCOMPARE(chooser.formatBox()->text(), QString("别的"));
    }

    // With the register emptied, clicking print with an empty box gives a warning, and no other
    // modal dialog, such as a preview, is shown.
    void printWithoutFormatAsksForOne()
    {
        Issue p;
        p.t->exec("delete from bbmc");
        TSprnForm chooser(p.t.store());
        int previews = 0;
        int listed = -1;
        ModalRunner::install([&](QDialog &d) {
            if (auto *c = qobject_cast<TSprnForm *>(&d)) {
                listed = c->formatList()->count();
                c->printButton()->click();
            } else {
                ++previews;
            }
            return 0;
        });
        chooser.showModal();
        QCOMPARE(listed, 0);
        QCOMPARE(previews, 0);
        QCOMPARE(m_dialogs.lastText(), QString("请先选择打印报表格式"));
        QCOMPARE(m_dialogs.shown.last().icon, DlgIcon::Warning);
    }

    // pageSize is text expected somewhere in pdfinfo's output for the exported file.
    void shippedFormatsPrintAStudioNote_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("pageSize");
        QTest::newRow("continuous form") << "送货单" << "683";
        QTest::newRow("A4") << "送货单A4" << "595";
    }
    void shippedFormatsPrintAStudioNote()
    {
        QFETCH(QString, format);
        QFETCH(QString, pageSize);
        // The check reads the PDF's text layer with an external tool, so the test is skipped where
        // that tool is absent.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        Issue p;
        p.t->exec("update cust set 备注='加急' where psid=:p", {{"p", p.psid}});
        p.t->exec("update cust_sp set 税率=30,含税单价=40,出片数量=2,散数=60,售价=25,其它3=20,"
                  "税额=16,散数单价=50,备注='哑光' where 商品编号='A01'");
        // Adds six lines worth 101 to 106. The printed lines are those with a quantity: 30 + (101
        // + … + 106) = 30 + 621 = 651, which is the expected total. The quantity-0 line worth 20
        // is left out.
        for (int i = 1; i <= 6; ++i)
            p.addLine(QString("B%1").arg(i), QString("水晶相册%1").arg(i), i, 100 + i);
        // Selects the customer again so the header query reads the remark just set.
        p.data.selectCustomer(p.psid);
        DataSet lines(p.t.store(), noteprint::newNoteLinesSql());
        lines.setParam("kmc", kCustomer);
        lines.open();
        // The header cursor reads the selected customer row. The rows cursor walks the note lines
        // opened above.
        DataSetCursor header(*p.data.sele_qry), rows(lines);
        ReportEngine engine(p.t.folder());
        QVERIFY(engine.Load(FormatRegister::templateFile(format)));
        noteprint::fillTemplate(engine, CompanyTexts::read(p.t.store()),
                                {"2010年03月07日", "2010030001", "人民币陆佰伍拾壹圆整"});
        engine.BindDataset("xhbdbst", &header);
        engine.BindDataset("sdbst", &rows);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("note.pdf");
        QVERIFY(engine.ExportPdf(pdf));
        // When KEEP_PDF_DIR is set, a copy of each PDF is kept under the format's name.
        if (qEnvironmentVariableIsSet("KEEP_PDF_DIR"))
            QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF_DIR") + "/" + format + ".pdf");
        QProcess text;
        text.start("pdftotext", {"-enc", "UTF-8", "-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(60000));
        // The text layer spaces characters as it likes.
        const QString compact = QString::fromUtf8(text.readAllStandardOutput()).remove(' ');
        // Besides the filled texts, the list checks fixed labels, the last added line, the remark
        // of line A01, the total and a page footer showing that all lines fit on one page.
        for (const char *expected :
             {"星光影像制作中心", "文三路100号", "电话: 0571-1234", "金色影楼", "中山路1号", "139",
              "粤A1", "小李", "月结", "加急", "2010030001", "2010年03月07日", "编号/条码",
              "产品规格", "出片尺寸", "加P费", "设计费", "水晶相册6", "哑光", "651.00",
              "人民币陆佰伍拾壹圆整", "送货人", "收货人签字", "第1页共1页"})
            QVERIFY2(compact.contains(QString::fromUtf8(expected).remove(' ')), expected);
        QProcess info;
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(pageSize));
    }

    // Runs the real main window on a store with one customer whose balance is 80 and one line
    // worth 30.
    void mainWindowPrintsFromTheBottomStrip()
    {
        TempStore t;
        DataStore::installTemplates(t.folder());
        CompanyProfile::Identity id;
        id.chineseName = QStringLiteral("星光影像制作中心");
        QVERIFY(CompanyProfile::create(t.store(), id));
        t->exec("insert into cust(fatherId,客户名称,预存金额) values(0,:n,80)", {{"n", kCustomer}});
        t->exec("insert into cust_sp(psid,客户名称,数量,金额) values(:p,:n,1,30)",
                {{"p", t->lastInsertId()}, {"n", kCustomer}});
        // The first-run and login hooks are replaced so startUp runs without user input, then
        // reset so they do not stay installed for other tests.
        TForm1::firstRunDriver() = [](CompanyProfile &) {};
        TForm1::loginDriver() = [](TloginForm &) { return true; };
        TForm1 w(t.store(), false);
        w.show();
        QVERIFY(w.startUp());
        TForm1::loginDriver() = nullptr;
        TForm1::firstRunDriver() = nullptr;

        QHBoxLayout *strip = w.deliveryPage()->commandStrip();
        auto *direct = w.findChild<QPushButton *>("zjdy");
        auto *preview = w.findChild<QPushButton *>("yldy");
        auto *later = w.findChild<QPushButton *>("yhdy");
        QVERIFY(direct && preview && later);
        QCOMPARE(direct->text(), QString("送货单直接打印&P"));
        QCOMPARE(preview->text(), QString("送货单预览打印&V"));
        QCOMPARE(direct->toolTip(), QString("按 系统设置 默认送货单格式 直接打印 送货单"));
        QCOMPARE(preview->toolTip(), QString("选择 送货单格式 打印送货单"));
        // The three buttons must stand in this order in the delivery page's command strip: direct,
        // preview, later.
        QVERIFY(strip->indexOf(direct) < strip->indexOf(preview));
        QVERIFY(strip->indexOf(preview) < strip->indexOf(later));

        // Direct print without a default format: a message, nothing stored.
        direct->click();
        QVERIFY(m_dialogs.lastText().contains("默认送货单打印格式"));
        QCOMPARE(t->scalar("select count(*) from shd").toInt(), 0);

        // The preview button asks the deduction question and shows the chooser. The stored note
        // carries the number shown before the click, the balance drops by 30 from 80 to 50, and
        // the header then proposes a different number.
        m_dialogs.answers = {DlgResult::Yes};
        ChooserDriver driver;
        const QString number = w.header()->numberBox()->text();
        preview->click();
        QCOMPARE(driver.chooserShown, 1);
        QVERIFY(driver.shown.pageCount() > 0);
        QCOMPARE(itemText(driver.shown, "shdno"), number);
        QCOMPARE(t->scalar("select 状态 from shd where 送货单号=:n", {{"n", number}}).toString(),
                 QString("已打印"));
        QCOMPARE(t->scalar("select 预存金额 from cust").toDouble(), 50.0);
        QVERIFY(w.header()->numberBox()->text() != number);
    }

private:
    // Scripted answers and a record of every dialog shown. It is installed in init and emptied
    // before each test.
    ScriptedDialogs m_dialogs;
};

QTEST_MAIN(TestNotePrinting)
#include "tst_noteprinting.moc"
