/*
 * Checks invoice printing: the value texts, the 67-box print buffer filled from invoice lines, the
 * buffer window's layout, the print menu of the invoice page and the reports its items produce.
 * Helpers generate sample lines with known amounts and taxes and write invoices as the invoice
 * page does, so expected texts are computed from the same lines. Capture installs a modal runner
 * that records each preview's prepared report or each designer's template and returns at once, so
 * items run without any window blocking; its destructor installs an empty runner. Window starts
 * the main window over two invoices with report templates in the temporary folder, and offers
 * helpers that click an invoice in the heads grid and choose menu items with the mouse.
 */
#include "app/application.h"
#include "app/tform1.h"
#include "app/tloginform.h"
#include "bindings/report/designer/reportdesigner.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/reportpreview.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "delivery/customertree.h"
#include "invoice/invoicebook.h"
#include "invoice/invoicemodule.h"
#include "invoice/invoicepage.h"
#include "invoice/invoiceprintmenu.h"
#include "invoice/printbuffer.h"
#include "invoice/tform2.h"
#include "invoice/thintform.h"
#include "invoice/tsetfpform.h"
#include "settings/companyprofile.h"
#include "testsupport.h"
#include "widgets/datagrid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

// Lets the format enum serve as a QTest data column.
Q_DECLARE_METATYPE(PrintBuffer::Format)

namespace {

// Two fixed decimals, the money text expected from the print format.
QString money(double d) {
    return QString::number(d, 'f', 2);
}

// Line k (1-based) of a generated invoice: 商品kk, quantity k, price 10.5, rate 17.
BufferLine sampleLine(int k) {
    const double amount = k * 10.5;
    return {QStringLiteral("商品%1").arg(k, 2, 10, QLatin1Char('0')),
            k % 3 == 0 ? QVariant() : QVariant(QStringLiteral("型号%1").arg(k)),
            QStringLiteral("个"),
            double(k),
            10.5,
            amount,
            17.0,
            std::nearbyint(amount * 17) / 100.0};
}

QList<BufferLine> sampleLines(int n) {
    QList<BufferLine> out;
    for (int k = 1; k <= n; ++k)
        out << sampleLine(k);
    return out;
}

// An invoice with n generated lines, written as the invoice page writes one.
qint64 addInvoice(DataStore &s, const QString &number, const QString &buyer, int n) {
    // The head total is amount plus tax over every line, rounded to cents before it is stored.
    double total = 0;
    for (const BufferLine &l : sampleLines(n))
        total += l.amount.toDouble() + l.tax.toDouble();
    s.exec("insert into title(发票号码,开票日期,购货单位名称,销货单位名称,小写金额,大写金额,"
           "是否收款,密码1,备注) values(:n,'2010-03-07',:b,'星河影像制作中心',:t,'大写',0,"
           "'0123456789>+-*/<0123/',' ')",
           {{"n", number}, {"b", buyer}, {"t", std::nearbyint(total * 100) / 100}});
    // The new head's cid links the lines to it and also builds their ids.
    const qint64 cid = s.lastInsertId();
    // Entered in reverse so that the table's own order is not the lines' order.
    QList<BufferLine> lines = sampleLines(n);
    for (int k = n; k >= 1; --k) {
        const BufferLine &l = lines[k - 1];
        s.exec("insert into detail(id,cid,货物应税名称,规格型号,单位,数量,单价,金额,税率,税额) "
               "values(:id,:cid,:a,:b,:c,:d,:e,:f,:g,:h)",
               {{"id", cid * 1000 + k},
                {"cid", cid},
                {"a", l.name},
                {"b", l.model},
                {"c", l.unit},
                {"d", l.qty},
                {"e", l.price},
                {"f", l.amount},
                {"g", l.rate},
                {"h", l.tax}});
    }
    return cid;
}

// Expected amount and tax totals are summed from the same generated lines the invoice was written
// from.
double amountTotal(int n) {
    double t = 0;
    for (const BufferLine &l : sampleLines(n))
        t += l.amount.toDouble();
    return t;
}
double taxTotal(int n) {
    double t = 0;
    for (const BufferLine &l : sampleLines(n))
        t += l.tax.toDouble();
    return t;
}

// Captures the preview or the designer instead of showing it.
struct Capture {
    Capture() {
        // The runner receives each modal dialog in place of running it; any other dialog type is
        // ignored.
        ModalRunner::install([this](QDialog &d) {
            if (auto *p = qobject_cast<ReportPreview *>(&d)) {
                report = p->report();
                ++previews;
            } else if (auto *designer = qobject_cast<ReportDesigner *>(&d)) {
                designed = designer->reportTemplate();
                ++designs;
            }
            // Returns 0 as the dialog's result without showing it.
            return 0;
        });
    }
    ~Capture() { ModalRunner::install({}); }
    // The last captured preview's report; each later preview replaces it.
    PreparedReport report;
    ReportTemplate designed;
    int previews = 0;
    int designs = 0;

