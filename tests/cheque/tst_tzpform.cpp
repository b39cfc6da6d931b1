/*
 * Tests the cheque printing module: filling report templates from cheque texts, the cheque
 * register's derived date and amount fields, and the TzpForm dialog driven by keyboard and mouse.
 * Each slot runs against a fresh TempStore, whose folder also holds the report templates, and
 * against scripted dialogs that record messages and supply answers. Print and design commands are
 * not shown on screen: Capture hooks ModalRunner, so the prepared report or edited template is
 * kept for checking. PDF tests run the pdftotext and pdfinfo tools and convert their point
 * coordinates to millimetres, so the geometry can be compared with the printed cheque.
 */
#include "bindings/report/designer/designercanvas.h"
#include "bindings/report/designer/designerdocument.h"
#include "bindings/report/designer/reportdesigner.h"
#include "bindings/report/engine/reportexporter.h"
#include "bindings/report/engine/reportpainter.h"
#include "bindings/report/engine/templatefile.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/reportpreview.h"
#include "bindings/report/reportengine.h"
#include "cheque/chequemodule.h"
#include "cheque/chequepicture.h"
#include "cheque/chequeprint.h"
#include "cheque/chequeregister.h"
#include "cheque/tzpform.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "testsupport.h"
#include "widgets/currencycellbox.h"
#include "widgets/datagrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Counterfoil objects, twelve names. Templates for layouts without a counterfoil must not contain
// any of them, and fill leaves them untouched for those layouts.
const QStringList kStubObjects = {"cgyx", "fjxx1", "fjxx2", "fjxx3", "yyx", "mmx",
                                  "ddx",  "cskr",  "cje",   "cyt",   "zg",  "hj"};
// Objects on the cheque itself, eleven names. Every template has all of them, and every layout
// fills them.
const QStringList kChequeObjects = {"yxmc", "yyd",  "mmd",  "ddd", "fkh", "cprzh",
                                    "skr",  "jedx", "jexx", "yt",  "mm"};

// A template holding every object of the cheque, each reading "模板".
ReportTemplate everyObject() {
    ReportTemplate tpl;
    ReportBand b;
    b.name = "Cheque";
    b.height = 80;
    // All objects share one rect because the fill tests only read text. Any object still reading
    // "模板" afterwards was left unfilled.
    for (const QString &name : kChequeObjects + kStubObjects) {
        ReportObject o;
        o.name = name;
        o.text = "模板";
        o.rect = QRectF(0, 0, 10, 5);
        b.objects << o;
    }
    tpl.bands << b;
    return tpl;
}

// Fixed texts whose capitals are given ready-made rather than derived. The tests can therefore
// check that fill copies each field through, for example monthCapitals "零壹拾" into mmd.
ChequeTexts sample() {
    ChequeTexts t;
    t.bank = "工商银行";
    t.yearCapitals = "贰零壹零";
    t.monthCapitals = "零壹拾";
    t.dayCapitals = "零贰拾";
    t.payingBank = "工行深圳分行";
    t.account = "4000123456789";
    t.payee = "金色影像";
    t.amountCapitals = "壹仟贰佰叁拾肆圆伍角整";
    t.amount = 1234.5;
    t.currency = "人民币";
    t.purpose = "货款";
    t.code = "8888";
    t.stubBank = "工商银行";
    t.extra1 = "附1";
    t.extra2 = "附2";
    t.extra3 = "附3";
    t.year = "2010";
    t.month = "10";
    t.day = "20";
    t.manager = "王主管";
    t.accountant = "李会计";
    return t;
}

// Captures the preview or the designer instead of showing it.
struct Capture {
    // The hook answers every modal run with 0 instead of entering an event loop. A preview's
    // report or a designer's template is kept, and each kind is counted so tests can assert how
    // many opened.
    Capture() {
        ModalRunner::install([this](QDialog &d) {
            if (auto *p = qobject_cast<ReportPreview *>(&d)) {
                report = p->report();
                ++previews;
            } else if (auto *designer = qobject_cast<ReportDesigner *>(&d)) {
                designed = designer->reportTemplate();
                if (onDesigner)
                    onDesigner(*designer);
                ++designs;
            }
            return 0;
        });
    }
    // Installs an empty hook, so dialogs run later are no longer captured by this dead object.
    ~Capture() { ModalRunner::install({}); }
    PreparedReport report;
    ReportTemplate designed;
    int previews = 0;
    int designs = 0;
    // Called while the designer is still alive, before designs is incremented, so a test can drive
    // the dialog's widgets.
    std::function<void(ReportDesigner &)> onDesigner;
};

