// A private print server for the tests: the system's cupsd run with its own configuration in a
// temporary folder, listening on a free loopback port, with queues whose device is a small test
// backend that copies each job into a file beside the queue and writes the copy count it was asked
// for. The program finds the server through CUPS_SERVER, which Start sets before any print-system
// call of the test program. The scheduler runs jobs as the user lp (it refuses to run them as root).
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/patience.h"

namespace dz::test {

// A loopback port that nothing listens on at the moment of asking.
inline int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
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

class CupsTestServer {
public:
  ~CupsTestServer() { Stop(); }

  static bool Available() {
    return !QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"}).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty();
  }

  // Starts the scheduler; false (with the reason in error()) when it cannot.
  bool Start() {
    if (!dir_.isValid())
      return Fail(QStringLiteral("no temporary folder"));
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
    if (cupsd.isEmpty())
      return Fail(QStringLiteral("cupsd is not installed"));
    root_ = dir_.path();
    for (const char *sub :
         {"conf", "bin", "bin/backend", "spool", "spool/tmp", "cache", "state", "log", "out"})
      QDir().mkpath(root_ + "/" + sub);
    // The scheduler's user must reach its files and write the jobs' copies.
    for (const char *sub : {"", "/conf", "/bin", "/bin/backend", "/spool", "/cache", "/state", "/log"})
      ::chmod(QFile::encodeName(root_ + sub).constData(), 0755);
    ::chmod(QFile::encodeName(root_ + "/spool/tmp").constData(), 01777);
    ::chmod(QFile::encodeName(root_ + "/out").constData(), 0777);
    if (const passwd *lp = ::getpwnam("lp")) {
      if (::chown(QFile::encodeName(root_ + "/out").constData(), lp->pw_uid, lp->pw_gid) != 0)
        return Fail(QStringLiteral("cannot give the job folder to lp"));
    }
    for (const char *sub : {"daemon", "notifier"})
      QFile::link(QStringLiteral("/usr/lib/cups/") + sub, root_ + "/bin/" + sub);
    Write(root_ + "/bin/backend/dztest", QByteArrayLiteral(R"(#!/bin/sh
# Copies the job into the file named by the device address; writes the copy count beside it.
if [ $# -eq 0 ]; then echo 'direct dztest "Unknown" "Test backend"'; exit 0; fi
out="${DEVICE_URI#dztest:}"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
printf '%s\n' "$4" > "$out.copies"
mv "$out.part" "$out"
exit 0
)"),
          0755);
    port_ = FreeLoopbackPort();
    if (port_ <= 0)
      return Fail(QStringLiteral("no free port"));
    Write(root_ + "/conf/cupsd.conf",
          QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                         "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
              .arg(port_)
              .toUtf8(),
          0644);
    Write(root_ + "/conf/cups-files.conf",
          QStringLiteral("User lp\nGroup lp\nServerRoot %1/conf\nServerBin %1/bin\nRequestRoot %1/spool\n"
                         "CacheDir %1/cache\nStateDir %1/state\nAccessLog %1/log/access_log\n"
                         "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\nTempDir %1/spool/tmp\n"
                         "DataDir /usr/share/cups\n")
              .arg(root_)
              .toUtf8(),
          0644);
    server_.setProgram(cupsd);
    server_.setArguments({"-f", "-c", root_ + "/conf/cupsd.conf", "-s", root_ + "/conf/cups-files.conf"});
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start();
    if (!server_.waitForStarted(dz::test::kPatienceMs))
      return Fail(QStringLiteral("cupsd did not start"));
    QElapsedTimer clock;
    clock.start();
    while (!Accepts(port_)) {
      if (clock.elapsed() > dz::test::kPatienceMs || server_.state() != QProcess::Running)
        return Fail(QStringLiteral("cupsd does not answer: ") + ErrorLog());
      QThread::msleep(50);
    }
    qputenv("CUPS_SERVER", address().toUtf8());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    return true;
  }

  void Stop() {
    if (server_.state() != QProcess::NotRunning) {
      ::kill(pid_t(server_.processId()), SIGTERM);
      if (!server_.waitForFinished(10000)) {
        server_.kill();
        server_.waitForFinished(5000);
      }
    }
  }

  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  const QString &error() const { return error_; }

  // Adds an enabled queue whose jobs land in JobFile(name); the driver description is ppdText.
  bool AddQueue(const QString &name, const QByteArray &ppdText) {
    const QString ppd = root_ + "/" + name + ".ppd";
    Write(ppd, ppdText, 0644);
    return Admin({"-p", name, "-E", "-v", "dztest:" + JobFile(name), "-P", ppd});
  }

  // A queue that passes jobs on untouched, with no driver description.
  bool AddQueue(const QString &name) {
    return Admin({"-p", name, "-E", "-v", "dztest:" + JobFile(name), "-m", "raw"});
  }
  bool SetDefault(const QString &name) { return Admin({"-d", name}); }

  QString JobFile(const QString &queue) const { return root_ + "/out/" + queue + ".job"; }

  // Waits (at most timeoutMs) for the queue's job file; empty when none came.
  QByteArray WaitForJob(const QString &queue, int timeoutMs = dz::test::kPatienceMs) const {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      QFile f(JobFile(queue));
      if (f.exists() && f.open(QIODevice::ReadOnly))
        return f.readAll();
      QThread::msleep(100);
    }
    return {};
  }

