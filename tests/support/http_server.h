// A real web server for the tests: python's http.server on a free loopback port, started by the
// test and stopped with it (tests/support/http_server.py). The request log shows which addresses
// were asked for, in order.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/python_server.h"

namespace dz::test {

class LocalHttpServer {
public:
  LocalHttpServer() = default;
  ~LocalHttpServer() { Stop(); }
  LocalHttpServer(const LocalHttpServer &) = delete;
  LocalHttpServer &operator=(const LocalHttpServer &) = delete;

  // Serves the folder (proxy: answers every request as a proxy would). False when it did not start.
  bool Start(const QString &folder, bool proxy = false) {
    QStringList args = {"--dir", folder, "--log", LogPath()};
    if (proxy)
      args << "--proxy";
    port_ = StartPythonServer(process_, "http_server.py", args);
    return port_ != 0;
  }
  void Stop() { StopPythonServer(process_); }
  int Port() const { return port_; }
  // "http://127.0.0.1:<port>"
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  // The requested paths, in order (proxy requests: the whole address).
  QStringList Requests() const { return Column(1); }
  // The Proxy-Authorization header of each request ("-" when none).
  QStringList ProxyAuthorizations() const { return Column(2); }
  void ClearLog() { QFile::remove(LogPath()); }

private:
  QString LogPath() const { return logDir_.filePath("requests.log"); }
  QStringList Column(int c) const {
    QFile f(LogPath());
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
      return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() > c)
        out << QString::fromUtf8(c == 2 ? line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1) : parts[c]);
    }
    return out;
  }

  QTemporaryDir logDir_;
  QProcess process_;
  int port_ = 0;
};

} // namespace dz::test
