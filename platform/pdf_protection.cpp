/*
 * Rewrites a PDF through QPDF under restrictive permissions and reports whether a PDF is
 * encrypted. Each rewrite makes its own random owner password, hands it to the writer and wipes it
 * whether the rewrite succeeds or fails. Library exceptions become an Error that names the input
 * file and carries the library's text as its detail.
 */
#include "platform/pdf_protection.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

namespace dz {

namespace {

std::string Local(const QString &path) {
  return QFile::encodeName(path).toStdString();
}

// 32 random bytes as hexadecimal digits; the caller wipes it.
std::string RandomPassword() {
  unsigned char raw[32];
  if (RAND_bytes(raw, sizeof raw) != 1)
    throw Error(QStringLiteral("Nie udało się zabezpieczyć pliku PDF (brak liczb losowych)."));
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (unsigned char b : raw) {
    // High half of the byte first: 0xA7 gives "a7", so 32 bytes make 64 digits.
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  OPENSSL_cleanse(raw, sizeof raw);
  return out;
}

// Overwrites before clearing, because clear() alone leaves the characters in the string's buffer.
void Wipe(std::string &s) {
  if (!s.empty())
    OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

} // namespace

void ProtectPdf(const QString &input, const QString &output) {
  std::string owner = RandomPassword();
  try {
    const std::string in = Local(input), out = Local(output);
    QPDF pdf;
    // QPDF goes on reading objects from the input while the writer runs, so the output must not be
    // the same file.
    pdf.processFile(in.c_str());
    QPDFWriter writer(pdf, out.c_str());
    writer.setPreserveEncryption(false);
    // Accessibility extraction stays allowed: this encryption level cannot forbid it.
    writer.setR4EncryptionParametersInsecure("", owner.c_str(), true, false, false, false, false, false,
                                             qpdf_r3p_full, true, true);
    writer.write();
  } catch (const std::exception &e) {
    Wipe(owner);
    throw Error(QStringLiteral("Nie udało się zabezpieczyć pliku PDF: ") + QDir::toNativeSeparators(input),
                QString::fromLocal8Bit(e.what()));
  }
  Wipe(owner);
}

bool IsEncryptedPdf(const QString &file) {
  try {
    QPDF pdf;
    pdf.processFile(Local(file).c_str());
    return pdf.isEncrypted();
  } catch (const std::exception &e) {
    throw Error(QStringLiteral("Plik nie jest poprawnym dokumentem PDF: ") + QDir::toNativeSeparators(file),
                QString::fromLocal8Bit(e.what()));
  }
}

} // namespace dz
