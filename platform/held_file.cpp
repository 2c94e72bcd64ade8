/*
 * Holds locks on files and folders through open descriptors and writes a last line when the
 * program crashes. HeldFile publishes its descriptor only once the lock is taken, so an open
 * HeldFile is a locked one, and closing it gives the lock up. FolderHold does the same for a
 * folder with flock. The crash part shares a descriptor and a line buffer between SetCrashLine and
 * the signal handler.
 */
#include "platform/held_file.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dz {

namespace {

// Does not wait: a conflicting lock fails at once. F_OFD_SETLK needs l_pid to be 0, which the
// memset provides.
bool LockWhole(int fd) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0; // to the end, however far the file grows
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

int OpenForAppend(const QByteArray &path, bool *created) {
  *created = false;
  // O_EXCL makes the system decide who created the file; a separate test for existence could be
  // overtaken by another process.
  int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
  if (fd >= 0) {
    *created = true;
    return fd;
  }
  if (errno != EEXIST)
    return -1;
  return ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

} // namespace

bool HeldFile::OpenAppend(const QString &path, int waitMs) {
  Close();
  const QByteArray native = QFile::encodeName(path);
  bool created = false;
  const int fd = OpenForAppend(native, &created);
  if (fd < 0)
    return false;
  // With waitMs 50 the lock is tried after 0, 20, 40 and 60 ms of waiting; with 0 it is tried
  // once.
  for (int waited = 0;; waited += 20) {
    if (LockWhole(fd))
      break;
    if (waited >= waitMs) {
      ::close(fd);
      return false;
    }
    QThread::msleep(20);
  }
  fd_ = fd;
  created_ = created;
  return true;
}

bool HeldFile::Write(const QByteArray &bytes) {
  if (fd_ < 0)
    return false;
  const char *p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    // write may take only part of the bytes, so the loop goes on from where it stopped.
    const ssize_t n = ::write(fd_, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

void HeldFile::Close() {
  if (fd_ >= 0)
    ::close(fd_); // closing the description releases its lock
  fd_ = -1;
}

bool FolderHold::Open(const QString &folder) {
  // A descriptor already open is kept whatever folder is passed; call Release before moving to
  // another one.
  if (fd_ >= 0)
    return true;
  fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd_ >= 0;
}

bool FolderHold::TryExclusive(const QString &folder) {
  if (!Open(folder))
    return false;
  int rc;
  do
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool FolderHold::Shared(const QString &folder) {
  if (!Open(folder))
    return false;
  int rc;
  do
    rc = ::flock(fd_, LOCK_SH);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void FolderHold::Release() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

bool IsFileHeld(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  if (::access(native.constData(), F_OK) != 0)
    return false;
  const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return true;
  // Probes by taking the lock itself; the close that follows gives it back.
  const bool held = !LockWhole(fd);
  ::close(fd);
  return held;
}

namespace {

volatile sig_atomic_t g_crashFd = -1;
char g_crashLine[256];
volatile sig_atomic_t g_crashLineLength = 0;

// Formats the number by hand, as printf is not allowed in a signal handler: signal 11 adds "11"
// and CR LF.
void OnCrashSignal(int sig) {
  const int fd = g_crashFd;
  if (fd >= 0) {
    char tail[16];
    int n = 0;
    char digits[8];
    int d = 0;
    for (int v = sig; v > 0 && d < 8; v /= 10)
      digits[d++] = char('0' + v % 10);
    while (d > 0)
      tail[n++] = digits[--d];
    tail[n++] = '\r';
    tail[n++] = '\n';
    [[maybe_unused]] ssize_t r = ::write(fd, g_crashLine, size_t(g_crashLineLength));
    r = ::write(fd, tail, size_t(n));
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

} // namespace

void SetCrashLine(int fd, const QByteArray &line) {
  g_crashFd = -1; // no handler reads the buffer while it changes
  const qsizetype n = std::min<qsizetype>(line.size(), qsizetype(sizeof g_crashLine));
  std::memcpy(g_crashLine, line.constData(), size_t(n));
  g_crashLineLength = sig_atomic_t(n);
  // Set last, so the handler finds either no descriptor or a complete line.
  g_crashFd = fd;
}

void InstallCrashSignalHandlers() {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnCrashSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND keeps a crash inside the handler from calling it again; SA_NODEFER lets its
    // raise act at once.
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(sig, &sa, nullptr);
  }
}

} // namespace dz
