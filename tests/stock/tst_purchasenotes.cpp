/*
 * Tests PurchaseNotes against a temporary store. Note heads live in purm, their lines in purd,
 * stock in sp's 库存, and the purchase number counter in djno, which DocumentNumbering advances. The
 * fixture seeds four products and one open head. Its helpers add heads and lines directly and read
 * stock, state and lines back, so each test checks stored results rather than in-memory state.
 */
#include "core/documentnumbering.h"
#include "data/dataset.h"
#include "stock/purchasenotes.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// P1 starts with stock 10 and a discount of 80. P2 has null stock. X1 and X2 both have 相纸 in their
// names and X in their codes, which lets one entry match several products.
struct Fixture {
    TempStore t;
    PurchaseNotes notes{t.store()};

    Fixture() {
        t->exec("insert into sp(编号,商品编号,名称,规格型号,类别,产地,单位,进价,折扣,库存,拼音码) "
                "values"
                "(1,'P1','水晶相册','金边','相册类','广州','本',12.5,80,10,'SJXC'),"
                "(2,'P2','木质相框','黑色','相框类','东莞','个',30,NULL,NULL,'MZXK'),"
                "(3,'X1','相纸A','光面','耗材','上海','包',5,NULL,0,'XZA'),"
                "(4,'X2','相纸B','绒面','耗材','上海','包',6,NULL,0,'XZB')");
        addHead("JH2026120001");
    }
    // An empty state is bound as null, so an open head stores a null 状态, not an empty string.
    void addHead(const QString &no, const QString &state = QString()) {
        t->exec("insert into purm(单据编号,日期,供应商,仓库名称,工号,状态) "
                "values(:no,'2026-12-01','纸业公司','一号仓','A',:st)",
                {{"no", no}, {"st", state.isEmpty() ? QVariant() : QVariant(state)}});
    }
    // Lines added here get 进价 1 whatever the product. Posting tests only look at 数量.
    void addLine(const QString &no, const QString &code, const QVariant &qty) {
        t->exec("insert into purd(单据编号,商品编号,数量,进价) values(:no,:c,:q,1)",
                {{"no", no}, {"c", code}, {"q", qty}});
    }
    QVariant stock(const QString &code) {
        return t->scalar("select 库存 from sp where 商品编号=:c", {{"c", code}});
    }
    QString state(const QString &no) {
        return t->scalar("select 状态 from purm where 单据编号=:no", {{"no", no}}).toString();
    }
    // Returns the columns the tests compare, in ID order, so a copy's lines can be compared row
    // for row with the original's.
    SqlRows lines(const QString &no) {
        return t->select("select 商品编号,名称,单位,进价,折扣,数量,金额,类别,产地 from purd "
                         "where 单据编号=:no order by ID",
                         {{"no", no}});
    }
};

} // namespace

class TestPurchaseNotes : public QObject {
    Q_OBJECT
private slots:
    // The amount is quantity × price × discount / 100. A null discount means full price, but a
    // discount of 0 gives 0, and an empty quantity or price gives 0. Example: 3 × 2.5 × 80 / 100 =
    // 6.
    void lineAmount_data() {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QVariant>("discount");
        QTest::addColumn<double>("amount");
        QTest::newRow("no discount") << QVariant(3) << QVariant(2.5) << QVariant() << 7.5;
        QTest::newRow("80 per cent") << QVariant(3) << QVariant(2.5) << QVariant(80) << 6.0;
        QTest::newRow("discount 0 gives 0") << QVariant(3) << QVariant(2.5) << QVariant(0) << 0.0;
        QTest::newRow("empty quantity") << QVariant() << QVariant(2.5) << QVariant(80) << 0.0;
        QTest::newRow("empty price") << QVariant(4) << QVariant() << QVariant() << 0.0;
        QTest::newRow("negative") << QVariant(-3) << QVariant(2) << QVariant() << -6.0;
    }
    void lineAmount() {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(QVariant, discount);
        QFETCH(double, amount);
        QCOMPARE(PurchaseNotes::lineAmount(quantity, price, discount), amount);
    }

