// The application object: every exception that leaves an event handler or a slot is caught where
// Qt delivers the event and handed to the exception handler, so one failing click shows its message
// and the program goes on (or ends, for the failures after which it cannot work).
#pragma once

#include <QApplication>

namespace dz {

class Application : public QApplication {
  Q_OBJECT
public:
  Application(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;
};

// Dates that Qt's own dialogs take from the system's locale (the file dialog's column of changes)
// in Polish, unless the user fixed every category himself (LC_ALL). UsePolishSystemDates goes
// before the application object; SettleSystemLocale after it: Qt has then read the locale, the C
// library's character handling follows the user's locale again (the Polish time category may be
// missing from the system) and programs started later get the user's own environment.
void UsePolishSystemDates();
void SettleSystemLocale();

// Qt's own Polish translation for the standard dialogs and buttons (file dialog, input dialog),
// installed once into the running application. False when the translation cannot be found.
bool InstallQtTranslation();

} // namespace dz
