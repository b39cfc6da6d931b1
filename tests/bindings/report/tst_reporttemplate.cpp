/*
 * Tests the report template file format and ReportEngine's loading of templates. everyKind builds
 * a template that uses each object kind and sets many properties away from their defaults. The
 * round-trip tests save it with TemplateFile, load it back, and compare both structural equality
 * and the JSON text. Data-driven tests write malformed or unsupported files and expect an empty
 * template, a single information dialog naming the cause and the file, and a report that still
 * prepares. Further tests cut and alter a shipped file to check that parsing and building survive
 * it, then cover the missing-file case, lookup in the data folder regardless of letter case, and
 * loading of every shipped template.
 */
#include "bindings/report/engine/reportbuilder.h"
#include "bindings/report/engine/templatefile.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "reportfixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentavo;
using namespace zentavo::test;

class TestReportTemplate : public QObject {
    Q_OBJECT
private:
    // Builds one text, two pictures, a barcode, a line, a rectangle and a hidden money text, each
    // with non-default values, so that any property lost on save or load breaks equality. Three
    // bands are assigned first; the group header is then added through insertBand.
    static ReportTemplate everyKind() {
        ReportTemplate t;
        t.page.paper = QStringLiteral("Custom");
        t.page.width = 241;
        t.page.height = 140;
        t.page.leftMargin = 7.5;
        t.page.topMargin = 3.2;
        // Name clashes are avoided across all bands, because files with duplicate object names are
        // refused (see the "duplicate names" row).
        ReportObject title = textObject("gsmc", 1.25, 0, 100, 8, "公司名称");
        title.font = ReportFont{QStringLiteral("黑体"), 16, true, true, true};
        title.hAlign = HAlign::Center;
        title.vAlign = VAlign::Bottom;
        title.color = QColor(200, 0, 0);
        title.fill = QColor(240, 240, 240);
        title.frame.left = title.frame.bottom = true;
        title.frame.width = 0.5;
        title.wordWrap = false;
        ReportObject logo;
        logo.kind = ObjectKind::Picture;
        logo.name = "gsbz";
        logo.rect = QRectF(0, 0, 20, 15);
        // A small solid image is embedded so that the picture data itself must survive the file.
        QImage img(8, 6, QImage::Format_ARGB32);
        img.fill(QColor(10, 120, 200));
        logo.picture = img;
        logo.keepAspect = false;
        ReportObject pic;
        pic.kind = ObjectKind::Picture;
        pic.name = "photo";
        pic.rect = QRectF(30, 0, 20, 15);
        // This picture takes its content from a dataset field instead of an embedded image.
        pic.field = QStringLiteral("sdbst.\"图片\"");
        ReportObject code;
        code.kind = ObjectKind::Barcode;
        code.name = "barcode1";
        code.rect = QRectF(0, 0, 40, 12);
        code.text = QStringLiteral("[tmbdst.\"条码\"]");
        code.symbology = QStringLiteral("ean13");
        code.showText = false;
        ReportObject line;
        line.kind = ObjectKind::Line;
        line.name = "line1";
        // Zero height: the line is horizontal, with its thickness carried by lineWidth.
        line.rect = QRectF(0, 5, 100, 0);
        line.lineWidth = 0.4;
        ReportObject rect;
        rect.kind = ObjectKind::Rect;
        rect.name = "rect1";
        rect.rect = QRectF(0, 0, 50, 20);
        rect.frame.setAll(true);
        ReportObject amount = textObject("je", 0, 0, 30, 6, "[SUM(sdbst.\"金额\")]");
        amount.format = {DisplayFormat::Money, QStringLiteral("#,##0.00")};
        amount.stretch = true;
        amount.visible = false;
        t.bands = {band(BandType::PageHeader, "PageHeader1", 30, {title, logo}),
                   band(BandType::MasterData, "MasterData1", 15, {pic, code, line}, "sdbst"),
                   band(BandType::ReportSummary, "ReportSummary1", 20, {rect, amount})};
        t.bands[1].stretch = true;
        ReportBand group = band(BandType::GroupHeader, "GroupHeader1", 6, {});
        group.condition = QStringLiteral("sdbst.\"类别\"");
        // insertBand places the band by printing order, not at the end; roundTripKeepsEverything
        // finds it at index 1, between the page header and the master data.
        t.insertBand(group);
        return t;
    }

private slots:
    void roundTripKeepsEverything() {
        const ReportTemplate t = everyKind();
        QTemporaryDir dir;
        const QString path = dir.filePath("送货单.fr3");
        QVERIFY(TemplateFile::save(path, t).ok());
        ReportTemplate back;
        QVERIFY(TemplateFile::load(path, &back).ok());
        QCOMPARE(back.bands.size(), t.bands.size());
        QCOMPARE(back.bands[1].type, BandType::GroupHeader); // inserted in printing order
        for (int b = 0; b < t.bands.size(); ++b)
            for (int o = 0; o < t.bands[b].objects.size(); ++o)
                QCOMPARE(back.bands[b].objects[o].name, t.bands[b].objects[o].name);
        QVERIFY(back.page == t.page);
        QVERIFY(back == t);
        // Saving again gives the same text: the format is stable.
        QCOMPARE(TemplateFile::toJson(back), TemplateFile::toJson(t));
    }