    QString text(const QString &name, int page = 0) const {
        const PreparedItem *it = report.pageCount() > page ? report.item(page, name) : nullptr;
        return it ? it->text : QStringLiteral("<none>");
    }
    // The texts of every item of that name, page after page.
    QStringList all(const QString &name) const {
        // Collects the texts of all same-named items across every page, in page order.
        QStringList out;
        for (int p = 0; p < report.pageCount(); ++p)
            for (const PreparedItem *it : report.items(p, name))
                out << it->text;
        return out;
    }
};

// A started main window over a database with two invoices: "00123456" with 10 lines and
// "2001" with 2.
struct Window {
    TempStore t;
    ScriptedDialogs d;
    ScopedDialogs scope{&d};
    std::unique_ptr<TForm1> w;
    InvoiceModule *module = nullptr;
    InvoicePage *page = nullptr;

    // Defaults give ten and two lines; the list tests pass larger counts so their reports span
    // pages.
    explicit Window(int firstLines = 10, int secondLines = 2) {
        CompanyProfile::Identity id;
        id.chineseName = "星河影像制作中心";
        CompanyProfile::create(t.store(), id);
        CustomerTree(t.store()).add(0, "影楼");
        // The report templates are copied into the temporary folder, where the missing-template
        // test deletes two of them.
        DataStore::installTemplates(t.folder());
        addInvoice(t.store(), "00123456", "甲影楼", firstLines);
        addInvoice(t.store(), "2001", "乙影楼", secondLines);
        TForm1::firstRunDriver() = [](CompanyProfile &) {};
        TForm1::loginDriver() = [](TloginForm &f) {
            f.show();
            QTest::keyClicks(f.nameBox(), "A");
            QTest::keyClick(f.nameBox(), Qt::Key_Return);
            QTest::keyClick(f.passwordBox(), Qt::Key_Return);
            QTest::keyClick(f.loginButton(), Qt::Key_Return);
            return f.result() == QDialog::Accepted;
        };
        w = std::make_unique<TForm1>(t.store(), false);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()) || !w->startUp())
            qFatal("the main window did not start");
        module = w->findChild<InvoiceModule *>();
        page = module->page();
        w->pages()->setCurrentWidget(page);
    }
    ~Window() {
        w.reset();
        TForm1::loginDriver() = nullptr;
        TForm1::firstRunDriver() = nullptr;
        CurrentUser::set({});
    }
    QPushButton *printButton() const { return page->button("dybtn"); }
    // The menu is taken from the module's print commands rather than from the button.
    QMenu *menu() const { return module->printCommands()->menu(); }
    // Clicks the invoice's row in the heads list.
    void select(const QString &number) {
        DataGrid *grid = page->headsGrid();
        DataSet &titles = page->book().titles();
        for (int r = 0; r < titles.rowCount(); ++r)
            if (titles.valueAt(r, "发票号码").toString() == number) {
                QTableView *view = grid->view();
                const QModelIndex i = grid->model()->index(r, 0);
                // Scrolls first so the row has a visible rectangle to click; the click must make
                // that row current.
                view->scrollTo(i);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(i).center());
                QCOMPARE(titles.currentRow(), r);
                return;
            }
        // Fails when no head carries that number.
        QFAIL(qPrintable("no invoice " + number));
    }
    // Pops the menu up with the button and chooses the item with the left button.
    void choose(const QString &caption) {
        QTest::mouseClick(printButton(), Qt::LeftButton);
        clickItem(caption, Qt::LeftButton);
    }
    void clickItem(const QString &caption, Qt::MouseButton button) {
        QMenu *m = menu();
        // The menu may pop up only after events are processed, so the check retries.
        QTRY_VERIFY(m->isVisible());
        for (QAction *a : m->actions())
            if (a->text() == caption) {
                // A hidden item cannot be clicked, so finding one fails the check.
                QVERIFY(a->isVisible());
                // Clicks the centre of the item with the given button, so a right click can be
                // tried as well.
                QTest::mouseClick(m, button, {}, m->actionGeometry(a).center());
                return;
            }
        QFAIL(qPrintable("no menu item " + caption));
    }
};

