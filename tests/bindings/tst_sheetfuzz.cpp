// Damaged workbooks: every mutation of the fixtures must end in a sheet or a clear failure,
// never a crash or a hang. Fixed seed, fixed number of rounds; files that once broke a
// reader are kept in fixtures/sheets/crashers and replayed.

#include "bindings/spreadsheetexchange.h"
#include "bindings/ziparchive.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <zlib.h>

using namespace zentavo;

namespace {

// Every import asks for these two headings. A mutated file may well fail with HeadingMissing,
// which still counts as a clean failure.
const QStringList kHeadings = {QStringLiteral("商品编号"), QStringLiteral("客户")};

// An unreadable fixture yields an empty array, which the caller rejects.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Applies one to six random edits to data. The loop stops early once an edit leaves data empty,
// since every position is drawn from its size.
void mutate(QByteArray &data, QRandomGenerator &rng)
{
    static const char interesting[] = {0, '\xff', '\x7f', '\x80', '<', '>', '"', '9', '-', '&'};
    const int rounds = 1 + int(rng.bounded(6));
    for (int i = 0; i < rounds && !data.isEmpty(); ++i) {
        // The position lies in [0, size), so data[at] is in range while data is not empty.
        const qsizetype at = qsizetype(rng.bounded(quint32(data.size())));
        // The span is 1 to 64 bytes, cut short at the end of data so that every edit stays inside
        // it.
        const qsizetype span = qMin<qsizetype>(data.size() - at, 1 + rng.bounded(64));
        switch (rng.bounded(7)) {
        case 0:
            // Flips one of the byte's eight bits.
            data[at] = char(data[at] ^ char(1 << rng.bounded(8)));
            break;
        case 1:
            // Replaces the byte with one drawn from the fixed list above.
            data[at] = interesting[rng.bounded(quint32(sizeof interesting))];
            break;
        case 2:
            data.remove(at, span);
            break;
        case 3:
            // Duplicates the span right where it starts.
            data.insert(at, data.mid(at, span));
            break;
        case 4:
            // Cuts off everything from at onward; with at 0 the data becomes empty and the loop
            // ends.
            data.truncate(at);
            break;
        case 5: {
            // Large numbers where numbers were: cell references, string indices, sizes.
            const QByteArray big = QByteArray::number(rng.bounded(2) ? 4294967295u : 99999999u);
            // Replaces up to four bytes with an 8- or 10-digit decimal string, so the data usually
            // grows.
            data.replace(at, qMin<qsizetype>(span, 4), big);
            break;
        }
        default:
            // The seventh kind of edit: the span is overwritten with random bytes.
            for (qsizetype k = 0; k < span; ++k)
                data[at + k] = char(rng.bounded(256));
        }
    }
}

// A zip of stored entries, so that mutated parts reach the XML reader with good checksums.
QByteArray storedZip(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    // Entries are written uncompressed (method 0), so a mutated part reaches the reader byte for
    // byte, and its CRC, computed here, matches.
    QByteArray out, directory;
    // Appends the low 16 bits of v, least significant byte first.
    auto le16 = [](QByteArray &b, quint32 v) {
        b.append(char(v & 0xff)).append(char(v >> 8 & 0xff));
    };
    auto le32 = [&](QByteArray &b, quint32 v) {
        le16(b, v & 0xffff);
        le16(b, v >> 16);
    };
    for (const auto &[name, content] : entries) {
        const quint32 crc = quint32(
            crc32(0, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size())));
        // The offset where this entry's local header starts; the central directory records it so a
        // reader can find the entry.
        const quint32 offset = quint32(out.size());
        // Local file header: signature, version 2.0, flag bit 11 for UTF-8 names, stored method,
        // zero time and date, CRC, then equal compressed and uncompressed sizes because nothing is
        // compressed, the name length and no extra field.
        le32(out, 0x04034b50);
        le16(out, 20);
        le16(out, 0x0800);
        le16(out, 0);
        le32(out, 0);
        le32(out, crc);
        le32(out, quint32(content.size()));
        le32(out, quint32(content.size()));
        le16(out, quint32(name.size()));
        le16(out, 0);
        out += name;
        out += content;
        // Central directory entry repeating the header's fields, with zero comment length, disk
        // number and attributes, followed by the local header's offset.
        le32(directory, 0x02014b50);
        le16(directory, 20);
        le16(directory, 20);
        le16(directory, 0x0800);
        le16(directory, 0);
        le32(directory, 0);
        le32(directory, crc);
        le32(directory, quint32(content.size()));
        le32(directory, quint32(content.size()));
        le16(directory, quint32(name.size()));
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le32(directory, 0);
        le32(directory, offset);
        directory += name;
    }
    // The directory follows all entries. The end record gives the entry count twice, the
    // directory's size and offset, and no comment.
    const quint32 cdOffset = quint32(out.size());
    out += directory;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    le16(out, quint32(entries.size()));
    le16(out, quint32(entries.size()));
    le32(out, quint32(directory.size()));
    le32(out, cdOffset);
    le16(out, 0);
    return out;
}

