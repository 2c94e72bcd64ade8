// What the transfer configuration window "Konfiguracja przelewów" (TSetPrzelF) does to the stored
// settings, apart from its widgets: the common print parameters of the three transfer kinds erased
// from program.ini, and the ordinary kind's parameters of every user dropped.
#pragma once

#include "data/przdm.h"

#include <QString>
#include <functional>

namespace dz {

class Settings;
class ZTable;

// Whether users may keep their own print parameters: program.ini, "Veririv"/"UserCanChange".
bool UsersMayChangePrintParameters(const Settings &settings);
void SetUsersMayChangePrintParameters(Settings &settings, bool allowed);

// Erases the sections "Veririv", "Przelew_ZUS" and "Przelew_PIT" of program.ini, in this order:
// every kind then loads the built-in defaults, and "UserCanChange" is off.
void EraseCommonPrintParameters(Settings &settings);

// Calls `each` with the "@I" of every row of the users table. A closed table is opened for the
// walk and closed after it; an open one is put back on the current user's row (currentUserNo).
void ForEachUser(ZTable &users, int currentUserNo, const std::function<void(int userNo)> &each);

} // namespace dz
