/*
 * Types amounts into a CurrencyCellBox and sets amounts directly, then checks the box's plain
 * text, its eleven-cell display in cents and whether amount() holds a value. The typed cases show
 * that only digits and one point are kept, with at most nine whole digits and two decimals, and
 * that the cells right-align the amount times 100, padded with blanks.
 */
#include "widgets/currencycellbox.h"

#include <QtTest>

using namespace zentavo;

class TestCurrencyCellBox : public QObject {
    Q_OBJECT
private slots:
    // What a user types and what the eleven cells show, right-aligned in cents.
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cells");
        // 1234.5 becomes 123450 cents: six digits behind five blanks.
        QTest::newRow("yuan and jiao") << "1234.5" << "1234.5" << "     123450";
        QTest::newRow("cents") << "0.07" << "0.07" << "          7";
        QTest::newRow("whole") << "88" << "88" << "       8800";
        QTest::newRow("nine yuan digits") << "123456789.99" << "123456789.99" << "12345678999";
        // The tenth whole digit is dropped, leaving 123456789, and its cents 12345678900 fill all
        // eleven cells.
        QTest::newRow("tenth yuan digit refused") << "1234567890" << "123456789" << "12345678900";
        QTest::newRow("third decimal refused") << "1.234" << "1.23" << "        123";
        QTest::newRow("letters and signs refused") << "-1a2" << "12" << "       1200";
        QTest::newRow("empty") << "" << "" << "           ";
    }
    // The box is shown and waited for until exposed before typing. amount() holds a value exactly
    // when some text was kept.
    void typedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, cells);
        CurrencyCellBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keyClicks(&box, typed);
        QCOMPARE(box.text(), text);
        QCOMPARE(box.cellText(), cells);
        QCOMPARE(box.amount().has_value(), !text.isEmpty());
    }

    void showsStoredAmounts()
    {
        CurrencyCellBox box;
        QCOMPARE(box.symbol(), QString("￥"));
        box.setAmount(1234.5);
        QCOMPARE(box.text(), QString("1234.5"));
        QCOMPARE(*box.amount(), 1234.5);
        box.setAmount(100);
        QCOMPARE(box.text(), QString("100"));
        // 100 is 10000 cents: five digits under six leading blanks.
        QCOMPARE(box.cellText(), QString("      10000"));
        box.setAmount(std::nullopt);
        QVERIFY(!box.amount());
        box.setSymbol("USD");
        QCOMPARE(box.symbol(), QString("USD"));
    }
};

QTEST_MAIN(TestCurrencyCellBox)
#include "tst_currencycellbox.moc"
