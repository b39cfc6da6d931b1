/*
 * Drives the invoice page of a started main window with keys, mouse clicks and scripted dialogs,
 * then checks both the widgets and the rows written to the store. Each test builds a fresh Window.
 * It creates a temporary store holding a company profile and one customer, installs a login driver
 * that signs in with key presses, and starts the main window. Its destructor tears the window down
 * and clears the static drivers and the current user. Questions and messages go through
 * ScriptedDialogs: queued answers and files are taken by the dialogs the code raises, and each
 * shown dialog's text and caption are recorded for the checks. Windows that a button opens modally
 * are examined from a zero-delay timer queued before the click, so the checks run inside that
 * window's event loop.
 */
#include "app/tform1.h"
#include "app/tloginform.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/maindata.h"
#include "data/dataset.h"
#include "delivery/customertree.h"
#include "invoice/invoicebook.h"
#include "invoice/invoicemodule.h"
#include "invoice/invoicepage.h"
#include "invoice/tghdwform.h"
#include "settings/companyprofile.h"
#include "settings/txhdwform.h"
#include "testsupport.h"
#include "widgets/datagrid.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Looks the column up by field name through the model, so tests address cells by field and not by
// column position.
QModelIndex cell(const DataGrid &grid, int row, const QString &field) {
    return grid.model()->index(row, grid.model()->columnOf(field));
}

// Types text into a cell through its editor and leaves the cell with Tab.
void typeInto(DataGrid &grid, int row, const QString &field, const QString &text) {
    QTableView *view = grid.view();
    view->setCurrentIndex(cell(grid, row, field));
    // The cell editor is opened explicitly and then fetched as the index widget, so the grid's
    // delegate must give a QLineEdit; QVERIFY returns only from this helper, so a missing editor
    // records a failure while the caller carries on.
    view->edit(cell(grid, row, field));
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell(grid, row, field)));
    QVERIFY(editor);
    editor->clear();
    QTest::keyClicks(editor, text);
    // Tab leaves the cell and commits the typed text to the model, and the totals checked after
    // each call depend on that.
    QTest::keyClick(editor, Qt::Key_Tab);
}

// Chooses an item of a drop-down with the keys a user presses in its open list.
void choose(QComboBox *box, int index) {
    box->showPopup();
    QAbstractItemView *list = box->view();
    // The popup may become visible only after events are processed, so the check retries instead
    // of testing once.
    QTRY_VERIFY(list->isVisible());
    list->setCurrentIndex(list->model()->index(index, 0));
    // Return in the open list picks the item the way a user's key would, instead of setting the
    // box's index directly.
    QTest::keyClick(list, Qt::Key_Return);
}

// A started main window over a database with a company and one customer.
struct Window {
    TempStore t;
    ScriptedDialogs d;
    // Routes the program's dialogs to d while the Window lives; it is declared after d, so it is
    // destroyed before d.
    ScopedDialogs scope{&d};
    std::unique_ptr<TForm1> w;
    InvoicePage *page = nullptr;

    Window() {
        CompanyProfile::Identity id;
        id.chineseName = "星河影像制作中心";
        id.address = "广州市天河区";
        id.phone = "020-1";
        CompanyProfile::create(t.store(), id);
        CustomerTree(t.store()).add(0, "影楼");
        // The drivers are static, so they stay installed until the destructor clears them.
        TForm1::firstRunDriver() = [](CompanyProfile &) {};
        // Logs in with the user name "A" and an empty password using only key presses; the driver
        // reports whether the form ended Accepted.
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
        // The window must be active before startUp so that the login keys and later key clicks
        // reach a focused widget; any failure ends the whole run through qFatal, not just this
        // test.
        if (!QTest::qWaitForWindowActive(w.get()) || !w->startUp())
            qFatal("the main window did not start");
        // The page is reached through the window's InvoiceModule child, not kept by the window
        // itself.
        page = w->findChild<InvoiceModule *>()->page();
    }
    ~Window() {
        // The window goes first, while the dialog scope, the store and the drivers still exist,
        // because closing it can write a pending invoice and show dialogs.
        w.reset();
        // Drivers and the current user outlive a Window, so they are reset to keep one test's
        // login from reaching the next.
        TForm1::loginDriver() = nullptr;
        TForm1::firstRunDriver() = nullptr;
        CurrentUser::set({});
    }
    InvoiceBook &book() { return page->book(); }
    // Runs a single-value query on the temporary store and reads it as an integer count.
    qint64 count(const QString &sql) { return t->scalar(sql).toLongLong(); }
    // Shows the invoice tab and focuses its search box, the widget the shortcut tests press keys
    // into.
    void showInvoices() {
        w->pages()->setCurrentWidget(page);
        page->searchBox()->setFocus();
    }
};

} // namespace

