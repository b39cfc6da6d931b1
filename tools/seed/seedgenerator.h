#pragma once
// Fills a data folder with a realistic photo-lab database of a chosen size: a customer tree,
// a product catalogue, standing delivery lists, years of delivery notes and of purchase notes
// with the stock they posted, and stock limits on part of the catalogue. Used for
// measurements and for trying the program on a database of real-world size.

#include <QDate>
#include <QString>
#include <cstdint>

namespace zentavo {

struct SeedSize {
    int customers = 0;
    int products = 0;
    int listLines = 0; // standing delivery-list lines (cust_sp) over all customers
    int notes = 0;
    int noteLines = 0; // shdsp lines over all notes
    int purchaseNotes = 0; // purm heads; about one in ten corrects an earlier posted note
    int purchaseLines = 0; // purd lines over all purchase notes
    int buyers = 0;    // buyer units of the invoices
    int invoices = 0;  // VAT invoices, 1 to 12 lines each

    static SeedSize small();
    static SeedSize large();
    // "small" or "large"; false for any other name.
    static bool byName(const QString &name, SeedSize *out);
};

struct SeedOptions {
    SeedSize size = SeedSize::large();
    quint64 seed = 1;
    // The notes span `years` years up to and including lastDay; a fixed default keeps the
    // content independent of the day the generator runs.
    QDate lastDay = QDate(2025, 12, 31);
    int years = 3;
};

struct SeedResult {
    qint64 customers = 0;
    qint64 products = 0;
    qint64 listLines = 0;
    qint64 notes = 0;
    qint64 noteLines = 0;
    qint64 purchaseNotes = 0;
    qint64 purchaseLines = 0;
    qint64 buyers = 0;
    qint64 invoices = 0;
    qint64 invoiceLines = 0;
    double seconds = 0;
};

class SeedGenerator {
public:
    explicit SeedGenerator(const SeedOptions &options);

    // Empty when the options can be generated, else the reason in a sentence.
    QString check() const;

    // Creates folder/trfp.db through DataStore and fills it. Refuses (throws DbError) when the
    // folder already holds a database, unless replace is set, in which case it is deleted first.
    SeedResult fill(const QString &folder, bool replace = false);

private:
    SeedOptions m_options;
};

} // namespace zentavo
