#pragma once
#include <QString>

namespace zentavo::passwords {

// A salted Argon2id hash of the password (libsodium's string form).
QString hash(const QString &password);
// Whether stored (a hash, or a plain password from an older file) matches the password.
bool verify(const QString &stored, const QString &password);
// Whether stored is one of our hashes.
bool isHash(const QString &stored);

} // namespace zentavo::passwords
