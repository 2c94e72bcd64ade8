/*
 * Translates between two numberings of the same bank systems: the position in the alphabetical
 * name list and the stored code. One table holds the mapping; it is read directly from index to
 * code and searched for the way back, so the two directions cannot disagree. A stored text carries
 * the code as its first character.
 */
#include "data/bank_systems.h"

#include "platform/error.h"

#include <array>

namespace dz {

namespace {

// Stored code of each list index.
constexpr std::array<int, kBankSystemCount> kCodeOfIndex = {9,  10, 15, 18, 17, 0, 11, 14, 1, 16,
                                                            12, 2,  19, 3,  4,  5, 6,  13, 7, 8};

[[noreturn]] void DefinitionError() {
  throw Error(QStringLiteral("Błąd w definicji systemów bankowych"));
}

} // namespace

// The order must match kCodeOfIndex position by position, because an index found here is used
// there.
const QStringList &BankSystemNames() {
  static const QStringList names = {QStringLiteral("BGŻ"),
                                    QStringLiteral("Bank Spółdzielczy"),
                                    QStringLiteral("BNP Paribas Bank"),
                                    QStringLiteral("BZWBK24"),
                                    QStringLiteral("Citibank"),
                                    QStringLiteral("DB-Direct"),
                                    QStringLiteral("defCOM"),
                                    QStringLiteral("e-Integrum"),
                                    QStringLiteral("GBPZ"),
                                    QStringLiteral("Getin Bank"),
                                    QStringLiteral("Goniec"),
                                    QStringLiteral("Heuthes-Baset"),
                                    QStringLiteral("KB24"),
                                    QStringLiteral("Minibank24"),
                                    QStringLiteral("Multicash/Eliksir"),
                                    QStringLiteral("Netbank"),
                                    QStringLiteral("Veririv KB"),
                                    QStringLiteral("Sezam BPH"),
                                    QStringLiteral("VideoTEL"),
                                    QStringLiteral("Zorba PKO BP")};
  return names;
}

int BankSystemIndexToCode(int index) {
  if (index < 0 || index >= kBankSystemCount)
    DefinitionError();
  return kCodeOfIndex[static_cast<size_t>(index)];
}

// Searches the table for the code: code 0 stands at position 5, so it belongs to "DB-Direct". A
// code that is not in the table raises the error.
int BankSystemCodeToIndex(int code) {
  for (int i = 0; i < kBankSystemCount; ++i)
    if (kCodeOfIndex[static_cast<size_t>(i)] == code)
      return i;
  DefinitionError();
}

// The code is not checked here, so the caller passes one from 0 to 19: code 15 gives "?".
QChar BankSystemCharacter(int code) {
  return QChar(48 + code);
}

int BankSystemCodeOf(const QString &stored) {
  if (stored.isEmpty())
    return -1;
  // Further characters of the text are ignored. "C" is 67, so it gives 19, the highest code; "D"
  // gives 20 and therefore -1.
  const int code = stored.at(0).unicode() - 48;
  return code >= 0 && code < kBankSystemCount ? code : -1;
}

} // namespace dz
