/*
 * Hashes and checks passwords with libsodium's crypto_pwhash string format. A stored value that
 * does not start with "$argon2" is treated as plain text and compared exactly.
 */
#include "core/passwords.h"

#include <sodium.h>
#include <stdexcept>

namespace zentavo::passwords {

namespace {
void init()
{
    // sodium_init runs once and its result is kept, so after a failure every hash or verify call
    // throws.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

bool isHash(const QString &stored) { return stored.startsWith(QStringLiteral("$argon2")); }

QString hash(const QString &password)
{
    init();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The result is a self-contained text holding the algorithm, its limits and a random salt, so
    // hashing the same password twice gives different texts. The interactive limits keep a login
    // quick.
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verify(const QString &stored, const QString &password)
{
    // No library call is needed for plain text, which is why init() comes only after this check.
    if (!isHash(stored))
        return stored == password;
    init();
    const QByteArray pw = password.toUtf8();
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

} // namespace zentavo::passwords
