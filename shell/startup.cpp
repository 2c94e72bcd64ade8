/*
 * Works out facts the program needs at start-up, mostly as functions whose result depends on their
 * arguments alone, so they run without a window. Callers pass in snapshots of state, such as
 * IdleState or CaptionState, and act on the answer themselves; nothing here reads an ini directly
 * or touches a window. The exception is the ending flag, shared by the three functions at the end
 * of the file.
 */
#include "shell/startup.h"

#include "foundation/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace dz {

QString MakeConnectionId(QRandomGenerator &random) {
  // bounded(8999) gives 0..8998, so the number has four digits and the identifier is seven
  // characters long. Swapping this draw with the letters would change what a seeded generator
  // produces.
  const int number = int(random.bounded(8999)) + 1000;
  QString id;
  for (int i = 0; i < 3; ++i)
    id += QChar(u'A' + int(random.bounded(24)));
  return id + QString::number(number);
}

QString StartupFailureText(const QString &message) {
  return QStringLiteral("Błąd uruchomienia programu:\r\n\r\n(") + message +
         QStringLiteral(")\r\n\r\n"
                        "Zamknij program i spróbuj ponownie.\r\n"
                        "Jeśli błąd się powtórzy zamknij Windows i spróbuj ponownie.\r\n"
                        "Jeśli błąd się powtórzy skontaktuj się z dealerem lub producentem programu.");
}

QString ShowTimeFailureText(const QString &message) {
  return QStringLiteral("Błąd uruchomienia programu: \r\n") + message;
}

ShowTimeFailure ClassifyShowTimeFailure(const QString &message) {
  if (message == QLatin1String("Operation aborted"))
    return ShowTimeFailure::Silent;
  if (message.contains(QLatin1String("Insufficient memory for this operation")))
    return ShowTimeFailure::PassOn;
  return ShowTimeFailure::Report;
}

namespace {

QString WithSeparator(QString dir) {
  if (!dir.endsWith(QDir::separator()) && !dir.endsWith(u'/'))
    dir += QDir::separator();
  return dir;
}

// Stops at one character so that the root "/" survives.
QString WithoutSeparator(QString dir) {
  while (dir.size() > 1 && (dir.endsWith(QDir::separator()) || dir.endsWith(u'/')))
    dir.chop(1);
  return dir;
}

} // namespace

// With programDir "/opt/app/BIN", f is "/opt/app/BIN/" and p is "/opt/app/". An ini found in p is
// then read instead of ownIni, and p without its separator is the default handed to readKatalog. A
// non-empty cmdLineDatabase wins outright, and readKatalog is not called.
StartupIni ResolveStartupIni(const QString &programDir, const QString &iniName, const QString &ownIni,
                             const QString &cmdLineDatabase,
                             const std::function<QString(const QString &, const QString &)> &readKatalog) {
  const QString f = WithSeparator(QDir::toNativeSeparators(programDir));
  // Only a program folder that is itself named BIN has its settings one level up; a BIN
  // somewhere higher in the path says nothing about the installation.
  const QFileInfo fInfo(WithoutSeparator(f));
  const bool inBin = fInfo.fileName().compare(QLatin1String("BIN"), Qt::CaseInsensitive) == 0;
  const QString p = inBin ? WithSeparator(QDir::toNativeSeparators(fInfo.absolutePath())) : f;

  StartupIni result;
  const std::optional<QString> found = inBin ? FindPathNoCase(p, iniName) : std::nullopt;
  const bool parentExists = found && QFileInfo(*found).isFile();
  const QString parentIni = parentExists ? QDir::toNativeSeparators(*found) : QString();
  result.iniFile = inBin && parentExists ? parentIni : ownIni;
  result.databaseDir =
      !cmdLineDatabase.isEmpty() ? cmdLineDatabase : readKatalog(result.iniFile, WithoutSeparator(p));
  result.databaseDir = WithoutSeparator(result.databaseDir);
  // Only a flag: the file is still there on return, and the caller has to delete it after reading.
  result.deleteIniAfter = inBin && parentExists;
  return result;
}

QString MainWindowCaption(const CaptionState &s) {
  QString caption = s.productPrefix + QStringLiteral(" w.") + s.programVersion;
  if (s.serviceMode)
    caption += QStringLiteral(" !TRYB SERWISOWY!");
  else if (s.diagnosticsOn)
    caption += QStringLiteral(" !TRYB DIAGNOSTYCZNY!");
  if (s.showDatabaseFolder)
    caption += QStringLiteral(" (") + s.databaseDir + QStringLiteral(")");
  return caption;
}

// With extent 1920 and margin 100, 1900 becomes 1820 and 500 stays. If the margin exceeds the
// extent the limit is negative, and the edge becomes 0.
int ClampSavedEdge(int value, int screenExtent, int margin) {
  if (value < 1)
    return 0;
  const int limit = screenExtent - margin;
  return value > limit ? std::max(limit, 0) : value;
}

// The order of the tests decides. While the first idle is pending but neither start-up case
// applies, for instance with the logon dialog visible, the answer is IdleHook.
IdleAction DecideIdleAction(const IdleState &s) {
  if (s.busy || s.terminating)
    return IdleAction::None;
  if (s.firstIdlePending && s.windowActive && !s.logonDialogVisible)
    return IdleAction::FirstIdle;
  if (s.firstIdlePending && s.windowVisible && !s.windowActive && s.splashVisible && !s.splashIsBackground &&
      !s.logonDialogVisible)
    return IdleAction::FocusMainWindow;
  return IdleAction::IdleHook;
}

namespace {
bool terminating = false;
}

void TerminateApplication() {
  // Set even when no QCoreApplication exists, in which case there is no loop to quit.
  terminating = true;
  if (QCoreApplication *app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool ApplicationTerminating() {
  return terminating;
}

void ClearApplicationTerminating() {
  terminating = false;
}

} // namespace dz
