/*
 * Keeps exceptions from leaving the event loop and settles the process's language settings.
 * UsePolishSystemDates changes LC_TIME and SettleSystemLocale puts it back, so the two belong
 * together in that order.
 */
#include "foundation/ui/application.h"

#include "foundation/exception_handler.h"
#include "platform/error.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>
#include <optional>

namespace dz {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    try {
      HandleCurrentException(receiver);
    } catch (const Abort &) {
      // The interrupted handler has already unwound; the abort has nothing left to stop.
    } catch (...) {
      // Nothing may leave the event loop: a failure inside the handler itself is dropped.
    }
  }
  return false;
}

namespace {

bool g_timeSet = false;
// Empty optional means LC_TIME was not set at all, which differs from being set to an empty text.
std::optional<QByteArray> g_userTime;

} // namespace

void UsePolishSystemDates() {
  // LC_ALL overrides LC_TIME, so changing the latter would have no effect.
  if (!qEnvironmentVariableIsEmpty("LC_ALL"))
    return;
  if (qEnvironmentVariableIsSet("LC_TIME"))
    g_userTime = qgetenv("LC_TIME");
  qputenv("LC_TIME", "pl_PL.UTF-8");
  g_timeSet = true;
}

void SettleSystemLocale() {
  if (!g_timeSet)
    return;
  (void)QLocale::system();
  // This follows the QLocale::system() call, which has to run while LC_TIME is still Polish.
  if (g_userTime)
    qputenv("LC_TIME", *g_userTime);
  else
    qunsetenv("LC_TIME");
  ::setlocale(LC_CTYPE, "");
  g_timeSet = false;
}

bool InstallQtTranslation() {
  static QTranslator *installed = nullptr;
  if (installed != nullptr)
    return true;
  auto *translator = new QTranslator(qApp);
  if (!translator->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  // Recorded only after success, so a failed load can be tried again.
  installed = translator;
  return true;
}

} // namespace dz
