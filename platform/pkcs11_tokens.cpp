/*
 * Gives access to the certificates and keys on PKCS#11 tokens through libp11. The constructor
 * loads the module and takes the list of slots once; the other methods work on that list, using
 * the slot and certificate positions that Certificates() stores in each result. To sign, a caller
 * opens a session on a slot, logs in, and then asks for the private key. Failures are read from
 * OpenSSL's error queue, which is why several methods empty it even when they raise nothing.
 */
#include "platform/pkcs11_tokens.h"

#include <QFile>
#include <libp11.h>
#include <openssl/err.h>
#include <openssl/x509.h>

namespace dz {

namespace {

// Takes the first entry of the given kind in the name, converted to UTF-8 from whatever string
// type the certificate uses; a missing or unconvertible entry gives an empty text.
QString NameEntry(const X509_NAME *name, int nid) {
  const int at = X509_NAME_get_index_by_NID(name, nid, -1);
  if (at < 0)
    return {};
  const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
  unsigned char *utf8 = nullptr;
  const int n = ASN1_STRING_to_UTF8(&utf8, data);
  if (n < 0)
    return {};
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), n);
  OPENSSL_free(utf8);
  return text;
}

// A missing or malformed time gives an invalid QDateTime. The null check matters because
// ASN1_TIME_to_tm would take null to mean the current time. Years count from 1900 and months from
// 0: tm_year 99 with tm_mon 11 is December 1999.
QDateTime Time(const ASN1_TIME *t) {
  struct tm tm = {};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1)
    return {};
  return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                   QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

// The return code of the module behind libp11's last failure (0: none known).
unsigned long LastCode() {
  // Reads the queue to its end, keeping the last code that came from the module and dropping
  // errors of other libraries. This also empties the queue, so an old code cannot be taken for the
  // cause of a later failure.
  unsigned long code = 0, e;
  while ((e = ERR_get_error()) != 0)
    if (ERR_GET_LIB(e) == ERR_get_CKR_code())
      code = ERR_GET_REASON(e);
  return code;
}

// The module's own code decides the text; `what` is used when the queue holds none.
[[noreturn]] void Fail(const QString &what) {
  const unsigned long code = LastCode();
  throw Error(code != 0 ? Pkcs11ErrorText(code) : what);
}

} // namespace

// The path follows the architecture the program is built for; whether the file exists shows when
// the module is loaded.
QString DefaultSigningModule() {
#if defined(__x86_64__)
  return QStringLiteral("/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so");
#elif defined(__aarch64__)
  return QStringLiteral("/usr/lib/aarch64-linux-gnu/p11-kit-proxy.so");
#else
  return QStringLiteral("/usr/lib/p11-kit-proxy.so");
#endif
}

QString Pkcs11ErrorText(unsigned long rv) {
  switch (rv) {
  case 0xA0: // CKR_PIN_INCORRECT
    return QStringLiteral("Nieprawidłowy PIN");
  case 0xA4: // CKR_PIN_LOCKED
    return QStringLiteral("PIN jest zablokowany");
  case 0xE0: // CKR_TOKEN_NOT_PRESENT
  case 0x32: // CKR_DEVICE_REMOVED
    return QStringLiteral("Brak karty z certyfikatem w czytniku");
  }
  // Codes without a sentence of their own are shown by name; one missing from this table too is
  // shown as a hexadecimal number of at least eight digits.
  static const struct {
    unsigned long rv;
    const char *name;
  } names[] = {{0x05, "CKR_GENERAL_ERROR"},
               {0x06, "CKR_FUNCTION_FAILED"},
               {0x30, "CKR_DEVICE_ERROR"},
               {0x31, "CKR_DEVICE_MEMORY"},
               {0xA1, "CKR_PIN_INVALID"},
               {0xA2, "CKR_PIN_LEN_RANGE"},
               {0xA3, "CKR_PIN_EXPIRED"},
               {0xB3, "CKR_SESSION_HANDLE_INVALID"},
               {0x100, "CKR_USER_ALREADY_LOGGED_IN"},
               {0x101, "CKR_USER_NOT_LOGGED_IN"},
               {0x190, "CKR_CRYPTOKI_NOT_INITIALIZED"}};
  for (const auto &n : names)
    if (n.rv == rv)
      return QStringLiteral("Błąd: ") + QString::fromLatin1(n.name);
  return QStringLiteral("Błąd: CKR_0x%1")
      .arg(rv, 8, 16, QLatin1Char('0'))
      .toUpper()
      .replace("CKR_0X", "CKR_0x");
}

