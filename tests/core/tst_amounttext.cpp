/*
 * Table-driven checks of AmountToCapitals, which turns an amount into Chinese capital numerals
 * with 圆, 角 and 分 units. The tests also cover its refusal of amounts of magnitude 10^16 or more,
 * infinity and NaN, and of DateText's zero-padded year-month-day text. Rounding is to the nearest
 * fen: 0.995 becomes "壹圆整" while 0.994 stays "玖角玖分".
 */
#include "core/amounttext.h"

#include <QtTest>

using namespace zentavo;

class TestAmountText : public QObject {
    Q_OBJECT
private slots:
    void amountToCapitals_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // A plain local table keeps each amount next to its expected text. The texts are UTF-8 and
        // converted when the rows are added.
        const struct {
            double amount;
            const char *text;
        } rows[] = {
            {0, "零圆整"},
            {0.01, "壹分"},
            {0.1, "壹角整"},
            {0.55, "伍角伍分"},
            {1, "壹圆整"},
            {10, "壹拾圆整"},
            {15.8, "壹拾伍圆捌角整"},
            {101, "壹佰零壹圆整"},
            {105.5, "壹佰零伍圆伍角整"},
            {1005.05, "壹仟零伍圆零伍分"},
            {3.07, "叁圆零柒分"},
            {10001, "壹万零壹圆整"},
            {100000, "壹拾万圆整"},
            {1000010, "壹佰万零壹拾圆整"},
            {100000001, "壹亿零壹圆整"},
            {100001000, "壹亿壹仟圆整"},
            {100010000, "壹亿零壹万圆整"},
            {1234567.89, "壹佰贰拾叁万肆仟伍佰陆拾柒圆捌角玖分"},
            {1000000000000.0, "壹万亿圆整"},
            {0.999, "壹圆整"},
            {1.999, "贰圆整"},
            // Below one yuan and rounding.
            {0.5, "伍角整"},
            {0.05, "伍分"},
            {0.994, "玖角玖分"},
            {0.995, "壹圆整"},
            // Zeros inside and between groups.
            {1001, "壹仟零壹圆整"},
            {1010, "壹仟零壹拾圆整"},
            {110, "壹佰壹拾圆整"},
            {10000, "壹万圆整"},
            {100000000, "壹亿圆整"},
            {10000000000.0, "壹佰亿圆整"},
            {100000000000.0, "壹仟亿圆整"},
            {1000100000000.0, "壹万零壹亿圆整"},
            {1000000010000.0, "壹万亿零壹万圆整"},
            {1000000000001.0, "壹万亿零壹圆整"},
            {20000.3, "贰万圆叁角整"},
            {100.01, "壹佰圆零壹分"},
            {9999999999999998.0,
             "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾捌圆整"},
            // A sign word for amounts owed back.
            {-105.5, "负壹佰零伍圆伍角整"},
            {-0.05, "负伍分"},
            {-0.001, "零圆整"},
        };
        // Rows are named by the amount with three decimals, for example "1234567.890", so failures
        // show which amount broke.
        for (const auto &r : rows)
            QTest::addRow("%s", QByteArray::number(r.amount, 'f', 3).constData())
                << r.amount << QString::fromUtf8(r.text);
    }

    void amountToCapitals() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(AmountToCapitals(amount), text);
    }

    // Each of these must throw AmountTextError rather than return text.
    void amountsOfTenToTheSixteenAreRefused_data() {
        QTest::addColumn<double>("amount");
        QTest::newRow("1e16") << 1e16;
        QTest::newRow("1e17") << 1e17;
        QTest::newRow("negative 1e16") << -1e16;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    }

    void amountsOfTenToTheSixteenAreRefused() {
        QFETCH(double, amount);
        QVERIFY_THROWS_EXCEPTION(AmountTextError, AmountToCapitals(amount));
    }

    void dateText_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded month and day") << QDate(2010, 3, 7) << "2010年03月07日";
        QTest::newRow("two-digit month and day") << QDate(2026, 12, 31) << "2026年12月31日";
        QTest::newRow("day ten") << QDate(2024, 10, 10) << "2024年10月10日";
        QTest::newRow("year not padded") << QDate(987, 1, 2) << "987年01月02日";
        // An invalid date gives an empty string.
        QTest::newRow("invalid") << QDate() << "";
    }

    void dateText() {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(DateText(date), text);
    }
};

QTEST_APPLESS_MAIN(TestAmountText)
#include "tst_amounttext.moc"
