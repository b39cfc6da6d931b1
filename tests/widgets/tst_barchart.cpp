/*
 * Tests BarChart in two ways. The static largestFirst, on its own, sorts the groups and folds
 * those past the limit into one "其他" bar. A shown widget is checked for hover tracking, the
 * hovered value's text and PNG export at a chosen size.
 */
#include "widgets/barchart.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;

class TestBarChart : public QObject {
    Q_OBJECT

private slots:
    // Up to 20 groups come back as they are; with more, the 19 largest stay and the rest are
    // summed into a twentieth bar.
    void largestFirstFoldsTheRest_data()
    {
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("bars");
        QTest::addColumn<double>("rest");
        QTest::newRow("fewer than the limit") << 5 << 5 << -1.0;
        QTest::newRow("exactly the limit") << 20 << 20 << -1.0;
        // 21 groups of 1..21: the 19 largest stay, 1 + 2 = 3 goes into "其他".
        QTest::newRow("one past the limit") << 21 << 20 << 3.0;
        // 30 groups keep 12..30, and 1 through 11 fold into 66.
        QTest::newRow("many") << 30 << 20 << 66.0; // 1 + ... + 11
    }
    void largestFirstFoldsTheRest()
    {
        QFETCH(int, groups);
        QFETCH(int, bars);
        QFETCH(double, rest);
        QList<ChartBar> in;
        for (int i = 1; i <= groups; ++i)
            in.append({QString("g%1").arg(i), double(i)});
        const QList<ChartBar> out = BarChart::largestFirst(in);
        QCOMPARE(out.size(), bars);
        // The first bar is always the largest group, g1..gN having value N.
        QCOMPARE(out[0], (ChartBar{QString("g%1").arg(groups), double(groups)}));
        // Order is checked up to, but not including, a folded last bar.
        for (int i = 1; i < out.size() - (rest >= 0 ? 1 : 0); ++i)
            QVERIFY(out[i - 1].value >= out[i].value);
        if (rest >= 0)
            QCOMPARE(out.last(), (ChartBar{"其他", rest}));
        else
            QVERIFY(out.last().label != "其他");
    }

    void hoverShowsTheValueAndPngIsWritten()
    {
        BarChart chart;
        chart.resize(600, 400);
        chart.setTitle("各客户名称金额");
        chart.setBars({{"张三", 1234.5}, {"李四", 600}, {"王五", 80}});
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // Find the middle of the second bar by scanning along the widget.
        int x2 = -1;
        // Scans the middle row for the first x where bar 1 begins, then steps 5 pixels in so the
        // pointer is inside the bar.
        for (int x = 0; x < chart.width() && x2 < 0; ++x)
            if (chart.barAt(QPoint(x, chart.height() / 2)) == 1)
                x2 = x + 5;
        QVERIFY(x2 > 0);
        QTest::mouseMove(&chart, QPoint(x2, chart.height() / 2));
        // QTRY waits, since hover is updated from delivered mouse events.
        QTRY_COMPARE(chart.hoveredBar(), 1);
        // Label, full-width colon, and the value with two decimals.
        QCOMPARE(chart.valueText(chart.hoveredBar()), QString("李四：600.00"));
        QTest::mouseMove(&chart, QPoint(2, 2));
        QTRY_COMPARE(chart.hoveredBar(), -1);

        QTemporaryDir dir;
        const QString path = dir.filePath("chart.png");
        // The picture takes the requested size, not the widget's 600 by 400.
        QVERIFY(chart.savePng(path, QSize(800, 500)));
        QImage image(path);
        QCOMPARE(image.size(), QSize(800, 500));
        // Bars are drawn in the chart's blue somewhere in the picture.
        bool blue = false;
        // Samples every fourth pixel in both directions.
        for (int y = 0; y < image.height() && !blue; y += 4)
            for (int x = 0; x < image.width() && !blue; x += 4)
                blue = image.pixelColor(x, y) == QColor(0x3b, 0x7d, 0xd8);
        QVERIFY(blue);
    }
};

QTEST_MAIN(TestBarChart)
#include "tst_barchart.moc"
