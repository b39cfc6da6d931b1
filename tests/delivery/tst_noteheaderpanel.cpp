/*
 * Tests the delivery note header over one customer, 金色影楼, and one older note, 'old', whose plate
 * 粤B2 feeds the drop-down. Page opens MainData, selects the customer, and lays the panel above a
 * line edit named entry that the panel is given as its entry box, so focus can leave the header.
 * Box edits are written to the customer row when focus leaves the box. IssueNote takes the data,
 * the panel and a numbering whose clock is fixed and whose display writes into the panel's number
 * box. Dialogs and the current user are installed before each test and removed after it.
 */
#include "core/maindata.h"
#include "core/amounttext.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "delivery/issuecommand.h"
#include "delivery/noteheaderpanel.h"
#include "settings/companyprofile.h"
#include "testsupport.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// The header on a window with a stand-in for the product entry box, over one customer.
struct Page {
    TempStore t;
    MainData data{t.store()};
    QWidget window;
    NoteHeaderPanel *panel;
    QLineEdit *entry;
    DocumentNumbering numbering{t.store()};
    qint64 psid = 0;

    Page()
    {
        // Plate 粤A1 and prepaid 50 are what the boxes must show; the 'old' note supplies the one
        // past plate offered by the drop-down.
        t->exec("insert into cust(fatherId,客户名称,送货车牌,预存金额) values(0,'金色影楼','粤A1',50)");
        psid = t->lastInsertId();
        t->exec("insert into shd(送货单号,送货车牌,业务员) values('old','粤B2','小李')");
        data.openAll();
        data.selectCustomer(psid);
        // The panel and the entry box take their parent from the layout on window, which then owns
        // them.
        panel = new NoteHeaderPanel(data);
        entry = new QLineEdit;
        entry->setObjectName("entry");
        panel->setEntryBox(entry);
        auto *v = new QVBoxLayout(&window);
        v->addWidget(panel);
        v->addWidget(entry);
        // The numbering gets its mode, a fixed clock and a display that pushes each shown number
        // into the panel, so the issued numbers are predictable.
        numbering.setModeSource([] { return CompanyProfile::monthlyMode(); });
        numbering.setClock([] { return QDate(2010, 3, 7); });
        numbering.setDisplay([this](const QString &n) { panel->setNumber(n); });
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QLineEdit *box(const char *objectName)
    {
        return panel->findChild<QLineEdit *>(QString::fromUtf8(objectName));
    }
    QVariant stored(const QString &column)
    {
        return t->scalar(QString("select \"%1\" from cust where psid=:p").arg(column),
                         {{"p", psid}});
    }
    void type(QLineEdit *b, const QString &text)
    {
        b->setFocus();
        // selectAll makes the text sent next replace the box content.
        b->selectAll();
        // Typed as one key press carrying the text: the test keyboard sends only Latin-1.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(b, &press);
    }
};

} // namespace

class TestNoteHeaderPanel : public QObject {
    Q_OBJECT
private slots:
    // Every test gets the scripted dialogs and an admin user; cleanup uninstalls the dialogs and
    // empties both the record and the queued answers, so no test sees another's dialogs.
    void init()
    {
        Dialogs::install(&m_dialogs);
        CurrentUser::set({"管理员", "admin", "管理"});
    }
    void cleanup()
    {
        Dialogs::install(nullptr);
        m_dialogs.clear();
        m_dialogs.answers.clear();
    }

    void boxesShowAndWriteTheCustomerRow()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QCOMPARE(p.box("custname")->text(), QString("金色影楼"));
        QCOMPARE(p.box("shcp")->text(), QString("粤A1"));
        QCOMPARE(p.box("ycje")->text(), QString("50"));
        QCOMPARE(p.box("ycje")->font().pixelSize(), 20);
        QCOMPARE(p.box("lxdh")->accessibleName(), QString("联系电话："));

        p.type(p.box("shdz"), "中山路1号");
        QVERIFY(p.stored("送货地址").isNull()); // written when the box is left
        p.entry->setFocus();
        QCOMPARE(p.stored("送货地址").toString(), QString("中山路1号"));

