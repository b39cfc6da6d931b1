/*
 * Encodes a digest by splitting each of its first ten bytes into its high and low four bits, each
 * of which indexes a sixteen-character alphabet.
 */
#include "core/ciphertext.h"

namespace zentavo {

QString DigestToCipherText(const QByteArray &md5Digest) {
    static constexpr char kAlphabet[] = "0123456789>+-*/<";
    if (md5Digest.size() != 16)
        return {};
    QString out;
    out.reserve(20);
    for (int i = 0; i < 10; ++i) {
        const auto b = static_cast<unsigned char>(md5Digest[i]);
        out += QLatin1Char(kAlphabet[b >> 4]);
        out += QLatin1Char(kAlphabet[b & 0x0f]);
    }
    return out;
}

} // namespace zentavo
