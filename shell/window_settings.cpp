/*
 * Removes a window's stored choices from a user's ini section while leaving the keys that describe
 * its looks. ClearWindowSettings and ClearQueryWindowSettings pick the file, then hand it on with
 * a predicate that says which keys stay. Ordinary and query windows share the same deleting code
 * and differ only in the file and the predicate.
 */
#include "shell/window_settings.h"

#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"

#include <QDir>

namespace dz {

namespace {

// The match is case-sensitive and looks only at the start of the key: "CW3" is kept, "cw3" is not.
// A new parameter whose name happens to start with one of these prefixes would survive clearing.
bool HasColumnPrefix(const QString &key) {
  static const QStringList prefixes = {QStringLiteral("FN"),  QStringLiteral("TC"),  QStringLiteral("CW"),
                                       QStringLiteral("CA"),  QStringLiteral("CC"),  QStringLiteral("CFN"),
                                       QStringLiteral("CFS"), QStringLiteral("CFT"), QStringLiteral("CFC"),
                                       QStringLiteral("CBS"), QStringLiteral("CR")};
  for (const QString &p : prefixes)
    if (key.startsWith(p))
      return true;
  return false;
}

void ClearParameters(IniFile &file, const QString &section, bool (*keep)(const QString &)) {
  file.Update([&](IniDocument &doc) {
    for (const QString &key : doc.Keys(section))
      if (!keep(key))
        doc.DeleteKey(section, key);
  });
}

// Needs a non-empty MainDir: with an empty one QDir stands for the current directory, and BIN
// would be looked for there.
IniFile OwnUserFile(const QString &name) {
  return IniFile(ResolvePathNoCase(QDir(Vars().MainDir).filePath(QStringLiteral("BIN")), name));
}

} // namespace

bool IsWindowLayoutKey(const QString &key) {
  static const QStringList whole = {QStringLiteral("CCount"),   QStringLiteral("Left"),
                                    QStringLiteral("Top"),      QStringLiteral("Width"),
                                    QStringLiteral("Height"),   QStringLiteral("TWidth"),
                                    QStringLiteral("ShowSysC"), QStringLiteral("ShowH")};
  return whole.contains(key) || HasColumnPrefix(key);
}

void ClearWindowParameters(IniFile &file, const QString &section) {
  ClearParameters(file, section, IsWindowLayoutKey);
}

// TWidth and ShowH are missing from this list and match no column prefix, so in a query window's
// section they are deleted.
bool IsQueryWindowLayoutKey(const QString &key) {
  static const QStringList whole = {QStringLiteral("CCount"), QStringLiteral("Left"),
                                    QStringLiteral("Top"),    QStringLiteral("Width"),
                                    QStringLiteral("Height"), QStringLiteral("ShowSysC")};
  return whole.contains(key) || HasColumnPrefix(key);
}

void ClearQueryWindowParameters(IniFile &file, const QString &section) {
  ClearParameters(file, section, IsQueryWindowLayoutKey);
}

void ClearQueryWindowSettings(Settings &settings, const QString &section, int userNo) {
  // The current user's file is changed through the object already open in Settings. If it is not
  // open, the code below finds the file by number, for example userQ7.ini for user 7.
  if (userNo == Vars().UserNo && settings.UserQueryIni()) {
    ClearQueryWindowParameters(*settings.UserQueryIni(), section);
    return;
  }
  if (Vars().MainDir.isEmpty())
    return;
  IniFile own = OwnUserFile(QStringLiteral("userQ%1.ini").arg(userNo));
  ClearQueryWindowParameters(own, section);
}

void ClearWindowSettings(Settings &settings, const QString &section, int userNo) {
  if (userNo == Vars().UserNo && settings.UserIni()) {
    ClearWindowParameters(*settings.UserIni(), section);
    return;
  }
  // Without a database folder there is no file to find, so the call ends quietly with nothing
  // cleared.
  if (Vars().MainDir.isEmpty())
    return;
  IniFile own = OwnUserFile(QStringLiteral("user%1.ini").arg(userNo));
  ClearWindowParameters(own, section);
}

} // namespace dz
