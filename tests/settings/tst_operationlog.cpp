/*
 * Tests the operations log (操作日志). Every operation in operations() runs three times against a
 * fresh Studio: once plainly, where it must write exactly one row with user, workstation, fixed
 * time, table, key and content; once with a trigger refusing the change, where no row may appear;
 * and once with a trigger refusing the log insert, where the change must be undone. Studio fixes
 * the clock, the workstation and the user so rows compare exactly. Failures come from a trigger
 * named refuse that aborts the statement. Further slots cover restore and upgrade, the log
 * window's filters, order and Excel export, and the manager-only menu entry.
 */
#include "app/tepassform.h"
#include "bindings/spreadsheetexchange.h"
#include "core/currentuser.h"
#include "core/amounttext.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "core/maindata.h"
#include "core/operationlog.h"
#include "data/backup.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "delivery/notestatus.h"
#include "delivery/notestore.h"
#include "invoice/invoicebook.h"
#include "settings/companyprofile.h"
#include "settings/datasafety.h"
#include "settings/operationlogform.h"
#include "settings/tradeunits.h"
#include "stock/catalogue.h"
#include "stock/purchasenotes.h"
#include "testsupport.h"
#include "widgets/datagrid.h"
#include "widgets/modulehost.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <stdexcept>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// The last version whose files were written without the operations log.
constexpr int kVersionBeforeLog = 8;

// Drives the log clock, the numbering clock and the log window's default range.
const QDate kToday(2010, 3, 8);

// A studio's database with something of everything a logged operation changes: an unprinted
// and a printed note with lines, a customer's list, a product, an unposted purchase note with
// a line, an invoice, the company row and the counter of this month. The log starts empty.
struct Studio {
    TempStore t;
    ScriptedDialogs dialogs;
    // Declared after dialogs, so the script exists before it is installed and is uninstalled
    // before it is destroyed.
    ScopedDialogs scoped{&dialogs};
    // Newest first; the two notes share a date, so 2010030002 comes before 2010030001.
    DataSet notes{t.store(), "select * from shd order by 日期 desc,送货单号 desc"};
    // :送货单号 is filled from the master set at setMaster below, so lines follow the current note.
    DataSet lines{t.store(), "select * from shdsp where 送货单号=:送货单号 order by id "};
    NoteStatus status{notes, lines};
    DocumentNumbering numbering{t.store()};
    DataSet titles{t.store()};
    DataSet invoiceLines{t.store()};
    DataSet fpdz{t.store(), QStringLiteral("select * from fpdz")};

