/*
 * Checks how the note search turns a NoteFilter into SQL and runs it. NoteSearch::build gives the
 * twelve smart-text parameters, one LIKE clause per filled box in a fixed order, a date range only
 * when both ends parse, and a backslash escape for underscores. The Notes fixture fills shd with
 * five notes and compares the numbers each filter finds. Further tests check that the search copy
 * used for lazily fetched lists finds the same notes in the same order as the plain statement,
 * also after a server upgrade creates the copy, and which typed date forms are read.
 */
#include "data/dataset.h"
#include "data/schema.h"
#include "delivery/notefind.h"
#include "delivery/notesearch.h"
#include "testsupport.h"

#include <QtTest>

using namespace zentavo;
using zentavo::test::TempStore;

// NoteFilter is passed through QTest data columns, which needs it registered as a metatype.
Q_DECLARE_METATYPE(zentavo::NoteFilter)

namespace {

// Fixed head of every statement: each of the twelve searched columns is matched with LIKE and a
// backslash escape, so smart text may sit anywhere in any of them.
const QString kHead = "select * from shd\n"
                      "where (日期 like :rq escape '\\' or 送货单号 like :sno escape '\\' or "
                      "客户名称 like :khmc escape '\\' or 状态 like :zt escape '\\' or "
                      "签回人员 like :qhry escape '\\' or 送货车牌 like :shcp escape '\\' or "
                      "送货地址 like :shdz escape '\\'\n"
                      " or 联系电话 like :lxdh escape '\\' or 开单人员 like :kdry escape '\\' or "
                      "业务员 like :ywy escape '\\' or 录入人员 like :lrry escape '\\' or "
                      "备注 like :bz escape '\\')";
const QString kOrder = "\n ORDER BY 送货单号 desc";

// One box clause as build appends it, e.g. clause("客户名称", "skh") gives "\n and (客户名称 like :skh
// escape '\\')".
QString clause(const QString &column, const QString &param)
{
    return QString("\n and (%1 like :%2 escape '\\')").arg(column, param);
}

// Note numbers in the data set's current row order.
QStringList numbers(const DataSet &ds)
{
    QStringList out;
    for (int i = 0; i < ds.rowCount(); ++i)
        out << ds.valueAt(i, "送货单号").toString();
    return out;
}

} // namespace

class TestNoteSearch : public QObject {
    Q_OBJECT

