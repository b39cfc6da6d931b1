/*
 * Checks how TextTemplate compiles template text with bracketed expressions and renders it through
 * an ExpressionContext and a DisplayFormat, and how formatValue rounds money. Context answers
 * fields only for dataset sdbst and resolves only the names fd and PAGE#. It returns 99.0 for
 * every aggregate, so each expected string can be worked out by hand from the table rows.
 */
#include "bindings/report/engine/reportexpression.h"
#include "bindings/report/engine/valueformat.h"

#include <QDate>
#include <QtTest>

using namespace zentavo;

namespace {
class Context : public ExpressionContext {
public:
    // Any other dataset gives an empty QVariant, which the "unbound dataset empty" row relies on.
    QVariant field(const QString &dataset, const QString &column) const override {
        if (dataset != QLatin1String("sdbst"))
            return {};
        if (column == QStringLiteral("金额"))
            return 1234.5;
        if (column == QStringLiteral("数量"))
            return 3;
        if (column == QStringLiteral("名称"))
            return QStringLiteral("婚纱照 12寸");
        if (column == QStringLiteral("日期2"))
            return QDate(2026, 3, 7);
        // A number held as text, so money formatting must parse the string.
        if (column == QStringLiteral("文本金额"))
            return QStringLiteral("88.5");
        return {};
    }
    // Returns true only for the two known names. Returning false lets the template keep an unknown
    // bracket as literal text.
    bool name(const QString &n, QVariant *out) const override {
        if (n == QLatin1String("fd")) {
            *out = QStringLiteral("2026-01-01");
            return true;
        }
        if (n == QLatin1String("PAGE#")) {
            *out = 2;
            return true;
        }
        return false;
    }
    // Ignores the node, so SUM renders as 99 whatever the rows hold.
    QVariant aggregate(const ExprNode *) const override { return 99.0; }
};
} // namespace