    Studio()
    {
        // User 王经理 with manager rights. Together with the clock, every row reads 王经理, 前台1,
        // 2010-03-08 10:20:30.
        CurrentUser::set({"王经理", "wang", "管理"});
        OperationLog::setWorkstation("前台1");
        OperationLog::setClock([] { return QDateTime(kToday, QTime(10, 20, 30)); });
        // The company's Chinese name becomes the key of the kCompany row.
        CompanyProfile::create(t.store(), {"金色影像有限公司", "", "金色影像"});
        numbering.setClock([] { return kToday; });
        const QString day = DateText(kToday);
        // 2010030002 is unprinted and 2010030001 printed; each has two lines of quantity 2 and
        // amount 10, which the correction operation changes to 5.
        for (const auto &[no, state] : {std::pair{"2010030002", "未打印"}, {"2010030001", "已打印"}}) {
            t->exec("insert into shd(送货单号,日期,日期2,客户名称,状态,总金额) "
                    "values(:no,:rq,'2010-03-08','金色影楼',:zt,20)",
                    {{"no", no}, {"rq", day}, {"zt", state}});
            for (int id = 1; id <= 2; ++id)
                t->exec("insert into shdsp(id,送货单号,客户名称,名称,数量,金额) "
                        "values(:id,:no,'金色影楼','相册',2,10)",
                        {{"id", id}, {"no", no}});
        }
        t->exec("insert into cust_sp(客户名称,商品编号,名称,数量,售价,金额) "
                "values('金色影楼','P1','相册',3,10,30)");
        t->exec("insert into sp(商品编号,名称,售价,进价,库存) values('P1','相册',10,6,0)");
        // Two purchase notes: the first for the post operation, the second for the delete
        // operation.
        for (const char *no : {"JH2010030001", "JH2010030002"}) {
            t->exec("insert into purm(单据编号,日期,供应商) values(:no,'2010-03-08','纸业')",
                    {{"no", no}});
            t->exec("insert into purd(单据编号,商品编号,数量,进价,金额) values(:no,'P1',4,6,24)",
                    {{"no", no}});
        }
        // Invoice 00010001 is the one the delete-invoice operation removes.
        t->exec("insert into title(cid,发票号码,购货单位名称,小写金额) "
                "values(1,'00010001','华南影像',100)");
        // The period starts at 0001; the second proposal passes the notes stored today.
        numbering.ShowNextNumber();
        // The counter now stands at 3, so issue stores 2010030003 and the counter operation reads
        // "3 → 8".
        numbering.ShowNextNumber(); // 2010030003
        notes.setFetchOnDemand("总金额");
        lines.setMaster(&notes);
        notes.open();
        // The unprinted note is made current; the status, delete and correction operations act on
        // it.
        notes.locate("送货单号", "2010030002");
        fpdz.open();
        {
            // The stored invoice as the book keeps it (its total follows its lines).
            InvoiceBook book(titles, invoiceLines, fpdz);
            book.open();
            book.save();
        }
        // Whatever the setup logged is removed, so each test counts only the rows of its own
        // operation.
        t->exec("delete from \"操作日志\"");
    }
    // The fixed clock is cleared so that later slots get their own times.
    ~Studio() { OperationLog::setClock({}); }
    DataStore &store() { return t.store(); }
    SqlRows log() { return t->select("select * from \"操作日志\" order by id"); }
    // The scalar as text, compared before and after to tell whether a change was stored.
    QString probe(const QString &sql) { return DataSet::textOf(t->scalar(sql)); }
};

// One logged operation: what it does, what its row must say, where a forced failure of the
// change is put, and what shows whether the change was stored.
struct LoggedOp {
    // contains must appear in the row's 内容 and absent must not; an empty absent skips that check.
    QString action, table, key, contains, absent;
    std::function<void(Studio &)> run;
    // The timing clause for failWith, e.g. "BEFORE UPDATE ON shd", so the trigger aborts the
    // change itself.
    QString failOn; // "BEFORE UPDATE ON shd"
    QString probe;  // a value the change alters
};

// Uses the number the setup made next, 2010030003.
NoteHeader header(const QString &number)
{
    NoteHeader h;
    h.number = number;
    h.dateText = DateText(kToday);
    h.customerName = "金色影楼";
    return h;
}

void issue(Studio &s)
{
    NoteStore store(s.store());
    // Any outcome other than Stored is thrown, so that attempt reports the failure.
    const auto r = store.Issue(header("2010030003"), NoteStore::unprintedStatus(), 30, {},
                               s.numbering);
    if (r.outcome != NoteStore::Outcome::Stored)
        throw std::runtime_error(r.message.toStdString());
}

void editUser(Studio &s, const QString &column, const QVariant &value)
{
    // The form is built on the user set before it opens; the post below is expected to write the
    // log row. User B starts with permission 操作.
    DataSet users(s.store(), "select * from usertable order by 用户");
    TepassForm form(users);
    users.open();
    // On failure QVERIFY returns from this helper only, but the test is still marked failed.
    QVERIFY(users.locate("用户", "B"));
    users.setValue(column, value);
    users.post();
}

void invoiceBook(Studio &s, const std::function<void(InvoiceBook &)> &f)
{
    // Uses Studio's open fpdz, as the setup's own book did.
    InvoiceBook book(s.titles, s.invoiceLines, s.fpdz);
    book.open();
    f(book);
}

