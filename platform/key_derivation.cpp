#include "platform/key_derivation.h"

#include "platform/error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace dz {

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length) {
  QByteArray out(length, '\0');
  if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                        reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                        iterations, EVP_sha256(), length, reinterpret_cast<unsigned char *>(out.data())) != 1)
    throw Error(QStringLiteral("Błąd wyznaczania skrótu hasła"));
  return out;
}

QByteArray RandomBytes(int count) {
  QByteArray out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
    throw Error(QStringLiteral("Błąd generatora liczb losowych"));
  return out;
}

bool EqualConstantTime(const QByteArray &a, const QByteArray &b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace dz
