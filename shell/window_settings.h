// The parameters of a window kept in a user's settings file: every key of the window's section that
// is not one of its layout keys (placement, columns). Clearing them gives the window its default
// choices back and keeps how it looks.
#pragma once

#include <QString>

namespace dz {

class IniFile;
class Settings;

// CCount, Left, Top, Width, Height, TWidth, ShowSysC, ShowH, or a key beginning with FN, TC, CW, CA,
// CC, CFN, CFS, CFT, CFC, CBS or CR (letter case as written).
bool IsWindowLayoutKey(const QString &key);
// Deletes every key of the section but the layout keys, in one change of the file.
void ClearWindowParameters(IniFile &file, const QString &section);
// TMainF.ClearWindowSettings: in the current user's open user<N>.ini when the number is his, else in
// that user's own file in the BIN folder of the database.
void ClearWindowSettings(Settings &settings, const QString &section, int userNo);

// Query windows keep fewer whole keys: CCount, Left, Top, Width, Height and ShowSysC; the same
// column prefixes.
bool IsQueryWindowLayoutKey(const QString &key);
void ClearQueryWindowParameters(IniFile &file, const QString &section);
// TMainF.ClearQueryWindowSettings: the same over the user's userQ<N>.ini (the open one for the
// current user).
void ClearQueryWindowSettings(Settings &settings, const QString &section, int userNo);

} // namespace dz