const QList<LoggedOp> &operations()
{
    static const QList<LoggedOp> all = {
        {oplog::kIssue, "shd", "2010030003", "客户名称=金色影楼, 总金额=30, 状态=未打印, 明细 1 行",
         {}, issue, "BEFORE INSERT ON shdsp",
         "select count(*) from shd where 送货单号='2010030003'"},
        {oplog::kStatus, "shd", "2010030002", "状态: 未打印 → 已作废", {},
         [](Studio &s) { s.status.setStatus(NoteStatus::Entry::Void); }, "BEFORE UPDATE ON shd",
         "select 状态 from shd where 送货单号='2010030002'"},
        {oplog::kDeleteNote, "shd", "2010030002", "删除 送货单号=2010030002", {},
         [](Studio &s) {
             // Deleting asks a question; the queued Yes lets it go ahead.
             s.dialogs.answers = {DlgResult::Yes};
             QVERIFY(s.status.deleteNote());
         },
         "BEFORE DELETE ON shdsp", "select count(*) from shd where 送货单号='2010030002'"},
        {oplog::kCorrectLines, "shdsp", "2010030002", "数量: 2 → 5", {},
         [](Studio &s) {
             // Correction mode must begin before the posted lines accept an edit.
             QVERIFY(s.status.beginLineCorrection());
             s.lines.setValue("数量", 5);
             s.lines.post();
         },
         "BEFORE UPDATE ON shdsp", "select group_concat(数量) from shdsp"},
        {oplog::kPostPurchase, "purm", "JH2010030001", "状态: 空 → 已过账; 1 行, 库存增加 4", {},
         [](Studio &s) { PurchaseNotes(s.store()).post("JH2010030001"); }, "BEFORE UPDATE ON sp",
         "select coalesce(状态,'')||(select 库存 from sp) from purm where 单据编号='JH2010030001'"},
        {oplog::kDeletePurchase, "purm", "JH2010030002", "明细 1 行", {},
         [](Studio &s) { PurchaseNotes(s.store()).deleteNote("JH2010030002"); },
         "BEFORE DELETE ON purm", "select count(*) from purm"},
        {oplog::kSaveInvoice, "title", "00012345", "发票号码=00012345", "密码版本01",
         [](Studio &s) {
             // Adds invoice 00012345; the record must name it and must leave out the entry's
             // absent text.
             invoiceBook(s, [](InvoiceBook &b) {
                 b.addInvoice();
                 b.titles().setValue("发票号码", "00012345");
                 b.save();
             });
         },
         "BEFORE INSERT ON title", "select count(*) from title"},
        {oplog::kDeleteInvoice, "title", "00010001", "删除 发票号码=00010001, 购货单位名称=华南影像", {},
         [](Studio &s) { invoiceBook(s, [](InvoiceBook &b) { b.removeCurrent(); }); },
         "BEFORE DELETE ON title", "select count(*) from title"},
        {oplog::kPrice, "sp", "P1", "售价: 10 → 12.5", "名称",
         [](Studio &s) {
             DataSet products(s.store(), "select * from sp");
             // Hooked before open, so the later post is what writes the row.
             Catalogue::logPriceChanges(products);
             products.open();
             products.setValue("售价", 12.5);
             products.setValue("名称", "大相册"); // not a price: not in the record
             products.post();
         },
         "BEFORE UPDATE ON sp", "select 售价 from sp"},
        {oplog::kUser, "usertable", "B", "权限: 操作 → 财务", {},
         [](Studio &s) { editUser(s, "权限", "财务"); }, "BEFORE UPDATE ON usertable",
         "select 权限 from usertable where 用户='B'"},
        {oplog::kUser, "usertable", "B", "密码: 已修改", "$argon",
         [](Studio &s) { editUser(s, "密码", "$argon2id$v=19$secret"); },
         "BEFORE UPDATE ON usertable", "select coalesce(密码,'') from usertable where 用户='B'"},
        {oplog::kCompany, "销货单位", "金色影像有限公司", "公司电话: 空 → 88886666", {},
         [](Studio &s) {
             CompanyProfile company(s.store());
             company.setValue("公司电话", "88886666");
             company.save();
         },
         "BEFORE UPDATE ON 销货单位", "select coalesce(公司电话,'') from 销货单位"},
        {oplog::kCounter, "djno", "201003", "送货单号: 3 → 8", {},
         [](Studio &s) {
             // A number typed by hand today moves the counter past it.
             s.t->exec("update shd set 送货单号='2010030007' where 送货单号='2010030001'");
             // The lines follow the header, so the renamed printed note stays whole. The next
             // proposal sees 2010030007 and moves the counter from 3 to 8 under key 201003.
             s.t->exec("update shdsp set 送货单号='2010030007' where 送货单号='2010030001'");
             s.numbering.ShowNextNumber();
         },
         "BEFORE UPDATE ON djno", "select 送货单号 from djno"},
        {oplog::kImport, "sp", "产品资料.xlsx", "新增", {},
         [](Studio &s) {
             const auto r = Catalogue(s.store()).importFile(test::fixture("catalogue/产品资料.xlsx"));
             // Anything but Done is thrown, so attempt sees the failure.
             if (r.status != Catalogue::ImportStatus::Done)
                 throw std::runtime_error("import");
         },
         "BEFORE INSERT ON sp", "select count(*) from sp"},
        {oplog::kImport, "购货单位", "", "购货单位: 共 ", {},
         [](Studio &s) {
             const auto r = TradeUnits::importFile(s.store(), TradeUnits::Kind::Buyers,
                                                   test::fixture("units/购货单位.xlsx"));
             // A false ok is thrown for the same reason.
             if (!r.ok)
                 throw std::runtime_error("import");
         },
         "BEFORE INSERT ON 购货单位", "select count(*) from 购货单位"},
    };
    return all;
}

