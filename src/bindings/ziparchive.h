#pragma once
// Reads entries of a zip archive (the container of .xlsx workbooks) with zlib.
//
// Not QuaZip: its library exports its own modified copy of minizip's functions, and
// libxlsxwriter calls the system minizip by the same names, so with both loaded the
// workbook writer ends up in QuaZip's copy and crashes.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace zentavo {

class ZipArchive {
public:
    // False when the file is missing, too large (over 256 MB) or has no readable central
    // directory.
    bool open(const QString &path, QString *error);
    // Entry names compare without regard to ASCII case, as workbook part names do.
    bool contains(const QString &name) const;
    // Entry names, lower-cased.
    QStringList names() const { return m_entries.keys(); }
    // The entry's content, at most maxBytes (and never more than 256 MB); false with *error
    // on damage, encryption, an unknown compression method, a size beyond that or a checksum
    // mismatch.
    bool read(const QString &name, qint64 maxBytes, QByteArray *content, QString *error) const;

private:
    struct Entry {
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint64 localHeader = 0;
    };
    QByteArray m_data;
    QHash<QString, Entry> m_entries;
};

} // namespace zentavo
