// Entry of the converter program: the application object, Qt's Polish translation, the real
// message boxes, and the converter's run.
#include "converter/ui/start_page.h"
#include "foundation/ui/application.h"
#include "foundation/ui/message_boxes.h"
#include "foundation/ui/progress_window.h"
#include "platform/private_files.h"

int main(int argc, char **argv) {
  // The converted data lands in the database folder, shared by the group as the program's own files.
  dz::RestrictNewFilesToOwnerAndGroup();
  dz::UsePolishSystemDates();
  dz::Application app(argc, argv);
  dz::SettleSystemLocale();
  dz::InstallQtTranslation();
  dz::QtUserMessages messages;
  dz::ScopedUserMessages shown(&messages);
  // Long runs show their progress and "Przerwij" after half a second.
  dz::InstallProgressWindows();
  return dz::RunMigrat(app.arguments().mid(1));
}