    // The page's turn for the printer's feed survives saving and loading; an unturned page
    // writes no turn, so files without one keep their text.
    void pageRotationRoundTrips_data() {
        // One row per accepted turn, named by its angle.
        QTest::addColumn<int>("rotation");
        for (int r : {0, 90, 180, 270})
            QTest::addRow("%d", r) << r;
    }
    void pageRotationRoundTrips() {
        QFETCH(int, rotation);
        ReportTemplate t = everyKind();
        t.page.rotation = rotation;
        QTemporaryDir dir;
        QVERIFY(TemplateFile::save(dir.filePath("gsxjzd.fr3"), t).ok());
        ReportTemplate back;
        QVERIFY(TemplateFile::load(dir.filePath("gsxjzd.fr3"), &back).ok());
        QCOMPARE(back.page.rotation, rotation);
        QVERIFY(back == t);
        const QByteArray json = TemplateFile::toJson(t);
        // The "rotate" key is written only for a nonzero turn.
        QCOMPARE(json.contains("\"rotate\""), rotation != 0);
        ReportTemplate unturned = t;
        unturned.page.rotation = 0;
        // Clearing the turn gives exactly everyKind's text, so setting and then clearing a
        // rotation leaves no trace in the file.
        QCOMPARE(TemplateFile::toJson(unturned), TemplateFile::toJson(everyKind()));
    }