void addOperationRows()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < operations().size(); ++i) {
        const LoggedOp &op = operations()[i];
        // Rows are named by action plus the first 12 characters of contains, so the two kUser and
        // two kImport entries still get different names.
        QTest::newRow(qPrintable(op.action + QLatin1Char(' ') + op.contains.left(12)))
            << i;
    }
}

// Runs the operation; false when it failed (by an exception or its own result).
bool attempt(Studio &s, const LoggedOp &op)
{
    // Any exception counts as failure. A QVERIFY failing inside run throws nothing, so it still
    // returns true here and the slot fails on its own checks.
    try {
        op.run(s);
        return true;
    } catch (const DbError &) {
    } catch (const std::exception &) {
    }
    return false;
}

void failWith(DataStore &store, const QString &when)
{
    // One fixed trigger name, so each Studio gets at most one. RAISE(ABORT) fails the statement
    // the trigger fires on.
    store.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT,'refused'); END")
                   .arg(when));
}

// The first sheet as openpyxl sees it: rows of cells, a cell null or [value, kind, format].
QJsonArray readBack(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ZENTAVO_SOURCE_DIR "/tests/bindings/read_workbook.py"), path});
    // A timeout or non-zero exit gives an empty array, so the caller fails on the row count rather
    // than crashing.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("rows").toArray();
}

// A minimal host: page and command calls are ignored, and both menus are the same QMenu, so
// whatever install adds lands in menu.
class Host : public ModuleHost {
public:
    QWidget window_;
    // Declared after window_ so its parent already exists.
    QMenu menu{&window_};
    void addPage(QWidget *, const QString &) override {}
    void addCommand(QAbstractButton *) override {}
    QMenu *statisticsMenu() override { return &menu; }
    QMenu *systemMenu() override { return &menu; }
    QWidget *window() override { return &window_; }
};

} // namespace

class TestOperationLog : public QObject {
    Q_OBJECT
private slots:
    // Each logged operation writes exactly one row, with the user, the workstation, the time,
    // its table and key, and what changed.
    void operationWritesOneRow_data() { addOperationRows(); }
    void operationWritesOneRow()
    {
        QFETCH(int, index);
        const LoggedOp &op = operations()[index];
        Studio s;
        const QString before = s.probe(op.probe);
        QVERIFY(attempt(s, op));
        // A changed probe shows that the operation really stored its change before the row is
        // checked.
        QVERIFY(s.probe(op.probe) != before);
        const SqlRows rows = s.log();
        // Exactly one row, even for operations that touch several tables.
        QCOMPARE(rows.rows.size(), size_t(1));
        QCOMPARE(rows.value(0, "操作").toString(), op.action);
        QCOMPARE(rows.value(0, "用户").toString(), QString("王经理"));
        QCOMPARE(rows.value(0, "工作站").toString(), QString("前台1"));
        QCOMPARE(rows.value(0, "时间").toString(), QString("2010-03-08 10:20:30"));
        QCOMPARE(rows.value(0, "表名").toString(), op.table);
        QCOMPARE(rows.value(0, "关键字").toString(), op.key);
        const QString change = rows.value(0, "内容").toString();
        QVERIFY2(change.contains(op.contains), qPrintable(change));
        if (!op.absent.isEmpty())
            QVERIFY2(!change.contains(op.absent), qPrintable(change));
    }