// The captions include the accelerator markers because the actions' texts carry them.
const QString kOverlay = "发票套打 &S";
const QString kOverlayDesign = "发票套打位置、字体、大小调整 &T";
const QString kA4 = "发票打印 (A4) &U";

} // namespace

class TestInvoicePrint : public QObject {
    Q_OBJECT
private slots:
    // The windows' fonts as the program sets them up, so that sizes are the program's.
    void initTestCase() { installFontSubstitutes(); }

    void valueTexts_data() {
        // Money always shows two decimals, so 0.1 + 0.2 shows 0.30; rate adds "%"; decimal drops
        // trailing zeros and group separators; plain keeps its trailing space; a null value gives
        // an empty text for every kind.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("money two decimals") << "money" << QVariant(100.0) << "100.00";
        QTest::newRow("money rounded") << "money" << QVariant(0.1 + 0.2) << "0.30";
        QTest::newRow("money negative") << "money" << QVariant(-12.5) << "-12.50";
        QTest::newRow("money null") << "money" << QVariant() << "";
        QTest::newRow("rate") << "rate" << QVariant(17.0) << "17%";
        QTest::newRow("rate fraction") << "rate" << QVariant(6.5) << "6.5%";
        QTest::newRow("rate null") << "rate" << QVariant() << "";
        QTest::newRow("price") << "decimal" << QVariant(0.8547009) << "0.8547009";
        QTest::newRow("whole quantity") << "decimal" << QVariant(2.0) << "2";
        QTest::newRow("no separators") << "decimal" << QVariant(1234567.5) << "1234567.5";
        QTest::newRow("decimal null") << "decimal" << QVariant() << "";
        QTest::newRow("model as stored") << "plain" << QVariant("A-01 ") << "A-01 ";
        QTest::newRow("model null") << "plain" << QVariant() << "";
    }
    void valueTexts() {
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        const QString got = kind == "money"     ? PrintBuffer::money(value)
                            : kind == "rate"    ? PrintBuffer::rate(value)
                            : kind == "decimal" ? PrintBuffer::decimal(value)
                                                : PrintBuffer::plain(value);
        QCOMPARE(got, text);
    }

    // Ten lines: the first eight fill their boxes, the totals cover all ten.
    void tenLinesFillEightBoxRowsAndTotalAll() {
        // Sixty-seven boxes: eight lines of eight boxes fill 64, then box 65 holds the quantity
        // total, 66 the amount total and 67 the tax total; box k is b[k - 1].
        const QStringList b = PrintBuffer::fill(sampleLines(10), PrintBuffer::Format::Print);
        QCOMPARE(b.size(), 67);
        QCOMPARE(b.mid(0, 8),
                 (QStringList{"商品01", "型号1", "个", "1", "10.5", "10.50", "17%", "1.78"}));
        // A Null model leaves its box empty.
        QCOMPARE(b.mid(16, 8),
                 (QStringList{"商品03", "", "个", "3", "10.5", "31.50", "17%", "5.36"}));
        QCOMPARE(b[56], QString("商品08"));
        QCOMPARE(b[61], QString("84.00"));
        QCOMPARE(b[64], QString("55")); // 1 + 2 + ... + 10
        QCOMPARE(b[65], money(amountTotal(10)));
        QCOMPARE(b[66], money(taxTotal(10)));
        QVERIFY(!b.join('|').contains("商品09"));
    }

