/*
 * Builds prepared reports from small in-code templates and from shipped template files, then
 * checks where bands and objects land and what text they carry. pagedTemplate gives a page whose
 * row capacity is easy to count. build binds one cursor as sdbst, sets optional variables and
 * returns ReportBuilder's result, and texts collects every item of one name on a page. Other tests
 * go through ReportEngine, so Load, BindDataset, SetText, SetPicture, Hide and SetVariable are
 * covered too. A font test checks how Chinese family names resolve to installed CJK faces.
 */
#include "bindings/report/engine/reportbuilder.h"
#include "bindings/report/engine/reportpainter.h"
#include "bindings/report/engine/templatefile.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "reportfixtures.h"

#include <QBuffer>
#include <QFontInfo>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;
using namespace zentavo::test;

namespace {
// Money kind with an empty pattern gives two decimals without grouping, as in 总计1102.50.
const DisplayFormat kMoney{DisplayFormat::Money, {}};

// Takes the object by value and returns it with money formatting, so it can wrap textObject calls
// inline.
ReportObject money(ReportObject o) {
    o.format = kMoney;
    return o;
}

// 100 x 100 mm page, 10 mm margins: 80 mm of content, 60 mm between header and footer,
// so six 10 mm rows fit on a page.
ReportTemplate pagedTemplate() {
    ReportTemplate t;
    // Width and height, then the four 10 mm margins.
    t.page = ReportPageSetup{QStringLiteral("Custom"), 100, 100, 10, 10, 10, 10};
    t.bands = {
        band(BandType::PageHeader, "PageHeader1", 10, {textObject("hdr", 0, 0, 80, 10, "表头")}),
        band(BandType::MasterData, "MasterData1", 10,
             {textObject("mc", 0, 0, 50, 10, "[sdbst.\"名称\"]"),
              money(textObject("je", 50, 0, 30, 10, "[sdbst.\"金额\"]"))},
             "sdbst"),
        band(BandType::ReportSummary, "ReportSummary1", 10,
             {money(textObject("total", 0, 0, 80, 10, "总计[SUM(sdbst.\"金额\")]"))}),
        band(BandType::PageFooter, "PageFooter1", 10,
             {money(textObject("pagesum", 0, 0, 50, 10, "小计[SUM(sdbst.\"金额\")]")),
              textObject("pageno", 50, 0, 30, 10, "[PAGE#]/[TOTALPAGES#]")}),
    };
    return t;
}

PreparedReport build(const ReportTemplate &t, ReportCursor *sdbst,
                     const QHash<QString, QVariant> &vars = {}) {
    ReportBuilder b(t);
    // Only sdbst is bound, so a template reading another dataset gets nothing from it.
    b.setDatasets({{QStringLiteral("sdbst"), sdbst}});
    b.setVariables(vars);
    return b.build();
}

QStringList texts(const PreparedReport &r, int page, const QString &name) {
    QStringList out;
    // Collects every item of that name on the page in order, so a data band's object gives one
    // entry per row printed there.
    for (const PreparedItem *i : r.items(page, name))
        out << i->text;
    return out;
}

QByteArray png(const QImage &img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // PNG bytes in memory, for a picture that arrives as a byte column instead of a QImage.
    img.save(&buf, "PNG");
    return bytes;
}
} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void rowsBreakAcrossPagesWithRepeatedHeaderAndPageSums() {
        TableCursor rows = lines(14);
        const PreparedReport r = build(pagedTemplate(), &rows);
        // 14 rows at six per page need three pages: 6, 6 and 2 rows.
        QCOMPARE(r.pageCount(), 3);
        QCOMPARE(texts(r, 0, "mc"),
                 QStringList({"商品1", "商品2", "商品3", "商品4", "商品5", "商品6"}));
        QCOMPARE(texts(r, 1, "mc").first(), QStringLiteral("商品7"));
        QCOMPARE(texts(r, 2, "mc"), QStringList({"商品13", "商品14"}));
        for (int p = 0; p < 3; ++p) {
            // The page header repeats at the top margin of every page, the footer sits at
            // the bottom above the margin.
            QCOMPARE(r.item(p, "hdr")->rect.top(), 10.0);
            // The footer's top is 100 − 10 margin − 10 footer height = 80 mm.
            QCOMPARE(r.item(p, "pagesum")->rect.top(), 80.0);
            // TOTALPAGES# already reads 3 on page 1, so the total includes pages laid out later.
            QCOMPARE(r.item(p, "pageno")->text, QStringLiteral("%1/3").arg(p + 1));
        }
        QCOMPARE(r.item(1, "mc")->rect.top(), 20.0); // first row right below the header
        QCOMPARE(r.item(1, "mc")->rect.left(), 10.0);
        // The page sums match 10.5 times the row numbers summed. Rows 1–6 give 10.5 × 21 = 220.50,
        // rows 7–12 give 10.5 × 57 = 598.50 and rows 13–14 give 10.5 × 27 = 283.50.
        QCOMPARE(r.item(0, "pagesum")->text, QStringLiteral("小计220.50"));
        QCOMPARE(r.item(1, "pagesum")->text, QStringLiteral("小计598.50"));
        QCOMPARE(r.item(2, "pagesum")->text, QStringLiteral("小计283.50"));
        QCOMPARE(r.item(2, "total")->text, QStringLiteral("总计1102.50"));
        // On the last page the header ends at 20 mm and rows 13–14 fill 20 to 40, so the summary
        // follows at 40.
        QCOMPARE(r.item(2, "total")->rect.top(), 40.0);
        // pagesWithText gives zero-based page indices, and the total appears on the last page
        // only.
        QCOMPARE(r.pagesWithText("总计"), QList<int>{2});
    }

    void summaryThatDoesNotFitStartsANewPage() {
        TableCursor rows = lines(12);
        const PreparedReport r = build(pagedTemplate(), &rows);
        QCOMPARE(r.pageCount(), 3);
        // 12 rows fill the space between header and footer (20 to 80 mm) on pages 1 and 2 exactly.
        // The summary therefore opens page 3, which has no rows.
        QVERIFY(r.items(2, "mc").isEmpty());
        QCOMPARE(r.item(2, "hdr")->text, QStringLiteral("表头"));
        // Page 3 still gets its header, so the summary starts right below it at 20 mm.
        QCOMPARE(r.item(2, "total")->rect.top(), 20.0);
        QCOMPARE(r.item(2, "total")->text, QStringLiteral("总计819.00"));
        // A page sum counts only the rows on its page, so a page without rows shows 0.00.
        QCOMPARE(r.item(2, "pagesum")->text, QStringLiteral("小计0.00"));
    }

    void noRowsStillPrintsHeaderFooterAndSummary() {
        TableCursor rows = lines(0);
        const PreparedReport r = build(pagedTemplate(), &rows);
        // With an empty cursor, header, footer and summary still make one page, and SUM over
        // nothing gives 0.00.
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(r.item(0, "total")->text, QStringLiteral("总计0.00"));
    }

    void groupsPrintHeadersAndFootersWithGroupSums() {
        ReportTemplate t;
        t.page.height = 1000; // one page
        ReportBand gh = band(BandType::GroupHeader, "GroupHeader1", 8,
                             {textObject("gname", 0, 0, 50, 8, "[sdbst.\"类别\"]")});
        // A new group starts when this expression's value changes between rows. The checks below
        // expect three groups of 10, 10 and 5 rows.
        gh.condition = QStringLiteral("sdbst.\"类别\"");
        t.bands = {gh,
                   band(BandType::MasterData, "MasterData1", 6,
                        {textObject("mc", 0, 0, 50, 6, "[sdbst.\"名称\"]")}, "sdbst"),
                   band(BandType::GroupFooter, "GroupFooter1", 6,
                        {money(textObject("gsum", 0, 0, 80, 6,
                                          "[sdbst.\"类别\"]小计[SUM(sdbst.\"金额\")]")),
                         textObject("gcount", 80, 0, 20, 6, "[COUNT()]")}),
                   band(BandType::MasterFooter, "MasterFooter1", 6,
                        {money(textObject("all", 0, 0, 80, 6, "[SUM(sdbst.\"金额\")]"))})};
        TableCursor rows = lines(25);
        const PreparedReport r = build(t, &rows);
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(texts(r, 0, "gname"), QStringList({"组1", "组2", "组3"}));
        // Sums restart per group, so rows 1–10 give 10.5 × 55 = 577.50. The master footer's
        // 3412.50 is the three group sums added together.
        QCOMPARE(texts(r, 0, "gsum"),
                 QStringList({"组1小计577.50", "组2小计1627.50", "组3小计1207.50"}));
        // COUNT() with no argument counts the rows of its group.
        QCOMPARE(texts(r, 0, "gcount"), QStringList({"10", "10", "5"}));
        QCOMPARE(r.item(0, "all")->text, QStringLiteral("3412.50"));
        // The footer of group 1 lies between row 10 and the header of group 2.
        const auto mc = r.items(0, "mc");
        const auto gsum = r.items(0, "gsum");
        const auto gname = r.items(0, "gname");
        QVERIFY(mc[9]->rect.bottom() <= gsum[0]->rect.top());
        QVERIFY(gsum[0]->rect.bottom() <= gname[1]->rect.top());
    }

    void setTextSetPictureAndHideOnPresentAndMissingObjects() {
        QTemporaryDir dir;
        ReportTemplate t;
        ReportObject logo;
        logo.kind = ObjectKind::Picture;
        logo.name = QStringLiteral("gsbz");
        logo.rect = QRectF(0, 0, 20, 10);
        t.bands = {band(BandType::PageHeader, "PageHeader1", 20,
                        {textObject("gsmc", 20, 0, 60, 8, "公司"),
                         textObject("dhcz", 20, 8, 60, 8, "电话"),
                         textObject("barcode7", 20, 16, 60, 4, "x"), logo})};
        // Saves the template as a file so the engine loads it the same way it loads shipped ones.
        QVERIFY(TemplateFile::save(dir.filePath("送货单.fr3"), t).ok());
        ReportEngine engine(dir.path());
        QVERIFY(engine.Load("送货单.fr3"));
        engine.SetText("gsmc", "星光影像");
        // Setters given a name with no object change nothing, as the objectNames comparison below
        // shows.
        engine.SetText("无此对象", "x");
        engine.Hide("barcode7");
        engine.Hide("barcode8");
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        engine.SetPicture("gsbz", img);
        engine.SetPicture("无此图片", img);
        const ReportTemplate before = engine.reportTemplate();
        QCOMPARE(before.objectNames(), t.objectNames()); // nothing was added for missing names
        PreparedReport r = engine.PreparePages();
        QCOMPARE(r.item(0, "gsmc")->text, QStringLiteral("星光影像"));
        QCOMPARE(r.item(0, "dhcz")->text, QStringLiteral("电话"));
        // A hidden object leaves no item on the prepared page, so item() returns null.
        QVERIFY(!r.item(0, "barcode7"));
        // The picture keeps its own pixel size of 40 x 20, not the object's 20 x 10 mm box.
        QCOMPARE(r.item(0, "gsbz")->image.size(), QSize(40, 20));
        QCOMPARE(r.item(0, "gsbz")->image.pixelColor(5, 5), QColor(Qt::red));
        // Image bytes (a picture column of the company row) work the same way.
        QImage blue(16, 8, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        // Setting the picture again replaces the earlier one, and the bytes are decoded to a 16 x
        // 8 image.
        engine.SetPicture("gsbz", png(blue));
        r = engine.PreparePages();
        QCOMPARE(r.item(0, "gsbz")->image.size(), QSize(16, 8));
        // SetText replaces the whole text, expressions included.
        engine.SetText("dhcz", "");
        QCOMPARE(engine.PreparePages().item(0, "dhcz")->text, QString());
    }

    void barcodeObjectsProduceBarcodeItems_data() {
        QTest::addColumn<QString>("symbology");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("encoded");
        QTest::newRow("code128") << "code128"
                                 << "SP-00123" << true;
        QTest::newRow("ean13") << "ean13"
                               << "690123456789" << true;
        QTest::newRow("qr chinese") << "qr"
                                    << "婚纱照 12寸" << true;
        // Code 128 refuses Chinese text and EAN-13 refuses letters. For those, the item keeps the
        // text but gets no image and an error message.
        QTest::newRow("code128 refuses chinese") << "code128"
                                                 << "婚纱照" << false;
        QTest::newRow("ean13 refuses letters") << "ean13"
                                               << "ABC" << false;
    }
    void barcodeObjectsProduceBarcodeItems() {
        QFETCH(QString, symbology);
        QFETCH(QString, content);
        QFETCH(bool, encoded);
        ReportObject code;
        code.kind = ObjectKind::Barcode;
        code.name = QStringLiteral("barcode1");
        code.rect = QRectF(0, 0, 40, 15);
        code.symbology = symbology;
        // The content comes from the row through an expression, so field lookup inside barcodes is
        // covered too.
        code.text = QStringLiteral("[sdbst.\"名称\"]");
        ReportTemplate t;
        t.bands = {band(BandType::MasterData, "MasterData1", 20, {code}, "sdbst")};
        TableCursor rows({QStringLiteral("名称")}, {{content}});
        const PreparedReport r = build(t, &rows);
        const PreparedItem *item = r.item(0, "barcode1");
        QVERIFY(item);
        QCOMPARE(item->kind, PreparedItem::Barcode);
        QCOMPARE(item->text, content);
        // An image means an empty error, and no image means an error message.
        QCOMPARE(!item->image.isNull(), encoded);
        QCOMPARE(item->error.isEmpty(), encoded);
    }

    void stretchedRowsGrowAndPushTheNextRowDown() {
        ReportTemplate t;
        ReportObject name = textObject("mc", 0, 0, 20, 5, "[sdbst.\"名称\"]");
        name.stretch = true;
        name.frame.setAll(true);
        ReportObject amount = textObject("je", 20, 0, 20, 5, "[sdbst.\"金额\"]");
        amount.stretch = true;
        t.bands = {band(BandType::MasterData, "MasterData1", 5, {name, amount}, "sdbst")};
        // The band and both objects are set to stretch, and the row is expected to grow to fit.
        t.bands[0].stretch = true;
        TableCursor rows({QStringLiteral("名称"), QStringLiteral("金额")},
                         {{QStringLiteral("一张很长很长的婚纱照片需要换好几行才能放下"), 1},
                          {QStringLiteral("短"), 2}});
        const PreparedReport r = build(t, &rows);
        const auto mc = r.items(0, "mc");
        const auto je = r.items(0, "je");
        // The long name wraps in its 20 mm cell to more than twice the 5 mm design height.
        QVERIFY(mc[0]->rect.height() > 10);
        QCOMPARE(je[0]->rect.height(), mc[0]->rect.height()); // cells of a row share a bottom
        // The next row starts where the grown row ends, while the short row keeps the 5 mm design
        // height.
        QCOMPARE(mc[1]->rect.top(), mc[0]->rect.bottom());
        QCOMPARE(mc[1]->rect.height(), 5.0);
    }

    void pictureColumnFillsPicturePerRow() {
        QImage a(10, 10, QImage::Format_RGB32);
        a.fill(Qt::green);
        ReportObject pic;
        pic.kind = ObjectKind::Picture;
        pic.name = QStringLiteral("photo");
        pic.rect = QRectF(0, 0, 20, 20);
        pic.field = QStringLiteral("sdbst.\"图片\"");
        ReportTemplate t;
        t.bands = {band(BandType::MasterData, "MasterData1", 20, {pic}, "sdbst")};
        // The second row's empty bytes give an item with a null image, not a missing item.
        TableCursor rows({QStringLiteral("图片")}, {{png(a)}, {QByteArray()}});
        const PreparedReport r = build(t, &rows);
        const auto items = r.items(0, "photo");
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->image.pixelColor(1, 1), QColor(Qt::green));
        QVERIFY(items[1]->image.isNull());
    }

    void headerDatasetIsReadWhereItsCursorStands() {
        ReportTemplate t;
        // The page header reads a dataset that drives no data band and gets the row the cursor
        // stands on, here its only row.
        t.bands = {band(BandType::PageHeader, "PageHeader1", 10,
                        {textObject("kh", 0, 0, 80, 10, "客户：[xhbdbst.\"客户名称\"]")})};
        TableCursor header({QStringLiteral("客户名称")}, {{QStringLiteral("张三影楼")}});
        ReportBuilder b(t);
        b.setDatasets({{QStringLiteral("xhbdbst"), &header}});
        QCOMPARE(b.build().item(0, "kh")->text, QStringLiteral("客户：张三影楼"));
    }

    void cellGridReportReadsDetailSourceAndVariables() {
        QTemporaryDir dir;
        ReportTemplate t;
        // fd and td are variables, not fields, and are filled through SetVariable.
        t.bands = {band(BandType::ReportTitle, "ReportTitle1", 10,
                        {textObject("range", 0, 0, 100, 8, "[fd] 至 [td]")}),
                   band(BandType::MasterData, "MasterData1", 6,
                        {textObject("hcom", 0, 0, 80, 6, "[细表.\"hcom\"]"),
                         money(textObject("tje", 80, 0, 30, 6, "[细表.\"tje\"]"))},
                        QStringLiteral("细表")),
                   band(BandType::ReportSummary, "ReportSummary1", 6,
                        {money(textObject("sum", 80, 0, 30, 6, "[SUM(细表.\"tje\")]"))})};
        QVERIFY(TemplateFile::save(dir.filePath("sk.prt"), t).ok());
        TableCursor detail({QStringLiteral("cid"), QStringLiteral("hcom"), QStringLiteral("tje")},
                           {{1, QStringLiteral(" 1001  甲公司"), 100.0},
                            {2, QStringLiteral(" 1002  乙公司"), 250.25}});
        ReportEngine engine(dir.path());
        QVERIFY(engine.Load("sk.prt"));
        engine.BindDataset(QStringLiteral("细表"), &detail);
        engine.SetVariable("fd", "2026-01-01");
        engine.SetVariable("td", "2026-01-31");
        const PreparedReport r = engine.PreparePages();
        QCOMPARE(r.item(0, "range")->text, QStringLiteral("2026-01-01 至 2026-01-31"));
        // Leading and inner spaces of hcom come through as written.
        QCOMPARE(texts(r, 0, "hcom"), QStringList({" 1001  甲公司", " 1002  乙公司"}));
        // 100 + 250.25 = 350.25. Money format prints it without grouping.
        QCOMPARE(r.item(0, "sum")->text, QStringLiteral("350.25"));
        // The shipped summary list reads the same source and variables.
        ReportEngine shipped(templatesDir());
        QVERIFY(shipped.Load("sk.prt"));
        shipped.BindDataset(QStringLiteral("细表"), &detail);
        shipped.SetVariable("fd", "2026-01-01");
        shipped.SetVariable("td", "2026-01-31");
        const PreparedReport s = shipped.PreparePages();
        QCOMPARE(s.item(0, "range")->text, QStringLiteral("开票日期：2026-01-01 至 2026-01-31"));
        QCOMPARE(texts(s, 0, "tje"), QStringList({"100.00", "250.25"}));
        // The label counts the two detail rows.
        QCOMPARE(s.item(0, "sLabel")->text, QStringLiteral("合计（2 张）"));
        QCOMPARE(s.item(0, "sAmount")->text, QStringLiteral("350.25"));
    }

    void chineseFontNamesMapToInstalledCjkFonts_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("expected");
        QTest::newRow("宋体") << "宋体"
                              << "Noto Serif CJK SC";
        QTest::newRow("新宋体") << "新宋体"
                                << "Noto Serif CJK SC";
        QTest::newRow("黑体") << "黑体"
                              << "Noto Sans CJK SC";
        QTest::newRow("unknown family falls back") << "无此字体"
                                                   << "Noto Sans CJK SC";
    }
    void chineseFontNamesMapToInstalledCjkFonts() {
        QFETCH(QString, family);
        QFETCH(QString, expected);
        // The resulting family list puts Latin faces ahead of CJK ones, as the comment below
        // states.
        const QFont font = ReportPainter::font(ReportFont{family, 10.5});
        // Letters and digits come from a Latin face listed first; Chinese from the CJK face.
        QStringList cjkFamilies = font.families();
        // With the two Latin families removed only CJK candidates remain, so QFontInfo reports the
        // CJK face actually resolved.
        cjkFamilies.removeAll(QStringLiteral("DejaVu Serif"));
        cjkFamilies.removeAll(QStringLiteral("DejaVu Sans"));
        QFont cjk = font;
        cjk.setFamilies(cjkFamilies);
        // Serif names resolve to Noto Serif CJK SC, while 黑体 and unknown names resolve to Noto
        // Sans CJK SC.
        QCOMPARE(QFontInfo(cjk).family(), expected);
        // Every glyph of a Chinese text comes from the resolved font: no boxes.
        const QRawFont raw = QRawFont::fromFont(cjk);
        for (quint32 glyph : raw.glyphIndexesForString(QStringLiteral("送货单金额大写")))
            QVERIFY(glyph != 0);
    }

    void deliveryNoteTemplateLaysOutLinesAndTotals() {
        ReportEngine engine(templatesDir());
        QVERIFY(engine.Load(QStringLiteral("送货单.fr3")));
        TableCursor header({QStringLiteral("客户名称"), QStringLiteral("送货地址"),
                            QStringLiteral("联系电话"), QStringLiteral("开单人员")},
                           {{QStringLiteral("张三影楼"), QStringLiteral("人民路 8 号"),
                             QStringLiteral("0571-88886666"), QStringLiteral("李四")}});
        TableCursor rows = lines(30);
        engine.BindDataset("xhbdbst", &header);
        engine.BindDataset("sdbst", &rows);
        engine.SetText("gsmc", "星光影像制作中心");
        engine.SetText("shdno", "20260307001");
        engine.SetText("dxje", "人民币肆仟捌佰捌拾叁圆贰角伍分");
        const PreparedReport r = engine.PreparePages();
        // 30 lines need at least three pages of this form.
        QVERIFY(r.pageCount() >= 3);
        for (int p = 0; p < r.pageCount(); ++p) {
            QCOMPARE(r.item(p, "gsmc")->text, QStringLiteral("星光影像制作中心"));
            // Company name and page counter repeat on every page. The counter puts a full-width
            // space between its two halves.
            QCOMPARE(r.item(p, "pageNo")->text,
                     QStringLiteral("第 %1 页　共 %2 页").arg(p + 1).arg(r.pageCount()));
        }
        int count = 0;
        for (int p = 0; p < r.pageCount(); ++p)
            count += int(r.items(p, "d_je").size());
        // Every line appears exactly once across all pages, so none is lost or repeated at a page
        // break.
        QCOMPARE(count, 30);
        const int last = r.pageCount() - 1;
        // The totals fit quantities 1 to 30, which sum to 465, and amounts of 10.5 × 465 =
        // 4,882.50, grouped by the template's pattern.
        QCOMPARE(r.item(last, "s_je")->text, QStringLiteral("4,882.50"));
        QCOMPARE(r.item(last, "s_sl")->text, QStringLiteral("465"));
        QCOMPARE(r.item(0, "khmc")->text, QStringLiteral("张三影楼"));
    }
};

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
