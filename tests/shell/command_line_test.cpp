/*
 * Checks how program arguments become a CommandLineSwitches and how the logon password is read.
 * The table test feeds its argument lists to ParseCommandLineArgs and compares the result field by
 * field with a struct built from the defaults. The password tests leave parsing aside: one reads a
 * pipe through ReadLogonPasswordFrom, the others hand ReadLogonPassword a path and look at the
 * text returned or the dz::Error thrown. The tests share no state.
 */
#include "shell/command_line.h"

#include "platform/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using dz::CommandLineSwitches;

namespace {

struct ParseCase {
  const char *name;
  QStringList args;
  CommandLineSwitches expected;
};

// Starts from a default-constructed struct, so a case names just the switches it expects to
// change, and the comparison also catches a switch set by mistake.
CommandLineSwitches With(const std::function<void(CommandLineSwitches &)> &set) {
  CommandLineSwitches s;
  set(s);
  return s;
}

} // namespace

TEST(CommandLine, SwitchTable) {
  const std::vector<ParseCase> cases = {
      {"nothing", {}, {}},
      {"user", {"/U:ADMIN"}, With([](auto &s) { s.CmdLineUser = "ADMIN"; })},
      {"password source", {"/H:-"}, With([](auto &s) { s.CmdLinePasswordSource = "-"; })},
      {"plain /D", {"/D"}, With([](auto &s) { s.DiagnosticsOn = true; })},
      {"/DIAG also diagnostics", {"/DIAG"}, With([](auto &s) { s.DiagnosticsOn = true; })},
      {"/DB: sets folder and diagnostics", {"/DB:/srv/baza"}, With([](auto &s) {
         s.CmdLineDatabase = "/srv/baza";
         s.DiagnosticsOn = true;
       })},
      {"engine check", {"/NO_BDECHECK"}, With([](auto &s) { s.NoBdeCheck = true; })},
      {"language check accepted, no effect", {"/NO_LANGCHECK"}, {}},
      {"version check", {"/NO_VERCHECK"}, With([](auto &s) { s.NoVersionCheck = true; })},
      {"create field", {"/NO_CREATEFIELD"}, With([](auto &s) { s.NoCreateField = true; })},
      {"service mode", {"/SERVICE_MODE"}, With([](auto &s) {
         s.ServiceMode = true;
         s.DiagnosticsOn = true;
       })},
      {"net dir", {"/ND:/srv/net"}, With([](auto &s) { s.CmdLineNetDir = "/srv/net"; })},
      {"lower case not recognised", {"/db:/x", "/u:adam", "/service_mode", "/d"}, {}},
      {"prefix with suffix still matches", {"/NO_VERCHECKX"}, With([](auto &s) { s.NoVersionCheck = true; })},
      {"empty values", {"/U:", "/DB:"}, With([](auto &s) { s.DiagnosticsOn = true; })},
      {"later argument wins", {"/U:A", "/U:B", "/ND:x"}, With([](auto &s) {
         // Both /U: arguments are applied in order, so B overwrites A; /ND:x is another switch and
         // keeps its own value.
         s.CmdLineUser = "B";
         s.CmdLineNetDir = "x";
       })},
      {"unknown arguments ignored", {"baza", "-DB:/x", "U:a"}, {}},
      {"Polish letters kept", {"/U:Żaneta"}, With([](auto &s) { s.CmdLineUser = QStringLiteral("Żaneta"); })},
  };
  for (const ParseCase &c : cases) {
    // The checks below are the same for all rows, so this trace is what tells which row failed. A
    // field added to the struct needs its own line here, or a difference in it goes unnoticed.
    SCOPED_TRACE(c.name);
    const CommandLineSwitches got = dz::ParseCommandLineArgs(c.args);
    EXPECT_EQ(got.CmdLineUser, c.expected.CmdLineUser);
    EXPECT_EQ(got.CmdLinePasswordSource, c.expected.CmdLinePasswordSource);
    EXPECT_EQ(got.CmdLineDatabase, c.expected.CmdLineDatabase);
    EXPECT_EQ(got.CmdLineNetDir, c.expected.CmdLineNetDir);
    EXPECT_EQ(got.DiagnosticsOn, c.expected.DiagnosticsOn);
    EXPECT_EQ(got.ServiceMode, c.expected.ServiceMode);
    EXPECT_EQ(got.NoBdeCheck, c.expected.NoBdeCheck);
    EXPECT_EQ(got.NoVersionCheck, c.expected.NoVersionCheck);
    EXPECT_EQ(got.NoCreateField, c.expected.NoCreateField);
  }
}

TEST(CommandLine, PasswordFromStandardInput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const char text[] = "tajne hasło\r\nreszta\n";
  // The terminating zero is left out of the count. The short text fits in the pipe's buffer, so
  // the write ends without a reader.
  ASSERT_EQ(::write(fds[1], text, sizeof text - 1), ssize_t(sizeof text - 1));
  ::close(fds[1]);
  // The password ends at the first line break: CR and LF are dropped, the blank inside stays and
  // "reszta" is ignored.
  EXPECT_EQ(dz::ReadLogonPasswordFrom("-", fds[0]), QStringLiteral("tajne hasło"));
  ::close(fds[0]);
}

TEST(CommandLine, PasswordFileMustBeOwnerOnly) {
  QTemporaryDir dir;
  const QString path = dir.filePath("haslo");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("sekret\n");
  f.close();

  ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_EQ(dz::ReadLogonPassword(path), "sekret");

  // One extra read bit for others is enough to turn the accepted file into a refused one.
  ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
  try {
    dz::ReadLogonPassword(path);
    FAIL() << "a file readable by others was accepted";
  } catch (const dz::Error &e) {
    EXPECT_TRUE(e.text().startsWith("Plik z hasłem jest dostępny dla innych użytkowników")) << e.what();
  }
}

TEST(CommandLine, PasswordTypedOnCommandLineIsRefusedWithoutEcho) {
  try {
    dz::ReadLogonPassword("MojeHaslo123");
    FAIL() << "a password given in place of a file was accepted";
  } catch (const dz::Error &e) {
    EXPECT_TRUE(e.text().startsWith("Nie można odczytać pliku z hasłem")) << e.what();
    // The argument is treated as a path, so an error quoting that path would print the password.
    // Both the text and the detail are searched for it.
    EXPECT_FALSE(e.text().contains("MojeHaslo123"));
    EXPECT_FALSE(e.detail().contains("MojeHaslo123"));
  }
}
