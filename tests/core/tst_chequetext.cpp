/*
 * Checks three pure helpers against table-driven rows: the capital-character text of a cheque's
 * year, month and day, the price with and without tax, and the general decimal text of a double.
 * Each test slot reads one row of its matching _data slot through QFETCH and compares the result
 * of a single call. New cases therefore need only new rows.
 */
#include "core/chequedate.h"
#include "core/pricetax.h"

#include <QtTest>

using namespace zentavo;

class TestChequeText : public QObject {
    Q_OBJECT
private slots:
    // One table for the cheque date: every month, every day and a few years, each as a
    // cashier writes it on the cheque.
    void dateCapitals_data() {
        // part selects which of the three date helpers the row goes to; number is the year, month
        // or day passed to it.
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        // Indexed by m - 1. Months 1, 2 and 10 carry a leading 零, months 3 to 9 are one character,
        // and 11 and 12 need no leading character.
        const char *months[] = {"零壹", "零贰", "叁", "肆",     "伍",     "陆",
                                "柒",   "捌",   "玖", "零壹拾", "壹拾壹", "壹拾贰"};
        for (int m = 1; m <= 12; ++m)
            QTest::addRow("month %d", m) << "month" << m << QString::fromUtf8(months[m - 1]);
        // Indexed by d - 1. Days 1 to 10, 20 and 30 take the leading 零; every other day is written
        // without it.
        const char *days[] = {"零壹",   "零贰",   "零叁",   "零肆",   "零伍",   "零陆",   "零柒",
                              "零捌",   "零玖",   "零壹拾", "壹拾壹", "壹拾贰", "壹拾叁", "壹拾肆",
                              "壹拾伍", "壹拾陆", "壹拾柒", "壹拾捌", "壹拾玖", "零贰拾", "贰拾壹",
                              "贰拾贰", "贰拾叁", "贰拾肆", "贰拾伍", "贰拾陆", "贰拾柒", "贰拾捌",
                              "贰拾玖", "零叁拾", "叁拾壹"};
        for (int d = 1; d <= 31; ++d)
            QTest::addRow("day %d", d) << "day" << d << QString::fromUtf8(days[d - 1]);
        // Years are spelt digit by digit with no place words, so 2100 gives four characters, one
        // for each digit.
        QTest::newRow("year 2010") << "year" << 2010 << "贰零壹零";
        QTest::newRow("year 2011") << "year" << 2011 << "贰零壹壹";
        QTest::newRow("year 1999") << "year" << 1999 << "壹玖玖玖";
        QTest::newRow("year 2026") << "year" << 2026 << "贰零贰陆";
        QTest::newRow("year 2100") << "year" << 2100 << "贰壹零零";
        // Numbers no date has stay empty rather than printing a wrong date.
        QTest::newRow("month 0") << "month" << 0 << "";
        QTest::newRow("month 13") << "month" << 13 << "";
        QTest::newRow("day 0") << "day" << 0 << "";
        QTest::newRow("day 32") << "day" << 32 << "";
    }
    void dateCapitals() {
        QFETCH(QString, part);
        QFETCH(int, number);
        QFETCH(QString, text);
        // Any part other than year or month goes to the day helper, so each out-of-range row must
        // name its part exactly.
        const QString got = part == "year"    ? ChequeYearCapitals(number)
                            : part == "month" ? ChequeMonthCapitals(number)
                                              : ChequeDayCapitals(number);
        QCOMPARE(got, text);
    }

    void priceAndTax_data() {
        QTest::addColumn<bool>("withTaxGiven");
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("result");
        // The rows imply a factor of 1.17: 117 / 1.17 = 100, and 1 / 1.17 = 0.8547008547… rounded
        // to nine decimals gives 0.854700855. withTaxGiven true means the input already includes
        // tax, so PriceWithoutTax is called.
        QTest::newRow("117 without tax") << true << 117.0 << 100.0;
        QTest::newRow("100 with tax") << false << 100.0 << 117.0;
        QTest::newRow("1 without tax") << true << 1.0 << 0.854700855;
        QTest::newRow("0 without tax") << true << 0.0 << 0.0;
        QTest::newRow("0 with tax") << false << 0.0 << 0.0;
        QTest::newRow("-117 without tax") << true << -117.0 << -100.0;
        QTest::newRow("-1 without tax") << true << -1.0 << -0.854700855;
        // The sign is kept: -2.5 × 1.17 = -2.925, which is already exact at nine decimals.
        QTest::newRow("-2.5 with tax") << false << -2.5 << -2.925;
        // 0.123456789 × 1.17 = 0.14444444313, which rounds to 0.144444443 at the ninth decimal.
        QTest::newRow("rounded at 1e-9") << false << 0.123456789 << 0.144444443;
        // Exact ties in extended precision: 5612.5 and 1438.5 billionths go to the even
        // neighbour, where rounding half away from zero would give 5613 and 1439.
        QTest::newRow("tie down, without tax") << true << 6.566625e-06 << 5612e-9;
        QTest::newRow("tie down, with tax") << false << 1.2294871794871795e-06 << 1438e-9;
        // 4.594017094017094e-07 × 1.17 is 537.5 billionths, so this tie goes up to the even 538.
        QTest::newRow("tie up, with tax") << false << 4.594017094017094e-07 << 538e-9;
    }
    void priceAndTax() {
        QFETCH(bool, withTaxGiven);
        QFETCH(double, input);
        QFETCH(double, result);
        const double got = withTaxGiven ? PriceWithoutTax(input) : PriceWithTax(input);
        QCOMPARE(got, result);
    }

    void generalDecimalText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("zero") << 0.0 << "0";
        // Negative zero loses its sign.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("nine decimals") << 0.854700855 << "0.854700855";
        // In binary, 0.1 + 0.2 is 0.30000000000000004; with at most 15 significant digits the
        // trailing noise disappears.
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("no separators") << 1234567.891 << "1234567.891";
        QTest::newRow("15 digits") << 123456789012.345 << "123456789012.345";
        // 2/3 is cut to 15 significant digits, and the last digit is rounded up.
        QTest::newRow("rounded to 15 digits") << 2.0 / 3.0 << "0.666666666666667";
        QTest::newRow("large whole") << 999999999999999.0 << "999999999999999";
        // 1e15 needs 16 digits, so the text switches to exponent form with a capital E, no plus
        // sign and no padding.
        QTest::newRow("exponent large") << 1e15 << "1E15";
        QTest::newRow("small fixed") << 0.00001 << "0.00001";
        // 0.00001 stays in fixed form, while 5.612e-6 switches to exponent form with a negative
        // exponent.
        QTest::newRow("exponent small") << 5.612e-6 << "5.612E-6";
        // Infinity and NaN come out as upper-case words.
        QTest::newRow("infinity") << qInf() << "INF";
        QTest::newRow("nan") << qQNaN() << "NAN";
    }
    void generalDecimalText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(GeneralDecimalText(value), text);
    }
};

// No application object is created, because the helpers under test need none.
QTEST_APPLESS_MAIN(TestChequeText)
#include "tst_chequetext.moc"
