// The command line of a desktop entry's Exec value opened on a file: field codes for the file
// replaced by it as one argument, other field codes dropped, quoting kept, and the file added when
// the entry names none.
#include "platform/detached_program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

// Sets environment variables for one test and puts them back after it.
class Environment {
public:
  void Set(const char *name, const QByteArray &value) {
    saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv(name, value);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      it->set ? qputenv(it->name, it->value) : qunsetenv(it->name);
  }

private:
  struct Saved {
    const char *name;
    QByteArray value;
    bool set;
  };
  std::vector<Saved> saved_;
};

void MakeProgram(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n");
  f.close();
  f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

TEST(TextEditor, WithoutADesktopEditorTheUsersEditorRunsInATerminal) {
  QTemporaryDir bin;
  MakeProgram(bin.filePath("x-terminal-emulator"));
  MakeProgram(bin.filePath("vi"));
  MakeProgram(bin.filePath("nano"));
  const QString terminal = bin.filePath("x-terminal-emulator");
  // The file's name is one argument, whatever a shell would make of it.
  const QString file = QStringLiteral("/tmp/a b/$(x);_adr00011.htm");
  Environment env;
  // Neither xdg-mime nor a desktop entry can be found: the desktop names no editor.
  env.Set("PATH", bin.path().toLocal8Bit());
  env.Set("XDG_DATA_DIRS", bin.path().toLocal8Bit());
  env.Set("XDG_DATA_HOME", bin.path().toLocal8Bit());
  const struct {
    const char *visual, *editor;
    QStringList expected;
  } cases[] = {
      {"vi -R", "nano", {terminal, "-e", bin.filePath("vi"), "-R", file}},
      {"", "nano", {terminal, "-e", bin.filePath("nano"), file}},
      {"brak-takiego", "nano", {terminal, "-e", bin.filePath("nano"), file}},
      {"", "", {}},
  };
  for (const auto &c : cases) {
    env.Set("VISUAL", c.visual);
    env.Set("EDITOR", c.editor);
    EXPECT_EQ(dz::TextEditorCommand(file), c.expected) << c.visual << " " << c.editor;
  }
  // Without a terminal a terminal editor cannot be shown.
  QFile::remove(terminal);
  env.Set("VISUAL", "vi");
  EXPECT_EQ(dz::TextEditorCommand(file), QStringList());
}

} // namespace
