/*
 * Checks money amounts kept as a 64-bit count of ten-thousandths of a zloty, so 12,34 is 123400
 * units. The tests follow an amount from text to units, through rounding and arithmetic, and back
 * to text for display or storage. Results are mostly compared as raw units, which shows an error
 * in the last place that formatted text could hide. Input that does not fit gives an empty
 * optional from TryParse and an exception elsewhere. The tests share no state and can run in any
 * order.
 */
#include "foundation/amount_field.h"
#include "foundation/money.h"
#include "platform/error.h"

#include <gtest/gtest.h>
#include <limits>

using dz::Money;

namespace {

struct ParseCase {
  const char *text;
  int64_t units;
};

} // namespace

// Comma and dot both mark decimals, a single ordinary or no-break space may separate digit groups,
// and either side of the mark may be empty. Decimals past the fourth are accepted when they are
// zeros, as in 3.14150000.
TEST(Money, ParsesPolishAndDotNotation) {
  const ParseCase cases[] = {
      {"0", 0},
      {"12,34", 123400},
      {"12.34", 123400},
      {" -1 234,5 ", -12345000},
      {"+7", 70000},
      {"0,0001", 1},
      {",5", 5000},
      {"5,", 50000},
      {"1\u00A0000\u00A0000,00", 10000000000},
      {"3.14150000", 31415},
      {"- 2,50", -25000},
      {"922337203685477,5807", std::numeric_limits<int64_t>::max()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    auto m = Money::TryParse(QString::fromUtf8(c.text));
    // An assertion and not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->units(), c.units);
  }
}

// A fifth decimal that is not zero is refused, not rounded. Two spaces in a row or a space before
// the comma are refused as well. 922337203685477,5808 is one unit above the largest 64-bit value.
TEST(Money, RejectsWhatIsNotAnAmount) {
  for (const char *text : {"", " ", "-", "abc", "12,34,5", "1,23456", "12a", "1  000", "1 ,5", "1e5",
                           "922337203685477,5808", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Money::TryParse(QString::fromUtf8(text)).has_value());
  }
  // Parse shares the rules of TryParse but reports failure by an exception whose text quotes the
  // input.
  try {
    Money::Parse(QStringLiteral("12x"));
    FAIL() << "no exception";
  } catch (const dz::Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Nieprawidłowa kwota: 12x"));
  }
}

TEST(Money, FormatsRoundingHalfAwayFromZero) {
  struct Case {
    int64_t units;
    int decimals;
    // A null QChar means no thousands separator.
    QChar thousands;
    const char *expected;
  } const cases[] = {
      {123450, 2, QChar(), "12,35"},
      {-123450, 2, QChar(), "-12,35"},
      {-49, 2, QChar(), "0,00"},
      {-50, 2, QChar(), "-0,01"},
      {12345678900000, 2, QLatin1Char(' '), "1 234 567 890,00"},
      {1234567, 4, QChar(), "123,4567"},
      {15000, 0, QChar(), "2"},
      {-15000, 0, QChar(), "-2"},
      {999, 0, QLatin1Char(' '), "0"},
      {std::numeric_limits<int64_t>::min(), 4, QChar(), "-922337203685477,5808"},
  };
  // 123450 units are 1234,5 grosze and become 1235, and the negative value mirrors it. -49 rounds
  // to zero and must lose its minus sign. The smallest 64-bit value has no positive counterpart,
  // so formatting cannot simply negate it.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Money::FromUnits(c.units).Format(c.decimals, QLatin1Char(','), c.thousands),
              QString::fromUtf8(c.expected));
  }
  // The storage form uses a dot whatever the display uses, and Parse must read it back to the same
  // units.
  EXPECT_EQ(Money::FromUnits(-12345).ToStorageString(), QStringLiteral("-1.2345"));
  EXPECT_EQ(Money::Parse(Money::FromUnits(-12345).ToStorageString()).units(), -12345);
}

TEST(Money, GroszeAndRounding) {
  EXPECT_EQ(Money::FromGrosze(12345).units(), 1234500);
  // 12345,5 grosze round away from zero to 12346; one unit less gives 12345.
  EXPECT_EQ(Money::FromUnits(1234550).ToGrosze(), 12346);
  EXPECT_EQ(Money::FromUnits(1234549).ToGrosze(), 12345);
  EXPECT_EQ(Money::FromUnits(-1234550).ToGrosze(), -12346);
  EXPECT_EQ(Money::FromUnits(-50).RoundedToGrosze().units(), -100);
  // WholeZloty cuts instead of rounding: 19,9999 gives 19 and -19,9999 gives -19.
  EXPECT_EQ(Money::FromUnits(199999).WholeZloty(), 19);
  EXPECT_EQ(Money::FromUnits(-199999).WholeZloty(), -19);
  // 1,2345 to one decimal is 1,2, or 12000 units. Asking for more than the four stored decimals
  // throws.
  EXPECT_EQ(Money::FromUnits(12345).Rounded(1).units(), 12000);
  EXPECT_THROW(Money::FromUnits(1).Rounded(5), dz::Error);
}

