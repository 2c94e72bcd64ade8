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

namespace dz::test {

class LocalSmtpServer {
public:
  LocalSmtpServer() = default;
  ~LocalSmtpServer() { Stop(); }
  LocalSmtpServer(const LocalSmtpServer &) = delete;
  LocalSmtpServer &operator=(const LocalSmtpServer &) = delete;

  static QString Python() {
    // The system's python has the mail server's package; another python3 on PATH may lack it.
    QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    return python.isEmpty() ? QStandardPaths::findExecutable("python3") : python;
  }
  static QString Script(const QString &name) {
    return QDir(qEnvironmentVariable("DZ_TEST_DATA") + QStringLiteral("/../support")).filePath(name);
  }

  // tls false: STARTTLS is not offered. False when it did not start.
  bool Start(bool tls = true) {
    QStringList args = {Script("smtp_server.py"), "--dir", MailDir()};
    QDir().mkpath(MailDir());
    if (tls) {
      QProcess openssl;
      openssl.start("openssl",
                    {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", KeyFile(), "-out", CaFile(),
                     "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
      if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return false;
      args << "--cert" << CaFile() << "--key" << KeyFile();
    } else {
      args << "--no-tls";
    }
    process_.setProgram(Python());
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(10000))
      return false;
    for (int i = 0; i < 100 && port_ == 0; ++i) {
      if (!process_.canReadLine())
        process_.waitForReadyRead(100);
      while (process_.canReadLine()) {
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT "))
          port_ = line.mid(5).toInt();
      }
    }
    return port_ != 0;
  }
  void Stop() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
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
    py.start(Python(), {Script("read_mail.py"), MailDir()});
    if (!py.waitForFinished(30000))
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
