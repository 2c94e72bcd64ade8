#include "shell/window_settings.h"

#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"

#include <QDir>

namespace dz {

bool IsWindowLayoutKey(const QString &key) {
  static const QStringList whole = {QStringLiteral("CCount"),   QStringLiteral("Left"),
                                    QStringLiteral("Top"),      QStringLiteral("Width"),
                                    QStringLiteral("Height"),   QStringLiteral("TWidth"),
                                    QStringLiteral("ShowSysC"), QStringLiteral("ShowH")};
  static const QStringList prefixes = {QStringLiteral("FN"),  QStringLiteral("TC"),  QStringLiteral("CW"),
                                       QStringLiteral("CA"),  QStringLiteral("CC"),  QStringLiteral("CFN"),
                                       QStringLiteral("CFS"), QStringLiteral("CFT"), QStringLiteral("CFC"),
                                       QStringLiteral("CBS"), QStringLiteral("CR")};
  if (whole.contains(key))
    return true;
  for (const QString &p : prefixes)
    if (key.startsWith(p))
      return true;
  return false;
}

void ClearWindowParameters(IniFile &file, const QString &section) {
  file.Update([&](IniDocument &doc) {
    for (const QString &key : doc.Keys(section))
      if (!IsWindowLayoutKey(key))
        doc.DeleteKey(section, key);
  });
}

void ClearWindowSettings(Settings &settings, const QString &section, int userNo) {
  if (userNo == Vars().UserNo && settings.UserIni()) {
    ClearWindowParameters(*settings.UserIni(), section);
    return;
  }
  if (Vars().MainDir.isEmpty())
    return;
  IniFile own(ResolvePathNoCase(QDir(Vars().MainDir).filePath(QStringLiteral("BIN")),
                                QStringLiteral("user%1.ini").arg(userNo)));
  ClearWindowParameters(own, section);
}

} // namespace dz
