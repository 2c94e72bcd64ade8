// A child process of a kill test ends itself (like a kill, without unwinding) just before its n-th
// rename or link of a file: every way the program and Qt put a file in another's place. Include it
// in one file of a test program only: it replaces the C library's functions for the whole program.
#pragma once

#include <dlfcn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {
// 0: never.
int g_stopAtRename = 0;
void CountRename() {
  if (g_stopAtRename > 0 && --g_stopAtRename == 0)
    ::_exit(9);
}
// Runs write in a forked child that stops just before its n-th rename: the child's exit code (9:
// stopped there, 0: the write ended first, 2: it threw), or -1 when it did not end by itself.
[[maybe_unused]] int WriteStoppingAtRename(int n, const std::function<void()> &write) {
  const pid_t pid = ::fork();
  if (pid < 0)
    return -1;
  if (pid == 0) {
    g_stopAtRename = n;
    try {
      write();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}
template <typename Fn> Fn Real(const char *name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int rename(const char *from, const char *to) {
  CountRename();
  static const auto real = Real<int (*)(const char *, const char *)>("rename");
  return real(from, to);
}
extern "C" int renameat(int fromDir, const char *from, int toDir, const char *to) {
  CountRename();
  static const auto real = Real<int (*)(int, const char *, int, const char *)>("renameat");
  return real(fromDir, from, toDir, to);
}
extern "C" int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
  CountRename();
  static const auto real = Real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
  return real(fromDir, from, toDir, to, flags);
}
extern "C" int link(const char *from, const char *to) {
  CountRename();
  static const auto real = Real<int (*)(const char *, const char *)>("link");
  return real(from, to);
}
extern "C" int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) {
  CountRename();
  static const auto real = Real<int (*)(int, const char *, int, const char *, int)>("linkat");
  return real(fromDir, from, toDir, to, flags);
}
