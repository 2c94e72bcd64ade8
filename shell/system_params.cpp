/*
 * Moves the system parameters between the settings store and a SystemParams value, and does the
 * arithmetic of the shade bars. ReadSystemParams fills the value, CheckSystemParams names the
 * first field that cannot be stored, and WriteSystemParams converts and stores it. Ports and the
 * table timeout stay as text in between, so that what the user typed can be checked and reported.
 * Reading and writing use the same section constants and key names, and a change to one side has
 * to be made on the other. The shade functions work on plain values and touch no settings.
 */
#include "shell/system_params.h"

#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/user_secrets.h"
#include "platform/error.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace dz {

namespace {

// These section names are part of the stored format: after a rename, values saved earlier are no
// longer found and the defaults come back.
const QString kEnter = QStringLiteral("EnterKey");
const QString kSounds = QStringLiteral("Dźwięki");
const QString kHtml = QStringLiteral("Wydruki HTML");
const QString kZus = QStringLiteral("ZUS");
const QString kSign = QStringLiteral("eDeklaracja");
const QString kEInvoices = QStringLiteral("eFaktury");
const QString kSmtp = QStringLiteral("SMTP");
const QString kFtp = QStringLiteral("FTP");
const QString kProxy = QStringLiteral("Proxy");
const QString kHProxy = QStringLiteral("HProxy");
const QString kZtp = QStringLiteral("ZTP");
const QString kAdvanced = QStringLiteral("Zaawansowane");

QString K(const char *key) {
  return QString::fromUtf8(key);
}

// A whole number of the field's range: the text as typed, blanks around it allowed.
std::optional<int> WholeNumber(const QString &text, int low, int high) {
  bool ok = false;
  // toInt also reports failure for empty text and for values beyond int, so those end as nullopt
  // like any other bad input.
  const int v = text.trimmed().toInt(&ok, 10);
  if (!ok || v < low || v > high)
    return std::nullopt;
  return v;
}

constexpr int kMaxOpenTimeOut = 60000;
constexpr int kMaxArchiveDays = 9999;

// The throwing counterpart of WholeNumber, for values expected to have passed CheckSystemParams
// already. The message quotes the text as typed, and is the same for a number out of range.
int Number(const QString &text, int low, int high) {
  const auto v = WholeNumber(text, low, high);
  if (!v)
    throw Error(QStringLiteral("\"") + text + QStringLiteral("\" nie jest poprawną liczbą całkowitą"));
  return *v;
}

// lround takes halves away from zero, so 2.5 becomes 3.
int Round(double v) {
  return static_cast<int>(std::lround(v));
}

} // namespace

