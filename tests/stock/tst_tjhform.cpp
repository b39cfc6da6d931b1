/*
 * Exercises the purchase note window TJhForm end to end: new notes and their numbers, scanning
 * codes into lines, typing quantities, posting, copying, deleting and browsing. A Fixture seeds
 * products and one stored note and fixes the clock. It also installs a picker that counts calls
 * and fills the current line with X2, then shows the form so grid cells have real geometry. Tests
 * press buttons by caption and type into boxes. They then read back the form's widgets, its
 * DataSets and the store, with dialog texts captured by ScriptedDialogs.
 */
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "stock/tjhform.h"
#include "testsupport.h"
#include "widgets/datagrid.h"
#include "widgets/griddelegate.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Fed to the form's clock, so new note numbers fall in month 202612 and dates read 2026-12-12.
const QDate kToday(2026, 12, 12);

// Types text as keystrokes, Chinese included.
void typeText(QWidget *w, const QString &text) {
    // Each character is sent with key 0 and the character as event text, so characters without a
    // Qt::Key still arrive as typed input.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

struct Fixture {
    TempStore t;
    ScriptedDialogs d;
    ScopedDialogs scope{&d};
    std::unique_ptr<TJhForm> form;
    int picks = 0;

    Fixture() {
        CurrentUser::set({"王五", "W", "操作"});
        // P1 has price 12.5, stock 10 and the code SJXC for typed lookups. X1 and X2 start at
        // stock 0, so after posting their stock equals the posted quantity.
        t->exec("insert into sp(编号,商品编号,名称,单位,进价,折扣,库存,拼音码) values"
                "(1,'P1','水晶相册','本',12.5,80,10,'SJXC'),"
                "(2,'X1','相纸A','包',5,NULL,0,'XZA'),"
                "(3,'X2','相纸B','包',6,NULL,0,'XZB')");
        // One stored note JH2026110007 holding four X1, used for copying, browsing and the
        // duplicate-number check.
        t->exec("insert into purm(单据编号,日期,供应商,仓库名称,工号) values"
                "('JH2026110007','2026-11-02','纸业公司','一号仓','A')");
        t->exec("insert into purd(单据编号,商品编号,名称,数量,进价,金额) values"
                "('JH2026110007','X1','相纸A',4,5,20)");
        form = std::make_unique<TJhForm>(t.store());
        form->setClock([] { return kToday; });
        // Counts calls, makes sure there is a current row and puts X2 at price 6 into it;
        // returning true reports an accepted pick.
        form->setPicker([this](DataSet &target) {
            ++picks;
            target.open();
            if (target.currentRow() < 0)
                target.append();
            target.setValue("商品编号", "X2");
            target.setValue("进价", 6);
            return true;
        });
        form->resize(1300, 800);
        form->show();
        // Waiting for the window makes visualRect return real cell positions for the mouse clicks.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // Clears the user so the next test starts without one.
    ~Fixture() { CurrentUser::set({}); }

    void click(const QString &caption) { QTest::mouseClick(form->button(caption), Qt::LeftButton); }
    // Focus, typed text and Return, the same input a scanner sends.
    void scan(const QString &code) {
        form->entryEdit()->setFocus();
        typeText(form->entryEdit(), code);
        QTest::keyClick(form->entryEdit(), Qt::Key_Return);
    }
    double stock(const QString &code) {
        return t->scalar("select 库存 from sp where 商品编号=:c", {{"c", code}}).toDouble();
    }
    QString lineCodes() {
        QStringList out;
        DataSet *l = form->lines();
        for (int i = 0; i < l->rowCount(); ++i)
            out << l->valueAt(i, "商品编号").toString() + "x" + l->valueAt(i, "数量").toString();
        return out.join(' ');
    }
};

} // namespace

class TestTJhForm : public QObject {
    Q_OBJECT
private slots:
    void newNoteTakesNumberUserAndDate() {
        Fixture f;
        // The counter was last used in month 202611. Today's month differs, so the new note
        // restarts at 0001 as JH2026120001.
        f.t->exec("update djno set 进仓单日期='202611', 进仓单号=7");
        f.click("增加 &A");
        QCOMPARE(f.form->tabs()->currentIndex(), 0);
        QCOMPARE(f.form->numberEdit()->text(), QString("JH2026120001"));
        QVERIFY(f.form->numberEdit()->hasFocus());
        QCOMPARE(f.form->operatorEdit()->text(), QString("王五"));
        QCOMPARE(f.form->dateEdit()->text(), QString("2026-12-12"));
        QVERIFY(f.form->stateEdit()->text().isEmpty());
        // The head is written on the way into the entry box.
        f.form->supplierBox()->lineEdit()->setFocus();
        typeText(f.form->supplierBox()->lineEdit(), "相纸供应商");
        f.scan("P1");
        // 工号 receives the operator's name, and the date is today's.
        const SqlRows head = f.t->select("select * from purm where 单据编号='JH2026120001'");
        QCOMPARE(head.value(0, "供应商").toString(), QString("相纸供应商"));
        QCOMPARE(head.value(0, "工号").toString(), QString("王五"));
        QCOMPARE(head.value(0, "日期").toString(), QString("2026-12-12"));
        // The next note continues the month.
        f.click("增加 &A");
        QCOMPARE(f.form->numberEdit()->text(), QString("JH2026120002"));
    }

    void scanningCodesFillsTheNote() {
        Fixture f;
        f.click("增加 &A");
        // P1 by code and again by 'sjxc', its lookup code in another case, merge into one line of
        // 2. FREE-1 matches no product and gets its own line of 1. The amounts are 2 × 12.5 = 25,
        // and FREE-1 adds nothing.
        f.scan("P1");
        f.scan("sjxc");
        f.scan("FREE-1");
        QCOMPARE(f.lineCodes(), QString("P1x2 FREE-1x1"));
        QVERIFY(f.form->entryEdit()->text().isEmpty());
        QVERIFY(f.form->entryEdit()->hasFocus());
        QCOMPARE(f.form->linesGrid()->footerSum("数量"), 3.0);
        QCOMPARE(f.form->linesGrid()->footerSum("金额"), 25.0);
        // Several products: the catalogue opens, the pick goes into the current line and the
        // entry box keeps the text.
        f.scan("相纸");
        // '相纸' fits both X1 and X2, so the picker is called exactly once.
        QCOMPARE(f.picks, 1);
        QCOMPARE(f.form->entryEdit()->text(), QString("相纸"));
        QCOMPARE(f.form->lines()->text("商品编号"), QString("X2"));
        // The amount follows the picked price: quantity × 6.
        QCOMPARE(f.form->lines()->number("金额"), f.form->lines()->number("数量") * 6);
    }

    void typingQuantityKeepsAmount() {
        Fixture f;
        f.click("增加 &A");
        f.scan("P1");
        f.form->lines()->first();
        DataGrid *grid = f.form->linesGrid();
        grid->setFocus();
        grid->setCurrentField("数量");
        // Typing 4 gives 4 × 12.5 = 50. A 折扣 of 0 then brings the amount to 0, and saving stores
        // that 0.
        QTest::keyClicks(grid->view(), "4");
        // Return goes to whichever editor the typing opened.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.form->lines()->number("数量"), 4.0);
        QCOMPARE(f.form->lines()->number("金额"), 50.0);
        grid->setCurrentField("折扣");
        QTest::keyClicks(grid->view(), "0");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.form->lines()->number("金额"), 0.0);
        f.click("保存 &S");
        QCOMPARE(f.d.lastText(), QString("进货资料已经保存！"));
        QCOMPARE(f.t->scalar("select 金额 from purd where 商品编号='P1'").toDouble(), 0.0);
    }

    void postingLocksTheNoteAndRefusesChanges() {
        Fixture f;
        f.click("增加 &A");
        f.scan("P1");
        // Two scans of P1 make one line of 2, and posting adds it to the stock of 10, giving 12.
        f.scan("P1");
        f.click("过账 &U");
        QCOMPARE(f.d.lastText(), QString("进货单货品已经过账!"));
        QCOMPARE(f.stock("P1"), 12.0);
        QCOMPARE(f.form->stateEdit()->text(), QString("已过账"));
        // A posted note disables the head panel, makes the grid read-only and turns its first
        // column into a plain editor.
        QVERIFY(!f.form->headPanel()->isEnabled());
        QVERIFY(f.form->linesGrid()->isReadOnly());
        QCOMPARE(f.form->linesGrid()->columns().first().editor, GridColumn::Editor::Plain);

        // Each later action on the posted note is refused in turn: posting again, deleting the
        // note, scanning, and the line menu's third entry. That entry asks first and still refuses
        // after Yes. OK-only messages carry the caption 信息.
        f.d.clear();
        f.click("过账 &U");
        f.click("删除 &D");
        f.scan("P1");
        f.d.answers = {DlgResult::Yes};
        f.form->linesMenu()->actions().at(2)->trigger();
        QCOMPARE(f.d.texts(),
                 QStringList({"此进货单已经过账,不能再过账!", "进货单已过账，不能删除！",
                              "进货单已经过账，不能再增加商品!", "您确定要删除这笔进货记录吗?",
                              "进货货品已经过账,不能删除!"}));
        for (const auto &s : f.d.shown)
            if (s.buttons == DlgButtons::Ok)
                QCOMPARE(s.caption, QString("信息"));
        QCOMPARE(f.stock("P1"), 12.0);
        QCOMPARE(f.lineCodes(), QString("P1x2"));
        // The first menu entry adds no line to a posted note.
        f.form->linesMenu()->actions().at(0)->trigger();
        QCOMPARE(f.form->lines()->rowCount(), 1);
    }

    void copyGivesOpenNoteAndDeleteRemovesIt() {
        Fixture f;
        f.form->heads()->locate("单据编号", "JH2026110007");
        // Posting the stored note raises X1 from 0 to 4.
        f.click("过账 &U");
        QCOMPARE(f.stock("X1"), 4.0);
        // The copy takes a fresh number and today's date, keeps the supplier and lines, and starts
        // unposted, so the head is editable.
        f.click("复制 &C");
        QCOMPARE(f.d.lastText(), QString("进货单资料已复制"));
        QCOMPARE(f.form->numberEdit()->text(), QString("JH2026120001"));
        QCOMPARE(f.form->dateEdit()->text(), QString("2026-12-12"));
        QCOMPARE(f.form->supplierBox()->currentText(), QString("纸业公司"));
        QVERIFY(f.form->headPanel()->isEnabled());
        QCOMPARE(f.lineCodes(), QString("X1x4"));

        // Answering No keeps both heads. Yes removes the copy and its line, leaving only the
        // stored note's single line.
        f.d.answers = {DlgResult::No};
        f.click("删除 &D");
        QCOMPARE(f.d.lastText(), QString("您确定要删除这笔进货单吗?"));
        QCOMPARE(f.t->scalar("select count(*) from purm").toInt(), 2);
        f.d.answers = {DlgResult::Yes};
        f.click("删除 &D");
        QCOMPARE(f.t->scalar("select count(*) from purm").toInt(), 1);
        QCOMPARE(f.t->scalar("select count(*) from purd").toInt(), 1);
    }

    void ellipsisPicksIntoTheLineUntilPosted() {
        Fixture f;
        f.click("增加 &A");
        f.form->linesMenu()->actions().at(0)->trigger(); // "增加 &A": an empty line
        QCOMPARE(f.form->lines()->state(), DataSet::State::Insert);
        QTableView *view = f.form->linesGrid()->view();
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        // Clicks the first cell's button area, as GridDelegate places it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          GridDelegate::buttonRect(cell).center());
        // The picker opens once the view is done with the click.
        QTRY_COMPARE(f.picks, 1);
        QCOMPARE(f.form->lines()->text("商品编号"), QString("X2"));
        f.click("保存 &S");
        QCOMPARE(f.t->scalar("select 单据编号 from purd where 商品编号='X2'").toString(),
                 f.form->numberEdit()->text());
        f.click("过账 &U");
        QCOMPARE(f.stock("X2"), 0.0); // an empty quantity adds nothing
        // After posting, a click on the same spot must not open the picker. The short wait gives a
        // delayed open its chance, and picks must stay at 1.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          GridDelegate::buttonRect(cell).center());
        QTest::qWait(50);
        QCOMPARE(f.picks, 1);
    }

    void newNoteRefusesAStoredNumber() {
        Fixture f;
        f.click("增加 &A");
        f.form->numberEdit()->setFocus();
        f.form->numberEdit()->selectAll();
        // Types the stored note's number over the selected one.
        QTest::keyClicks(f.form->numberEdit(), "JH2026110007");
        // The scan is refused with a message naming the number. The code stays in the entry box
        // and nothing is written.
        f.scan("P1");
        QVERIFY(f.d.lastText().contains("JH2026110007"));
        QCOMPARE(f.form->entryEdit()->text(), QString("P1"));
        QCOMPARE(f.t->scalar("select count(*) from purm").toInt(), 1);
        QCOMPARE(f.t->scalar("select count(*) from purd").toInt(), 1);
        f.form->numberEdit()->setFocus();
        // Backspace and 9 turn the last digit 7 into 9, giving JH2026110009. Return in the entry
        // box then retries the kept P1.
        QTest::keyClick(f.form->numberEdit(), Qt::Key_Backspace);
        QTest::keyClicks(f.form->numberEdit(), "9");
        f.form->entryEdit()->setFocus();
        QTest::keyClick(f.form->entryEdit(), Qt::Key_Return);
        QCOMPARE(f.lineCodes(), QString("P1x1"));
        QCOMPARE(f.t->scalar("select 单据编号 from purd where 商品编号='P1'").toString(),
                 QString("JH2026110009"));
    }

    void browseSearchAndDoubleClick() {
        Fixture f;
        f.click("增加 &A");
        f.scan("P1");
        f.form->tabs()->setCurrentIndex(1);
        // '纸业' matches only the stored note, since the new note was written with no supplier. The
        // lines follow the current head, so they show X1x4.
        typeText(f.form->searchEdit(), "纸业");
        QCOMPARE(f.form->heads()->rowCount(), 1);
        QCOMPARE(f.lineCodes(), QString("X1x4"));
        f.form->searchEdit()->clear();
        // '2026-12' matches the new note by its date.
        QTest::keyClicks(f.form->searchEdit(), "2026-12");
        QCOMPARE(f.form->heads()->rowCount(), 1);
        QTableView *view = f.form->headsGrid()->view();
        const QRect r = view->visualRect(view->model()->index(0, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        // The click selects the row and the double-click opens it on the first tab with its lines.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(f.form->tabs()->currentIndex(), 0);
        QCOMPARE(f.form->numberEdit()->text(), QString("JH2026120001"));
        QCOMPARE(f.lineCodes(), QString("P1x1"));
    }
};

QTEST_MAIN(TestTJhForm)
#include "tst_tjhform.moc"
