// TPMainF's document templates: the registry made after the first logon with a firm and freed when
// the database closes or its general data are replaced, the user's template font keys, and the own
// documents of the main menu printed through the registry the program installs.
#include "shell/ui/transfer_main_window.h"

#include "foundation/exception_handler.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"

#include <QAction>
#include <QMenu>

namespace dz {

namespace {

const QString kZmlSection = QStringLiteral("ZML");

} // namespace

void TPMainF::AfterLogin() {
  TMainF::AfterLogin();
  if (Vars().FirmNo > 0)
    LoadTemplates();
}

void TPMainF::OpenDatabase(int mode, int logonKind) {
  // The registry holds the own documents of the database that closes.
  FreeTemplates();
  TMainF::OpenDatabase(mode, logonKind);
}

void TPMainF::LoadTemplates() {
  if (templatesLoaded_ || !TemplatesLoader)
    return;
  HourglassCursor hourglass;
  TemplatesLoader();
  templatesLoaded_ = true;
}

void TPMainF::FreeTemplates() {
  if (!templatesLoaded_)
    return;
  templatesLoaded_ = false;
  if (TemplatesFreer)
    TemplatesFreer();
}

void TPMainF::ReadTemplateFontKeys() {
  if (settings().UserIni() == nullptr)
    return;
  const std::pair<const char *, const char *> keys[] = {
      {"AON", "<FONT Face=\"Arial\"><b>"},
      {"AOF", "</b></FONT>"},
      {"SON", "<FONT Face=\"Arial\" Size=\"-2\">"},
      {"SOF", "</FONT>"},
  };
  for (const auto &[key, def] : keys) {
    const QString name = QString::fromLatin1(key);
    const QString value = settings().ReadUserString(kZmlSection, name, 1, QString::fromLatin1(def));
    try {
      // Written back, so that the user finds them in his file to change.
      settings().WriteUserString(kZmlSection, name, 1, value);
    } catch (const std::exception &) {
    }
  }
}

void TPMainF::PrintOwnDocument(int number) {
  if (!DocumentPrinter)
    return;
  try {
    DocumentPrinter(number);
  } catch (const Abort &) {
    throw;
  } catch (const std::exception &e) {
    throw Error(QStringLiteral("Błąd wydruku dokumentu.\r") + ExceptionText(e));
  }
}

void TPMainF::PrepareDocumentItems() {
  for (QAction *item : mnuDokumenty->actions()) {
    if (!item->objectName().startsWith(QLatin1String("Dokument")) || !item->data().isValid())
      continue;
    const int number = item->data().toInt();
    auto print = [this, number] { Guarded(this, [this, number] { PrintOwnDocument(number); }); };
    if (DocumentItemPreparer) {
      try {
        DocumentItemPreparer(item, number, print);
      } catch (const std::exception &e) {
        ErrorMsg(ExceptionText(e));
      }
    }
    item->setEnabled(bool(DocumentPrinter));
  }
}

} // namespace dz
