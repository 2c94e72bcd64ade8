/*
 * Splits an amount in grosze into three-digit groups and joins their words, each group above the
 * units followed by its name in the form Polish grammar asks for. AmountInWords is the entry: it
 * hands zero and the word forms to NumberInWords and spells the other amounts digit by digit
 * itself. Pieces carry their own trailing blank, so they are simply appended and one blank is cut
 * at the end. The tables are constant and no state is kept between calls.
 */
#include "foundation/amount_in_words.h"

#include "platform/error.h"

namespace dz {
namespace {

const char16_t *const kHundreds[10] = {u"",           u"sto ",        u"dwieście ", u"trzysta ",
                                       u"czterysta ", u"pięćset ",    u"sześćset ", u"siedemset ",
                                       u"osiemset ",  u"dziewięćset "};
// The entry for 1 is empty because HundredsInWords reads 10 to 19 from kTeens.
const char16_t *const kTens[10] = {u"",
                                   u"",
                                   u"dwadzieścia ",
                                   u"trzydzieści ",
                                   u"czterdzieści ",
                                   u"pięćdziesiąt ",
                                   u"sześćdziesiąt ",
                                   u"siedemdziesiąt ",
                                   u"osiemdziesiąt ",
                                   u"dziewięćdziesiąt "};
const char16_t *const kUnits[10] = {u"",      u"jeden ", u"dwa ",    u"trzy ",  u"cztery ",
                                    u"pięć ", u"sześć ", u"siedem ", u"osiem ", u"dziewięć "};
const char16_t *const kTeens[10] = {u"dziesięć ",    u"jedenaście ",    u"dwanaście ",  u"trzynaście ",
                                    u"czternaście ", u"piętnaście ",    u"szesnaście ", u"siedemnaście ",
                                    u"osiemnaście ", u"dziewiętnaście "};
const char16_t *const kSyllables[10] = {u"zer", u"jed", u"dwa", u"trz", u"czt",
                                        u"pię", u"sze", u"sie", u"osi", u"dzi"};

// Group names in their three forms: one, two to four, five and more.
const char16_t *const kGroupNames[3][3] = {{u"miliard ", u"miliardy ", u"miliardów "},
                                           {u"milion ", u"miliony ", u"milionów "},
                                           {u"tysiąc ", u"tysiące ", u"tysięcy "}};

// Words stop at 999 999 999 999,99 złoty.
constexpr uint64_t kWordLimitGrosze = 100000000000000ULL;

QString w(const char16_t *s) {
  return QString::fromUtf16(s);
}

// Negating after the cast to unsigned also covers the lowest int64_t, whose negative does not fit
// the signed type.
uint64_t magnitude(int64_t v) {
  return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// The sign is written apart from the digits, so that -5 grosze shows as "-0,05" although its whole
// part is 0.
[[noreturn]] void cannotWrite(int64_t grosze) {
  const uint64_t m = magnitude(grosze);
  const QString amount = QStringLiteral("%1%2,%3")
                             .arg(grosze < 0 ? QStringLiteral("-") : QString())
                             .arg(m / 100)
                             .arg(static_cast<int>(m % 100), 2, 10, QLatin1Char('0'));
  throw Error(
      QStringLiteral("Nie można określić słownej reprezentacji liczby: %1\r\nPodana liczba jest za duża "
                     "lub zawiera niedozwolone znaki")
          .arg(amount));
}

struct Group {
  int h, t, u;
  bool isZero() const { return h == 0 && t == 0 && u == 0; }
};

// The modulo drops all higher groups: 1234567 gives 567, thus {5, 6, 7}.
Group groupOf(uint64_t value) {
  const int v = static_cast<int>(value % 1000);
  return {v / 100, v / 10 % 10, v % 10};
}

// `which` is the row of kGroupNames. Only a bare 1 takes the first form: 1 gives "tysiąc", 21
// "tysięcy", 22 "tysiące". An empty group gets no name.
QString groupName(const Group &g, int which) {
  if (g.h == 0 && g.t == 0) {
    if (g.u == 0)
      return {};
    if (g.u == 1)
      return w(kGroupNames[which][0]);
    return w(kGroupNames[which][g.u <= 4 ? 1 : 2]);
  }
  // 12 to 14 end in 2 to 4 but still take the third form.
  if (g.t == 1)
    return w(kGroupNames[which][2]);
  return w(kGroupNames[which][g.u >= 2 && g.u <= 4 ? 1 : 2]);
}

} // namespace

// With t at 1 the last digit picks the teen: 3, 1, 5 gives "trzysta piętnaście ". A digit outside
// 0-9 adds nothing.
QString HundredsInWords(int h, int t, int u) {
  auto at = [](const char16_t *const *table, int i) { return i >= 0 && i <= 9 ? w(table[i]) : QString(); };
  QString out = at(kHundreds, h);
  if (t == 1)
    out += at(kTeens, u);
  else
    out += at(kTens, t) + at(kUnits, u);
  return out;
}

QString DigitSyllable(QChar digit) {
  if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
    return {};
  return w(kSyllables[digit.unicode() - '0']);
}

QString NumberInWords(int flags, int64_t grosze) {
  const bool currency = flags & AmountWithCurrency;
  // Zero must leave here, since with currency words all its groups would give an empty text.
  if (grosze == 0)
    return currency ? QStringLiteral("zero złotych") : QStringLiteral("zero");
  const uint64_t m = magnitude(grosze);
  // Past this limit groupOf would silently lose the digits above the milliards.
  if (m >= kWordLimitGrosze)
    cannotWrite(grosze);
  const uint64_t zloty = m / 100;
  const int gt = static_cast<int>(m % 100) / 10;
  const int gu = static_cast<int>(m % 10);

  // Same order as the rows of kGroupNames, since the loop index serves both.
  const Group higher[3] = {groupOf(zloty / 1000000000), groupOf(zloty / 1000000), groupOf(zloty / 1000)};
  const Group units = groupOf(zloty);
  QString out;
  bool anyHigher = false;
  for (int i = 0; i < 3; ++i) {
    out += HundredsInWords(higher[i].h, higher[i].t, higher[i].u) + groupName(higher[i], i);
    anyHigher = anyHigher || !higher[i].isZero();
  }
  out += HundredsInWords(units.h, units.t, units.u);

  if (currency) {
    const bool few = units.u >= 2 && units.u <= 4 && units.t != 1;
    // After a higher group even a bare 1 takes "złotych": 1001 is "tysiąc jeden złotych", 1002
    // ends in "dwa złote".
    if (anyHigher) {
      out += units.isZero() || !few ? QStringLiteral("złotych ") : QStringLiteral("złote ");
    } else if (!units.isZero()) {
      // 21 and 101 take "złotych", only 1 alone "złoty". Below one złoty nothing is added, so 5
      // grosze give just "pięć groszy".
      if ((units.h != 0 || units.t != 0) && units.u == 1)
        out += QStringLiteral("złotych ");
      else if (units.u == 1)
        out += QStringLiteral("złoty ");
      else
        out += few ? QStringLiteral("złote ") : QStringLiteral("złotych ");
    }
    // Zero grosze add neither a number nor a currency word.
    out += HundredsInWords(0, gt, gu);
    if (gt == 0) {
      if (gu == 1)
        out += QStringLiteral("grosz ");
      else if (gu >= 2 && gu <= 4)
        out += QStringLiteral("grosze ");
      else if (gu >= 5)
        out += QStringLiteral("groszy ");
    } else if (gt == 1) {
      out += QStringLiteral("groszy ");
    } else {
      out += gu >= 2 && gu <= 4 ? QStringLiteral("grosze ") : QStringLiteral("groszy ");
    }
  } else {
    out += QStringLiteral("%1%2/100").arg(gt).arg(gu);
  }
  if (out.endsWith(QLatin1Char(' ')))
    out.chop(1);
  if (grosze < 0)
    out.prepend(QStringLiteral("minus "));
  return out;
}

QString AmountInWords(int flags, int64_t grosze) {
  if (grosze == 0 || (flags & AmountAsWords))
    return NumberInWords(flags, grosze);
  // The syllables have no sign.
  if (grosze < 0)
    cannotWrite(grosze);
  // A minus sign would vanish here, as DigitSyllable returns nothing for it; hence the check
  // above. Below one złoty the single digit 0 remains: 45 grosze give "*zer*45/100".
  const int64_t zloty = grosze / 100;
  QString out;
  for (QChar c : QString::number(zloty))
    out += QLatin1Char('*') + DigitSyllable(c);
  out += QStringLiteral("*%1/100").arg(grosze % 100);
  return out;
}

QString AmountInWords(int flags, const Money &amount) {
  return AmountInWords(flags, amount.ToGrosze());
}

} // namespace dz
