/*
 * Turns a stored transfer row into an export record and gives the text rules for writing its
 * values. A row given as text goes through ToRowBytes, which makes one code page 1250 byte of each
 * UTF-16 unit, so that later cuts can count bytes. RecordFiller::Fill then cuts titles and names
 * at the system's lengths, builds the account forms, looks up bank names in BankNames and splits
 * the payee's address. Line builders take the filled record through TitleSlotPieces and clean
 * values with the per-system tables behind AppendClean. One record is refilled row after row, so
 * each field has to be set or emptied on every path.
 */
#include "bankexport/export_record.h"

#include "data/przdm.h"
#include "foundation/account_numbers.h"
#include "foundation/codepage.h"
#include "foundation/polish_text.h"
#include "foundation/system_helpers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace dz {
namespace {

// Characters i … j (from 1) of a text; empty beyond its end.
QString Chars(const QString &s, int from, int to) {
  // A range that starts inside the text but ends beyond it is shortened by mid: 33 … 53 of a
  // 40-character text gives 8 characters.
  if (to < from || from > s.size())
    return {};
  return s.mid(from - 1, to - from + 1);
}

} // namespace

void BankNames::Add(const QString &bankNo, const QString &name) {
  // The name is converted once here, as both byte maps store the same bytes.
  const QByteArray bytes = ToRecordBytes(name);
  // A number already present keeps its first name, which gives the first-wins rule of the
  // register's order.
  if (!exact_.contains(bankNo)) {
    exact_.insert(bankNo, name);
    exactBytes_.insert(ToRecordBytes(bankNo), bytes);
  }
  // The keys the record looks for have 8 characters, or 9 with the blank after the fourth digit.
  for (int n : {8, 9})
    if (bankNo.size() >= n && !prefix_.contains(bankNo.left(n))) {
      // A number shorter than n gets no entry of that length, so it can be found only by an exact
      // key or by the scan in ByPrefix.
      prefix_.insert(bankNo.left(n), name);
      prefixBytes_.insert(ToRecordBytes(QStringView(bankNo).left(n)), bytes);
    }
}

const QString *BankNames::ByPrefix(const QString &key) const {
  // Every number begins with an empty key, so without this test the scan below would return some
  // unrelated bank.
  if (key.isEmpty())
    return nullptr;
  // Add has stored the first 8 and first 9 characters of each number long enough, so a miss here
  // is final and needs no scan.
  if (key.size() == 8 || key.size() == 9) {
    auto it = prefix_.constFind(key);
    return it == prefix_.constEnd() ? nullptr : &*it;
  }
  // A shorter key (an account of few digits): the first stored number that begins with it.
  for (auto it = exact_.constBegin(); it != exact_.constEnd(); ++it)
    if (it.key().startsWith(key))
      return &*it;
  return nullptr;
}

const QString *BankNames::Exact(const QString &bankNo) const {
  auto it = exact_.constFind(bankNo);
  return it == exact_.constEnd() ? nullptr : &*it;
}

// These lengths cut both the title and the name pieces in RecordFiller; a system without a case of
// its own, or an unknown number, gets 35 and 35.
CutLengths CutLengthsOf(int system) {
  switch (system) {
  case SysBNPParibas:
    return {32, 32};
  case SysGBPZ:
    return {34, 34};
  case SysVideoTEL:
    return {35, 34};
  default:
    return {35, 35};
  }
}

// Takes the digits wherever they stand, so "12-3456 7890" gives "12345678" and "1234 5678". With
// fewer than four digits both keys are equal; with exactly four the second one ends in a blank.
BankNumberKeyPair BankNumberKeys(const QString &account) {
  const QString k = DigitsOnly(account).left(8);
  QString spaced = k;
  if (spaced.size() >= 4)
    spaced.insert(4, QLatin1Char(' '));
  return {k, spaced};
}

QString ExportZusAccount(const QString &code) {
  // The old codes 51 … 53 name no account the export can write.
  return ZusAccountCodes().contains(code) ? ZusAccountOf(code) : QString();
}

namespace {

// The forms with the validity of the joined number already known: a row checks each side once.
QString PayerAccountOf(const QString &c, const QString &r, bool valid) {
  // Check digits followed by an account without hyphens are joined even when the number is not
  // valid: "12" and "3456 7890" give "1234567890". With "3456-7890" the result is "12-3456-7890",
  // the account staying as written.
  if (valid || (!c.isEmpty() && !r.contains(QLatin1Char('-'))))
    return DigitsOnly(c + r);
  if (c.isEmpty())
    return r;
  return c + QLatin1Char('-') + r;
}

QString PayerAccountRepOf(const QString &c, const QString &r, const QString &bankNo, bool repeat,
                          bool valid) {
  // The bank number is put in front only of a valid number; otherwise this form is the same as the
  // plain one.
  if (repeat && valid)
    return bankNo + QLatin1Char('-') + DigitsOnly(c + r);
  return PayerAccountOf(c, r, valid);
}

QString PayeeAccountOf(const QString &l, const QString &b, const QString &a, const QString &bankAndAccount,
                       bool valid) {
  // A valid number is written as bare digits. Otherwise the check digits go before the
  // bank-and-account text, and without check digits the bank number "12345678" and the rest "99"
  // give "12345678-99".
  if (valid)
    return DigitsOnly(l + b + a);
  if (!l.isEmpty())
    return l + QLatin1Char('-') + bankAndAccount;
  return b + QLatin1Char('-') + a;
}

QString PayeeAccountRepOf(const QString &l, const QString &b, const QString &a, const QString &bankAndAccount,
                          bool repeat, bool valid) {
  if (repeat && valid)
    return b + QLatin1Char('-') + DigitsOnly(l + b + a);
  return PayeeAccountOf(l, b, a, bankAndAccount, valid);
}

} // namespace

QString PayerAccountForm(const QString &c, const QString &r) {
  return PayerAccountOf(c, r, IsValidNrb(c + r));
}

