// Entry of the main program: the application object, the real message boxes, the desktop's PDF
// viewer for the PDF printouts, and the run.
#include "app/global_instances.h"
#include "foundation/ui/application.h"
#include "foundation/ui/message_boxes.h"
#include "foundation/ui/progress_window.h"
#include "printing/pdf_printing.h"
#include "shell/ui/program_entry.h"

#include <QDesktopServices>
#include <QUrl>

int main(int argc, char **argv) {
  dz::UsePolishSystemDates();
  dz::Application app(argc, argv);
  dz::SettleSystemLocale();
  dz::QtUserMessages messages;
  dz::ScopedUserMessages shown(&messages);
  // Long runs show their progress and "Przerwij" after half a second.
  dz::InstallProgressWindows();
  dz::ProgramPdfPrinting().SetViewer(
      [](const QString &file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); });
  return dz::RunProgram(app.arguments().mid(1), dz::DezozoreInstances());
}
