/*
 * Carries the print parameters between TPrintPrzelCfg and the values of the dialog's controls, and
 * derives from them what the dialog shows and the notice that describes the printout. LoadControls
 * and StoreControls go through the same tables of member pointers, so one order serves both
 * directions. Stored choices outside a list are moved to its nearest entry on loading.
 * StoreControls does not check the amount patterns; AmountPatternsValid is a separate question for
 * the caller. Nothing here reads or writes a settings file: that takes Load and Save of the
 * configuration.
 */
#include "printing/print_ops.h"

#include "data/transfer_fields.h"
#include "printing/print_config.h"

#include <algorithm>
#include <cmath>

namespace dz {

namespace {

// With 3 items, 7 becomes 2 and -1 becomes 0. There must be at least one item, because std::clamp
// needs its lower bound not to exceed the upper.
int Nearest(int value, int items) {
  return std::clamp(value, 0, items - 1);
}

// Millimetres a control shows for a stored whole number of units.
double Shown(int stored, int unitsPerMillimetre) {
  // A single division of whole numbers gives the double nearest to the decimal value, so 20640 /
  // 1000 is the same number as the literal 20.64 in NarrowDefaults.
  return double(stored) / unitsPerMillimetre;
}

// The stored units for what the control shows; a value the control cannot hold keeps the stored one.
int Stored(double shown, int decimals, int unitsPerMillimetre, int previous) {
  return StoredUnitsFromMillimetres(shown, decimals, unitsPerMillimetre).value_or(previous);
}

const QString kCzarny = QStringLiteral("czarny");
const QString kCzerwony = QStringLiteral("czerwony");

// Row r of the table belongs to entry r of the on and top arrays in NarrowOpsValues. Moving a row
// means moving the matching entries in NarrowDefaults as well.
struct NarrowFields {
  bool TPrintPrzelCfg::*on;
  int TPrintPrzelCfg::*top;
};
// In the dialog's row order.
const std::array<NarrowFields, NarrowRowCount> kNarrowFields = {{
    {&TPrintPrzelCfg::nrwOdbiorcaOn, &TPrintPrzelCfg::nrwOdbiorcaTop},
    {&TPrintPrzelCfg::nrwRachOdbOn, &TPrintPrzelCfg::nrwRachOdbTop},
    {&TPrintPrzelCfg::nrwTytulemOn, &TPrintPrzelCfg::nrwTytulemTop},
    {&TPrintPrzelCfg::nrwKwotaOn, &TPrintPrzelCfg::nrwKwotaTop},
    {&TPrintPrzelCfg::nrwSlownieOn, &TPrintPrzelCfg::nrwSlownieTop},
    {&TPrintPrzelCfg::nrwZleceniodawcaOn, &TPrintPrzelCfg::nrwZleceniodawcaTop},
    {&TPrintPrzelCfg::nrwUwagaOn, &TPrintPrzelCfg::nrwUwagaTop},
}};

// The index is the layout as RodzajNadruku stores it, not the code SelectCoords takes: entry 0
// holds the positions of code 4, entry 1 those of code 2 and entry 2 those of code 6.
struct CoordsFields {
  int TPrintPrzelCfg::*left1;
  int TPrintPrzelCfg::*left2;
  int TPrintPrzelCfg::*left3; // nullptr: the layout has no third column
  int TPrintPrzelCfg::*top1;
  int TPrintPrzelCfg::*top2;
};
// By overprint layout.
const std::array<CoordsFields, 3> kCoordsFields = {{
    {&TPrintPrzelCfg::Left1h, &TPrintPrzelCfg::Left2h, nullptr, &TPrintPrzelCfg::Top1h,
     &TPrintPrzelCfg::Top2h},
    {&TPrintPrzelCfg::Left1v, &TPrintPrzelCfg::Left2v, nullptr, &TPrintPrzelCfg::Top1v,
     &TPrintPrzelCfg::Top2v},
    {&TPrintPrzelCfg::Left1h3, &TPrintPrzelCfg::Left2h3, &TPrintPrzelCfg::Left3h3, &TPrintPrzelCfg::Top1h3,
     &TPrintPrzelCfg::Top2h3},
}};

// Full-print parts in the order BO, O, Z, BZ.
const std::array<QString TPrintPrzelCfg::*, 4> kLetters = {
    &TPrintPrzelCfg::odcinekBO, &TPrintPrzelCfg::odcinekO, &TPrintPrzelCfg::odcinekZ,
    &TPrintPrzelCfg::odcinekBZ};
// Shares its index with kLetters, so the order BO, O, Z, BZ must be the same in both, and in the
// date and account tables below.
const std::array<bool TPrintPrzelCfg::*, 4> kPrintParts = {&TPrintPrzelCfg::PrintBO, &TPrintPrzelCfg::PrintO,
                                                           &TPrintPrzelCfg::PrintZ, &TPrintPrzelCfg::PrintBZ};
const std::array<bool TPrintPrzelCfg::*, 4> kDateParts = {&TPrintPrzelCfg::DateBO, &TPrintPrzelCfg::DateO,
                                                          &TPrintPrzelCfg::DateZ, &TPrintPrzelCfg::DateBZ};
const std::array<bool TPrintPrzelCfg::*, 4> kKontoParts = {&TPrintPrzelCfg::KontoBO, &TPrintPrzelCfg::KontoO,
                                                           &TPrintPrzelCfg::KontoZ, &TPrintPrzelCfg::KontoBZ};
// For the numbered boxes, index i stands for box i + 1, here and in the two tables that follow.
const std::array<bool TPrintPrzelCfg::*, 4> kPrint = {&TPrintPrzelCfg::Print1, &TPrintPrzelCfg::Print2,
                                                      &TPrintPrzelCfg::Print3, &TPrintPrzelCfg::Print4};
const std::array<bool TPrintPrzelCfg::*, 4> kDate = {&TPrintPrzelCfg::Date1, &TPrintPrzelCfg::Date2,
                                                     &TPrintPrzelCfg::Date3, &TPrintPrzelCfg::Date4};
const std::array<bool TPrintPrzelCfg::*, 4> kKonto = {&TPrintPrzelCfg::Konto1, &TPrintPrzelCfg::Konto2,
                                                      &TPrintPrzelCfg::Konto3, &TPrintPrzelCfg::Konto4};

} // namespace

const QString kAmountPatternError =
    QStringLiteral("W polach 'Format kwoty' na zakładce 'Ogólne' musi występować litera 'N'");

// The built-in defaults of the stored parameters once more, in millimetres: 29.1 here is 29100
// there. Both places must change together, or freshly loaded defaults would count as different.
NarrowOpsValues NarrowDefaults() {
  NarrowOpsValues v;
  v.on = {true, true, true, true, true, true, false};
  v.top = {9, 20.64, 29.1, 37.57, 45.77, 60, 71.17};
  v.font = QStringLiteral("Arial");
  v.size = 8;
  return v;
}

bool NarrowDiffersFromDefaults(const NarrowOpsValues &values) {
  return !(values == NarrowDefaults());
}

const CoordsEditorSpec &CoordsSpec(int layout) {
  // The defaults repeat the stored ones in millimetres, with 0 for a third column the layout does
  // not have. In the last entry 9.5, 139 and 74 are the stored 950, 13900 and 7400.
  static const std::array<CoordsEditorSpec, 3> specs = {{
      {0, true, 0.66, 0.75, false, {0, 148.5, 0, 0, 105}},
      {1, false, 0.6625, 0.7462, false, {0, 60, 0, 84, 190}},
      {2, true, 0.66, 0.75, true, {9.5, 139, 74, 0, 105}},
  }};
  return specs[std::clamp(layout, 0, 2)];
}

int CoordsPixels(double millimetres, double mmPerPixel) {
  // Rounds to the nearest pixel: 60 mm at 0.6625 mm a pixel is 90.57 and gives 91, where cutting
  // off would give 90. The scale must not be zero.
  return int(std::lround(millimetres / mmPerPixel));
}

bool CoordsDifferFromDefaults(int layout, const CoordsValues &values) {
  const CoordsEditorSpec &spec = CoordsSpec(layout);
  // Works on a copy in which a third column the layout lacks is set to its default, so a leftover
  // number there cannot count as a difference.
  CoordsValues shown = values;
  if (!spec.hasLeft3)
    shown.left3 = spec.defaults.left3;
  return !(shown == spec.defaults);
}

void LoadControls(const TPrintPrzelCfg &cfg, PrintOpsValues &v) {
  v.typWydruku = cfg.PelnyTypWydruku ? 0 : 1;
  v.reczny = cfg.PrzelewWTrybieRecznym;
  // Any text other than "czarny" selects the red form, so storing the controls afterwards turns an
  // unknown colour into "czerwony".
  v.kolorForm = cfg.KolorFormularza == kCzarny ? 0 : 1;
  v.odcien = Nearest(cfg.Odcien, 4);
  v.margines = cfg.Margines;
  v.abcd = cfg.ABCD;
  v.wpAlways = Nearest(cfg.WPAlways, 3);
  v.nwpAlways = cfg.NWPAlways;
  v.nPrintPLN = cfg.NPrintPLN;
  // One stored number feeds both layout lists, each limited to its own length: a stored 2 shows as
  // 1 in the full-print list and as 2 in the overprint list.
  v.pUklad = Nearest(cfg.RodzajNadruku, 2);
  v.uklad = Nearest(cfg.RodzajNadruku, 3);
  v.rachunekZus = cfg.NadrukPelnyNrRachZus ? 0 : 1;
  for (size_t i = 0; i < 4; ++i) {
    const QString &letter = cfg.*kLetters[i];
    // An empty letter leaves whatever v already held, so the result depends on the object passed
    // in. Otherwise "C" gives 2, and a character outside A to D, lower case included, gives -1.
    if (!letter.isEmpty()) {
      const int index = letter.at(0).unicode() - 'A';
      v.letter[i] = index >= 0 && index < 4 ? index : -1;
    }
    v.printPart[i] = cfg.*kPrintParts[i];
    v.datePart[i] = cfg.*kDateParts[i];
    v.kontoPart[i] = cfg.*kKontoParts[i];
    v.print[i] = cfg.*kPrint[i];
    v.date[i] = cfg.*kDate[i];
    v.konto[i] = cfg.*kKonto[i];
  }
  v.ibanOdb = cfg.IBANPrintSpaceRecznyOdb;
  v.ibanZlec = cfg.IBANPrintSpaceRecznyZlec;
  v.formatReczny = cfg.FormatReczny;
  v.formatMaszynowy = cfg.FormatMaszynowy;
  v.slownie = cfg.SlownieWSkrocie ? 1 : 0;
  for (size_t r = 0; r < NarrowRowCount; ++r) {
    v.narrow.on[r] = cfg.*kNarrowFields[r].on;
    v.narrow.top[r] = Shown(cfg.*kNarrowFields[r].top, 1000);
  }
  v.narrow.uwaga = cfg.nrwUwaga;
  v.narrow.font = cfg.nrwCzcionka;
  v.narrow.size = cfg.nrwCzcionkaSize;
  for (size_t l = 0; l < 3; ++l) {
    const CoordsFields &f = kCoordsFields[l];
    CoordsValues &c = v.coords[l];
    c.left1 = Shown(cfg.*f.left1, 100);
    c.left2 = Shown(cfg.*f.left2, 100);
    // A layout without a third column gets the default of its editor, as there is no stored member
    // to read.
    c.left3 = f.left3 ? Shown(cfg.*f.left3, 100) : CoordsSpec(int(l)).defaults.left3;
    c.top1 = Shown(cfg.*f.top1, 100);
    c.top2 = Shown(cfg.*f.top2, 100);
  }
}

void StoreControls(const PrintOpsValues &v, TPrintPrzelCfg &cfg) {
  cfg.PelnyTypWydruku = v.typWydruku == 0;
  cfg.PrzelewWTrybieRecznym = v.reczny;
  cfg.KolorFormularza = v.kolorForm == 0 ? kCzarny : kCzerwony;
  cfg.Odcien = v.odcien;
  cfg.Margines = v.margines;
  cfg.ABCD = v.abcd;
  cfg.WPAlways = v.wpAlways;
  cfg.NWPAlways = v.nwpAlways;
  cfg.NPrintPLN = v.nPrintPLN;
  // Only the list that belongs to the chosen print type is stored, and the choice in the other one
  // is lost. PelnyTypWydruku must already be set from the controls, since it decides which list
  // counts.
  cfg.RodzajNadruku = cfg.PelnyTypWydruku ? v.pUklad : v.uklad;
  cfg.NadrukPelnyNrRachZus = v.rachunekZus == 0;
  for (size_t i = 0; i < 4; ++i) {
    // An index outside 0 to 3 is stored as empty text, so an unknown letter that loaded as -1 is
    // not written back.
    cfg.*kLetters[i] = v.letter[i] >= 0 && v.letter[i] < 4 ? QString(QChar(u'A' + v.letter[i])) : QString();
    cfg.*kPrintParts[i] = v.printPart[i];
    cfg.*kDateParts[i] = v.datePart[i];
    cfg.*kKontoParts[i] = v.kontoPart[i];
    cfg.*kPrint[i] = v.print[i];
    cfg.*kDate[i] = v.date[i];
    cfg.*kKonto[i] = v.konto[i];
  }
  // A printout without any part would print nothing at all.
  if (!cfg.PrintBO && !cfg.PrintO && !cfg.PrintZ && !cfg.PrintBZ)
    cfg.PrintBO = true;
  // The numbered boxes follow the same rule as the parts: with all four off, the first is switched
  // on.
  if (!cfg.Print1 && !cfg.Print2 && !cfg.Print3 && !cfg.Print4)
    cfg.Print1 = true;
  cfg.IBANPrintSpaceRecznyOdb = v.ibanOdb;
  cfg.IBANPrintSpaceRecznyZlec = v.ibanZlec;
  cfg.FormatReczny = v.formatReczny;
  cfg.FormatMaszynowy = v.formatMaszynowy;
  cfg.SlownieWSkrocie = v.slownie == 1;
  for (size_t r = 0; r < NarrowRowCount; ++r) {
    cfg.*kNarrowFields[r].on = v.narrow.on[r];
    int &top = cfg.*kNarrowFields[r].top;
    // The reference serves as target and as fallback, so a value that cannot be converted, such as
    // NaN, leaves the stored position as it was.
    top = Stored(v.narrow.top[r], kNarrowDecimals, 1000, top);
  }
  cfg.nrwUwaga = v.narrow.uwaga;
  cfg.nrwCzcionka = v.narrow.font;
  cfg.nrwCzcionkaSize = v.narrow.size;
  for (size_t l = 0; l < 3; ++l) {
    const CoordsFields &f = kCoordsFields[l];
    const CoordsValues &c = v.coords[l];
    auto store = [&cfg](int TPrintPrzelCfg::*field, double shown) {
      cfg.*field = Stored(shown, kCoordsDecimals, 100, cfg.*field);
    };
    store(f.left1, c.left1);
    store(f.left2, c.left2);
    // The pointer is null for the layouts without a third column, and going through a null member
    // pointer is undefined behaviour.
    if (f.left3)
      store(f.left3, c.left3);
    store(f.top1, c.top1);
    store(f.top2, c.top2);
  }
}

bool AmountPatternsValid(const PrintOpsValues &values) {
  // Both patterns must contain the letter, whichever of them the printout will use, and a small
  // "n" does not count.
  return values.formatReczny.contains(QLatin1Char('N')) && values.formatMaszynowy.contains(QLatin1Char('N'));
}

PrintOpsShow ShowRules(const PrintOpsValues &v, bool fullBooks) {
  PrintOpsShow s;
  s.fullTab = v.typWydruku == 0;
  s.overprintTab = !s.fullTab;
  s.letters = v.abcd;
  s.fullPart = v.printPart;
  s.overprintPart = v.print;
  s.kontoGroups = fullBooks;
  // The margin can be edited only for full print with four parts on one sheet, which is entry 1 of
  // that list.
  s.marginEnabled = v.pUklad == 1;
  s.diagram = Nearest(v.uklad, 3);
  // Only the third overprint layout, four small and two large parts, offers the narrow part's
  // settings.
  s.narrowButton = s.diagram == 2;
  return s;
}

QString PrintConfigNotice(const TPrintPrzelCfg &cfg) {
  const QString change = QStringLiteral("lub zmienić inne ustawienia wydruku kliknij w przycisk:");
  if (!cfg.PelnyTypWydruku) {
    // Indexed by the overprint layout, in the order of kCoordsFields. The Polish letters sit in
    // plain char literals, hence the conversion from UTF-8.
    static const char *const layouts[] = {"4 duże odcinki, poziomo", "2 małe i 2 duże odcinki, pionowo",
                                          "4 małe i 2 duże odcinki, poziomo"};
    return QStringLiteral("Zostanie nadrukowana treść polecenia przelewu (wpłaty) na kartce z gotowym "
                          "formularzem (%1). Sam formularz nie zostanie wydrukowany.\n\nJeśli chcesz "
                          "wydrukować polecenie razem z formularzem na czystej kartce papieru ")
               .arg(QString::fromUtf8(layouts[Nearest(cfg.RodzajNadruku, 3)])) +
           change;
  }
  const QString colour = cfg.KolorFormularza == kCzarny
                             ? QStringLiteral("Formularz zostanie wydrukowany w kolorze szarym.")
                             : QStringLiteral("Formularz zostanie wydrukowany w kolorze czerwonym (jeśli "
                                              "drukarka potrafi drukować w kolorze).");
  // Uses the same limits as LoadControls, so the notice agrees with what the dialog selects: a
  // stored 2 counts as 1 here and announces four parts on one sheet.
  if (Nearest(cfg.RodzajNadruku, 2) == 1)
    return QStringLiteral("Zostanie wydrukowane polecenie przelewu (wpłaty) na jednej czystej kartce "
                          "papieru (4 odcinki na stronie). ") +
           colour +
           QStringLiteral("\n\nJeśli chcesz wydrukować po 2 odcinki na stronie lub tylko nadrukować treść "
                          "przelewu na kartkach z gotowym fomularzem ") +
           change;
  return QStringLiteral("Zostanie wydrukowane polecenie przelewu (wpłaty) na 2 czystych kartkach papieru "
                        "(2 odcinki na stronie). ") +
         colour +
         QStringLiteral("\n\nJeśli chcesz wydrukować na jednej czystej kartce 4 odcinki lub tylko nadrukować "
                        "treść przelewu na kartkach z gotowym fomularzem ") +
         change;
}

// A kind other than tax or ZUS gets the ordinary caption, just as Load gives it the base section.
QString PrintOpsCaption(int kind) {
  switch (kind) {
  case KindTax:
    return QStringLiteral("Parametry wydruku PODATKI");
  case KindZus:
    return QStringLiteral("Parametry wydruku ZUS");
  default:
    return QStringLiteral("Parametry wydruku ZWYKŁY");
  }
}

} // namespace dz