    // Refilling: print format clears what a longer invoice left; settings format keeps every
    // box the lines do not reach and writes money in general decimal text.
    void refillAfterALongerInvoice_data() {
        QTest::addColumn<PrintBuffer::Format>("format");
        QTest::addColumn<QString>("box17");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("total");
        QTest::newRow("print") << PrintBuffer::Format::Print << ""
                               << "10.50"
                               << "31.50";
        QTest::newRow("settings") << PrintBuffer::Format::Settings << "商品03"
                                  << "10.5"
                                  << "31.5";
    }
    void refillAfterALongerInvoice() {
        QFETCH(PrintBuffer::Format, format);
        QFETCH(QString, box17);
        QFETCH(QString, amount);
        QFETCH(QString, total);
        TsetfpForm w;
        // Eight lines fill boxes 1 to 64.
        w.fill(sampleLines(8), PrintBuffer::Format::Print);
        QCOMPARE(w.box(57)->text(), QString("商品08"));
        const QStringList before = w.texts();
        w.fill(sampleLines(2), format);
        QCOMPARE(w.box(9)->text(), QString("商品02"));
        QCOMPARE(w.box(6)->text(), amount);
        QCOMPARE(w.box(66)->text(), total);
        QCOMPARE(w.box(17)->text(), box17);
        for (int i = 17; i <= 64; ++i)
            QCOMPARE(w.box(i)->text(),
                     format == PrintBuffer::Format::Print ? QString() : before[i - 1]);
    }