  // The copy count the backend was given for the queue's last job.
  int JobCopies(const QString &queue) const {
    QFile f(JobFile(queue) + ".copies");
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : -1;
  }

  QString ErrorLog() const {
    QFile f(root_ + "/log/error_log");
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
  }

  // A driver description of an A4 printer that takes PDF as it is and cannot reach `marginPt`
  // points on each side.
  static QByteArray A4Ppd(double marginPt) {
    const double w = 595.28, h = 841.89;
    QByteArray ppd = QByteArrayLiteral(
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n*PCFileName: \"DZTEST.PPD\"\n*Manufacturer: \"Test\"\n"
        "*Product: \"(Test)\"\n*ModelName: \"Test A4\"\n*ShortNickName: \"Test A4\"\n*NickName: \"Test A4\"\n"
        "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
        "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*TTRasterizer: Type42\n"
        "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 -\"\n"
        "*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
        "*PageSize A4/A4: \"<</PageSize[595.28 841.89]>>setpagedevice\"\n*CloseUI: *PageSize\n"
        "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
        "*PageRegion A4/A4: \"<</PageSize[595.28 841.89]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
        "*DefaultImageableArea: A4\n*DefaultPaperDimension: A4\n"
        "*PaperDimension A4/A4: \"595.28 841.89\"\n");
    ppd += QStringLiteral("*ImageableArea A4/A4: \"%1 %2 %3 %4\"\n")
               .arg(marginPt, 0, 'f', 2)
               .arg(marginPt, 0, 'f', 2)
               .arg(w - marginPt, 0, 'f', 2)
               .arg(h - marginPt, 0, 'f', 2)
               .toLatin1();
    return ppd;
  }

private:
  bool Admin(QStringList args) {
    args.prepend(address());
    args.prepend(QStringLiteral("-h"));
    QProcess admin;
    admin.start(QStringLiteral("lpadmin"), args);
    if (!admin.waitForFinished(dz::test::kPatienceMs) || admin.exitStatus() != QProcess::NormalExit || admin.exitCode() != 0)
      return Fail(QStringLiteral("lpadmin failed: ") + QString::fromLocal8Bit(admin.readAllStandardError()));
    return true;
  }

  bool Fail(const QString &why) {
    error_ = why;
    return false;
  }

  static void Write(const QString &path, const QByteArray &bytes, int mode) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
  }

  static bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
      return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
  }

  QTemporaryDir dir_{QDir::tempPath() + "/dz-cups-XXXXXX"};
  QString root_;
  int port_ = 0;
  QString error_;
  QProcess server_;
};

} // namespace dz::test
