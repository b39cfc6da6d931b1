/*
 * Exercises Catalogue against a fresh temporary store in each test. The areas covered are
 * smartSearch filtering a DataSet, quickEntry adding typed codes, importRows and importFile
 * loading heading-labelled rows, pinyinInitials, and fillPinyinOnSave. The helpers write rows
 * straight into sp with bound parameters. They read codes back in two ways: from the DataSet as it
 * currently stands, or from the table in rowid order. This lets each test compare what the
 * catalogue shows with what was actually stored.
 */
#include "core/dialogs.h"
#include "data/dataset.h"
#include "stock/catalogue.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

// Builds an insert naming only the given columns, so every other column of sp keeps its table
// default. The column names and the :v0, :v1 placeholders are produced in the same loop, so they
// stay paired in the map's key order. Values go through SqlParams rather than into the text, so
// quotes and backslashes in a value reach the table unchanged.
void addProduct(DataStore &s, const QVariantMap &values)
{
    QStringList names, params;
    SqlParams p;
    int i = 0;
    for (auto it = values.begin(); it != values.end(); ++it, ++i) {
        // Double quotes make each key a quoted identifier, so non-ASCII column names are passed
        // through as they stand.
        names << QLatin1Char('"') + it.key() + QLatin1Char('"');
        params << QStringLiteral(":v%1").arg(i);
        p[QStringLiteral("v%1").arg(i)] = it.value();
    }
    s.exec(QStringLiteral("insert into sp(%1) values(%2)").arg(names.join(','), params.join(',')),
           p);
}

// Reads 商品编号 from every row the DataSet currently holds, in its order. After a search this
// reflects the filter and sort the search applied.
QStringList codes(DataSet &ds)
{
    QStringList out;
    for (int i = 0; i < ds.rowCount(); ++i)
        out << ds.valueAt(i, QStringLiteral("商品编号")).toString();
    return out;
}

// Bypasses any DataSet and reads the table itself in rowid order. Any filter or sort a DataSet
// applied has no effect here, so this shows what was actually written.
QStringList dbCodes(DataStore &s)
{
    QStringList out;
    const SqlRows r = s.select(QStringLiteral("select 商品编号 from sp order by rowid"));
    for (size_t i = 0; i < r.rows.size(); ++i)
        out << r.value(i, QStringLiteral("商品编号")).toString();
    return out;
}

// The ten headings an import sheet carries; row() fills cells in this same order. The import maps
// 客户 into 名称 and 产品规格 into 规格型号, as importMapsEveryHeadingInAnyOrder checks.
const QStringList kHeadings = {"商品编号", "客户",   "出片尺寸", "产品规格", "出片费",
                               "制作费",   "设计费", "备注",     "拼音码",   "五笔码"};