    // After attachLineRules each setValue recomputes 金额: 10 × 3 = 30, a discount of 50 gives 15, 0
    // gives 0, and clearing it restores 30. The lambda supplies the note number, so the posted
    // line is filed under this note.
    void lineRulesKeepAmountAndFileUnderTheNote() {
        Fixture f;
        DataSet lines(f.t.store(), "select * from purD where 单据编号=:单据编号 ");
        lines.setParam("单据编号", "JH2026120001");
        lines.open();
        PurchaseNotes::attachLineRules(lines, [] { return QStringLiteral("JH2026120001"); });
        lines.append();
        lines.setValue("进价", 10);
        lines.setValue("数量", 3);
        QCOMPARE(lines.number("金额"), 30.0);
        lines.setValue("折扣", 50);
        QCOMPARE(lines.number("金额"), 15.0);
        lines.setValue("折扣", 0);
        QCOMPARE(lines.number("金额"), 0.0);
        lines.setValue("折扣", QVariant());
        QCOMPARE(lines.number("金额"), 30.0);
        lines.post();
        QCOMPARE(f.lines("JH2026120001").rows.size(), size_t(1));
        QCOMPARE(f.lines("JH2026120001").value(0, "金额").toDouble(), 30.0);
    }

    // The code P1 adds one line with quantity 1 and amount 12.5, the product's price without its
    // discount. Entering "sjxc" matches 拼音码 regardless of case and counts the same line up to 2,
    // amount 25. After a discount of 80 is set on the line, the next entry gives 3 × 12.5 × 0.8 =
    // 30.
    void sameCodeTwiceCountsOneLine() {
        Fixture f;
        QCOMPARE(f.notes.enterCode("JH2026120001", "P1"), PurchaseNotes::Entry::AddedProduct);
        SqlRows l = f.lines("JH2026120001");
        QCOMPARE(l.rows.size(), size_t(1));
        // Name, unit, price, category and origin come from the product; its discount does not.
        QCOMPARE(l.value(0, "名称").toString(), QString("水晶相册"));
        QCOMPARE(l.value(0, "单位").toString(), QString("本"));
        QCOMPARE(l.value(0, "类别").toString(), QString("相册类"));
        QCOMPARE(l.value(0, "产地").toString(), QString("广州"));
        QVERIFY(l.value(0, "折扣").isNull());
        QCOMPARE(l.value(0, "金额").toDouble(), 12.5);

        QCOMPARE(f.notes.enterCode("JH2026120001", "sjxc"), PurchaseNotes::Entry::CountedProduct);
        l = f.lines("JH2026120001");
        QCOMPARE(l.rows.size(), size_t(1));
        QCOMPARE(l.value(0, "数量").toDouble(), 2.0);
        QCOMPARE(l.value(0, "金额").toDouble(), 25.0);

        // A discount set on the line afterwards counts in the next step.
        f.t->exec("update purd set 折扣=80");
        f.notes.enterCode("JH2026120001", "P1");
        QCOMPARE(f.lines("JH2026120001").value(0, "金额").toDouble(), 3 * 12.5 * 0.8);
    }

