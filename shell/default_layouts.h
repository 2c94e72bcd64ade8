// The default window layouts shipped in the database's BIN folder, one file per screen class and
// settings kind, and what the main window does with them: the files' names, the one-time change of
// older long column keys to the short ones, and the application of a default file to a user's own
// file (window sections copied, values cut to 100 characters, the windows' parameters cleared).
#pragma once

#include "foundation/ini_file.h"
#include "lists/layout_storage.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dz {

// The three sets of default files: list windows of kind 1 (copied into user<N>.ini), of kind 2
// (user<N>_2.ini) and query windows (userQ<N>.ini).
enum class LayoutSet { Kind1, Kind2, Query };

// Above 800 pixels the "1024" files, at 96 dpi "x", else "B": "1024x768.ini", "800B602.ini",
// "1024xQ.ini" …
QString DefaultLayoutSetFile(LayoutSet set, const ScreenMetrics &screen);
// <mainDir>/BIN/<that file>, found without regard to letter case.
QString DefaultLayoutSetPath(const QString &mainDir, LayoutSet set, const ScreenMetrics &screen);
// The base names of the set's four files, the order the key conversion takes them in.
QStringList DefaultLayoutBaseNames(LayoutSet set);

// The program ships the default-layout files of every set and screen in its seed's BIN. Copies those
// that binDir lacks (names in any letter case); a file there is never replaced, since it may hold
// the users' own defaults (Ctrl+Alt+F12). Returns the failures' texts.
QStringList AddMissingDefaultLayouts(const QString &seedDir, const QString &binDir);

// ---- the one-time key conversion

// The first line of a converted file.
inline constexpr const char *kConvertedKeysMark = "[2.2x]";
// Whether the content's first line is exactly the mark.
bool LayoutKeysConverted(const QByteArray &content);
// The mark's line, then every line of the content with its long key prefix ("FName", "TCaption",
// "CWidth", "CAlignment", "CColor", "CFName", "CFSize", "CFStyle", "CFColor", "CBStyle",
// "CReadOnly") replaced by the short one, each pair on the result of the one before. Other bytes
// and the line ends stay as they are.
QByteArray ConvertLayoutKeyLines(const QByteArray &content);
// <binDir>/<baseName>.ini converted unless missing or converted already. The new content replaces
// the file whole (written beside it, then renamed over it), so a crash leaves the old file or the
// new one. A file that cannot be written raises dz::Error. True when the file was converted.
bool ConvertLayoutFileKeys(const QString &binDir, const QString &baseName);
// The four kind-1 default files and the user's user<N>.ini.
void ConvertUserLayoutKeys(const QString &binDir, int userNo);

// ---- applying a default file to a user's file

// A default value longer than this is cut.
inline constexpr int kDefaultValueLength = 100;

// The window sections of a default file, in file order (the conversion mark is none).
QStringList DefaultWindowSections(const IniDocument &defaults);
// A section with a window's placement ("Left", "Top", "Width" or "Height").
bool HoldsWindowPlacement(const IniDocument &doc, const QString &section);

struct DefaultsApplication {
  bool layouts = false;    // the sections copied
  bool parameters = false; // the windows' parameters cleared
  // Query windows keep their search field ("SField") from the defaults; list windows do not.
  bool copySearchField = false;
  // The keys that stay when parameters are cleared; none: this set has no clearing.
  std::function<bool(const QString &key)> keepKey;
  // Texts of the progress runs of the copy and of the clearing.
  QString copyMessage;
  QString clearMessage;
  // A section that is no window of the set (the main window's): neither removed nor cleared.
  QString keepSection;
};

// The text raised for a default file without window sections.
inline constexpr const char *kNoDefaultsText = "Brak plików domyślnych konfiguracji";

// Applies the defaults to the user's file, one change of the file per section:
// - with both layouts and parameters, the window sections of the user's file go first: those the
//   defaults name and those holding a placement (every other setting of the user stays);
// - with layouts, every key line of each default section is written into the same section of the
//   user's file, its value cut to kDefaultValueLength characters ("SField" only for query windows);
// - with parameters and keepKey, every key of each default section that keepKey refuses is deleted
//   from the user's file.
// Defaults without window sections raise dz::Error(emptyText) and change nothing.
void ApplyDefaultLayoutFile(const IniDocument &defaults, IniFile &user, const DefaultsApplication &how,
                            const QString &emptyText);

} // namespace dz