// Gives one ten-cell row aligned with kHeadings: code, 客户, fixed 出片尺寸 and 产品规格 values, then an
// optional 出片费. Every later cell is empty, and name and fee are empty when not given.
QStringList row(const QString &code, const QString &name = QString(),
                const QString &fee = QString())
{
    return {code, name, "6寸", "水晶", fee, "", "", "", "", ""};
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Each row names the column that will hold the text. Eight columns must be found, 备注 must not
    // be searched, and the last row checks that letter case is ignored.
    void smartSearchFindsEachSearchedColumn_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("商品编号") << "商品编号"
                                  << "X77" << true;
        QTest::newRow("名称") << "名称"
                              << "星光" << true;
        QTest::newRow("出片尺寸") << "出片尺寸"
                                  << "24寸" << true;
        QTest::newRow("类别") << "类别"
                              << "相框" << true;
        QTest::newRow("规格型号") << "规格型号"
                                  << "金边" << true;
        QTest::newRow("单位") << "单位"
                              << "套装" << true;
        QTest::newRow("拼音码") << "拼音码"
                                << "QWJ" << true;
        QTest::newRow("五笔码") << "五笔码"
                                << "TYUI" << true;
        QTest::newRow("备注 is not searched") << "备注"
                                              << "说明" << false;
        QTest::newRow("case ignored") << "五笔码"
                                      << "tyui" << true;
    }
    // Product 1 holds none of the text. Product 2 holds it upper-cased and wrapped in other
    // characters. A hit therefore proves substring, case-insensitive matching, and 编号 2 identifies
    // the row found. The DataSet is not opened before smartSearch, so the search itself must
    // produce the rows.
    void smartSearchFindsEachSearchedColumn()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(bool, found);
        TempStore t;
        addProduct(t.store(), {{"编号", 1}, {"商品编号", "P1"}, {"名称", "普通"}});
        // For the "case ignored" row, "tyui" is stored as "前TYUI后" and searched in lower case.
        addProduct(t.store(),
                   {{"编号", 2}, {"商品编号", "P2"}, {column, "前" + text.toUpper() + "后"}});
        DataSet ds(t.store(), "select * from sp order by 名称");
        Catalogue::smartSearch(ds, text);
        QCOMPARE(ds.rowCount(), found ? 1 : 0);
        if (found)
            QCOMPARE(ds.number("编号"), 2.0);
        // The filtered DataSet must still accept edits, so the search cannot leave it as a
        // read-only query.
        QVERIFY(ds.isUpdatable());
    }

    // Only % acts as a wildcard. "A%1" finds both A_1 and AX1, while _, a backslash and a quote
    // must match only themselves.
    void smartSearchTakesTextLiterallyExceptPercent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("underscore literal") << "A_1" << QStringList{"A_1"};
        QTest::newRow("backslash literal") << "B\\2" << QStringList{"B\\2"};
        QTest::newRow("quote") << "C'3" << QStringList{"C'3"};
        QTest::newRow("percent wildcard") << "A%1" << QStringList{"A_1", "AX1"};
    }
    // The four stored codes give one target for each special character. X in AX1 is what a
    // wildcard _ would wrongly match.
    void smartSearchTakesTextLiterallyExceptPercent()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        TempStore t;
        int n = 0;
        for (const char *c : {"A_1", "AX1", "B\\2", "C'3"})
            addProduct(t.store(), {{"编号", ++n}, {"商品编号", QString::fromUtf8(c)}});
        DataSet ds(t.store(), "select * from sp");
        Catalogue::smartSearch(ds, text);
        QCOMPARE(codes(ds), expected);
    }

    // An empty search must list every product, whatever the DataSet's own where clause, ordered by
    // 编号. Rows inserted as 3, 1, 2 come back as A, empty, C.
    void emptySmartSearchListsAllByNumber()
    {
        TempStore t;
        addProduct(t.store(), {{"编号", 3}, {"商品编号", "C"}});
        addProduct(t.store(), {{"编号", 1}, {"商品编号", "A"}});
        // Only a price: none of the searched columns has a value, still listed.
        addProduct(t.store(), {{"编号", 2}, {"出片单价", 5}});
        // On its own this query would show only C, so all three rows appearing proves the empty
        // search replaced it.
        DataSet ds(t.store(), "select * from sp where 商品编号='C'");
        ds.open();
        Catalogue::smartSearch(ds, QString());
        QCOMPARE(codes(ds), (QStringList{"A", "", "C"}));
    }

    // Each text is part of the stored product's code, name, 拼音码 or 五笔码. For example, "zpc" lies
    // within ZPCY once case is ignored.
    void quickEntryRefusesPartOfExisting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("part of a code") << "12";
        QTest::newRow("part of a name") << "冲印";
        QTest::newRow("pinyin") << "zpc";
        QTest::newRow("wubi") << "JTHG";
    }
    // A refused entry must write nothing: the DataSet keeps one row and the table keeps only A123.
    void quickEntryRefusesPartOfExisting()
    {
        QFETCH(QString, text);
        TempStore t;
        addProduct(
            t.store(),
            {{"商品编号", "A123"}, {"名称", "照片冲印"}, {"拼音码", "ZPCY"}, {"五笔码", "JTHGQ"}});
        DataSet ds(t.store(), "select * from sp order by 名称");
        ds.open();
        Catalogue c(t.store());
        QCOMPARE(c.quickEntry(ds, text), Catalogue::Entry::Exists);
        QCOMPARE(ds.rowCount(), 1);
        QCOMPARE(dbCodes(t.store()), QStringList{"A123"});
    }

    // Three entries are tried in turn: a 规格型号 value, a code containing _, and empty text.
    // Afterwards all three products are visible in the DataSet, the current row is the last one
    // added, and the state is Browse, so quickEntry posts the new row itself.
    void quickEntryAppendsNewCode()
    {
        TempStore t;
        addProduct(t.store(), {{"商品编号", "A123"}, {"名称", "照片"}, {"规格型号", "B9"}});
        DataSet ds(t.store(), "select * from sp order by 名称");
        ds.open();
        Catalogue c(t.store());
        // A 规格型号 is not part of the check.
        QCOMPARE(c.quickEntry(ds, "B9"), Catalogue::Entry::Added);
        // Read as a LIKE pattern, 1_3 would match 123 inside A123 and be refused, so this row
        // needs literal matching.
        QCOMPARE(c.quickEntry(ds, "1_3"), Catalogue::Entry::Added); // "_" is no wildcard
        QCOMPARE(c.quickEntry(ds, QString()), Catalogue::Entry::Ignored);
        QCOMPARE(dbCodes(t.store()), (QStringList{"A123", "B9", "1_3"}));
        QCOMPARE(ds.rowCount(), 3);
        QCOMPARE(ds.text("商品编号"), QString("1_3"));
        QCOMPARE(ds.state(), DataSet::State::Browse);
    }

    // Four rows: A1 already stored, B2 new, C3 new, then B2 again. That gives 2 added and 2
    // skipped, and the progress callback runs once per row, skipped rows included.
    void importAddsOnlyNewCodes()
    {
        TempStore t;
        addProduct(t.store(), {{"商品编号", "A1"}, {"名称", "旧名"}, {"出片费", 9}});
        Catalogue c(t.store());
        const QList<QStringList> rows = {row("A1", "新名", "1"), row("B2", "照片", "2.5"),
                                         row("C3", "相册"), row("B2", "重复", "7")};
        QList<int> progress;
        // The callback receives the running count of rows handled so far.
        auto r = c.importRows(kHeadings, rows, [&](int done) { progress << done; });
        QCOMPARE(r.status, Catalogue::ImportStatus::Done);
        QCOMPARE(r.added, 2);
        QCOMPARE(r.skipped, 2);
        QCOMPARE(progress, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(dbCodes(t.store()), (QStringList{"A1", "B2", "C3"}));
        // The existing product is not updated; the first of two equal codes wins.
        QCOMPARE(t->scalar("select 名称 from sp where 商品编号='A1'").toString(), QString("旧名"));
        QCOMPARE(t->scalar("select 名称 from sp where 商品编号='B2'").toString(), QString("照片"));
        QCOMPARE(t->scalar("select 出片费 from sp where 商品编号='B2'").toDouble(), 2.5);
        // C3's empty 出片费 cell is stored as null, not as 0.
        QVERIFY(t->scalar("select 出片费 from sp where 商品编号='C3'").isNull());
        // The 产品规格 cell from row() lands in 规格型号.
        QCOMPARE(t->scalar("select 规格型号 from sp where 商品编号='C3'").toString(),
                 QString("水晶"));
        // Empty 拼音码 cells get the initials of name + 规格型号.
        QCOMPARE(t->scalar("select 拼音码 from sp where 商品编号='B2'").toString(),
                 QString("ZPSJ"));

        // Once every code exists, repeating the same rows adds none.
        auto again = c.importRows(kHeadings, rows);
        QCOMPARE(again.added, 0);
        QCOMPARE(dbCodes(t.store()), (QStringList{"A1", "B2", "C3"}));
    }

    // The headings come in reverse order, one with a leading blank and one unknown (其它). Each
    // known heading must still map by name, and the unknown one is ignored. The code K'1 is stored
    // with its quote, and numeric text such as "1" becomes a number.
    void importMapsEveryHeadingInAnyOrder()
    {
        TempStore t;
        Catalogue c(t.store());
        const QStringList headings = {"五笔码", "拼音码",   " 备注",    "设计费",
                                      "制作费", "出片费",   "产品规格", "出片尺寸",
                                      "客户",   "商品编号", "其它"};
        auto r = c.importRows(
            headings, {{"WB", "PY", "说明", "3", "2", "1", "规格", "8寸", "名称甲", "K'1", "x"}});
        QCOMPARE(r.added, 1);
        const SqlRows rows = t->select("select * from sp");
        QCOMPARE(rows.value(0, "商品编号").toString(), QString("K'1"));
        QCOMPARE(rows.value(0, "名称").toString(), QString("名称甲"));
        QCOMPARE(rows.value(0, "规格型号").toString(), QString("规格"));
        QCOMPARE(rows.value(0, "出片尺寸").toString(), QString("8寸"));
        QCOMPARE(rows.value(0, "出片费").toDouble(), 1.0);
        QCOMPARE(rows.value(0, "制作费").toDouble(), 2.0);
        QCOMPARE(rows.value(0, "设计费").toDouble(), 3.0);
        QCOMPARE(rows.value(0, "备注").toString(), QString("说明"));
        QCOMPARE(rows.value(0, "拼音码").toString(), QString("PY"));
        QCOMPARE(rows.value(0, "五笔码").toString(), QString("WB"));
    }

    // With 五笔码 removed, the import stops before writing and names the missing heading in detail.
    // mid(0, 9) drops the last cell so the row is as wide as the nine remaining headings.
    void importWithMissingHeadingWritesNothing()
    {
        TempStore t;
        addProduct(t.store(), {{"商品编号", "OLD"}});
        Catalogue c(t.store());
        QStringList headings = kHeadings;
        headings.removeAll("五笔码");
        auto r = c.importRows(headings, {row("N1").mid(0, 9)});
        QCOMPARE(r.status, Catalogue::ImportStatus::BadHeadings);
        QCOMPARE(r.detail, QString("五笔码"));
        QCOMPARE(dbCodes(t.store()), QStringList{"OLD"});
    }

    // "十元" is not a number, so the second row stops the import with BadValue. N1, written before
    // it, is kept, N3 is never reached, and no transaction is left open.
    void importStopsAtBadValueKeepingEarlierRows()
    {
        TempStore t;
        Catalogue c(t.store());
        auto r = c.importRows(
            kHeadings, {row("N1", "甲", "1"), row("N2", "乙", "十元"), row("N3", "丙", "3")});
        QCOMPARE(r.status, Catalogue::ImportStatus::BadValue);
        QCOMPARE(r.added, 1);
        QCOMPARE(dbCodes(t.store()), QStringList{"N1"});
        QVERIFY(!t->inTransaction());
    }

    // 255 characters fit exactly; 256 fail. Rows are counted with the headings as row 1, so the
    // second data row reports row 3. The message from cellText embeds that row, the heading and
    // the limit.
    void importRefusesATextLongerThanItsColumn()
    {
        TempStore t;
        Catalogue c(t.store());
        const QString whole(255, QChar(u'长'));
        auto r = c.importRows(kHeadings, {row("N1", whole), row("N2", whole + "长"), row("N3", "丙")});
        QCOMPARE(r.status, Catalogue::ImportStatus::TooLong);
        QCOMPARE(r.added, 1);
        QCOMPARE(r.row, 3); // the headings are row 1
        QCOMPARE(r.heading, QString("客户"));
        QCOMPARE(r.maxLength, 255);
        QCOMPARE(r.cellText(), QString("第3行“客户”的内容超过255个字符。"));
        QCOMPARE(dbCodes(t.store()), QStringList{"N1"});
        // Nothing was cut: the value that fits is stored whole.
        QCOMPARE(t->scalar("select 名称 from sp where 商品编号='N1'").toString(), whole);
        QVERIFY(!t->inTransaction());
    }

    // An empty code still counts as a code. The second empty row duplicates the first, and a later
    // import's empty code is skipped too, so one row remains.
    void importTreatsEmptyCodeAsOneCode()
    {
        TempStore t;
        Catalogue c(t.store());
        c.importRows(kHeadings, {row("", "甲"), row("", "乙")});
        QCOMPARE(t->scalar("select count(*) from sp").toInt(), 1);
        c.importRows(kHeadings, {row("", "丙")});
        QCOMPARE(t->scalar("select count(*) from sp").toInt(), 1);
    }

    // The same catalogue in xlsx and xls form must import alike.
    void importWorkbook_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "catalogue/产品资料.xlsx";
        QTest::newRow("xls") << "catalogue/xls/产品资料.xls";
    }
    // The first callback receives the row total once, before any row is handled; the second
    // receives the running count. B-02 is already stored before the import, and the file must add
    // A001 and 6901234567890 after it. 拼音码 is generated from 名称 plus 规格型号: 水晶相册 and 金边 give
    // SJXCJB. 库存 is not imported and stays null.
    void importWorkbook()
    {
        QFETCH(QString, file);
        TempStore t;
        addProduct(t.store(), {{"商品编号", "B-02"}, {"名称", "已有"}});
        Catalogue c(t.store());
        int total = -1;
        QList<int> progress;
        auto r = c.importFile(
            zentavo::test::fixture(file), [&](int n) { total = n; },
            [&](int done) { progress << done; });
        QCOMPARE(r.status, Catalogue::ImportStatus::Done);
        QCOMPARE(total, 4);
        QCOMPARE(progress, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(dbCodes(t.store()), (QStringList{"B-02", "A001", "6901234567890"}));
        const SqlRows rows = t->select("select * from sp where 商品编号='6901234567890'");
        QCOMPARE(rows.value(0, "名称").toString(), QString("水晶相册"));
        QCOMPARE(rows.value(0, "规格型号").toString(), QString("金边"));
        QCOMPARE(rows.value(0, "出片尺寸").toString(), QString("12寸"));
        QCOMPARE(rows.value(0, "出片费").toDouble(), 12.0);
        QCOMPARE(rows.value(0, "制作费").toDouble(), 35.5);
        QCOMPARE(rows.value(0, "设计费").toDouble(), 50.0);
        QVERIFY(rows.value(0, "备注").isNull());
        QCOMPARE(rows.value(0, "拼音码").toString(), QString("SJXCJB"));
        QVERIFY(rows.value(0, "库存").isNull());
        QCOMPARE(t->scalar("select 名称 from sp where 商品编号='A001'").toString(),
                 QString("照片冲印"));
        QCOMPARE(t->scalar("select 五笔码 from sp where 商品编号='A001'").toString(),
                 QString("JTIW"));

        // A second import of the same file succeeds but adds nothing, leaving three rows.
        auto again = c.importFile(zentavo::test::fixture(file));
        QCOMPARE(again.status, Catalogue::ImportStatus::Done);
        QCOMPARE(again.added, 0);
        QCOMPARE(t->scalar("select count(*) from sp").toInt(), 3);
    }

    // Each failing file pairs with its expected status and the number of rows kept. A bad value
    // keeps the one row before it, and a workbook whose sheet has another name counts as BadFile.
    void importWorkbookFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("added");
        QTest::newRow("missing heading")
            << "catalogue/missing/产品资料.xlsx" << int(Catalogue::ImportStatus::BadHeadings) << 0;
        QTest::newRow("bad value")
            << "catalogue/badvalue/产品资料.xlsx" << int(Catalogue::ImportStatus::BadValue) << 1;
        QTest::newRow("no such file")
            << "catalogue/none/产品资料.xlsx" << int(Catalogue::ImportStatus::BadFile) << 0;
        QTest::newRow("sheet named otherwise")
            << "sheets/missing/购货单位.xlsx" << int(Catalogue::ImportStatus::BadFile) << 0;
    }
    // The table starts with OLD, so a count of 1 + added shows nothing else was written.
    void importWorkbookFailures()
    {
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(int, added);
        TempStore t;
        addProduct(t.store(), {{"商品编号", "OLD"}});
        Catalogue c(t.store());
        auto r = c.importFile(zentavo::test::fixture(file));
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.added, added);
        QCOMPARE(t->scalar("select count(*) from sp").toInt(), 1 + added);
    }

    // Han characters give their initials, Latin letters are upper-cased, digits are kept, blanks
    // and signs are dropped, full-width letters and digits fold to ASCII, and empty text gives
    // empty text.
    void pinyinInitials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("chinese") << "照片冲印"
                                 << "ZPCY";
        QTest::newRow("latin and digits") << "A4相册pro"
                                          << "A4XCPRO";
        QTest::newRow("size") << "12寸水晶"
                              << "12CSJ";
        QTest::newRow("blanks and signs dropped") << "8 x 10 (金边)"
                                                  << "8X10JB";
        QTest::newRow("full-width") << "ＡＢ１２"
                                    << "AB12";
        QTest::newRow("empty") << ""
                               << "";
    }
    void pinyinInitials()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(Catalogue::pinyinInitials(text), initials);
    }

    // fillPinyinOnSave is attached before the DataSet opens. On post, an empty 拼音码 is filled from
    // 名称 plus 规格型号 (照片 and 冲印 give ZPCY), in both the table and the DataSet. A typed "zp" is kept
    // in lower case. A later name change does not regenerate the code, because the field is no
    // longer empty.
    void savingFillsEmptyPinyinCodeOnly()
    {
        TempStore t;
        DataSet ds(t.store(), "select * from sp order by 名称");
        Catalogue::fillPinyinOnSave(ds);
        ds.open();
        ds.append();
        ds.setValue("商品编号", "1");
        ds.setValue("名称", "照片");
        ds.setValue("规格型号", "冲印");
        ds.post();
        QCOMPARE(t->scalar("select 拼音码 from sp where 商品编号='1'").toString(), QString("ZPCY"));
        QCOMPARE(ds.text("拼音码"), QString("ZPCY"));

        ds.append();
        ds.setValue("商品编号", "2");
        ds.setValue("名称", "照片");
        ds.setValue("拼音码", "zp");
        ds.post();
        QCOMPARE(t->scalar("select 拼音码 from sp where 商品编号='2'").toString(), QString("zp"));

        // A later name change keeps the code the product already has.
        ds.locate("商品编号", "1");
        ds.setValue("名称", "相册");
        ds.post();
        QCOMPARE(t->scalar("select 拼音码 from sp where 商品编号='1'").toString(), QString("ZPCY"));
    }
};

// Runs without a GUI. The moc include is needed because this Q_OBJECT class is declared in the
// .cpp file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
