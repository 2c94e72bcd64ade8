#include "platform/polish_collation.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace dz {

namespace {

// Decodes one UTF-8 code point; malformed bytes come back as themselves.
char32_t NextCodePoint(std::string_view s, size_t &i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra == 0) {
    ++i;
    return c;
  }
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= s.size()) {
      ++i;
      return c;
    }
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += extra + 1;
  return cp;
}

// Primary weight: letters of the Polish alphabet in their order, the rest by code point below
// the letters (blanks, digits and punctuation sort first). Case is folded.
struct Weight {
  uint32_t primary;
  uint8_t lower; // 1 for lower case letters, used only to break ties
};

Weight WeightOf(char32_t c) {
  auto latin = [](char32_t base, bool diacritic, bool lower) {
    return Weight{0x110000u + (static_cast<uint32_t>(base - U'a') * 2u + (diacritic ? 1u : 0u)),
                  static_cast<uint8_t>(lower ? 1 : 0)};
  };
  if (c >= U'a' && c <= U'z')
    return latin(c, false, true);
  if (c >= U'A' && c <= U'Z')
    return latin(c - U'A' + U'a', false, false);
  switch (c) {
  case U'ą':
    return latin(U'a', true, true);
  case U'Ą':
    return latin(U'a', true, false);
  case U'ć':
    return latin(U'c', true, true);
  case U'Ć':
    return latin(U'c', true, false);
  case U'ę':
    return latin(U'e', true, true);
  case U'Ę':
    return latin(U'e', true, false);
  case U'ł':
    return latin(U'l', true, true);
  case U'Ł':
    return latin(U'l', true, false);
  case U'ń':
    return latin(U'n', true, true);
  case U'Ń':
    return latin(U'n', true, false);
  case U'ó':
    return latin(U'o', true, true);
  case U'Ó':
    return latin(U'o', true, false);
  case U'ś':
    return latin(U's', true, true);
  case U'Ś':
    return latin(U's', true, false);
  case U'ź':
    return Weight{0x110000u + 25u * 2u + 1u, 1};
  case U'Ź':
    return Weight{0x110000u + 25u * 2u + 1u, 0};
  case U'ż':
    return Weight{0x110000u + 25u * 2u + 2u, 1};
  case U'Ż':
    return Weight{0x110000u + 25u * 2u + 2u, 0};
  default:
    break;
  }
  if (c < 0x80)
    return Weight{static_cast<uint32_t>(c), 0};
  // Other letters: fold case through Qt and place them after the Polish alphabet.
  char32_t folded = QChar::toLower(c);
  return Weight{0x120000u + static_cast<uint32_t>(folded), static_cast<uint8_t>(folded == c ? 1 : 0)};
}

// Weights of the ASCII characters (see WeightOf), looked up without decoding.
const std::array<Weight, 128> kAsciiWeights = [] {
  std::array<Weight, 128> w{};
  for (char32_t c = 0; c < 128; ++c)
    w[c] = WeightOf(c);
  return w;
}();

bool Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the bytes both texts begin with, backed up to where decoding both from the start
// stands at a character in each: every character before it is the same in both.
size_t CommonStart(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t k = 0;
  while (k + 8 <= n) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + k, 8);
    std::memcpy(&y, b.data() + k, 8);
    if (x != y)
      break;
    k += 8;
  }
  while (k < n && a[k] == b[k])
    ++k;
  // A continuation byte after the common bytes may still belong to the character before it.
  if ((k < a.size() && Continuation(static_cast<unsigned char>(a[k]))) ||
      (k < b.size() && Continuation(static_cast<unsigned char>(b[k]))))
    while (k > 0 && Continuation(static_cast<unsigned char>(a[--k])))
      ;
  return k;
}

int CollateNoCase(void *, int la, const void *a, int lb, const void *b) {
  return ComparePolish({static_cast<const char *>(a), static_cast<size_t>(la)},
                       {static_cast<const char *>(b), static_cast<size_t>(lb)}, false);
}

int CollateCase(void *, int la, const void *a, int lb, const void *b) {
  return ComparePolish({static_cast<const char *>(a), static_cast<size_t>(la)},
                       {static_cast<const char *>(b), static_cast<size_t>(lb)}, true);
}

bool IsAscii(const unsigned char *s, int n) {
  for (int i = 0; i < n; ++i)
    if (s[i] >= 0x80)
      return false;
  return true;
}