    // Codes matching no product are stored exactly as typed, including quotes, % and _.
    void freeCodeIsStoredAsTyped_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("plain") << "ZZ9";
        QTest::newRow("quote") << "O'Neil 8\"";
        QTest::newRow("percent") << "A%9";
        QTest::newRow("underscore") << "Q_1";
    }
    void freeCodeIsStoredAsTyped() {
        QFETCH(QString, code);
        Fixture f;
        QCOMPARE(f.notes.enterCode("JH2026120001", code), PurchaseNotes::Entry::AddedFreeCode);
        SqlRows l = f.lines("JH2026120001");
        QCOMPARE(l.rows.size(), size_t(1));
        QCOMPARE(l.value(0, "商品编号").toString(), code);
        QCOMPARE(l.value(0, "数量").toDouble(), 1.0);
        QVERIFY(l.value(0, "名称").isNull());
        QCOMPARE(f.notes.enterCode("JH2026120001", code), PurchaseNotes::Entry::CountedFreeCode);
        l = f.lines("JH2026120001");
        QCOMPARE(l.rows.size(), size_t(1));
        QCOMPARE(l.value(0, "数量").toDouble(), 2.0);
        // Posting a free code changes no stock.
        QCOMPARE(f.notes.post("JH2026120001"), PurchaseNotes::Posting::Posted);
        QCOMPARE(f.t->scalar("select sum(coalesce(库存,0)) from sp").toDouble(), 10.0);
    }

    // Both texts match more than one product, so no line is added.
    void severalMatchesAddNothing() {
        Fixture f;
        QCOMPARE(f.notes.enterCode("JH2026120001", "相纸"), PurchaseNotes::Entry::SeveralProducts);
        QCOMPARE(f.notes.enterCode("JH2026120001", "X"), PurchaseNotes::Entry::SeveralProducts);
        QVERIFY(f.lines("JH2026120001").rows.empty());
    }

    // A posted note refuses new entries and keeps no line.
    void entryIntoPostedNoteIsRefused() {
        Fixture f;
        f.addHead("JH2026120002", "已过账");
        QCOMPARE(f.notes.enterCode("JH2026120002", "P1"), PurchaseNotes::Entry::Posted);
        QVERIFY(f.lines("JH2026120002").rows.empty());
    }

    // P1: 10 + 5 + 2 = 17. P2 starts null and ends at -3. X1 gets nothing from an empty quantity
    // but stays 0, not null. NOPE creates no product, leaving 4. A second post changes nothing,
    // and an unknown note is NotStored.
    void postingAddsStockOnce() {
        Fixture f;
        f.addLine("JH2026120001", "P1", 5);
        f.addLine("JH2026120001", "P1", 2);          // two lines of one product add up
        f.addLine("JH2026120001", "P2", -3);         // empty stock ends at -3
        f.addLine("JH2026120001", "X1", QVariant()); // empty quantity adds nothing
        f.addLine("JH2026120001", "NOPE", 9);        // no such product
        QCOMPARE(f.notes.post("JH2026120001"), PurchaseNotes::Posting::Posted);
        QCOMPARE(f.state("JH2026120001"), QString("已过账"));
        QCOMPARE(f.stock("P1").toDouble(), 17.0);
        QCOMPARE(f.stock("P2").toDouble(), -3.0);
        QCOMPARE(f.stock("X1").toDouble(), 0.0);
        QVERIFY(!f.stock("X1").isNull());
        QCOMPARE(f.t->scalar("select count(*) from sp").toInt(), 4);

        QCOMPARE(f.notes.post("JH2026120001"), PurchaseNotes::Posting::AlreadyPosted);
        QCOMPARE(f.stock("P1").toDouble(), 17.0);
        QCOMPARE(f.stock("P2").toDouble(), -3.0);
        QCOMPARE(f.notes.post("NO-SUCH"), PurchaseNotes::Posting::NotStored);
    }

    // The trigger refuses only P2's stock update. The DbError carries its message, no transaction
    // stays open, the state stays empty, and P1's stock stays 10, so the whole posting is undone.
    // Once the trigger is dropped, the same post succeeds with 15 and 4.
    void failureHalfwayLeavesNoteAndStock() {
        Fixture f;
        f.addLine("JH2026120001", "P1", 5);
        f.addLine("JH2026120001", "P2", 4);
        test::refuseChange(f.t.store(), "refuse", "BEFORE UPDATE OF 库存 ON sp", "磁盘已满",
                           "new.商品编号='P2'");
        bool failed = false;
        try {
            f.notes.post("JH2026120001");
        } catch (const DbError &e) {
            failed = true;
            QVERIFY(e.message().contains("磁盘已满"));
        }
        QVERIFY(failed);
        QVERIFY(!f.t->inTransaction());
        QCOMPARE(f.state("JH2026120001"), QString());
        QCOMPARE(f.stock("P1").toDouble(), 10.0);
        test::dropRefusal(f.t.store(), "refuse", "sp");
        QCOMPARE(f.notes.post("JH2026120001"), PurchaseNotes::Posting::Posted);
        QCOMPARE(f.stock("P1").toDouble(), 15.0);
        QCOMPARE(f.stock("P2").toDouble(), 4.0);
    }

    // Both connections load the head while it is still open. The second post must answer
    // AlreadyPosted from the stored state rather than from what its DataSet showed, so P1 gains 5
    // only once, giving 15 seen from both connections.
    void twoConnectionsPostingAddOnce() {
        Fixture f;
        f.addLine("JH2026120001", "P1", 5);
        DataStore other(f.t.folder());
        PurchaseNotes there(other);
        // Both workstations show the note open.
        DataSet shownHere(f.t.store(), "select * from purm");
        DataSet shownThere(other, "select * from purm");
        shownHere.open();
        shownThere.open();
        QCOMPARE(shownThere.text("状态"), QString());
        QCOMPARE(f.notes.post("JH2026120001"), PurchaseNotes::Posting::Posted);
        QCOMPARE(there.post("JH2026120001"), PurchaseNotes::Posting::AlreadyPosted);
        QCOMPARE(f.stock("P1").toDouble(), 15.0);
        QCOMPARE(other.scalar("select 库存 from sp where 商品编号='P1'").toDouble(), 15.0);
    }

    // The counter is set so the copy gets the next number, and the clock is fixed. The copy's head
    // takes the given date and 工号, keeps supplier and warehouse, and is open. Its lines match the
    // original in every compared column, including the edited 名称 and a negative quantity, and 备注
    // is copied too. Posting the copy adds another 5, giving 20.
    void copyGivesOpenNoteWithSameLines() {
        Fixture f;
        f.t->exec("update djno set 进仓单日期='202612', 进仓单号=1");
        f.addLine("JH2026120001", "P1", 5);
        f.addLine("JH2026120001", "P2", -2);
        f.t->exec("update purd set 折扣=90, 备注='加急', 名称='相册'");
        QCOMPARE(f.notes.post("JH2026120001"), PurchaseNotes::Posting::Posted);
        DocumentNumbering numbering(f.t.store(), DocumentNumbering::Kind::Purchase);
        numbering.setClock([] { return QDate(2026, 12, 20); });
        const QString copied =
            f.notes.copyNote("JH2026120001", numbering, "B", QDate(2026, 12, 20));
        QCOMPARE(copied, QString("JH2026120002"));
        const SqlRows head = f.t->select("select * from purm where 单据编号=:no", {{"no", copied}});
        QCOMPARE(head.rows.size(), size_t(1));
        QCOMPARE(head.value(0, "日期").toString(), QString("2026-12-20"));
        QCOMPARE(head.value(0, "工号").toString(), QString("B"));
        QCOMPARE(head.value(0, "供应商").toString(), QString("纸业公司"));
        QCOMPARE(head.value(0, "仓库名称").toString(), QString("一号仓"));
        QVERIFY(head.value(0, "状态").isNull());
        const SqlRows a = f.lines("JH2026120001");
        const SqlRows b = f.lines(copied);
        QCOMPARE(b.rows.size(), size_t(2));
        QCOMPARE(b.rows, a.rows);
        const SqlRows extra =
            f.t->select("select 备注 from purd where 单据编号=:no", {{"no", copied}});
        QCOMPARE(extra.value(0, "备注").toString(), QString("加急"));
        // The copy is open: it can be posted.
        QCOMPARE(f.notes.post(copied), PurchaseNotes::Posting::Posted);
        QCOMPARE(f.stock("P1").toDouble(), 20.0);
    }

    // The trigger refuses line inserts, so copyNote throws. Only the original head remains and the
    // djno counter is unchanged, so no number is used up by a failed copy.
    void copyFailingLeavesNoHalfNote() {
        Fixture f;
        f.addLine("JH2026120001", "P1", 5);
        test::refuseChange(f.t.store(), "refuse", "BEFORE INSERT ON purd", "x");
        const QVariant counter = f.t->scalar("select 进仓单号 from djno");
        DocumentNumbering numbering(f.t.store(), DocumentNumbering::Kind::Purchase);
        QVERIFY_THROWS_EXCEPTION(
            DbError, f.notes.copyNote("JH2026120001", numbering, "A", QDate(2026, 12, 2)));
        QCOMPARE(f.t->scalar("select count(*) from purm").toInt(), 1);
        QCOMPARE(f.t->scalar("select 进仓单号 from djno"), counter);
    }

    // A counter left at 57 for another month restarts at 0001 for the clock's month, then goes on
    // to 0002.
    void firstNoteOfMonthGets0001() {
        Fixture f;
        f.t->exec("update djno set 进仓单日期='202611', 进仓单号=57");
        DocumentNumbering numbering(f.t.store(), DocumentNumbering::Kind::Purchase);
        numbering.setClock([] { return QDate(2026, 12, 1); });
        QCOMPARE(numbering.AdvanceNumber().value_or(QString()), QString("JH2026120001"));
        QCOMPARE(numbering.AdvanceNumber().value_or(QString()), QString("JH2026120002"));
    }

    // A posted note cannot be deleted and keeps its lines. An open note loses its head and its
    // lines. When deleting the head fails, the lines are kept too.
    void deleteRemovesOpenNoteOnly() {
        Fixture f;
        f.addLine("JH2026120001", "P1", 5);
        f.addHead("JH2026120002", "已过账");
        f.addLine("JH2026120002", "P1", 5);
        QCOMPARE(f.notes.deleteNote("JH2026120002"), PurchaseNotes::Deletion::Posted);
        QCOMPARE(f.lines("JH2026120002").rows.size(), size_t(1));
        QCOMPARE(f.notes.deleteNote("JH2026120001"), PurchaseNotes::Deletion::Deleted);
        QVERIFY(!f.notes.exists("JH2026120001"));
        QVERIFY(f.lines("JH2026120001").rows.empty());

        // A failure deleting the head keeps the lines too.
        f.addHead("JH2026120003");
        f.addLine("JH2026120003", "P1", 1);
        test::refuseChange(f.t.store(), "refuse", "BEFORE DELETE ON purm", "x");
        QVERIFY_THROWS_EXCEPTION(DbError, f.notes.deleteNote("JH2026120003"));
        QCOMPARE(f.lines("JH2026120003").rows.size(), size_t(1));
    }

    // The supplier text is matched literally. With _ as a wildcard, "O'BrienX1" would match, yet
    // it must find nothing. An empty search shows both heads, the fixture's note first.
    void browseSearchTakesTextLiterally() {
        Fixture f;
        f.addHead("JH2026120002");
        f.t->exec("update purm set 供应商='O''Brien_1' where 单据编号='JH2026120002'");
        DataSet heads(f.t.store(), "select * from purM");
        PurchaseNotes::search(heads, "O'Brien_1");
        QCOMPARE(heads.rowCount(), 1);
        PurchaseNotes::search(heads, "O'BrienX1");
        QCOMPARE(heads.rowCount(), 0);
        PurchaseNotes::search(heads, "");
        QCOMPARE(heads.rowCount(), 2);
        QCOMPARE(heads.valueAt(0, "单据编号").toString(), QString("JH2026120001"));
    }
};

// Runs without a GUI. The moc include is needed for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestPurchaseNotes)
#include "tst_purchasenotes.moc"