// Any outcome passes if it is consistent. A success must carry SheetError::None and rows exactly
// as wide as the headings; a failure must carry an error.
void checkImport(const QString &path)
{
    const SheetResult r = SpreadsheetExchange::ImportSheet(path, kHeadings);
    // ZENTAVO_FUZZ_KEEP=folder collects the inputs that broke a reader's process.
    const QString keep = qEnvironmentVariable("ZENTAVO_FUZZ_KEEP");
    // Only failures whose detail is exactly this text are copied.
    if (!keep.isEmpty() && r.detail == QLatin1String("the workbook reader failed")) {
        static int kept = 0;
        // %2 is left open here and filled with the input's file name below, giving names such as
        // crash-3-产品资料.xls. The counter runs across the whole test run, so names never repeat.
        const QString name = QStringLiteral("crash-%1-%2").arg(++kept);
        QFile::copy(path, QDir(keep).filePath(name.arg(QFileInfo(path).fileName())));
    }
    // The result converts to true when a sheet was read.
    if (r) {
        QCOMPARE(r.error, SheetError::None);
        for (const QStringList &row : r.sheet->rows)
            QCOMPARE(row.size(), r.sheet->headings.size());
    } else {
        QVERIFY(r.error != SheetError::None);
    }
}

// ZENTAVO_FUZZ_ROUNDS overrides the round count; an unset, zero or negative value means 120.
int rounds()
{
    const int n = qEnvironmentVariableIntValue("ZENTAVO_FUZZ_ROUNDS");
    return n > 0 ? n : 120;
}

} // namespace

class TestSheetFuzz : public QObject {
    Q_OBJECT
private slots:
    void mutatedFilesFailCleanly_data()
    {
        QTest::addColumn<QString>("fixture");
        // Six fixtures cover both workbook formats and both text encodings.
        for (const char *f : {"产品资料.xls", "日期.xls", "产品资料.xlsx", "shared/购货单位.xlsx",
                              "产品资料.csv", "gbk/产品资料.csv"})
            QTest::newRow(f) << QString::fromUtf8(f);
    }
    void mutatedFilesFailCleanly()
    {
        QFETCH(QString, fixture);
        const QByteArray original = readFile(test::fixture(QStringLiteral("sheets/") + fixture));
        QVERIFY(!original.isEmpty());
        QTemporaryDir dir;
        // The mutated copy keeps the fixture's file name, since the sheet looked up is the one
        // named after the file.
        const QString path = dir.filePath(QFileInfo(fixture).fileName());
        // The fixed seed repeats the same mutations on every run, and each round starts again from
        // the unmutated original.
        QRandomGenerator rng(20261212);
        for (int i = 0; i < rounds(); ++i) {
            QByteArray data = original;
            mutate(data, rng);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(data);
            f.close();
            checkImport(path);
            // A failed comparison inside checkImport returns only from checkImport. The loop
            // therefore checks for failure itself, keeps that round's input and stops.
            if (QTest::currentTestFailed()) {
                QFile::copy(path, dir.filePath(QStringLiteral("failed-%1").arg(i)));
                // Keeps the folder after dir is destroyed, so the failing input can be inspected.
                dir.setAutoRemove(false);
                qWarning() << "failing input kept in" << dir.path();
                return;
            }
        }
    }

