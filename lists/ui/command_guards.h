// What the list windows' commands share: a failure goes to the application's handler (a silent
// abort stays silent, never reaching Qt), and the hourglass over a longer command.
#pragma once

#include "foundation/exception_handler.h"
#include "platform/error.h"

#include <QApplication>

namespace dz {

// The application's report of the exception being handled.
inline void ReportException(QObject *sender) {
  try {
    HandleCurrentException(sender);
  } catch (const Abort &) {
  }
}

template <class F> void Guarded(QObject *sender, F &&f) {
  try {
    f();
  } catch (...) {
    ReportException(sender);
  }
}

struct Hourglass {
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
  Hourglass(const Hourglass &) = delete;
  Hourglass &operator=(const Hourglass &) = delete;
};

} // namespace dz