void CaseFunction(sqlite3_context *ctx, int, sqlite3_value **argv, bool upper) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
    return;
  const unsigned char *s = sqlite3_value_text(argv[0]);
  int n = sqlite3_value_bytes(argv[0]);
  if (IsAscii(s, n)) {
    std::string out(reinterpret_cast<const char *>(s), n);
    for (char &c : out)
      c = upper ? static_cast<char>(toupper(static_cast<unsigned char>(c)))
                : static_cast<char>(tolower(static_cast<unsigned char>(c)));
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
    return;
  }
  QString t = QString::fromUtf8(reinterpret_cast<const char *>(s), n);
  QByteArray r = (upper ? t.toUpper() : t.toLower()).toUtf8();
  sqlite3_result_text(ctx, r.constData(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

void UpperFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  CaseFunction(ctx, argc, argv, true);
}
void LowerFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  CaseFunction(ctx, argc, argv, false);
}

// Matches a pattern where `star` stands for any run of characters, `one` (when set) for one
// character, and `esc` (when set) makes the character after it literal. Greedy, going back only to
// the last star: the parts between stars have fixed lengths, so the earliest place each fits is
// always good enough. No call nests, whatever the number of stars, and the work stays within
// text length times pattern length.
bool WildMatch(const QString &pat, const QString &text, QChar star, QChar one, QChar esc) {
  const qsizetype n = pat.size(), m = text.size();
  qsizetype pi = 0, ti = 0;
  qsizetype starPi = -1, starTi = 0; // the pattern after the last star, and where its text began
  for (;;) {
    if (pi < n) {
      const QChar p = pat[pi];
      if (!esc.isNull() && p == esc && pi + 1 < n) {
        if (ti < m && text[ti] == pat[pi + 1]) {
          pi += 2;
          ++ti;
          continue;
        }
      } else if (p == star) {
        while (pi < n && pat[pi] == star)
          ++pi;
        if (pi == n)
          return true;
        starPi = pi;
        starTi = ti;
        continue;
      } else if (ti < m && ((!one.isNull() && p == one) || p == text[ti])) {
        ++pi;
        ++ti;
        continue;
      }
    } else if (ti == m) {
      return true;
    }
    // A mismatch: the last star takes one character more, or there is no match.
    if (starPi < 0 || starTi >= m)
      return false;
    pi = starPi;
    ti = ++starTi;
  }
}

// LIKE without regard to case, Polish letters included; '%' any run, '_' one character.
bool LikeMatch(const QString &pat, const QString &text, QChar esc) {
  return WildMatch(pat, text, u'%', u'_', esc);
}

void LikeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return;
  QString pat = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))).toUpper();
  QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))).toUpper();
  QChar esc;
  if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
    QString e = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])));
    if (e.size() != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
    esc = e[0];
  }
  sqlite3_result_int(ctx, LikeMatch(pat, text, esc) ? 1 : 0);
}

// dz_match(value, pattern, ci): "*" stands for any run of characters (filters' partial match).
bool StarMatch(const QString &pat, const QString &text) {
  return WildMatch(pat, text, u'*', QChar(), QChar());
}

void MatchFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return;
  QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
  QString pat = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
  if (sqlite3_value_int(argv[2]) != 0) {
    text = text.toUpper();
    pat = pat.toUpper();
  }
  sqlite3_result_int(ctx, StarMatch(pat, text) ? 1 : 0);
}

} // namespace

