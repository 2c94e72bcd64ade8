// The amount once more in words, as Polish payment forms carry it ("słownie"): Polish words with
// the currency words, Polish words with the grosze as a fraction, or the digit syllables of the
// banks' forms ("*jed*dwa*trz*45/100"). Amounts come in whole grosze, so no binary fraction can
// change a digit.
#pragma once

#include "foundation/money.h"

#include <QString>
#include <cstdint>

namespace dz {

// Flags: words (otherwise digit syllables), and with words the currency words "złoty"/"grosz"
// (otherwise the grosze as "NN/100"). Callers use 0, 2 and 3.
enum AmountInWordsFlags : int {
  AmountWithCurrency = 1,
  AmountAsWords = 2,
};

// Throws dz::Error "Nie można określić słownej reprezentacji liczby: ..." for amounts the forms
// cannot write: in words from one trillion złoty up, in syllables below zero.
QString AmountInWords(int flags, int64_t grosze);
// The amount rounded to whole grosze first.
QString AmountInWords(int flags, const Money &amount);

// The word forms (also for zero and negative amounts); same range as above.
QString NumberInWords(int flags, int64_t grosze);
// The words of one group of three digits; zero digits give nothing. Each word ends in a blank.
QString HundredsInWords(int h, int t, int u);
// The syllable of a digit character ("zer", "jed", ...); empty for anything else.
QString DigitSyllable(QChar digit);

} // namespace dz
