/*
 * Checks the Polish wording of amounts given as a whole number of grosze or as Money. The flags
 * choose the form: 3 writes words with the currency names, 2 writes words with the grosze as a
 * fraction of 100, and 0 writes one three-letter syllable for each digit of the złoty part. The
 * tests cover the grammar of the number groups, the syllables, the rounding of Money and the error
 * for amounts that cannot be written.
 */
#include "foundation/amount_in_words.h"
#include "platform/error.h"

#include <gtest/gtest.h>
#include <limits>

using namespace dz;

namespace {
QString u(const char *s) {
  return QString::fromUtf8(s);
}
} // namespace

// The noun follows the whole group before it: 1 alone takes złoty, an ending of 2 to 4 takes złote
// unless it is a teen, and the rest take złotych. So 22 gives złote, but 12, 21 and 1001 give
// złotych. Thousands, millions and grosze follow the same pattern.
TEST(AmountInWords, WordForms) {
  const struct {
    int64_t grosze;
    int flags;
    const char *words;
  } cases[] = {
      {100, 3, "jeden złoty"},
      {100, 2, "jeden 00/100"},
      {205, 3, "dwa złote pięć groszy"},
      {205, 2, "dwa 05/100"},
      {1200, 3, "dwanaście złotych"},
      {2200, 3, "dwadzieścia dwa złote"},
      {100000, 3, "jeden tysiąc złotych"},
      {100100, 3, "jeden tysiąc jeden złotych"},
      {200000050, 3, "dwa miliony złotych pięćdziesiąt groszy"},
      {1, 3, "jeden grosz"},
      {-500, 3, "minus pięć złotych"},
      {0, 0, "zero"},
      {0, 2, "zero"},
      {0, 3, "zero złotych"},
      {2122, 3, "dwadzieścia jeden złotych dwadzieścia dwa grosze"},
      {11200, 3, "sto dwanaście złotych"},
      {10400, 3, "sto cztery złote"},
      {1500000, 3, "piętnaście tysięcy złotych"},
      {300000000000, 3, "trzy miliardy złotych"},
      {99, 2, "99/100"},
      // Teens, tens and the forms of the groups.
      {1000, 3, "dziesięć złotych"},
      {1100, 3, "jedenaście złotych"},
      {1900, 3, "dziewiętnaście złotych"},
      {2100, 3, "dwadzieścia jeden złotych"},
      {1400, 3, "czternaście złotych"},
      {2400, 3, "dwadzieścia cztery złote"},
      {200000, 3, "dwa tysiące złotych"},
      {500000, 3, "pięć tysięcy złotych"},
      {1200000, 3, "dwanaście tysięcy złotych"},
      {2200000, 3, "dwadzieścia dwa tysiące złotych"},
      {10100000, 3, "sto jeden tysięcy złotych"},
      {10000000, 3, "sto tysięcy złotych"},
      {100200, 3, "jeden tysiąc dwa złote"},
      {101200, 3, "jeden tysiąc dwanaście złotych"},
      {100000000, 3, "jeden milion złotych"},
      {100000000000, 3, "jeden miliard złotych"},
      {500000000000, 3, "pięć miliardów złotych"},
      {99999999999999, 3,
       "dziewięćset dziewięćdziesiąt dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć milionów "
       "dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć złotych "
       "dziewięćdziesiąt dziewięć groszy"},
      {100000100, 3, "jeden milion jeden złotych"},
      {12345, 3, "sto dwadzieścia trzy złote czterdzieści pięć groszy"},
      {12345, 2, "sto dwadzieścia trzy 45/100"},
      {10, 3, "dziesięć groszy"},
      {12, 3, "dwanaście groszy"},
      {22, 3, "dwadzieścia dwa grosze"},
      {25, 3, "dwadzieścia pięć groszy"},
      {3, 3, "trzy grosze"},
      {7, 3, "siedem groszy"},
      {-1, 2, "minus 01/100"},
      {-123456, 3, "minus jeden tysiąc dwieście trzydzieści cztery złote pięćdziesiąt sześć groszy"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(AmountInWords(c.flags, c.grosze), u(c.words)) << c.grosze << " flags " << c.flags;
}

// 120305 splits into 1203 złoty and 5 grosze. The grosze carry no leading zero in this form,
// whereas flags 2 would write 05/100. An amount below one złoty still gets the syllable for zero.
TEST(AmountInWords, DigitSyllables) {
  const struct {
    int64_t grosze;
    const char *text;
  } cases[] = {
      {120305, "*jed*dwa*zer*trz*5/100"},
      {50, "*zer*50/100"},
      {12345, "*jed*dwa*trz*45/100"},
      {987654321000, "*dzi*osi*sie*sze*pię*czt*trz*dwa*jed*zer*0/100"},
      // Beyond 2^31 złoty every digit is still written.
      {std::numeric_limits<int64_t>::max(),
       "*dzi*dwa*dwa*trz*trz*sie*dwa*zer*trz*sze*osi*pię*czt*sie*sie*pię*osi*7/100"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(AmountInWords(0, c.grosze), u(c.text)) << c.grosze;
  // The explicit type selects the overload for grosze, as there is also one for Money.
  EXPECT_EQ(AmountInWords(0, int64_t{0}), u("zero"));
  EXPECT_EQ(AmountInWords(1, int64_t{0}), u("zero złotych"));
  EXPECT_EQ(DigitSyllable(QLatin1Char('x')), u(""));
}

TEST(AmountInWords, FromMoneyRoundsToGrosze) {
  // 2,045 is 204.5 grosze, exactly halfway, and must go up to 205.
  EXPECT_EQ(AmountInWords(3, Money::Parse(u("2,045"))), u("dwa złote pięć groszy"));
  EXPECT_EQ(AmountInWords(2, Money::Parse(u("0,994"))), u("99/100"));
}

// The largest amount in words is 999999999999,99; one grosz more raises the error. The syllable
// form refuses negative amounts, even -5 grosze. The smallest int64_t has no positive counterpart
// in its type, yet the message must show it exactly.
TEST(AmountInWords, OutOfRangeRaisesTheMessage) {
  const struct {
    int64_t grosze;
    int flags;
    const char *amount;
  } cases[] = {
      {100000000000000, 3, "1000000000000,00"},
      {-100000000000000, 2, "-1000000000000,00"},
      {std::numeric_limits<int64_t>::min(), 3, "-92233720368547758,08"},
      {-5, 0, "-0,05"},
  };
  for (const auto &c : cases) {
    try {
      AmountInWords(c.flags, c.grosze);
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.grosze;
    } catch (const Error &e) {
      EXPECT_EQ(e.text(),
                u("Nie można określić słownej reprezentacji liczby: %1\r\nPodana liczba jest za duża lub "
                  "zawiera niedozwolone znaki")
                    .arg(u(c.amount)));
    }
  }
}
