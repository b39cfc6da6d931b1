/*
 * Tests the main window end to end on a temporary store. The tests log in by typing into the real
 * login window, then check what start-up opens and selects, and how first-run setup and start-up
 * notices behave. They also cover permissions, menu contents, password storage, the delivery list
 * following the current customer, stored column switches, writing or giving up a pending edit on
 * close, input-method and length settings of boxes, and shared fonts. The login and first-run
 * steps are TForm1's static driver hooks, which init and cleanup reset around every test function.
 */
#include "core/maindata.h"
#include "app/application.h"
#include "app/tepassform.h"
#include "app/tform1.h"
#include "app/tloginform.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "settings/companyprofile.h"
#include "core/amounttext.h"
#include "delivery/noteheaderpanel.h"
#include <QDateEdit>
#include "delivery/customerpanel.h"
#include "delivery/customertree.h"
#include "delivery/deliverylistview.h"
#include "delivery/deliverypage.h"
#include "delivery/notestore.h"
#include "delivery/recordspage.h"
#include "settings/companyprofile.h"
#include "widgets/datagrid.h"
#include "testsupport.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {
// Logs in through the real login window by typing into it.
void typedLogin(const QString &name, const QString &password)
{
    // The driver is called later, from startUp, so the name and password are captured by value.
    // Typed keys and Enter presses exercise the real focus chain from name to password to button.
    // The driver reports whether the form was accepted.
    TForm1::loginDriver() = [name, password](TloginForm &f) {
        f.show();
        QTest::keyClicks(f.nameBox(), name);
        QTest::keyClick(f.nameBox(), Qt::Key_Return);
        QTest::keyClicks(f.passwordBox(), password);
        QTest::keyClick(f.passwordBox(), Qt::Key_Return);
        QTest::keyClick(f.loginButton(), Qt::Key_Return); // the second Enter logs in
        return f.result() == QDialog::Accepted;
    };
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A first-run driver that does nothing, so startUp on a store without a company goes on
        // without asking. Tests that care about this replace it.
        TForm1::firstRunDriver() = [](CompanyProfile &) {};
    }
    void cleanup()
    {
        // The hook and the current user are static, so they are cleared; otherwise one test's
        // login would carry into the next.
        TForm1::loginDriver() = nullptr;
        CurrentUser::set({});
    }

    // Enter moves the focus from name to password and then to the button. An empty name is
    // refused, with the focus sent back to the name box. A wrong password is refused, and the
    // typed text is kept. pickUser(1) picks "B", who logs in with an empty password and the 操作
    // permission.
    void loginWindowEnterChainAndMessages()
    {
        TempStore t;
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        DataSet users(t.store(), "select * from usertable");
        TloginForm f(users);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.nameBox()->setFocus();
        QTest::keyClick(f.nameBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.passwordBox());
        QTest::keyClick(f.passwordBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.loginButton()));
        f.loginButton()->click();
        QCOMPARE(d.lastText(), QString("请先选择或者输入用户ID!"));
        QCOMPARE(QApplication::focusWidget(), f.nameBox());
        f.nameBox()->setText("A");
        f.passwordBox()->setText(" ");
        f.loginButton()->click();
        QCOMPARE(d.lastText(), QString("密码不正确,请重新输入!"));
        QCOMPARE(f.passwordBox()->text(), QString(" "));
        f.pickUser(1);
        QCOMPARE(f.nameBox()->text(), QString("B"));
        f.passwordBox()->clear();
        f.loginButton()->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(CurrentUser::instance().Permission, QString("操作"));
    }

    // The tree is 影楼 with its child 分店, and 其他 beside them. Start-up selects 分店, the first
    // customer at the greatest depth, and loads its one line. Creating the company first keeps
    // start-up from asking for it, and the blanks in " a " are kept in the login name.
    void startUpSelectsFirstDeepestCustomer()
    {
        TempStore t;
        CustomerTree tree(t.store());
        const qint64 a = tree.add(0, "影楼");
        const qint64 a1 = tree.add(a, "分店");
        tree.add(0, "其他");
        t->exec("insert into cust_sp(psid,客户名称,名称) values(:p,'分店','10寸')", {{"p", a1}});
        CompanyProfile::Identity id;
        id.chineseName = "光影";
        QVERIFY(CompanyProfile::create(t.store(), id)); // monthly numbering
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        typedLogin(" a ", "");
        TForm1 w(t.store(), false);
        w.show();
        QVERIFY(w.startUp());
        QCOMPARE(CurrentUser::instance().LoginName, QString(" a "));
        QCOMPARE(w.customers()->currentPsid(), a1);
        QCOMPARE(w.data().sele_qry->text("客户名称"), QString("分店"));
        QCOMPARE(w.data().seledt_qry->rowCount(), 1);
        QVERIFY(w.data().valueList("sjhpqry")->isOpen());
        QVERIFY(w.data().setlmqry->isOpen());
        QVERIFY(d.shown.isEmpty());
        // The header shows today's date text and the first number of the month.
        QCOMPARE(w.header()->dateBox()->text(), DateText(QDate::currentDate()));
        // With monthly numbering the first number is the year and month followed by 0001, for
        // example 2024050001 in May 2024.
        QCOMPARE(w.header()->numberBox()->text(),
                 QDate::currentDate().toString("yyyyMM") + "0001");
        // A modal window closing resets the picker, not the date text.
        w.header()->dateBox()->setText("2010年03月07日");
        // The date text is set again after the picker moves, so the check below sees only what
        // closing the modal window does.
        w.header()->datePicker()->setDate(QDate(2011, 1, 1));
        w.header()->dateBox()->setText("2010年03月07日");
        // Fires inside the user window's modal loop and rejects it, letting openUsers return.
        QTimer::singleShot(0, w.userForm(), &QDialog::reject);
        w.openUsers();
        QCOMPARE(w.header()->datePicker()->date(), QDate::currentDate());
        QCOMPARE(w.header()->dateBox()->text(), QString("2010年03月07日"));
    }

    void startUpOpensRecordsWithAllNotesNewestFirst()
    {
        TempStore t;
        CustomerTree tree(t.store());
        tree.add(0, "影楼");
        CompanyProfile::Identity id;
        id.chineseName = "光影";
        QVERIFY(CompanyProfile::create(t.store(), id));
        const QDate today = QDate::currentDate();
        const auto note = [&](const QString &no, const QDate &d, const QString &customer) {
            t->exec("insert into shd(送货单号,日期,日期2,客户名称,状态) "
                    "values(:no,:rq,:d,:kh,'未打印')",
                    {{"no", no}, {"rq", DateText(d)}, {"d", d.toString("yyyy-MM-dd")},
                     {"kh", customer}});
        };
        // Four notes: one 31 days old for a customer missing from the tree, one 30 days old, and
        // two from today numbered "3" and "0".
        note("1", today.addDays(-31), "旧客户");
        note("2", today.addDays(-30), "影楼");
        note("3", today, "影楼");
        note("0", today, "影楼");
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        typedLogin("a", "");
        TForm1 w(t.store(), false);
        w.show();
        QVERIFY(w.startUp());
        RecordsPage *page = w.recordsPage();
        QCOMPARE(page->objectName(), QString("TabSheet2"));
        // Every note, newest date first and the greater number first within a day.
        QVERIFY(page->box("日期从")->text().isEmpty());
        QVERIFY(page->box("日期到")->text().isEmpty());
        // The pickers start at the last 30 days, but their boxes stay empty, so the first query
        // reads every note.
        QCOMPARE(page->fromPicker()->date(), today.addDays(-30));
        QCOMPARE(page->toPicker()->date(), today);
        DataSet *notes = w.data().shdTqry;
        QCOMPARE(notes->sql(), QString("select * from shd order by 日期 desc,送货单号 desc"));
        QStringList numbers;
        for (int i = 0; i < notes->rowCount(); ++i)
            numbers << notes->valueAt(i, "送货单号").toString();
        // Newest date first, then the greater number within the same day: "3" and "0" from today,
        // then "2", then "1".
        QCOMPARE(numbers, QStringList({"3", "0", "2", "1"}));
        // The drop-downs hold every customer that has a note.
        QCOMPARE(page->dropDown("客户名称")->count(), 2);
        QVERIFY(d.shown.isEmpty());

        // Picking a date fills its box and searches within both bounds.
        page->toPicker()->setDate(today.addDays(-1));
        QCOMPARE(page->box("日期到")->text(), today.addDays(-1).toString("yyyy-MM-dd"));
        page->fromPicker()->setDate(today.addDays(-31));
        QCOMPARE(page->box("日期从")->text(), today.addDays(-31).toString("yyyy-MM-dd"));
        // Bounds of 31 days ago and yesterday keep notes "1" and "2" and leave out both of
        // today's.
        QCOMPARE(notes->rowCount(), 2);
    }

    void firstStartAsksForTheCompanyOnce()
    {
        TempStore t;
        int asked = 0;
        // Counts the calls, creates the company, then reopens the window's profile so that the new
        // row is read.
        TForm1::firstRunDriver() = [&](CompanyProfile &c) {
            ++asked;
            CompanyProfile::Identity id;
            id.chineseName = "光影冲印";
            CompanyProfile::create(t.store(), id);
            c.reopen();
        };
        typedLogin("A", "");
        {
            TForm1 w(t.store(), false);
            QVERIFY(w.startUp());
            // The block destroys the first window before a second one starts on the same store.
            // The second start finds the company and does not ask again.
            QCOMPARE(w.company().chineseName(), QString("光影冲印"));
        }
        TForm1 again(t.store(), false);
        QVERIFY(again.startUp());
        QCOMPARE(asked, 1);
    }

    void emptyDatabaseOpensWithEmptyTree()
    {
        TempStore t;
        typedLogin("A", "");
        TForm1 w(t.store(), false);
        QVERIFY(w.startUp());
        // Start-up still succeeds with no customers, giving an empty tree and no lines.
        QCOMPARE(w.customers()->tree()->topLevelItemCount(), 0);
        QCOMPARE(w.data().seledt_qry->rowCount(), 0);
    }

    // A file from before still holding shared note numbers: the manager is told once, at
    // start-up, which they are; other users are not troubled with it.
    void managerToldOfSharedNumbersAtStartUp_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("told");
        QTest::newRow("manager") << "A" << 1;
        QTest::newRow("operator") << "B" << 0;
    }
    void managerToldOfSharedNumbersAtStartUp()
    {
        QFETCH(QString, user);
        QFETCH(int, told);
        TempStore t;
        // Dropping the unique index lets two notes share a number, as in a file written before the
        // index existed.
        t->exec("drop index ux_shd_no");
        t->exec("insert into shd(送货单号,客户名称) values('2026120007','甲'),('2026120007','乙')");
        t.reopen();
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        typedLogin(user, "");
        TForm1 w(t.store(), false);
        QVERIFY(w.startUp());
        const QString notice = NoteStore::sharedNumbersNotice({"2026120007"});
        QVERIFY(notice.contains("2026120007"));
        // The notice is counted among every text shown, so it must appear once for the manager and
        // never for the operator.
        QCOMPARE(int(d.texts().count(notice)), told);
    }

    void operatorRefusedStatisticsButMayOpenUsers()
    {
        TempStore t;
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        typedLogin("B", "");
        TForm1 w(t.store(), false);
        QVERIFY(w.startUp());
        // The statistics button refuses the operator with a message, and its menu does not open.
        w.findChild<QPushButton *>("tjbb")->click();
        QCOMPARE(d.lastText(), QString("您没有权限使用此功能！"));
        QVERIFY(!w.statisticsMenu()->isVisible());
        // The user window for a non-manager: own row only, manager controls hidden.
        TepassForm *u = w.userForm();
        u->show();
        // The operator sees one row, their own, and the manager-only controls are hidden.
        QCOMPARE(u->grid()->rowCount(), 1);
        QCOMPARE(u->grid()->item(0, 0)->text(), QString("B"));
        QVERIFY(u->titleEdit()->isHidden());
        QVERIFY(u->permissionBox()->isHidden());
        QVERIFY(u->button("addbtn")->isHidden());
        QVERIFY(u->button("delbtn")->isHidden());
        // Enforced where carried out, not only by hiding.
        u->addUser();
        QCOMPARE(d.lastText(), QString("管理权限才能增加或删除用户!"));
        u->hide();
    }

    void systemMenuEntriesInOrder()
    {
        TempStore t;
        typedLogin("A", "");
        TForm1 w(t.store(), false);
        QVERIFY(w.startUp());
        QStringList entries;
        for (QAction *a : w.systemMenu()->actions())
            entries << (a->isSeparator() ? "-" : a->text());
        // Separators are listed as "-". Index 3 is 公司资料, after 帮助, a separator and 用户管理.
        QCOMPARE(entries, (QStringList{"帮助", "-", "用户管理", "公司资料", "产品资料", "数据备份", "数据恢复", "操作日志", "-", "计算器", "价税计算", "关于"}));
        QVERIFY(w.systemMenu()->actions().at(3)->isEnabled()); // 公司资料
        QStringList stats;
        for (QAction *a : w.statisticsMenu()->actions())
            stats << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(stats, (QStringList{"送货单统计", "送货对账单", "进货对账单", "-",
                                     "送货统计报表(客户、月份)", "送货统计报表(客户)",
                                     "送货统计报表(车牌、月份)", "送货统计报表(车牌)",
                                     "送货统计报表(业务员、月份)", "送货统计报表(业务员)",
                                     "送货统计报表(月份)", "-", "利润统计"}));
        // Every statistics entry is usable and has an object name.
        for (QAction *a : w.statisticsMenu()->actions())
            QVERIFY(a->isEnabled() && a->isVisible() && !a->objectName().isEmpty());
    }

    void managerSetsPasswordStoredAsHash()
    {
        TempStore t;
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        typedLogin("A", "");
        TForm1 w(t.store(), false);
        QVERIFY(w.startUp());
        TepassForm *u = w.userForm();
        u->show();
        QCOMPARE(u->grid()->rowCount(), 2);
        u->addUser();
        QTest::keyClicks(u->nameEdit(), "cw");
        QTest::keyClicks(u->passwordEdit(), "x1");
        u->permissionBox()->setCurrentText("财务");
        QVERIFY(u->saveUser());
        QCOMPARE(d.lastText(), QString("资料已保存!"));
        const QString stored = t->scalar("select 密码 from usertable where 用户='cw'").toString();
        // The password is stored as an argon2 hash, never as the text typed.
        QVERIFY(stored.startsWith("$argon2"));
        QCOMPARE(t->scalar("select 权限 from usertable where 用户='cw'").toString(), QString("财务"));
        u->hide();
        // The new user logs in with that password on the next start.
        CurrentUser::set({});
        // "CW" with " x1 " logs in as the user saved as "cw" with password "x1". The name is
        // matched regardless of case, and the blanks around the password are not held against it.
        typedLogin("CW", " x1 ");
        TForm1 w2(t.store(), false);
        QVERIFY(w2.startUp());
        QCOMPARE(CurrentUser::instance().Permission, QString("财务"));
    }

    void deliveryListFollowsTheCustomer()
    {
        TempStore t;
        QVERIFY(CompanyProfile::create(t.store(), {}));
        {
            CompanyProfile company(t.store());
            // With this setting the products offered follow the current customer: P1 (12寸) for 影楼,
            // P2 (8寸) for 其他.
            company.setValue("是否按客户选择", 1);
            company.save();
        }
        CustomerTree tree(t.store());
        const qint64 a = tree.add(0, "影楼");
        const qint64 b = tree.add(0, "其他");
        t->exec("insert into sp(商品编号,名称,规格型号) values('P1','影楼','12寸'),('P2','其他','8寸')");
        typedLogin("A", "");
        TForm1 w(t.store(), false);
        w.show();
        QVERIFY(w.startUp());
        DeliveryListView *list = w.deliveryList();
        QVERIFY(w.deliveryPage()->isAncestorOf(list));
        QCOMPARE(w.customers()->currentPsid(), a);
        QCOMPARE(list->grid()->pickList("规格型号"), QStringList{"12寸"});

        // Enter in the header's last box leads to the entry box.
        QApplication::setActiveWindow(&w);
        // The window must be active for the focus checks that follow.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.header()->box("备注")->setFocus();
        QTest::keyClick(w.header()->box("备注"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), list->entryBox());

        list->entryBox()->setText("P1");
        // Entering code P1 adds a line for 影楼, stored with that customer's psid.
        list->runEntry();
        QCOMPARE(w.data().seledt_qry->rowCount(), 1);
        QCOMPARE(t->scalar("select psid from cust_sp where 客户名称='影楼'").toLongLong(), a);

        w.customers()->tree()->setCurrentItem(w.customers()->findItem(b));
        QCOMPARE(w.data().seledt_qry->rowCount(), 0);
        // Switching to 其他 empties the lines and changes the pick list. With no lines, the amount
        // reads as zero in words.
        QCOMPARE(list->grid()->pickList("规格型号"), QStringList{"8寸"});
        QCOMPARE(list->amountBox()->text(), QString("人民币零圆整"));
    }

    void storedColumnSwitchesShowInBothLineGrids()
    {
        TempStore t;
        CustomerTree tree(t.store());
        tree.add(0, "影楼");
        // A zero in setlm hides 散数 and 备注 in both the delivery grid and the records grid. Other
        // columns stay visible.
        t->exec("update setlm set 散数=0, 备注=0");
        typedLogin("A", "");
        TForm1 w(t.store(), false);
        w.show();
        QVERIFY(w.startUp());
        for (DataGrid *grid : {w.deliveryList()->grid(), w.recordsPage()->linesGrid()}) {
            QVERIFY2(!grid->isColumnVisible("散数"), qPrintable(grid->objectName()));
            QVERIFY(!grid->isColumnVisible("备注"));
            QVERIFY(grid->isColumnVisible("金额"));
            QVERIFY(grid->isColumnVisible("税率"));
        }
    }

    void closingPostsPendingListEdit()
    {
        TempStore t;
        CustomerTree tree(t.store());
        const qint64 a = tree.add(0, "影楼");
        t->exec("insert into cust_sp(psid,客户名称,数量) values(:p,'影楼',1)", {{"p", a}});
        typedLogin("A", "");
        {
            TForm1 w(t.store(), false);
            QVERIFY(w.startUp());
            w.data().seledt_qry->setValue("数量", 5.0);
            w.close();
        }
        // The edit made through the data set is written to the table when the window closes,
        // before it is destroyed.
        QCOMPARE(t->scalar("select 数量 from cust_sp").toDouble(), 5.0);
    }

    void codeBoxesTypeWithoutTheInputMethod()
    {
        TempStore t;
        TForm1 w(t.store(), false);
        QLineEdit *number = w.header()->numberBox();
        QVERIFY(!number->testAttribute(Qt::WA_InputMethodEnabled));
        // The note number accepts at most 50 characters.
        QCOMPARE(number->maxLength(), 50);
        QVERIFY(!w.deliveryList()->entryBox()->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(!w.header()->findChild<QLineEdit *>("ycje")->testAttribute(Qt::WA_InputMethodEnabled));
        // Names and remarks keep it, within their columns' lengths.
        auto *name = w.header()->findChild<QLineEdit *>("custname");
        QVERIFY(name->testAttribute(Qt::WA_InputMethodEnabled));
        // The customer name keeps the input method and accepts up to 250 characters.
        QCOMPARE(name->maxLength(), 250);
        QVERIFY(w.header()->findChild<QLineEdit *>("bz")->testAttribute(Qt::WA_InputMethodEnabled));
    }

    void windowStatusBarAndDialogsShareOneFace()
    {
        const QFont saved = QApplication::font();
        // Maps the designed font names to an installed face. The window, message boxes, the login
        // window and each status-bar label must then resolve to the same family.
        installFontSubstitutes();
        TempStore t;
        TForm1 w(t.store(), false);
        QMessageBox box;
        const QString song = "Noto Serif CJK SC";
        QCOMPARE(QFontInfo(w.font()).family(), song);
        QCOMPARE(QFontInfo(QFont("宋体")).family(), song);
        QCOMPARE(QFontInfo(box.font()).family(), song);
        QCOMPARE(QFontInfo(w.loginForm()->font()).family(), song);
        const QList<QLabel *> status = w.statusBar()->findChildren<QLabel *>();
        QVERIFY(!status.isEmpty());
        for (QLabel *l : status)
            QCOMPARE(QFontInfo(l->font()).family(), song);
        // The application font is global, so it is restored for the tests that follow.
        QApplication::setFont(saved);
    }

    void closingWithAnEditThatCannotBeWrittenAsks_data()
    {
        QTest::addColumn<bool>("giveUp");
        QTest::newRow("yes quits") << true;
        QTest::newRow("no stays") << false;
    }
    void closingWithAnEditThatCannotBeWrittenAsks()
    {
        QFETCH(bool, giveUp);
        TempStore t;
        CustomerTree tree(t.store());
        const qint64 a = tree.add(0, "影楼");
        t->exec("insert into cust_sp(psid,客户名称,数量) values(:p,'影楼',1)", {{"p", a}});
        typedLogin("A", "");
        TForm1 w(t.store(), false);
        QVERIFY(w.startUp());
        w.show();
        w.data().seledt_qry->setValue("数量", 5.0);
        // The line is deleted behind the data set's back, so writing the pending edit on close
        // fails.
        t->exec("delete from cust_sp"); // another user removed the line meanwhile
        ScriptedDialogs d;
        // Dialogs are scripted only from here on, so only the messages of closing are counted.
        ScopedDialogs scope(&d);
        // The answer to the question asked after the error: Yes gives up the edit and quits, No
        // keeps the window open.
        d.answers = {giveUp ? DlgResult::Yes : DlgResult::No};
        QCOMPARE(w.close(), giveUp);
        QCOMPARE(w.isVisible(), !giveUp);
        QCOMPARE(d.shown.size(), 2);
        QCOMPARE(d.shown[0].caption, QString("错误提示"));
        // First the error of the failed write, then the question with Yes and No buttons.
        QCOMPARE(d.shown[1].text, QString("是否放弃修改并退出?"));
        QCOMPARE(d.shown[1].buttons, DlgButtons::YesNo);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
