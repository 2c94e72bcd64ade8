// The command line of a desktop entry's Exec value opened on a file: field codes for the file
// replaced by it as one argument, other field codes dropped, quoting kept, and the file added when
// the entry names none.
#include "platform/detached_program.h"

#include <gtest/gtest.h>

namespace {

using dz::DesktopExecCommand;

TEST(DesktopExec, TheFileIsOneArgumentWhereverTheEntryWantsIt) {
  const QString file = QStringLiteral("/tmp/a b/_adr00011.htm");
  const std::pair<const char *, QStringList> cases[] = {
      {"gedit %U", {"gedit", file}},
      {"mousepad %F --new", {"mousepad", file, "--new"}},
      {"kate -b", {"kate", "-b", file}},
      {"\"/opt/my editor/bin/ed\" --icon %i %f", {"/opt/my editor/bin/ed", "--icon", file}},
      {"sh -c \"echo 100%%\" %f", {"sh", "-c", "echo 100%", file}},
      {"", {}},
  };
  for (const auto &[exec, expected] : cases)
    EXPECT_EQ(DesktopExecCommand(QString::fromUtf8(exec), file), expected) << exec;
}

} // namespace
