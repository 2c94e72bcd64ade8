// The print parameters of one transfer kind: full print on blank paper or the content alone on a
// pre-printed bank form, the layout, the parts and boxes printed, the form picture's colour and
// shade, the amount patterns, the positions of the overprint layouts and the narrow part's options.
//
// They live in the settings files under numbered keys ("_1" … "_74", "_666"): the common values in
// section "Veririv" and the kind's own section of <MainDir>/BIN/program.ini, and, while the
// administrator allows it ("Veririv"/"UserCanChange"), the user's own values in the same section of
// the user's file. "Veririv" is both the ordinary kind's section and the base of the other two.
// Coordinates stay the whole hundredths (positions of the narrow part: thousandths) of a millimetre
// that the files hold; SelectCoords gives the layout in use in millimetres.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace dz {

class Settings;

// Whole stored units (100 or 1000 a millimetre) from the millimetres a dialog shows, truncated
// toward zero from the exact decimal text ("2,3" and "2.3" give 230 at 100 a millimetre). No
// number, or one beyond 32 bits, gives nothing.
std::optional<int> StoredUnitsFromMillimetres(const QString &text, int unitsPerMillimetre);
// The same for a value that a control shows with `decimals` places.
std::optional<int> StoredUnitsFromMillimetres(double shown, int decimals, int unitsPerMillimetre);

class TPrintPrzelCfg {
public:
  // The ordinary kind's section and the base of the other two.
  static const QString kBaseSection; // "Veririv"

  explicit TPrintPrzelCfg(Settings &settings);

  // ---- stored parameters (a new instance holds zero, false or empty: Load fills them)
  bool NWPAlways = false;
  bool NPrintPLN = false;
  bool Date1 = false, Date2 = false, Date3 = false, Date4 = false;
  bool Konto1 = false, Konto2 = false, Konto3 = false, Konto4 = false;
  int Left1v = 0, Left2v = 0, Top1v = 0, Top2v = 0;                  // 1/100 mm
  int Left1h = 0, Left2h = 0, Top1h = 0, Top2h = 0;                  // 1/100 mm
  int Left1h3 = 0, Left2h3 = 0, Left3h3 = 0, Top1h3 = 0, Top2h3 = 0; // 1/100 mm
  bool nrwRachOdbOn = false;                                         // narrow part, 1/1000 mm
  int nrwRachOdbTop = 0;
  bool nrwOdbiorcaOn = false;
  int nrwOdbiorcaTop = 0;
  bool nrwTytulemOn = false;
  int nrwTytulemTop = 0;
  bool nrwKwotaOn = false;
  int nrwKwotaTop = 0;
  bool nrwSlownieOn = false;
  int nrwSlownieTop = 0;
  bool nrwZleceniodawcaOn = false;
  int nrwZleceniodawcaTop = 0;
  bool nrwUwagaOn = false;
  int nrwUwagaTop = 0;
  QString nrwUwaga;
  QString nrwCzcionka;
  int nrwCzcionkaSize = 0;
  int RodzajNadruku = 0;
  bool NadrukPelnyNrRachZus = false;
  bool Print1 = false, Print2 = false, Print3 = false, Print4 = false;
  int WPAlways = 0;
  bool ABCD = false;
  QString KolorFormularza;
  int Odcien = 0;
  int Margines = 0; // mm
  QString odcinekO, odcinekBO, odcinekZ, odcinekBZ;
  bool PrintO = false, PrintBO = false, PrintZ = false, PrintBZ = false;
  bool DateBO = false, DateO = false, DateZ = false, DateBZ = false;
  bool KontoBO = false, KontoO = false, KontoZ = false, KontoBZ = false;
  bool PrzelewWTrybieRecznym = false;
  bool PelnyTypWydruku = false;
  bool SlownieWSkrocie = false;
  bool IBANPrintSpaceRecznyOdb = false;
  bool IBANPrintSpaceRecznyZlec = false;
  QString FormatReczny;
  QString FormatMaszynowy;
  QString Ext;

  // ---- the overprint layout in use, in millimetres (SelectCoords)
  double Left1 = 0, Left2 = 0, Left3 = 0, Top1 = 0, Top2 = 0;

  // ---- where the values came from
  const QString &Section() const { return section_; } // empty until the first Load
  bool PerUser() const { return perUser_; }
  int Kind() const { return kind_; }

  // Kind 0 ordinary (section baseSection, "Veririv" at every call), 1 tax ("Przelew_PIT"), 2 ZUS
  // ("Przelew_ZUS"). Built-in defaults, then "Veririv", then the kind's section of program.ini,
  // then, with PerUser and "UserCanChange" on, the kind's section of the user's file: each found
  // key wins over the ones before. Each file is read once, at the start, so a copy writing
  // meanwhile cannot mix two versions.
  void Load(int kind, const QString &baseSection, bool perUser);
  // Load again with the kind, base section and PerUser of the last Load; nothing before one.
  void Reload();
  // Every numbered key into Section of the user's file (PerUser; nothing without an open user
  // file) or of program.ini, with the named keys removed there, as one change of the file.
  // Nothing before the first Load. Write errors raise dz::Error.
  void Save();
  // Removes the numbered and named keys of Section from the file the values come from (the user's
  // file only while PerUser and "UserCanChange" are on); Reload then falls back a level.
  void ClearStored();
  // The named keys of Section, from program.ini or the user's file.
  void DropLegacyKeys();
  void DropLegacyUserKeys();
  // 2: the upright layout (…v), 4: four large parts (…h), 6: four small and two large parts (…h3)
  // into Left1 … Top2 in millimetres; other codes change nothing, 2 and 4 leave Left3.
  void SelectCoords(int layoutCode);

  // The numbered keys in the order they are written, and the named keys in deletion order.
  static QStringList StoredKeys();
  static QStringList LegacyKeys();

private:
  Settings &settings_;
  QString section_;
  QString baseSection_;
  bool perUser_ = false;
  int kind_ = 0;
};

} // namespace dz
