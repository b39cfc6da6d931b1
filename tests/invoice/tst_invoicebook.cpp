/*
 * Tests the invoice book against a fresh temporary database. Each case builds a Book fixture that
 * wires title and line data sets into an InvoiceBook, seeds title and detail rows directly with
 * SQL, and then drives the book through add, search, remove, copy and save. Checks cover both the
 * data sets and the stored rows. Heads live in title, keyed by cid, and their lines live in detail
 * under the same cid. Failure paths install test::refuseChange triggers so that a write raises
 * DbError, then check that nothing was stored and that the edits on screen remain.
 */
#include "core/amounttext.h"
#include "core/ciphertext.h"
#include "data/dataset.h"
#include "invoice/invoicebook.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// The invoice data sets over a fresh database, as the invoice module sets them up.
struct Book {
    // Declared first because members are built in declaration order, so the database exists before
    // the data sets below are constructed over it.
    TempStore t;
    // Built without a query; the fixture opens only fpdz itself and leaves titles and lines to
    // book.open().
    DataSet titles{t.store()};
    DataSet lines{t.store()};
    DataSet fpdz{t.store(), QStringLiteral("select * from fpdz")};
    // Must follow the three data sets it references, again because of declaration order.
    InvoiceBook book{titles, lines, fpdz};
    Book() {
        fpdz.open();
        book.open();
    }
    DataStore &store() { return t.store(); }
    qint64 count(const QString &sql) { return store().scalar(sql).toLongLong(); }
    // Stores a one-space 备注 and NULL for an empty number or buyer, then returns the given cid so
    // it can feed line() directly, as in b.line(b.head(2), ...).
    qint64 head(qint64 cid, const QString &number = {}, const QString &buyer = {}) {
        store().exec("insert into title(cid,发票号码,购货单位名称,备注) values(:c,:n,:b,' ')",
                     {{"c", cid},
                      {"n", number.isEmpty() ? QVariant() : QVariant(number)},
                      {"b", buyer.isEmpty() ? QVariant() : QVariant(buyer)}});
        return cid;
    }
    void line(qint64 cid, const QString &name, double amount, double tax) {
        store().exec("insert into detail(cid,货物应税名称,金额,税额) values(:c,:n,:a,:t)",
                     {{"c", cid}, {"n", name}, {"a", amount}, {"t", tax}});
    }
    // Lists cids in the data set's current row order, which is how search and delete results are
    // compared.
    QList<qint64> listed() {
        QList<qint64> out;
        for (int i = 0; i < titles.rowCount(); ++i)
            out << titles.valueAt(i, "cid").toLongLong();
        return out;
    }
};

// Hashes the decimal text of n with MD5 and takes the first 10 digest bytes, each giving two
// characters: the high nibble, then the low nibble, looked up in the 16-character alphabet. The
// result is therefore always 20 characters; a byte 0x3F, for example, gives '3' then '<'.
QString expectedCipher(qint64 n) {
    const char *alphabet = "0123456789>+-*/<";
    const QByteArray d = QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Md5);
    QString s;
    for (int i = 0; i < 10; ++i)
        s += QLatin1Char(alphabet[(uchar(d[i]) >> 4) & 15]) +
             QString(QLatin1Char(alphabet[uchar(d[i]) & 15]));
    return s;
}

} // namespace

