/*
 * Tests for NoteStatus, which changes the status of the note selected in a master list, deletes
 * notes and corrects note lines while keeping the stored 总金额 and 大写金额 in step. Each test builds a
 * Notes fixture that holds a temporary store, scripted dialogs and two linked DataSets, then calls
 * apply, beginLineCorrection, linesLeft, addLine or removeLine. The tests then check the rows left
 * in shd and shdsp, the dialogs recorded, and the state of the DataSets. Refusals depend on the
 * current user's permission and on the note's status, and every total is rounded to cents with
 * ties going to the even cent.
 */
#include "core/amounttext.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "delivery/notestatus.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;
using Entry = NoteStatus::Entry;

// Registers Entry with Qt's meta-type system so that QTest::addColumn<Entry> and QFETCH can carry
// it in data rows.
Q_DECLARE_METATYPE(zentavo::NoteStatus::Entry)

namespace {

// Two stored notes with lines; the unprinted one is selected.
struct Notes {
    // Declared first because the DataSets below take its store, and members are built in
    // declaration order.
    TempStore t;
    ScriptedDialogs dialogs;
    // Installs the scripted dialogs for the fixture's lifetime, so NoteStatus's messages land in
    // dialogs.shown and its questions take dialogs.answers.
    ScopedDialogs scoped{&dialogs};
    // Newest date first, so 2010030002 (2010-03-07) is row 0 and 2010030001 (2010-03-06) is row 1.
    DataSet notes{t.store(), "select * from shd order by 日期 desc,送货单号 desc"};
    // The :送货单号 parameter is filled from notes once the constructor makes lines its detail.
    DataSet lines{t.store(), "select * from shdsp where 送货单号=:送货单号 order by id "};
    NoteStatus status{notes, lines};

    // The permission defaults to 管理, which the table below allows every status change.
    Notes(const QString &permission = "管理")
    {
        // The fields are name, login and permission; sign-back records the name, 王经理.
        CurrentUser::set({"王经理", "wang", permission});
        addNote("2010030002", "2010-03-07", "未打印", {10, 0.125});
        addNote("2010030001", "2010-03-06", "已打印", {50});
        notes.setFetchOnDemand("总金额"); // as the main window's list
        lines.setMaster(&notes);
        notes.open();
        // A fixed clock makes the sign-back time exactly 2010-03-08 10:20:30.
        status.setClock([] { return QDateTime(QDate(2010, 3, 8), QTime(10, 20, 30)); });
    }
    void addNote(const QString &no, const QString &iso, const QString &state,
                 const QList<double> &amounts)
    {
        // The sum is stored unrounded, so note 2010030002 starts with 总金额 10.125 until NoteStatus
        // rewrites it.
        double sum = 0;
        for (double a : amounts)
            sum += a;
        t->exec("insert into shd(送货单号,日期,日期2,客户名称,状态,总金额) "
                "values(:no,:rq,:rq,'金色影楼',:zt,:je)",
                {{"no", no}, {"rq", iso}, {"zt", state}, {"je", sum}});
        int id = 0;
        for (double a : amounts)
            t->exec("insert into shdsp(id,送货单号,客户名称,名称,数量,金额) "
                    "values(:id,:no,'金色影楼','相册',2,:je)",
                    {{"id", ++id}, {"no", no}, {"je", a}});
    }
    QVariant stored(const QString &no, const QString &column)
    {
        // The column name is quoted as an identifier; the deletion tests take an invalid result to
        // mean the head row is gone.
        return t->scalar(QString("select \"%1\" from shd where 送货单号=:no").arg(column),
                         {{"no", no}});
    }
    qint64 lineCount(const QString &no)
    {
        return t->scalar("select count(*) from shdsp where 送货单号=:no", {{"no", no}})
            .toLongLong();
    }
    // Makes this note current in notes; lines follows it through the master link.
    void select(const QString &no) { QVERIFY(notes.locate("送货单号", no)); }
};

} // namespace

