/*
 * Carries the four sound switches between the user's ini file and the program variables. Storing
 * and applying are separate steps: WriteSoundSettings leaves the running program's switches alone,
 * and ApplySoundSwitches leaves the file alone, so a change meant to work now and later needs
 * both.
 */
#include "shell/sound_settings.h"

#include "foundation/progvars.h"
#include "foundation/settings.h"

#include <QString>

namespace dz {

namespace {

const QString kSection = QStringLiteral("Dźwięki");
const QString kError = QStringLiteral("Error");
const QString kWarning = QStringLiteral("Warning");
const QString kInfo = QStringLiteral("Information");
const QString kConfirm = QStringLiteral("Confirmation");

} // namespace

SoundSwitches ReadSoundSettings(const Settings &settings, bool missingAs) {
  SoundSwitches s;
  s.error = settings.ReadUserBool(kSection, kError, 1, missingAs);
  s.warning = settings.ReadUserBool(kSection, kWarning, 1, missingAs);
  s.info = settings.ReadUserBool(kSection, kInfo, 1, missingAs);
  s.confirm = settings.ReadUserBool(kSection, kConfirm, 1, missingAs);
  return s;
}

void WriteSoundSettings(Settings &settings, const SoundSwitches &switches) {
  IniFile *file = settings.UserIni();
  // Without a user file the switches are dropped silently; the caller gets no sign of it.
  if (!file)
    return;
  // One change of the file for the four keys.
  file->Update([&](IniDocument &doc) {
    // Both states are written out, so after a save no key is missing and missingAs no longer
    // affects these four.
    doc.SetValue(kSection, kError, switches.error ? QStringLiteral("1") : QStringLiteral("0"));
    doc.SetValue(kSection, kWarning, switches.warning ? QStringLiteral("1") : QStringLiteral("0"));
    doc.SetValue(kSection, kInfo, switches.info ? QStringLiteral("1") : QStringLiteral("0"));
    doc.SetValue(kSection, kConfirm, switches.confirm ? QStringLiteral("1") : QStringLiteral("0"));
  });
}

void ApplySoundSwitches(const SoundSwitches &switches) {
  ProgramVars &v = Vars();
  v.SoundOnError = switches.error;
  v.SoundOnWarning = switches.warning;
  v.SoundOnInfo = switches.info;
  v.SoundOnConfirm = switches.confirm;
}

void LoadSoundSwitches(const Settings &settings) {
  // With false, a user whose file lacks the keys starts without sounds.
  ApplySoundSwitches(ReadSoundSettings(settings, false));
}

} // namespace dz