    // Each row holds raw file bytes and a fragment the message must contain; rows differ in which
    // cause the message names.
    void refusedFilesOpenEmptyWithMessage_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // Truncated JSON counts as damaged, like raw binary bytes and a foreign format value.
        QTest::newRow("not json") << QByteArray("{\"format\": \"zentavo-report\", ") << "已损坏";
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff", 4) << "已损坏";
        QTest::newRow("other format")
            << QByteArray("{\"format\": \"x\", \"version\": 1}") << "已损坏";
        // A version above the supported one gets its own message instead of the damaged one.
        QTest::newRow("newer") << QByteArray("{\"format\": \"zentavo-report\", \"version\": 7,"
                                             " \"bands\": []}")
                               << "较新版本";
        // An unknown object type and an unknown top-level key are both refused, not skipped.
        QTest::newRow("unknown object")
            << QByteArray("{\"format\": \"zentavo-report\", \"version\": 1, \"bands\": "
                          "[{\"type\": \"pageHeader\", \"name\": \"P\", \"height\": 5, "
                          "\"objects\": [{\"type\": \"chart\", \"name\": \"c\"}]}]}")
            << "不认识";
        QTest::newRow("unknown key")
            << QByteArray("{\"format\": \"zentavo-report\", \"version\": 1, \"script\": 1}")
            << "不认识";
        QTest::newRow("duplicate names")
            << QByteArray("{\"format\": \"zentavo-report\", \"version\": 1, \"bands\": "
                          "[{\"type\": \"pageHeader\", \"name\": \"P\", \"height\": 5, "
                          "\"objects\": [{\"type\": \"text\", \"name\": \"a\"}, "
                          "{\"type\": \"text\", \"name\": \"a\"}]}]}")
            << "重复";
        // A 45° turn is refused with a message quoting the angle, while a turn given as text below
        // counts as damage.
        QTest::newRow("page turned by 45 degrees")
            << QByteArray("{\"format\": \"zentavo-report\", \"version\": 1, \"page\": "
                          "{\"width\": 225, \"height\": 80, \"rotate\": 45}, \"bands\": []}")
            << "页面旋转 45°";
        QTest::newRow("page turn as text")
            << QByteArray("{\"format\": \"zentavo-report\", \"version\": 1, \"page\": "
                          "{\"width\": 225, \"height\": 80, \"rotate\": \"90\"}, \"bands\": []}")
            << "已损坏";
        QTest::newRow("bad height")
            << QByteArray("{\"format\": \"zentavo-report\", \"version\": 1, \"bands\": "
                          "[{\"type\": \"pageHeader\", \"name\": \"P\", \"height\": \"x\"}]}")
            << "已损坏";
    }
    void refusedFilesOpenEmptyWithMessage() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QFile f(dir.filePath("dzd.fr3"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        // The engine is rooted at the temporary folder; Load takes a file name relative to it.
        ReportEngine engine(dir.path());
        QVERIFY(!engine.Load("dzd.fr3"));
        QVERIFY(engine.reportTemplate().isEmpty());
        // Exactly one message, with its caption, file name and cause checked.
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("信息"));
        QVERIFY2(dialogs.lastText().contains(expected), qPrintable(dialogs.lastText()));
        QVERIFY(dialogs.lastText().contains("dzd.fr3"));
        // The empty report still prepares (one blank page) instead of failing.
        QCOMPARE(engine.PreparePages().pageCount(), 1);
    }

    void damagedFilesNeverCrash() {
        QFile f(templatesDir() + QStringLiteral("/送货单.fr3"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        int refused = 0;
        // Cuts fall at 0, 61, 122 and so on, always short of the full length. The count check
        // below expects every one of these prefixes to be refused.
        for (qsizetype cut = 0; cut < good.size(); cut += 61) {
            ReportTemplate t;
            if (!TemplateFile::fromJson(good.left(cut), &t).ok()) {
                ++refused;
                // A refused read leaves the target template empty.
                QVERIFY(t.isEmpty());
            }
        }
        // The number of cuts is the size divided by 61, rounded up. Example: 200 bytes gives cuts
        // 0, 61, 122 and 183, and (200 + 60) / 61 = 4.
        QCOMPARE(refused, int((good.size() + 60) / 61));
        // Values of the wrong type are refused or read as defaults, never trusted.
        for (const char *from : {"\"height\": 6", "\"x\": 0", "\"objects\": [", "\"size\": 9"}) {
            for (const char *to : {"\"height\": \"6\"", "\"x\": null", "\"objects\": 5, \"o\": [",
                                   "\"size\": -1e308"}) {
                QByteArray bad = good;
                bad.replace(from, to);
                ReportTemplate t;
                TemplateFile::fromJson(bad, &t);
                ReportBuilder(t).build();
            }
        }
        // A deeply nested expression is printed as written instead of overflowing the stack.
        const QString deep = u'[' + QString(100000, u'(') + u'1' + QString(100000, u')') + u']';
        ReportTemplate t;
        t.bands = {band(BandType::ReportTitle, "T", 10, {textObject("t", 0, 0, 10, 10, deep)})};
        QCOMPARE(ReportBuilder(t).build().item(0, "t")->text, deep);
    }

    void missingFileIsAnEmptyReportWithoutMessage() {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        ScopedDialogs scope(&dialogs);
        ReportEngine engine(dir.path());
        // A missing file loads as false and, unlike a refused one, shows no dialog.
        QVERIFY(!engine.Load("sptm.fr3"));
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(engine.reportTemplate().isEmpty());
        // SetText and Hide name objects absent from the empty template; PreparePages still yields
        // one page with no items.
        engine.SetText("gsmc", "x");
        engine.Hide("barcode1");
        const PreparedReport r = engine.PreparePages();
        QCOMPARE(r.pageCount(), 1);
        QVERIFY(r.pages[0].items.isEmpty());
    }

    void loadReadsFromTheDataFolder() {
        QTemporaryDir dir;
        ReportTemplate t;
        t.bands = {
            band(BandType::PageHeader, "PageHeader1", 10, {textObject("gsmc", 0, 0, 50, 6, "甲")})};
        QVERIFY(TemplateFile::save(dir.filePath("送货单.fr3"), t).ok());
        ReportEngine engine(dir.path());
        QVERIFY(engine.Load("送货单.fr3"));
        // filePath reports the full path the name resolved to.
        QCOMPARE(engine.filePath(), dir.filePath("送货单.fr3"));
        QVERIFY(engine.reportTemplate() == t);
        // Names differing only in letter case find the file, as they did where the data
        // folder came from.
        QVERIFY(TemplateFile::save(dir.filePath("DZD.FR3"), t).ok());
        // The lowercase request resolves to the uppercase file, and filePath gives the name as it
        // is on disk.
        QVERIFY(engine.Load("dzd.fr3"));
        QCOMPARE(engine.filePath(), dir.filePath("DZD.FR3"));
    }

    // Covers .prt files as well as .fr3, all read through TemplateFile::load.
    void shippedTemplatesLoad_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("delivery note") << QStringLiteral("送货单.fr3");
        QTest::newRow("delivery note A4") << QStringLiteral("送货单A4.fr3");
        QTest::newRow("small test") << QStringLiteral("测试.fr3");
        QTest::newRow("invoice summary") << QStringLiteral("sk.prt");
        QTest::newRow("unpaid invoices") << QStringLiteral("wsk.prt");
        for (const char *f : {"zzsfp.fr3", "zzsfpa4.fr3", "fpqd01.fr3", "fpqdA4.fr3", "fpqd02.fr3",
                              "zyfpqd.fr3", "fp.fr3"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void shippedTemplatesLoad() {
        QFETCH(QString, file);
        ReportTemplate t;
        const auto r = TemplateFile::load(templatesDir() + u'/' + file, &t);
        // On failure, the message TemplateFile would show for this file is printed with the test
        // failure.
        QVERIFY2(r.ok(), qPrintable(TemplateFile::message(r, file)));
        QVERIFY(!t.isEmpty());
        if (file.startsWith(QStringLiteral("送货单"))) {
            // The objects the delivery-note printing fills.
            for (const char *name : {"gsmc", "gsdz", "dhcz", "shrq", "shdno", "dxje", "gsbz"})
                QVERIFY2(t.findObject(QString::fromLatin1(name)), name);
            // The company logo object must be a picture.
            QCOMPARE(t.findObject("gsbz")->kind, ObjectKind::Picture);
        }
    }
};

QTEST_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
