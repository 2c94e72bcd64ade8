// Password verifiers: salted PBKDF2 (HMAC-SHA-256) through OpenSSL, and random bytes for salts.
#pragma once

#include <QByteArray>

namespace dz {

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);
// Bytes from the system's cryptographic generator; raises dz::Error when it fails.
QByteArray RandomBytes(int count);
// Comparison whose time does not depend on where the two differ.
bool EqualConstantTime(const QByteArray &a, const QByteArray &b);

} // namespace dz
