#include "widgets/celltext.h"
#include "widgets/framecache.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <memory>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTabWidget>
#include <QStyleOptionTabWidgetFrame>
#include <QTreeView>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QtTest>

using namespace zentavo;

// Grid cells draw their text and buttons through a cache, and text boxes their frames; what
// reaches the screen must be what the painter's own text and the style's own drawing give.
class TestCellText : public QObject {
    Q_OBJECT

    enum Look { kReadOnly = 1, kDisabled = 2, kTop = 4, kBottom = 8, kRight = 16,
                kMargins = 32, kPlaceholder = 64, kSelected = 128 };

    // Counts the paint events that reach a widget's own painting.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    };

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
        // The colour under the text when the caller knows it (the text is then drawn on it
        // once and copied), or none.
        QTest::addColumn<QColor>("background");
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
        const QColor white(Qt::white), blue(0xaa, 0xcc, 0xf0), none;
        QTest::newRow("chinese, left") << "水晶相册 10寸" << left << 140 << 22 << white;
        QTest::newRow("chinese on a column's colour") << "水晶相册 10寸" << left << 140 << 22 << blue;
        QTest::newRow("chinese, colour unknown") << "水晶相册 10寸" << left << 140 << 22 << none;
        QTest::newRow("amount, right") << "1234.50" << right << 90 << 22 << white;
        QTest::newRow("amount, right, colour unknown") << "1234.50" << right << 90 << 22 << none;
        QTest::newRow("centred") << "粤A12345" << centre << 120 << 22 << blue;
        QTest::newRow("centred, odd width") << "粤A12345" << centre << 121 << 22 << white;
        QTest::newRow("too long: cut with …") << "非常长的客户名称以及地址信息" << left << 60 << 22 << white;
        QTest::newRow("too long, right") << "6911437000123456789" << right << 50 << 22 << blue;
        QTest::newRow("line break reads as a blank") << "第一行\n第二行" << left << 200 << 22 << white;
        QTest::newRow("row lower than the text: cut") << "水晶相册" << left << 100 << 12 << white;
        QTest::newRow("row lower, colour unknown") << "水晶相册" << left << 100 << 12 << none;
        QTest::newRow("row lower, digits") << "2026" << right << 60 << 12 << blue;
    }
    void drawsAsThePainterDoes()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QColor, background);
        QFont font = QApplication::font();
        font.setPointSize(10);
        const QRect rect(4, 3, width, height);
        const QColor under = background.isValid() ? background : QColor(Qt::white);
        // On a plain screen and on one of two device pixels per pixel.
        for (qreal ratio : {1.0, 2.0}) {
            const auto surface = [&] {
                QImage image = blank(QSize(width + 8, 28) * ratio);
                image.setDevicePixelRatio(ratio);
                return image;
            };
            QImage expected = surface();
            {
                QPainter p(&expected);
                p.fillRect(rect, under);
                p.setFont(font);
                QString shown = text;
                shown.replace('\n', ' ');
                p.drawText(rect, flags | Qt::TextSingleLine,
                           QFontMetrics(font).elidedText(shown, Qt::ElideRight, rect.width()));
            }
            // Twice: the second draw comes from the cache.
            for (int pass = 0; pass < 2; ++pass) {
                QImage drawn = surface();
                QPainter p(&drawn);
                p.fillRect(rect, under);
                celltext::draw(&p, rect, flags, text, font, background);
                p.end();
                QVERIFY2(drawn == expected, qPrintable(QString("ratio %1, pass %2").arg(ratio).arg(pass)));
            }
        }
    }

    // A text drawn for the first time is put together from its glyphs drawn alone where no two
    // of them touch the same pixel; pixel for pixel what the painter draws, in faces, sizes,
    // colours and places within a pixel, whether put together or drawn.
    void textFromGlyphsAsThePainterDrawsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<int>("style"); // 1 bold, 2 italic, 4 underline
        QTest::addColumn<bool>("composed"); // put together at least once (checked when true)
        // Centred as drawText centres it (the painter rounds a Song face's and an italic
        // text's half advance its own way, which is no matter of copying glyphs).
        QTest::addColumn<bool>("centre");
        const QString sans = QApplication::font().family();
        QTest::newRow("han") << "彩扩冲印部" << sans << 10.0 << 0 << true << true;
        QTest::newRow("digits") << "86-731-2468" << sans << 10.0 << 0 << true << true;
        QTest::newRow("amount") << "13579.08" << sans << 9.0 << 0 << true << true;
        QTest::newRow("han and latin") << "婚纱照 Wedding 8寸" << sans << 10.0 << 0 << false << true;
        QTest::newRow("tight latin") << "Tiffany wavy AVATAR ffi" << sans << 11.5 << 0 << false << true;
        QTest::newRow("song face") << "张记影楼" << "Noto Serif CJK SC" << 10.5 << 0 << true << false;
        QTest::newRow("bold") << "相框 24寸" << sans << 10.0 << 1 << false << true;
        QTest::newRow("italic overhangs") << "Jiffy fjord" << sans << 12.0 << 2 << false << false;
        QTest::newRow("underlined: drawn") << "下划线文字" << sans << 10.0 << 4 << false << true;
        QTest::newRow("large") << "大字号" << sans << 28.0 << 0 << false << true;
    }
    void textFromGlyphsAsThePainterDrawsIt()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(qreal, points);
        QFETCH(int, style);
        QFETCH(bool, composed);
        QFETCH(bool, centre);
        QFont font(family);
        font.setPointSizeF(points);
        font.setBold(style & 1);
        font.setItalic(style & 2);
        font.setUnderline(style & 4);
        const quint64 before = celltext::textsFromGlyphs();
        const QColor ink[][2] = {{Qt::black, Qt::white},
                                 {Qt::white, QColor(0x30, 0x8c, 0xc6)},
                                 {QColor(0x80, 0x80, 0x80), QColor(0xf0, 0xf0, 0xf0)},
                                 {QColor(0xc0, 0x20, 0x20), QColor(0xff, 0xfa, 0xcd)}};
        const int flags[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter};
        const int height = QFontMetrics(font).height() + 6;
        // Widths of either parity put a centred text on a half pixel.
        for (const auto &colours : ink)
            for (int align : flags)
                for (int width = 220; width < 224 && (centre || align & Qt::AlignLeft); ++width) {
                    const QRect rect(3, 2, width, height);
                    const auto surface = [&] {
                        QImage image(QSize(width + 6, height + 4), QImage::Format_ARGB32_Premultiplied);
                        image.fill(Qt::white);
                        QPainter p(&image);
                        p.fillRect(rect, colours[1]);
                        return image;
                    };
                    QImage expected = surface();
                    {
                        // A cell keeps its text inside itself, as a view clips an item.
                        QPainter p(&expected);
                        p.setClipRect(rect);
                        p.setFont(font);
                        p.setPen(colours[0]);
                        p.drawText(rect, align | Qt::TextSingleLine, text);
                    }
                    QImage drawn = surface();
                    {
                        QPainter p(&drawn);
                        p.setPen(colours[0]);
                        celltext::draw(&p, rect, align, text, font, colours[1]);
                    }
                    QVERIFY2(drawn == expected,
                             qPrintable(QString("%1 on %2, alignment %3, width %4")
                                            .arg(colours[0].name(), colours[1].name())
                                            .arg(align)
                                            .arg(width)));
                }
        if (composed)
            QVERIFY(celltext::textsFromGlyphs() > before);
        if (style & 4) // an underline is no glyph: the text is drawn
            QCOMPARE(celltext::textsFromGlyphs(), before);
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

    // A text box's frame comes from the application style's cache: the same pixels as the
    // style underneath draws, in every state that changes the frame.
    void textBoxFrameAsTheStyleDrawsIt_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("inSpinBox");
        const int on = QStyle::State_Enabled | QStyle::State_Sunken;
        QTest::newRow("enabled") << on << QSize(120, 26) << false;
        QTest::newRow("focus") << (on | int(QStyle::State_HasFocus)) << QSize(120, 26) << false;
        QTest::newRow("read-only") << (on | int(QStyle::State_ReadOnly)) << QSize(300, 30) << false;
        QTest::newRow("disabled") << int(QStyle::State_Sunken) << QSize(80, 22) << false;
        QTest::newRow("hover") << (on | int(QStyle::State_MouseOver)) << QSize(80, 22) << false;
        QTest::newRow("a spin box's box") << (on | int(QStyle::State_HasFocus)) << QSize(80, 22)
                                          << true;
    }
    void textBoxFrameAsTheStyleDrawsIt()
    {
        QFETCH(int, state);
        QFETCH(QSize, size);
        QFETCH(bool, inSpinBox);
        QSpinBox spin;
        QLineEdit plain;
        QLineEdit *box = inSpinBox ? spin.findChild<QLineEdit *>() : &plain;
        QVERIFY(box);
        std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        FrameCacheStyle cached(QStringLiteral("Fusion"));
        QStyleOptionFrame frame;
        frame.initFrom(box);
        frame.rect = QRect(QPoint(3, 2), size); // not at the origin: the copy goes where asked
        frame.state = QStyle::State(state);
        frame.lineWidth = 1;
        frame.palette = box->palette();
        const auto draw = [&](QStyle *style) {
            QImage image = blank(size + QSize(6, 4));
            QPainter p(&image);
            style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, box);
            return image;
        };
        const QImage expected = draw(base.get());
        QCOMPARE(draw(&cached), expected);
        QCOMPARE(draw(&cached), expected); // from the cache
        // Another state of the same size is not taken for this one.
        frame.state ^= QStyle::State_HasFocus;
        QCOMPARE(draw(&cached), draw(base.get()));
    }

    // A text box that shows its text plainly copies its frame and its text: the pixels the
    // line edit draws itself, in the looks and places a box can give its text. Where it has
    // more to show, the box paints itself.
    void textBoxAsTheLineEditDrawsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("look");
        QTest::addColumn<bool>("copied");
        const QFont sans(QStringLiteral("Noto Sans CJK SC"), 9);
        QFont big(QStringLiteral("Verdana"));
        big.setPixelSize(20);
        QTest::newRow("a code") << "P001" << QSize(120, 24) << sans << 0 << true;
        QTest::newRow("Han") << "张三照相馆（总店）" << QSize(160, 24) << sans << 0 << true;
        QTest::newRow("mixed") << "北京 Studio 8号, 3/F" << QSize(200, 26) << sans << 0 << true;
        QTest::newRow("an amount in a big face") << "12,345.50" << QSize(160, 34) << big << 0
                                                 << true;
        QTest::newRow("read-only") << "只读 ReadOnly" << QSize(140, 24) << sans << int(kReadOnly)
                                   << true;
        QTest::newRow("disabled") << "停用" << QSize(100, 24) << sans << int(kDisabled) << true;
        QTest::newRow("empty") << "" << QSize(100, 24) << sans << 0 << true;
        QTest::newRow("at the top") << "上 Top" << QSize(100, 40) << sans << int(kTop) << true;
        QTest::newRow("at the bottom") << "下 Bottom" << QSize(100, 40) << sans << int(kBottom)
                                       << true;
        QTest::newRow("text margins") << "边距" << QSize(100, 24) << sans << int(kMargins) << true;
        QTest::newRow("a low box") << "矮 Low" << QSize(100, 16) << sans << 0 << false;
        QTest::newRow("wider than the box") << "一个很长的客户名称 and more" << QSize(80, 24)
                                            << sans << 0 << false;
        QTest::newRow("placeholder") << "" << QSize(100, 24) << sans << int(kPlaceholder) << false;
        QTest::newRow("aligned right") << "8.00" << QSize(100, 24) << sans << int(kRight) << false;
        QTest::newRow("selected") << "选中 selected" << QSize(140, 24) << sans << int(kSelected)
                                  << false;
        QTest::newRow("a blank at the end") << "末尾 " << QSize(100, 24) << sans << 0 << false;
    }
    void textBoxAsTheLineEditDrawsIt()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        QFETCH(QFont, font);
        QFETCH(int, look);
        QFETCH(bool, copied);
        std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        FrameCacheStyle fast(QStringLiteral("Fusion"));
        QLineEdit stock, box;
        PaintCount ownPaints;
        box.installEventFilter(&ownPaints); // behind the style's, installed with the style
        stock.setStyle(base.get());
        box.setStyle(&fast);
        for (QLineEdit *b : {&stock, &box}) {
            b->resize(size);
            b->setFont(font);
            b->setText(text);
            b->setReadOnly(look & kReadOnly);
            b->setEnabled(!(look & kDisabled));
            if (look & kTop)
                b->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (look & kBottom)
                b->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            if (look & kRight)
                b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (look & kMargins)
                b->setTextMargins(5, 3, 2, 1);
            if (look & kPlaceholder)
                b->setPlaceholderText(QStringLiteral("请输入"));
            if (look & kSelected)
                b->setSelection(1, 3);
        }
        const QImage expected = stock.grab().toImage();
        ownPaints.paints = 0;
        QCOMPARE(box.grab().toImage(), expected);
        QCOMPARE(ownPaints.paints, copied ? 0 : 1);
        QCOMPARE(box.grab().toImage(), expected); // the text kept from the first time
    }

    // A box that has scrolled a long text keeps that scroll for placing the cursor under a
    // click: with a short text again it paints itself once, which puts its scroll back, and
    // a click lands where it does in a box that always paints itself.
    void textBoxScrolledBackBeforeItsTextIsCopied()
    {
        std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        FrameCacheStyle fast(QStringLiteral("Fusion"));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QLineEdit &stock = *new QLineEdit, &box = *new QLineEdit;
        PaintCount ownPaints;
        box.installEventFilter(&ownPaints);
        stock.setStyle(base.get());
        box.setStyle(&fast);
        layout->addWidget(&stock);
        layout->addWidget(&box);
        auto *elsewhere = new QPushButton(QStringLiteral("确定"));
        layout->addWidget(elsewhere); // the focus, so that neither box shows a cursor
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        elsewhere->setFocus();
        const QString longText = QStringLiteral("一二三四五六七八九十 0123456789 abcdefghij");
        const QString shortText = QStringLiteral("甲乙丙丁 ABCD");
        for (QLineEdit *b : {&stock, &box}) {
            b->setFixedWidth(120);
            b->setText(longText); // the cursor at the end: scrolled to show it
        }
        for (QLineEdit *b : {&stock, &box})
            b->repaint();
        ownPaints.paints = 0;
        for (QLineEdit *b : {&stock, &box}) {
            b->setText(shortText);
            b->repaint();
        }
        QCOMPARE(ownPaints.paints, 1);
        box.repaint();
        QCOMPARE(ownPaints.paints, 1); // copied from then on
        QCOMPARE(box.grab().toImage(), stock.grab().toImage());
        for (QLineEdit *b : {&stock, &box})
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(40, b->height() / 2));
        QVERIFY(stock.cursorPosition() > 0 && stock.cursorPosition() < shortText.size());
        QCOMPARE(box.cursorPosition(), stock.cursorPosition());
    }

    // A row's fill and a tree's branch are what the style underneath draws, for every state
    // that changes them, in a view and with none.
    void rowFillAsTheStyleDrawsIt_data()
    {
        QTest::addColumn<int>("element");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("alternate");
        QTest::addColumn<bool>("inView");
        const int row = QStyle::PE_PanelItemViewRow, branch = QStyle::PE_IndicatorBranch;
        const int on = QStyle::State_Enabled | QStyle::State_Active;
        QTest::newRow("plain") << row << on << false << true;
        QTest::newRow("alternate") << row << on << true << true;
        QTest::newRow("selected") << row << (on | int(QStyle::State_Selected)) << false << true;
        QTest::newRow("selected, window not active")
            << row << (int(QStyle::State_Enabled) | int(QStyle::State_Selected)) << true << true;
        QTest::newRow("alternate, window not active")
            << row << int(QStyle::State_Enabled) << true << true;
        QTest::newRow("disabled, no view") << row << int(QStyle::State_Selected) << true << false;
        QTest::newRow("alternate, no view") << row << on << true << false;
        QTest::newRow("branch of a leaf") << branch << (on | int(QStyle::State_Item)) << false
                                          << true;
        QTest::newRow("branch with children")
            << branch << (on | int(QStyle::State_Children) | int(QStyle::State_Open)) << false
            << true;
        QTest::newRow("branch with children, closed, selected")
            << branch << (on | int(QStyle::State_Children) | int(QStyle::State_Selected))
            << false << true;
    }

    // A large image with see-through edges, drawn in bands over many small parts: the
    // pixels QPainter::drawImage gives, where its opaque middle is copied and its edges are
    // blended. The edges move in every tenth line; a line has a stray see-through pixel too.
    void imageInBandsAsThePainterDrawsIt()
    {
        QImage image(QSize(150, 140), QImage::Format_ARGB32_Premultiplied);
        image.fill(qRgb(30, 90, 160));
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            const int edge = 3 + y / 10;
            for (int x = 0; x < edge; ++x)
                line[x] = 0;
            for (int x = image.width() - edge; x < image.width(); ++x)
                line[x] = qPremultiply(qRgba(200, 40, 40, 128));
            line[(y * 7) % 40 + 60] = qPremultiply(qRgba(0, 0, 0, 254));
        }
        // Columns a pixel wide, every other one: bands end at every pixel of a line.
        QRegion even, odd;
        for (int x = 0; x < 170; ++x)
            (x % 2 ? odd : even) += QRect(x, 0, 1, 170);
        QRegion parts;
        for (int x = 0; x < 170; x += 9)
            for (int y = 0; y < 160; y += 7)
                parts += QRect(x, y, 4 + x % 5, 3 + y % 4);
        for (const QRegion &clip : {QRegion(QRect(0, 0, 200, 200)), parts, even, odd}) {
            const auto draw = [&](bool inBands) {
                QImage under(QSize(180, 170), QImage::Format_ARGB32_Premultiplied);
                for (int y = 0; y < under.height(); ++y)
                    for (int x = 0; x < under.width(); ++x)
                        under.setPixel(x, y, qRgb(x, y, (x * y) & 255));
                QPainter p(&under);
                p.setClipRegion(clip);
                if (inBands)
                    celltext::drawImageInBands(&p, QPoint(11, 6), image);
                else
                    p.drawImage(QPoint(11, 6), image);
                return under;
            };
            QCOMPARE(draw(true), draw(false));
        }
    }

    // A tab widget's pane is copied: the pixels the style draws, drawn whole or in part (a
    // page's box repaints the pane under it only), for the shapes that change it.
    void tabPaneAsTheStyleDrawsIt()
    {
        QTabWidget tabs;
        std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        FrameCacheStyle fast(QStringLiteral("Fusion"));
        QStyleOptionTabWidgetFrame pane;
        pane.initFrom(&tabs);
        pane.rect = QRect(5, 27, 300, 160);
        for (QTabBar::Shape shape : {QTabBar::RoundedNorth, QTabBar::RoundedSouth}) {
            pane.shape = shape;
            for (const QRect &clip : {QRect(), QRect(40, 60, 90, 25), QRect(0, 150, 310, 40)}) {
                const auto draw = [&](QStyle *style) {
                    QImage image = blank(QSize(320, 200));
                    QPainter p(&image);
                    if (!clip.isNull())
                        p.setClipRect(clip);
                    style->drawPrimitive(QStyle::PE_FrameTabWidget, &pane, &p, &tabs);
                    return image;
                };
                QCOMPARE(draw(&fast), draw(base.get()));
            }
        }
        // A tab widget repainting parts of itself (boxes side by side on a page), placed away
        // from the origin of what it paints on.
        QTabWidget stock, copied;
        stock.setStyle(base.get());
        copied.setStyle(&fast);
        QRegion parts(QRect(10, 40, 120, 130));
        parts += QRect(150, 40, 100, 130);
        parts += QRect(0, 200, 300, 30);
        for (QTabWidget *t : {&stock, &copied}) {
            t->addTab(new QWidget, QStringLiteral("客户送货清单"));
            t->resize(320, 260);
        }
        const auto render = [&](QTabWidget &t) {
            QImage image = blank(QSize(340, 280));
            t.render(&image, QPoint(9, 7), parts);
            return image;
        };
        QCOMPARE(render(copied), render(stock));
        QCOMPARE(render(copied), render(stock));
    }
    void rowFillAsTheStyleDrawsIt()
    {
        QFETCH(int, element);
        QFETCH(int, state);
        QFETCH(bool, alternate);
        QFETCH(bool, inView);
        QTableView table;
        QTreeView tree;
        QWidget *view = element == QStyle::PE_IndicatorBranch ? static_cast<QWidget *>(&tree)
                                                               : &table;
        QPalette palette = view->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(200, 200, 200));
        palette.setColor(QPalette::Inactive, QPalette::AlternateBase, QColor(250, 240, 230));
        view->setPalette(palette);
        std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        FrameCacheStyle fast(QStringLiteral("Fusion"));
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = QRect(3, 2, 60, 18);
        option.state = QStyle::State(state);
        option.palette = palette;
        if (alternate)
            option.features |= QStyleOptionViewItem::Alternate;
        const auto draw = [&](QStyle *style) {
            QImage image = blank(QSize(70, 24));
            QPainter p(&image);
            style->drawPrimitive(QStyle::PrimitiveElement(element), &option, &p,
                                 inView ? view : nullptr);
            return image;
        };
        // As a table (the whole cell shows the selection) and as a tree's row.
        for (bool wholeCell : {true, false}) {
            option.showDecorationSelected = wholeCell;
            QCOMPARE(draw(&fast), draw(base.get()));
        }
    }

    // A scroll bar is its groove copied and its handle and arrows drawn on it: the pixels the
    // style draws, wherever the handle is and in the states that change the bar.
    void scrollBarAsTheStyleDrawsIt_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("rightToLeft");
        const int on = QStyle::State_Enabled | QStyle::State_Active;
        QTest::newRow("vertical") << false << on << 0 << 500 << false;
        QTest::newRow("horizontal") << true << on << 0 << 500 << false;
        QTest::newRow("horizontal, right to left") << true << on << 0 << 500 << true;
        QTest::newRow("handle hovered") << false << (on | int(QStyle::State_MouseOver))
                                        << int(QStyle::SC_ScrollBarSlider) << 500 << false;
        QTest::newRow("handle pressed") << false << (on | int(QStyle::State_Sunken))
                                        << int(QStyle::SC_ScrollBarSlider) << 500 << false;
        QTest::newRow("arrow pressed") << false << (on | int(QStyle::State_Sunken))
                                       << int(QStyle::SC_ScrollBarAddLine) << 500 << false;
        QTest::newRow("page pressed") << false << (on | int(QStyle::State_Sunken))
                                      << int(QStyle::SC_ScrollBarSubPage) << 500 << false;
        QTest::newRow("disabled") << false << 0 << 0 << 500 << false;
        QTest::newRow("nothing to scroll") << false << on << 0 << 0 << false;
        QTest::newRow("a long handle") << false << on << 0 << 20 << false;
        QTest::newRow("a long handle, hovered") << false << (on | int(QStyle::State_MouseOver))
                                                << int(QStyle::SC_ScrollBarSlider) << 30 << false;
    }
    void scrollBarAsTheStyleDrawsIt()
    {
        QFETCH(bool, horizontal);
        QFETCH(int, state);
        QFETCH(int, active);
        QFETCH(int, maximum);
        QFETCH(bool, rightToLeft);
        QScrollBar bar(horizontal ? Qt::Horizontal : Qt::Vertical);
        bar.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        FrameCacheStyle fast(QStringLiteral("Fusion"));
        const QSize size = horizontal ? QSize(300, 16) : QSize(16, 300);
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.rect = QRect(QPoint(0, 0), size); // as a scroll bar paints itself
        option.state = QStyle::State(state) | (horizontal ? QStyle::State_Horizontal
                                                          : QStyle::State_None);
        option.orientation = bar.orientation();
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SubControls(active);
        option.minimum = 0;
        option.maximum = maximum;
        option.pageStep = 40;
        option.singleStep = 1;
        const auto draw = [&](QStyle *style) {
            QImage image = blank(size);
            QPainter p(&image);
            style->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, &bar);
            return image;
        };
        // The handle at the start, in the middle and at the end; each but the first from
        // the groove already drawn.
        for (int at : {0, maximum / 2, maximum}) {
            option.sliderPosition = option.sliderValue = at;
            QCOMPARE(draw(&fast), draw(base.get()));
            QCOMPARE(draw(&fast), draw(base.get())); // the whole bar kept
        }
    }
};

QTEST_MAIN(TestCellText)
#include "tst_celltext.moc"