    struct Notes {
        TempStore t;
        // Opened with its own order, but NoteSearch::run replaces the statement, so search results
        // come in the order run sets.
        DataSet ds{t.store(), "select * from shd order by 日期 desc,送货单号 desc"};
        // Dates are stored twice: as the displayed 年月日 text that smart text searches, and as ISO
        // text in 日期2, which the date range compares. An empty remark or plate is stored as NULL.
        void add(const QString &no, const QString &iso, const QString &customer,
                 const QString &status = "未打印", const QString &remark = {},
                 const QString &plate = {})
        {
            t->exec("insert into shd(送货单号,日期,日期2,客户名称,状态,备注,送货车牌) "
                    "values(:no,:rq,:rq2,:kh,:zt,:bz,:cp)",
                    {{"no", no},
                     {"rq", QDate::fromString(iso, Qt::ISODate).toString("yyyy年MM月dd日")},
                     {"rq2", iso},
                     {"kh", customer},
                     {"zt", status},
                     {"bz", remark.isEmpty() ? QVariant() : remark},
                     {"cp", plate.isEmpty() ? QVariant() : plate}});
        }
        Notes()
        {
            add("2010030001", "2010-03-01", "金色影楼", "未打印", "", "粤A1234");
            add("2010030002", "2010-03-05", "张三摄影", "已打印", "", "粤B_999");
            add("2010030003", "2010-03-09", "大张影像", "已收款", "加急");
            add("2009120001", "2009-12-20", "李四工作室", "已打印", "2010年再送");
            add("2011010001", "2011-01-02", "王五", "已作废");
            ds.open();
        }
        // Any error text becomes the single entry "error", so a failed search cannot pass as an
        // empty result.
        QStringList search(const NoteFilter &f)
        {
            const QString err = NoteSearch::run(ds, f);
            if (!err.isEmpty())
                return {"error"};
            return numbers(ds);
        }
    };

private slots:
    void statementFromBoxes_data()
    {
        QTest::addColumn<NoteFilter>("filter");
        QTest::addColumn<QString>("sql");
        // Box parameters sorted by name. The test compares them after taking out the twelve smart
        // parameters and sorting the rest.
        QTest::addColumn<QStringList>("params"); // box parameters beyond the twelve
        NoteFilter f;
        QTest::newRow("all empty") << f << kHead + kOrder << QStringList{};
        f = {};
        f.customer = "张";
        QTest::newRow("customer") << f << kHead + clause("客户名称", "skh") + kOrder
                                  << QStringList{"skh=%张%"};
        f = {};
        f.payment = "月结";
        f.plate = "粤A";
        f.status = "已打印";
        QTest::newRow("plate status payment")
            << f
            << kHead + clause("送货车牌", "scp") + clause("状态", "szt") +
                   clause("收款方式", "sk") + kOrder
            << QStringList{"scp=%粤A%", "sk=%月结%", "szt=%已打印%"};
        f = {};
        f.customer = "a";
        f.plate = "b";
        f.status = "c";
        f.signer = "d";
        f.issuer = "e";
        f.salesman = "f";
        f.payment = "g";
        // The clauses follow a fixed order of boxes, whatever order the filter was filled in.
        QTest::newRow("all seven in order")
            << f
            << kHead + clause("客户名称", "skh") + clause("送货车牌", "scp") +
                   clause("状态", "szt") + clause("签回人员", "sqh") + clause("开单人员", "skd") +
                   clause("业务员", "syw") + clause("收款方式", "sk") + kOrder
            << QStringList{"scp=%b%", "sk=%g%",  "skd=%e%", "skh=%a%",
                           "sqh=%d%", "syw=%f%", "szt=%c%"};
        f = {};
        f.dateFrom = "2010-03-01";
        f.dateTo = "2010/3/9";
        // A blank is kept, not treated as empty, so it searches for "% %". Both date ends are read
        // into ISO form: "2010/3/9" becomes 2010-03-09.
        f.signer = " ";
        QTest::newRow("date range and a blank signer")
            << f
            << kHead + "\n and (日期2 >= :srq) and (日期2 <=:trq)" + clause("签回人员", "sqh") +
                   kOrder
            << QStringList{"sqh=% %", "srq=2010-03-01", "trq=2010-03-09"};
        f = {};
        f.dateFrom = "2010-03-01";
        // With only one end filled, no date clause is added at all.
        QTest::newRow("only the lower bound") << f << kHead + kOrder << QStringList{};
        f = {};
        f.dateTo = "2010-03-01";
        f.salesman = "小_李";
        // A typed underscore is escaped, so it matches only an underscore.
        QTest::newRow("only the upper bound, literal underscore")
            << f << kHead + clause("业务员", "syw") + kOrder << QStringList{"syw=%小\\_李%"};
    }
    void statementFromBoxes()
    {
        QFETCH(NoteFilter, filter);
        QFETCH(QString, sql);
        QFETCH(QStringList, params);
        const NoteQuery q = NoteSearch::build(filter);
        QVERIFY(q.ok());
        QCOMPARE(q.sql, sql);
        SqlParams rest = q.params;
        // Each of the twelve smart parameters must be "%%" when no smart text is typed, matching
        // any non-NULL value.
        for (const char *p : {"rq", "sno", "khmc", "zt", "qhry", "shcp", "shdz", "lxdh", "kdry",
                              "ywy", "lrry", "bz"})
            QCOMPARE(rest.take(p).toString(), QString("%%"));
        QStringList got;
        for (auto it = rest.begin(); it != rest.end(); ++it)
            got << it.key() + "=" + it.value().toString();
        got.sort();
        QCOMPARE(got, params);
    }

