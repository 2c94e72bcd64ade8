// A private print server for the tests: the system's scheduler run in the foreground with its own
// configuration in a temporary folder, listening on a free loopback port, with queues whose device
// is a small backend of its own that copies each job into the file its device address names. The
// program under test reaches it through CUPS_SERVER; the server is stopped by its process id.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz::test {

// A loopback port that nothing listens on at the moment of asking.
inline int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// Points the print system's clients at a port where no server listens; the clients keep the first
// server they were given, so a test program decides this once, before its first question.
inline void UseNoPrintServer() {
  qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(FreeLoopbackPort()));
  qunsetenv("LPDEST");
  qunsetenv("PRINTER");
}

class PrintServer {
public:
  PrintServer() = default;
  PrintServer(const PrintServer &) = delete;
  PrintServer &operator=(const PrintServer &) = delete;
  ~PrintServer() { Stop(); }

  static bool Available() {
    return QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd")) &&
           !QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty();
  }

  // Starts the scheduler and waits until it answers; points CUPS_SERVER at it.
  bool Start() {
    if (!dir_.isValid())
      return false;
    // The scheduler's jobs run as "lp", which must reach the spool below this folder.
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    const QDir d(dir_.path());
    for (const char *sub : {"conf/ppd", "spool/tmp", "cache", "state", "log", "bin/backend", "bin/filter"})
      d.mkpath(QString::fromLatin1(sub));
    for (const char *link : {"daemon", "notifier"})
      QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(link),
                  d.filePath(QStringLiteral("bin/") + QLatin1String(link)));
    port_ = FreeLoopbackPort();
    Write(QStringLiteral("conf/cupsd.conf"),
          QStringLiteral("LogLevel warn\n"
                         "Listen 127.0.0.1:%1\n"
                         "Browsing Off\n"
                         "DefaultAuthType None\n"
                         "WebInterface No\n"
                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                         "  </Limit>\n</Policy>\n")
              .arg(port_));
    const QString root = dir_.path();
    Write(QStringLiteral("conf/cups-files.conf"),
          QStringLiteral("User lp\nGroup lp\nSystemGroup root\nServerRoot %1/conf\nServerBin %1/bin\n"
                         "RequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
                         "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n")
              .arg(root));
    // Run as root (no permission for others), so it may write where the test asks.
    const QString backend = d.filePath(QStringLiteral("bin/backend/testfile"));
    Write(QStringLiteral("bin/backend/testfile"),
          QStringLiteral("#!/bin/sh\n"
                         "if [ $# -eq 0 ]; then echo 'file testfile \"Unknown\" \"Test file\"'; exit 0; fi\n"
                         "out=\"${DEVICE_URI#testfile:}\"\n"
                         "if [ $# -ge 6 ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n"));
    ::chmod(QFile::encodeName(backend).constData(), 0700);

    scheduler_.setProgram(QStringLiteral("/usr/sbin/cupsd"));
    scheduler_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                             d.filePath(QStringLiteral("conf/cupsd.conf")), QStringLiteral("-s"),
                             d.filePath(QStringLiteral("conf/cups-files.conf"))});
    scheduler_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    scheduler_.start();
    if (!scheduler_.waitForStarted(5000))
      return false;
    qputenv("CUPS_SERVER", Address().toLatin1());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    for (int i = 0; i < 100; ++i) {
      if (Client(QStringLiteral("lpstat"), {QStringLiteral("-r")}))
        return true;
      QThread::msleep(50);
    }
    return false;
  }

  void Stop() {
    if (scheduler_.state() != QProcess::NotRunning) {
      scheduler_.terminate(); // SIGTERM to its own process id
      if (!scheduler_.waitForFinished(5000)) {
        scheduler_.kill();
        scheduler_.waitForFinished(2000);
      }
    }
  }

  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

  // A queue whose jobs end up in <folder>/<name>.prn.
  bool AddQueue(const QString &name) {
    return Client(QStringLiteral("lpadmin"),
                  {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                   QStringLiteral("testfile:") + OutputFile(name), QStringLiteral("-m"),
                   QStringLiteral("raw")});
  }
  bool SetDefault(const QString &name) {
    return Client(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
  }
  QString OutputFile(const QString &queue) const {
    return QDir(dir_.path()).filePath(queue + QStringLiteral(".prn"));
  }

private:
  void Write(const QString &relative, const QString &text) {
    QFile f(QDir(dir_.path()).filePath(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  }
  bool Client(const QString &program, QStringList args) {
    args.prepend(Address());
    args.prepend(QStringLiteral("-h"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(10000))
      return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  QTemporaryDir dir_;
  QProcess scheduler_;
  int port_ = 0;
};

} // namespace dz::test
