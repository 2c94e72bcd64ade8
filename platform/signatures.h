// Ed25519 signatures through OpenSSL: the check of the maker's signature on downloaded program
// files, and the making of keys and signatures (the maker's signing and the tests).
#pragma once

#include <QByteArray>

namespace dz {

struct Ed25519KeyPair {
  QByteArray publicKey;  // 32 bytes
  QByteArray privateKey; // 32 bytes
};

// Whether signature (64 bytes) is the signature of message under publicKey (32 bytes). Keys or
// signatures of a wrong length give false.
bool VerifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);
// A new key pair; raises dz::Error when OpenSSL cannot make one.
Ed25519KeyPair GenerateEd25519();
// The 64-byte signature of message; raises dz::Error for a wrong key.
QByteArray SignEd25519(const QByteArray &privateKey, const QByteArray &message);

} // namespace dz