class TestInvoicePage : public QObject {
    Q_OBJECT
private slots:
    void thirdPageCarriesTheInvoiceStrip() {
        Window x;
        QCOMPARE(x.w->pages()->count(), 3);
        QCOMPARE(x.w->pages()->tabText(2), QString("增值税发票"));
        QStringList captions;
        // Checks the captions of the four strip buttons, each with its Alt accelerator marker.
        for (const char *n : {"addbtn", "copybtn", "savebtn", "delbtn"})
            captions << x.page->button(n)->text();
        QCOMPARE(captions, (QStringList{"&A 增加", "&C 复制", "&S 保存", "&D 删除"}));
        // One print button: the invoice print menu's.
        for (QPushButton *b : x.page->findChildren<QPushButton *>())
            QVERIFY2(!b->text().contains("打印") || b == x.page->button("dybtn"),
                     qPrintable(b->text()));
        QCOMPARE(x.page->button("dybtn")->text(), QString("&P 打印"));
        // The heads data set is open from the start, while the lines grid stays read-only until an
        // invoice exists.
        QVERIFY(x.book().titles().isOpen());
        QVERIFY(x.page->linesGrid()->isReadOnly()); // no invoice yet
    }

    void acceleratorsActOnTheVisiblePageOnly() {
        Window x;
        // Alt+A and Alt+S pressed while the delivery page shows must neither add nor save an
        // invoice.
        QWidget *delivery = x.w->pages()->widget(0);
        x.w->pages()->setCurrentWidget(delivery);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(focus, Qt::Key_S, Qt::AltModifier);
        QVERIFY(!x.book().hasInvoice());
        QCOMPARE(x.count("select count(*) from title"), 0);
        QVERIFY(!x.d.texts().contains("资料保存成功!"));
        // Hides the system menu before the invoice part, whose Alt+S check below requires the menu
        // to stay closed.
        x.w->systemMenu()->hide();

        x.showInvoices();
        // Alt+A adds an invoice and moves focus to the invoice-number editor.
        QTest::keyClick(x.page->searchBox(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(x.book().hasInvoice());
        QCOMPARE(QApplication::focusWidget(), x.page->editor("发票号码"));
        QTest::keyClicks(x.page->editor("发票号码"), "00001234");
        QTest::keyClick(x.page->editor("发票号码"), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(x.d.lastText(), QString("资料保存成功!"));
        QCOMPARE(x.d.shown.last().caption, QString("信息"));
        QCOMPARE(x.count("select count(*) from title where 发票号码='00001234'"), 1);
        QVERIFY(!x.w->systemMenu()->isVisible());
        // Alt+C copies the invoice rather than renaming the customer beside the page.
        x.d.clear();
        QTest::keyClick(x.page->searchBox(), Qt::Key_C, Qt::AltModifier);
        QCOMPARE(x.count("select count(*) from title"), 2);
        QVERIFY(x.d.shown.isEmpty());
        // Alt+D asks first; No keeps the invoice.
        QTest::keyClick(x.page->searchBox(), Qt::Key_D, Qt::AltModifier);
        QCOMPARE(x.d.lastText(), QString("您是否真的要删除这笔记录吗?"));
        QCOMPARE(x.d.shown.last().caption, QString("提示信息"));
        // No answer was queued, so the question came out as No and both invoices remain.
        QCOMPARE(x.count("select count(*) from title"), 2);
        // With Yes queued, the button deletes one of the two invoices.
        x.d.answers << DlgResult::Yes;
        x.page->button("delbtn")->click();
        QCOMPARE(x.count("select count(*) from title"), 1);
    }

    void typedLinesGiveTotalsAndPaidLocksThem() {
        Window x;
        x.showInvoices();
        x.page->button("addbtn")->click();
        DataGrid *g = x.page->linesGrid();
        QVERIFY(!g->isReadOnly());
        g->setFocus();
        // Down in the grid of an empty invoice appends its first line.
        QTest::keyClick(g->view(), Qt::Key_Down); // the first line
        QCOMPARE(x.book().lines().rowCount(), 1);
        typeInto(*g, 0, "货物应税名称", "album");
        typeInto(*g, 0, "数量", "2");
        typeInto(*g, 0, "税率", "17");
        // The values fit price = 其它4 / (1 + 税率/100): 117 / 1.17 = 100, amount 2 × 100 = 200, tax
        // 17% of 200 = 34, and the total 234.00 = 200 + 34, which also appears written out in the
        // capital-amount editor.
        typeInto(*g, 0, "其它4", "117");
        QCOMPARE(g->model()->text(0, g->model()->columnOf("单价")), QString("100"));
        QCOMPARE(g->model()->text(0, g->model()->columnOf("金额")), QString("200"));
        QCOMPARE(g->model()->text(0, g->model()->columnOf("税额")), QString("34"));
        QCOMPARE(g->footerText("金额"), QString("200"));
        QCOMPARE(x.page->editor("小写金额")->text(), QString("234.00"));
        QCOMPARE(x.page->editor("大写金额")->text(), QString("贰佰叁拾肆圆整"));
        typeInto(*g, 0, "其它4", "1");
        // 1 / 1.17 = 0.85470085…, and the price is shown to seven decimals as 0.8547009.
        QCOMPARE(g->model()->text(0, g->model()->columnOf("单价")), QString("0.8547009"));
        // Leaving the grid writes the line with the new head before it.
        x.page->searchBox()->setFocus();
        // The join on cid finds the line only if it was written with the cid of its already
        // written head.
        QCOMPARE(x.count("select count(*) from detail d join title t on t.cid=d.cid"), 1);

        // Paid: the grid takes no typing.
        QTest::mouseClick(x.page->paidBox(), Qt::LeftButton);
        QVERIFY(x.page->paidBox()->isChecked());
        QVERIFY(g->isReadOnly());
        g->setFocus();
        g->view()->setCurrentIndex(cell(*g, 0, "数量"));
        QTest::keyClicks(g->view(), "9");
        // No editor opens on the paid invoice, and the stored quantity stays 2.
        QVERIFY(!g->view()->indexWidget(cell(*g, 0, "数量")));
        QCOMPARE(x.book().lines().number("数量"), 2.0);
        // Unchecking the box unlocks the grid again.
        QTest::mouseClick(x.page->paidBox(), Qt::LeftButton);
        QVERIFY(!g->isReadOnly());
    }

    void closingTheWindowWritesAPendingInvoice() {
        Window x;
        x.showInvoices();
        x.page->button("addbtn")->click();
        QTest::keyClicks(x.page->editor("发票号码"), "777");
        // Typing in the number editor alone leaves the head pending, and closing the main window
        // must write it.
        QVERIFY(x.book().hasPendingChanges());
        x.w->close();
        QCOMPARE(x.count("select count(*) from title where 发票号码='777'"), 1);
    }

    void aLineIsRemovedAfterTheQuestion() {
        Window x;
        // Writes a head with cid 1 and its two lines straight into the store, then reopens the
        // heads so the page loads them.
        x.t->exec("insert into title(cid,发票号码) values(1,'A1')");
        x.t->exec(
            "insert into detail(cid,货物应税名称,金额,税额) values(1,'a',10,1.7),(1,'b',20,3.4)");
        x.showInvoices();
        x.book().titles().reopen();
        DataGrid *g = x.page->linesGrid();
        g->setFocus();
        g->view()->setCurrentIndex(cell(*g, 1, "金额"));
        // Ctrl+Delete asks first; with no answer queued it comes out as No.
        QTest::keyClick(g->view(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(x.d.lastText(), QString("您是否真的要删除这笔记录吗?"));
        QCOMPARE(x.count("select count(*) from detail"), 2); // No
        x.d.answers << DlgResult::Yes;
        QTest::keyClick(g->view(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(x.count("select count(*) from detail"), 1);
        // Line b (20 + 3.4) is gone, and line a leaves 10 + 1.7 = 11.70.
        QCOMPARE(x.page->editor("小写金额")->text(), QString("11.70"));
        // Ctrl+Insert adds a blank line to the data set only.
        QTest::keyClick(g->view(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(x.book().lines().rowCount(), 2);
        // A new line left blank is dropped as the grid is left, not written.
        QTest::mouseClick(x.page->paidBox(), Qt::LeftButton);
        QCOMPARE(x.book().lines().rowCount(), 1);
        QCOMPARE(x.count("select count(*) from detail"), 1);
        // A paid invoice keeps its lines.
        x.d.answers << DlgResult::Yes;
        g->setFocus();
        // Even with Yes queued, Ctrl+Delete removes nothing once the invoice is paid.
        QTest::keyClick(g->view(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(x.count("select count(*) from detail"), 1);
    }

    void displayFormatsShowOptionalDecimals_data() {
        // In these formats '#' is an optional digit and '0' a fixed one: 1234.0 loses its decimal
        // point entirely, and 1234.567 under "0.00" rounds to 1234.57 without separators.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("money with cents") << 1234.5 << "##,###,###,###.##"
                                          << "1,234.5";
        QTest::newRow("whole money") << 1234.0 << "##,###,###,###.##"
                                     << "1,234";
        QTest::newRow("unit price") << 0.8547009 << "##,###,###.#########"
                                    << "0.8547009";
        QTest::newRow("fixed decimals") << 12.0 << "##,###.00"
                                        << "12.00";
        QTest::newRow("plain") << 1234.567 << "0.00"
                               << "1234.57";
    }
    void displayFormatsShowOptionalDecimals() {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QCOMPARE(DataSetModel::formatValue(value, format), shown);
    }

    void searchBoxListsMatchingHeads() {
        Window x;
        x.t->exec("insert into title(cid,发票号码,购货单位名称) values(1,'A1','XG影楼'),"
                  "(2,'A2','美美婚纱'),(3,'A3','xg二店')");
        x.showInvoices();
        // "Xg" matches 'XG影楼' and 'xg二店' whatever their case, but not the third buyer; A3 is
        // listed first, and the head editors follow that current row.
        QTest::keyClicks(x.page->searchBox(), "Xg");
        QCOMPARE(x.book().titles().rowCount(), 2);
        QCOMPARE(x.page->headsGrid()->model()->text(0, 0), QString("A3"));
        QCOMPARE(x.page->editor("发票号码")->text(), QString("A3"));
    }

    void buyersImportedInTheirWindowArePickedIntoTheHead() {
        Window x;
        x.showInvoices();
        x.page->button("addbtn")->click();
        Tghdwform *buyers = x.w->findChild<InvoiceModule *>()->buyerWindow();
        // gfdwbtn opens the buyer window modally, so these checks are queued on a zero timer owned
        // by that window and run inside its loop.
        QTimer::singleShot(0, buyers, [&] {
            // Queues the workbook the import's file dialog will return.
            x.d.files << zentavo::test::fixture("units/购货单位.xlsx");
            buyers->button("importbtn")->click();
            QCOMPARE(x.d.lastText(), QString("导入操作成功！"));
            QCOMPARE(x.d.shown.last().caption, QString("操作提示"));
            QVERIFY(buyers->progressBar()->isHidden());
            QCOMPARE(buyers->grid()->model()->rowCount(), 3);
            // An edit left pending asks on close; No keeps it pending.
            buyers->grid()->setFocus();
            typeInto(*buyers->grid(), 0, "地址电话", "new");
            // Closing with an unsaved grid edit asks whether to save; with no answer queued the
            // edit is kept pending.
            buyers->button("closebtn")->click();
        });
        x.page->findChild<QPushButton *>("gfdwbtn")->click();
        QCOMPARE(x.d.lastText(), QString("您修改了这笔记录,要保存吗?"));
        QVERIFY(x.w->data().ghqry->isEditing());
        // Cancels the pending edit left by the No answer before the pickers are used.
        x.w->data().ghqry->cancel();

        // Picking the first buyer fills four head editors from the first unit of ghqry.
        choose(x.page->buyerPicker(), 0); // ordered by name
        const TradeUnit first = TradeUnits::unitAt(*x.w->data().ghqry, 0);
        QCOMPARE(x.page->editor("购货单位名称")->text(), first.name);
        QCOMPARE(x.page->editor("购货纳税人识别号")->text(), first.taxNumber);
        QCOMPARE(x.page->editor("购货单位地址")->text(), first.addressPhone);
        QCOMPARE(x.page->editor("购货单位银行")->text(), first.bankAccount);
        // The company is the first seller.
        choose(x.page->sellerPicker(), 0);
        QCOMPARE(x.page->editor("销货单位名称")->text(), QString("星河影像制作中心"));
        // The company's address and phone are joined with a space into the seller-address editor.
        QCOMPARE(x.page->editor("销货单位地址")->text(), QString("广州市天河区 020-1"));
    }

    void buyerWindowAddsSavesAndDeletes()
    {
        Window x;
        Tghdwform *buyers = x.w->findChild<InvoiceModule *>()->buyerWindow();
        QTimer::singleShot(0, buyers, [&] {
            QTest::mouseClick(buyers->button("addbtn"), Qt::LeftButton);
            // The apostrophe makes the quoted SQL below double it, which shows the name was stored
            // unchanged.
            typeInto(*buyers->grid(), 0, "单位名称", "O'Hara Photo");
            typeInto(*buyers->grid(), 0, "纳税人识别号", "4401");
            QTest::mouseClick(buyers->button("savebtn"), Qt::LeftButton);
            QCOMPARE(x.count("select count(*) from 购货单位 where 单位名称='O''Hara Photo' "
                             "and 纳税人识别号='4401'"),
                     1);
            QTest::mouseClick(buyers->button("delbtn"), Qt::LeftButton);
            QCOMPARE(x.d.lastText(), QString("您是否真的要删除这笔记录吗?"));
            // No answer was queued, so the first delete was declined.
            QCOMPARE(x.count("select count(*) from 购货单位"), 1); // No
            x.d.answers << DlgResult::Yes;
            QTest::mouseClick(buyers->button("delbtn"), Qt::LeftButton);
            QCOMPARE(x.count("select count(*) from 购货单位"), 0);
            QTest::mouseClick(buyers->button("closebtn"), Qt::LeftButton);
        });
        x.showInvoices();
        x.page->findChild<QPushButton *>("gfdwbtn")->click();
        // The lambda's close button ended the modal window before the click returned.
        QVERIFY(!buyers->isVisible());
    }

    void companyWindowImportsSellersAndKeepsItsEdit() {
        Window x;
        Txhdwform *company = x.w->companyForm();
        QTimer::singleShot(0, company, [&] {
            // The company's own seller row is not listed in this grid.
            QCOMPARE(company->sellerGrid()->model()->rowCount(), 0); // the company row is not one
            auto *fax = company->findChild<QLineEdit *>("gscz");
            fax->setFocus();
            // The fax is typed before the import so the test can show that the import leaves the
            // edit in place.
            QTest::keyClicks(fax, "0755");
            x.d.files << zentavo::test::fixture("units/销货单位.xlsx");
            company->findChild<QPushButton *>("importbtn")->click();
            QCOMPARE(x.d.lastText(), QString("导入操作成功！"));
            QCOMPARE(company->sellerGrid()->model()->rowCount(), 2);
            QCOMPARE(fax->text(), QString("0755"));
            x.d.answers << DlgResult::Yes; // save on close
            // Yes is queued so that closing saves the fax edit.
            company->reject();
        });
        x.w->openCompany();
        // Three rows: the company's own plus the two imported sellers.
        QCOMPARE(x.count("select count(*) from 销货单位"), 3);
        QCOMPARE(x.t->scalar("select 公司传真 from 销货单位 where 本公司=1").toString(),
                 QString("0755"));
        QCOMPARE(x.t->scalar("select 中文名称 from 销货单位 where 本公司=1").toString(),
                 QString("星河影像制作中心"));
        // A sheet named otherwise adds nothing and says so.
        QTimer::singleShot(0, company, [&] {
            x.d.files << zentavo::test::fixture("units/wrongsheet/购货单位.xlsx");
            company->findChild<QPushButton *>("importbtn")->click();
            company->reject();
        });
        x.w->openCompany();
        QCOMPARE(x.d.texts().filter("无效的数据文件").size(), 1);
        // Finds the error's position in the recorded texts and uses it in the shown list to check
        // its caption.
        QCOMPARE(x.d.shown.at(x.d.texts().indexOf(QRegularExpression("无效的数据文件.*"))).caption,
                 QString("错误提示"));
        QCOMPARE(x.count("select count(*) from 销货单位"), 3);
    }
};

QTEST_MAIN(TestInvoicePage)
#include "tst_invoicepage.moc"
