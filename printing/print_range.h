// The print dialog's logic, apart from its window: which questions each mode asks, the answers
// that the printouts read afterwards, and the choices kept in section "PrnRangeF" of the user's
// settings file ("ZData", "ZKwota", "ZNrRachZlec" shared by all modes; copies per mode under
// "<mode>IlKopii"; "IlPozEditValue" for the collective order).
#pragma once

#include <QString>

namespace dz {

class Settings;

// The modes the printouts pass.
enum PrnRangeMode : int {
  ModeTransfers = 2,   // transfer orders: range, printer, copies, date/amount/payer account
  ModeCollective = 5,  // the collective order: printer, copies, positions a page, date
  ModeControlList = 11 // the control list: printer and copies
};

enum PrnOutcome : int { OutcomePrint = 0, OutcomePreview = 1, OutcomeCancel = 2 };

// 0 the current row, 1 the highlighted rows, 2 all rows, 3 the rows the list shows, from the first.
enum PrnRangeKind : int { RangeCurrent = 0, RangeHighlighted = 1, RangeAll = 2, RangeShown = 3 };

// What a mode shows.
struct PrnRangeLayout {
  bool range = false;         // "Zakres"
  bool options = false;       // the box of the check boxes
  bool amount = false;        // "z &kwotą"
  bool payerAccount = false;  // "z &nr rach.zlec. "
  bool positions = false;     // "Ilość po&z."
  bool optionsAtLeft = false; // the option box in the range box's place
  bool printerAtLeft = false; // printer label and list moved to the left
};
PrnRangeLayout LayoutForMode(int mode);

// What the controls hold.
struct PrnRangeChoices {
  int rangeItem = RangeCurrent;
  bool withDate = true;
  bool withAmount = true;
  bool withPayerAccount = true;
  int copies = 1;
  int positions = 99;
  int printerIndex = -1;
};

class TPrnRangeModel {
public:
  static constexpr int kMinCopies = 1, kMaxCopies = 99;
  static constexpr int kMinPositions = 2, kMaxPositions = 99;

  explicit TPrnRangeModel(Settings &settings);

  // ---- the answers, read by the printouts after Execute
  int Mode = 0;
  int Outcome = OutcomeCancel;
  int RangeKind = RangeCurrent;
  bool OmitDate = false;
  bool OmitAmount = false;
  bool OmitPayerAccount = false;
  int Copies = 1;
  int PrinterIndex = -1;
  QString IniSection = QStringLiteral("PrnRangeF");

  // The mode's start: the range back on the current row, date and amount not left out.
  void Begin(int mode);
  // On every show: cancel until a print button says otherwise, the stored choices read (a stored
  // number outside a spin's range as the nearest allowed), the range on RangeKind.
  PrnRangeChoices Show(int printerIndex);
  // "&Wydruk" or "&Podgląd": the answers taken and the choices stored; "&Anuluj", Esc or the close
  // box: the answers taken, nothing stored.
  void Finish(int outcome, const PrnRangeChoices &choices);
  // The answers from the controls, on every close.
  void Close(const PrnRangeChoices &choices);
  // Into the user's file: also the values of controls the mode hides.
  void SaveOptions(const PrnRangeChoices &choices);

  QString CopiesKey() const;

private:
  Settings &settings_;
};

} // namespace dz