    // A change that fails leaves no row in the log.
    void failedChangeLeavesNoRow_data() { addOperationRows(); }
    void failedChangeLeavesNoRow()
    {
        QFETCH(int, index);
        const LoggedOp &op = operations()[index];
        Studio s;
        const QString before = s.probe(op.probe);
        // The trigger sits on the change's own table, so the change fails and no log row may
        // remain.
        failWith(s.store(), op.failOn);
        QVERIFY(!attempt(s, op));
        QCOMPARE(s.probe(op.probe), before);
        QCOMPARE(s.log().rows.size(), size_t(0));
    }

    // A row that cannot be written undoes the change it records.
    void failedRecordUndoesTheChange_data() { addOperationRows(); }
    void failedRecordUndoesTheChange()
    {
        QFETCH(int, index);
        const LoggedOp &op = operations()[index];
        Studio s;
        const QString before = s.probe(op.probe);
        // Here the log insert is refused. The probe shows the change rolled back with it, and no
        // transaction may be left open afterwards.
        failWith(s.store(), "BEFORE INSERT ON \"操作日志\"");
        QVERIFY(!attempt(s, op));
        QCOMPARE(s.probe(op.probe), before);
        QVERIFY(!s.store().inTransaction());
    }

    // A status whose record fails is not shown as changed either: the edit is undone.
    void refusedStatusRecordKeepsTheListAsStored()
    {
        Studio s;
        failWith(s.store(), "BEFORE INSERT ON \"操作日志\"");
        // The status edit must throw, and the list must go back to the stored 未打印 in Browse state,
        // with the edit cancelled.
        QVERIFY_THROWS_EXCEPTION(DbError, s.status.setStatus(NoteStatus::Entry::Void));
        QCOMPARE(s.notes.text("状态"), QString("未打印"));
        QCOMPARE(s.notes.state(), DataSet::State::Browse);
    }

