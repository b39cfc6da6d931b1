// The delivery list grid as a clerk works it with the mouse: the "..." button of the code
// cell opens the catalogue for that line, the drop-down arrows drop their lists at once,
// filled for the line clicked.

#include "core/dialogs.h"
#include "data/dataset.h"
#include "delivery/deliverylistview.h"
#include "stock/tspform.h"
#include "testsupport.h"
#include "widgets/datagrid.h"
#include "widgets/griddelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Where the editor of a click is: none, in the clicked cell, or in another cell of the line.
enum class Editor { None, SameCell, OtherCell };

struct Window {
    TempStore t;
    DataSet customer{t.store(), "select * from cust where psid=:psid"};
    DataSet lines{t.store(), "select * from cust_sp where 客户名称=:客户名称 order by id"};
    qint64 psid = 0;
    std::unique_ptr<DeliveryListView> view;
    ScriptedDialogs dialogs;
    ScopedDialogs scope{&dialogs};

    Window()
    {
        t->exec("insert into cust(客户名称) values('影楼甲')");
        psid = t->scalar("select psid from cust where 客户名称='影楼甲'").toLongLong();
        t->exec("insert into sp(商品编号,名称,规格型号,出片尺寸,出片单价,出片费,制作费,设计费) values"
                "('P1','影楼甲','12寸','30x40',25,30,100,10),"
                "('P2','影楼甲','12寸','40x60',35,40,120,20),"
                "('P3','影楼甲','8寸','20x25',15,20,80,5)");
        // Two lines: an 8寸 and a 12寸 with its size and fees.
        t->exec("insert into cust_sp(客户名称,psid,商品编号,规格型号,类别,数量) "
                "values('影楼甲',:p,'P3','8寸','20x25',1)",
                {{"p", psid}});
        t->exec("insert into cust_sp(客户名称,psid,商品编号,规格型号,类别,数量,散数,售价,税额,"
                "散数单价,金额) values('影楼甲',:p,'P1','12寸','30x40',1,30,100,7,10,147)",
                {{"p", psid}});
        customer.setParam("psid", psid);
        customer.open();
        lines.setParam("客户名称", "影楼甲");
        lines.open();
        view = std::make_unique<DeliveryListView>(t.store(), lines, customer, [] { return 20; },
                                                  [] { return false; });
        view->resize(1400, 500);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->refreshSpecifications();
    }
    DataGrid &grid() { return *view->grid(); }
    QTableView *table() { return grid().view(); }
    QModelIndex cell(int row, const QString &field)
    {
        return grid().model()->index(row, grid().model()->columnOf(field));
    }
    // Puts the line into the state the case asks for before the click.
    void prepare(int row, const QString &field, Editor editor)
    {
        if (editor == Editor::None)
            return;
        const QModelIndex at = cell(row, editor == Editor::SameCell ? field : QString("备注"));
        table()->setCurrentIndex(at);
        table()->edit(at);
        QVERIFY(table()->indexWidget(at));
        table()->indexWidget(at)->setFocus();
    }
    // A left click on the button drawn at the right of the cell, delivered to whatever
    // widget is there (an open editor's own button included).
    void clickButton(int row, const QString &field)
    {
        QWidget *viewport = table()->viewport();
        const QPoint at = GridDelegate::buttonRect(table()->visualRect(cell(row, field))).center();
        QWidget *target = viewport->childAt(at);
        if (!target)
            target = viewport;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(viewport, at));
    }
    QComboBox *combo(int row, const QString &field)
    {
        return qobject_cast<QComboBox *>(table()->indexWidget(cell(row, field)));
    }
    static QStringList items(const QComboBox *c)
    {
        QStringList out;
        for (int i = 0; c && i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // A click on an item of the dropped list, a moment after it dropped (a list dropped by
    // a press ignores a release that follows at once, taking it for the end of a drag).
    static void pickItem(QComboBox *c, const QString &text)
    {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const int i = c->findText(text);
        QVERIFY(i >= 0);
        QAbstractItemView *list = c->view();
        const QRect r = list->visualRect(list->model()->index(i, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
};

void addEditorRows()
{
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<Editor>("editor");
    QTest::newRow("existing line") << false << Editor::None;
    QTest::newRow("existing line, cell editor open") << false << Editor::SameCell;
    QTest::newRow("existing line, other editor open") << false << Editor::OtherCell;
    QTest::newRow("new line") << true << Editor::None;
    QTest::newRow("new line, cell editor open") << true << Editor::SameCell;
}

} // namespace

Q_DECLARE_METATYPE(Editor)

class TestDeliveryListMouse : public QObject {
    Q_OBJECT
private slots:
    void ellipsisOpensTheCatalogueForTheLine_data() { addEditorRows(); }
    void ellipsisOpensTheCatalogueForTheLine()
    {
        QFETCH(bool, newLine);
        QFETCH(Editor, editor);
        Window w;
        DataSet products(w.t.store(), "select * from sp order by 名称");
        products.open();
        TSpForm form(w.t.store(), &products, &w.customer);
        int opened = 0;
        QString mode;
        int lineAtOpening = -1;
        w.view->setProductPicker([&](const QString &filter) {
            ++opened;
            QTimer::singleShot(0, &form, [&] {
                mode = form.mode();
                lineAtOpening = w.lines.currentRow();
                QVERIFY(products.locate("商品编号", "P2"));
                form.pickRow(products.currentRow());
            });
            return DeliveryListView::pickFromCatalogue(form, products, w.lines, filter);
        });
        int row = 0; // the 8寸 line, not the current one
        w.lines.setCurrentRow(w.lines.rowCount() - 1);
        if (newLine) {
            w.view->addLine();
            row = w.lines.currentRow();
        }
        w.prepare(row, "商品编号", editor);
        w.clickButton(row, "商品编号");

        QTRY_COMPARE(opened, 1);
        QCOMPARE(mode, QString("xz"));
        QCOMPARE(lineAtOpening, row);
        QCOMPARE(w.lines.currentRow(), row);
        QCOMPARE(w.lines.text("商品编号"), QString("P2"));
        QCOMPARE(w.lines.text("类别"), QString("40x60"));
        QCOMPARE(w.lines.number("售价"), 120.0);
        QCOMPARE(w.lines.text("客户名称"), QString("影楼甲"));
        QVERIFY(w.lines.isEditing()); // posted when the clerk moves on
        QCOMPARE(w.lines.rowCount(), newLine ? 3 : 2);
        w.lines.post();
        QCOMPARE(w.t->scalar("select count(*) from cust_sp where 商品编号='P2'").toInt(), 1);
        if (!newLine)
            QCOMPARE(w.t->scalar("select count(*) from cust_sp where 商品编号='P3'").toInt(), 0);
    }

    void sizeArrowDropsTheLinesSizes_data() { addEditorRows(); }
    void sizeArrowDropsTheLinesSizes()
    {
        QFETCH(bool, newLine);
        QFETCH(Editor, editor);
        Window w;
        w.lines.first(); // the 8寸 line is current: its sizes are the list's now
        int row = 1;
        if (newLine) {
            w.view->addLine();
            w.lines.setValue("规格型号", "12寸");
            row = w.lines.currentRow();
        }
        w.lines.first();
        w.grid().setPickList("类别", {"20x25"}); // what the 8寸 line had

        w.prepare(row, "类别", editor);
        w.clickButton(row, "类别");

        QTRY_VERIFY(w.combo(row, "类别") && w.combo(row, "类别")->view()->isVisible());
        QCOMPARE(w.lines.currentRow(), row);
        QComboBox *c = w.combo(row, "类别");
        QCOMPARE(Window::items(c), QStringList({"30x40", "40x60"}));
        Window::pickItem(c, "40x60");
        QCOMPARE(w.lines.text("类别"), QString("40x60"));
        QCOMPARE(w.lines.number("出片单价"), 35.0);
        QCOMPARE(w.lines.number("散数"), 40.0);
        QCOMPARE(w.lines.text("商品编号"), QString("P2"));
    }

    void specificationArrowClearsSizeAndDrops_data() { addEditorRows(); }
    void specificationArrowClearsSizeAndDrops()
    {
        QFETCH(bool, newLine);
        QFETCH(Editor, editor);
        Window w;
        w.lines.first();
        int row = 1;
        if (newLine) {
            w.view->addLine();
            row = w.lines.currentRow();
            w.lines.setValue("类别", "30x40");
            for (const char *fee : {"散数", "售价", "散数单价", "税额"})
                w.lines.setValue(fee, 5.0);
            w.lines.first();
        }
        w.prepare(row, "规格型号", editor);
        w.clickButton(row, "规格型号");

        QTRY_VERIFY(w.combo(row, "规格型号") && w.combo(row, "规格型号")->view()->isVisible());
        QCOMPARE(w.lines.currentRow(), row);
        QVERIFY(w.lines.isEditing());
        QComboBox *c = w.combo(row, "规格型号");
        QCOMPARE(Window::items(c), QStringList({"12寸", "8寸"}));
        // The press alone takes the size and its fees off the line.
        QCOMPARE(w.lines.text("类别"), QString());
        QCOMPARE(w.lines.number("散数"), 0.0);
        QCOMPARE(w.lines.number("售价"), 0.0);
        QCOMPARE(w.lines.number("散数单价"), 0.0);
        QCOMPARE(w.lines.number("金额"), newLine ? 5.0 : 7.0);

        Window::pickItem(c, "8寸");
        QCOMPARE(w.lines.text("规格型号"), QString("8寸"));
        QCOMPARE(w.lines.text("类别"), QString());
        QCOMPARE(w.grid().pickList("类别"), QStringList{"20x25"});
        QCOMPARE(w.view->amountBox()->text(),
                 newLine ? QString("人民币壹佰伍拾贰圆整") : QString("人民币柒圆整"));
    }
};

QTEST_MAIN(TestDeliveryListMouse)
#include "tst_deliverylistmouse.moc"
