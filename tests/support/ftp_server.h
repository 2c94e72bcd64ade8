// A real FTP server for the tests: pyftpdlib on a free loopback port (tests/support/ftp_server.py),
// started by the test and stopped with it. Its home is a temporary folder holding "service"; with
// TLS it requires explicit TLS on both connections and shows a certificate for 127.0.0.1 made at
// start. The users "svc" and "svc@127.0.0.1" share the password; every command received is logged.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "support/python_server.h"
#include "support/patience.h"

namespace dz::test {

class LocalFtpServer {
public:
  LocalFtpServer() { QDir().mkpath(Home() + QStringLiteral("/service")); }
  ~LocalFtpServer() { Stop(); }
  LocalFtpServer(const LocalFtpServer &) = delete;
  LocalFtpServer &operator=(const LocalFtpServer &) = delete;

  // tls false: TLS is not offered. throttle: the data channel's bytes a second (0: free).
  bool Start(bool tls = true, int throttle = 0) {
    QStringList args = {"--home", Home(), "--log", LogPath(), "--user", kUser, "--password", kPassword};
    if (tls) {
      if (!QFile::exists(CaFile())) {
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", KeyFile(),
                                  "-out", CaFile(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(dz::test::kPatienceMs) || openssl.exitCode() != 0)
          return false;
      }
      args << "--cert" << CaFile() << "--key" << KeyFile();
    } else {
      args << "--no-tls";
    }
    if (throttle > 0)
      args << "--throttle" << QString::number(throttle);
    port_ = StartPythonServer(process_, "ftp_server.py", args);
    return port_ != 0;
  }
  void Stop() { StopPythonServer(process_); }
  int Port() const { return port_; }
  QString Home() const { return dir_.filePath("home"); }
  QString Service() const { return Home() + QStringLiteral("/service"); }
  // The certificate the server shows, to be trusted by the client.
  QString CaFile() const { return dir_.filePath("ca.pem"); }
  // The commands received, in order ("PASS" without its argument).
  QStringList Commands() const {
    QFile f(LogPath());
    if (!f.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  static constexpr const char *kUser = "svc";
  static constexpr const char *kPassword = "tajne";

private:
  QString LogPath() const { return dir_.filePath("commands.log"); }
  QString KeyFile() const { return dir_.filePath("key.pem"); }

  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

} // namespace dz::test
