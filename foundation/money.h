// Exact money amounts: a signed count of 1/10000 units, the scale the stored currency values use.
// Sums never pass through binary floating point; a double enters only through FromDouble, which
// rounds to the scale explicitly (imports of old files store amounts that way).
#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace dz {

class Money {
public:
  static constexpr int64_t kScale = 10000; // units in one złoty
  static constexpr int64_t kUnitsPerGrosz = 100;

  constexpr Money() = default;

  // Construction. All of them check the range and throw dz::Error on overflow.
  static constexpr Money FromUnits(int64_t units) { return Money(units); }
  static Money FromGrosze(int64_t grosze);
  static Money FromZloty(int64_t zloty);
  // Rounds half away from zero to 1/10000. NaN, infinities and values beyond the range throw.
  static Money FromDouble(double value);

  // Text input: optional blanks around, an optional sign, digits that may be grouped by blanks
  // (also no-break spaces) or apostrophes, a decimal comma or dot and at most four decimals
  // (more are accepted only when they are zeros). An empty text is not an amount.
  static std::optional<Money> TryParse(const QString &text);
  // As TryParse, but throws dz::Error "Nieprawidłowa kwota: <text>".
  static Money Parse(const QString &text);

  constexpr int64_t units() const { return units_; }
  // Whole grosze, rounded half away from zero.
  int64_t ToGrosze() const;
  // Whole złoty, truncated toward zero.
  constexpr int64_t WholeZloty() const { return units_ / kScale; }
  Money RoundedToGrosze() const { return FromGrosze(ToGrosze()); }
  // Rounded half away from zero to the given number of decimals (0-4).
  Money Rounded(int decimals) const;
  // For display and for writers of formats that want a floating value; never for sums.
  double ToDouble() const { return static_cast<double>(units_) / kScale; }

  constexpr bool IsZero() const { return units_ == 0; }
  constexpr bool IsNegative() const { return units_ < 0; }
  Money Abs() const;

  // Text output, rounded half away from zero to `decimals` (0-4). The thousands separator is
  // left out when it is null.
  QString Format(int decimals = 2, QChar decimalSeparator = QLatin1Char(','),
                 QChar thousandsSeparator = QChar()) const;
  // "1234.5600": four decimals with a dot, read back by Parse; for settings and stored texts.
  QString ToStorageString() const { return Format(4, QLatin1Char('.')); }

  Money operator-() const;
  Money &operator+=(Money other);
  Money &operator-=(Money other);
  Money &operator*=(int64_t factor);
  friend Money operator+(Money a, Money b) { return a += b; }
  friend Money operator-(Money a, Money b) { return a -= b; }
  friend Money operator*(Money a, int64_t factor) { return a *= factor; }
  friend Money operator*(int64_t factor, Money a) { return a *= factor; }

  // Product with a factor of the same scale (an exchange rate, a quantity with decimals),
  // rounded half away from zero to 1/10000.
  Money MultipliedBy(Money factor) const;
  // Quotient rounded half away from zero to 1/10000; a zero divisor throws dz::Error.
  Money DividedBy(int64_t divisor) const;
  Money DividedBy(Money divisor) const;

  friend constexpr bool operator==(Money a, Money b) = default;
  friend constexpr auto operator<=>(Money a, Money b) = default;

private:
  constexpr explicit Money(int64_t units) : units_(units) {}
  int64_t units_ = 0;
};

} // namespace dz