class TestInvoiceBook : public QObject {
    Q_OBJECT
private slots:
    // Only the first 20 characters of each expected cipher are compared below.
    void digestToCipherText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("cipher");
        // Worked out by hand from the digests a1d0c6e8 3f027327 d8461063..., and so on.
        QTest::newRow("42") << QByteArray("42") << QString(">1*0-6/83<027327*8461");
        QTest::newRow("43") << QByteArray("43") << QString("17/62166<-8586*<>4*13");
        QTest::newRow("44") << QByteArray("44") << QString("<7177163-833*<<4+38</");
        QTest::newRow("45") << QByteArray("45") << QString("6-8349--7260>/62/3+1+");
    }
    void digestToCipherText() {
        QFETCH(QByteArray, text);
        QFETCH(QString, cipher);
        const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5);
        QCOMPARE(DigestToCipherText(digest), cipher.left(20));
        QCOMPARE(DigestToCipherText(digest).size(), 20);
        // A digest shorter than 16 bytes yields an empty string rather than a partial cipher.
        QCOMPARE(DigestToCipherText(digest.left(15)), QString());
    }

    void newHeadTakesCipherLinesFromLargestKey_data() {
        QTest::addColumn<qint64>("largest");
        QTest::newRow("largest key 41") << qint64(41);
        QTest::newRow("empty table counts as 0") << qint64(0);
    }
    // Each of 密码1 to 密码4 must be 20 characters from the cipher of largest+1+i plus a fixed suffix,
    // 21 characters in all. With keys 7 and 41 stored, 密码1 comes from 42 and 密码4 from 45; with an
    // empty table they come from 1 to 4.
    void newHeadTakesCipherLinesFromLargestKey() {
        QFETCH(qint64, largest);
        Book b;
        if (largest > 0) {
            // A second head is inserted so that the stored counts below are 2 before the save and
            // 3 after it.
            b.head(7);
            b.head(largest);
            // Reopened so the data set sees rows inserted behind its back.
            b.titles.reopen();
        }
        b.book.addInvoice();
        QCOMPARE(b.titles.state(), DataSet::State::Insert);
        const char suffix[] = {'1', '3', '/', '+'};
        for (int i = 0; i < 4; ++i) {
            const QString line = b.titles.text(QStringLiteral("密码%1").arg(i + 1));
            QCOMPARE(line.size(), 21);
            QCOMPARE(line, expectedCipher(largest + 1 + i) + QLatin1Char(suffix[i]));
            QVERIFY(QRegularExpression(R"(^[0-9>+\-*/<]{20}.$)").match(line).hasMatch());
        }
        QCOMPARE(b.titles.text("密码5"), QString("密码版本01"));
        QCOMPARE(b.titles.text("备注"), QString(" "));
        QCOMPARE(b.lines.rowCount(), 0);
        // Unsaved until the save.
        QCOMPARE(b.count("select count(*) from title"), largest > 0 ? 2 : 0);
        b.book.save();
        QCOMPARE(b.count("select count(*) from title"), largest > 0 ? 3 : 1);
        QCOMPARE(b.store().scalar("select 密码1 from title order by cid desc limit 1").toString(),
                 expectedCipher(largest + 1) + "1");
        QCOMPARE(b.titles.currentRow(), 0); // newest first
        QCOMPARE(b.titles.text("密码1"), expectedCipher(largest + 1) + "1");
    }

    // Expectations rely on the seeding below: cids 2 to 8 each carry 'xxABCxx' in one searched
    // column, cid 9 carries 'A_C', and cid 1 has text only in the unsearched seller name. So an
    // empty text lists 9 down to 2 but never 1.
    void searchMatchesSevenColumnsNewestFirst_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("ABC in each searched column") << "ABC" << QList<qint64>{8, 7, 6, 5, 4, 3, 2};
        QTest::newRow("letter case ignored") << "abc" << QList<qint64>{8, 7, 6, 5, 4, 3, 2};
        QTest::newRow("underscore is literal") << "A_C" << QList<qint64>{9};
        QTest::newRow("seller name not searched") << "XYZ" << QList<qint64>{};
        QTest::newRow("empty text: any searched column present")
            << "" << QList<qint64>{9, 8, 7, 6, 5, 4, 3, 2};
    }
    void searchMatchesSevenColumnsNewestFirst() {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, found);
        Book b;
        const char *columns[] = {"发票号码",         "购货单位名称", "购货单位银行", "购货单位地址",
                                 "购货纳税人识别号", "收款人",       "备注"};
        // Starting at 2 puts column i on cid 2+i, so 发票号码 is on cid 2 and 备注 on cid 8.
        qint64 cid = 2;
        for (const char *c : columns)
            b.store().exec(QStringLiteral("insert into title(cid,\"%1\") values(:c,'xxABCxx')")
                               .arg(QString::fromUtf8(c)),
                           {{"c", cid++}});
        b.store().exec("insert into title(cid,发票号码,销货单位名称) values(9,'A_C','XYZ')");
        b.store().exec(
            "insert into title(cid,销货单位名称) values(1,'XYZ ABC')"); // nothing searched
        // Only cid 8 has a line, so the line set holds one row only when 8 is the first head
        // found.
        b.store().exec("insert into detail(cid,货物应税名称) values(8,'line of 8')");
        b.book.search(text);
        QCOMPARE(b.listed(), found);
        // One bound parameter per searched column.
        QCOMPARE(b.titles.params().size(), 7);
        // The lines follow the first head found.
        QCOMPARE(b.lines.rowCount(), !found.isEmpty() && found.first() == 8 ? 1 : 0);
    }

    // After the reopen head 2 is current, since heads are listed newest first.
    void deleteRemovesLinesThenHeadInOneTransaction() {
        Book b;
        b.line(b.head(1), "other", 5, 0);
        b.line(b.head(2), "a", 10, 1.7);
        b.line(2, "b", 20, 3.4);
        b.titles.reopen();
        QCOMPARE(b.titles.value("cid").toLongLong(), 2);
        // The head can only go once its lines are gone; a refused head keeps its lines too.
        test::refuseChange(b.store(), "lines_first", "BEFORE DELETE ON title", "lines remain",
                           "EXISTS (SELECT 1 FROM detail WHERE cid=old.cid)");
        test::refuseChange(b.store(), "refuse", "BEFORE DELETE ON title", "refused", "old.cid=1");
        b.book.removeCurrent();
        QCOMPARE(b.count("select count(*) from title"), 1);
        QCOMPARE(b.count("select count(*) from detail"), 1);
        QCOMPARE(b.listed(), QList<qint64>{1});
        QCOMPARE(b.lines.rowCount(), 1); // the lines of the head now current
        // The line delete for head 1 has to be undone together with the refused head delete, which
        // the count below confirms.
        QVERIFY_THROWS_EXCEPTION(DbError, b.book.removeCurrent());
        QCOMPARE(b.count("select count(*) from detail where cid=1"), 1);
        QCOMPARE(b.listed(), QList<qint64>{1});
    }

    // The expected values imply division by 1.17 with the result kept to seven decimals: 10/1.17 =
    // 8.54700854… becomes 8.5470085.
    void unitPriceFromTaxInclusivePrice_data() {
        QTest::addColumn<double>("taxInclusive");
        QTest::addColumn<double>("unitPrice");
        QTest::newRow("117") << 117.0 << 100.0;
        QTest::newRow("1") << 1.0 << 0.8547009;
        QTest::newRow("2.34") << 2.34 << 2.0;
        QTest::newRow("10") << 10.0 << 8.5470085;
    }
    void unitPriceFromTaxInclusivePrice() {
        QFETCH(double, taxInclusive);
        QFETCH(double, unitPrice);
        QCOMPARE(InvoiceBook::unitPrice(taxInclusive), unitPrice);
        // Typed into a line: 单价 follows, and with it 金额 and 税额.
        Book b;
        b.book.addInvoice();
        b.lines.append();
        b.lines.setValue("数量", 3);
        b.lines.setValue("税率", 17);
        // 其它4 takes the tax-inclusive price. With 数量 3 and 税率 17, 金额 is cents(3×单价) and 税额 is
        // cents(金额×0.17).
        b.lines.setValue("其它4", taxInclusive);
        QCOMPARE(b.lines.number("单价"), unitPrice);
        QCOMPARE(b.lines.number("金额"), InvoiceBook::cents(3 * unitPrice));
        QCOMPARE(b.lines.number("税额"), InvoiceBook::cents(b.lines.number("金额") * 0.17));
    }

    // A typed 金额 survives a 税率 change, which only recomputes 税额 from it: 19.5×10% = 1.95. Changing
    // 数量 to 3 then recomputes both from the inputs, 3×10 = 30 and 30×10% = 3, overwriting both
    // typed values.
    void typedAmountStandsUntilAnInputChanges() {
        Book b;
        b.book.addInvoice();
        b.lines.append();
        b.lines.setValue("数量", 2);
        b.lines.setValue("单价", 10);
        QCOMPARE(b.lines.number("金额"), 20.0);
        b.lines.setValue("金额", 19.5); // typed over
        b.lines.setValue("税率", 10);
        QCOMPARE(b.lines.number("金额"), 19.5);
        QCOMPARE(b.lines.number("税额"), 1.95);
        b.lines.setValue("税额", 2); // typed over
        QCOMPARE(b.lines.number("税额"), 2.0);
        b.lines.setValue("数量", 3);
        QCOMPARE(b.lines.number("金额"), 30.0);
        QCOMPARE(b.lines.number("税额"), 3.0);
    }

    // The total is the sum of 金额 plus 税额 over all lines, rounded to cents half to even. So 0.125
    // becomes 0.12, 0.25+0.125 = 0.375 becomes 0.38, and 100+250.5+17+42.59 = 410.09.
    void totalsInCentsHalvesToEven_data() {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QList<double>>("taxes");
        QTest::addColumn<double>("total");
        QTest::newRow("half down to even") << QList<double>{0.125} << QList<double>{0} << 0.12;
        QTest::newRow("half up to even") << QList<double>{0.25} << QList<double>{0.125} << 0.38;
        QTest::newRow("amount plus tax over lines")
            << QList<double>{100, 250.5} << QList<double>{17, 42.59} << 410.09;
        QTest::newRow("no lines") << QList<double>{} << QList<double>{} << 0.0;
    }
    void totalsInCentsHalvesToEven() {
        QFETCH(QList<double>, amounts);
        QFETCH(QList<double>, taxes);
        QFETCH(double, total);
        Book b;
        b.head(1);
        for (int i = 0; i < amounts.size(); ++i)
            b.line(1, QStringLiteral("l%1").arg(i), amounts[i], taxes[i]);
        b.titles.reopen();
        QCOMPARE(b.titles.number("小写金额"), total);
        QCOMPARE(b.titles.text("大写金额"), AmountToCapitals(total));
        // Every change of the lines counts again.
        b.lines.append();
        b.lines.setValue("金额", 1);
        QCOMPARE(b.titles.number("小写金额"), InvoiceBook::cents(total + 1));
    }

    // The lines are locked when there is no invoice at all. Newest first puts the paid cid 2 at
    // row 0 and the unpaid cid 1 at row 1. Marking row 1 paid locks it again, and the last signal
    // emitted carries true.
    void paidInvoiceLocksItsLines() {
        Book b;
        QVERIFY(b.book.linesLocked()); // no invoice at all
        b.head(1);
        b.store().exec("insert into title(cid,是否收款) values(2,1)");
        QSignalSpy spy(&b.book, &InvoiceBook::linesLockChanged);
        b.titles.reopen();
        QVERIFY(b.book.isPaid());
        QVERIFY(b.book.linesLocked());
        b.titles.setCurrentRow(1);
        QVERIFY(!b.book.linesLocked());
        b.titles.setValue("是否收款", true);
        QVERIFY(b.book.linesLocked());
        QCOMPARE(spy.count() >= 2, true);
        QCOMPARE(spy.last().first().toBool(), true);
    }

    void copyMakesANewInvoiceWithAllLines() {
        Book b;
        b.store().exec(
            "insert into title(cid,发票号码,开票日期,购货单位名称,销货单位名称,收款人,备注,"
            "小写金额,大写金额,是否收款,密码1) values(5,'00012345','2024-01-02','买方',"
            "'卖方','王五','备','38.5','叁拾捌圆伍角整',1,'old')");
        b.line(5, "a", 10, 1.7);
        b.line(5, "b", 20, 6.8);
        b.titles.reopen();
        // The copy takes the next key, 5+1 = 6. It clears the number, dates it today, marks it
        // unpaid, draws a fresh cipher from 6, and keeps the other text columns and both lines,
        // while the original's lines stay.
        const qint64 copy = b.book.copyCurrent();
        QCOMPARE(copy, 6);
        QCOMPARE(b.titles.value("cid").toLongLong(), 6);
        QVERIFY(b.titles.isNull("发票号码"));
        QCOMPARE(b.titles.text("开票日期"), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(b.titles.number("是否收款"), 0.0);
        QCOMPARE(b.titles.text("密码1"), expectedCipher(6) + "1");
        QCOMPARE(b.titles.text("密码5"), QString("密码版本01"));
        for (const char *c : {"购货单位名称", "销货单位名称", "收款人", "备注", "大写金额"})
            QCOMPARE(b.titles.text(c), b.store()
                                           .scalar(QStringLiteral("select \"%1\" from title "
                                                                  "where cid=5")
                                                       .arg(c))
                                           .toString());
        QCOMPARE(b.lines.rowCount(), 2);
        QCOMPARE(b.lines.valueAt(0, "货物应税名称").toString(), QString("a"));
        QCOMPARE(b.lines.valueAt(1, "税额").toDouble(), 6.8);
        QCOMPARE(b.count("select count(*) from detail where cid=5"), 2);
        // All or nothing.
        test::refuseChange(b.store(), "no_lines", "BEFORE INSERT ON detail", "full");
        // With detail inserts refused, the copied head must not remain either, so title still
        // holds 2 rows.
        QVERIFY_THROWS_EXCEPTION(DbError, b.book.copyCurrent());
        QCOMPARE(b.count("select count(*) from title"), 2);
    }

    void failedSaveWritesNothingAndKeepsEdits() {
        Book b;
        b.book.addInvoice();
        b.titles.setValue("发票号码", "NO.1");
        b.lines.append();
        b.lines.setValue("货物应税名称", "相册");
        b.lines.setValue("金额", 100);
        test::refuseChange(b.store(), "refuse", "BEFORE INSERT ON detail", "disk full");
        // The head insert is undone along with the refused line insert. Both data sets stay in
        // Insert with their values, including the computed total of 100.
        QVERIFY_THROWS_EXCEPTION(DbError, b.book.save());
        QCOMPARE(b.count("select count(*) from title"), 0);
        QCOMPARE(b.count("select count(*) from detail"), 0);
        QCOMPARE(b.titles.state(), DataSet::State::Insert);
        QCOMPARE(b.titles.text("发票号码"), QString("NO.1"));
        QCOMPARE(b.titles.text("密码5"), QString("密码版本01"));
        QCOMPARE(b.lines.state(), DataSet::State::Insert);
        QCOMPARE(b.lines.text("货物应税名称"), QString("相册"));
        QCOMPARE(b.titles.number("小写金额"), 100.0);

        // With the trigger gone, the same pending edits save as they are.
        test::dropRefusal(b.store(), "refuse", "detail");
        b.book.save();
        QCOMPARE(b.count("select count(*) from title where 发票号码='NO.1'"), 1);
        QCOMPARE(b.count("select count(*) from detail d join title t on t.cid=d.cid "
                         "where d.货物应税名称='相册'"),
                 1);
        QCOMPARE(b.lines.rowCount(), 1);
        QVERIFY(!b.book.hasPendingChanges());

        // An edit of a saved invoice is kept as well.
        b.titles.setValue("收款人", "李四");
        b.lines.first();
        b.lines.setValue("金额", 120);
        // Refusing the line update also leaves the head's 收款人 unwritten (still NULL), while both
        // data sets keep the typed values.
        test::refuseChange(b.store(), "refuse", "BEFORE UPDATE ON detail", "locked");
        QVERIFY_THROWS_EXCEPTION(DbError, b.book.save());
        QVERIFY(b.store().scalar("select 收款人 from title").isNull());
        QCOMPARE(b.titles.text("收款人"), QString("李四"));
        QCOMPARE(b.lines.number("金额"), 120.0);
        QCOMPARE(b.lines.state(), DataSet::State::Edit);
        // Dropped here so this pending line edit does not carry into the next save.
        b.lines.cancel();
        test::dropRefusal(b.store(), "refuse", "detail");

        // A head removed meanwhile: its edit goes nowhere else.
        b.store().exec("insert into title(cid,收款人) values(100,'other')");
        b.titles.reopen();
        // Row 1 is NO.1, because cid 100 is newer and listed first.
        b.titles.setCurrentRow(1);
        QCOMPARE(b.titles.text("发票号码"), QString("NO.1"));
        b.titles.setValue("收款人", "王五");
        // The head is deleted directly in the store, so the save finds nothing to update. The data
        // set then shows cid 100 with its stored 收款人 untouched.
        b.store().exec("delete from title where 发票号码='NO.1'");
        QVERIFY_THROWS_EXCEPTION(DbError, b.book.save());
        QCOMPARE(b.store().scalar("select 收款人 from title where cid=100").toString(),
                 QString("other"));
        QCOMPARE(b.titles.value("cid").toLongLong(), 100);
        QCOMPARE(b.titles.text("收款人"), QString("other"));
    }

    void lineIsWrittenOnlyWithItsHead() {
        Book b;
        b.lines.append();
        b.lines.setValue("货物应税名称", "无主");
        // A line with no head cannot be written, and nothing reaches detail.
        QVERIFY_THROWS_EXCEPTION(DbError, b.lines.post());
        QCOMPARE(b.count("select count(*) from detail"), 0);
        b.lines.cancel();

        b.book.addInvoice();
        b.lines.append();
        b.lines.setValue("货物应税名称", "相框");
        b.lines.post(); // as moving to another line does: the head is written first
        const qint64 cid = b.titles.value("cid").toLongLong();
        // Posting the line writes the new head first; its fresh cid is the one the line is stored
        // under.
        QVERIFY(cid > 0);
        QCOMPARE(b.count("select count(*) from title"), 1);
        QCOMPARE(b.store().scalar("select cid from detail").toLongLong(), cid);
        // A new line left blank is dropped, not written.
        b.lines.append();
        b.book.save();
        QCOMPARE(b.count("select count(*) from detail"), 1);
    }

    void pickedUnitsFillTheHead() {
        Book b;
        b.book.addInvoice();
        // Each unit is given as name, tax number, address and bank, landing in the four matching
        // head columns in the order checked below.
        b.book.setBuyer({"买方", "4401", "广州 020", "工行 1"});
        b.book.setSeller({"卖方", "4403", "深圳 0755", "建行 2"});
        const QStringList expected = {"买方", "4401", "广州 020",  "工行 1",
                                      "卖方", "4403", "深圳 0755", "建行 2"};
        QStringList got;
        for (const char *c : {"购货单位名称", "购货纳税人识别号", "购货单位地址", "购货单位银行",
                              "销货单位名称", "销货纳税人识别号", "销货单位地址", "销货单位银行"})
            got << b.titles.text(c);
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(TestInvoiceBook)
#include "tst_invoicebook.moc"
