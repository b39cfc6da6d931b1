// The work a crash test kills: on the data folder given, issues delivery notes, changes their
// statuses and corrects their lines, copies and posts purchase notes, and imports the product
// workbook of the fixtures (taking the imported products out again), in a random order, until
// it is killed. Prints "ready" once the database is open. Any failure ends it with code 3.
//
//     zentavo_crashworker <data folder> <seed>

#include "core/currentuser.h"
#include "core/amounttext.h"
#include "core/dialogs.h"
#include "core/documentnumbering.h"
#include "data/dataset.h"
#include "data/datastore.h"
#include "delivery/notestatus.h"
#include "delivery/notestore.h"
#include "stock/catalogue.h"
#include "stock/purchasenotes.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <exception>
#include <random>

using namespace zentavo;

namespace {

// The day the worker and its checker share, so that no midnight falls between them.
const QDate kDay(2026, 12, 1);

// Takes the proposed number, then Issue stores the note and advances the numbering. A missing
// number, or any outcome other than Stored, throws, and main then exits with 3.
void issueNote(DataStore &store, DocumentNumbering &numbering, std::mt19937 &rng)
{
    const std::optional<QString> number = numbering.ShowNextNumber();
    if (!number)
        throw std::runtime_error("no number");
    NoteHeader h;
    h.number = *number;
    h.dateText = DateText(kDay);
    h.customerName = QStringLiteral("客户%1").arg(rng() % 3 + 1);
    NoteStore notes(store);
    // The note clock is fixed at noon on kDay, the same day the numbering clocks use.
    notes.setClock([] { return QDateTime(kDay, QTime(12, 0)); });
    const auto r = notes.Issue(h, NoteStore::unprintedStatus(), 30, {}, numbering);
    if (r.outcome != NoteStore::Outcome::Stored)
        throw std::runtime_error(r.message.toStdString());
}

void changeNote(DataStore &store, std::mt19937 &rng)
{
    // Picks a random note. An empty table gives an invalid QVariant, and the function then does
    // nothing.
    const QVariant number = store.scalar(QStringLiteral(
        "select 送货单号 from shd order by random() limit 1"));
    if (!number.isValid())
        return;
    DataSet notes(store, QStringLiteral("select * from shd where 送货单号=:no"));
    notes.setParam(QStringLiteral("no"), number);
    // The lines follow the master note through the 送货单号 parameter.
    DataSet lines(store, QStringLiteral("select * from shdsp where 送货单号=:送货单号 order by id"));
    lines.setMaster(&notes);
    NoteStatus status(notes, lines);
    notes.open();
    // Half of the unprinted notes try a line correction. If beginLineCorrection refuses, the note
    // gets a status change instead.
    if (notes.text(QStringLiteral("状态")) == NoteStatus::unprinted() && rng() % 2 == 0 &&
        status.beginLineCorrection()) {
        // Sets a quantity from 1 to 9 on the current line and posts it.
        lines.setValue(QStringLiteral("数量"), int(rng() % 9 + 1));
        lines.post();
        return;
    }
    const NoteStatus::Entry entries[] = {NoteStatus::Entry::Printed, NoteStatus::Entry::SignedBack,
                                         NoteStatus::Entry::Posted, NoteStatus::Entry::Paid,
                                         NoteStatus::Entry::Void, NoteStatus::Entry::Unprinted};
    // The result of setStatus is not checked, so a refused change does not end the worker.
    status.setStatus(entries[rng() % 6]);
}

void purchase(DataStore &store, DocumentNumbering &numbering)
{
    PurchaseNotes notes(store);
    // copyNote returns the new number, or an empty text on failure, which throws.
    const QString number = notes.copyNote(QStringLiteral("JH-T"), numbering, QStringLiteral("A"), kDay);
    if (number.isEmpty())
        throw std::runtime_error("no purchase number");
    if (notes.post(number) != PurchaseNotes::Posting::Posted)
        throw std::runtime_error("not posted");
}

void importProducts(DataStore &store, const QStringList &codes)
{
    Catalogue catalogue(store);
    const auto r = catalogue.importFile(test::fixture(QStringLiteral("catalogue/产品资料.xlsx")));
    if (r.status != Catalogue::ImportStatus::Done)
        throw std::runtime_error("import failed");
    // Deleting the imported codes in one transaction takes the catalogue back, so the next import
    // starts from the same state.
    Transaction tx(store, true);
    for (const QString &c : codes)
        store.exec(QStringLiteral("delete from sp where 商品编号=:c"), {{QStringLiteral("c"), c}});
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Wrong usage exits with 2, which keeps it apart from the failure code 3.
    if (argc < 4) {
        std::fprintf(stderr, "usage: zentavo_crashworker <folder> <seed> <imported codes>\n");
        return 2;
    }
    // With scripted dialogs nothing blocks; unscripted questions get No.
    ScriptedDialogs dialogs;
    Dialogs::install(&dialogs);
    // A 管理 user passes every permission check, as the permission table test shows.
    CurrentUser::set({QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("管理")});
    try {
        DataStore store(QString::fromLocal8Bit(argv[1]));
        // The same seed replays the same sequence of choices.
        std::mt19937 rng(unsigned(std::strtoul(argv[2], nullptr, 10)));
        // The imported product codes arrive as one tab-separated argument.
        const QStringList codes = QString::fromUtf8(argv[3]).split(QLatin1Char('\t'));
        DocumentNumbering delivery(store);
        delivery.setClock([] { return kDay; });
        DocumentNumbering purchases(store, DocumentNumbering::Kind::Purchase);
        purchases.setClock([] { return kDay; });
        // Flushed at once, so a parent reading the pipe sees it before it kills the worker.
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            // Out of 20, 7 picks issue a note, 5 change one, 5 copy a purchase and 3 import.
            const unsigned pick = rng() % 20;
            if (pick < 7)
                issueNote(store, delivery, rng);
            else if (pick < 12)
                changeNote(store, rng);
            else if (pick < 17)
                purchase(store, purchases);
            else
                importProducts(store, codes);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // The loop never ends by itself, so this point is reached only after an exception.
    return 3;
}