    // Every smart parameter is the typed text wrapped in percent signs. Cleared text goes back to
    // "%%".
    void smartTextFillsTwelveParameters()
    {
        NoteFilter f;
        f.smart = "2010";
        const NoteQuery q = NoteSearch::build(f);
        for (const char *p : {"rq", "sno", "khmc", "zt", "qhry", "shcp", "shdz", "lxdh", "kdry",
                              "ywy", "lrry", "bz"})
            QCOMPARE(q.params.value(p).toString(), QString("%2010%"));
        f.smart.clear();
        QCOMPARE(NoteSearch::build(f).params.value("bz").toString(), QString("%%"));
    }

    void smartTextSearchesAllTwelveColumns()
    {
        Notes n;
        NoteFilter f;
        // The 2011 note's date and number hold no "2010", so it is the only note not found.
        f.smart = "2010";
        // By date, by number, and one from 2009 by its remark; not the 2011 note.
        QCOMPARE(n.search(f),
                 (QStringList{"2010030003", "2010030002", "2010030001", "2009120001"}));
        f.smart = "已打印";
        QCOMPARE(n.search(f), (QStringList{"2010030002", "2009120001"}));
        f.smart = "加急";
        QCOMPARE(n.search(f), QStringList{"2010030003"});
    }

    void allEmptyListsEveryNoteNewestNumberFirst()
    {
        Notes n;
        QCOMPARE(n.search({}), (QStringList{"2011010001", "2010030003", "2010030002", "2010030001",
                                            "2009120001"}));
    }

    void chineseCustomerSubstring()
    {
        Notes n;
        NoteFilter f;
        f.customer = "张";
        // Not only names that start with it.
        QCOMPARE(n.search(f), (QStringList{"2010030003", "2010030002"}));
        f.customer = "影";
        QCOMPARE(n.search(f), (QStringList{"2010030003", "2010030002", "2010030001"}));
    }

    // Both ends from 2010-03-02 find nothing. Moving the upper end to 2010-3-9 includes that day,
    // so 2010030003 (03-09) and 2010030002 (03-05) are found.
    void oneDateBoundRestrictsNothing()
    {
        Notes n;
        NoteFilter f;
        f.dateFrom = "2010-03-02";
        QCOMPARE(n.search(f).size(), 5);
        f.dateFrom.clear();
        f.dateTo = "2010-03-02";
        QCOMPARE(n.search(f).size(), 5);
        f.dateFrom = "2010-03-02";
        QCOMPARE(n.search(f), QStringList{});
        f.dateTo = "2010-3-9";
        QCOMPARE(n.search(f), (QStringList{"2010030003", "2010030002"}));
    }

    void underscoreIsLiteral()
    {
        Notes n;
        NoteFilter f;
        f.plate = "B_9";
        QCOMPARE(n.search(f), QStringList{"2010030002"});
        // As a wildcard, "A_2" would match "粤A1234" through "A12". Read literally, it matches no
        // plate.
        f.plate = "A_2";
        QCOMPARE(n.search(f), QStringList{});
    }