int ComparePolish(std::string_view a, std::string_view b, bool caseSensitive) {
  // Index checks and sorts compare neighbours that share long beginnings: those go by words.
  size_t i = CommonStart(a, b), j = i;
  int caseTie = 0;
  while (i < a.size() && j < b.size()) {
    const unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    Weight wa, wb;
    if ((ca | cb) < 0x80) {
      ++i;
      ++j;
      if (ca == cb)
        continue;
      wa = kAsciiWeights[ca];
      wb = kAsciiWeights[cb];
    } else {
      wa = WeightOf(NextCodePoint(a, i));
      wb = WeightOf(NextCodePoint(b, j));
    }
    if (wa.primary != wb.primary)
      return wa.primary < wb.primary ? -1 : 1;
    if (caseTie == 0 && wa.lower != wb.lower)
      caseTie = wa.lower < wb.lower ? -1 : 1; // upper case first
  }
  if (i < a.size())
    return 1;
  if (j < b.size())
    return -1;
  if (!caseSensitive)
    return 0;
  if (caseTie != 0)
    return caseTie;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QString FoldPolish(const QString &text) {
  return text.toUpper();
}

bool SameNamePolish(const QString &a, const QString &b) {
  if (a.size() != b.size())
    return false;
  // Field names are looked up for every value a row gets: plain letters are compared in place, and
  // only a name with other letters that differ pays for the full upper-casing.
  const QChar *x = a.constData(), *y = b.constData();
  for (qsizetype i = 0; i < a.size(); ++i) {
    const char16_t p = x[i].unicode(), q = y[i].unicode();
    if (p == q)
      continue;
    if (p >= 0x80 || q >= 0x80)
      return a.toUpper() == b.toUpper();
    const char16_t up = p >= u'a' && p <= u'z' ? char16_t(p - 32) : p;
    const char16_t uq = q >= u'a' && q <= u'z' ? char16_t(q - 32) : q;
    if (up != uq)
      return false;
  }
  return true;
}

void RegisterPolishFunctions(sqlite3 *db) {
  sqlite3_create_collation(db, "PL_NOCASE", SQLITE_UTF8, nullptr, CollateNoCase);
  sqlite3_create_collation(db, "PL", SQLITE_UTF8, nullptr, CollateCase);
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  sqlite3_create_function(db, "upper", 1, flags, nullptr, UpperFunction, nullptr, nullptr);
  sqlite3_create_function(db, "lower", 1, flags, nullptr, LowerFunction, nullptr, nullptr);
  sqlite3_create_function(db, "like", 2, flags, nullptr, LikeFunction, nullptr, nullptr);
  sqlite3_create_function(db, "like", 3, flags, nullptr, LikeFunction, nullptr, nullptr);
  sqlite3_create_function(db, "dz_match", 3, flags, nullptr, MatchFunction, nullptr, nullptr);
}

int PolishCollationIdentity() {
  // Letters of the Polish alphabet in both cases, next to their Latin neighbours, digits, blanks
  // and punctuation, and letters from outside the alphabet.
  static const QStringList probes = {
      QStringLiteral("a"),    QStringLiteral("A"),      QStringLiteral("ą"),      QStringLiteral("Ą"),
      QStringLiteral("b"),    QStringLiteral("c"),      QStringLiteral("ć"),      QStringLiteral("Ć"),
      QStringLiteral("d"),    QStringLiteral("e"),      QStringLiteral("ę"),      QStringLiteral("f"),
      QStringLiteral("l"),    QStringLiteral("L"),      QStringLiteral("ł"),      QStringLiteral("Ł"),
      QStringLiteral("m"),    QStringLiteral("n"),      QStringLiteral("ń"),      QStringLiteral("o"),
      QStringLiteral("ó"),    QStringLiteral("Ó"),      QStringLiteral("p"),      QStringLiteral("s"),
      QStringLiteral("ś"),    QStringLiteral("t"),      QStringLiteral("z"),      QStringLiteral("Z"),
      QStringLiteral("ź"),    QStringLiteral("ż"),      QStringLiteral("Ż"),      QStringLiteral("ä"),
      QStringLiteral("é"),    QStringLiteral("ß"),      QStringLiteral("0"),      QStringLiteral("9"),
      QStringLiteral(" "),    QStringLiteral("-"),      QStringLiteral("."),      QStringLiteral(""),
      QStringLiteral("Łódź"), QStringLiteral("Lodz"),   QStringLiteral("łódź"),   QStringLiteral("Zakopane"),
      QStringLiteral("Żary"), QStringLiteral("Źródła"), QStringLiteral("zażółć"), QStringLiteral("ZAŻÓŁĆ"),
      QStringLiteral("Abc"),  QStringLiteral("abc"),    QStringLiteral("abć"),    QStringLiteral("ab c")};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const bool caseSensitive : {false, true}) {
    std::vector<QByteArray> texts;
    for (const QString &p : probes)
      texts.push_back(p.toUtf8());
    std::stable_sort(texts.begin(), texts.end(), [caseSensitive](const QByteArray &a, const QByteArray &b) {
      return ComparePolish({a.constData(), size_t(a.size())}, {b.constData(), size_t(b.size())},
                           caseSensitive) < 0;
    });
    for (size_t i = 0; i < texts.size(); ++i) {
      hash.addData(texts[i]);
      // Ties are part of the order: equal neighbours are marked apart from ordered ones.
      const bool tie =
          i + 1 < texts.size() &&
          ComparePolish({texts[i].constData(), size_t(texts[i].size())},
                        {texts[i + 1].constData(), size_t(texts[i + 1].size())}, caseSensitive) == 0;
      hash.addData(tie ? QByteArrayView("=") : QByteArrayView("<"));
    }
    hash.addData(QByteArrayView("|"));
  }
  const QByteArray d = hash.result();
  const int id = int((uint32_t(uint8_t(d[0])) << 24 | uint32_t(uint8_t(d[1])) << 16 |
                      uint32_t(uint8_t(d[2])) << 8 | uint32_t(uint8_t(d[3]))) &
                     0x7fffffffu);
  return id == 0 ? 1 : id;
}

} // namespace dz