class TestNoteStatus : public QObject {
    Q_OBJECT
private slots:
    // Builds six entries times three permissions, 18 rows, each with the refusal text expected, or
    // an empty string.
    void permissionTable_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        const QString unprinted = "管理权限才能将送货单改为未打印状态,!";
        const QString printed = "管理权限才能将送货单改为已打印状态,!";
        const QString posted = "管理或财务权限才能将送货单改为已过账状态,!";
        const QString paid = "管理或财务权限才能将送货单改为已收款状态,!";
        const QString voided = "管理权限才能将送货单改为已作废状态,!";
        // Reading across: 管理 may set every status, 财务 is refused 未打印, 已打印 and 已作废, and 操作 may only
        // sign back.
        const struct {
            Entry e;
            const char *name;
            QString manager, finance, operation;
        } table[] = {
            {Entry::Unprinted, "未打印", "", unprinted, unprinted},
            {Entry::Printed, "已打印", "", printed, printed},
            {Entry::SignedBack, "已签回", "", "", ""},
            {Entry::Posted, "已过账", "", "", posted},
            {Entry::Paid, "已收款", "", "", paid},
            {Entry::Void, "已作废", "", voided, voided},
        };
        for (const auto &r : table) {
            QTest::addRow("%s 管理", r.name) << r.e << "管理" << r.manager;
            QTest::addRow("%s 财务", r.name) << r.e << "财务" << r.finance;
            QTest::addRow("%s 操作", r.name) << r.e << "操作" << r.operation;
        }
    }
    void permissionTable()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, permission);
        QFETCH(QString, refusal);
        Notes n(permission);
        // Printed notes can still change status, so only permission decides the outcome here.
        n.select("2010030001"); // 已打印, the second row
        const int row = n.notes.currentRow();
        // apply returns true only when the status was stored.
        const bool changed = n.status.apply(entry);
        QCOMPARE(changed, refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QCOMPARE(n.dialogs.shown.size(), 1);
            QCOMPARE(n.dialogs.shown[0].text, refusal);
            QCOMPARE(n.dialogs.shown[0].caption, QString("信息"));
            QCOMPARE(n.dialogs.shown[0].icon, DlgIcon::Warning);
            // A refused change leaves the stored status untouched.
            QCOMPARE(n.stored("2010030001", "状态").toString(), QString("已打印"));
            return;
        }
        QVERIFY(n.dialogs.shown.isEmpty());
        QCOMPARE(n.stored("2010030001", "状态").toString(), NoteStatus::statusOf(entry));
        // The row stays where it was, showing the new status.
        QCOMPARE(n.notes.currentRow(), row);
        QCOMPARE(n.notes.text("状态"), NoteStatus::statusOf(entry));
        QCOMPARE(n.notes.state(), DataSet::State::Browse);
        // Only sign-back writes 签回人员 and 签回时间, using the user's name and the fixed clock.
        const bool signedBack = entry == Entry::SignedBack;
        QCOMPARE(n.stored("2010030001", "签回人员").toString(),
                 signedBack ? QString("王经理") : QString());
        QCOMPARE(n.stored("2010030001", "签回时间").toString(),
                 signedBack ? QString("2010-03-08 10:20:30") : QString());
        // The other note is untouched.
        QCOMPARE(n.stored("2010030002", "状态").toString(), QString("未打印"));
    }

    // Shows that a voided note can be signed back and that a second sign-back replaces both the
    // person and the time.
    void signingBackTwiceOverwrites()
    {
        Notes n("操作");
        // Unlike select, this locate is not checked.
        n.notes.locate("送货单号", "2010030001");
        n.status.apply(Entry::Void); // refused for 操作
        // Switches to 管理 so that the void goes through.
        CurrentUser::set({"王经理", "wang", "管理"});
        QVERIFY(n.status.apply(Entry::Void));
        CurrentUser::set({"小王", "xw", "操作"});
        QVERIFY(n.status.apply(Entry::SignedBack)); // also a void note
        // A later clock and another user show that both fields are overwritten.
        n.status.setClock([] { return QDateTime(QDate(2010, 4, 1), QTime(8, 0)); });
        CurrentUser::set({"小李", "xl", "操作"});
        QVERIFY(n.status.apply(Entry::SignedBack));
        QCOMPARE(n.stored("2010030001", "签回人员").toString(), QString("小李"));
        QCOMPARE(n.stored("2010030001", "签回时间").toString(), QString("2010-04-01 08:00:00"));
        QCOMPARE(n.stored("2010030001", "状态").toString(), QString("已签回"));
    }

    // 已收款 and an empty status map to an invalid QColor, meaning the row gets no colour.
    void rowColours_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("未打印") << "未打印" << QColor(253, 226, 187);
        QTest::newRow("已打印") << "已打印" << QColor(166, 202, 240);
        QTest::newRow("已签回") << "已签回" << QColor(192, 220, 192);
        QTest::newRow("已过账") << "已过账" << QColor(251, 217, 81);
        QTest::newRow("已收款") << "已收款" << QColor();
        QTest::newRow("已作废") << "已作废" << QColor(128, 128, 128);
        QTest::newRow("absent") << "" << QColor();
    }
    void rowColours()
    {
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        QCOMPARE(NoteStatus::rowColor(status), colour);
    }

    // After the tables are emptied and reopened, every entry returns false without showing any
    // dialog.
    void menuOnEmptyListDoesNothing()
    {
        Notes n;
        n.t->exec("delete from shdsp");
        n.t->exec("delete from shd");
        n.notes.reopen();
        for (Entry e : NoteStatus::entries())
            QVERIFY(!n.status.apply(e));
        QVERIFY(n.dialogs.shown.isEmpty());
    }

    // The default 管理 permission is set, yet deletion is refused because the note is printed.
    void deletingPrintedNoteIsRefused()
    {
        Notes n;
        n.select("2010030001");
        QVERIFY(!n.status.apply(Entry::Delete));
        QCOMPARE(n.dialogs.texts(), QStringList{"送货单不是未打印状态，不能删除送货单!"});
        QCOMPARE(n.dialogs.shown[0].caption, QString("信息"));
        QCOMPARE(n.lineCount("2010030001"), 1);
        QVERIFY(n.stored("2010030001", "状态").isValid());
    }

    // 操作 permission is enough to delete an unprinted note once the user confirms.
    void deletingUnprintedNoteRemovesHeadAndLines()
    {
        Notes n("操作");
        n.select("2010030002");
        n.dialogs.answers = {DlgResult::Yes};
        QVERIFY(n.status.apply(Entry::Delete));
        QCOMPARE(n.dialogs.shown[0].text, QString("您是否真的要删除这笔送货单记录吗?"));
        QCOMPARE(n.dialogs.shown[0].caption, QString("提示信息"));
        QCOMPARE(n.dialogs.shown[0].buttons, DlgButtons::YesNo);
        QCOMPARE(n.lineCount("2010030002"), 0);
        QVERIFY(!n.stored("2010030002", "状态").isValid());
        // Only 2010030001 remains and becomes current.
        QCOMPARE(n.notes.rowCount(), 1);
        // The lines shown are those of the note now selected.
        QCOMPARE(n.lines.rowCount(), 1);
        QCOMPARE(n.lines.text("送货单号"), QString("2010030001"));
        QCOMPARE(n.lineCount("2010030001"), 1);
    }

    // 2010030002 is current by default; answering No makes apply return false and keeps both of
    // its lines.
    void answeringNoDeletesNothing()
    {
        Notes n;
        n.dialogs.answers = {DlgResult::No};
        QVERIFY(!n.status.apply(Entry::Delete));
        QCOMPARE(n.lineCount("2010030002"), 2);
        QCOMPARE(n.notes.rowCount(), 2);
    }

    // A trigger makes deletion of the head fail; the DbError escapes apply, and the note's lines
    // are still present, so line deletion is not kept either.
    void failedHeadDeletionKeepsLines()
    {
        Notes n;
        test::refuseChange(n.t.store(), "keep_head", "before delete on shd", "locked");
        n.dialogs.answers = {DlgResult::Yes};
        QVERIFY_THROWS_EXCEPTION(DbError, n.status.apply(Entry::Delete));
        QCOMPARE(n.lineCount("2010030002"), 2);
        QCOMPARE(n.notes.rowCount(), 2);
    }

    // Each edit of 金额 rewrites the stored total at once, before any post, rounded to cents with
    // ties to even.
    void correctingAmountKeepsTotalInStep()
    {
        Notes n;
        // The unprinted note is current, so correction starts with no dialog and puts lines into
        // Edit.
        QVERIFY(n.status.beginLineCorrection());
        QVERIFY(n.dialogs.shown.isEmpty());
        QCOMPARE(n.lines.state(), DataSet::State::Edit);
        n.lines.setValue("金额", 20.25); // 20.25 + 0.125 = 20.375
        QCOMPARE(n.stored("2010030002", "总金额").toDouble(), 20.38);
        n.lines.setValue("金额", 10.25); // 10.375: the half goes to the even cent
        QCOMPARE(n.stored("2010030002", "总金额").toDouble(), 10.38);
        n.lines.setValue("金额", 10); // 10.125
        QCOMPARE(n.stored("2010030002", "总金额").toDouble(), 10.12);
        // Capitals of the total as stored: one rounding for both.
        QCOMPARE(n.stored("2010030002", "大写金额").toString(),
                 "人民币" + AmountToCapitals(10.12));
        // The two capitals differ, so the check above shows the rounded total was converted.
        QVERIFY(AmountToCapitals(10.125) != AmountToCapitals(10.12));
    }

    // An amount of 1e17 raises a warning; 金额 goes back to 10, editing ends, and the total stays at
    // the fixture's unrounded 10.125, so nothing was written.
    void amountBeyondCapitalsIsRefused()
    {
        Notes n;
        QVERIFY(n.status.beginLineCorrection());
        n.lines.setValue("金额", 1e17);
        QCOMPARE(n.dialogs.shown.size(), 1);
        QCOMPARE(n.dialogs.shown[0].icon, DlgIcon::Warning);
        QCOMPARE(n.lines.number("金额"), 10.0);
        QCOMPARE(n.lines.state(), DataSet::State::Browse);
        QCOMPARE(n.stored("2010030002", "总金额").toDouble(), 10.125);
    }

    // Posting a change of 数量 does not rewrite the total, and 大写金额, which the fixture never sets,
    // stays unset.
    void changingQuantityAloneChangesNothing()
    {
        Notes n;
        const QVariant before = n.stored("2010030002", "总金额");
        QVERIFY(n.status.beginLineCorrection());
        n.lines.setValue("数量", 7);
        n.lines.post();
        QCOMPARE(n.stored("2010030002", "总金额"), before);
        QVERIFY(!n.stored("2010030002", "大写金额").isValid());
    }

    void correctionRefusedUnlessUnprinted()
    {
        Notes n;
        n.select("2010030001");
        // Records each linesEditable signal; a refusal emits it once with false.
        QSignalSpy editable(&n.status, &NoteStatus::linesEditable);
        QVERIFY(!n.status.beginLineCorrection());
        QCOMPARE(n.dialogs.texts(), QStringList{"送货单不是未打印状态，不能再修改!"});
        QCOMPARE(editable.size(), 1);
        QCOMPARE(editable[0][0].toBool(), false);
        QCOMPARE(n.lines.state(), DataSet::State::Browse);
        // Adding and removing lines are refused on a printed note too.
        QVERIFY(!n.status.addLine());
        QVERIFY(!n.status.removeLine());
        QCOMPARE(n.lineCount("2010030001"), 1);
    }

    // Leaving with a pending edit asks a question; Yes posts the line, and the total becomes 30 +
    // 0.125 = 30.125, rounded to 30.12.
    void leavingWithYesSavesTheLine()
    {
        Notes n;
        n.status.beginLineCorrection();
        n.lines.setValue("金额", 30);
        n.dialogs.answers = {DlgResult::Yes};
        n.status.linesLeft();
        QCOMPARE(n.dialogs.shown[0].text, QString("您修改了这笔记录,要保存吗?"));
        QCOMPARE(n.dialogs.shown[0].caption, QString("信息"));
        QCOMPARE(
            n.t->scalar("select 金额 from shdsp where 送货单号='2010030002' and id=1").toDouble(),
            30.0);
        QCOMPARE(n.stored("2010030002", "总金额").toDouble(), 30.12);
    }

    // The total is already 30.12 from setValue; answering No reverts the line to 10 and recomputes
    // the total to 10.12, not the fixture's unrounded 10.125.
    void leavingWithNoRestoresTheTotal()
    {
        Notes n;
        n.status.beginLineCorrection();
        n.lines.setValue("金额", 30);
        QCOMPARE(n.stored("2010030002", "总金额").toDouble(), 30.12);
        n.dialogs.answers = {DlgResult::No};
        n.status.linesLeft();
        QCOMPARE(
            n.t->scalar("select 金额 from shdsp where 送货单号='2010030002' and id=1").toDouble(),
            10.0);
        QCOMPARE(n.stored("2010030002", "总金额").toDouble(), 10.12);
        n.status.linesLeft(); // nothing left to ask about
        QCOMPARE(n.dialogs.shown.size(), 1);
    }

    void addingAndRemovingLinesKeepsTotalInStep()
    {
        Notes n;
        QVERIFY(n.status.addLine());
        n.lines.setValue("名称", "框");
        n.lines.setValue("金额", 5);
        n.lines.post();
        QCOMPARE(n.lineCount("2010030002"), 3);
        QCOMPARE(n.t->scalar("select max(id) from shdsp where 送货单号='2010030002'").toInt(), 3);
        QCOMPARE(n.stored("2010030002", "总金额").toDouble(), 15.12);
        n.lines.first();
        n.dialogs.answers = {DlgResult::Yes};
        QVERIFY(n.status.removeLine());
        QCOMPARE(n.lineCount("2010030002"), 2);
        QCOMPARE(n.stored("2010030002", "总金额").toDouble(), 5.12);
        QCOMPARE(n.stored("2010030002", "大写金额").toString(), "人民币" + AmountToCapitals(5.12));
    }
};

// Runs without a GUI application; every dialog is scripted.
QTEST_GUILESS_MAIN(TestNoteStatus)
#include "tst_notestatus.moc"
