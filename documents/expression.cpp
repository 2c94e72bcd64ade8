/*
 * Evaluates a formula directly on its text, without building a tree. EvaluateExpression drops the
 * remark and settles the conditional, then CalcExpression shortens the function names to letters
 * and scans the text into arrays that run parallel to its characters: bracket level, value,
 * operator and sign. The operators are then reduced from the deepest level outwards, each emptying
 * its operands' slots and leaving the result in its own. At the end at most one value may be left.
 * Errors leave through Fail as an exception.
 */
#include "documents/expression.h"

#include "platform/error.h"

#include <QLocale>
#include <cmath>
#include <optional>
#include <vector>

namespace dz {

namespace {

struct Shortened {
  const char *name;
  QChar letter;
};
// A function added here also needs its letter in ClassOf and a case in the class 0 switch of
// CalcExpression, where an unlisted letter falls to trunc.
const Shortened kFunctions[] = {{"abs", u'a'}, {"ceil", u'c'}, {"round", u'r'}, {"trunc", u't'}};

[[noreturn]] void Fail(const QString &reason) {
  throw Error(reason);
}

// The lower the class, the earlier the operator is reduced within its level; -1 means the
// character is no operator, such as a space.
int ClassOf(QChar op) {
  switch (op.unicode()) {
  case u'a':
  case u'c':
  case u'r':
  case u't':
    return 0;
  case u'*':
  case u'/':
    return 1;
  case u'+':
  case u'-':
    return 2;
  case u'!':
  case u'<':
  case u'=':
  case u'>':
    return 3;
  case u'$':
  case u'&':
    return 4;
  default:
    return -1;
  }
}

// A sign does not belong to a number, so "2E3" is read as one run, while "2E-3" breaks off at "2E"
// and is refused.
bool IsNumberChar(QChar c) {
  return (c >= u'0' && c <= u'9') || c == u'.' || c == u'E';
}

QString ShortenNames(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    if (text.mid(i, 3) == QLatin1String("min") || text.mid(i, 3) == QLatin1String("max"))
      Fail(QStringLiteral("Funkcje min i max nie są obsługiwane"));
    bool matched = false;
    for (const Shortened &f : kFunctions) {
      const QLatin1String name(f.name);
      if (text.mid(i, name.size()) == name) {
        out += f.letter;
        i += name.size();
        matched = true;
        break;
      }
    }
    if (!matched)
      out += text[i++];
  }
  return out;
}

} // namespace

// The remainder is taken from the floor, which also serves negative values: 2.5 gives 2, 3.5 gives
// 4, and -2.5 has the floor -3, which is odd, so it gives -2.
double RoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double diff = value - lower;
  if (diff < 0.5)
    return lower;
  if (diff > 0.5)
    return lower + 1;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