class TestReportExpression : public QObject {
    Q_OBJECT
private slots:
    void textsRender_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Kinds pass through the data table as int and are cast back to DisplayFormat::Kind in
        // textsRender.
        const int none = DisplayFormat::None, money = DisplayFormat::Money,
                  number = DisplayFormat::Number, date = DisplayFormat::Date;
        QTest::newRow("static") << "送货单" << none << ""
                                << "送货单";
        QTest::newRow("field") << "名称：[sdbst.\"名称\"]" << none << ""
                               << "名称：婚纱照 12寸";
        QTest::newRow("unquoted chinese column") << "[sdbst.名称]" << none << ""
                                                 << "婚纱照 12寸";
        QTest::newRow("plain number") << "[sdbst.\"金额\"]" << none << ""
                                      << "1234.5";
        QTest::newRow("money") << "[sdbst.\"金额\"]" << money << ""
                               << "1234.50";
        // The pattern adds grouping. Text outside the brackets, such as the currency sign, passes
        // through unchanged.
        QTest::newRow("money grouped") << "￥[sdbst.\"金额\"]" << money << "#,##0.00"
                                       << "￥1,234.50";
        QTest::newRow("money from text") << "[sdbst.\"文本金额\"]" << money << ""
                                         << "88.50";
        // The expression is evaluated before formatting: 1234.5 * 2 = 2469, shown with one
        // decimal.
        QTest::newRow("number pattern") << "[sdbst.\"金额\" * 2]" << number << "0.0"
                                        << "2469.0";
        QTest::newRow("optional decimals") << "[sdbst.\"金额\"]" << number << "0.###"
                                           << "1234.5";
        // Optional decimals drop away for a whole value, so 3 shows as "3", not "3.00".
        QTest::newRow("optional decimals whole") << "[sdbst.\"数量\"]" << number << "#,##0.##"
                                                 << "3";
        // 1234.5 / 3 = 411.5. With no pattern the number shows without trailing zeros.
        QTest::newRow("default number") << "[sdbst.\"金额\" / 3]" << number << ""
                                        << "411.5";
        QTest::newRow("suffix") << "[sdbst.\"数量\"]" << number << "0件"
                                << "3件";
        // A missing column gives an empty value, which stays empty under money format instead of
        // becoming 0.00.
        QTest::newRow("empty value stays empty") << "[sdbst.\"无\"]" << money << ""
                                                 << "";
        QTest::newRow("date") << "[sdbst.\"日期2\"]" << date << "yyyy年MM月dd日"
                              << "2026年03月07日";
        // fd is the string "2026-01-01", which is read as a date before the pattern applies.
        QTest::newRow("date from text") << "[fd]" << date << "yyyy/M/d"
                                        << "2026/1/1";
        QTest::newRow("date default") << "[sdbst.\"日期2\"]" << none << ""
                                      << "2026-03-07";
        QTest::newRow("arithmetic") << "[(sdbst.\"数量\" + 1) * 2]" << none << ""
                                    << "8";
        QTest::newRow("concat") << "['共' + sdbst.\"名称\"]" << none << ""
                                << "共婚纱照 12寸";
        // 数量 is 3, so the condition 3 > 2 picks the first branch.
        QTest::newRow("iif") << "[IIF(sdbst.\"数量\" > 2, '多', '少')]" << none << ""
                             << "多";
        QTest::newRow("aggregate") << "合计[SUM(sdbst.\"金额\")]" << money << ""
                                   << "合计99.00";
        QTest::newRow("format function") << "[FORMAT(sdbst.\"金额\", '#,##0.000')]" << none << ""
                                         << "1,234.500";
        QTest::newRow("page") << "第[PAGE#]页" << none << ""
                              << "第2页";
        QTest::newRow("variable") << "从 [fd]" << none << ""
                                  << "从 2026-01-01";
        // Unknown names, unparsable expressions and an unclosed bracket all leave the source text
        // as written.
        QTest::newRow("unknown name kept") << "[无此变量]元" << none << ""
                                           << "[无此变量]元";
        QTest::newRow("not an expression kept") << "[1 +]" << none << ""
                                                << "[1 +]";
        QTest::newRow("unclosed bracket") << "a[b" << none << ""
                                          << "a[b";
        QTest::newRow("unbound dataset empty") << "[dxjebDdst.\"状态\"]" << none << ""
                                               << "";
        // A failed evaluation such as division by zero renders nothing.
        QTest::newRow("division by zero empty") << "[1 / 0]" << none << ""
                                                << "";
    }
    void textsRender() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        Context ctx;
        const TextTemplate t = TextTemplate::compile(text);
        // Each row compiles its text once and renders it with a fresh Context, so rows share no
        // state.
        QCOMPARE(t.render(ctx, DisplayFormat{DisplayFormat::Kind(kind), pattern}), expected);
    }

    void centsRoundHalfToEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Ties go to the even cent digit: 2.675 rounds up to 8, 2.665 down to 6, 0.125 down to 2
        // and 0.135 up to 4.
        QTest::newRow("2.675") << 2.675 << "2.68";
        QTest::newRow("2.665") << 2.665 << "2.66";
        QTest::newRow("0.125") << 0.125 << "0.12";
        QTest::newRow("0.135") << 0.135 << "0.14";
        QTest::newRow("negative") << -1234.567 << "-1,234.57";
        // -0.001 rounds to zero and shows no minus sign.
        QTest::newRow("tiny negative") << -0.001 << "0.00";
        QTest::newRow("millions") << 1234567.891 << "1,234,567.89";
    }
    void centsRoundHalfToEven() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatValue(value, {DisplayFormat::Money, QStringLiteral("#,##0.00")}), expected);
    }

    void aggregatesAreFound() {
        // Of the three bracketed expressions, two are aggregate calls; the plain field is not one.
        const TextTemplate t =
            TextTemplate::compile("[SUM(sdbst.\"金额\")] / [COUNT()] [sdbst.\"数量\"]");
        const auto aggs = t.aggregates();
        QCOMPARE(aggs.size(), 2);
        // aggregates() lists the nodes in the order they appear in the text.
        QCOMPARE(aggs[0]->name, QStringLiteral("SUM"));
        QCOMPARE(aggs[1]->name, QStringLiteral("COUNT"));
    }
};

QTEST_MAIN(TestReportExpression)
#include "tst_reportexpression.moc"