SystemParams ReadSystemParams(const Settings &s) {
  SystemParams p;
  p.enterMoves = s.ReadUserBool(kEnter, K("Active"), 1, true);
  p.sounds = ReadSoundSettings(s, true);
  p.shades = HtmlPalette();
  p.printShading = s.ReadProgramInteger(kHtml, K("Wydruki"), 1);
  p.dateInFooter = s.ReadProgramBool(kHtml, K("DataICzasWStopce"), false);

  p.payerProgram = s.ReadProgramString(kZus, K("PPExe"), QString());
  p.editorProgram = s.ReadProgramString(kHtml, K("EditorExe"), QString());
  p.payerFolder = s.ReadProgramString(kZus, K("PPDir"), QString());
  p.signingModule = s.ReadUserString(kSign, K("PodpisDLL"), 1, DefaultSigningModule());
  const QString mainDir = Vars().MainDir;
  // Without a main folder the default is empty; joining the name to an empty path would not give a
  // folder of the installation.
  p.eInvoiceFolder = s.ReadProgramString(
      kEInvoices, K("eFakturyDir"),
      mainDir.isEmpty() ? QString() : NativePath(JoinPath(mainDir, QStringLiteral("EFAKTURY"))));

  p.smtpHost = s.ReadUserString(kSmtp, K("Host"), 1, QString());
  p.smtpPort = s.ReadUserString(kSmtp, K("Port"), 1, QStringLiteral("25"));
  p.smtpName = s.ReadUserString(kSmtp, K("Name"), 1, QString());
  p.smtpEmail = s.ReadUserString(kSmtp, K("Email"), 1, QStringLiteral("@"));
  p.smtpUser = s.ReadUserString(kSmtp, K("User"), 1, QString());
  p.smtpPassword = ReadUserSecret(s, kSmtp, K("Password"));
  p.smtpAuth = s.ReadUserBool(kSmtp, K("Auth"), 1, false);
  p.smtpMakerServer = s.ReadUserBool(kSmtp, K("ZT"), 1, true);

  p.ftpPassive = s.ReadProgramBool(kFtp, K("Passive"), true);
  p.proxyUse = s.ReadProgramBool(kProxy, K("Use"), false);
  p.proxyHost = s.ReadProgramString(kProxy, K("Host"), QString());
  p.proxyPort = QString::number(s.ReadProgramInteger(kProxy, K("Port"), 21));
  // The FTP proxy values must already be in p here, since they serve as the defaults of this key
  // and the next. The port does not follow that pattern and has its own default.
  p.httpProxyUse = s.ReadProgramBool(kHProxy, K("Use"), p.proxyUse);
  p.httpProxyHost = s.ReadProgramString(kHProxy, K("Host"), p.proxyHost);
  p.httpProxyPort = QString::number(s.ReadProgramInteger(kHProxy, K("Port"), 8080));
  p.httpProxyAccount = s.ReadProgramString(kHProxy, K("Account"), QString());
  p.httpProxyPassword = s.ReadProgramSecret(kHProxy, K("Password"));
  p.checkForNewVersion = s.ReadUserBool(kFtp, K("NewVersion"), 1, true);

  p.ztpClient = s.ReadUserInteger(kZtp, K("Klient"), 1, 0);
  p.ztpMessage = s.ReadUserBool(kZtp, K("Message"), 1, false);

  // Taken from the running program, and WriteSystemParams stores nothing for it, so a change to
  // this field is not saved there.
  p.diagnostics = Vars().DiagnosticsOn;
  // The key holds the opposite of the field: a missing key reads as false, which leaves the
  // reminder on.
  p.archiveReminder = !s.ReadProgramBool(kAdvanced, K("ArchRemain"), false);
  p.archiveDays = std::max(0, s.ReadProgramInteger(kAdvanced, K("ArchDays"), 7));
  p.showDatabase = s.ReadProgramBool(kAdvanced, K("Database"), false);
  p.errorReports = s.ReadProgramBool(kAdvanced, K("Raport"), false);
  p.openTimeOut = QString::number(s.ReadProgramInteger(kAdvanced, K("OpenTimeOut"), 100));
  return p;
}

// Tests run in a fixed order and stop at the first failure, so the user sees one message at a
// time. ParamField tells the caller which field it belongs to.
std::optional<ParamError> CheckSystemParams(const SystemParams &p) {
  const QString port = QStringLiteral(" musi zawierać numer portu: liczbę całkowitą od 1 do 65535.");
  if (!WholeNumber(p.smtpPort, 1, 65535))
    return ParamError{ParamField::SmtpPort, QStringLiteral("Pole \"Port:\" serwera poczty (SMTP)") + port};
  if (!WholeNumber(p.proxyPort, 1, 65535))
    return ParamError{ParamField::ProxyPort, QStringLiteral("Pole \"Port:\" proxy FTP") + port};
  if (!WholeNumber(p.httpProxyPort, 1, 65535))
    return ParamError{ParamField::HttpProxyPort, QStringLiteral("Pole \"Port:\" proxy HTTP") + port};
  if (!WholeNumber(p.openTimeOut, 0, kMaxOpenTimeOut))
    return ParamError{ParamField::OpenTimeOut,
                      QStringLiteral("Pole \"Timeout próby otwarcia tabeli\" musi zawierać liczbę "
                                     "milisekund: liczbę całkowitą od 0 do %1.")
                          .arg(kMaxOpenTimeOut)};
  // Only the upper limit is tested, because reading and writing both raise a negative count to 0.
  if (p.archiveDays > kMaxArchiveDays)
    return ParamError{ParamField::ArchiveDays,
                      QStringLiteral("Liczba dni przypominania o archiwizacji musi być liczbą "
                                     "całkowitą od 0 do %1.")
                          .arg(kMaxArchiveDays)};
  return std::nullopt;
}