QString printed(const PreparedReport &r, const QString &name) {
    const PreparedItem *it = r.pageCount() ? r.item(0, name) : nullptr;
    return it ? it->text : QStringLiteral("<none>");
}

// The menu pops up after the button click, so QTRY polls until it is visible. The click lands at
// the centre of the matching action's geometry, so the text must match exactly, including the "&"
// shortcut markers.
void clickMenuItem(QMenu *menu, const QString &caption) {
    QTRY_VERIFY(menu->isVisible());
    for (QAction *a : menu->actions())
        if (a->text() == caption) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    QFAIL(qPrintable("no menu item " + caption));
}

// 72 points per inch over 25.4 mm per inch, about 2.835. For example, 226.77 pt divided by it
// gives 80 mm.
const double kPtPerMm = 72 / 25.4;

// The box of the first word holding the text on the PDF's first page, in mm from its top-left
// corner, from pdftotext -bbox.
QRectF pdfWordMm(const QString &pdf, const QString &word) {
    // Returns an empty rect on timeout or when nothing matches, and callers check isEmpty. Words
    // are matched with contains and the first match wins, so "123450" is also found inside a
    // longer word.
    QProcess p;
    p.start("pdftotext", {"-bbox", "-enc", "UTF-8", "-f", "1", "-l", "1", pdf, "-"});
    if (!p.waitForFinished(60000))
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression re("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(5).contains(word))
            return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) / kPtPerMm,
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()) / kPtPerMm);
    }
    return {};
}

// Returns null when the box for that name is not a QLineEdit.
QLineEdit *line(TzpForm &f, const char *name) {
    return qobject_cast<QLineEdit *>(f.box(QString::fromLatin1(name)));
}

} // namespace

class TestTzpForm : public QObject {
    Q_OBJECT
private slots:
    // Each test gets new dialogs and a new temporary store, with the templates installed into its
    // folder. Designer saves and database rows therefore never leak between tests.
    void init() {
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Dialogs::install(m_dialogs.get());
        m_store = std::make_unique<TempStore>();
        DataStore::installTemplates(m_store->folder());
    }
    // The store is dropped before the dialogs are uninstalled. The ScriptedDialogs object itself
    // lives until the next init replaces it.
    void cleanup() {
        m_store.reset();
        Dialogs::install(nullptr);
    }

    // On the cheque, jexx holds the currency symbol followed by the digits of yuan, jiao and fen
    // without a point. For example, 0.5 USD gives "USD" + "0" + "5" + "0", and 1000000.07 gives
    // "100000007". The stub's cje keeps two decimals. An unknown or empty currency leaves jexx as
    // the template has it and blanks cje.
    void amountTexts_data() {
        QTest::addColumn<std::optional<double>>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("cheque"); // "<template>": left as the template has it
        QTest::addColumn<QString>("stub");
        using A = std::optional<double>;
        QTest::newRow("人民币") << A(1234.5) << "人民币"
                                << "￥123450"
                                << "￥1234.50";
        QTest::newRow("美元 0.5") << A(0.5) << "美元"
                                  << "USD050"
                                  << "USD0.50";
        QTest::newRow("港币") << A(88) << "港币"
                              << "HKD8800"
                              << "HKD88.00";
        QTest::newRow("欧元") << A(1000000.07) << "欧元"
                              << "EUR100000007"
                              << "EUR1000000.07";
        QTest::newRow("no amount") << A() << "人民币"
                                   << ""
                                   << "";
        QTest::newRow("unknown currency") << A(12) << "日元"
                                          << "<template>"
                                          << "";
        QTest::newRow("no currency") << A(12) << ""
                                     << "<template>"
                                     << "";
    }
    void amountTexts() {
        QFETCH(std::optional<double>, amount);
        QFETCH(QString, currency);
        QFETCH(QString, cheque);
        QFETCH(QString, stub);
        ChequeTexts t = sample();
        t.amount = amount;
        t.currency = currency;
        ReportEngine engine(m_store->folder());
        engine.reportTemplate() = everyObject();
        ChequePrint::fill(engine, t, "横打");
        const QString jexx = engine.reportTemplate().findObject("jexx")->text;
        // An untouched jexx still reads "模板" and is mapped to the column's "<template>" marker.
        QCOMPARE(jexx == "模板" ? QString("<template>") : jexx, cheque);
        QCOMPARE(engine.reportTemplate().findObject("cje")->text, stub);
    }

