#pragma once
// The cipher text printed on an invoice's cipher lines.

#include <QByteArray>
#include <QString>

namespace zentavo {

// The first ten bytes of a 16-byte MD5 digest as 20 characters, high four bits first, each
// from the alphabet "0123456789>+-*/<"; the last six bytes are not used. A digest of another
// length gives an empty text.
QString DigestToCipherText(const QByteArray &md5Digest);

} // namespace zentavo
