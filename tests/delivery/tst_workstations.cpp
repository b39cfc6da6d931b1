// Several workstations on one database at once: separate processes (this program started
// again as a worker) issue delivery notes and post the same purchase notes concurrently. Every
// note gets a number of its own and every purchase is posted once. Runs on the local file and,
// in the second run, on the test server.

#include "core/currentuser.h"
#include "core/documentnumbering.h"
#include "data/datastore.h"
#include "delivery/notestore.h"
#include "settings/companyprofile.h"
#include "stock/purchasenotes.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <cstdio>

using namespace zentavo;
using zentavo::test::TempStore;

namespace {

constexpr int kWorkers = 4;
constexpr int kNotesEach = 12;
constexpr int kPurchases = 10;

QString purchaseNumber(int i) { return QStringLiteral("JH20261200%1").arg(i + 1, 2, 10, QLatin1Char('0')); }

// One workstation: issues its notes (each from a list line of its own customer) and tries to
// post every purchase note. Prints what it did; exit code 0 when every step went through.
int runWorker(const QString &folder, int id)
{
    DataStore store(folder);
    store.setBusyWait(60000);
    DocumentNumbering numbering(store);
    numbering.setModeSource([] { return CompanyProfile::monthlyMode(); });
    NoteStore notes(store);
    PurchaseNotes purchases(store);
    const QString customer = QStringLiteral("工作站%1").arg(id);
    int posted = 0;
    for (int i = 0; i < kNotesEach; ++i) {
        store.exec("insert into cust_sp(psid,客户名称,商品编号,名称,数量,金额) "
                   "values(1,:c,'A01','相册',1,10)",
                   {{"c", customer}});
        // The proposal may be taken by another workstation before the issue: the issue then
        // takes the next free number itself. Any other outcome is a fault.
        NoteHeader h;
        h.number = numbering.ShowNextNumber().value_or(QString());
        h.customerName = customer;
        h.dateText = QDate::currentDate().toString(Qt::ISODate);
        AfterIssueOptions o;
        o.deleteList = true;
        const NoteStore::Result r = notes.Issue(h, NoteStore::unprintedStatus(), 10, o, numbering);
        if (r.outcome != NoteStore::Outcome::Stored) {
            std::fprintf(stderr, "worker %d: note %d not stored: %s\n", id, i, qPrintable(r.message));
            return 1;
        }
        // Between notes, try the purchase notes in an order of this worker's own.
        const int p = (i * 7 + id * 3) % kPurchases;
        if (purchases.post(purchaseNumber(p)) == PurchaseNotes::Posting::Posted)
            ++posted;
    }
    for (int p = 0; p < kPurchases; ++p)
        if (purchases.post(purchaseNumber((p + id) % kPurchases)) == PurchaseNotes::Posting::Posted)
            ++posted;
    std::printf("posted %d\n", posted);
    return 0;
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT
private slots:
    void simultaneousIssuingAndPosting()
    {
        TempStore t;
        // Purchase notes of product P1, lines of 1 to 10 pieces.
        t->exec("insert into sp(编号,商品编号,名称,库存) values(1,'P1','相册',100)");
        double expectedStock = 100;
        for (int p = 0; p < kPurchases; ++p) {
            t->exec("insert into purm(单据编号,日期) values(:no,'2026-12-01')",
                    {{"no", purchaseNumber(p)}});
            t->exec("insert into purd(单据编号,商品编号,数量) values(:no,'P1',:q)",
                    {{"no", purchaseNumber(p)}, {"q", p + 1}});
            expectedStock += p + 1;
        }

        QList<QProcess *> workers;
        for (int id = 0; id < kWorkers; ++id) {
            auto *w = new QProcess(this);
            w->setProcessChannelMode(QProcess::SeparateChannels);
            w->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--worker"), t.folder(), QString::number(id)});
            workers << w;
        }
        int posted = 0;
        for (QProcess *w : workers) {
            QVERIFY2(w->waitForFinished(240000), "a worker did not finish in time");
            const QString err = QString::fromUtf8(w->readAllStandardError());
            QVERIFY2(w->exitStatus() == QProcess::NormalExit && w->exitCode() == 0, qPrintable(err));
            const QString out = QString::fromUtf8(w->readAllStandardOutput()).trimmed();
            QVERIFY2(out.startsWith("posted "), qPrintable(out + err));
            posted += out.mid(7).toInt();
        }

        // Every note stored once, under a number of its own, with its line.
        const int notes = kWorkers * kNotesEach;
        QCOMPARE(t->scalar("select count(*) from shd").toInt(), notes);
        QCOMPARE(t->scalar("select count(distinct 送货单号) from shd").toInt(), notes);
        QCOMPARE(t->scalar("select count(*) from shdsp").toInt(), notes);
        QCOMPARE(t->scalar("select count(*) from shd s where (select count(*) from shdsp l "
                           "where l.送货单号=s.送货单号)<>1")
                     .toInt(),
                 0);
        QCOMPARE(t->scalar("select count(*) from cust_sp").toInt(), 0);
        // Each purchase posted exactly once: stock is the start plus the posted lines.
        QCOMPARE(posted, kPurchases);
        QCOMPARE(t->scalar("select count(*) from purm where 状态=:s",
                           {{"s", PurchaseNotes::postedStatus()}})
                     .toInt(),
                 kPurchases);
        QCOMPARE(t->scalar("select 库存 from sp where 商品编号='P1'").toDouble(), expectedStock);
        // The counter stands at the last number handed out.
        DocumentNumbering numbering(t.store());
        numbering.setModeSource([] { return CompanyProfile::monthlyMode(); });
        const QString next = numbering.ShowNextNumber().value_or(QString());
        QCOMPARE(t->scalar("select count(*) from shd where 送货单号>=:n", {{"n", next}}).toInt(), 0);
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--worker") == 0) {
        QCoreApplication app(argc, argv);
        return runWorker(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestWorkstations t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_workstations.moc"