QString PayerAccountRepForm(const QString &c, const QString &r, const QString &bankNo, bool repeat) {
  return PayerAccountRepOf(c, r, bankNo, repeat, IsValidNrb(c + r));
}

QString PayerIbanForm(const QString &c, const QString &r) {
  if (c.isEmpty())
    return QStringLiteral("PL00") + r;
  // Blanks inside the account are dropped only if exactly 24 digits and nothing else remain; both
  // size tests are needed, since the first alone would accept letters. Any other account is kept
  // as written, blanks included.
  const QString plain = RemoveSpaces(r);
  if (plain.size() == 24 && DigitsOnly(plain).size() == 24)
    return QStringLiteral("PL") + c + plain;
  return QStringLiteral("PL") + c + r;
}

QString PayeeAccountForm(const QString &l, const QString &b, const QString &a,
                         const QString &bankAndAccount) {
  return PayeeAccountOf(l, b, a, bankAndAccount, IsValidNrb(l + b + a));
}

QString PayeeAccountRepForm(const QString &l, const QString &b, const QString &a,
                            const QString &bankAndAccount, bool repeat) {
  return PayeeAccountRepOf(l, b, a, bankAndAccount, repeat, IsValidNrb(l + b + a));
}

// At most one line loses a postal code: the second is searched only when the first has none, so a
// code in both lines stays in the second. Missing code and missing city are each written as ".".
PayeeAddress SplitPayeeAddress(const QString &name1, const QString &name2) {
  PayeeAddress out;
  QString rest1 = name1, rest2 = name2;
  if (const int p = FindPostalCode(name1); p > 0) {
    out.postalCode = name1.mid(p - 1, 6);
    // Seven characters go, the six of the code and the blank after it, so the words on either side
    // do not end up with two blanks between them.
    rest1.remove(p - 1, 7);
  } else if (const int q = FindPostalCode(name2); q > 0) {
    out.postalCode = name2.mid(q - 1, 6);
    rest2.remove(q - 1, 7);
  } else {
    out.postalCode = QStringLiteral(".");
  }
  out.line1 = rest1.left(40);
  out.line2 = Chars(rest2, 1, 32);
  // The city is taken by position, characters 33 to 53 of the second line after the code has been
  // removed, so removing a code there moves later text seven places to the left.
  out.city = Chars(rest2, 33, 53);
  if (out.city.isEmpty())
    out.city = QStringLiteral(".");
  return out;
}

// ---- Record bytes ----

namespace {

// The record byte of each UTF-16 unit: code page 1250 where it has the character (the last byte
// wins where two give one, as ToCp1250 builds its table), else one of the two exotic markers.
const std::array<char, 65536> &RecordByteTable() {
  // Built at the first call and shared afterwards; C++ makes the initialisation of a local static
  // run once even when threads meet here.
  static const std::array<char, 65536> table = [] {
    std::array<char, 65536> t{};
    // Every unit gets a marker first, and the code page's characters then overwrite theirs. In the
    // other order the markers would wipe out the real bytes.
    for (int u = 0; u < 65536; ++u)
      t[u] = QChar(char16_t(u)).isSpace() ? kExoticSpace : kExoticByte;
    for (int b = 0; b < 256; ++b) {
      const QString back = FromCp1250(QByteArray(1, char(b)));
      const char16_t u = back.at(0).unicode();
      // A byte that decodes to the replacement character stands for no character; entering it
      // would give U+FFFD a byte of its own instead of the marker.
      if (u != 0xFFFD)
        t[u] = char(b);
    }
    return t;
  }();
  return table;
}

// Copies into the buffer the field already has. The view must not point into dst itself: resize
// may move the data, and memcpy forbids overlapping ranges.
void Set(QByteArray &dst, QByteArrayView v) {
  // Most fields keep their length from row to row: Qt's resize is a call of its own.
  if (dst.size() != v.size())
    dst.resize(v.size());
  if (!v.isEmpty())
    std::memcpy(dst.data(), v.data(), size_t(v.size()));
}

// Characters i … j (from 1); empty beyond the end.
QByteArrayView CharsOf(QByteArrayView s, qsizetype from, qsizetype to) {
  if (to < from || from > s.size())
    return {};
  // Unlike QString::mid, sliced demands a range inside the view, so the length is limited here
  // first.
  return s.sliced(from - 1, std::min(to - from + 1, s.size() - from + 1));
}

QByteArrayView CutOf(QByteArrayView s, qsizetype n) {
  return s.size() > n ? s.first(n) : s;
}

void SetCut(QByteArray &dst, QByteArrayView s, qsizetype n) {
  Set(dst, CutOf(s, n));
}

// Two pieces of n bytes are kept and the rest is dropped: with n = 35 an 80-byte text gives bytes
// 1 … 35 and 36 … 70. The second piece is emptied for a short text, or it would still hold the
// previous row's.
void SplitInto(QByteArray &a, QByteArray &b, QByteArrayView s, int n) {
  Set(a, CharsOf(s, 1, n));
  Set(b, s.size() > n ? CharsOf(s, n + 1, 2 * n) : QByteArrayView());
}

void AppendDigits(QByteArray &out, QByteArrayView s) {
  // Room is made for the whole input and cut back to the digits found. The write pointer is taken
  // after resize, which may move the buffer, and for the same reason the input must not be a view
  // of `out`.
  const qsizetype at = out.size();
  out.resize(at + s.size());
  char *o = out.data() + at;
  for (char ch : s)
    if (ch >= '0' && ch <= '9')
      *o++ = ch;
  out.truncate(o - out.constData());
}

// A name line without the postal code at `at` (0-based) and the blank after it, in `room` where it
// fits, else in `spill`.
QByteArrayView WithoutPostalCode(QByteArrayView s, qsizetype at, char (&room)[256], QByteArray &spill) {
  // A code at the end of the line has no blank after it: in "Abc 00-950" the place is 4 and the
  // size 10, so the end is 10 rather than 11 and four bytes remain.
  const qsizetype end = std::min(at + 7, s.size());
  const qsizetype n = s.size() - (end - at);
  char *o = room;
  if (n > qsizetype(sizeof room)) {
    spill.resize(n);
    o = spill.data();
  }
  std::memcpy(o, s.data(), size_t(at));
  std::memcpy(o + at, s.data() + end, size_t(s.size() - end));
  // The result points into `room` or `spill`, so both must live as long as the view is used.
  return QByteArrayView(o, n);
}

// The digits of the pieces in `buffer`, without an allocation; null when they do not fit.
template <size_t N>
std::optional<QByteArrayView> DigitsIn(char (&buffer)[N], std::initializer_list<QByteArrayView> pieces) {
  size_t n = 0;
  for (QByteArrayView piece : pieces)
    for (char ch : piece)
      if (ch >= '0' && ch <= '9') {
        // Tested before the write, so exactly N digits still fit and only one more makes the
        // result null.
        if (n == N)
          return std::nullopt;
        buffer[n++] = ch;
      }
  return QByteArrayView(buffer, qsizetype(n));
}

bool IsBlankByte(char c) {
  // Bytes above 127 are negative where char is signed, so the ranges are compared on the unsigned
  // value. 0xA0 is the no-break space of the code page.
  const auto u = static_cast<unsigned char>(c);
  return u == ' ' || (u >= 9 && u <= 13) || u == 0xA0 || c == kExoticSpace;
}

} // namespace

