// The signing of PDF files with a smart-card certificate, behind the "e-Podpis" dialog: the
// certificates of the tokens the module of "eDeklaracja"/"PodpisDLL" sees, the session on the
// chosen one's token, the PIN of one export, mail or save-all run, and SignPdf, which signs a file
// in place and leaves it as it was on any failure (told to the user here).
#pragma once

#include "platform/pkcs11_tokens.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

namespace dz {

class Settings;

class PdfSigner {
public:
  explicit PdfSigner(Settings *settings);
  ~PdfSigner();

  // Reads the certificates while the list is empty; the module's missing name or file and its
  // failures are told (the list keeps what was read).
  void LoadCertificates();
  const std::vector<TokenCertificate> &Items() const { return items_; }
  // Chooses an item: a session open on another token is closed, one on the item's opened.
  void Select(int index);
  int Selected() const { return selected_; }
  int SessionSlot() const { return module_ ? module_->SessionSlot() : -1; }
  // The PIN of the current run; wiped by ForgetPin.
  void SetPin(const QString &pin);
  bool HasPin() const { return !pin_.isEmpty(); }
  void ForgetPin();
  // Logs in and checks that the chosen certificate has its key and is valid now.
  bool CheckCertificate(int index);
  // Signs the file in place; false (told) leaves it as it was.
  bool SignPdf(const QString &fileName);

  // The pause between the tries of copying a file still held by another program.
  std::function<void()> Wait;
  int CopyTries = 20;
  // The current time (tests move it).
  std::function<QDateTime()> Now;

private:
  Settings *settings_;
  std::unique_ptr<Pkcs11Module> module_;
  std::vector<TokenCertificate> items_;
  int selected_ = -1;
  QByteArray pin_;
};

} // namespace dz
