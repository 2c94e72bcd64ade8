/*
 * Moves the print dialog's answers between the user's settings file, the controls and the public
 * fields the printouts read. Begin sets the mode, Show turns the stored choices into values for
 * the controls, and Finish takes the controls' values back into the fields, storing them only for
 * print and preview. Mode has to be set before Show and Finish: it picks the key of the copies and
 * decides whether the range is forced.
 */
#include "printing/print_range.h"

#include "foundation/settings.h"

#include <algorithm>

namespace dz {

namespace {

constexpr int kUserFile = 1;

const QString kZData = QStringLiteral("ZData");
const QString kZKwota = QStringLiteral("ZKwota");
const QString kZNrRachZlec = QStringLiteral("ZNrRachZlec");
const QString kPositions = QStringLiteral("IlPozEditValue");

} // namespace

PrnRangeLayout LayoutForMode(int mode) {
  PrnRangeLayout l;
  switch (mode) {
  case ModeCollective:
    l.options = l.positions = l.optionsAtLeft = true;
    break;
  case ModeControlList:
    l.printerAtLeft = true;
    break;
  default:
    l.range = l.options = l.amount = l.payerAccount = true;
    break;
  }
  return l;
}

TPrnRangeModel::TPrnRangeModel(Settings &settings) : settings_(settings) {}

// Built from Mode at the time of the call: mode 5 reads and writes "5IlKopii".
QString TPrnRangeModel::CopiesKey() const {
  return QString::number(Mode) + QStringLiteral("IlKopii");
}

void TPrnRangeModel::Begin(int mode) {
  Mode = mode;
  RangeKind = RangeCurrent;
  if (mode != ModeControlList) {
    OmitDate = false;
    OmitAmount = false;
  }
}

PrnRangeChoices TPrnRangeModel::Show(int printerIndex) {
  Outcome = OutcomeCancel;
  // The file keeps the "with" sense and the fields the "omit" sense, so each value is negated;
  // with no stored value nothing is left out.
  OmitDate = !settings_.ReadUserBool(IniSection, kZData, kUserFile, true);
  OmitAmount = !settings_.ReadUserBool(IniSection, kZKwota, kUserFile, true);
  OmitPayerAccount = !settings_.ReadUserBool(IniSection, kZNrRachZlec, kUserFile, true);
  PrnRangeChoices c;
  c.copies =
      std::clamp(settings_.ReadUserInteger(IniSection, CopiesKey(), kUserFile, 1), kMinCopies, kMaxCopies);
  c.positions = std::clamp(settings_.ReadUserInteger(IniSection, kPositions, kUserFile, 99), kMinPositions,
                           kMaxPositions);
  // RangeShown (3) has no item of its own, so it falls back to the current row's item.
  c.rangeItem = RangeKind >= RangeCurrent && RangeKind <= RangeAll ? RangeKind : RangeCurrent;
  c.withDate = !OmitDate;
  c.withAmount = !OmitAmount;
  c.withPayerAccount = !OmitPayerAccount;
  c.printerIndex = printerIndex;
  return c;
}

void TPrnRangeModel::Finish(int outcome, const PrnRangeChoices &choices) {
  Outcome = outcome;
  Close(choices);
  if (outcome == OutcomePrint || outcome == OutcomePreview)
    SaveOptions(choices);
}

void TPrnRangeModel::Close(const PrnRangeChoices &choices) {
  // An item outside 0 … 2, such as -1 for no selection, leaves RangeKind as it was.
  if (choices.rangeItem >= RangeCurrent && choices.rangeItem <= RangeAll)
    RangeKind = choices.rangeItem;
  // The control list does not ask for a range, so the item taken above is overridden.
  if (Mode == ModeControlList)
    RangeKind = RangeShown;
  OmitDate = !choices.withDate;
  OmitAmount = !choices.withAmount;
  OmitPayerAccount = !choices.withPayerAccount;
  Copies = choices.copies;
  PrinterIndex = choices.printerIndex;
}

void TPrnRangeModel::SaveOptions(const PrnRangeChoices &choices) {
  settings_.WriteUserBool(IniSection, kZData, kUserFile, choices.withDate);
  settings_.WriteUserBool(IniSection, kZKwota, kUserFile, choices.withAmount);
  settings_.WriteUserBool(IniSection, kZNrRachZlec, kUserFile, choices.withPayerAccount);
  settings_.WriteUserInteger(IniSection, CopiesKey(), kUserFile, choices.copies);
  settings_.WriteUserInteger(IniSection, kPositions, kUserFile, choices.positions);
}

} // namespace dz