int OpenTimeOutMs(const SystemParams &p) {
  return Number(p.openTimeOut, 0, kMaxOpenTimeOut);
}

// A bad number throws from the conversions at the top, while the settings are still untouched.
// Conversions added later belong there too, or a throw halfway would leave the settings partly
// written. The converted numbers are what gets stored, so " 25 " is saved as 25.
void WriteSystemParams(Settings &s, const SystemParams &p) {
  // Every conversion runs before the first write.
  const int smtpPort = Number(p.smtpPort, 1, 65535);
  const int proxyPort = Number(p.proxyPort, 1, 65535);
  const int httpProxyPort = Number(p.httpProxyPort, 1, 65535);
  const int openTimeOut = OpenTimeOutMs(p);

  s.WriteUserBool(kEnter, K("Active"), 1, p.enterMoves);
  WriteSoundSettings(s, p.sounds);
  // Shade, key and default are matched by index, so the three lists must keep the same order and
  // length.
  for (size_t i = 0; i < p.shades.size(); ++i) {
    Rgb c;
    // A shade that does not parse is replaced by the default of its position instead of stopping
    // the save. One that does parse is written back in ShadeText's form, not as typed.
    const QString shade = ParseShade(p.shades[i], c) ? ShadeText(c) : DefaultShadePalette()[i].toUpper();
    s.WriteProgramString(kHtml, ShadeKeys()[i], shade);
  }
  s.WriteProgramInteger(kHtml, K("Wydruki"), p.printShading);
  // The choice lives in two places: the program setting just written and Print.ini, which this
  // call brings into line for choices 1 and 2.
  ApplyPrintShading(Vars().MainDir, p.printShading);
  s.WriteProgramBool(kHtml, K("DataICzasWStopce"), p.dateInFooter);
  // Written as false on every save; SystemParams has no field for it.
  s.WriteProgramBool(kHtml, K("NieUzywajObrazkow"), false);
  s.WriteProgramString(kZus, K("PPExe"), p.payerProgram);
  s.WriteProgramString(kHtml, K("EditorExe"), p.editorProgram);
  s.WriteProgramString(kZus, K("PPDir"), p.payerFolder);

  s.WriteUserString(kSmtp, K("Host"), 1, p.smtpHost);
  s.WriteUserString(kSmtp, K("Port"), 1, QString::number(smtpPort));
  s.WriteUserString(kSmtp, K("Name"), 1, p.smtpName);
  s.WriteUserString(kSmtp, K("Email"), 1, p.smtpEmail);
  s.WriteUserString(kSmtp, K("User"), 1, p.smtpUser);
  WriteUserSecret(s, kSmtp, K("Password"), p.smtpPassword);
  s.WriteUserString(kSign, K("PodpisDLL"), 1, p.signingModule);
  s.WriteProgramString(kEInvoices, K("eFakturyDir"), p.eInvoiceFolder);
  s.WriteUserBool(kSmtp, K("Auth"), 1, p.smtpAuth);
  s.WriteUserBool(kSmtp, K("ZT"), 1, p.smtpMakerServer);

  s.WriteProgramBool(kFtp, K("Passive"), p.ftpPassive);
  s.WriteProgramBool(kProxy, K("Use"), p.proxyUse);
  s.WriteProgramString(kProxy, K("Host"), p.proxyHost);
  s.WriteProgramInteger(kProxy, K("Port"), proxyPort);
  s.WriteProgramBool(kHProxy, K("Use"), p.httpProxyUse);
  s.WriteProgramString(kHProxy, K("Host"), p.httpProxyHost);
  s.WriteProgramInteger(kHProxy, K("Port"), httpProxyPort);
  s.WriteProgramString(kHProxy, K("Account"), p.httpProxyAccount);
  s.WriteProgramSecret(kHProxy, K("Password"), p.httpProxyPassword);

  s.WriteUserInteger(kZtp, K("Klient"), 1, p.ztpClient);
  s.WriteUserBool(kZtp, K("Message"), 1, p.ztpMessage);

  s.WriteProgramInteger(kAdvanced, K("OpenTimeOut"), openTimeOut);
  s.WriteUserBool(kFtp, K("NewVersion"), 1, p.checkForNewVersion);
  // Inverted back, to match the reading side.
  s.WriteProgramBool(kAdvanced, K("ArchRemain"), !p.archiveReminder);
  s.WriteProgramInteger(kAdvanced, K("ArchDays"), std::max(0, p.archiveDays));
  s.WriteProgramBool(kAdvanced, K("Database"), p.showDatabase);
  s.WriteProgramBool(kAdvanced, K("Raport"), p.errorReports);
}

