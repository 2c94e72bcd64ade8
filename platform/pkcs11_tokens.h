// The PKCS#11 tokens of a signing module (through libp11): the slots holding a token, the
// certificates of each token, a session on one slot, login with the PIN and the private key handed
// to OpenSSL. Failures raise dz::Error with a Polish text chosen by the module's return code.
#pragma once

#include "platform/error.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace dz {

// The module a new user's settings name: the system's PKCS#11 proxy, which reaches every
// installed token module.
QString DefaultSigningModule();

struct TokenCertificate {
  int slot = -1;  // among the module's slots
  int index = -1; // among the certificates of the slot's token
  QString tokenLabel;
  QString subjectCommonName, subjectOrganisation, issuerCommonName, issuerOrganisation;
  QDateTime validFrom, validTo; // UTC
  QString Text() const { return subjectCommonName + QStringLiteral(" (") + tokenLabel + QStringLiteral(")"); }
};

// The Polish text of a PKCS#11 return code (wrong PIN, PIN locked, no token; else "Błąd: " + its name).
QString Pkcs11ErrorText(unsigned long rv);

class Pkcs11Module {
public:
  // Loads the module file.
  explicit Pkcs11Module(const QString &file);
  ~Pkcs11Module();
  Pkcs11Module(const Pkcs11Module &) = delete;
  Pkcs11Module &operator=(const Pkcs11Module &) = delete;

  // The certificates of every token, slot by slot, at most `limit`.
  std::vector<TokenCertificate> Certificates(int limit);
  // The session: on one slot at a time.
  void OpenSession(int slot);
  void CloseSession();
  int SessionSlot() const { return sessionSlot_; }
  // Logs the session's token in as its user.
  void Login(const QByteArray &pin);
  void Logout();
  // The certificate and its private key (after Login); owned by the module. Null key: none.
  X509 *Certificate(const TokenCertificate &item);
  EVP_PKEY *PrivateKey(const TokenCertificate &item);

private:
  struct Private;
  std::unique_ptr<Private> d;
  int sessionSlot_ = -1;
};

} // namespace dz
