// The kill tests' child process: started with its arguments, its output read line by line (the
// line "ready" tells that it is at work), killed with SIGKILL at a random moment. DZ_KILL_ROUNDS
// sets the rounds of each kind; DZ_KILL_SEED repeats a run.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dz::test {

inline int Rounds() {
  const QByteArray n = qgetenv("DZ_KILL_ROUNDS");
  return n.isEmpty() ? 12 : n.toInt();
}

inline QRandomGenerator &Random() {
  static QRandomGenerator random = [] {
    const QByteArray s = qgetenv("DZ_KILL_SEED");
    const quint32 seed = s.isEmpty() ? QRandomGenerator::system()->generate() : s.toUInt();
    std::printf("DZ_KILL_SEED=%u\n", seed);
    return QRandomGenerator(seed);
  }();
  return random;
}

// The child's lines up to its death.
class Child {
public:
  Child(const char *program, const QStringList &args) {
    int fds[2];
    if (::pipe(fds) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<QByteArray> bytes;
      std::vector<char *> argv;
      bytes.push_back(QByteArray(program));
      for (const QString &a : args)
        bytes.push_back(QFile::encodeName(a));
      for (QByteArray &b : bytes)
        argv.push_back(b.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    fd_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0)
      ::close(fd_);
  }
  // Reads for up to ms milliseconds (or until the line "ready" when untilReady).
  bool read(int ms, bool untilReady = false) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return !untilReady;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, int(left.count())) <= 0)
        continue;
      char buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0)
        return false;
      pending_.append(buf, n);
      split();
      if (untilReady && ready_)
        return true;
    }
  }
  // SIGKILL, then everything it wrote before.
  int kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0)
      pending_.append(buf, n);
    split();
    return status;
  }
  // Waits for the end of a child that ends by itself.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }
  std::vector<QByteArray> lines;

private:
  void split() {
    qsizetype nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
      const QByteArray line = pending_.left(nl);
      pending_.remove(0, nl + 1);
      if (line == "ready")
        ready_ = true;
      else
        lines.push_back(line);
    }
  }
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  bool ready_ = false;
  QByteArray pending_;
};

// A kill at a random moment after the child is at work; a failure tells how the child ended.
inline ::testing::AssertionResult KillSomewhere(Child &child, int maxMs) {
  const bool ready = child.read(120000, true);
  if (ready)
    child.read(int(Random().bounded(maxMs + 1)));
  const int status = child.kill();
  if (ready && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the child ended by itself" << (ready ? "" : " before it was ready") << ": status " << status;
}

} // namespace dz::test
