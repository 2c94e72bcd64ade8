// What the windows' commands share: a failure goes to the application's handler (a silent abort
// stays silent, never reaching Qt), and the hourglass over a longer command.
#pragma once

#include "foundation/exception_handler.h"
#include "foundation/progress.h"
#include "platform/error.h"

namespace dz {

// The application's report of the exception being handled.
inline void ReportException(QObject *sender) {
  try {
    HandleCurrentException(sender);
  } catch (const Abort &) {
  }
}

// Runs a command; what it throws is reported, never passed on to Qt's event loop.
template <class F> void Guarded(QObject *sender, F &&f) {
  try {
    f();
  } catch (...) {
    ReportException(sender);
  }
}

// The hourglass for a command's scope: the one the progress protocol sets, so a progress window
// opened inside the command and a nested command leave the cursor as they found it.
using Hourglass = HourglassCursor;

} // namespace dz