        p.type(p.box("ycje"), "80.5");
        p.entry->setFocus();
        QCOMPARE(p.stored("预存金额").toDouble(), 80.5);
    }

    void prepaidThatIsNoNumberStaysVisible()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        // A prepaid text that is not a number stays in the box and in the header, but the stored
        // value stays 50.
        p.type(p.box("ycje"), "8o");
        p.entry->setFocus();
        QCOMPARE(p.box("ycje")->text(), QString("8o"));
        QCOMPARE(p.stored("预存金额").toDouble(), 50.0);
        QCOMPARE(p.panel->header().prepaid, QString("8o"));
    }

    void enterFollowsTheChain()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        // Return moves focus box by box in this order and, from the last header box, into the
        // entry box.
        const QStringList chain = {"shdno", "khno", "custname", "shdz", "lxdh", "kpdate",
                                   "shcp",  "kdr",  "fhedit",   "skfs", "ywy",  "bz", "entry"};
        p.box("shdno")->setFocus();
        for (int i = 1; i < chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), chain[i]);
        }
    }

    void pickerWritesTheDateText()
    {
        Page p;
        // After two picks the date box follows the latest one, and setDate on the panel writes the
        // same text format.
        p.panel->datePicker()->setDate(QDate(2010, 3, 7));
        p.panel->datePicker()->setDate(QDate(2011, 12, 1));
        QCOMPARE(p.panel->dateBox()->text(), QString("2011年12月01日"));
        p.panel->setDate(QDate(2012, 1, 2));
        QCOMPARE(p.panel->dateBox()->text(), QString("2012年01月02日"));
    }

    void dropDownOffersPastValues()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        auto *button = p.panel->findChild<QToolButton *>("cpbtn");
        QVERIFY(button);
        auto *menu = p.panel->findChild<QMenu *>("cpbtn_list");
        QVERIFY(menu);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        // The menu opens aligned to the button: its right edge does not pass the button's right
        // edge.
        QVERIFY(menu->geometry().right() <= button->mapToGlobal(QPoint(button->width(), 0)).x());
        QStringList offered;
        for (QAction *a : menu->actions())
            offered << a->text();
        QCOMPARE(offered, QStringList{"粤B2"});
        menu->hide(); // the menu closes before it delivers the choice
        menu->actions().first()->trigger();
        QCOMPARE(p.box("shcp")->text(), QString("粤B2"));
        QCOMPARE(p.stored("送货车牌").toString(), QString("粤B2"));
    }

    void issueWithoutPrinting()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        p.t->exec("insert into cust_sp(psid,客户名称,数量,金额) values(:p,'金色影楼',0,10)",
                  {{"p", p.psid}});
        // Nothing to deliver yet.
        p.panel->setNumber("2010030001");
        // With only a line of 数量 0, the issue refuses, shows a message and stores no note.
        QVERIFY(!IssueNote(p.data, *p.panel, p.numbering, {}));
        QCOMPARE(m_dialogs.lastText(), QString("送货数量不能为零!"));
        QCOMPARE(p.t->scalar("select count(*) from shd where 送货单号<>'old'").toInt(), 0);

        p.t->exec("insert into cust_sp(psid,客户名称,数量,金额) values(:p,'金色影楼',2,30)",
                  {{"p", p.psid}});
        // The query behind the selection is reopened so that it sees the second line.
        p.data.seledt_qry->reopen();
        p.numbering.ShowNextNumber();
        p.panel->setDate(QDate(2010, 3, 7));
        // The first number under the fixed clock is 2010030001; after a successful issue the box
        // moves on to 2010030002.
        QCOMPARE(p.panel->numberBox()->text(), QString("2010030001"));
        QVERIFY(IssueNote(p.data, *p.panel, p.numbering, {}));
        QCOMPARE(m_dialogs.lastText(), QString("送货单已经保存!"));
        QCOMPARE(p.panel->numberBox()->text(), QString("2010030002"));
        // 总金额 is 40, the 10 + 30 of both lines, the zero-quantity line included; the note is
        // stored unprinted and shdTqry now holds the old note and this one.
        QCOMPARE(p.t->scalar("select 总金额 from shd where 送货单号='2010030001'").toDouble(),
                 40.0);
        QCOMPARE(p.t->scalar("select 状态 from shd where 送货单号='2010030001'").toString(),
                 QString("未打印"));
        QCOMPARE(p.data.shdTqry->rowCount(), 2);

        // A failure keeps the number the note was to have and shows the engine's message.
        p.t->exec("create trigger t before insert on shdsp begin select raise(abort,'boom'); end");
        QVERIFY(!IssueNote(p.data, *p.panel, p.numbering, {}));
        QVERIFY(m_dialogs.lastText().contains("boom"));
        QCOMPARE(p.panel->numberBox()->text(), QString("2010030002"));
        QCOMPARE(p.t->scalar("select count(*) from shd").toInt(), 2);
        QCOMPARE(p.t->scalar("select 送货单号 from djno").toInt(), 2);
    }

private:
    // Shared by all tests of this class; cleanup empties it after each one.
    ScriptedDialogs m_dialogs;
};

QTEST_MAIN(TestNoteHeaderPanel)
#include "tst_noteheaderpanel.moc"