int DecimalInto(char (&out)[16], int n) {
  char back[16];
  int k = 0;
  // Negating as unsigned also works for the smallest int: -2147483648 becomes 2147483648, and with
  // its minus takes 11 of the 16 bytes.
  unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
  // The digits come out last first and are turned round below. The loop runs at least once, so
  // that 0 gives "0"; no terminating zero is written, and callers must use the returned length.
  do {
    back[k++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  int len = 0;
  if (n < 0)
    out[len++] = '-';
  while (k)
    out[len++] = back[--k];
  return len;
}

// Finds the leftmost match: in "ul. Polna 1 00-950 Warszawa" the answer is 13. "00-9501" does not
// match, as the byte after the code must be a blank or not exist. Being 1-based leaves 0 free for
// "none".
qsizetype PostalCodeAt(QByteArrayView t) {
  auto digit = [&](qsizetype i) { return t[i] >= '0' && t[i] <= '9'; };
  for (qsizetype i = 0; i + 6 <= t.size(); ++i)
    if (digit(i) && digit(i + 1) && t[i + 2] == '-' && digit(i + 3) && digit(i + 4) && digit(i + 5) &&
        (i + 6 == t.size() || t[i + 6] == ' '))
      return i + 1;
  return 0;
}

// The codes and accounts are converted once and kept for the rest of the program, so the returned
// view stays valid after the call.
QByteArrayView ExportZusAccountBytes(QByteArrayView code) {
  static const std::vector<std::pair<QByteArray, QByteArray>> accounts = [] {
    std::vector<std::pair<QByteArray, QByteArray>> out;
    for (const QString &c : ZusAccountCodes())
      out.emplace_back(ToRecordBytes(c), ToRecordBytes(ExportZusAccount(c)));
    return out;
  }();
  for (const auto &[c, account] : accounts)
    if (code == QByteArrayView(c))
      return account;
  return {};
}

// Each half of a surrogate pair gets a marker byte of its own, so a character outside the basic
// plane takes two bytes, as it takes two units in a QString.
void AppendRecordBytes(QByteArray &out, QStringView text) {
  const auto &t = RecordByteTable();
  const qsizetype at = out.size();
  out.resize(at + text.size());
  char *p = out.data() + at;
  for (QChar c : text)
    *p++ = t[c.unicode()];
}

QByteArray ToRecordBytes(QStringView text) {
  QByteArray out;
  AppendRecordBytes(out, text);
  return out;
}

// Decodes straight into record bytes without a QString in between. The result must equal
// ToRecordBytes of the decoded text, so input with a byte-order mark or a malformed sequence is
// handed to Qt whole.
void SetRecordBytesFromUtf8(QByteArray &out, const char *utf8, qsizetype size) {
  // A byte-order mark in front is the decoder's to judge.
  if (size >= 3 && std::memcmp(utf8, "\xEF\xBB\xBF", 3) == 0) {
    const QString text = QString::fromUtf8(utf8, size);
    out.resize(0);
    AppendRecordBytes(out, text);
    return;
  }
  if (out.size() != size) // never more units than bytes
    out.resize(size);
  char *o = out.data();
  const auto *p = reinterpret_cast<const unsigned char *>(utf8);
  const unsigned char *end = p + size;
  const auto &t = RecordByteTable();
  while (p < end) {
    // The count is a multiple of eight and may be 0. ASCII bytes are the same in UTF-8 and code
    // page 1250, so they are copied without the table.
    const qsizetype ascii =
        AsciiWords(reinterpret_cast<const char *>(p), reinterpret_cast<const char *>(end));
    std::memcpy(o, p, size_t(ascii));
    o += ascii;
    p += ascii;
    if (p == end)
      break;
    const unsigned char c = *p;
    // Single ASCII bytes arrive here when a non-ASCII byte follows within the same eight, or when
    // fewer than eight bytes are left.
    if (c < 0x80) {
      *o++ = char(c);
      ++p;
      continue;
    }
    // The bound is tested before the byte is read, so a sequence cut off at the end of the input
    // counts as broken.
    auto cont = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms and are left out. For "ą", bytes C4
    // 85, the index is (4 << 6) | 5 = 0x105, for which the table gives 0xB9.
    if (c >= 0xC2 && c <= 0xDF && cont(1)) {
      *o++ = t[((c & 0x1F) << 6) | (p[1] & 0x3F)];
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
      // Three bytes are not legal for a value below 0x800, nor for a surrogate, and both go to the
      // decoder. "€", bytes E2 82 AC, gives 0x20AC and is accepted.
      const char16_t u = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
        goto decoder;
      *o++ = t[u];
      p += 3;
    } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
      const char32_t u =
          char32_t(((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
      if (u < 0x10000 || u > 0x10FFFF)
        goto decoder;
      // Two UTF-16 units, neither a character of the code page.
      *o++ = kExoticByte;
      *o++ = kExoticByte;
      p += 4;
    } else {
      goto decoder;
    }
  }
  // Each multi-byte character left fewer bytes than it took, so the buffer is cut to what was
  // written.
  out.truncate(o - out.constData());
  return;
decoder:
  // A broken sequence: Qt's own decoding decides its replacement characters, as it does elsewhere.
  const QString text = QString::fromUtf8(utf8, size);
  // The bytes written so far are thrown away and the whole text is converted again, not just the
  // part from the broken sequence on.
  out.resize(0);
  AppendRecordBytes(out, text);
}

// One table ties each text column to its place in both row types. ToRowBytes walks it, so a text
// field added to the rows but not listed here would keep an old or empty value in RowBytes.
const std::vector<TextColumn> &TransferTextColumns() {
  static const std::vector<TextColumn> columns = {
      {&tf::WP, &TransferRow::wp, &RowBytes::wp},
      {&tf::Currency, &TransferRow::currency, &RowBytes::currency},
      {&tf::Title1, &TransferRow::title1, &RowBytes::title1},
      {&tf::Title2, &TransferRow::title2, &RowBytes::title2},
      {&tf::PayerName1, &TransferRow::payerName1, &RowBytes::payerName1},
      {&tf::PayerName2, &TransferRow::payerName2, &RowBytes::payerName2},
      {&tf::PayerAccount, &TransferRow::payerAccount, &RowBytes::payerAccount},
      {&tf::ZLk, &TransferRow::zlk, &RowBytes::zlk},
      {&tf::PayeeName1, &TransferRow::payeeName1, &RowBytes::payeeName1},
      {&tf::PayeeName2, &TransferRow::payeeName2, &RowBytes::payeeName2},
      {&tf::BankNo, &TransferRow::bankNo, &RowBytes::bankNo},
      {&tf::PayeeAccount, &TransferRow::payeeAccount, &RowBytes::payeeAccount},
      {&tf::Lk, &TransferRow::lk, &RowBytes::lk},
      {&tf::ZusCode, &TransferRow::zusAccount, &RowBytes::zusAccount},
      {&tf::PayerNip, &TransferRow::payerNip, &RowBytes::payerNip},
      {&tf::SupplementaryIdType, &TransferRow::supplementaryIdType, &RowBytes::supplementaryIdType},
      {&tf::SupplementaryId, &TransferRow::supplementaryId, &RowBytes::supplementaryId},
      {&tf::PaymentType, &TransferRow::paymentType, &RowBytes::paymentType},
      {&tf::Declaration, &TransferRow::declaration, &RowBytes::declaration},
      {&tf::DeclarationNo, &TransferRow::declarationNo, &RowBytes::declarationNo},
      {&tf::IdType, &TransferRow::identifierType, &RowBytes::identifierType},
      {&tf::PeriodType, &TransferRow::periodType, &RowBytes::periodType},
      {&tf::PeriodNo, &TransferRow::periodNo, &RowBytes::periodNo},
  };
  return columns;
}

void ToRowBytes(const TransferRow &row, RowBytes &out) {
  // The typed values are copied one by one; only the texts go through the column table.
  out.id = row.id;
  out.exported = row.exported;
  out.kind = row.kind;
  out.date = row.date;
  out.amount = row.amount;
  out.zus = row.zus;
  out.year = row.year;
  for (const TextColumn &c : TransferTextColumns()) {
    QByteArray &b = out.*c.bytes;
    // Emptied rather than replaced, so the buffer can serve the next row; without this the new
    // text would be added behind the old one.
    b.resize(0);
    AppendRecordBytes(b, row.*c.text);
  }
}

// Returns a view of the same bytes, to be used while they live. For a text of blanks alone `from`
// reaches `to` and the view is empty.
QByteArrayView TrimView(QByteArrayView t) {
  qsizetype from = 0, to = t.size();
  while (from < to && IsBlankByte(t[from]))
    ++from;
  while (to > from && IsBlankByte(t[to - 1]))
    --to;
  return t.sliced(from, to - from);
}

QByteArrayView HeadView(QByteArrayView t, qsizetype n) {
  // first() demands a count within the view, hence the minimum; n must not be negative.
  return t.first(std::min(n, t.size()));
}

QByteArray TrimText(QByteArrayView t) {
  return TrimView(t).toByteArray();
}

QByteArrayView CharsView(QByteArrayView text, qsizetype from, qsizetype to) {
  if (to < from || from > text.size())
    return {};
  return text.sliced(from - 1, std::min(to - from + 1, text.size() - from + 1));
}

QByteArray CharRange(const QByteArray &text, int from, int to) {
  return CharsView(text, from, to).toByteArray();
}

QByteArray DigitsOf(QByteArrayView text) {
  QByteArray out;
  AppendDigits(out, text);
  return out;
}

// Accepts 26 digits without a hyphen, or 19 digits whose first hyphen, if there is one, is
// character 11, just after two check digits and eight bank digits. Other characters are skipped
// but still counted in `at`, across the borders of the pieces.
bool IsValidNrbOf(std::initializer_list<QByteArrayView> pieces) {
  char d[32];
  int n = 0;
  qsizetype at = 0, firstDash = -1;
  for (QByteArrayView piece : pieces) {
    for (char ch : piece) {
      if (ch >= '0' && ch <= '9') {
        // Stops overlong input before it can run past the buffer. A number that gets beyond the
        // length tests has at most 26 digits, and the six added later fill the 32 places exactly.
        if (n == 27)
          return false;
        d[n++] = ch;
      } else if (ch == '-' && firstDash < 0) {
        firstDash = at;
      }
      ++at;
    }
  }
  if (n == 26) {
    if (firstDash >= 0)
      return false;
  } else if (n == 19) {
    if (firstDash >= 0 && firstDash != 10)
      return false;
  } else {
    return false;
  }
  // The number after the check digits with "PL00" ("252100") as digits, mod 97; nine digits at
  // a time fit in 64 bits beside a remainder below 97.
  for (char ch : {'2', '5', '2', '1', '0', '0'})
    d[n++] = ch;
  // Starts behind the two check digits. 26 digits leave 24 + 6 = 30 to work through, in steps of
  // 9, 9, 9 and 3; `scale` follows the shorter last step, for which a fixed 10^9 would be wrong.
  quint64 r = 0;
  for (int i = 2; i < n;) {
    quint64 chunk = 0, scale = 1;
    for (int k = 0; k < 9 && i < n; ++k, ++i) {
      chunk = chunk * 10 + quint64(d[i] - '0');
      scale *= 10;
    }
    r = (r * scale + chunk) % 97;
  }
  // The remainder lies in 0 … 96, so the check number is 2 … 98 and has two places: a remainder of
  // 71 asks for 27, one of 95 for 03.
  const int check = 98 - int(r);
  return d[0] - '0' == check / 10 && d[1] - '0' == check % 10;
}

const QByteArray *BankNames::ByPrefixBytes(const QByteArray &key) const {
  if (key.size() == 8 || key.size() == 9) {
    auto it = prefixBytes_.constFind(key);
    return it == prefixBytes_.constEnd() ? nullptr : &*it;
  }
  // Shorter and longer keys take the text lookup, which also answers an empty key with null.
  const QString *name = ByPrefix(FromCp1250(key));
  if (!name)
    return nullptr;
  // The converted name needs an owner, so the returned pointer holds until the next lookup that
  // takes this path overwrites found_.
  found_ = ToRecordBytes(*name);
  return &found_;
}

// The pointer leads into the hash itself and must not be kept across a later Add, which may move
// the entries.
const QByteArray *BankNames::ExactBytes(const QByteArray &bankNo) const {
  auto it = exactBytes_.constFind(bankNo);
  return it == exactBytes_.constEnd() ? nullptr : &*it;
}

void FillExportRecord(const TransferRow &row, int system, const RecordOptions &options,
                      const BankNames *banks, ExportRecord &record) {
  RowBytes bytes;
  ToRowBytes(row, bytes);
  // A filler made for one row has no last record, so the payer's side is worked out every time; a
  // run over many rows saves that work by keeping one RecordFiller.
  RecordFiller(system, options, banks).Fill(bytes, record);
}

void FillExportRecord(const RowBytes &row, int system, const RecordOptions &options, const BankNames *banks,
                      ExportRecord &record) {
  RecordFiller(system, options, banks).Fill(row, record);
}

// The options are copied, but the bank names are held by pointer and must outlive the filler.
RecordFiller::RecordFiller(int system, const RecordOptions &options, const BankNames *banks)
    : system_(system), options_(options), banks_(banks) {}

void RecordFiller::FillPayer(const RowBytes &row, ExportRecord &r) {
  const int c = CutLengthsOf(system_).name;
  const bool repeatable = system_ == SysBankSpoldzielczy || system_ == SysDefCOM || system_ == SysMulticash;

  // K and K': the first 8 digits of the payer's account, and with a blank after the fourth.
  QByteArray &bankNo = r.PayerBankNo;
  {
    // Separators are skipped, so hyphens and blanks in the account do not matter; an account of
    // fewer than eight digits gives a shorter number.
    char first[8];
    qsizetype n = 0;
    for (char ch : row.payerAccount)
      if (ch >= '0' && ch <= '9' && n < 8)
        first[n++] = ch;
    Set(bankNo, QByteArrayView(first, n));
  }
  // Emptied first, because the lookups below may find nothing and the record still holds the
  // previous name.
  r.PayerBankName.resize(0);
  if (banks_) {
    const QByteArray *name = banks_->ByPrefixBytes(bankNo);
    // The register may hold the number with a blank, so "12345678" is tried again as "1234 5678".
    // An empty number is not tried.
    if (!name && !bankNo.isEmpty()) {
      QByteArray spaced = bankNo;
      if (spaced.size() >= 4)
        spaced.insert(4, ' ');
      name = banks_->ByPrefixBytes(spaced);
    }
    if (name)
      SetCut(r.PayerBankName, *name, 35);
  }
  SetCut(r.PayerCheckDigits, row.zlk, 2);
  SetCut(r.PayerAccountRaw, row.payerAccount, 54);
  const QByteArray &pc = r.PayerCheckDigits, &pr = r.PayerAccountRaw;
  // Judges the pieces as they will be written: hyphens count, and text beyond the cuts does not.
  const bool payerValid = IsValidNrbOf({pc, pr});
  // The digits alone are valid also when the account is written with hyphens.
  const bool whole =
      !row.payerAccount.contains('-') && row.zlk.size() == pc.size() && row.payerAccount.size() == pr.size();
  // With no hyphen in the account and nothing cut off, the first answer is reused. Otherwise the
  // digits are judged alone: 26 digits written with hyphens fail the first test but can pass this
  // one.
  const bool digitsValid = whole ? payerValid : IsValidNrbOf({DigitsOf(row.zlk), DigitsOf(row.payerAccount)});
  if (digitsValid) {
    char digits[32]; // valid: 26 or 19 digits
    // Two check digits and eight bank digits come before the rest, which therefore has 16 digits
    // for a number of 26 and 9 for one of 19.
    Set(r.PayerAccountRest,
        CharsOf(DigitsIn(digits, {row.zlk, row.payerAccount}).value_or(QByteArrayView()), 11, 26));
  } else {
    // Without a valid number the rest is taken by position, skipping nine characters: the eight of
    // the bank number and one separator.
    SetCut(r.PayerAccountRest, CharsOf(row.payerAccount, 10, 54), 45);
  }
  const bool payerRepeat = repeatable && options_.payerRepeatBankNo;
  {
    QByteArray &out = r.PayerAccount;
    out.resize(0);
    // The same choice as in PayerAccountOf, made on the record's bytes; a change to one has to be
    // made to the other.
    if (payerValid || (!pc.isEmpty() && !pr.contains('-'))) {
      AppendDigits(out, pc);
      AppendDigits(out, pr);
    } else if (pc.isEmpty()) {
      out += pr;
    } else {
      out += pc;
      out += '-';
      out += pr;
    }
    out.truncate(54);
  }
  {
    QByteArray &iban = r.PayerIban;
    iban.resize(0);
    if (pc.isEmpty()) {
      iban += "PL00";
      iban += pr;
    } else {
      // Mirrors PayerIbanForm: 24 digits with nothing but blanks between them are written without
      // the blanks, any other account as it stands.
      qsizetype digits = 0, other = 0;
      for (char ch : pr)
        if (ch != ' ')
          (ch >= '0' && ch <= '9' ? digits : other) += 1;
      iban += "PL";
      iban += pc;
      if (digits == 24 && other == 0) {
        AppendDigits(iban, pr);
      } else {
        iban += pr;
      }
    }
    iban.truncate(54);
  }
  // Uses bankNo and PayerAccount as set above, so it has to come after them.
  if (payerRepeat && payerValid) {
    QByteArray &rep = r.PayerAccountRep;
    rep.resize(0);
    rep += bankNo;
    rep += '-';
    AppendDigits(rep, pc);
    AppendDigits(rep, pr);
    rep.truncate(54);
  } else {
    Set(r.PayerAccountRep, r.PayerAccount);
  }

  // Can differ from payerValid. With empty zlk and all 26 digits in the account, the joined number
  // may be valid, yet the bank number and the rest make only 8 + 16 = 24 digits, and this is
  // false.
  r.PayerPiecesNrbValid = IsValidNrbOf({r.PayerCheckDigits, r.PayerBankNo, r.PayerAccountRest});

  SplitInto(r.PayerName1a, r.PayerName1b, row.payerName1, c);
  SplitInto(r.PayerName2a, r.PayerName2b, row.payerName2, c);
  SetCut(r.PayerName1Full, row.payerName1, 54);
  SetCut(r.PayerName2Full, row.payerName2, 54);
}

void RecordFiller::Fill(const RowBytes &row, ExportRecord &r) {
  const CutLengths cut = CutLengthsOf(system_);
  const int b = cut.title, c = cut.name;
  const int system = system_;
  const bool repeatable = system == SysBankSpoldzielczy || system == SysDefCOM || system == SysMulticash;
  const BankNames *banks = banks_;

  r.Kind = row.kind;
  r.Date = row.date;
  r.Amount = row.amount;
  SetCut(r.Currency, row.currency, 3);

  if (system == SysBNPParibas) {
    // This system's first title line is a single piece: what goes beyond 32 bytes is not carried
    // into Title1b, which comes from the second line.
    Set(r.Title1a, CharsOf(row.title1, 1, b));
    // Adding 1 makes the place 1-based and turns "not found" into 0. "FV 12[abc" gives p = 6:
    // Title1b is "FV 12" and Title2a begins with the bracket. With the bracket in first place
    // Title1b is empty.
    if (const qsizetype p = row.title2.indexOf('[') + 1; p > 0) {
      Set(r.Title1b, CharsOf(row.title2, 1, std::min<qsizetype>(p - 1, b)));
      SetCut(r.Title2a, QByteArrayView(row.title2).sliced(p - 1), 35);
    } else {
      Set(r.Title1b, CharsOf(row.title2, 1, b));
      Set(r.Title2a, CharsOf(row.title2, b + 1, 2 * b));
    }
    // This layout does not use these fields, but the record is reused and would otherwise show
    // titles from an earlier fill.
    r.Title2b.resize(0);
    r.Title1Full.resize(0);
    r.Title2Full.resize(0);
  } else {
    SplitInto(r.Title1a, r.Title1b, row.title1, b);
    SplitInto(r.Title2a, r.Title2b, row.title2, b);
    SetCut(r.Title1Full, row.title1, 54);
    SetCut(r.Title2Full, row.title2, 54);
  }

  // The payer's side is the firm's on nearly every row: the record last filled keeps it while the
  // row's payer values stay the same.
  if (last_ != &r || row.zlk != zlk_ || row.payerAccount != payerAccount_ || row.payerName1 != payerName1_ ||
      row.payerName2 != payerName2_) {
    // The values compared above are remembered only here. The record is recognised by its address
    // alone, so a caller must leave its payer fields untouched between two calls.
    FillPayer(row, r);
    Set(zlk_, row.zlk);
    Set(payerAccount_, row.payerAccount);
    Set(payerName1_, row.payerName1);
    Set(payerName2_, row.payerName2);
    last_ = &r;
  }

  r.PayeeBankName.resize(0);
  if (banks) {
    // A bank number of more digits than this names no bank.
    char digits[64];
    // The register is asked by the digits of the bank number, whatever separators the row has.
    // fromRawData wraps the local buffer without a copy, which is enough because the key is needed
    // only during the lookup.
    if (const std::optional<QByteArrayView> key = DigitsIn(digits, {row.bankNo}))
      if (const QByteArray *name = banks->ExactBytes(QByteArray::fromRawData(key->data(), key->size())))
        SetCut(r.PayeeBankName, *name, 35);
  }

  // On a ZUS row the three pieces come from the account of its code: bytes 1 … 2 are the check
  // digits, 3 … 10 the bank, 11 … 26 the rest. An unknown code gives an empty view, and so three
  // empty fields.
  if (row.zus) {
    const QByteArrayView zus = ExportZusAccountBytes(row.zusAccount);
    Set(r.PayeeBankNo, CharsOf(zus, 3, 10));
    Set(r.PayeeAccountRest, CharsOf(zus, 11, 26));
    Set(r.PayeeCheckDigits, CharsOf(zus, 1, 2));
  } else {
    SetCut(r.PayeeBankNo, row.bankNo, 8);
    SetCut(r.PayeeAccountRest, row.payeeAccount, 45);
    SetCut(r.PayeeCheckDigits, row.lk, 2);
  }
  {
    // Made from the row's own bank number and account, on a ZUS row too, and before the cuts
    // applied to the separate pieces.
    QByteArray &ba = r.PayeeBankAndAccount;
    ba.resize(0);
    ba += row.bankNo;
    ba += '-';
    ba += row.payeeAccount;
    ba.truncate(54);
  }
  // These are references to the fields just set, so the pieces must be complete before the number
  // is judged and the account forms are built.
  const QByteArray &l = r.PayeeCheckDigits, &pb = r.PayeeBankNo, &pa = r.PayeeAccountRest;
  const bool payeeRepeat = repeatable && options_.payeeRepeatBankNo;
  const bool payeeValid = IsValidNrbOf({l, pb, pa});
  r.PayeeNrbValid = payeeValid;
  {
    QByteArray &out = r.PayeeAccount;
    out.resize(0);
    // The same three cases as in PayeeAccountOf, cut to 54 bytes at the end.
    if (payeeValid) {
      AppendDigits(out, l);
      AppendDigits(out, pb);
      AppendDigits(out, pa);
    } else if (!l.isEmpty()) {
      out += l;
      out += '-';
      out += r.PayeeBankAndAccount;
    } else {
      out += pb;
      out += '-';
      out += pa;
    }
    out.truncate(54);
  }
  // Takes over PayeeAccount with whatever hyphens it has, so it must follow the block above.
  r.PayeeIban.resize(0);
  r.PayeeIban += "PL";
  r.PayeeIban += r.PayeeAccount;
  r.PayeeIban.truncate(54);
  // For a 26-digit number this form has 8 + 1 + 26 = 35 bytes. An invalid number is written in the
  // plain form even when the option is on.
  if (payeeRepeat && payeeValid) {
    QByteArray &rep = r.PayeeAccountRep;
    rep.resize(0);
    rep += pb;
    rep += '-';
    AppendDigits(rep, l);
    AppendDigits(rep, pb);
    AppendDigits(rep, pa);
    rep.truncate(54);
  } else {
    Set(r.PayeeAccountRep, r.PayeeAccount);
  }

  SplitInto(r.PayeeName1a, r.PayeeName1b, row.payeeName1, c);
  SplitInto(r.PayeeName2a, r.PayeeName2b, row.payeeName2, c);
  SetCut(r.PayeeName1Full, row.payeeName1, 54);
  SetCut(r.PayeeName2Full, row.payeeName2, 54);

  // The payee's address: the postal code out of the first name line that has one.
  {
    // rest1 or rest2 may come to point into `room` or `spill`, so these are declared in the same
    // block. One pair is enough, because a code is taken out of one line at most.
    QByteArrayView rest1 = row.payeeName1, rest2 = row.payeeName2;
    char room[256];
    QByteArray spill;
    if (const qsizetype p = PostalCodeAt(row.payeeName1); p > 0) {
      Set(r.PostalCode, QByteArrayView(row.payeeName1).sliced(p - 1, 6));
      rest1 = WithoutPostalCode(row.payeeName1, p - 1, room, spill);
    } else if (const qsizetype q = PostalCodeAt(row.payeeName2); q > 0) {
      Set(r.PostalCode, QByteArrayView(row.payeeName2).sliced(q - 1, 6));
      rest2 = WithoutPostalCode(row.payeeName2, q - 1, room, spill);
    } else {
      Set(r.PostalCode, ".");
    }
    SetCut(r.AddressLine1, rest1, 40);
    // The second line has fixed places: 32 bytes for the address and the next 21 for the city,
    // counted after a postal code has been removed.
    Set(r.AddressLine2, CharsOf(rest2, 1, 32));
    Set(r.City, CharsOf(rest2, 33, 53));
    if (r.City.isEmpty())
      Set(r.City, ".");
  }

  r.PayerNip.resize(0);
  // Hyphens and blanks go before the cut, so "123-456-78-90" becomes "1234567890" and does not
  // lose digits to its separators.
  AppendDigits(r.PayerNip, row.payerNip);
  r.PayerNip.truncate(14);
  SetCut(r.SupplementaryIdType, row.supplementaryIdType, 1);
  SetCut(r.SupplementaryId, row.supplementaryId, 14);
  SetCut(r.PaymentType, row.paymentType, 1);
  SetCut(r.Declaration, row.declaration, 6);
  SetCut(r.DeclarationNo, row.declarationNo, 2);
  SetCut(r.IdentifierType, row.identifierType, 1);
  // At least two digits (after a minus), then cut to two.
  char year[16];
  // A year of 5 gives "05", 24 gives "24" and 2024 is cut to "20". For -5 the padded form is
  // "-05", which the cut leaves as "-0".
  const int n = DecimalInto(year, row.year);
  if (n == 1) {
    const char two[2] = {'0', year[0]};
    Set(r.Year, QByteArrayView(two, 2));
  } else if (n == 2 && year[0] == '-') {
    Set(r.Year, "-0");
  } else {
    SetCut(r.Year, QByteArrayView(year, n), 2);
  }
  SetCut(r.PeriodType, row.periodType, 1);
  SetCut(r.PeriodNo, row.periodNo, 4);
}

// The pieces are views of the record's fields or of literals, so they hold until the record is
// refilled. Any slot other than 1 … 3 is treated as the fourth.
int TitleSlotPieces(const ExportRecord &r, int slot, QByteArrayView (&pieces)[5]) {
  int n = 0;
  // Does not check the count: five pieces, as in slot 3 of a ZUS transfer, fill the array, so a
  // longer list needs a larger one.
  auto put = [&](std::initializer_list<QByteArrayView> list) {
    for (QByteArrayView piece : list)
      pieces[n++] = piece;
  };
  switch (r.Kind) {
  case KindTax:
    switch (slot) {
    case 1:
      put({r.PayerNip});
      break;
    case 2:
      put({r.IdentifierType});
      break;
    case 3:
      put({r.Year, r.PeriodType, r.PeriodNo});
      break;
    default:
      // Both halves are trimmed so that exactly one blank stands between them; the blank is
      // written even when a half is empty.
      put({TrimView(r.Title1a), " ", TrimView(r.Title2a)});
      break;
    }
    break;
  case KindZus:
    switch (slot) {
    case 1:
      put({r.PayerNip});
      break;
    case 2:
      put({r.SupplementaryIdType, " ", r.SupplementaryId});
      break;
    case 3:
      put({r.PaymentType, " ", r.Declaration, " ", r.DeclarationNo});
      break;
    default:
      put({r.Title2b});
      break;
    }
    break;
  default:
    // Each branch is a field of the record, so the choice refers to that field itself and the view
    // does not hang on a temporary copy.
    put({slot == 1 ? r.Title1a : slot == 2 ? r.Title1b : slot == 3 ? r.Title2a : r.Title2b});
    break;
  }
  return n;
}

QByteArray TitleSlot(const ExportRecord &r, int slot) {
  QByteArrayView pieces[5];
  const int n = TitleSlotPieces(r, slot, pieces);
  QByteArray out;
  for (int i = 0; i < n; ++i)
    out += pieces[i];
  return out;
}

namespace {

constexpr short kDrop = CleanTable::kDrop;

CleanTable MakeCleanTable(int system) {
  CleanTable t;
  for (int b = 0; b < 256; ++b) {
    char ch = char(b);
    // The steps for all systems come first, and the system's rule sees their result: under
    // Multicash a character outside the code page becomes '?' here and then a blank, as '?' is in
    // that system's set.
    if (ch == kExoticByte || ch == kExoticSpace)
      ch = '?';
    if (ch == '\r' || ch == '\n' || ch == '\t')
      ch = ' ';
    // strchr also finds the zero that ends the set, so without the second test a zero byte would
    // count as a member.
    auto in = [&ch](const char *set) { return std::strchr(set, ch) && ch != '\0'; };
    // Goes through unsigned char so that byte 0xFF is 255; as a signed char it could be -1, which
    // is kDrop.
    short to = static_cast<unsigned char>(ch);
    switch (system) {
    case SysBGZ:
    case SysKB24:
    case SysZorbaPKOBP:
      if (ch == ';')
        to = ',';
      break;
    case SysBZWBK24:
    case SysMinibank24:
      if (ch == '|')
        to = kDrop;
      break;
    case SysDBDirect:
    case SysHeuthesBaset:
      if (ch == '"')
        to = '\'';
      else if (ch == ';')
        to = ' ';
      break;
    case SysDefCOM:
      if (ch == '|')
        to = '/';
      break;
    case SysEIntegrum:
      if (ch == ';')
        to = ' ';
      break;
    case SysNetbank:
      if (ch == '"')
        to = '\'';
      else if (ch == ',')
        to = ' ';
      break;
    case SysVeririvKB:
    case SysVideoTEL:
      if (ch == '"')
        to = '\'';
      break;
    case SysSezamBPH:
      if (in("|'\"<>&{}#%"))
        to = ' ';
      break;
    case SysMulticash:
      t.guardLeadingSign = true;
      // The listed signs become blanks. Of the bytes above 127, those that StripPolishLetterChar
      // changes are kept as they are, and those it leaves alone become 'X'.
      if (in(",/\"|=><?\\"))
        to = ' ';
      else if (const auto u = static_cast<unsigned char>(ch); u > 127 && StripPolishLetterChar(u) == u)
        to = 'X';
      break;
    default:
      break;
    }
    t.to[b] = to;
    // For a dropped byte this entry means nothing, but CleanInto reads this array only when the
    // table drops no byte.
    t.byte[b] = char(to);
    t.drops = t.drops || to == kDrop;
  }
  return t;
}

} // namespace

const CleanTable &CleanTableOf(int system) {
  // One table for each of the 20 systems and one more at the end, whose number matches no case and
  // which so has just the common rules.
  static const std::array<CleanTable, SysZorbaPKOBP + 2> tables = [] {
    std::array<CleanTable, SysZorbaPKOBP + 2> all;
    for (int s = 0; s < int(all.size()); ++s)
      all[s] = MakeCleanTable(s);
    return all;
  }();
  // A number outside the list gets the extra table instead of reading beyond the array.
  return tables[system >= 0 && system <= SysZorbaPKOBP ? system : SysZorbaPKOBP + 1];
}

void AppendClean(int system, QByteArray &out, QByteArrayView in) {
  if (in.isEmpty()) // many fields of a line are empty
    return;
  const CleanTable &t = CleanTableOf(system);
  const qsizetype at = out.size();
  // Must be the same condition as in CleanInto, which writes the extra blank: "-50" becomes " -50"
  // and needs four bytes.
  const bool guard = t.guardLeadingSign && (in[0] == ':' || in[0] == '-');
  out.resize(at + in.size() + (guard ? 1 : 0));
  // The pointer is taken after resize, which may have moved the buffer; bytes already in `out`
  // stay in front.
  char *o = CleanInto(t, out.data() + at, in);
  // Without dropped bytes the size worked out above is exact, so only a table that drops some
  // needs the cut.
  if (t.drops)
    out.truncate(o - out.constData());
}

QByteArray CleanText(int system, const QByteArray &in) {
  QByteArray out;
  // The extra byte is for the blank that may go before a leading sign.
  out.reserve(in.size() + 1);
  AppendClean(system, out, in);
  return out;
}

QByteArray CleanValue(int system, const QString &text) {
  return CleanText(system, ToCp1250(text));
}

} // namespace dz
