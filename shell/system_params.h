// The settings of the system parameters window "Środowisko": what it shows and what OK writes, in
// the user's user<N>.ini and the shared BIN/program.ini, together with the shade arithmetic of its
// printout greys and the Print.ini rewrite of "Odcienie na wydrukach".
//
// Every number is checked before anything is written, so a bad field leaves every file as it was.
// The mail and HTTP proxy passwords go to the user's secrets file, never to a shared file.
#pragma once

#include "foundation/print_shades.h"
#include "platform/pkcs11_tokens.h"
#include "shell/sound_settings.h"

#include <QString>
#include <array>
#include <optional>

namespace dz {

class Settings;

struct SystemParams {
  // "&Nawigacja"
  bool enterMoves = true; // "EnterKey"/"Active": ENTER moves to the next field
  // "&Dźwięki"
  SoundSwitches sounds{true, true, true, true};
  // "&Wydruki"
  ShadePalette shades;       // the five shades as "#RRGGBB"
  int printShading = 1;      // "Wydruki": 0 each printout its own, 1 all default, 2 all without greys
  bool dateInFooter = false; // "DataICzasWStopce"
  // "&Eksport"
  QString payerProgram;   // "ZUS"/"PPExe"
  QString editorProgram;  // "Wydruki HTML"/"EditorExe"
  QString payerFolder;    // "ZUS"/"PPDir"
  QString signingModule;  // "eDeklaracja"/"PodpisDLL"
  QString eInvoiceFolder; // "eFaktury"/"eFakturyDir"
  // "&Internet"
  QString smtpHost;
  QString smtpPort = QStringLiteral("25");
  QString smtpName;
  QString smtpEmail = QStringLiteral("@");
  QString smtpUser;
  QString smtpPassword;
  bool smtpAuth = false;
  bool smtpMakerServer = true; // "ZT"
  bool ftpPassive = true;
  bool proxyUse = false;
  QString proxyHost;
  QString proxyPort = QStringLiteral("21");
  bool httpProxyUse = false;
  QString httpProxyHost;
  QString httpProxyPort = QStringLiteral("8080");
  QString httpProxyAccount;
  QString httpProxyPassword;
  bool checkForNewVersion = true; // "FTP"/"NewVersion"
  // "&Klient/Serwer"
  int ztpClient = 0;
  bool ztpMessage = false;
  // "&Zaawansowane"
  bool diagnostics = false;                    // the run's diagnostic mode, no key
  bool archiveReminder = true;                 // stored inverted as "ArchRemain"
  int archiveDays = 7;                         // "ArchDays"
  bool showDatabase = false;                   // "Database"
  bool errorReports = false;                   // "Raport"
  QString openTimeOut = QStringLiteral("100"); // "OpenTimeOut", milliseconds

  bool operator==(const SystemParams &) const = default;
};

// The fields a check can refuse.
enum class ParamField { SmtpPort, ProxyPort, HttpProxyPort, OpenTimeOut, ArchiveDays };

struct ParamError {
  ParamField field;
  QString message;
};

// Defaults with no Linux meaning of their own: the payer program and its folder (empty); the
// signing module is DefaultSigningModule() of the PKCS#11 layer.

// Every key with its default; "HProxy" "Use" and "Host" default to the FTP proxy's values just read;
// the diagnostic mode is the run's.
SystemParams ReadSystemParams(const Settings &settings);
// The first field that cannot be written, with the message naming it; nothing when all can.
std::optional<ParamError> CheckSystemParams(const SystemParams &p);
// Writes every key in the window's order (and Print.ini's "defaults"/"nogreys" for choices 1 and 2).
// Check first: a value that is not a number raises dz::Error.
void WriteSystemParams(Settings &settings, const SystemParams &p);
// Choice 1 or 2: every section of <MainDir>/BIN/Print.ini gets "defaults" and "nogreys", one of them
// true; choice 0, or a missing file, changes nothing.
void ApplyPrintShading(const QString &mainDir, int choice);
// The table-open pause in milliseconds (after a successful check).
int OpenTimeOutMs(const SystemParams &p);

// ---- the shades of "Odcienie szarości"
// (R + G + B) / 3, rounded.
int ShadeLevel(const Rgb &c);
// The bar of a shade moved to level: a grey (level 0 before) becomes that grey, any other colour
// keeps its tint with each component scaled by level / its own level, limited to 0..255.
Rgb ApplyShadeLevel(const Rgb &c, int level);
// The common bar (-100..100) over a bar's remembered position: a position below 255 becomes
// position × (common + 100) / 100, rounded and limited to 0..255; 255 stays.
int ScaleShadeLevel(int remembered, int common);
// "Domyślne": white, 236, 220, 188 grey, black.
const std::array<Rgb, 5> &DefaultShadeColours();

} // namespace dz
