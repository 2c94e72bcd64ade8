/*
 * Signs a PDF in place with a certificate held on a smart card. LoadCertificates fills the list,
 * Select opens a session on the token of the chosen entry and SetPin keeps the PIN; SignPdf then
 * logs in through CheckCertificate. SignPdf works on temporary copies and touches the given file
 * only in its last step. A login lasts for one file while the PIN stays until ForgetPin, so one
 * SetPin serves a run over several files.
 */
#include "documents/pdf_signer.h"

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/pdf_protection.h"
#include "platform/pdf_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <openssl/crypto.h>

#include <cerrno>
#include <cstdio>

namespace dz {

namespace {

constexpr int kMostItems = 11;

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not read
// again. data() detaches a shared array, so keep no second copy of the PIN array: the cleaning
// would then reach only the fresh copy.
void Wipe(QByteArray &b) {
  if (!b.isEmpty())
    OPENSSL_cleanse(b.data(), size_t(b.size()));
  b.clear();
}

QString DateText(const QDateTime &t) {
  return t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// Copies through a new file (QFile::copy refuses to overwrite).
bool CopyOver(const QString &from, const QString &to) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly))
    return false;
  QFile out(to);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  // readAll returns what it got even after a read error, so the error state is checked besides the
  // written length; flush brings out a failed write, such as a full disk, before the result is
  // given.
  const QByteArray data = in.readAll();
  return in.error() == QFileDevice::NoError && out.write(data) == data.size() && out.flush();
}

} // namespace

PdfSigner::PdfSigner(Settings *settings)
    : Wait([] { QThread::sleep(1); }), Now([] { return QDateTime::currentDateTimeUtc(); }),
      settings_(settings) {}

PdfSigner::~PdfSigner() {
  ForgetPin();
  if (module_)
    module_->CloseSession();
}

void PdfSigner::LoadCertificates() {
  if (!items_.empty())
    return;
  const QString file = settings_
                           ? settings_->ReadUserString(QStringLiteral("eDeklaracja"),
                                                       QStringLiteral("PodpisDLL"), 1, DefaultSigningModule())
                           : DefaultSigningModule();
  if (file.isEmpty()) {
    ErrorMsg(
        QStringLiteral("Nieokreślony plik sterownika karty e-podpisu. Nazwę pliku należy określić w menu "
                       "Ustawienia-Środowisko-Eksport."));
    return;
  }
  if (!QFileInfo(file).isFile()) {
    ErrorMsg(
        QStringLiteral("Brak pliku zawierającego sterownik karty e-podpisu. Nazwę pliku należy określić w "
                       "menu Ustawienia-Środowisko-Eksport"));
    return;
  }
  WarningMsg(QStringLiteral("Upewnij się, czy karta z certyfikatem jest podłączona do komputera!"));
  selected_ = -1;
  try {
    if (module_)
      module_->CloseSession();
    // Destroys the old module before the new one is built; assigning directly would construct the
    // second while the first still lived.
    module_.reset();
    module_ = std::make_unique<Pkcs11Module>(file);
    items_ = module_->Certificates(kMostItems);
  } catch (const Error &e) {
    ErrorMsg(e.text());
  }
  // Without certificates the module is dropped, so Select and CheckCertificate refuse every index
  // and the next call here starts afresh.
  if (items_.empty())
    module_.reset();
}

void PdfSigner::Select(int index) {
  if (index < 0 || index >= int(items_.size()) || !module_) {
    selected_ = -1;
    return;
  }
  // The choice stands even when the session fails to open; CheckCertificate then finds another
  // slot number and calls Select again.
  selected_ = index;
  const TokenCertificate &item = items_[size_t(index)];
  if (module_->SessionSlot() >= 0 && module_->SessionSlot() != item.slot)
    module_->CloseSession();
  if (module_->SessionSlot() < 0) {
    try {
      module_->OpenSession(item.slot);
    } catch (const Error &e) {
      ErrorMsg(e.text());
    }
  }
}

void PdfSigner::SetPin(const QString &pin) {
  Wipe(pin_);
  pin_ = pin.toUtf8();
}

void PdfSigner::ForgetPin() {
  Wipe(pin_);
  if (module_)
    module_->Logout();
}