TEST(Money, FromDoubleRoundsToTheScale) {
  // The double sum is slightly above 0.3, and rounding to four decimals removes the excess.
  EXPECT_EQ(Money::FromDouble(0.1 + 0.2).units(), 3000);
  EXPECT_EQ(Money::FromDouble(1.00005).units(), 10001);
  EXPECT_EQ(Money::FromDouble(-2.34565).units(), -23457);
  EXPECT_EQ(Money::FromDouble(1234567.89).units(), 12345678900);
  EXPECT_THROW(Money::FromDouble(std::numeric_limits<double>::quiet_NaN()), dz::Error);
  EXPECT_THROW(Money::FromDouble(std::numeric_limits<double>::infinity()), dz::Error);
  // 1e16 zloty would be 1e20 units, beyond the roughly 9.2e18 that 64 bits hold.
  EXPECT_THROW(Money::FromDouble(1e16), dz::Error);
}

TEST(Money, ExactArithmetic) {
  Money sum;
  for (int i = 0; i < 10; ++i)
    sum += Money::Parse(QStringLiteral("0,10"));
  // Ten times 0,10 is exactly 1, which the same sum in binary doubles would miss.
  EXPECT_EQ(sum, Money::FromZloty(1));
  EXPECT_EQ(Money::Parse(QStringLiteral("5")) - Money::Parse(QStringLiteral("7,5")),
            Money::Parse(QStringLiteral("-2,5")));
  EXPECT_EQ((Money::FromGrosze(333) * 3).units(), 99900);
  EXPECT_LT(Money::FromGrosze(-1), Money());
  EXPECT_GT(Money::FromGrosze(100), Money::FromUnits(9999));
  EXPECT_EQ((-Money::FromGrosze(5)).Abs(), Money::FromGrosze(5));
  // 100 EUR at 4.1234 gives 412.34; 10.01 at 4.12345 rounds the last unit half up.
  EXPECT_EQ(Money::FromZloty(100).MultipliedBy(Money::Parse(QStringLiteral("4,1234"))).Format(),
            QStringLiteral("412,34"));
  // 3 units times 5000, divided by the scale of 10000, is 1,5 and rounds to 2.
  EXPECT_EQ(Money::Parse(QStringLiteral("0,0003")).MultipliedBy(Money::Parse(QStringLiteral("0,5"))).units(),
            2);
  // Division rounds to the nearest unit: 100000 / 3 gives 33333, and -200000 / 3 gives -66667.
  EXPECT_EQ(Money::FromZloty(10).DividedBy(3).units(), 33333);
  EXPECT_EQ(Money::FromZloty(-20).DividedBy(3).units(), -66667);
  EXPECT_EQ(Money::FromZloty(1).DividedBy(Money::Parse(QStringLiteral("3"))).units(), 3333);
  EXPECT_THROW(Money::FromZloty(1).DividedBy(0), dz::Error);
  EXPECT_THROW(Money::FromZloty(1).DividedBy(Money()), dz::Error);
}

TEST(Money, OverflowThrowsInsteadOfWrapping) {
  const Money max = Money::FromUnits(std::numeric_limits<int64_t>::max());
  const Money min = Money::FromUnits(std::numeric_limits<int64_t>::min());
  EXPECT_THROW(max + Money::FromUnits(1), dz::Error);
  EXPECT_THROW(min - Money::FromUnits(1), dz::Error);
  // The smallest value cannot be negated in 64 bits, so both unary minus and Abs have to throw.
  EXPECT_THROW(-min, dz::Error);
  EXPECT_THROW(min.Abs(), dz::Error);
  EXPECT_THROW(max * 2, dz::Error);
  // One grosz is 100 units, so a tenth of the maximum still overflows tenfold when converted.
  EXPECT_THROW(Money::FromGrosze(std::numeric_limits<int64_t>::max() / 10), dz::Error);
  EXPECT_THROW(max.MultipliedBy(Money::FromZloty(2)), dz::Error);
}

// An amount field as templates print it: the format's digit placeholders give the decimals (a
// currency sign after them is no decimal), no-break spaces between thousands, a decimal comma.
TEST(Money, AmountFieldText) {
  const QString nbsp(QChar(0xA0));
  struct Case {
    std::optional<Money> value;
    const char *format;
    QString text;
  };
  // No value prints as zero, and an empty format acts like ",0.00". The currency sign in "0.00 zł"
  // is not printed; the format contributes no literal text here.
  const Case cases[] = {
      {Money::Parse("1234,5"), ",0.00;-,0.00", "1" + nbsp + "234,50"},
      {Money::Parse("-12"), ",0.00", "-12,00"},
      {std::nullopt, ",0.00", "0,00"},
      {Money::Parse("1234,5"), "", "1" + nbsp + "234,50"},
      {Money::Parse("7"), "0.00 zł", "7,00"},
      {Money::Parse("-1234567,891"), "#,##0.000", "-1" + nbsp + "234" + nbsp + "567,891"},
      {Money::Parse("12"), "0", "12"},
      // A stored value with more decimals than the format keeps them all.
      {Money::Parse("1,2345"), ",0.00", "1,2345"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(dz::FormatAmountField(c.value, QString::fromUtf8(c.format)), c.text) << c.format;
  EXPECT_EQ(dz::AmountFormatDecimals(QString::fromUtf8("0.00 zł")), 2);
  EXPECT_EQ(dz::AmountFormatDecimals("0;-0.000"), 0) << "only the first section counts";
}
