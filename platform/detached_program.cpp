#include "platform/detached_program.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dz {

namespace {

// Forks twice so that the program belongs to no one here; the child closes every descriptor above
// the standard three (which go to /dev/null) before it runs the program.
bool StartDetached(const QByteArray &path) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0)
    return false;
  const pid_t first = fork();
  if (first < 0) {
    close(ready[0]);
    close(ready[1]);
    return false;
  }
  if (first == 0) {
    setsid();
    const pid_t second = fork();
    if (second != 0)
      _exit(second < 0 ? 1 : 0);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    struct rlimit lim;
    const int top =
        getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < 65536
            ? int(lim.rlim_cur)
            : 65536;
    for (int fd = 3; fd < top; ++fd)
      if (fd != ready[1])
        close(fd);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    execv(path.constData(), argv);
    // Tell the parent the program did not start.
    const char failed = 1;
    (void)!write(ready[1], &failed, 1);
    _exit(127);
  }
  close(ready[1]);
  int status = 0;
  waitpid(first, &status, 0);
  char failed = 0;
  const ssize_t n = read(ready[0], &failed, 1);
  close(ready[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n <= 0;
}

} // namespace

QString StartFirstDetachedProgram(const QStringList &programs) {
  for (const QString &name : programs) {
    const QString path = QStandardPaths::findExecutable(name);
    if (!path.isEmpty() && StartDetached(path.toLocal8Bit()))
      return path;
  }
  return {};
}

} // namespace dz
