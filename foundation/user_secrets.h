// Secrets of the current user's user<N>.ini sections (the mail password): the user<N>.ini files lie
// in the database's shared BIN folder, so the value goes to the user's own secrets file beside
// the program secrets (foundation/settings.h), kept apart per program user and database.
#pragma once

#include <QString>

namespace dz {

class Settings;

// The user's own value; while there is none, a clear-text value an older user<N>.ini still holds.
// Without an open user file: empty.
QString ReadUserSecret(const Settings &settings, const QString &section, const QString &key);
// Stores the value and removes any clear-text copy from user<N>.ini; nothing without a user file.
void WriteUserSecret(Settings &settings, const QString &section, const QString &key, const QString &value);

} // namespace dz
