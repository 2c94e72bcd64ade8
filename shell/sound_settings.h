// Which kinds of message boxes beep before they appear: section "Dźwięki" of the user's user<N>.ini
// (keys "Error", "Warning", "Information", "Confirmation"), copied into the sound switches of the
// message boxes.
#pragma once

namespace dz {

class Settings;

struct SoundSwitches {
  bool error = false;
  bool warning = false;
  bool info = false;
  bool confirm = false;
  bool operator==(const SoundSwitches &) const = default;
};

// The four keys, a missing one read as missingAs: false when a user becomes current, true in the
// settings windows. Without an open user file all four are off.
SoundSwitches ReadSoundSettings(const Settings &settings, bool missingAs);
void WriteSoundSettings(Settings &settings, const SoundSwitches &switches);
// The message boxes take the switches at once.
void ApplySoundSwitches(const SoundSwitches &switches);
// Read (a missing key as off) and applied: what happens when a user becomes current.
void LoadSoundSwitches(const Settings &settings);

} // namespace dz