    void bufferWindowLayoutAndEnter() {
        TsetfpForm w;
        QCOMPARE(w.windowTitle(), QString("发票打印设置"));
        QCOMPARE(w.size(), QSize(899, 287));
        QCOMPARE(w.findChildren<QLineEdit *>().size(), 67);
        QCOMPARE(w.box(67)->objectName(), QString("Edit67"));
        // Columns stand 96 pixels apart, and each line row is 24 pixels below the last.
        QCOMPARE(w.box(2)->x() - w.box(1)->x(), 96);
        QCOMPARE(w.box(9)->y() - w.box(1)->y(), 24);
        QCOMPARE(w.box(65)->width(), 121);
        // The totals stand under the amount column and the next two.
        QCOMPARE(w.box(65)->x(), w.box(6)->x());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.box(8)->setFocus();
        // Return moves focus to the next box, and the keypad Enter moves from the last line box 64
        // into the totals at 65.
        QTest::keyClick(w.box(8), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.box(9));
        w.box(64)->setFocus();
        QTest::keyClick(w.box(64), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), w.box(65));
    }

    // The lines go into the buffer in the order they were entered, whatever the data set's.
    void bufferTakesLinesInIdOrder() {
        TempStore t;
        const qint64 cid = addInvoice(t.store(), "1", "甲", 4);
        DataSet lines(t.store(), "select * from detail where cid=:cid");
        lines.setParam("cid", cid);
        lines.open();
        // Sorting by name descending puts 商品04 first in the data set, yet linesOf still returns
        // 商品01 to 商品04 by id.
        lines.sortBy("货物应税名称", Qt::DescendingOrder);
        QCOMPARE(lines.valueAt(0, "货物应税名称").toString(), QString("商品04"));
        const QList<BufferLine> got = PrintBuffer::linesOf(lines);
        QCOMPARE(got.size(), 4);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(got[k].name.toString(), sampleLine(k + 1).name.toString());
        QVERIFY(!got[2].model.isValid()); // stored Null
    }

    // The button pops the menu up with a left and with a right click; the items stand in
    // their order, the hidden ones hidden.
    void printMenuItems() {
        Window x;
        QCOMPARE(x.printButton()->text(), QString("&P 打印"));
        QVERIFY(x.printButton()->isVisible());
        QTest::mouseClick(x.printButton(), Qt::LeftButton);
        QTRY_VERIFY(x.menu()->isVisible());
        QStringList visible, hidden;
        for (QAction *a : x.menu()->actions())
            if (!a->isSeparator())
                (a->isVisible() ? visible : hidden) << a->text();
        QCOMPARE(
            visible,
            (QStringList{kOverlay, kOverlayDesign, kA4, "发票打印位置、字体、大小调整 (A4) &V",
                         "位置调整说明", "销售货物或者提供应税劳务清单(24cmX28cm 有孔)",
                         "销售货物或者提供应税劳务清单(A4)", "增值税应税货物或劳务销货清单打印(A4)",
                         "增值税专用发票销货清单打印(套打)", "收款情况打印"}));
        QCOMPARE(hidden, (QStringList{"发票预览打印", "直接打印", "设置及打印"}));
        x.menu()->hide();
        QTRY_VERIFY(!x.menu()->isVisible());
        // A right click through the window, as the platform delivers it (with its context menu
        // event).
        QPushButton *b = x.printButton();
        // The right click goes through the window handle at the button's position mapped into the
        // window, so it is delivered along with its context menu event.
        QTest::mouseClick(x.w->windowHandle(), Qt::RightButton, {},
                          b->mapTo(x.w.get(), b->rect().center()));
        QTRY_VERIFY(x.menu()->isVisible());
        x.menu()->hide();
        // Alt+P on the invoice page pops it up too.
        x.page->searchBox()->setFocus();
        // Alt+P pressed on the invoice page pops up the same menu.
        QTest::keyClick(x.page->searchBox(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(x.menu()->isVisible());
        x.menu()->hide();
    }

    void onlyTheLeftButtonChoosesAnItem() {
        Window x;
        Capture c;
        QTest::mouseClick(x.printButton(), Qt::LeftButton);
        // A right click on an item previews nothing and leaves the menu open.
        x.clickItem(kOverlay, Qt::RightButton);
        QCOMPARE(c.previews, 0);
        QVERIFY(x.menu()->isVisible());
        x.clickItem(kOverlay, Qt::LeftButton);
        QCOMPARE(c.previews, 1);
    }

    // The invoice templates print the buffer's texts and the invoice head; the buffer holds
    // the invoice chosen, its first eight lines and the totals of all.
    void invoicePrintsBufferAndHead_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSizeF>("page");
        // Each row gives the page size the prepared report must have.
        QTest::newRow("overlay") << kOverlay << QSizeF(240, 140);
        QTest::newRow("A4") << kA4 << QSizeF(297, 210);
    }
    void invoicePrintsBufferAndHead() {
        QFETCH(QString, caption);
        QFETCH(QSizeF, page);
        Window x;
        Capture c;
        x.select("00123456");
        x.choose(caption);
        QCOMPARE(c.previews, 1);
        QCOMPARE(c.report.pageCount(), 1);
        QCOMPARE(QSizeF(c.report.pages[0].width, c.report.pages[0].height), page);
        QCOMPARE(c.text("fphm"), QString("00123456"));
        QCOMPARE(c.text("kprq"), QString("2010年03月07日"));
        QCOMPARE(c.text("gfmc"), QString("甲影楼"));
        QCOMPARE(c.text("xfmc"), QString("星河影像制作中心"));
        // The head's 密码1 text is passed through unchanged.
        QCOMPARE(c.text("mm1"), QString("0123456789>+-*/<0123/"));
        QCOMPARE(c.text("h1c1"), QString("商品01"));
        QCOMPARE(c.text("h1c7"), QString("17%"));
        QCOMPARE(c.text("h8c6"), QString("84.00"));
        QCOMPARE(c.text("hjje"), "￥" + money(amountTotal(10)));
        QCOMPARE(c.text("hjse"), "￥" + money(taxTotal(10)));
        // The last total adds the amount and tax totals.
        QCOMPARE(c.text("xxje"), "￥" + money(amountTotal(10) + taxTotal(10)));
        TsetfpForm *buffer = x.module->printBuffer();
        QCOMPARE(buffer->box(1)->text(), QString("商品01"));

        // The other invoice: its two lines, the rest of the boxes empty.
        x.select("2001");
        x.choose(caption);
        QCOMPARE(c.previews, 2);
        QCOMPARE(c.text("gfmc"), QString("乙影楼"));
        QCOMPARE(c.text("h2c1"), QString("商品02"));
        // The print-format refill clears the third line's boxes left by the ten-line invoice.
        QCOMPARE(c.text("h3c1"), QString(""));
        QCOMPARE(c.text("hjje"), "￥" + money(amountTotal(2)));
        for (int i = 17; i <= 64; ++i)
            QVERIFY(buffer->box(i)->text().isEmpty());
        // Neither print showed any dialog.
        QVERIFY(x.d.shown.isEmpty());
    }

    void designItemsOpenTheTemplateInTheDesigner_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("paper");
        // The overlay template uses custom paper, the A4 one uses A4.
        QTest::newRow("overlay") << kOverlayDesign << "Custom";
        QTest::newRow("A4") << "发票打印位置、字体、大小调整 (A4) &V"
                            << "A4";
    }
    void designItemsOpenTheTemplateInTheDesigner() {
        QFETCH(QString, caption);
        QFETCH(QString, paper);
        Window x;
        Capture c;
        x.select("2001");
        x.choose(caption);
        QCOMPARE(c.designs, 1);
        QCOMPARE(c.previews, 0);
        QCOMPARE(c.designed.page.paper, paper);
        QVERIFY(c.designed.findObject("h8c8"));
        // The template's item refers to the buffer box by its object name, as in Edit67.
        QCOMPARE(c.designed.findObject("h1c1")->text, QString("[Edit1]"));
        // The buffer is filled for the chosen invoice even though only the designer opens.
        QCOMPARE(x.module->printBuffer()->box(9)->text(), QString("商品02"));
    }

    // Each list shows every line of the invoice chosen, in the order entered, page after page,
    // and the totals of that invoice; choosing another invoice shows its lines and totals.
    void salesListsShowTheChosenInvoice_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("totals");
        QTest::addColumn<QSizeF>("page");
        QTest::newRow("continuous")
            << "销售货物或者提供应税劳务清单(24cmX28cm 有孔)" << true << QSizeF(240, 280);
        QTest::newRow("A4") << "销售货物或者提供应税劳务清单(A4)" << true << QSizeF(210, 297);
        QTest::newRow("A4 second")
            << "增值税应税货物或劳务销货清单打印(A4)" << true << QSizeF(210, 297);
        QTest::newRow("overlay") << "增值税专用发票销货清单打印(套打)" << false << QSizeF(210, 297);
    }
    void salesListsShowTheChosenInvoice() {
        QFETCH(QString, caption);
        QFETCH(bool, totals);
        QFETCH(QSizeF, page);
        // Fifty lines make each list span at least two pages; the second invoice has three.
        Window x(50, 3);
        Capture c;
        x.select("00123456");
        x.choose(caption);
        QCOMPARE(c.previews, 1);
        QVERIFY(c.report.pageCount() >= 2);
        QCOMPARE(QSizeF(c.report.pages[0].width, c.report.pages[0].height), page);
        QStringList names;
        for (const BufferLine &l : sampleLines(50))
            names << l.name.toString();
        QCOMPARE(c.all("mc"), names);
        // The serial-number items run up to 50.
        QCOMPARE(c.all("xh").last(), QString("50"));
        const int last = c.report.pageCount() - 1;
        // The head on every page.
        QCOMPARE(c.all("hv0a"), QStringList(c.report.pageCount(), "甲影楼"));
        QCOMPARE(c.report.pagesWithText("00123456").size(), c.report.pageCount());
        QCOMPARE(c.text("zje", last), totals ? money(amountTotal(50)) : "<none>");
        QCOMPARE(c.text("zse", last), totals ? money(taxTotal(50)) : "<none>");

        x.select("2001");
        x.choose(caption);
        QCOMPARE(c.previews, 2);
        // Choosing the other invoice replaces the fifty lines with its three.
        QCOMPARE(c.all("mc"), names.mid(0, 3));
        QCOMPARE(c.text("hv0a"), QString("乙影楼"));
        QCOMPARE(c.text("zje"), totals ? money(amountTotal(3)) : "<none>");
        QVERIFY(x.d.shown.isEmpty());
    }

    // The invoice report (hidden in the menu) lists every line with the totals.
    void invoiceReportListsEveryLine() {
        Window x(30, 3);
        Capture c;
        x.select("00123456");
        // Hidden items cannot be clicked in the menu, so the command is run directly from the item
        // list.
        x.module->printCommands()->run(InvoicePrint::items()[8]);
        QCOMPARE(c.previews, 1);
        QCOMPARE(c.all("mc").size(), 30);
        // Here the amount total appears without the currency sign.
        QCOMPARE(c.text("hjje", c.report.pageCount() - 1), money(amountTotal(30)));
    }

    // "设置及打印" (hidden in the menu) fills the buffer in settings format over what it held
    // and shows it; nothing is printed.
    void settingsItemShowsTheBuffer() {
        Window x;
        Capture c;
        x.select("00123456");
        // Prints the ten-line invoice first so the buffer holds its lines, then selects the
        // two-line invoice without printing it.
        x.choose(kOverlay);
        x.select("2001");
        TsetfpForm *buffer = x.module->printBuffer();
        bool seen = false;
        QStringList texts;
        // The buffer window runs modally, so the checks are queued before the command and run
        // inside its loop; reject closes it.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(buffer->isVisible());
            seen = true;
            texts = buffer->texts();
            buffer->reject();
        });
        x.module->printCommands()->run(InvoicePrint::items()[10]);
        QVERIFY(seen);
        // The only preview is the earlier overlay print; this item shows the buffer and prints
        // nothing.
        QCOMPARE(c.previews, 1);
        QCOMPARE(texts[8], QString("商品02"));
        QCOMPARE(texts[13], QString("21"));     // 金额 in general decimal text
        QCOMPARE(texts[16], QString("商品03")); // left from the ten-line invoice
        // QString::number writes the two-line total as 31.5.
        QCOMPARE(texts[65], QString::number(amountTotal(2)));
    }

    void missingTemplatePreviewsEmptyWithoutMessage() {
        Window x;
        Capture c;
        // Removing these templates must not stop the preview; it opens with no items and no
        // message.
        QVERIFY(QFile::remove(QDir(x.t.folder()).filePath("zzsfp.fr3")));
        QVERIFY(QFile::remove(QDir(x.t.folder()).filePath("fpqdA4.fr3")));
        x.choose(kOverlay);
        QCOMPARE(c.previews, 1);
        QCOMPARE(c.all("h1c1"), QStringList());
        x.choose("销售货物或者提供应税劳务清单(A4)");
        QCOMPARE(c.previews, 2);
        QCOMPARE(c.all("mc"), QStringList());
        QVERIFY(x.d.shown.isEmpty());
    }

    // An invoice being typed is written before it is printed, so that the list shows it.
    void aPendingInvoiceIsWrittenFirst() {
        Window x;
        Capture c;
        x.page->button("addbtn")->click();
        QTest::keyClicks(x.page->editor("购货单位名称"), "New Buyer");
        QVERIFY(x.page->book().hasPendingChanges());
        x.choose("销售货物或者提供应税劳务清单(A4)");
        QCOMPARE(c.previews, 1);
        // Printing wrote the pending head, so the list's head shows the new buyer.
        QVERIFY(!x.page->book().hasPendingChanges());
        QCOMPARE(x.t->scalar("select count(*) from title where 购货单位名称='New Buyer'").toInt(),
                 1);
        QCOMPARE(c.text("hv0a"), QString("New Buyer"));
    }

    // The help item shows the notes and the drawings; "&T确定" closes it.
    void helpWindowFromTheMenu() {
        Window x;
        Thintform *help = x.module->helpWindow();
        bool seen = false;
        QString title, notes, ok;
        QSize size;
        int drawn = 0;
        bool fits = false;
        // Looks at the window while it is shown, then closes it with its button.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(help->isVisible());
            seen = true;
            title = help->windowTitle();
            size = help->size();
            notes = help->label()->text();
            // Every line of the notes shows.
            fits = help->label()->height() >= help->label()->sizeHint().height() &&
                   help->label()->width() >= help->label()->sizeHint().width();
            // Drawings are counted as labels with pixmaps wider than 100 pixels.
            for (QLabel *l : help->findChildren<QLabel *>())
                if (!l->pixmap().isNull() && l->pixmap().width() > 100)
                    ++drawn;
            ok = help->okButton()->text();
            QTest::mouseClick(help->okButton(), Qt::LeftButton);
        });
        x.choose("位置调整说明");
        QVERIFY(seen);
        QVERIFY(!help->isVisible());
        QCOMPARE(title, QString("帮助"));
        QCOMPARE(size, QSize(614, 626));
        QVERIFY(notes.startsWith("位置调整说明：单位为毫米(mm)\n\n  上/下: "));
        QVERIFY(notes.contains("将目录下的 trfp.db 文件备份到其它目录即可。"));
        QVERIFY(notes.endsWith("你要求调整和修改。 欢迎咨询和联系！"));
        // Twenty-three line breaks, all of which must fit in the label, as checked above.
        QCOMPARE(notes.count('\n'), 23);
        QVERIFY(fits);
        QCOMPARE(drawn, 2);
        QCOMPARE(ok, QString("&T确定"));
    }

    void paymentSummaryFromTheMenu() {
        Window x;
        TForm2 *payments = x.module->paymentWindow();
        bool seen = false;
        QString title;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(payments->isVisible());
            seen = true;
            title = payments->windowTitle();
            // The close button must end the modal summary window before the menu item returns.
            QTest::mouseClick(payments->closeButton(), Qt::LeftButton);
        });
        x.choose("收款情况打印");
        QVERIFY(seen);
        QCOMPARE(title, QString("收款情况打印"));
        QVERIFY(!payments->isVisible());
    }
};

QTEST_MAIN(TestInvoicePrint)
#include "tst_invoiceprint.moc"
