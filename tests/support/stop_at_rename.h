// A child process of a kill test ends itself (like a kill, without unwinding) just before its n-th
// rename or link of a file: every way the program and Qt put a file in another's place. Include it
// in one file of a test program only: it replaces the C library's functions for the whole program.
#pragma once

#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

namespace {
// 0: never.
int g_stopAtRename = 0;
void CountRename() {
  if (g_stopAtRename > 0 && --g_stopAtRename == 0)
    ::_exit(9);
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
