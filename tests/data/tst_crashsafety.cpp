// Kills the worker (tests/data/crashworker.cpp) with SIGKILL at random moments while it issues
// notes, changes statuses and lines, posts purchases and imports a workbook, and after every
// kill opens the database and checks what must hold whatever moment the kill came at.

#include "bindings/spreadsheetexchange.h"
#include "core/currentuser.h"
#include "core/operationlog.h"
#include "data/datastore.h"
#include "settings/companyprofile.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <random>

using namespace zentavo;

namespace {

// At most this many kills, and no more than this long: a slow machine stops earlier, but never
// below kMinimumKills.
constexpr int kKills = 200;
constexpr qint64 kBudgetMs = 100'000;
constexpr int kMinimumKills = 50;

// The notes, products and the purchase note the worker starts from.
void prepare(const QString &folder)
{
    DataStore s(folder);
    CurrentUser::set({"A", "A", "管理"});
    CompanyProfile::create(s, {"金色影像有限公司", "", "金色影像"});
    for (int c = 1; c <= 3; ++c)
        for (int line = 1; line <= 2; ++line)
            s.exec("insert into cust_sp(客户名称,商品编号,名称,数量,售价,金额) "
                   "values(:c,:code,'相册',:n,10,:a)",
                   {{"c", QStringLiteral("客户%1").arg(c)},
                    {"code", QStringLiteral("Q%1").arg(line)},
                    {"n", line},
                    {"a", line * 10}});
    s.exec("insert into purm(单据编号,日期,供应商) values('JH-T','2026-11-30','纸业')");
    for (int q = 1; q <= 3; ++q) {
        s.exec("insert into sp(商品编号,名称,进价,库存) values(:c,'纸',2,0)",
               {{"c", QStringLiteral("Q%1").arg(q)}});
        s.exec("insert into purd(单据编号,商品编号,数量,进价,金额) values('JH-T',:c,:n,2,:a)",
               {{"c", QStringLiteral("Q%1").arg(q)}, {"n", q * 1.5}, {"a", q * 3}});
    }
    s.exec("delete from \"操作日志\"");
}

// The greatest sequence stored under a counter's period, read as the numbering reads it.
qint64 greatestStored(DataStore &s, const QString &table, const QString &column,
                      const QString &prefix)
{
    return s
        .scalar(QStringLiteral("select max(cast(substr(%2,length(:p)+1) as integer)) from %1 "
                               "where %2 like :p||'%' and length(%2)>length(:p)")
                    .arg(table, column),
                {{"p", prefix}})
        .toLongLong();
}

// What must hold after any kill; each broken rule as a line.
QStringList check(const QString &folder, const QStringList &importCodes)
{
    QStringList broken;
    DataStore s(folder);
    const auto count = [&s](const QString &sql, const SqlParams &p = {}) {
        return s.scalar(sql, p).toLongLong();
    };
    const QString integrity = s.scalar("PRAGMA integrity_check").toString();
    if (integrity != "ok")
        broken << "integrity_check: " + integrity;
    if (const qint64 n = count("select count(*) from shd where not exists (select 1 from shdsp "
                               "where shdsp.送货单号=shd.送货单号)"))
        broken << QStringLiteral("%1 notes without lines").arg(n);

    const SqlRows djno = s.select("select * from djno order by rowid limit 1");
    if (!djno.rows.empty()) {
        const QString period = djno.value(0, "送货单日期").toString().trimmed();
        const qint64 counter = djno.value(0, "送货单号").toLongLong();
        const qint64 greatest = greatestStored(s, "shd", "送货单号", period);
        if (!period.isEmpty() && counter < greatest)
            broken << QStringLiteral("delivery counter %1 behind stored %2").arg(counter).arg(greatest);
        const QString month = djno.value(0, "进仓单日期").toString().trimmed();
        const qint64 purchaseCounter = djno.value(0, "进仓单号").toLongLong();
        const qint64 greatestPurchase = greatestStored(s, "purm", "单据编号", "JH" + month);
        if (!month.isEmpty() && purchaseCounter < greatestPurchase)
            broken << QStringLiteral("purchase counter %1 behind stored %2")
                          .arg(purchaseCounter)
                          .arg(greatestPurchase);
    }

    const SqlRows stock = s.select(
        "select 商品编号, coalesce(库存,0) as stock, (select coalesce(sum(d.数量),0) from purd d "
        "join purm m on m.单据编号=d.单据编号 where m.状态='已过账' and d.商品编号=sp.商品编号) "
        "as posted from sp where 商品编号 in (select 商品编号 from purd)");
    for (size_t i = 0; i < stock.rows.size(); ++i)
        if (qAbs(stock.value(i, "stock").toDouble() - stock.value(i, "posted").toDouble()) > 1e-9)
            broken << QStringLiteral("stock of %1 is %2, posted lines add up to %3")
                          .arg(stock.value(i, "商品编号").toString())
                          .arg(stock.value(i, "stock").toDouble())
                          .arg(stock.value(i, "posted").toDouble());

    qint64 imported = 0;
    for (const QString &c : importCodes)
        imported += count("select count(*) from sp where 商品编号=:c", {{"c", c}});
    if (imported != 0 && imported != importCodes.size())
        broken << QStringLiteral("half an import: %1 of %2 products").arg(imported).arg(importCodes.size());

    // The log is written with its change: one issue row per note, one posting row per posted
    // purchase note.
    const qint64 notes = count("select count(*) from shd");
    const qint64 issued = count("select count(*) from \"操作日志\" where 操作=:a", {{"a", oplog::kIssue}});
    if (notes != issued)
        broken << QStringLiteral("%1 notes, %2 issue records").arg(notes).arg(issued);
    const qint64 posted = count("select count(*) from purm where 状态='已过账'");
    const qint64 postings =
        count("select count(*) from \"操作日志\" where 操作=:a", {{"a", oplog::kPostPurchase}});
    if (posted != postings)
        broken << QStringLiteral("%1 posted purchases, %2 posting records").arg(posted).arg(postings);
    return broken;
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killedWorkLeavesSoundData()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        prepare(folder);
        const SheetResult sheet =
            SpreadsheetExchange::ImportSheet(test::fixture("catalogue/产品资料.xlsx"));
        QVERIFY(sheet);
        QStringList codes;
        for (int r = 0; r < sheet.sheet->rowCount(); ++r)
            if (!codes.contains(sheet.sheet->value(r, "商品编号")))
                codes << sheet.sheet->value(r, "商品编号");

        std::mt19937 rng(20261213);
        QElapsedTimer clock;
        clock.start();
        int kills = 0, broken = 0, longest = 0;
        QStringList reasons;
        while (kills < kKills && clock.elapsed() < kBudgetMs) {
            QProcess worker;
            worker.start(ZENTAVO_CRASH_WORKER,
                         {folder, QString::number(rng()), codes.join('\t')});
            QVERIFY2(worker.waitForReadyRead(30000), qPrintable(worker.readAllStandardError()));
            QVERIFY(worker.readAllStandardOutput().startsWith("ready"));
            const int wait = int(rng() % 80);
            longest = std::max(longest, wait);
            QVERIFY2(!worker.waitForFinished(wait),
                     qPrintable("the worker stopped by itself: " + worker.readAllStandardError()));
            worker.kill(); // SIGKILL
            QVERIFY(worker.waitForFinished(10000));
            QCOMPARE(worker.exitStatus(), QProcess::CrashExit);
            ++kills;
            const QStringList found = check(folder, codes);
            if (!found.isEmpty()) {
                ++broken;
                reasons << QStringLiteral("kill %1: %2").arg(kills).arg(found.join("; "));
            }
        }
        DataStore s(folder);
        qInfo("kills survived: %d, invariants broken: %d (%lld notes, %lld posted purchases, "
              "%lld log rows, %lld ms)",
              kills - broken, broken, s.scalar("select count(*) from shd").toLongLong(),
              s.scalar("select count(*) from purm where 状态='已过账'").toLongLong(),
              s.scalar("select count(*) from \"操作日志\"").toLongLong(), clock.elapsed());
        QVERIFY2(reasons.isEmpty(), qPrintable(reasons.mid(0, 5).join('\n')));
        QVERIFY2(kills >= kMinimumKills, qPrintable(QString("only %1 kills").arg(kills)));
        // The work got somewhere between the kills.
        QVERIFY(s.scalar("select count(*) from shd").toLongLong() > 0);
        QVERIFY(s.scalar("select count(*) from purm where 状态='已过账'").toLongLong() > 0);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