bool PdfSigner::CheckCertificate(int index) {
  if (index < 0 || index >= int(items_.size()) || !module_) {
    WarningMsg(QStringLiteral("Nieokreślony certyfikat do podpisu!"));
    return false;
  }
  if (pin_.isEmpty()) {
    WarningMsg(QStringLiteral("Wprowadź PIN!"));
    return false;
  }
  const TokenCertificate &item = items_[size_t(index)];
  const QDateTime now = Now();
  // Tested before the login, so the PIN does not go to the card for a certificate outside its
  // dates. Both end moments still count as valid.
  if (now < item.validFrom || now > item.validTo) {
    ErrorMsg(QStringLiteral("Certyfikat nie jest ważny: ważny od ") + DateText(item.validFrom) +
             QStringLiteral(" do ") + DateText(item.validTo) + QStringLiteral("."));
    return false;
  }
  if (module_->SessionSlot() != item.slot)
    Select(index);
  try {
    module_->Login(pin_);
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return false;
  }
  // Looked up only after the login, since a PKCS#11 token normally hides private keys until then.
  if (module_->PrivateKey(item) == nullptr) {
    ErrorMsg(QStringLiteral(
        "Brak certyfikatu z kluczem prywatnym lub karta z certyfikatem niepodłączona do komputera!"));
    return false;
  }
  // The login is left open for the caller; SignPdf logs out once the signature is written or has
  // failed.
  return true;
}

bool PdfSigner::SignPdf(const QString &fileName) {
  QDir().mkpath(Vars().WorkDir);
  QTemporaryFile copy(QDir(Vars().WorkDir).filePath(QStringLiteral("podpis.XXXXXX.pdf")));
  QTemporaryFile signedCopy(QDir(Vars().WorkDir).filePath(QStringLiteral("podpisany.XXXXXX.pdf")));
  if (!copy.open() || !signedCopy.open()) {
    ErrorMsg(QStringLiteral("Nie udało się skopiować PDF do pliku tymczasowego"));
    return false;
  }
  // Opening created the files and fixed their names; they are closed because the next steps open
  // them again by name.
  copy.close();
  signedCopy.close();
  bool copied = false;
  // With the default 20 tries and a Wait of one second, a held file gets about 19 seconds, as no
  // pause follows the last try.
  for (int attempt = 1; attempt <= CopyTries && !copied; ++attempt) {
    copied = CopyOver(fileName, copy.fileName());
    if (!copied) {
      if (attempt >= 2 && Vars().DiagnosticsOn)
        WarningMsg(QStringLiteral("Błąd kopiowania nr ") + QString::number(errno));
      if (attempt < CopyTries)
        Wait();
    }
  }
  if (!copied) {
    ErrorMsg(QStringLiteral("Nie udało się skopiować PDF do pliku tymczasowego"));
    return false;
  }
  try {
    if (IsEncryptedPdf(copy.fileName())) {
      ErrorMsg(QStringLiteral("Nie można podpisać zakodowanego dokumentu PDF"));
      return false;
    }
    if (!CheckCertificate(selected_)) {
      if (module_)
        module_->Logout();
      return false;
    }
    // The index is in range here because CheckCertificate refuses any other.
    const TokenCertificate &item = items_[size_t(selected_)];
    const bool visible = QFileInfo::exists(RootMarkerFile(QStringLiteral("epodpis1.fak")));
    QString signer = item.subjectCommonName;
    if (!item.subjectOrganisation.isEmpty())
      signer += QStringLiteral(" (") + item.subjectOrganisation + QStringLiteral(")");
    WritePdfSignature(copy.fileName(), signedCopy.fileName(), module_->Certificate(item),
                      module_->PrivateKey(item), QStringLiteral("Adobe.PPKMS"), signer, Now(), visible);
  } catch (const Error &e) {
    ErrorMsg(QStringLiteral("Błąd: ") + e.text());
    if (module_)
      module_->Logout();
    return false;
  }
  module_->Logout();
  // The signed file goes beside the original and takes its place in one step.
  const QFileInfo target(fileName);
  QTemporaryFile beside(QDir(target.absolutePath()).filePath(QStringLiteral(".podpis.XXXXXX.pdf")));
  // The comma expression copies the original's permissions and yields false, so the chain goes on
  // to the rename whatever setPermissions returned. The order matters: the file must be complete
  // and have its permissions before it takes the original's name.
  if (!beside.open() || !CopyOver(signedCopy.fileName(), beside.fileName()) ||
      (beside.setPermissions(target.permissions()), false) ||
      std::rename(QFile::encodeName(beside.fileName()).constData(),
                  QFile::encodeName(fileName).constData()) != 0)
    throw Error(QStringLiteral("Nie udało się skopiować podpisanego pliku PDF"));
  beside.setAutoRemove(false);
  return true;
}

} // namespace dz
