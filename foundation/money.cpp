/*
 * Does arithmetic, text parsing and formatting on amounts held as a 64-bit count of 1/10000 units.
 * Products, quotients and roundings are worked out in 128 bits, rounded by divRound and brought
 * back by narrow, which throws instead of wrapping. Sums, differences and products with a whole
 * factor use the compiler's overflow checks to the same end. TryParse is the one routine that
 * reports bad or too large input by an empty result; Parse turns that into an exception.
 */
#include "foundation/money.h"

#include "platform/error.h"

#include <cmath>
#include <limits>

namespace dz {
namespace {

// The user sees one fixed text; the name of the failing operation travels along as the error's
// second argument.
[[noreturn]] void overflow(const char *what) {
  throw Error(QStringLiteral("Kwota przekracza dopuszczalny zakres."), QString::fromLatin1(what));
}

int64_t checkedMul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r))
    overflow("multiplication");
  return r;
}

// a / b rounded half away from zero, b != 0.
__int128 divRound(__int128 a, __int128 b) {
  // The sign is set aside so that halves move away from zero on both sides: -15 / 10 gives
  // quotient 1, remainder 5, and 5 * 2 >= 10 raises it to 2, hence -2.
  const bool negative = (a < 0) != (b < 0);
  const __int128 ua = a < 0 ? -a : a;
  const __int128 ub = b < 0 ? -b : b;
  __int128 q = ua / ub;
  if ((ua % ub) * 2 >= ub)
    ++q;
  return negative ? -q : q;
}

int64_t narrow(__int128 v, const char *what) {
  if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
    overflow(what);
  return static_cast<int64_t>(v);
}

// Indexed by the number of decimals missing up to four, so an index must lie in 0-4.
constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000};

bool isGroupSeparator(QChar c) {
  return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char('\'');
}

} // namespace

Money Money::FromGrosze(int64_t grosze) {
  return Money(checkedMul(grosze, kUnitsPerGrosz));
}

Money Money::FromZloty(int64_t zloty) {
  return Money(checkedMul(zloty, kScale));
}

Money Money::FromDouble(double value) {
  // NaN compares false with both limits below, so without this test it would reach the integer
  // cast, which is undefined for it.
  if (!std::isfinite(value))
    throw Error(QStringLiteral("Nieprawidłowa kwota."), QStringLiteral("not a finite number"));
  const double scaled = std::round(value * static_cast<double>(kScale));
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
    overflow("conversion from a floating value");
  return Money(static_cast<int64_t>(scaled));
}

// Reads sign, whole part and fraction in turn with one index; whatever stops the index before the
// end makes the text invalid. The units are put together in 128 bits, and the range is checked
// only after the sign is applied.
std::optional<Money> Money::TryParse(const QString &text) {
  const QString s = text.trimmed();
  int i = 0;
  const int n = s.size();
  bool negative = false;
  if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    negative = s[i] == QLatin1Char('-');
    ++i;
    while (i < n && s[i] == QLatin1Char(' '))
      ++i;
  }
  __int128 whole = 0;
  int wholeDigits = 0;
  bool lastWasDigit = false;
  for (; i < n; ++i) {
    const QChar c = s[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      whole = whole * 10 + (c.unicode() - '0');
      // Checked after every digit, so whole stays within 64 bits and neither the next step nor the
      // later multiplication by kScale can overflow 128 bits.
      if (whole > std::numeric_limits<int64_t>::max())
        return std::nullopt;
      ++wholeDigits;
      lastWasDigit = true;
    } else if (isGroupSeparator(c) && lastWasDigit && i + 1 < n && s[i + 1].isDigit()) {
      // A separator counts only between two digits, so "1 234" passes while a doubled or trailing
      // one ends the loop. Group lengths are not checked: "1 2 3" reads as 123.
      lastWasDigit = false;
    } else {
      break;
    }
  }
  int64_t fraction = 0;
  int fractionDigits = 0;
  if (i < n && (s[i] == QLatin1Char(',') || s[i] == QLatin1Char('.'))) {
    ++i;
    for (; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
      // Digits past the fourth decimal must be zeros: "1,23450" is accepted, "1,23456" is refused
      // rather than rounded.
      const int d = s[i].unicode() - '0';
      if (fractionDigits < 4)
        fraction = fraction * 10 + d;
      else if (d != 0)
        return std::nullopt;
      ++fractionDigits;
    }
  }
  // One side of the separator may be empty, so "5," and ",5" are amounts, but a separator or sign
  // alone is not.
  if (i != n || (wholeDigits == 0 && fractionDigits == 0))
    return std::nullopt;
  // Scales a short fraction up to four decimals: "1,5" has fraction 5 and one digit, 5 * 1000 =
  // 5000, which makes 15000 units.
  if (fractionDigits < 4)
    fraction *= kPow10[4 - fractionDigits];
  __int128 units = whole * kScale + fraction;
  // Negating in 128 bits lets the lowest 64-bit value be read, whose magnitude would not fit in 64
  // bits.
  if (negative)
    units = -units;
  if (units > std::numeric_limits<int64_t>::max() || units < std::numeric_limits<int64_t>::min())
    return std::nullopt;
  return Money(static_cast<int64_t>(units));
}