    // The list of the records page finds its notes through the compact search copy; whatever
    // the boxes hold, it must find exactly what the statement finds in shd, in its order.
    void searchCopyFindsWhatTheStatementFinds_data()
    {
        QTest::addColumn<NoteFilter>("filter");
        // Each row is a filter only. The expected result is whatever the plain statement finds in
        // the same data.
        auto smart = [](const QString &s) { NoteFilter f; f.smart = s; return f; };
        QTest::newRow("nothing") << NoteFilter{};
        QTest::newRow("chinese") << smart("影");
        QTest::newRow("either case") << smart("a12");
        QTest::newRow("upper typed") << smart("AB");
        QTest::newRow("number kept as number") << smart("1380");
        QTest::newRow("typed percent, one column") << smart("张%影");
        QTest::newRow("typed percent, two columns") << smart("金%加急");
        QTest::newRow("underscore literal") << smart("B_9");
        QTest::newRow("backslash") << smart("C:\\");
        QTest::newRow("blank") << smart(" ");
        QTest::newRow("separator typed") << smart(QString(QChar(0x1f)));
        QTest::newRow("stand-in typed") << smart(QString(QChar(0x1c)));
        QTest::newRow("no match") << smart("不存在");
        NoteFilter f;
        f.customer = "张";
        f.smart = "2010";
        QTest::newRow("customer and text") << f;
        f = {};
        f.payment = "月";
        QTest::newRow("payment, not searched by text") << f;
        f = {};
        f.plate = "a";
        f.status = "打印";
        f.signer = "";
        QTest::newRow("plate and status") << f;
        f = {};
        f.salesman = "小";
        f.issuer = "王";
        f.smart = "%";
        QTest::newRow("salesman, issuer, bare percent") << f;
        f = {};
        f.signer = "刘";
        QTest::newRow("signer") << f;
        f = {};
        f.dateFrom = "2010-03-01";
        f.dateTo = "2010-03-31";
        f.smart = "a";
        QTest::newRow("date range") << f;
        f.dateTo = "2009-1-1";
        QTest::newRow("empty range") << f;
    }
    void searchCopyFindsWhatTheStatementFinds()
    {
        QFETCH(NoteFilter, filter);
        Notes n;
        auto more = [&](const char *sql) { n.t->exec(QString::fromUtf8(sql)); };
        // The phone number is inserted as an integer, so the copy must match numbers stored as
        // numbers.
        more("insert into shd(送货单号,客户名称,联系电话,送货车牌,收款方式,业务员,开单人员,签回人员,状态) "
             "values('2010030004','金色影楼',13800138000,'粤a1299','月结','小王','王五','刘一','已打印')");
        // Inserts values with a separator character inside, a backslash, empty strings and a NULL
        // number, to test matching such values.
        more("insert into shd(送货单号,备注,送货地址) values('2010030005','ab'||char(31)||'c','C:\\x')");
        more("insert into shd(送货单号,日期,客户名称,送货地址) values('2010030006','','','')");
        more("insert into shd(送货单号) values(NULL)"); // every searched column absent
        // Numbers equal but for letter case: a file from before unique numbers may hold them.
        more("drop index ux_shd_no");
        more("insert into shd(送货单号,备注,日期2) values('A2010', ' ', '2010-03-15')");
        more("insert into shd(送货单号,状态,日期2) values('a2010', 'AbC', '2010-03-20')");
        more("update shd set 备注='加急' where 送货单号='2010030001'");
        more("update shd set 收款方式='现金' where 送货单号='2010030002'");
        // The copy follows every change of a note: its number, a box's column emptied, a
        // note removed.
        more("update shd set 送货单号='2010030009', 客户名称=NULL where 送货单号='2010030003'");
        more("update shd set 客户名称='张三影楼', 送货车牌='粤B_123', 业务员='小张' "
             "where 送货单号='2009120001'");
        more("delete from shd where 送货单号='2011010001'");

        // The amount column is fetched on demand, so the list is filled through the copy's keys,
        // and its sum must still equal the full data set's.
        DataSet lazy(n.t.store(), "select * from shd");
        lazy.setFetchOnDemand("总金额");
        const QString err = NoteSearch::run(lazy, filter);
        QCOMPARE(err, QString());
        // The copy is used exactly when notefind::usable accepts the smart text. The data set then
        // holds a key statement, and holds none otherwise.
        const bool copyUsed = !NoteSearch::keys(filter, n.t.store()).sql.isEmpty();
        QCOMPARE(copyUsed, notefind::usable(filter.smart));
        QCOMPARE(lazy.keyStatement().isEmpty(), !copyUsed);
        const QStringList found = numbers(lazy);
        QStringList expected = n.search(filter);
        // Equal numbers in either case may come in either order; nothing else may differ.
        QCOMPARE(QSet<QString>(found.begin(), found.end()),
                 QSet<QString>(expected.begin(), expected.end()));
        QCOMPARE(found.size(), expected.size());
        // Lowercased, the joined lists must be equal, so only the case-twin numbers may swap
        // places.
        QCOMPARE(QString(found.join(',')).toLower(), expected.join(',').toLower());
        QCOMPARE(lazy.sum("总金额"), n.ds.sum("总金额"));
    }

