/*
 * Wraps OpenSSL's EVP calls for Ed25519 with raw keys. Verifying answers a failure with false,
 * while generating and signing throw. The private half of a generated pair goes to SignEd25519 and
 * the public half to VerifyEd25519; no state is shared between calls.
 */
#include "platform/signatures.h"

#include "platform/error.h"

#include <openssl/evp.h>

#include <memory>

namespace dz {

namespace {

// Through these deleters unique_ptr frees the OpenSSL objects on every way out, the throws
// included.
struct PkeyFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Only the pointer is cast, nothing is copied, so the array must outlive its use.
const unsigned char *Bytes(const QByteArray &b) {
  return reinterpret_cast<const unsigned char *>(b.constData());
}

} // namespace

bool VerifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature) {
  // The calls below pass 32 and 64 as fixed lengths, so a shorter array would be read past its end
  // without this test.
  if (publicKey.size() != 32 || signature.size() != 64)
    return false;
  Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey), 32));
  MdCtx ctx(EVP_MD_CTX_new());
  // The digest argument is null because Ed25519 does its own hashing. It also takes the message in
  // one call, not in pieces.
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  // Only 1 means a valid signature; an error can be negative, which a plain truth test would
  // accept.
  return EVP_DigestVerify(ctx.get(), Bytes(signature), 64, Bytes(message), size_t(message.size())) == 1;
}

Ed25519KeyPair GenerateEd25519() {
  EVP_PKEY *raw = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
    throw Error(QStringLiteral("Nie można utworzyć klucza podpisu"));
  // Owned from here on, so the throws below free the key.
  Pkey key(raw);
  Ed25519KeyPair pair;
  size_t len = 32;
  pair.publicKey.resize(32);
  pair.privateKey.resize(32);
  if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                                  &len) != 1 ||
      len != 32)
    throw Error(QStringLiteral("Nie można utworzyć klucza podpisu"));
  // len carries the buffer size in and the written size out, so it is set again before the second
  // call.
  len = 32;
  if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char *>(pair.privateKey.data()),
                                   &len) != 1 ||
      len != 32)
    throw Error(QStringLiteral("Nie można utworzyć klucza podpisu"));
  return pair;
}

QByteArray SignEd25519(const QByteArray &privateKey, const QByteArray &message) {
  if (privateKey.size() != 32)
    throw Error(QStringLiteral("Niepoprawny klucz podpisu"));
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(privateKey), 32));
  MdCtx ctx(EVP_MD_CTX_new());
  QByteArray signature(64, '\0');
  size_t len = 64;
  if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &len, Bytes(message),
                     size_t(message.size())) != 1 ||
      len != 64)
    throw Error(QStringLiteral("Nie można podpisać danych"));
  return signature;
}

} // namespace dz
