// zentavo-seed: fills a data folder with a generated photo-lab database.
//   zentavo-seed [--size small|large] [--customers N] [--products N] [--list-lines N]
//                [--notes N] [--note-lines N] [--purchase-notes N] [--purchase-lines N]
//                [--buyers N] [--invoices N] [--seed N] [--last-day yyyy-MM-dd] [--years N]
//                [--replace] folder

#include "data/dberror.h"
#include "seedgenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace zentavo;

namespace {

// A missing option leaves *out untouched, so the preset value stays. A value that is not a whole
// number, or is negative, prints a message and returns false.
bool readCount(const QCommandLineParser &p, const QString &name, int *out)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < 0) {
        std::fprintf(stderr, "--%s wants a whole number >= 0\n", qPrintable(name));
        return false;
    }
    *out = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentavo-seed"));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Fills a data folder with a generated photo-lab database."));
    p.addHelpOption();
    p.addOptions({
        {"size", "Preset size: small or large (default).", "name", "large"},
        {"customers", "Number of customers.", "n"},
        {"products", "Number of catalogue products.", "n"},
        {"list-lines", "Delivery-list lines over all customers.", "n"},
        {"notes", "Number of delivery notes.", "n"},
        {"note-lines", "Note lines over all notes.", "n"},
        {"purchase-notes", "Number of purchase notes.", "n"},
        {"purchase-lines", "Purchase note lines over all purchase notes.", "n"},
        {"buyers", "Buyer units of the invoices.", "n"},
        {"invoices", "VAT invoices (1 to 12 lines each).", "n"},
        {"seed", "Random seed; the same seed gives the same database.", "n", "1"},
        {"last-day", "Day of the newest notes (yyyy-MM-dd).", "date", "2025-12-31"},
        {"years", "Years of notes up to the last day.", "n", "3"},
        {"replace", "Replace a database already in the folder."},
    });
    p.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The data folder."));
    p.process(app);

    // Usage errors exit with 2, and database errors with 1.
    if (p.positionalArguments().size() != 1) {
        std::fprintf(stderr, "Give one data folder.\n");
        return 2;
    }
    SeedOptions o;
    // The preset is applied first, and any count given on the command line then overwrites its
    // field. For example, --size small --notes 50 gives the small preset with 50 notes.
    if (!SeedSize::byName(p.value("size"), &o.size)) {
        std::fprintf(stderr, "--size is small or large\n");
        return 2;
    }
    // The chain stops at the first bad option, so only one message is printed. --years goes into
    // the options rather than the size.
    if (!readCount(p, "customers", &o.size.customers) ||
        !readCount(p, "products", &o.size.products) ||
        !readCount(p, "list-lines", &o.size.listLines) || !readCount(p, "notes", &o.size.notes) ||
        !readCount(p, "note-lines", &o.size.noteLines) ||
        !readCount(p, "purchase-notes", &o.size.purchaseNotes) ||
        !readCount(p, "purchase-lines", &o.size.purchaseLines) || !readCount(p, "years", &o.years) ||
        !readCount(p, "buyers", &o.size.buyers) || !readCount(p, "invoices", &o.size.invoices))
        return 2;
    bool ok = false;
    o.seed = p.value("seed").toULongLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "--seed wants a whole number\n");
        return 2;
    }
    // A date that does not parse leaves lastDay invalid, and check() reports it below.
    o.lastDay = QDate::fromString(p.value("last-day"), Qt::ISODate);

    SeedGenerator g(o);
    // Running the checks before touching the folder means bad options never create or delete a
    // database.
    const QString problem = g.check();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
    const QString folder = p.positionalArguments().constFirst();
    try {
        // Without --replace an existing database makes fill throw DbError, which is reported below
        // with exit code 1.
        const SeedResult r = g.fill(folder, p.isSet("replace"));
        std::printf("%s: %lld customers, %lld products, %lld list lines, %lld notes, "
                    "%lld note lines, %lld purchase notes, %lld purchase lines in %.1f s\n",
                    qPrintable(folder), r.customers, r.products, r.listLines, r.notes, r.noteLines,
                    r.purchaseNotes, r.purchaseLines, r.seconds);
        std::printf("%lld buyer units, %lld invoices, %lld invoice lines\n", r.buyers,
                    r.invoices, r.invoiceLines);
    } catch (const DbError &e) {
        // The second line is the failing SQL, or the file path when the folder already holds a
        // database.
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), qPrintable(e.sql()));
        return 1;
    }
    return 0;
}
