/*
 * Tests FieldLink, which binds an editor to one column of a DataSet opened on a TempStore
 * database. The editors show the current row, and typing in them starts an edit that is posted on
 * a row move or when focus leaves. Each editor takes its column's length limit and input-method
 * setting. A PictureView shows stored image bytes, and showing values alone never starts an edit.
 */
#include "data/dataset.h"
#include "testsupport.h"
#include "widgets/boundeditors.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

class TestBoundEditors : public QObject {
    Q_OBJECT
private slots:
    void lineEditFollowsRowAndEditsOnFirstKey()
    {
        TempStore t;
        t->exec("insert into cust(客户名称,备注) values('a','一'),('b','二')");
        // Ordered by name, so row 'a' is current after open.
        DataSet ds(t.store(), "select * from cust order by 客户名称");
        ds.open();
        QLineEdit edit;
        FieldLink::bind(&edit, ds, "备注");
        QCOMPARE(edit.text(), QString("一"));
        ds.next();
        QCOMPARE(edit.text(), QString("二"));
        // One key is enough to put the data set in Edit, with the typed text already in its value.
        QTest::keyClicks(&edit, "!");
        QCOMPARE(ds.state(), DataSet::State::Edit);
        QCOMPARE(ds.text("备注"), QString("二!"));
        QCOMPARE(edit.text(), QString("二!")); // typing is not rewritten under the cursor
        ds.first(); // moving posts the edit
        QCOMPARE(edit.text(), QString("一"));
        // The posted value reached the database, not only the data set.
        QCOMPARE(t->scalar("select 备注 from cust where 客户名称='b'").toString(), QString("二!"));
        ds.setValue("备注", "改"); // a change made by the program is shown
        QCOMPARE(edit.text(), QString("改"));
    }

    void editorsTakeTheColumnsLengthAndInputMethod()
    {
        TempStore t;
        t->exec("insert into cust_sp(客户名称,备注) values('影楼','旧')");
        DataSet ds(t.store(), "select * from cust_sp");
        ds.open();
        QLineEdit name, code;
        FieldLink::bind(&name, ds, "客户名称");
        FieldLink::bind(&code, ds, "商品编号");
        // The length limits come from the columns: 250 for 客户名称 and 50 for 商品编号.
        QCOMPARE(name.maxLength(), 250);
        QVERIFY(name.testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(code.maxLength(), 50);
        QVERIFY(!code.testAttribute(Qt::WA_InputMethodEnabled));
        // A line edit turns its input method back on when made editable again: not this one.
        code.setReadOnly(true);
        code.setReadOnly(false);
        QVERIFY(!code.testAttribute(Qt::WA_InputMethodEnabled));

        // A memo refuses an edit that would pass its column's 200 characters; nothing is cut.
        QPlainTextEdit memo;
        FieldLink::bind(&memo, ds, "备注");
        memo.show();
        // The memo is made the active window and given focus before text is inserted.
        QApplication::setActiveWindow(&memo);
        QVERIFY(QTest::qWaitForWindowActive(&memo));
        memo.setFocus();
        memo.moveCursor(QTextCursor::End);
        // The stored "旧" plus 199 characters reaches exactly the 200-character limit.
        memo.insertPlainText(QString(199, QChar(u'字')));
        QCOMPARE(ds.text("备注").size(), 200);
        // Two more characters would make 202, so the whole insertion is refused.
        memo.insertPlainText("超出");
        QCOMPARE(memo.toPlainText().size(), 200);
        QCOMPARE(ds.text("备注"), "旧" + QString(199, QChar(u'字')));
        // A longer value stored earlier is still shown whole.
        ds.setValue("备注", QString(300, QChar(u'长')));
        // A value set by the program bypasses the limit.
        QCOMPARE(memo.toPlainText().size(), 300);
    }

    void postOnLeave()
    {
        TempStore t;
        t->exec("insert into cust(客户名称) values('a')");
        DataSet ds(t.store(), "select * from cust");
        ds.open();
        QWidget w;
        auto *edit = new QLineEdit(&w);
        auto *other = new QLineEdit(&w);
        FieldLink::bind(edit, ds, "联系电话", PostOn::Leave);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        edit->setFocus();
        QTest::keyClicks(edit, "123");
        // While focus stays in the editor, nothing is written.
        QVERIFY(t->scalar("select 联系电话 from cust").isNull());
        // Moving focus to the sibling editor posts the edit and returns the set to Browse.
        other->setFocus();
        QCOMPARE(t->scalar("select 联系电话 from cust").toString(), QString("123"));
        QCOMPARE(ds.state(), DataSet::State::Browse);
    }

    void checkComboMemoAndPicture()
    {
        TempStore t;
        // A 40 by 20 red image is encoded as PNG bytes for the 公司图标 column.
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        t->exec("insert into 销货单位(中文名称,是否删除,月天格式,经营范围,公司图标) values('x',0,'每月从1开始','冲印',:p)",
                {{"p", png}});
        DataSet ds(t.store(), "select * from 销货单位");
        ds.open();
        QCheckBox box;
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({"每月从1开始", "每天从1开始"});
        QPlainTextEdit memo;
        PictureView pic;
        pic.resize(100, 100);
        FieldLink::bind(&box, ds, "是否删除");
        FieldLink::bind(&combo, ds, "月天格式");
        FieldLink::bind(&memo, ds, "经营范围");
        FieldLink::bind(&pic, ds, "公司图标");
        QVERIFY(!box.isChecked());
        QCOMPARE(combo.currentText(), QString("每月从1开始"));
        QCOMPARE(memo.toPlainText(), QString("冲印"));
        QCOMPARE(pic.image().size(), QSize(40, 20));
        QVERIFY(ds.state() == DataSet::State::Browse); // showing values starts no edit
        box.click();
        combo.setCurrentIndex(1);
        // setCurrentIndex called from code does not emit textActivated, so the signal a user's
        // choice would send is emitted by hand.
        emit combo.textActivated(combo.currentText());
        memo.setPlainText("冲印 装裱");
        // A single post writes the check box, combo and memo changes together.
        ds.post();
        QCOMPARE(t->scalar("select 是否删除 from 销货单位").toInt(), 1);
        QCOMPARE(t->scalar("select 月天格式 from 销货单位").toString(), QString("每天从1开始"));
        QCOMPARE(t->scalar("select 经营范围 from 销货单位").toString(), QString("冲印 装裱"));
        // Bytes that are not an image leave the view with a null image.
        pic.setImageBytes("not a picture");
        QVERIFY(pic.image().isNull());
    }
};

QTEST_MAIN(TestBoundEditors)
#include "tst_boundeditors.moc"
