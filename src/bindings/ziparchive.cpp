/*
 * Parses a zip archive held wholly in memory. open reads the file and finds the
 * end-of-central-directory record, switching to the zip64 record when 32-bit fields are saturated.
 * It then indexes each entry under its lowercased name. read looks an entry up, checks its local
 * header and bounds, copies stored data or inflates deflated data in one zlib call, and checks the
 * CRC-32 before handing the bytes back. Offsets and lengths taken from the file are checked with
 * fits before use.
 */
#include "bindings/ziparchive.h"

#include <QFile>

#include <zlib.h>

namespace zentavo {

namespace {

// The whole file is copied into memory, so this bounds that copy. Staying below 4 GiB also keeps
// every size within zlib's 32-bit counts.
constexpr qint64 kMaxArchiveBytes = 256LL * 1024 * 1024;
static_assert(kMaxArchiveBytes < (1LL << 32));
// What one entry may inflate to, whatever the caller allows: far more than a sheet of a
// million cells needs, and a bound on what a small hostile archive can make us hold.
constexpr qint64 kMaxEntryBytes = 256LL * 1024 * 1024;

// Zip stores integers little-endian. These readers do no bounds checks of their own, so callers
// check the range first.
quint16 u16(const QByteArray &d, qint64 at)
{
    return quint16(uchar(d[at])) | quint16(uchar(d[at + 1])) << 8;
}

quint32 u32(const QByteArray &d, qint64 at)
{
    return quint32(u16(d, at)) | quint32(u16(d, at + 2)) << 16;
}

quint64 u64(const QByteArray &d, qint64 at)
{
    return quint64(u32(d, at)) | quint64(u32(d, at + 4)) << 32;
}

// True when the span [at, at + length) lies inside d, tested without a sum that could overflow:
// with size 100, at 90 and length 20 it fails, since 20 > 100 - 90.
bool fits(const QByteArray &d, quint64 at, quint64 length)
{
    return at <= quint64(d.size()) && length <= quint64(d.size()) - at;
}

} // namespace

bool ZipArchive::open(const QString &path, QString *error)
{
    // Cleared first, so a failed open leaves no entries from an earlier archive.
    m_data.clear();
    m_entries.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > kMaxArchiveBytes) {
        *error = QStringLiteral("archive too large");
        return false;
    }
    m_data = file.readAll();
    const QByteArray &d = m_data;

    // End of central directory: 22 bytes plus a comment of up to 65535 bytes at the end.
    qint64 eocd = -1;
    // Scans backward from the last spot where the 22-byte record fits, through at most 65535
    // comment bytes. It takes the signature found nearest the end, and a file under 22 bytes never
    // enters the loop.
    for (qint64 at = d.size() - 22; at >= 0 && at >= d.size() - 22 - 65535; --at) {
        if (u32(d, at) == 0x06054b50) {
            eocd = at;
            break;
        }
    }
    if (eocd < 0) {
        *error = QStringLiteral("no central directory");
        return false;
    }
    quint64 count = u16(d, eocd + 10);
    quint64 cdSize = u32(d, eocd + 12);
    quint64 cdOffset = u32(d, eocd + 16);
    // Saturated counts mark values moved to the zip64 record. Its locator sits 20 bytes before
    // this record and holds the record's offset at +8.
    if ((count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) && eocd >= 20 &&
        u32(d, eocd - 20) == 0x07064b50) {
        const quint64 record = u64(d, eocd - 20 + 8);
        if (!fits(d, record, 56) || u32(d, qint64(record)) != 0x06064b50) {
            *error = QStringLiteral("bad zip64 directory");
            return false;
        }
        count = u64(d, qint64(record) + 32);
        cdSize = u64(d, qint64(record) + 40);
        cdOffset = u64(d, qint64(record) + 48);
    }
    // A central directory entry takes at least 46 bytes, so a count above cdSize / 46 cannot fit.
    // This stops a forged count from driving the loop.
    if (!fits(d, cdOffset, cdSize) || count > cdSize / 46) {
        *error = QStringLiteral("central directory out of bounds");
        return false;
    }

