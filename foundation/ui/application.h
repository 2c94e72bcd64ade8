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

// Qt's own Polish translation for the standard dialogs and buttons (file dialog, input dialog),
// installed once into the running application. False when the translation cannot be found.
bool InstallQtTranslation();

} // namespace dz