    void mutatedWorkbookPartsFailCleanly_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("openpyxl") << QStringLiteral("产品资料.xlsx");
        QTest::newRow("shared strings") << QStringLiteral("shared/购货单位.xlsx");
    }
    void mutatedWorkbookPartsFailCleanly()
    {
        QFETCH(QString, fixture);
        ZipArchive zip;
        QString error;
        QVERIFY(zip.open(test::fixture(QStringLiteral("sheets/") + fixture), &error));
        QList<std::pair<QByteArray, QByteArray>> parts;
        // Parts are sorted by name so that each round's mutation does not depend on the archive's
        // entry order.
        QStringList names = zip.names();
        names.sort();
        for (const QString &name : std::as_const(names)) {
            QByteArray content;
            // Each part is read up to 1 MiB (1 << 20 bytes).
            QVERIFY(zip.read(name, 1 << 20, &content, &error));
            parts.append({name.toUtf8(), content});
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QFileInfo(fixture).fileName());
        // A seed of its own, fixed so that runs can be repeated.
        QRandomGenerator rng(1212);
        for (int i = 0; i < rounds(); ++i) {
            // One part is mutated per round; the others stay as they are in the fixture.
            auto mutated = parts;
            // Mostly the parts the reader parses; now and then any part.
            qsizetype which = qsizetype(rng.bounded(quint32(mutated.size())));
            // Up to three redraws aim for parts under xl/; after that the last draw is used
            // whatever it is.
            for (int tries = 0; tries < 3 && !mutated[which].first.startsWith("xl/"); ++tries)
                which = qsizetype(rng.bounded(quint32(mutated.size())));
            mutate(mutated[which].second, rng);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Repacked as stored entries with fresh CRCs, so the damage is not caught by a zip
            // checksum and reaches the XML parsing.
            f.write(storedZip(mutated));
            f.close();
            checkImport(path);
            if (QTest::currentTestFailed()) {
                QFile::copy(path, dir.filePath(QStringLiteral("failed-%1").arg(i)));
                dir.setAutoRemove(false);
                qWarning() << "failing input kept in" << dir.path();
                return;
            }
        }
    }

    void libraryOverrunStaysInTheReadingProcess()
    {
        // Found by fuzzing: on this damaged workbook the .xls library reads far past a buffer
        // of its own. The reading process may die of it or read garbage; the program goes on
        // either way, and a sheet it gets is still a whole one.
        const SheetResult r = SpreadsheetExchange::ImportSheet(
            test::fixture(QStringLiteral("sheets/overrun/产品资料.xls")), kHeadings);
        // A failure here must be Damaged or HeadingMissing; any other error fails the test.
        if (!r) {
            QVERIFY(r.error == SheetError::Damaged || r.error == SheetError::HeadingMissing);
            return;
        }
        for (const QStringList &row : r.sheet->rows)
            QCOMPARE(row.size(), r.sheet->headings.size());
    }

    void keptCrashersFailCleanly()
    {
        // Each of these once took the reading process down with it.
        const QDir crashers(test::fixture(QStringLiteral("sheets/crashers")));
        const auto files = crashers.entryInfoList(QDir::Files);
        // An empty folder would let the loop pass without checking anything.
        QVERIFY(!files.isEmpty());
        for (const QFileInfo &f : files) {
            const SheetResult r = SpreadsheetExchange::ImportSheet(f.absoluteFilePath(), kHeadings);
            // Each kept crasher must be refused, and as Damaged.
            QVERIFY(!r);
            QCOMPARE(r.error, SheetError::Damaged);
        }
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestSheetFuzz)
#include "tst_sheetfuzz.moc"