    quint64 at = cdOffset;
    for (quint64 i = 0; i < count; ++i) {
        if (!fits(d, at, 46) || u32(d, qint64(at)) != 0x02014b50) {
            *error = QStringLiteral("bad central directory entry");
            return false;
        }
        const qint64 p = qint64(at);
        Entry e;
        e.flags = u16(d, p + 8);
        e.method = u16(d, p + 10);
        e.crc = u32(d, p + 16);
        e.compressedSize = u32(d, p + 20);
        e.size = u32(d, p + 24);
        const quint16 nameLength = u16(d, p + 28);
        const quint16 extraLength = u16(d, p + 30);
        const quint16 commentLength = u16(d, p + 32);
        e.localHeader = u32(d, p + 42);
        if (!fits(d, at + 46, quint64(nameLength) + extraLength + commentLength)) {
            *error = QStringLiteral("central directory entry out of bounds");
            return false;
        }
        // Sizes and offset too large for 32 bits continue in the zip64 extra field.
        qint64 x = p + 46 + nameLength;
        const qint64 extraEnd = x + extraLength;
        // Walks the extra field's id and length blocks. Block 0x0001 holds, in order, only those
        // of size, compressed size and local header offset whose 32-bit fields are saturated.
        while (x + 4 <= extraEnd) {
            const quint16 id = u16(d, x), length = u16(d, x + 2);
            qint64 f = x + 4;
            if (f + length > extraEnd)
                break;
            if (id == 0x0001) {
                auto take = [&](quint64 &field, quint64 marker) {
                    if (field == marker && f + 8 <= x + 4 + length) {
                        field = u64(d, f);
                        f += 8;
                    }
                };
                take(e.size, 0xFFFFFFFF);
                take(e.compressedSize, 0xFFFFFFFF);
                take(e.localHeader, 0xFFFFFFFF);
            }
            x += 4 + length;
        }
        // Names are lowercased for lookup that ignores case, and for a duplicate name the first
        // entry wins.
        const QString name = QString::fromUtf8(d.constData() + p + 46, nameLength).toLower();
        if (!m_entries.contains(name))
            m_entries.insert(name, e);
        at += 46 + quint64(nameLength) + extraLength + commentLength;
    }
    return true;
}

bool ZipArchive::contains(const QString &name) const
{
    return m_entries.contains(name.toLower());
}

bool ZipArchive::read(const QString &name, qint64 maxBytes, QByteArray *content,
                      QString *error) const
{
    const auto it = m_entries.constFind(name.toLower());
    if (it == m_entries.cend()) {
        *error = QStringLiteral("no entry ") + name;
        return false;
    }
    const Entry &e = *it;
    const QByteArray &d = m_data;
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (e.flags & 0x0001) {
        *error = QStringLiteral("entry is encrypted");
        return false;
    }
    // Deflate shrinks by at most about 1:1032; a larger claim is a lie, caught before the
    // buffer for it is allocated.
    if (e.size > quint64(qMin(maxBytes, kMaxEntryBytes)) || e.size / 1040 > e.compressedSize + 1) {
        *error = QStringLiteral("entry too large");
        return false;
    }
    if (!fits(d, e.localHeader, 30) || u32(d, qint64(e.localHeader)) != 0x04034b50) {
        *error = QStringLiteral("bad local header");
        return false;
    }
    // Data starts after the 30-byte local header plus the local name and extra lengths, which may
    // differ from the central directory's.
    const quint64 start = e.localHeader + 30 + u16(d, qint64(e.localHeader) + 26) +
                          u16(d, qint64(e.localHeader) + 28);
    if (!fits(d, start, e.compressedSize)) {
        *error = QStringLiteral("entry data out of bounds");
        return false;
    }
    const char *source = d.constData() + start;

    QByteArray out;
    if (e.method == 0) {
        // A stored entry is copied as is, so its two sizes must agree.
        if (e.compressedSize != e.size) {
            *error = QStringLiteral("stored entry with two sizes");
            return false;
        }
        out = QByteArray(source, qsizetype(e.size));
    } else if (e.method == 8) {
        // Both sizes are bounded well below 4 GiB (archive and entry limits), so one call
        // inflates the whole entry.
        out.resize(qsizetype(e.size));
        // An empty entry still needs an output pointer with one byte of room; completion then
        // requires that nothing was written into it.
        char spare = 0;
        z_stream z = {};
        // Negative window bits select raw deflate without a zlib header, which is how zip stores
        // deflated data.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            *error = QStringLiteral("inflate unavailable");
            return false;
        }
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(source));
        z.avail_in = uInt(e.compressedSize);
        z.next_out = reinterpret_cast<Bytef *>(e.size ? out.data() : &spare);
        z.avail_out = uInt(e.size ? e.size : 1);
        const int rc = inflate(&z, Z_FINISH);
        // The stream must reach its end with exactly the declared size. Output beyond it has no
        // room, so inflate stops before Z_STREAM_END.
        const bool complete = rc == Z_STREAM_END && z.total_out == e.size;
        inflateEnd(&z);
        if (!complete) {
            *error = QStringLiteral("entry does not inflate to its size");
            return false;
        }
    } else {
        *error = QStringLiteral("compression method %1").arg(e.method);
        return false;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    // The checksum runs in chunks of at most 1 GiB because crc32 takes a 32-bit length.
    for (qsizetype done = 0; done < out.size();) {
        const uInt n = uInt(qMin<qsizetype>(out.size() - done, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(out.constData() + done), n);
        done += n;
    }
    if (crc != e.crc) {
        *error = QStringLiteral("checksum mismatch");
        return false;
    }
    *content = std::move(out);
    return true;
}

} // namespace zentavo