    // The counterfoil is filled on every layout but the two without it.
    void stubFilledByLayout_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("stub");
        QTest::newRow("横打") << "横打" << true;
        QTest::newRow("纵打") << "纵打" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("无存根横打") << "无存根横打" << false;
        QTest::newRow("无存根纵打") << "无存根纵打" << false;
    }
    // An empty layout counts as one with a counterfoil. Each stub object is checked against the
    // expected flag, and cheque objects must be filled in every case.
    void stubFilledByLayout() {
        QFETCH(QString, layout);
        QFETCH(bool, stub);
        ReportEngine engine(m_store->folder());
        engine.reportTemplate() = everyObject();
        ChequePrint::fill(engine, sample(), layout);
        const ReportTemplate &tpl = engine.reportTemplate();
        for (const QString &name : kChequeObjects)
            QVERIFY2(tpl.findObject(name)->text != "模板", qPrintable(name));
        for (const QString &name : kStubObjects)
            QCOMPARE(tpl.findObject(name)->text != "模板", stub);
        if (stub) {
            QCOMPARE(tpl.findObject("cskr")->text, QString("金色影像"));
            QCOMPARE(tpl.findObject("yyx")->text, QString("2010"));
            QCOMPARE(tpl.findObject("zg")->text, QString("王主管"));
        }
        // Month capitals and mm come straight from the sample on every layout, with or without a
        // counterfoil.
        QCOMPARE(tpl.findObject("mmd")->text, QString("零壹拾"));
        QCOMPARE(tpl.findObject("mm")->text, QString("8888"));
    }

    void registerFillsDateAndAmount() {
        ChequeRegister reg(m_store->store());
        reg.open();
        reg.add();
        // A freshly added row already carries 人民币 as its currency.
        QCOMPARE(reg.rows().text("币别"), QString("人民币"));
        reg.setDate(QDate(2010, 10, 20));
        reg.setAmount(105.5);
        DataSet &r = reg.rows();
        QCOMPARE(r.text("日期年大") + r.text("日期月大") + r.text("日期日大"),
                 QString("贰零壹零零壹拾零贰拾"));
        QCOMPARE(r.text("日期年小") + "-" + r.text("日期月小") + "-" + r.text("日期日小"),
                 QString("2010-10-20"));
        QCOMPARE(r.text("金额大写"), QString("壹佰零伍圆伍角整"));
        // Changing the date rewrites both forms. Month 11 becomes "壹拾壹" and day 1 becomes "零壹",
        // while the small forms become "11" and "01".
        reg.setDate(QDate(2011, 11, 1));
        QCOMPARE(r.text("日期月大") + r.text("日期日大"), QString("壹拾壹零壹"));
        QCOMPARE(r.text("日期月小") + r.text("日期日小"), QString("1101"));
        reg.save();
        reg.setAmount(std::nullopt); // a cleared amount takes its capitals with it
        QVERIFY(r.isNull("金额大写"));
        reg.setAmount(0.5);
        QCOMPARE(r.text("金额大写"), QString("伍角整"));
        reg.save();
        // Only one row was ever added, and the last save stored 0.5. The reopened register
        // therefore holds that row with the day capitals of 1 November.
        ChequeRegister again(m_store->store());
        again.open();
        QCOMPARE(again.rows().rowCount(), 1);
        QCOMPARE(again.rows().number("金额小写"), 0.5);
        QCOMPARE(again.rows().text("日期日大"), QString("零壹"));
    }

    // A cashier enters a cheque on the picture with the keyboard and saves it.
    void enterAndSaveCheque() {
        TzpForm f(m_store->store());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.button("增加&A"), Qt::LeftButton);
        // After adding, focus moves to yxmc. Return then walks yxmc, date, fkh, skr, cprzh, amount
        // and currency in that order.
        QTRY_COMPARE(QApplication::focusWidget(), f.box("yxmc"));
        QCOMPARE(f.currencyBox()->currentText(), QString("人民币"));
        QTest::keyClicks(f.box("yxmc"), "Bank");
        QTest::keyClick(f.box("yxmc"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.datePicker()));
        f.datePicker()->setDate(QDate(2010, 10, 20));
        // Setting the date fills the year, month and day capital boxes and the stub's small day
        // box at once.
        QCOMPARE(line(f, "yyd")->text(), QString("贰零壹零"));
        QCOMPARE(line(f, "mmd")->text(), QString("零壹拾"));
        QCOMPARE(line(f, "ddd")->text(), QString("零贰拾"));
        QCOMPARE(line(f, "ddx")->text(), QString("20"));
        QTest::keyClick(f.datePicker(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.box("fkh"));
        QTest::keyClicks(f.box("fkh"), "Paying");
        QTest::keyClick(f.box("fkh"), Qt::Key_Return);
        QTest::keyClicks(f.box("skr"), "Payee");
        QTest::keyClick(f.box("skr"), Qt::Key_Return);
        // Typing the payee into skr mirrors it into the stub's cskr.
        QCOMPARE(line(f, "cskr")->text(), QString("Payee")); // shown twice
        QTest::keyClick(f.box("cprzh"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.amountBox()));
        QTest::keyClicks(f.amountBox(), "1234.5x6"); // the letter is refused
        // The letter and the point are not shown. The eleven cells hold the yuan digits followed
        // by jiao and fen, right-aligned, so "1234.56" appears as "123456" behind five blanks.
        // Backspace then drops the 6, giving 1234.5 as "123450".
        QCOMPARE(f.amountBox()->cellText(), QString("     123456"));
        QTest::keyClick(f.amountBox(), Qt::Key_Backspace);
        QTest::keyClick(f.amountBox(), Qt::Key_Return); // leaving it writes the capitals
        QCOMPARE(f.amountBox()->cellText(), QString("     123450"));
        QCOMPARE(line(f, "jedx")->text(), QString("壹仟贰佰叁拾肆圆伍角整"));
        QCOMPARE(line(f, "cje")->text(), QString("1234.50"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.currencyBox()));

        QTest::mouseClick(f.button("保存&S"), Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), QString("资料已经保存"));
        QCOMPARE(m_dialogs->shown.last().caption, QString("信息"));
        // The save writes one row to zp, holding the typed texts and the derived capitals.
        const SqlRows rows = m_store->store().select("select * from zp");
        QCOMPARE(int(rows.rows.size()), 1);
        QCOMPARE(rows.value(0, "银行名称").toString(), QString("Bank"));
        QCOMPARE(rows.value(0, "金额小写").toDouble(), 1234.5);
        QCOMPARE(rows.value(0, "金额大写").toString(), QString("壹仟贰佰叁拾肆圆伍角整"));
        QCOMPARE(rows.value(0, "日期月大").toString(), QString("零壹拾"));
        QCOMPARE(rows.value(0, "收款人").toString(), QString("Payee"));
        // The grid footer labels the capitals column and sums the amount column.
        QCOMPARE(f.grid()->footerText("金额大写"), QString("合计："));
        QCOMPARE(f.grid()->footerSum("金额小写"), 1234.5);

        // A second cheque in dollars; the grid's rows show each cheque in the boxes.
        QTest::mouseClick(f.button("增加&A"), Qt::LeftButton);
        // A new cheque starts with an empty amount box.
        QVERIFY(f.amountBox()->text().isEmpty());
        QTest::keyClicks(f.amountBox(), "0.5");
        f.currencyBox()->setFocus();
        // With no current item, the first Down lands on the first currency.
        f.currencyBox()->setCurrentIndex(-1);
        QTest::keyClick(f.currencyBox(), Qt::Key_Down); // 人民币
        QTest::keyClick(f.currencyBox(), Qt::Key_Down); // 美元
        QCOMPARE(f.currencyBox()->currentText(), QString("美元"));
        // Changing the currency changes the amount box's symbol. The capitals are recomputed from
        // the 0.5 entered, giving "伍角整".
        QCOMPARE(f.amountBox()->symbol(), QString("USD"));
        QCOMPARE(line(f, "jedx")->text(), QString("伍角整"));
        QTest::mouseClick(f.button("保存&S"), Qt::LeftButton);
        QCOMPARE(f.chequeRegister().rows().rowCount(), 2);
        // Making row 0 current reloads the boxes from that row: amount, symbol of its currency,
        // and date.
        f.chequeRegister().rows().setCurrentRow(0);
        QCOMPARE(f.amountBox()->text(), QString("1234.5"));
        QCOMPARE(f.amountBox()->symbol(), QString("￥"));
        QCOMPARE(f.datePicker()->date(), QDate(2010, 10, 20));

        // Deleting asks first.
        m_dialogs->answers = {DlgResult::No};
        QTest::mouseClick(f.button("删除&D"), Qt::LeftButton);
        QCOMPARE(m_dialogs->shown.last().text, QString("您是否确定要删除这笔支票记录吗?"));
        QCOMPARE(m_dialogs->shown.last().caption, QString("提示信息"));
        QCOMPARE(m_store->store().scalar("select count(*) from zp").toInt(), 2);
        m_dialogs->answers = {DlgResult::Yes};
        QTest::mouseClick(f.button("删除&D"), Qt::LeftButton);
        QCOMPARE(m_store->store().scalar("select count(*) from zp").toInt(), 1);
        QCOMPARE(m_store->store().scalar("select 币别 from zp").toString(), QString("美元"));
    }

    // Typing into the boxes of an empty register starts a cheque instead of losing the text.
    void typingIntoEmptyRegisterStartsCheque() {
        // No Add is clicked. The register is empty until typing into skr starts a row with the
        // default currency.
        TzpForm f(m_store->store());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.chequeRegister().isEmpty());
        QTest::keyClicks(f.box("skr"), "Payee");
        QCOMPARE(line(f, "skr")->text(), QString("Payee"));
        QCOMPARE(line(f, "cskr")->text(), QString("Payee"));
        QCOMPARE(f.currencyBox()->currentText(), QString("人民币"));
        QTest::mouseClick(f.button("保存&S"), Qt::LeftButton);
        QCOMPARE(m_store->store().scalar("select 收款人 from zp").toString(), QString("Payee"));
        QCOMPARE(m_store->store().scalar("select 币别 from zp").toString(), QString("人民币"));
    }

    // The print menu sets the layout; a layout without counterfoil fills none of it, and a
    // later design of a counterfoil layout fills it again.
    void printMenuLayouts() {
        // The form starts with no layout chosen. Each print menu item sets the layout before
        // opening a preview or designer.
        TzpForm f(m_store->store());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.button("增加&A"), Qt::LeftButton);
        QTest::keyClicks(f.box("skr"), "Payee");
        QTest::keyClicks(f.box("cgyx"), "Stub bank");
        QTest::keyClicks(f.amountBox(), "1234.5");
        QTest::keyClicks(f.box("mm"), "4321");
        f.datePicker()->setDate(QDate(2011, 11, 11));
        QCOMPARE(f.layout(), QString());
        QCOMPARE(f.printMenu()->actions().size(), 9); // eight items and a separator

        // Must exist before the clicks so that the preview and designer runs are captured.
        Capture cap;
        QTest::mouseClick(f.button("打印&P"), Qt::LeftButton);
        clickMenuItem(f.printMenu(), "无存根支票打印(纵打)");
        QCOMPARE(cap.previews, 1);
        QCOMPARE(f.layout(), QString("无存根纵打"));
        QCOMPARE(printed(cap.report, "skr"), QString("Payee"));
        QCOMPARE(printed(cap.report, "jexx"), QString("￥123450"));
        // 11 November 2011 gives month capitals "壹拾壹".
        QCOMPARE(printed(cap.report, "mmd"), QString("壹拾壹"));
        QCOMPARE(printed(cap.report, "mm"), QString("4321"));
        QCOMPARE(printed(cap.report, "cskr"), QString("<none>")); // not in that template

        // The same layout on a template that has the counterfoil: nothing of it is filled.
        ReportEngine engine(m_store->folder());
        // A template that has the counterfoil objects, filled with the stubless layout just
        // chosen. cskr keeps the template's own empty text.
        engine.Load("gsxjzd.fr3");
        ChequePrint::fill(engine, f.texts(), f.layout());
        QCOMPARE(engine.reportTemplate().findObject("cskr")->text, QString());

        QTest::mouseClick(f.button("打印&P"), Qt::LeftButton);
        clickMenuItem(f.printMenu(), "支票打印(纵打) 设置");
        // A "设置" item opens the designer instead of a preview. The designer receives the template
        // already filled with the current cheque, counterfoil included.
        QCOMPARE(cap.designs, 1);
        QCOMPARE(f.layout(), QString("纵打"));
        QCOMPARE(cap.designed.findObject("cskr")->text, QString("Payee"));
        QCOMPARE(cap.designed.findObject("cgyx")->text, QString("Stub bank"));
        QCOMPARE(cap.designed.findObject("cje")->text, QString("￥1234.50"));
        QCOMPARE(cap.designed.findObject("yyx")->text, QString("2011"));

        QTest::mouseClick(f.button("打印&P"), Qt::LeftButton);
        clickMenuItem(f.printMenu(), "支票打印(横打)");
        QCOMPARE(f.layout(), QString("横打"));
        // cap.report is overwritten by the new preview, so these values come from the 横打 print.
        QCOMPARE(printed(cap.report, "cje"), QString("￥1234.50"));
        QCOMPARE(printed(cap.report, "jedx"), QString("壹仟贰佰叁拾肆圆伍角整"));
    }

    // Every object of the table sits on its field of the form in all four templates, and the
    // amount's digits advance one cell each.
    void templatesMatchThePicture() {
        // Picture fields are in pixels, and dividing by kPxPerMm gives millimetres on the full 225
        // mm cheque.
        ChequePicture picture;
        const double s = ChequePicture::kPxPerMm;
        for (const ChequeLayout &l : ChequePrint::layouts()) {
            ReportTemplate tpl;
            QVERIFY(TemplateFile::load(m_store->folder() + "/" + l.templateFile, &tpl).ok());
            const bool stub = ChequePrint::fillsStub(l.layout);
            // Templates without a counterfoil are 170 mm wide, so the picture is shifted left by
            // 225 − 170 = 55 mm to compare them.
            const double dx = stub ? 0 : 55;
            QCOMPARE(tpl.page.width, stub ? 225.0 : 170.0);
            QCOMPARE(tpl.page.height, 80.0);
            // Laid out as the cheque reads; "纵打" feeds it short edge first, turned.
            QCOMPARE(tpl.page.rotation, l.layout.endsWith(QStringLiteral("纵打")) ? 90 : 0);
            for (const QString &name : kChequeObjects + kStubObjects) {
                const ReportObject *o = tpl.findObject(name);
                if (kStubObjects.contains(name) && !stub) {
                    QVERIFY2(!o, qPrintable(l.templateFile + " " + name));
                    continue;
                }
                QVERIFY2(o, qPrintable(l.templateFile + " " + name));
                const QRectF field = picture.fieldRect(name);
                // Each object's centre must fall inside its picture field in template coordinates,
                // and the object must stay within the page.
                const QRectF mm(field.x() / s - dx, field.y() / s, field.width() / s,
                                field.height() / s);
                const QPointF c = o->rect.center();
                QVERIFY2(mm.contains(c), qPrintable(l.templateFile + " " + name));
                QVERIFY(o->rect.right() <= tpl.page.width && o->rect.left() >= 0);
            }
            const ReportObject *jexx = tpl.findObject("jexx");
            QCOMPARE(jexx->hAlign, HAlign::Right);
            // The last digit ends on the right edge of the 分 cell.
            QCOMPARE(jexx->rect.right() - ReportPainter::kPadX + dx, 223.0);
        }
        ReportFont digits;
        digits.family = "DejaVu Sans Mono";
        ReportTemplate tpl;
        QVERIFY(TemplateFile::load(m_store->folder() + "/gsxjhd.fr3", &tpl).ok());
        digits.size = tpl.findObject("jexx")->font.size;
        // At 100000 dots per metre, one millimetre is 100 px. An average digit advance of 500 px
        // means 5 mm per digit, within 0.02 mm.
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(100000); // 100 px per mm
        device.setDotsPerMeterY(100000);
        const QFontMetricsF fm(ReportPainter::font(digits), &device);
        QVERIFY2(qAbs(fm.horizontalAdvance("1234567890") / 10 - 500) < 2,
                 qPrintable(QString::number(fm.horizontalAdvance("0"))));
    }

    // Each print layout goes to the PDF as the sheet that its feed puts through the printer:
    // "横打" the cheque as it reads, "纵打" 80 mm wide with the cheque turned a quarter
    // clockwise. Either way the amount's last digit ends on the 分 cell.
    void printLayoutsGoOutAsTheirFeedsSheet() {
        TzpForm f(m_store->store());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.button("增加&A"), Qt::LeftButton);
        QTest::keyClicks(f.box("yxmc"), "ICBC Shenzhen");
        QTest::keyClicks(f.box("skr"), "Golden Studio");
        QTest::keyClicks(f.box("cgyx"), "ICBC");
        QTest::keyClicks(f.amountBox(), "1234.5");
        QTest::keyClicks(f.box("yt"), "Prints");
        f.datePicker()->setDate(QDate(2010, 10, 20));
        Capture cap;
        QTemporaryDir dir;
        for (const ChequeLayout &l : ChequePrint::layouts()) {
            // Design entries open the designer and produce no report, so only the print entries
            // are exported.
            if (l.design)
                continue;
            QTest::mouseClick(f.button("打印&P"), Qt::LeftButton);
            clickMenuItem(f.printMenu(), l.caption);
            QCOMPARE(f.layout(), l.layout);
            const bool portraitFeed = l.layout.endsWith(QStringLiteral("纵打"));
            const double width = ChequePrint::fillsStub(l.layout) ? 225 : 170;
            const double dx = ChequePrint::fillsStub(l.layout) ? 0 : 55;
            // A 纵打 feed swaps the sheet's sides. For example, a counterfoil cheque prints on 80 ×
            // 225 mm instead of 225 × 80 mm.
            const QSizeF sheet = portraitFeed ? QSizeF(80, width) : QSizeF(width, 80);
            QCOMPARE(cap.report.pageCount(), 1);
            QCOMPARE(cap.report.pages[0].sheetSize(), sheet);

            const QString pdf = dir.filePath(l.templateFile + ".pdf");
            QVERIFY(ReportExporter::toPdf(cap.report, pdf));
            if (qEnvironmentVariableIsSet("KEEP_PDF"))
                QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF") + l.templateFile + ".pdf");
            QProcess info;
            info.start("pdfinfo", {pdf});
            QVERIFY(info.waitForFinished(60000));
            const QRegularExpressionMatch size =
                QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")
                    .match(QString::fromUtf8(info.readAllStandardOutput()));
            QVERIFY(size.hasMatch());
            // pdfinfo reports the page size in points. After conversion it must match the sheet
            // within 0.5 mm.
            QVERIFY(qAbs(size.captured(1).toDouble() / kPtPerMm - sheet.width()) < 0.5);
            QVERIFY(qAbs(size.captured(2).toDouble() / kPtPerMm - sheet.height()) < 0.5);

            const QRectF digits = pdfWordMm(pdf, "123450");
            QVERIFY2(!digits.isEmpty(), qPrintable(l.templateFile));
            // Across the cheque the digits run from left to right and end on 223 mm; the
            // band of the digit cells lies 32 to 42 mm below the cheque's top edge.
            const double along = portraitFeed ? digits.bottom() : digits.right();
            const QPointF c = digits.center();
            // Turned a quarter clockwise, the cheque's top edge lies along the sheet's right edge,
            // so the distance below it is 80 − x. Its left-to-right direction runs down the page,
            // so the digits end at their bottom.
            const double below = portraitFeed ? 80 - c.x() : c.y();
            QVERIFY2(qAbs(along - (223 - dx)) < 0.5, qPrintable(QString::number(along)));
            QVERIFY2(below > 32 && below < 42, qPrintable(QString::number(below)));
            // Turned text yields a word box taller than it is wide.
            QCOMPARE(digits.height() > digits.width(), portraitFeed);
            // The bank's name heads the cheque: by the sheet's right edge when turned.
            const QRectF bank = pdfWordMm(pdf, "Shenzhen");
            QVERIFY(!bank.isEmpty());
            // On an 80 mm turned sheet, left > 68 puts the bank name within 12 mm of the right
            // edge, which is the cheque's top.
            QVERIFY(portraitFeed ? bank.left() > 68 : bank.bottom() < 12);
        }
    }

    // A user nudges an object by 0.1 mm in the designer and saves the template.
    void designerNudgesAndSaves() {
        TzpForm f(m_store->store());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        ReportTemplate before;
        QVERIFY(TemplateFile::load(m_store->folder() + "/wcgzphd.fr3", &before).ok());
        Capture cap;
        // Runs inside the captured modal run. The designer is shown so the canvas can take key
        // focus.
        cap.onDesigner = [](ReportDesigner &d) {
            d.show();
            d.document()->select({"jexx"});
            d.canvas()->setFocus();
            // Each Shift+arrow moves the selection 0.1 mm, so one Right and two Downs should shift
            // jexx by 0.1 mm in x and 0.2 mm in y.
            QTest::keyClick(d.canvas(), Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(d.canvas(), Qt::Key_Down, Qt::ShiftModifier);
            QTest::keyClick(d.canvas(), Qt::Key_Down, Qt::ShiftModifier);
            auto *save = d.findChild<QAction *>("saveAction");
            QVERIFY(save);
            // The save action is triggered through its toolbar widget, as a user would click it.
            for (QToolBar *bar : d.findChildren<QToolBar *>())
                if (QWidget *w = bar->widgetForAction(save))
                    QTest::mouseClick(w, Qt::LeftButton);
        };
        QTest::mouseClick(f.button("打印&P"), Qt::LeftButton);
        clickMenuItem(f.printMenu(), "无存根支票打印(横打) 设置");
        QCOMPARE(cap.designs, 1);
        ReportTemplate after;
        // The template is read back from the store folder, so the test checks what the designer
        // wrote to disk.
        QVERIFY(TemplateFile::load(m_store->folder() + "/wcgzphd.fr3", &after).ok());
        const QRectF was = before.findObject("jexx")->rect;
        const QRectF now = after.findObject("jexx")->rect;
        QVERIFY2(qAbs(now.x() - was.x() - 0.1) < 1e-9, qPrintable(QString::number(now.x())));
        QVERIFY(qAbs(now.y() - was.y() - 0.2) < 1e-9);
        QCOMPARE(now.size(), was.size());
    }

    void moduleAddsCommand() {
        // Minimal host: commands go into a layout on a plain widget, pages are dropped, and the
        // menus are owned locally.
        struct Host : ModuleHost {
            QWidget w;
            QHBoxLayout *strip = new QHBoxLayout(&w);
            QMenu stats, system;
            void addPage(QWidget *, const QString &) override {}
            void addCommand(QAbstractButton *b) override { strip->addWidget(b); }
            QMenu *statisticsMenu() override { return &stats; }
            QMenu *systemMenu() override { return &system; }
            QWidget *window() override { return &w; }
        } host;
        ChequeModule module(m_store->store());
        module.install(host);
        auto *b = host.w.findChild<QPushButton *>("zpdy");
        QVERIFY(b);
        QCOMPARE(b->text(), QString("支票打印&Z"));
        QCOMPARE(module.form()->windowTitle(), QString("支票打印"));
        // Queued before the click. Once the form's event loop is running, it rejects the form so
        // the click returns; the register must still have been opened.
        QTimer::singleShot(0, module.form(), [&] { module.form()->reject(); });
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(module.form()->chequeRegister().rows().isOpen());
    }

private:
    // Replaced in each init. Dialogs::install keeps only the raw pointer.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TempStore> m_store;
};

QTEST_MAIN(TestTzpForm)
#include "tst_tzpform.moc"
