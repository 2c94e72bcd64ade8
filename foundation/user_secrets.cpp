#include "foundation/user_secrets.h"

#include "foundation/ini_file.h"
#include "foundation/settings.h"

#include <QFileInfo>

namespace dz {

namespace {

// The program secrets' store under a section that names the user's file: program users who share
// one system account keep their own values.
QString SecretSectionOf(const Settings &settings, const QString &section) {
  return section + QLatin1Char('/') + QFileInfo(settings.UserIni()->FileName()).completeBaseName();
}

} // namespace

QString ReadUserSecret(const Settings &settings, const QString &section, const QString &key) {
  IniFile *user = settings.UserIni();
  if (user == nullptr)
    return {};
  const QString own = settings.ReadProgramSecret(SecretSectionOf(settings, section), key);
  if (!own.isEmpty())
    return own;
  return user->ReadString(section, key, QString());
}

void WriteUserSecret(Settings &settings, const QString &section, const QString &key, const QString &value) {
  IniFile *user = settings.UserIni();
  if (user == nullptr)
    return;
  settings.WriteProgramSecret(SecretSectionOf(settings, section), key, value);
  if (user->ValueExists(section, key))
    user->DeleteKey(section, key);
}

} // namespace dz