// Owns the libp11 context and the slot array. Pointers to slots, tokens and certificates lead into
// libp11's memory and end with them.
struct Pkcs11Module::Private {
  PKCS11_CTX *ctx = nullptr;
  PKCS11_SLOT *slotList = nullptr;
  unsigned int slotCount = 0;
  bool loaded = false;
  // Checks the position and that a token is present. The -1 that stands for no session fails here
  // too, so Login without OpenSession raises this error.
  PKCS11_SLOT *Slot(int index) const {
    if (index < 0 || unsigned(index) >= slotCount || slotList[index].token == nullptr)
      throw Error(QStringLiteral("Brak karty z certyfikatem w czytniku"));
    return &slotList[index];
  }
  // Asks libp11 for the token's list again and checks the position against it, since the item may
  // come from an earlier call of Certificates().
  PKCS11_CERT *Cert(const TokenCertificate &item) const {
    PKCS11_CERT *certs = nullptr;
    unsigned int n = 0;
    if (PKCS11_enumerate_certs(Slot(item.slot)->token, &certs, &n) != 0)
      Fail(QStringLiteral("Nie można odczytać certyfikatów z karty"));
    if (item.index < 0 || unsigned(item.index) >= n)
      throw Error(QStringLiteral("Brak certyfikatu na karcie"));
    return &certs[item.index];
  }
};

// The destructor does not run when a constructor throws, so each failure below releases by itself
// what was set up before it.
Pkcs11Module::Pkcs11Module(const QString &file) : d(std::make_unique<Private>()) {
  d->ctx = PKCS11_CTX_new();
  if (d->ctx == nullptr)
    throw Error(QStringLiteral("Nie można uruchomić obsługi kart e-podpisu"));
  if (PKCS11_CTX_load(d->ctx, QFile::encodeName(file).constData()) != 0) {
    // Called just to empty the queue; the text below names the file instead of a code.
    LastCode();
    PKCS11_CTX_free(d->ctx);
    d->ctx = nullptr;
    throw Error(QStringLiteral("Nie można załadować sterownika karty e-podpisu: ") + file);
  }
  d->loaded = true;
  if (PKCS11_enumerate_slots(d->ctx, &d->slotList, &d->slotCount) != 0) {
    d->slotList = nullptr;
    d->slotCount = 0;
    // Taken before the cleanup, so that errors from the calls below cannot mix with the cause.
    const unsigned long code = LastCode();
    PKCS11_CTX_unload(d->ctx);
    PKCS11_CTX_free(d->ctx);
    d->ctx = nullptr;
    throw Error(code != 0 ? Pkcs11ErrorText(code) : QStringLiteral("Nie można odczytać czytników kart"));
  }
}

// Releases in the reverse order of the constructor: the slots need the context, and the context
// must still exist to unload the module.
Pkcs11Module::~Pkcs11Module() {
  if (d->ctx == nullptr)
    return;
  if (d->slotList != nullptr)
    PKCS11_release_all_slots(d->ctx, d->slotList, d->slotCount);
  PKCS11_CTX_unload(d->ctx);
  PKCS11_CTX_free(d->ctx);
}

