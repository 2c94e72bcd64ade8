#include "foundation/ui/application.h"

#include "foundation/exception_handler.h"
#include "platform/error.h"

#include <QLibraryInfo>
#include <QTranslator>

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
  installed = translator;
  return true;
}

} // namespace dz
