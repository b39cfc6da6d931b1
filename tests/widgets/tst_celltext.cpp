#include "widgets/celltext.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

using namespace zentavo;

// Grid cells draw their text and buttons through a cache; what reaches the screen must be what
// the painter's own text and the style's own button draw.
class TestCellText : public QObject {
    Q_OBJECT

    static QImage blank(const QSize &size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    }

private slots:
    void drawsAsThePainterDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
        QTest::newRow("chinese, left") << "水晶相册 10寸" << left << 140 << 22;
        QTest::newRow("amount, right") << "1234.50" << right << 90 << 22;
        QTest::newRow("centred") << "粤A12345" << centre << 120 << 22;
        QTest::newRow("too long: cut with …") << "非常长的客户名称以及地址信息" << left << 60 << 22;
        QTest::newRow("too long, right") << "6911437000123456789" << right << 50 << 22;
        QTest::newRow("line break reads as a blank") << "第一行\n第二行" << left << 200 << 22;
        QTest::newRow("row lower than the text: cut") << "水晶相册" << left << 100 << 12;
    }
    void drawsAsThePainterDoes()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(int, width);
        QFETCH(int, height);
        QFont font = QApplication::font();
        font.setPointSize(10);
        const QRect rect(4, 3, width, height);
        QImage expected = blank(QSize(width + 8, 28));
        {
            QPainter p(&expected);
            p.setFont(font);
            QString shown = text;
            shown.replace('\n', ' ');
            p.drawText(rect, flags | Qt::TextSingleLine,
                       QFontMetrics(font).elidedText(shown, Qt::ElideRight, rect.width()));
        }
        // Twice: the second draw comes from the cache.
        for (int pass = 0; pass < 2; ++pass) {
            QImage drawn = blank(expected.size());
            QPainter p(&drawn);
            celltext::draw(&p, rect, flags, text, font);
            p.end();
            QCOMPARE(drawn, expected);
        }
    }

    void buttonAsTheStyleDrawsIt()
    {
        QWidget owner;
        QStyle *style = owner.style();
        for (auto kind : {celltext::Button::Ellipsis, celltext::Button::Arrow}) {
            const QRect rect(2, 1, 16, 20);
            QImage expected = blank(QSize(20, 22));
            {
                QPainter p(&expected);
                QStyleOptionButton b;
                b.rect = rect;
                b.state = QStyle::State_Enabled | QStyle::State_Raised;
                b.palette = owner.palette();
                if (kind == celltext::Button::Ellipsis)
                    b.text = "...";
                style->drawControl(QStyle::CE_PushButton, &b, &p, &owner);
                if (kind == celltext::Button::Arrow) {
                    QStyleOption arrow;
                    arrow.rect = rect.adjusted(3, 3, -3, -3);
                    arrow.palette = owner.palette();
                    arrow.state = QStyle::State_Enabled;
                    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, &owner);
                }
            }
            for (int pass = 0; pass < 2; ++pass) {
                QImage drawn = blank(expected.size());
                QPainter p(&drawn);
                celltext::drawButton(&p, rect, kind, owner.palette(), style, &owner);
                p.end();
                QCOMPARE(drawn, expected);
            }
        }
    }
};

QTEST_MAIN(TestCellText)
#include "tst_celltext.moc"
