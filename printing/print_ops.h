// What the print-parameter dialog "Parametry wydruku" (TPrintOpsF) holds, apart from its widgets:
// the values of its controls, of the narrow part's options and of the three coordinate editors,
// the two copies between those values and a TPrintPrzelCfg, the rules that show and hide its parts,
// the check of the amount patterns, and the defaults of the subordinate dialogs.
//
// Millimetres shown in the dialogs become the stored whole hundredths (coordinates) or thousandths
// (narrow part) by truncation of the value as the control shows it.
#pragma once

#include <QString>
#include <array>

namespace dz {

class TPrintPrzelCfg;

// ---- narrow part ("OPCJE WĄSKIEGO ODCINKA")

// Its rows in the dialog's order.
enum NarrowRow : int {
  NarrowOdbiorca,
  NarrowRachOdb,
  NarrowTytulem,
  NarrowKwota,
  NarrowSlownie,
  NarrowZleceniodawca,
  NarrowUwaga,
  NarrowRowCount
};
// Places the position spins show.
inline constexpr int kNarrowDecimals = 2;

struct NarrowOpsValues {
  std::array<bool, NarrowRowCount> on{};    // "Drukować"
  std::array<double, NarrowRowCount> top{}; // "Położenie (od góry) [mm]"
  QString uwaga;                            // the note's text
  QString font;                             // "Czcionka"
  int size = 0;                             // "Rozmiar", points
  bool operator==(const NarrowOpsValues &) const = default;
};

// "Domyślne": the positions 9, 20.64, 29.1, 37.57, 45.77, 60 and 71.17 mm, every row on but the
// note's, no note, "Arial" 8.
NarrowOpsValues NarrowDefaults();
// "Domyślne" is offered while this holds: a value differs (the font name with letter case).
bool NarrowDiffersFromDefaults(const NarrowOpsValues &values);

// ---- coordinate editors ("Współrzędne formularza [mm]")

// Places and step of their spins.
inline constexpr int kCoordsDecimals = 1;
inline constexpr double kCoordsStep = 0.1;
// At most this many characters typed into a left spin.
inline constexpr int kCoordsLeftChars = 3;

struct CoordsValues {
  double left1 = 0, left2 = 0, left3 = 0, top1 = 0, top2 = 0;
  bool operator==(const CoordsValues &) const = default;
};

// One editor for each overprint layout: 0 four large parts (TCoords2F), 1 two small and two large
// parts upright (TCoords1F), 2 four small and two large parts (TCoords3F).
struct CoordsEditorSpec {
  int layout = 0;
  bool landscape = true;
  double mmPerPixelX = 0, mmPerPixelY = 0;
  bool hasLeft3 = false;
  CoordsValues defaults;
};
const CoordsEditorSpec &CoordsSpec(int layout);
// Pixels from the miniature's edge for a spin's millimetres at the editor's scale.
int CoordsPixels(double millimetres, double mmPerPixel);
// "Domyślne" is offered while a value differs from the editor's defaults.
bool CoordsDifferFromDefaults(int layout, const CoordsValues &values);

// ---- the parameter dialog

// The controls' values. Items are the index of the chosen item of a group or combo.
struct PrintOpsValues {
  int typWydruku = 0; // "TypWydruku": 0 full print, 1 overprint
  bool reczny = false;
  int kolorForm = 1; // 0 "&szary" (stored "czarny"), 1 "c&zerwony"
  int odcien = 1;
  int margines = 0;
  bool abcd = true;
  int wpAlways = 2;
  bool nwpAlways = false;
  bool nPrintPLN = false;
  int pUklad = 0; // "&2 odcinki", "&4 odcinki"
  int uklad = 0;  // the three overprint layouts
  int rachunekZus = 1;
  // Full-print parts, in the order payee's bank (BO), payee (O), payer (Z), payer's bank (BZ).
  std::array<int, 4> letter{0, 0, 0, 0}; // "A" … "D" as 0 … 3; -1 no selection
  std::array<bool, 4> printPart{};
  std::array<bool, 4> datePart{};
  std::array<bool, 4> kontoPart{};
  // Overprint parts 1 … 4.
  std::array<bool, 4> print{};
  std::array<bool, 4> date{};
  std::array<bool, 4> konto{};
  bool ibanOdb = false;
  bool ibanZlec = false;
  QString formatReczny;
  QString formatMaszynowy;
  int slownie = 1; // 1: digit syllables
  NarrowOpsValues narrow;
  std::array<CoordsValues, 3> coords; // by overprint layout
};

// Configuration → controls. An empty part letter leaves its combo as it was, so `values` keeps
// what the controls held; values beyond a group's items show its nearest item.
void LoadControls(const TPrintPrzelCfg &cfg, PrintOpsValues &values);
// Controls → configuration. Leaves Ext, Section, PerUser, Kind and Left1 … Top2 alone.
void StoreControls(const PrintOpsValues &values, TPrintPrzelCfg &cfg);

// Both amount patterns hold a capital "N".
bool AmountPatternsValid(const PrintOpsValues &values);
extern const QString kAmountPatternError;

// What the dialog shows for the values.
struct PrintOpsShow {
  bool fullTab = true;                 // "Pełny wydruk"
  bool overprintTab = false;           // "Nadruk"
  bool letters = true;                 // "Litery"
  std::array<bool, 4> fullPart{};      // a full-print part's letter, date and "Konto" boxes
  std::array<bool, 4> overprintPart{}; // an overprint part's date and "Konto" boxes
  bool kontoGroups = false;
  bool marginEnabled = false;
  int diagram = 0;           // the overprint layout whose diagram is shown
  bool narrowButton = false; // "Opcje wąskiego odcinka"
  bool operator==(const PrintOpsShow &) const = default;
};
// fullBooks: the current firm keeps full books (decided when the dialog shows).
PrintOpsShow ShowRules(const PrintOpsValues &values, bool fullBooks);

// "Parametry wydruku ZWYKŁY", "… PODATKI", "… ZUS".
QString PrintOpsCaption(int kind);

// The notice before a transfer order's printout: what the configuration prints and on what paper.
QString PrintConfigNotice(const TPrintPrzelCfg &cfg);

} // namespace dz
