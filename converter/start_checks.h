// The checks the converter makes of its switches before its wizard may go on, in their order; the
// first that fails gives the one message shown. The conversion inside the main program runs the
// same checks on the switches it splits from its line.
#pragma once

#include "foundation/converter_switches.h"

#include <QString>

namespace dz {

struct ConverterStartCheck {
  QString message; // empty: every check passed
  int firmNo = 0;  // "@I" of the firm whose folder "/D:" names, when the checks passed
  bool Passed() const { return message.isEmpty(); }
};

// The switches against the converter's version `version`: "/M:" given, the first three characters
// of "/V:" those of the version, "/P:" given, "/S:" exactly "DOS" or "WINDOWS"; then "/M:" a
// database root whose BIN holds the common tables and "/D:" the folder of one of its firms.
ConverterStartCheck CheckConverterStart(const ConverterSwitches &s, const QString &version);

} // namespace dz
