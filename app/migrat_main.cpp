// Entry of the converter program: the application object, Qt's Polish translation, the real
// message boxes, and the converter's run.
#include "converter/ui/start_page.h"
#include "foundation/ui/application.h"
#include "foundation/ui/message_boxes.h"

int main(int argc, char **argv) {
  dz::UsePolishSystemDates();
  dz::Application app(argc, argv);
  dz::SettleSystemLocale();
  dz::InstallQtTranslation();
  dz::QtUserMessages messages;
  dz::ScopedUserMessages shown(&messages);
  return dz::RunMigrat(app.arguments().mid(1));
}