double CalcExpression(const QString &expression, const ExpressionVariable &variable) {
  QString s = ShortenNames(expression);
  // Each CR is removed together with the character after it, the LF of a line break.
  for (qsizetype cr = s.indexOf(QLatin1Char('\r')); cr >= 0; cr = s.indexOf(QLatin1Char('\r')))
    s.remove(cr, 2);
  if (s.size() > kMaxExpressionLength)
    Fail(QStringLiteral("Wyrażenie jest dłuższe niż %1 znaki").arg(kMaxExpressionLength));
  // Added after the length check, so it does not count; it also keeps the arrays from being empty
  // when the text is.
  s += QLatin1Char(' ');

  const qsizetype n = s.size();
  std::vector<int> level(static_cast<size_t>(n), 0);
  std::vector<std::optional<double>> value(static_cast<size_t>(n));
  std::vector<QChar> op(static_cast<size_t>(n));
  std::vector<bool> sign(static_cast<size_t>(n), false);
  int depth = 0;
  int deepest = 0;
  for (qsizetype i = 0; i < n;) {
    const QChar c = s[i];
    // Both brackets carry the level of the group they enclose. In "2*(3+4)" the plus has level 1
    // and leaves 7 in its own slot; the star at level 0 then searches to the right across the
    // deeper group, finds that 7 and gives 14.
    if (c == u'(') {
      level[size_t(i++)] = ++depth;
      deepest = std::max(deepest, depth);
    } else if (c == u')') {
      level[size_t(i++)] = depth--;
      if (depth < 0)
        Fail(QStringLiteral("Niesparowane nawiasy"));
    } else if (IsNumberChar(c)) {
      qsizetype j = i;
      while (j < n && IsNumberChar(s[j]))
        level[size_t(j++)] = depth;
      const QString text = s.mid(i, j - i);
      bool ok = false;
      const double v = QLocale::c().toDouble(text, &ok);
      // A run must start as a number: "E5" alone is no number.
      if (!ok || !(text[0].isDigit() || text[0] == u'.'))
        Fail(QStringLiteral("Niedozwolona liczba: ") + text);
      // The value sits on the last character of its run; the other positions stay empty, so a
      // search from either side meets it once.
      value[size_t(j - 1)] = v;
      i = j;
    } else if (c == u'[') {
      // One or two digits are accepted, so "[7]" and "[07]" ask for the same variable. A missing
      // closing bracket leaves the digits empty and fails below. Without a callback the variable
      // counts as 0.
      const qsizetype close = s.indexOf(QLatin1Char(']'), i + 1);
      const QString digits = close < 0 ? QString() : s.mid(i + 1, close - i - 1);
      bool ok = !digits.isEmpty() && digits.size() <= 2;
      for (QChar d : digits)
        ok = ok && d >= u'0' && d <= u'9';
      if (!ok)
        Fail(QStringLiteral("Niedozwolona zmienna: ") + s.mid(i, close < 0 ? -1 : close - i + 1));
      for (qsizetype k = i; k <= close; ++k)
        level[size_t(k)] = depth;
      value[size_t(close)] = variable ? variable(digits.toInt()) : 0.0;
      i = close + 1;
    } else {
      level[size_t(i)] = depth;
      if (ClassOf(c) >= 0) {
        op[size_t(i)] = c;
        // A minus is a sign only at the start or after an opening bracket, spaces aside. "2*(-3)"
        // gives -6, but in "2*-3" the star takes the 3 and the minus then fails for want of an
        // operand.
        if (c == u'-') {
          qsizetype k = i - 1;
          while (k >= 0 && s[k] == u' ')
            --k;
          sign[size_t(i)] = k < 0 || s[k] == u'(';
        }
      }
      ++i;
    }
  }
  if (depth != 0)
    Fail(QStringLiteral("Niesparowane nawiasy"));

  // An operand is looked for only within the operator's own bracket group.
  auto operand = [&](qsizetype g, int step) -> qsizetype {
    for (qsizetype k = g + step; k >= 0 && k < n && level[size_t(k)] >= level[size_t(g)]; k += step)
      if (value[size_t(k)])
        return k;
    Fail(QStringLiteral("Brak argumentu operatora ") + s[g]);
  };
  // Going left to right within a class makes "8-3-2" equal 3: the first minus leaves 5 in its
  // slot, and the second finds that 5 on its left.
  for (int lvl = deepest; lvl >= 0; --lvl) {
    for (int cls = 0; cls <= 4; ++cls) {
      for (qsizetype g = 0; g < n; ++g) {
        const QChar o = op[size_t(g)];
        if (o.isNull() || level[size_t(g)] != lvl || ClassOf(o) != cls)
          continue;
        const qsizetype rk = operand(g, 1);
        const double r = *value[size_t(rk)];
        // The slot is emptied so that no later operator uses the operand again and the final count
        // sees only what is left over.
        value[size_t(rk)].reset();
        double result = 0;
        if (cls == 0) {
          switch (o.unicode()) {
          case u'a':
            result = std::fabs(r);
            break;
          case u'c':
            result = std::ceil(r);
            break;
          case u'r':
            result = RoundHalfEven(r);
            break;
          default:
            result = std::trunc(r);
            break;
          }
        } else if (sign[size_t(g)]) {
          result = -r;
        } else {
          const qsizetype lk = operand(g, -1);
          const double l = *value[size_t(lk)];
          value[size_t(lk)].reset();
          switch (o.unicode()) {
          case u'*':
            result = l * r;
            break;
          case u'/':
            result = r == 0 ? 0 : l / r;
            break;
          case u'+':
            result = l + r;
            break;
          case u'-':
            result = l - r;
            break;
          case u'!':
            result = l != r ? 1 : 0;
            break;
          case u'<':
            result = l < r ? 1 : 0;
            break;
          case u'=':
            result = l == r ? 1 : 0;
            break;
          case u'>':
            result = l > r ? 1 : 0;
            break;
          // Both logical operators calculate with the numbers themselves. On 1 and 0 they act as
          // or and and, but "2&3" gives 6, since the product is not brought down to 1.
          case u'$':
            result = l + r > 0 ? 1 : 0;
            break;
          default:
            result = l * r;
            break;
          }
        }
        value[size_t(g)] = result;
        op[size_t(g)] = QChar();
      }
    }
  }
  // "2 3" leaves two values and is refused; a text without values gives 0.
  std::optional<double> result;
  for (const std::optional<double> &v : value) {
    if (!v)
      continue;
    if (result)
      Fail(QStringLiteral("Brak operatora między wartościami"));
    result = v;
  }
  return result.value_or(0.0);
}

double EvaluateExpression(const QString &expression, const ExpressionVariable &variable) {
  QString s = expression;
  const qsizetype open = s.lastIndexOf(QLatin1Char('{'));
  const qsizetype close = s.lastIndexOf(QLatin1Char('}'));
  if (open >= 0 && close > open)
    s.remove(open, close - open + 1);
  // The second round serves a conditional in the else branch. With [1] equal to 4,
  // "[1]>5?1:[1]>2?2:3" first becomes "[1]>2?2:3" and then "2". The branch not taken is not
  // calculated, so an error in it is not reported.
  for (int round = 0; round < 2 && (s.contains(QLatin1Char('?')) || s.contains(QLatin1Char(':'))); ++round) {
    const qsizetype q = s.indexOf(QLatin1Char('?'));
    const qsizetype c = s.indexOf(QLatin1Char(':'));
    // A missing colon is -1 and so also less than the question mark's position.
    if (q < 0 || c < q)
      Fail(QStringLiteral("Błędne wyrażenie warunkowe"));
    const double condition = CalcExpression(s.left(q), variable);
    s = condition > 0 ? s.mid(q + 1, c - q - 1) : s.mid(c + 1);
  }
  return CalcExpression(s, variable);
}

} // namespace dz