// Passes over empty slots and tokens not yet initialised. Both loops check the limit, so a limit
// of 0 or less gives an empty list.
std::vector<TokenCertificate> Pkcs11Module::Certificates(int limit) {
  std::vector<TokenCertificate> out;
  for (unsigned int s = 0; s < d->slotCount && int(out.size()) < limit; ++s) {
    PKCS11_SLOT *slot = &d->slotList[s];
    if (slot->token == nullptr || !slot->token->initialized)
      continue;
    PKCS11_CERT *certs = nullptr;
    unsigned int n = 0;
    if (PKCS11_enumerate_certs(slot->token, &certs, &n) != 0)
      Fail(QStringLiteral("Nie można odczytać certyfikatów z karty"));
    for (unsigned int j = 0; j < n && int(out.size()) < limit; ++j) {
      X509 *x = certs[j].x509;
      if (x == nullptr)
        continue;
      TokenCertificate c;
      c.slot = int(s);
      // The position counts certificates skipped above as well, because Cert() looks it up in the
      // full list: if the first one has no X.509 data, the next still gets index 1.
      c.index = int(j);
      c.tokenLabel = QString::fromUtf8(slot->token->label).trimmed();
      c.subjectCommonName = NameEntry(X509_get_subject_name(x), NID_commonName);
      c.subjectOrganisation = NameEntry(X509_get_subject_name(x), NID_organizationName);
      c.issuerCommonName = NameEntry(X509_get_issuer_name(x), NID_commonName);
      c.issuerOrganisation = NameEntry(X509_get_issuer_name(x), NID_organizationName);
      c.validFrom = Time(X509_get0_notBefore(x));
      c.validTo = Time(X509_get0_notAfter(x));
      out.push_back(c);
    }
  }
  return out;
}

// The 0 asks for a read-only session. The slot is remembered after success, so a failed call
// leaves the earlier value in place.
void Pkcs11Module::OpenSession(int slot) {
  if (PKCS11_open_session(d->Slot(slot), 0) != 0)
    Fail(QStringLiteral("Nie można otworzyć sesji z kartą"));
  sessionSlot_ = slot;
}

// Logs out first, as Logout() needs the slot number that is then forgotten. A second call finds -1
// and does nothing more.
void Pkcs11Module::CloseSession() {
  if (sessionSlot_ >= 0)
    Logout();
  sessionSlot_ = -1;
}

// When the token is already logged in, the PIN is not tried, so a normal return does not prove
// that this PIN is right. The 0 in both calls means the user, not the security officer.
void Pkcs11Module::Login(const QByteArray &pin) {
  PKCS11_SLOT *slot = d->Slot(sessionSlot_);
  int logged = 0;
  if (PKCS11_is_logged_in(slot, 0, &logged) == 0 && logged)
    return;
  if (PKCS11_login(slot, 0, pin.constData()) != 0)
    Fail(QStringLiteral("Nie można zalogować się do karty"));
}

// Raises nothing, unlike Login: it indexes the list directly instead of through Slot(), which
// would throw once the token is gone. The index is in range because OpenSession stores it after
// Slot() has checked it. Errors are cleared so that they do not colour the next failure.
void Pkcs11Module::Logout() {
  if (sessionSlot_ < 0)
    return;
  int logged = 0;
  if (PKCS11_is_logged_in(&d->slotList[sessionSlot_], 0, &logged) == 0 && logged)
    PKCS11_logout(&d->slotList[sessionSlot_]);
  ERR_clear_error();
}

X509 *Pkcs11Module::Certificate(const TokenCertificate &item) {
  return d->Cert(item)->x509;
}

// A certificate without a matching key gives null, not an error; a missing token or certificate
// still raises through Cert(). The queue is cleared on both ways out, so a null result leaves no
// code behind.
EVP_PKEY *Pkcs11Module::PrivateKey(const TokenCertificate &item) {
  PKCS11_KEY *key = PKCS11_find_key(d->Cert(item));
  if (key == nullptr) {
    ERR_clear_error();
    return nullptr;
  }
  EVP_PKEY *pkey = PKCS11_get_private_key(key);
  ERR_clear_error();
  return pkey;
}

} // namespace dz
