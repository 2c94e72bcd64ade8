// A real mail server for the tests: aiosmtpd on a free loopback port (tests/support/smtp_server.py),
// started by the test and stopped with it, with a certificate for 127.0.0.1 made at start. Messages
// it takes are files in its folder; Messages() reads them back with Python's own mail parser.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "support/python_server.h"
#include "support/patience.h"

namespace dz::test {

class LocalSmtpServer {
public:
  LocalSmtpServer() = default;
  ~LocalSmtpServer() { Stop(); }
  LocalSmtpServer(const LocalSmtpServer &) = delete;
  LocalSmtpServer &operator=(const LocalSmtpServer &) = delete;

  // tls false: STARTTLS is not offered. False when it did not start.
  bool Start(bool tls = true) {
    QStringList args = {"--dir", MailDir()};
    QDir().mkpath(MailDir());
    if (tls) {
      QProcess openssl;
      openssl.start("openssl",
                    {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", KeyFile(), "-out", CaFile(),
                     "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
      if (!openssl.waitForFinished(dz::test::kPatienceMs) || openssl.exitCode() != 0)
        return false;
      args << "--cert" << CaFile() << "--key" << KeyFile();
    } else {
      args << "--no-tls";
    }
    port_ = StartPythonServer(process_, "smtp_server.py", args);
    return port_ != 0;
  }
  void Stop() { StopPythonServer(process_); }
  int Port() const { return port_; }
  // The certificate the server shows, to be trusted by the client.
  QString CaFile() const { return dir_.filePath("ca.pem"); }
  QString MailDir() const { return dir_.filePath("mail"); }
  static constexpr const char *kUser = "nadawca";
  static constexpr const char *kPassword = "tajne";

  // The messages taken, in order, as Python's email parser reads them: headers decoded, the
  // recipients of the envelope, and each part (type, charset, file name, payload decoded to text
  // in the part's charset, and its size).
  QJsonArray Messages() const {
    QProcess py;
    py.start(SystemPython(), {SupportScript("read_mail.py"), MailDir()});
    if (!py.waitForFinished(dz::test::kPatienceMs))
      return {};
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
  }
  int MessageCount() const { return int(QDir(MailDir()).entryList({"*.eml"}, QDir::Files).size()); }

private:
  QString KeyFile() const { return dir_.filePath("key.pem"); }

  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

} // namespace dz::test