Money Money::Parse(const QString &text) {
  if (auto m = TryParse(text))
    return *m;
  throw Error(QStringLiteral("Nieprawidłowa kwota: %1").arg(text));
}

int64_t Money::ToGrosze() const {
  return narrow(divRound(units_, kUnitsPerGrosz), "rounding");
}

Money Money::Rounded(int decimals) const {
  if (decimals < 0 || decimals > 4)
    throw Error(QStringLiteral("Nieprawidłowa liczba miejsc po przecinku."), QString::number(decimals));
  // The step is the value of the last kept decimal in units: for two decimals 100, so 12350
  // becomes 124 * 100 = 12400. Multiplying back can pass the range near its ends, hence narrow.
  const int64_t step = kPow10[4 - decimals];
  return Money(narrow(divRound(units_, step) * step, "rounding"));
}

Money Money::Abs() const {
  // The lowest 64-bit value has no positive counterpart.
  if (units_ == std::numeric_limits<int64_t>::min())
    overflow("absolute value");
  return Money(units_ < 0 ? -units_ : units_);
}

QString Money::Format(int decimals, QChar decimalSeparator, QChar thousandsSeparator) const {
  // Rounding comes before the split so that a carry reaches the whole part: 9999 units with two
  // decimals become 10000 and print as "1,00". It also rejects decimals outside 0-4 before they
  // index kPow10, and -40 units round to 0 and lose their minus sign.
  const Money r = Rounded(decimals);
  // Work on the magnitude in 128 bits so that the lowest value has one too.
  __int128 v = r.units_;
  const bool negative = v < 0;
  if (negative)
    v = -v;
  const __int128 whole = v / kScale;
  const int64_t frac = static_cast<int64_t>(v % kScale) / kPow10[4 - decimals];

  QString digits;
  __int128 w = whole;
  // Runs at least once, so a whole part of zero still prints "0".
  do {
    digits.prepend(QChar(static_cast<char16_t>('0' + static_cast<int>(w % 10))));
    w /= 10;
  } while (w > 0);
  if (!thousandsSeparator.isNull())
    for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
      digits.insert(pos, thousandsSeparator);

  QString out;
  if (negative)
    out += QLatin1Char('-');
  out += digits;
  if (decimals > 0) {
    out += decimalSeparator;
    // Padded with leading zeros to the number of decimals: frac 5 with two decimals must print as
    // "05".
    out += QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
  }
  return out;
}

Money Money::operator-() const {
  if (units_ == std::numeric_limits<int64_t>::min())
    overflow("negation");
  return Money(-units_);
}

Money &Money::operator+=(Money other) {
  if (__builtin_add_overflow(units_, other.units_, &units_))
    overflow("addition");
  return *this;
}

Money &Money::operator-=(Money other) {
  if (__builtin_sub_overflow(units_, other.units_, &units_))
    overflow("subtraction");
  return *this;
}

Money &Money::operator*=(int64_t factor) {
  units_ = checkedMul(units_, factor);
  return *this;
}

Money Money::MultipliedBy(Money factor) const {
  // Both factors carry the scale, so one is divided out again: 1.5 * 2.5 is 15000 * 25000 / 10000
  // = 37500 units.
  return Money(narrow(divRound(static_cast<__int128>(units_) * factor.units_, kScale), "multiplication"));
}

Money Money::DividedBy(int64_t divisor) const {
  if (divisor == 0)
    throw Error(QStringLiteral("Dzielenie kwoty przez zero."));
  // A plain divisor leaves the scale alone. Dividing the lowest value by -1 exceeds the range, and
  // narrow throws.
  return Money(narrow(divRound(units_, divisor), "division"));
}

Money Money::DividedBy(Money divisor) const {
  if (divisor.units_ == 0)
    throw Error(QStringLiteral("Dzielenie kwoty przez zero."));
  // The scales of the two amounts cancel, so the dividend is scaled up first: 1 / 3 is 10000 *
  // 10000 / 30000, rounded to 3333 units.
  return Money(narrow(divRound(static_cast<__int128>(units_) * kScale, divisor.units_), "division"));
}

} // namespace dz
