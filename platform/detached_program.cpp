/*
 * Starts desktop programs in a session of their own and works out which command opens a text file.
 * The editor's command comes from the desktop entry that xdg-mime names, else from VISUAL or
 * EDITOR run in a terminal; it is returned as a word list and not started here. Both public start
 * functions resolve a bare name to a path first, because StartDetached uses execv, which does no
 * PATH search. An empty list or string means that nothing usable was found.
 */
#include "platform/detached_program.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dz {

namespace {

// Forks twice so that the program belongs to no one here; the child closes every descriptor above
// the standard three (which go to /dev/null) before it runs the program.
bool StartDetached(const QByteArray &path, const QList<QByteArray> &arguments = {}) {
  int ready[2];
  // The pipe reports how execv went: success closes the write end through O_CLOEXEC, so the parent
  // reads end of file, while failure sends one byte.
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
    // The middle child leaves at once, so the parent's waitpid returns soon and the program is
    // left for another process to reap. Exit status 1 carries a failed second fork to the parent.
    if (second != 0)
      _exit(second < 0 ? 1 : 0);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    struct rlimit lim;
    // The cap of 65536 bounds the closing loop when the limit is infinite or huge; a limit of 1024
    // closes 3 to 1023. The pipe's write end is spared because a failed execv still needs it.
    const int top =
        getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < 65536
            ? int(lim.rlim_cur)
            : 65536;
    for (int fd = 3; fd < top; ++fd)
      if (fd != ready[1])
        close(fd);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.constData()));
    for (const QByteArray &a : arguments)
      argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    execv(path.constData(), argv.data());
    // Tell the parent the program did not start.
    const char failed = 1;
    (void)!write(ready[1], &failed, 1);
    _exit(127);
  }
  // The parent's own write end must be closed before the read, or end of file would never come and
  // the read would block.
  close(ready[1]);
  int status = 0;
  waitpid(first, &status, 0);
  char failed = 0;
  const ssize_t n = read(ready[0], &failed, 1);
  close(ready[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n <= 0;
}

// The value of "Exec" in the "[Desktop Entry]" group of a desktop file.
QString DesktopEntryExec(const QString &desktopFile) {
  QFile f(desktopFile);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  QTextStream in(&f);
  bool entry = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    // Each group header sets the flag anew, so an Exec line in another group, such as a desktop
    // action, is passed over.
    if (line.startsWith(QLatin1Char('[')))
      entry = line == QLatin1String("[Desktop Entry]");
    else if (entry && line.startsWith(QLatin1String("Exec=")))
      return line.mid(5).trimmed();
  }
  return {};
}

} // namespace

bool StartDetachedProgram(const QString &program, const QStringList &arguments) {
  const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty())
    return false;
  QList<QByteArray> args;
  for (const QString &a : arguments)
    args << a.toLocal8Bit();
  return StartDetached(path.toLocal8Bit(), args);
}

QStringList DesktopExecCommand(const QString &exec, const QString &file) {
  // Split into words: double quotes group, a backslash inside them escapes the next character.
  QStringList words;
  QString word;
  bool quoted = false, inWord = false;
  for (int i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == QLatin1Char('\\') && i + 1 < exec.size())
        word += exec[++i];
      else if (c == QLatin1Char('"'))
        quoted = false;
      else
        word += c;
    } else if (c == QLatin1Char('"')) {
      // The quote itself begins a word, so "" yields an empty argument, and a"b c"d yields the
      // single word ab cd.
      quoted = inWord = true;
    } else if (c.isSpace()) {
      if (inWord)
        words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord)
    words << word;
  QStringList out;
  bool fileGiven = false;
  for (const QString &w : words) {
    if (w == QLatin1String("%f") || w == QLatin1String("%F") || w == QLatin1String("%u") ||
        w == QLatin1String("%U")) {
      out << file;
      fileGiven = true;
      continue;
    }
    // Other field codes (icon, name, location) stand for nothing here.
    QString arg;
    // Tells a word emptied by its codes from one that was empty in quotes: %i is left out, "" is
    // kept, and 100%% becomes 100%.
    bool dropped = false;
    for (int i = 0; i < w.size(); ++i) {
      if (w[i] == QLatin1Char('%') && i + 1 < w.size()) {
        ++i;
        if (w[i] == QLatin1Char('%'))
          arg += QLatin1Char('%');
        else
          dropped = true;
      } else {
        arg += w[i];
      }
    }
    if (!arg.isEmpty() || !dropped)
      out << arg;
  }
  // Without this return, an empty Exec value would make the file itself the program to run.
  if (out.isEmpty())
    return {};
  if (!fileGiven)
    out << file;
  return out;
}

QStringList DefaultTextEditorCommand(const QString &file) {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (query.isEmpty())
    return {};
  QProcess p;
  p.start(query, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
  // A query that hangs is killed after five seconds and counts as no default, which sends
  // TextEditorCommand on to VISUAL and EDITOR.
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(1000);
    return {};
  }
  const QString entry = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  if (entry.isEmpty() || entry.contains(QLatin1Char('/')))
    return {};
  const QString desktopFile = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
  if (desktopFile.isEmpty())
    return {};
  return DesktopExecCommand(DesktopEntryExec(desktopFile), file);
}

QStringList TextEditorCommand(const QString &file) {
  if (QStringList desktop = DefaultTextEditorCommand(file); !desktop.isEmpty())
    return desktop;
  // A terminal editor runs in a terminal window of its own; the file is one argument of it.
  for (const char *variable : {"VISUAL", "EDITOR"}) {
    const QStringList editor = QProcess::splitCommand(qEnvironmentVariable(variable));
    if (editor.isEmpty())
      continue;
    const QString program =
        editor.constFirst().contains(QLatin1Char('/'))
            ? (QFileInfo(editor.constFirst()).isExecutable() ? editor.constFirst() : QString())
            : QStandardPaths::findExecutable(editor.constFirst());
    if (program.isEmpty())
      continue;
    const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (terminal.isEmpty())
      return {};
    // With EDITOR set to "vim -n" this gives the terminal, -e, vim's full path, -n and the file.
    return QStringList{terminal, QStringLiteral("-e"), program} + editor.mid(1) + QStringList{file};
  }
  return {};
}

QString StartFirstDetachedProgram(const QStringList &programs) {
  for (const QString &name : programs) {
    const QString path = QStandardPaths::findExecutable(name);
    // A program that is found but fails to start does not end the search; the next name is tried.
    if (!path.isEmpty() && StartDetached(path.toLocal8Bit()))
      return path;
  }
  return {};
}

} // namespace dz
