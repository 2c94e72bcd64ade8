// An FTP session on the program's one transfer driver (curl_transfer.h): one logged-in connection
// kept from Connect to Quit, a current folder, and the commands the service exchange needs (folders,
// SITE, the list of names, SIZE, download, upload, delete, ASCII and binary types).
//
// The session is encrypted (explicit TLS, the server's certificate checked) unless the address
// says "ftp://": the login and the files would travel in clear otherwise. Every failure raises
// dz::Error with a Polish reason (the server's reply line as its detail); a stop through the
// events' pump raises FtpAborted.
#pragma once

#include "platform/curl_transfer.h"
#include "platform/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace dz {

// The transfer was stopped through the pump.
class FtpAborted : public Error {
public:
  FtpAborted() : Error(QStringLiteral("Przerwano przez użytkownika")) {}
};

// A server address as a user writes it: "host", "host:port" (TLS) or "ftp://host[:port][/]"
// (plain). Anything else (another scheme, a path, a login) is not an address.
struct FtpAddress {
  bool valid = false;
  bool plain = false;
  QString host;
  int port = 21;
};
FtpAddress ParseFtpAddress(const QString &text, int defaultPort = 21);

// The names of an NLST answer: one a line (CR LF or LF), any folder part taken off, without "."
// and "..", empty lines and names that cannot be file names here. At most kMaxListedNames.
constexpr int kMaxListedNames = 10000;
QStringList ParseNameList(const QByteArray &listing);

class FtpClient {
public:
  FtpClient();
  ~FtpClient(); // ends the session (QUIT) when it is still open
  FtpClient(const FtpClient &) = delete;
  FtpClient &operator=(const FtpClient &) = delete;

  QString host;
  int port = 21;
  bool plain = false; // no TLS: only for an address that says "ftp://"
  QString user;
  QString password;
  bool passive = true;
  // A further certificate authority to trust beside the system's (a PEM file); tests give theirs.
  QString caFile;
  int connectTimeoutMs = CurlTransfer::kDefaultConnectTimeoutMs;
  int lowSpeedBytes = CurlTransfer::kDefaultLowSpeedBytes;
  int lowSpeedSeconds = CurlTransfer::kDefaultLowSpeedSeconds;
  // connected after the login, disconnected after Quit; work events for downloads and uploads;
  // the pump between polls of every command.
  TransferEvents events;

  enum class Type { Ascii, Binary };

  // Logs in; the current folder is the login folder.
  void Connect();
  bool Connected() const;
  // Into a subfolder of the current folder; raises when the server refuses.
  void ChangeDir(const QString &name);
  // The current folder, as the names ChangeDir took ("service/ABC").
  QString CurrentDir() const;
  void MakeDir(const QString &name);
  // "SITE " + command; the server's reply line, whatever it says (a refusal is no failure here).
  QString Site(const QString &command);
  // The file names of the current folder (NLST).
  QStringList ListNames();
  // The size the server gives for the file; -1 when it gives none.
  int64_t Size(const QString &name);
  void SetType(Type type) { type_ = type; }
  Type CurrentType() const { return type_; }
  // Downloads the file over localPath: written beside it and put in its place only when whole.
  void Get(const QString &name, const QString &localPath);
  void Put(const QString &localPath, const QString &name);
  void Delete(const QString &name);
  // Says goodbye and closes the connection; nothing when none is open.
  void Quit();

  // The server's last reply line (never a line of ours: the password is not kept).
  const QString &LastReply() const { return lastReply_; }

private:
  struct Run;
  QByteArray Url(const QStringList &dir, const QString &file = {}) const;
  void Prepare(Run &run);
  int Perform(Run &run);
  // Raises the reason (FtpErrorText's when empty) with the server's reply as the detail.
  [[noreturn]] void Fail(int code, const Run &run, const QString &reason = {}) const;
  // The commands after the folder is reached; the reply line of the last one.
  QString Command(const QString &command, const char *okCodes, const QString &reason = {});

  std::unique_ptr<CurlTransfer> transfer_;
  QStringList dir_;
  Type type_ = Type::Binary;
  char curlType_ = 0; // the type libcurl set last ('A', 'I'; 0 not yet)
  QString lastReply_;
  QByteArray user_, password_, ca_; // kept for the handle's life
};

} // namespace dz