    // A restored copy records its restore, next to the rows it had itself; a copy from before
    // the log existed gets the log's table.
    void restoreIsRecordedInTheRestoredFile_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("current copy") << false;
        QTest::newRow("copy without a log") << true;
    }
    void restoreIsRecordedInTheRestoredFile()
    {
        QFETCH(bool, older);
        Studio s;
        // Logged before the backup, so the copy holds a kStatus row of its own.
        s.status.setStatus(NoteStatus::Entry::Void);
        QTemporaryDir target;
        s.dialogs.files = {target.path()};
        const QString folder = DataSafety(s.store()).backUp();
        QVERIFY(!folder.isEmpty());
        const QString copy = QDir(folder).filePath("trfp.db");
        if (older) {
            // The copy is made to look like a version-8 file: no log table and user_version 8, so
            // restoring it has to upgrade it.
            DataStore c(folder);
            c.exec("drop table \"操作日志\"");
            c.exec(QStringLiteral("PRAGMA user_version=%1").arg(kVersionBeforeLog));
        }
        // This change exists only in the current file, so its row must not appear after the
        // restore.
        s.status.setStatus(NoteStatus::Entry::Paid);
        s.dialogs.files = {copy};
        s.dialogs.answers = {DlgResult::Yes};
        QVERIFY(DataSafety(s.store()).restore());
        DataStore reopened(s.t.folder()); // as the program restarts on it
        const SqlRows rows = reopened.select("select 操作, 关键字 from \"操作日志\" order by id");
        QStringList actions;
        for (size_t i = 0; i < rows.rows.size(); ++i)
            actions << rows.value(i, "操作").toString();
        // A current copy keeps its own status row and adds the restore; an older copy has only the
        // restore. The key is the copy's file name.
        const QStringList expected = older ? QStringList{oplog::kRestore}
                                           : QStringList{oplog::kStatus, oplog::kRestore};
        QCOMPARE(actions, expected);
        QCOMPARE(rows.value(rows.rows.size() - 1, "关键字").toString(), QString("trfp.db"));
        QCOMPARE(reopened.schemaVersion(), schema::currentVersion());
    }

    // A file of the previous version gets the log's table and its index.
    void upgradeAddsTheLog()
    {
        TempStore t;
        t->exec("drop table \"操作日志\"");
        t->exec(QStringLiteral("PRAGMA user_version=%1").arg(kVersionBeforeLog));
        // The reopen runs the upgrade from version 8, which must add the table and both indexes.
        t.reopen();
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        QCOMPARE(t->scalar("select count(*) from sqlite_master where name in "
                           "('ix_oplog_time','ix_oplog_user')")
                     .toInt(),
                 2);
        CurrentUser::set({"A", "A", "管理"});
        // A write right after the upgrade shows that the new table takes rows.
        OperationLog::write(t.store(), oplog::kIssue, "shd", "1", "x");
        QCOMPARE(t->scalar("select 用户 from \"操作日志\"").toString(), QString("A"));
    }

    // The window lists newest first; each filter box narrows the list as the user types or
    // picks, and the days from..to take whole days.
    void windowFiltersAndOrder()
    {
        TempStore t;
        CurrentUser::set({"王经理", "wang", "管理"});
        OperationLog::setWorkstation("前台1");
        // Two rows share 2010-03-05 18:30:00, and 2010-01-20 lies outside the 30 days before
        // 2010-03-08.
        const struct {
            const char *when, *user, *action, *key;
        } rows[] = {
            {"2010-03-01 09:00:00", "王经理", "改状态", "2010030001"},
            {"2010-03-05 18:30:00", "小李", "开单", "2010030002"},
            {"2010-03-05 18:30:00", "小李", "改状态", "2010030002"},
            {"2010-03-08 08:00:00", "王经理", "修改价格", "P1"},
            {"2010-01-20 12:00:00", "小李", "开单", "2010010001"},
        };
        for (const auto &r : rows) {
            OperationLog::setClock([w = QString(r.when)] {
                return QDateTime::fromString(w, "yyyy-MM-dd HH:mm:ss");
            });
            CurrentUser::set({r.user, r.user, "管理"});
            OperationLog::write(t.store(), QString::fromUtf8(r.action), "shd", r.key, "x");
        }
        OperationLog::setClock({});
        // kToday fixes the window's default range, so the January row is left out at first.
        OperationLogForm form(t.store(), nullptr, kToday);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto listed = [&form] {
            QStringList out;
            QAbstractItemModel *m = form.grid()->view()->model();
            for (int r = 0; r < m->rowCount(); ++r)
                out << m->index(r, 3).data().toString() + "@" + m->index(r, 0).data().toString();
            return out;
        };
        // The last 30 days, newest first; two rows of the same second in reverse order.
        QCOMPARE(listed(), QStringList({"修改价格@2010-03-08 08:00:00", "改状态@2010-03-05 18:30:00",
                                        "开单@2010-03-05 18:30:00", "改状态@2010-03-01 09:00:00"}));

        auto *user = form.findChild<QComboBox *>("yhcb");
        QCOMPARE(user->count(), 3); // empty, 小李, 王经理
        user->setFocus();
        // One step down from the empty entry selects 小李, and the list narrows at once to his two
        // 2010-03-05 rows.
        QTest::keyClick(user, Qt::Key_Down);
        QCOMPARE(user->currentText(), QString("小李"));
        QCOMPARE(listed().size(), 2);

        auto *action = form.findChild<QComboBox *>("czcb");
        action->setFocus();
        // 开单 is the first action after the empty entry, which leaves 小李's single 2010-03-05 row.
        QTest::keyClick(action, Qt::Key_Down); // 开单
        QCOMPARE(action->currentText(), oplog::kIssue);
        QCOMPARE(listed(), QStringList{"开单@2010-03-05 18:30:00"});

        auto *from = form.findChild<QDateEdit *>("srq");
        from->setFocus();
        // Ctrl+A selects the whole date so the typed text replaces it. Moving the start to
        // 2010-01-01 brings 小李's January 开单 back: 2 rows.
        QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(from, "2010-01-01");
        QCOMPARE(from->date(), QDate(2010, 1, 1));
        QCOMPARE(listed().size(), 2);
        auto *to = form.findChild<QDateEdit *>("trq");
        to->setFocus();
        QTest::keyClick(to, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(to, "2010-03-05");
        // The 18:30 row on 2010-03-05 stays when that day is the end date.
        QCOMPARE(listed().size(), 2); // the 5th counts to its last second

        auto *text = form.findChild<QLineEdit *>("nrbox");
        // "201001" matches key 2010010001. Then "201001_" matches nothing, although a LIKE
        // wildcard "_" would match "2010010" inside that key.
        QTest::keyClicks(text, "201001");
        QCOMPARE(listed(), QStringList{"开单@2010-01-20 12:00:00"});
        QTest::keyClicks(text, "_");
        QCOMPARE(listed().size(), 0); // "_" is a character like any other
    }

    // "导出Excel" writes the rows as listed into a workbook.
    void windowExportsTheList()
    {
        TempStore t;
        CurrentUser::set({"王经理", "wang", "管理"});
        OperationLog::setClock([] { return QDateTime(kToday, QTime(9, 0)); });
        OperationLog::write(t.store(), oplog::kStatus, "shd", "2010030002", "状态: 未打印 → 已作废");
        OperationLog::write(t.store(), oplog::kPrice, "sp", "P1", "售价: 10 → 12");
        OperationLog::setClock({});
        OperationLogForm form(t.store(), nullptr, kToday);
        QString written;
        QTemporaryDir keep;
        // Instead of opening the workbook, the opener copies it into keep so it can be read back,
        // and reports whether the copy worked.
        SpreadsheetExchange::setOpener([&](const QString &path) {
            written = QDir(keep.path()).filePath(QFileInfo(path).fileName());
            return QFile::copy(path, written);
        });
        form.show();
        QTest::mouseClick(form.findChild<QPushButton *>("exportbtn"), Qt::LeftButton);
        SpreadsheetExchange::setOpener({});
        QVERIFY(!written.isEmpty());
        // Title, headings, then the rows as listed (newest first; same second: last first).
        const QJsonArray rows = readBack(written);
        // 4 rows: title, headings and the two log rows. cellText is 1-based, and a cell's value is
        // its first element.
        QCOMPARE(rows.size(), 4);
        const auto cellText = [&rows](int row, int column) {
            return rows.at(row - 1).toArray().at(column - 1).toArray().at(0).toString();
        };
        QCOMPARE(cellText(1, 3), QString("操作日志"));
        QCOMPARE(cellText(2, 1), QString("时间"));
        QCOMPARE(cellText(2, 7), QString("内容"));
        // The two rows share 09:00, so the later-written price row is listed first, in row 3.
        QCOMPARE(cellText(3, 4), oplog::kPrice);
        QCOMPARE(cellText(4, 2), QString("王经理"));
        QCOMPARE(cellText(4, 7), QString("状态: 未打印 → 已作废"));
    }

    // Only a manager opens the log from the system menu.
    void onlyManagersOpenTheLog()
    {
        TempStore t;
        ScriptedDialogs dialogs;
        ScopedDialogs scoped(&dialogs);
        MainData data(t.store());
        SafetyModule module(t.store(), data, {});
        Host host;
        // install puts the log action into the system menu, which Host maps to menu.
        module.install(host);
        QCOMPARE(module.logAction()->text(), QString("操作日志"));
        QVERIFY(host.menu.actions().contains(module.logAction()));
        // A user with 操作 rights triggers the action, which shows the refusal and opens no modal
        // window.
        CurrentUser::set({"B", "B", "操作"});
        module.logAction()->trigger();
        QCOMPARE(dialogs.lastText(), QString("管理权限才能查看操作日志!"));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestOperationLog)
#include "tst_operationlog.moc"
