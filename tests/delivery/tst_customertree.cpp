/*
 * Tests the customer hierarchy in two layers: the CustomerTree logic over the cust table, and the
 * CustomerPanel widget built on it. Each test works on its own TempStore database. Structure is
 * compared as one string in "name(child,child)" form. dump renders built nodes that way and
 * dumpTree renders the widget's items the same way, so data and screen are checked in the same
 * notation. Panel tests script their prompts through ScriptedDialogs, then read the result back
 * from the widget and from the database.
 */
#include "core/dialogs.h"
#include "core/gbktext.h"
#include "delivery/customerpanel.h"
#include "delivery/customertree.h"
#include "testsupport.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {
// Recurses depth first. A node with children becomes name(children) and a leaf is just its name,
// so a two-level tree gives e.g. "a(b,c),d".
QString dump(const std::vector<CustomerNode> &nodes)
{
    QStringList parts;
    for (const auto &n : nodes)
        parts << (n.children.empty() ? n.row.name : n.row.name + "(" + dump(n.children) + ")");
    return parts.join(",");
}
QString dumpTree(QTreeWidget *tree)
{
    // A std::function is needed here because the lambda calls itself by reference and a plain auto
    // lambda cannot name itself.
    std::function<QString(QTreeWidgetItem *)> item = [&](QTreeWidgetItem *it) {
        QStringList kids;
        for (int i = 0; i < it->childCount(); ++i)
            kids << item(it->child(i));
        return kids.isEmpty() ? it->text(0) : it->text(0) + "(" + kids.join(",") + ")";
    };
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << item(tree->topLevelItem(i));
    return top.join(",");
}
} // namespace

class TestCustomerTree : public QObject {
    Q_OBJECT
private slots:
    void buildsNestedLevelsInNaturalOrder()
    {
        TempStore t;
        CustomerTree tree(t.store());
        const qint64 a = tree.add(0, "影楼A");
        const qint64 b = tree.add(0, "影楼B");
        const qint64 a1 = tree.add(a, "A分店");
        tree.add(a1, "摄影师甲");
        tree.add(a, "A二店");
        tree.add(b, "B分店");
        // Row 9999 does not exist, so this node hangs under nothing reachable from the roots and
        // must not appear in the dump below.
        tree.add(9999, "孤儿"); // parent missing: not reachable
        const auto roots = tree.build();
        QCOMPARE(dump(roots), QString("影楼A(A分店(摄影师甲),A二店),影楼B(B分店)"));
        // 摄影师甲 is the only node three levels down, so it is the first deepest. An empty forest
        // gives no value at all rather than a zero psid.
        QCOMPARE(CustomerTree::firstDeepest(roots).value(),
                 t->scalar("select psid from cust where 客户名称='摄影师甲'").toLongLong());
        QVERIFY(!CustomerTree::firstDeepest({}).has_value());
    }

    void cycleInTableDoesNotHang()
    {
        TempStore t;
        // Rows 2 and 3 name each other as parent and neither chains back to 0, so build must stop
        // rather than loop and return only the root a.
        t->exec("insert into cust(psid,fatherId,客户名称) values(1,0,'a'),(2,3,'b'),(3,2,'c')");
        QCOMPARE(dump(CustomerTree(t.store()).build()), QString("a"));
    }

    void namesCutAtGbkBytesAndTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trim") << "  影楼 " << "影楼";
        QTest::newRow("blanks only") << "   " << "";
        // Each of these characters takes two GBK bytes, so 127 of them use 254 of the 255 allowed
        // bytes.
        const QString zh127 = QString(127, QChar(0x5F71)); // 影 x127 = 254 bytes
        // One more ASCII byte makes exactly 255, so nothing is cut. A 128th Chinese character
        // would need 256, so the row below drops it whole instead of splitting it.
        QTest::newRow("127 chinese + 1 ascii fits") << zh127 + "x" << zh127 + "x";
        QTest::newRow("128th chinese cut whole") << zh127 + QChar(0x5F71) << zh127;
        QTest::newRow("ascii cut at 255") << QString(300, 'a') << QString(255, 'a');
        QTest::newRow("quote kept") << "王'五" << "王'五";
    }
    void namesCutAtGbkBytesAndTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(CustomerTree::cleanName(typed), stored);
    }

    void renameReachesListLinesWithPsidOnly()
    {
        TempStore t;
        CustomerTree tree(t.store());
        const qint64 a = tree.add(0, "旧名");
        t->exec("insert into cust_sp(psid,客户名称) values(:p,'旧名')", {{"p", a}});
        // This line has no psid. The rename must leave it alone, which is why exactly one cust_sp
        // row carries the new name afterwards.
        t->exec("insert into cust_sp(客户名称) values('旧名')"); // typed in the grid
        t->exec("insert into shd(送货单号,客户名称) values('1','旧名')");
        tree.rename(a, "O'Brien影楼");
        QCOMPARE(t->scalar("select 客户名称 from cust").toString(), QString("O'Brien影楼"));
        // The doubled quote escapes the apostrophe inside the SQL literal.
        QCOMPARE(t->scalar("select count(*) from cust_sp where 客户名称='O''Brien影楼'").toInt(), 1);
        // Delivery notes already issued in shd keep the name they were written with.
        QCOMPARE(t->scalar("select 客户名称 from shd").toString(), QString("旧名"));
    }

    void deleteRefusalsInOrder()
    {
        TempStore t;
        CustomerTree tree(t.store());
        const qint64 a = tree.add(0, "a");
        const qint64 child = tree.add(a, "child");
        t->exec("insert into cust_sp(psid,客户名称) values(:p,'a')", {{"p", a}});
        // a has both a child and a linked list line. The sub-customer refusal is the one reported,
        // so that check comes first.
        QCOMPARE(tree.checkDelete(a), CustomerTree::DeleteCheck::HasSubCustomers);
        QCOMPARE(tree.checkDelete(child), CustomerTree::DeleteCheck::Allowed);
        tree.remove(child);
        QCOMPARE(tree.checkDelete(a), CustomerTree::DeleteCheck::HasListLines);
        // Clearing psid unlinks the line while keeping its row, which is enough to allow the
        // delete.
        t->exec("update cust_sp set psid=NULL");
        QCOMPARE(tree.checkDelete(a), CustomerTree::DeleteCheck::Allowed);
    }

    void moveByTargetName()
    {
        TempStore t;
        CustomerTree tree(t.store());
        const qint64 a = tree.add(0, "同名");
        const qint64 b = tree.add(0, "b");
        const qint64 b1 = tree.add(b, "b1");
        const qint64 shared = tree.add(b1, "同名"); // second customer of that name
        const qint64 c = tree.add(0, "c");
        // The target is looked up by name, and of the two customers named 同名 the earlier one, a,
        // is chosen.
        QCOMPARE(tree.move(c, "同名").value(), a); // the first customer of that name
        QCOMPARE(t->scalar("select fatherId from cust where psid=:p", {{"p", c}}).toLongLong(), a);
        // The first "同名" is not inside b's subtree: allowed.
        QVERIFY(tree.move(b, "同名").has_value());
        // Now a's subtree holds b, b1 and the second "同名"; moving a under "同名" (a itself) is a cycle.
        QVERIFY(!tree.move(a, "同名").has_value());
        QVERIFY(!tree.move(a, "无此客户").has_value());
        // shared exists only to give a second customer of the same name, so its id is otherwise
        // unused.
        Q_UNUSED(shared);
    }

    void panelAddsRenamesDeletes()
    {
        TempStore t;
        // Each click below takes the next value queued in d.inputs or d.answers. d.shown keeps the
        // caption and text of every dialog raised, for the checks after.
        ScriptedDialogs d;
        ScopedDialogs scope(&d);
        CustomerPanel panel(t.store());
        panel.build();
        QSignalSpy selected(&panel, &CustomerPanel::customerSelected);

        d.inputs = {QString("  影楼一 ")};
        panel.button("tjkh")->click(); // sibling at top level with nothing selected
        QCOMPARE(d.shown.last().caption, QString("新增同级客户"));
        QCOMPARE(d.shown.last().text, QString("请输入同级客户名称："));
        d.inputs = {QString("分店")};
        panel.button("xjkh")->click();
        QCOMPARE(d.shown.last().caption, QString("新增下级客户"));
        d.inputs = {QString("二店")};
        panel.button("tjkh")->click(); // sibling of 分店
        d.inputs = {QString("   ")};
        panel.button("tjkh")->click(); // blanks: nothing
        d.inputs = {};
        // An empty input list stands for the user cancelling the prompt.
        panel.button("xjkh")->click(); // cancel: nothing
        QCOMPARE(dumpTree(panel.tree()), QString("影楼一(分店,二店)"));
        QCOMPARE(panel.tree()->currentItem()->text(0), QString("二店"));
        // Each of the three successful adds should emit customerSelected. The count is a lower
        // bound because other selection changes may emit too.
        QVERIFY(selected.count() >= 3);

        d.inputs = {QString("二'店")};
        panel.button("khgm")->click();
        QCOMPARE(d.shown.last().text, QString("请输入新的客户名称： "));
        QCOMPARE(panel.tree()->currentItem()->text(0), QString("二'店"));

        panel.tree()->setCurrentItem(panel.tree()->topLevelItem(0));
        d.answers = {DlgResult::Yes};
        // The top-level customer still has children, so the queued Yes is never asked for and only
        // a notice appears.
        panel.button("sckh")->click();
        QCOMPARE(d.shown.last().text, QString("该客户下有下级客户,不能删除该客户"));
        QCOMPARE(d.shown.last().caption, QString("提示信息"));
        d.answers = {DlgResult::No};
        panel.tree()->setCurrentItem(panel.findItem(t->scalar("select psid from cust where 客户名称='分店'").toLongLong()));
        panel.button("sckh")->click();
        // The three rows are 影楼一, 分店 and 二'店. Answering No leaves all of them.
        QCOMPARE(t->scalar("select count(*) from cust").toInt(), 3); // No: kept
        d.answers = {DlgResult::Yes};
        panel.button("sckh")->click();
        QCOMPARE(t->scalar("select count(*) from cust").toInt(), 2);
        QCOMPARE(dumpTree(panel.tree()), QString("影楼一(二'店)"));

        // Everything survives a rebuild from the database.
        CustomerPanel again(t.store());
        again.build();
        QCOMPARE(dumpTree(again.tree()), QString("影楼一(二'店)"));
        // The rebuilt panel is expected to select 二'店 again, which the test checks against the
        // database alone.
        QCOMPARE(again.tree()->currentItem()->text(0), QString("二'店"));
    }

    // The current customer stays marked, with its name readable, while the clerk works in
    // another window; the other rows show their names on the tree's base.
    void selectionStaysVisibleWithoutFocus()
    {
        TempStore t;
        t->exec("insert into cust(psid,客户名称,fatherId) values(1,'甲影楼',0),(2,'乙影楼',0)");
        // A desktop whose inactive selection is grey, as many are.
        const QPalette before = QApplication::palette();
        QPalette desktop = before;
        desktop.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xd0, 0xd0, 0xd0));
        desktop.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
        QApplication::setPalette(desktop);
        // The scope guard puts the application palette back even when a QCOMPARE returns early, so
        // later tests are not affected.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        CustomerPanel panel(t.store());
        panel.build();
        panel.resize(225, 300);
        panel.tree()->setCurrentItem(panel.findItem(2));
        QWidget other;
        other.show();
        other.activateWindow(); // the panel's window is not the active one
        const QPalette colours = panel.tree()->palette();
        const QColor highlight = colours.color(QPalette::Active, QPalette::Highlight);
        const QColor highlightedText = colours.color(QPalette::Active, QPalette::HighlightedText);
        // The viewport is grabbed once and every pixel check reads from this image.
        const QImage shot = panel.tree()->viewport()->grab().toImage();
        for (qint64 psid : {1, 2}) {
            const QRect row = panel.tree()->visualItemRect(panel.findItem(psid));
            QVERIFY(row.height() > 0);
            const bool current = psid == 2;
            // Row 2 is current and must show the tree's Active highlight. Row 1 must show the
            // plain Base colour.
            const QColor back = current ? highlight : colours.color(QPalette::Base);
            // A pixel left of the name is the row's colour; somewhere in the name is the
            // text's own colour.
            QCOMPARE(shot.pixelColor(row.left() + 1, row.center().y()), back);
            const QColor ink = current ? highlightedText : colours.color(QPalette::Text);
            bool inked = false;
            // The row is scanned pixel by pixel until one matches the expected text colour, since
            // the exact glyph positions are unknown.
            for (int x = row.left(); x < row.right() && !inked; ++x)
                for (int y = row.top(); y <= row.bottom() && !inked; ++y)
                    inked = shot.pixelColor(x, y) == ink;
            // The psid is given as the failure message so a failing row can be identified.
            QVERIFY2(inked, qPrintable(QString::number(psid)));
        }
    }

    void dragRulesAndMove()
    {
        TempStore t;
        CustomerTree logic(t.store());
        const qint64 a = logic.add(0, "a");
        const qint64 a1 = logic.add(a, "a1");
        logic.add(a1, "a11");
        logic.add(0, "b");
        CustomerPanel panel(t.store());
        panel.build();
        QTreeWidgetItem *ia = panel.findItem(a);
        QTreeWidgetItem *ia1 = panel.findItem(a1);
        QTreeWidgetItem *ib = panel.tree()->topLevelItem(1);
        // A customer cannot be dropped onto itself.
        QVERIFY(!CustomerTreeWidget::canDrop(ia, ia));
        // ia1's first child is a11, a grandchild of a. Dropping a onto its own descendant would
        // make a cycle, so this is refused.
        QVERIFY(!CustomerTreeWidget::canDrop(ia, ia1->child(0)));
        QVERIFY(CustomerTreeWidget::canDrop(ia1, ib));
        panel.moveItem(ia1, ib);
        QCOMPARE(dumpTree(panel.tree()), QString("a,b(a1(a11))"));
        // After the move the drop target becomes the current item.
        QCOMPARE(panel.tree()->currentItem(), ib);
        CustomerPanel again(t.store());
        again.build();
        // A fresh panel shows the same shape, so the move reached the database and not only the
        // widget.
        QCOMPARE(dumpTree(again.tree()), QString("a,b(a1(a11))"));
    }
};

QTEST_MAIN(TestCustomerTree)
#include "tst_customertree.moc"
