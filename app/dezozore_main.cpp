// Entry of the main program: the application object, the real message boxes, and the run.
#include "app/global_instances.h"
#include "foundation/ui/application.h"
#include "foundation/ui/message_boxes.h"
#include "shell/ui/program_entry.h"

int main(int argc, char **argv) {
  dz::UsePolishSystemDates();
  dz::Application app(argc, argv);
  dz::SettleSystemLocale();
  dz::QtUserMessages messages;
  dz::ScopedUserMessages shown(&messages);
  return dz::RunProgram(app.arguments().mid(1), dz::DezozoreInstances());
}