    // A server database of the version before its search copy gets the copy, filled from
    // the notes it holds, and finds with it what the statement finds.
    void serverUpgradeFillsTheSearchCopy()
    {
        TempStore t;
        // Only a server store is tested. A file store already holds the copy, so there is nothing
        // to upgrade.
        if (!t->isServer())
            QSKIP("the file has kept its search copy since version 3");
        // Removes the copy, its triggers and the version mark, so the reopen below sees a database
        // from before the copy.
        for (const char *trigger : {"shd_find_ins", "shd_find_upd", "shd_find_del"})
            t->exec(QString("drop trigger %1 on shd").arg(trigger));
        t->exec("drop table shd_find");
        t->exec("update schema_version set version=9"); // the version before the copy
        t->exec("insert into shd(送货单号,客户名称,备注,总金额) values('2010030001','金色影楼','Ab',5)");
        t->exec("insert into shd(送货单号,客户名称,收款方式,总金额) values('2010030002','张三','月结',7)");
        t->exec("insert into shd(送货单号) values(NULL)");
        // Reopening runs the upgrade to the current schema version, which must build and fill the
        // copy from the notes already stored.
        t.reopen();
        QCOMPARE(t->schemaVersion(), schema::currentVersion());
        for (const QString &text : {QString(), QString("a"), QString("月"), QString("金%楼")}) {
            NoteFilter f;
            f.smart = text;
            DataSet lazy(t.store(), "select * from shd");
            lazy.setFetchOnDemand("总金额");
            DataSet whole(t.store(), "select * from shd");
            QCOMPARE(NoteSearch::run(lazy, f), QString());
            QCOMPARE(NoteSearch::run(whole, f), QString());
            QVERIFY(!lazy.keyStatement().isEmpty());
            QCOMPARE(numbers(lazy), numbers(whole));
            QCOMPARE(lazy.sum("总金额"), whole.sum("总金额"));
        }
        // The copy keeps in step with notes written after the upgrade.
        t->exec("update shd set 备注='月底' where 送货单号='2010030001'");
        NoteFilter f;
        f.smart = "月底";
        DataSet lazy(t.store(), "select * from shd");
        lazy.setFetchOnDemand("总金额");
        NoteSearch::run(lazy, f);
        QCOMPARE(numbers(lazy), QStringList{"2010030001"});
    }

    void typedDateForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        const QDate d(2010, 3, 7);
        QTest::newRow("picker") << "2010-03-07" << d;
        QTest::newRow("short") << "2010-3-7" << d;
        QTest::newRow("slashes") << "2010/03/07" << d;
        QTest::newRow("dots") << "2010.3.7" << d;
        QTest::newRow("compact") << "20100307" << d;
        QTest::newRow("chinese") << "2010年3月7日" << d;
        QTest::newRow("blanks around") << " 2010-03-07 " << d;
        // An incomplete date, mixed separators, a day that does not exist, words or a blank give
        // no date, compared here as a null QDate.
        QTest::newRow("half typed") << "2010-03-" << QDate();
        QTest::newRow("mixed separators") << "2010-03/07" << QDate();
        QTest::newRow("no such day") << "2010-02-30" << QDate();
        QTest::newRow("words") << "今天" << QDate();
        QTest::newRow("blank") << " " << QDate();
    }
    void typedDateForms()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const auto got = NoteSearch::parseDate(text);
        QCOMPARE(got.value_or(QDate()), date);
    }

    void unreadableDateKeepsListAndSaysWhy()
    {
        Notes n;
        NoteFilter f;
        f.customer = "张";
        QCOMPARE(n.search(f).size(), 2);
        // The upper end cannot be read. The error names the "to" box and the typed text, and the
        // list and its statement stay as the previous customer search left them.
        f.dateFrom = "2010-03-01";
        f.dateTo = "2010-0";
        const QString err = NoteSearch::run(n.ds, f);
        QVERIFY(err.contains("日期到："));
        QVERIFY(err.contains("2010-0"));
        QCOMPARE(numbers(n.ds), (QStringList{"2010030003", "2010030002"}));
        QVERIFY(n.ds.sql().contains("客户名称 like :skh"));
    }
};

QTEST_GUILESS_MAIN(TestNoteSearch)
#include "tst_notesearch.moc"