// Both keys are set in each section, so going from choice 1 to 2 also resets "defaults" to 0.
// Choice 0 returns early and leaves whatever an earlier choice wrote.
void ApplyPrintShading(const QString &mainDir, int choice) {
  if (mainDir.isEmpty() || (choice != 1 && choice != 2))
    return;
  const QString bin = ResolvePathNoCase(mainDir, QStringLiteral("BIN"));
  IniFile file(QDir(bin).filePath(QStringLiteral("Print.ini")));
  if (!file.Exists())
    return;
  file.Update([choice](IniDocument &doc) {
    for (const QString &section : doc.Sections()) {
      doc.SetValue(section, QStringLiteral("defaults"),
                   choice == 1 ? QStringLiteral("1") : QStringLiteral("0"));
      doc.SetValue(section, QStringLiteral("nogreys"),
                   choice == 2 ? QStringLiteral("1") : QStringLiteral("0"));
    }
  });
}

int ShadeLevel(const Rgb &c) {
  // Dividing by 3.0 keeps the fraction for rounding: components 1, 1, 0 give 0.67 and so 1, where
  // integer division would give 0.
  return Round((c.r + c.g + c.b) / 3.0);
}

Rgb ApplyShadeLevel(const Rgb &c, int level) {
  const int own = ShadeLevel(c);
  // Guards the division below. Near-black colours land here too: 1, 0, 0 has level 0 and so turns
  // into a plain grey.
  if (own == 0)
    return Rgb{std::clamp(level, 0, 255), std::clamp(level, 0, 255), std::clamp(level, 0, 255)};
  // Colour 200, 100, 0 has level 100; moved to 150 it becomes 255, 150, 0, as the 300 is cut off.
  // The level of the result is then 135, so a clamped colour can fall short of the level asked
  // for.
  auto scale = [&](int v) { return std::clamp(Round(double(v) * level / own), 0, 255); };
  return Rgb{scale(c.r), scale(c.g), scale(c.b)};
}

// For a remembered 188, common 10 gives 206.8 and so 207, and -100 gives 0. Pass the remembered
// position and not the previous result: rounding would add up, and a value once clamped to 255
// would never come down again.
int ScaleShadeLevel(int remembered, int common) {
  if (remembered >= 255)
    return remembered;
  return std::clamp(Round(double(remembered) * (common + 100) / 100.0), 0, 255);
}

const std::array<Rgb, 5> &DefaultShadeColours() {
  static const std::array<Rgb, 5> defaults = {Rgb{255, 255, 255}, Rgb{236, 236, 236}, Rgb{220, 220, 220},
                                              Rgb{188, 188, 188}, Rgb{0, 0, 0}};
  return defaults;
}

} // namespace dz
