/*
 * Picks the line builder for a system number and supplies the text pieces that builders share:
 * amounts, dates, byte mapping and the firm's client number. Amounts are written backwards into a
 * stack buffer, so the append, the writer and the returned-text forms all come from one routine.
 * Fixed date patterns are read at each use, while a user's pattern is split once into parts and
 * replayed for each date. The byte table and the firm's converted texts are kept per thread and
 * made again only when another map or firm is asked for.
 */
#include "bankexport/line_builders.h"

#include "foundation/codepage.h"
#include "foundation/polish_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace dz {

std::unique_ptr<LineBuilder> MakeLineBuilder(int system, const ExportOptions &options) {
  switch (system) {
  case SysBGZ:
    return MakeBGZBuilder(options);
  case SysCitibank:
    return MakeCitibankBuilder(options);
  case SysDBDirect:
    return MakeDBDirectBuilder(options);
  case SysEIntegrum:
    return MakeEIntegrumBuilder(options);
  case SysHeuthesBaset:
    return MakeHeuthesBasetBuilder(options);
  case SysKB24:
    return MakeKB24Builder(options);
  case SysMinibank24:
    return MakeMinibank24Builder(options);
  case SysMulticash:
    return MakeMulticashBuilder(options);
  case SysNetbank:
    return MakeNetbankBuilder(options);
  case SysVeririvKB:
    return MakeVeririvKBBuilder(options);
  case SysVideoTEL:
    return MakeVideoTELBuilder(options);
  case SysZorbaPKOBP:
    return MakeZorbaBuilder(options);
  case SysBZWBK24:
    return MakeBZWBK24Builder(options);
  case SysDefCOM:
    return MakeDefComBuilder(options);
  case SysSezamBPH:
    return MakeSezamBPHBuilder(options);
  case SysBankSpoldzielczy:
    return MakeBankSpoldzielczyBuilder(options);
  case SysBNPParibas:
    return MakeBNPParibasBuilder(options);
  case SysGBPZ:
    return MakeGBPZBuilder(options);
  case SysGetin:
    return MakeGetinBuilder(options);
  case SysGoniec:
    return MakeGoniecBuilder(options);
  default:
    // A number without a case gives an empty pointer, not an error, so the caller has to test the
    // result. A new system needs its case here to be reachable.
    return nullptr;
  }
}

namespace {

// The amount's text at the end of `text`; returns where it begins.
char *AmountDigits(char (&text)[32], const Money &amount, char separator) {
  // Money::Format(2, separator) without its texts: rounded half away from zero, then the digits.
  const qint64 units = amount.Rounded(2).units();
  const bool negative = units < 0;
  // The negation is done unsigned because the lowest 64-bit value has no positive counterpart in
  // signed arithmetic.
  quint64 v = negative ? 0 - quint64(units) : quint64(units); // the least value too
  quint64 whole = v / quint64(Money::kScale);
  const int cents = int(v % quint64(Money::kScale) / quint64(Money::kUnitsPerGrosz));
  // Filled from the end of the array, as the number of digits is not known beforehand. With ',' an
  // amount of -0,05 puts down 5, 0, the comma, 0 and the minus, which reads "-0,05".
  char *p = text + sizeof text;
  *--p = char('0' + cents % 10);
  *--p = char('0' + cents / 10);
  *--p = separator;
  // Runs at least once, so an amount below one still gets its zero before the separator.
  do {
    *--p = char('0' + int(whole % 10));
    whole /= 10;
  } while (whole > 0);
  if (negative)
    *--p = '-';
  // The text has no closing zero: it runs from here to the end of the caller's array, and callers
  // take its length from that.
  return p;
}

} // namespace

QByteArray AmountText(const Money &amount, char separator) {
  char text[32];
  const char *p = AmountDigits(text, amount, separator);
  return QByteArray(p, text + sizeof text - p);
}

void AppendAmount(QByteArray &out, const Money &amount, char separator) {
  char text[32];
  const char *p = AmountDigits(text, amount, separator);
  out.append(p, text + sizeof text - p);
}

void LineWriter::PutAmount(const Money &amount, char separator) {
  char text[32];
  const char *p = AmountDigits(text, amount, separator);
  Put(QByteArrayView(p, text + sizeof text - p));
}

void LineWriter::PutDecimal(qint64 n) {
  char text[24];
  Put(QByteArrayView(text, std::to_chars(text, text + sizeof text, n).ptr - text));
}

// The sign is dropped: 12,34 and -12,34 both give "1234". A caller for whom the sign matters must
// look at the amount itself.
QByteArray GroszeText(const Money &amount) {
  return QByteArray::number(static_cast<qlonglong>(amount.Abs().ToGrosze()));
}

// Positions count from 1 and both ends are included: 2 to 4 of "ABCDEF" is mid(1, 3), "BCD". An
// end past the text is cut to it. `to` must not be more than one below `from`, since mid() takes a
// negative length as the whole rest.
QString CharRange(const QString &text, int from, int to) {
  return from > text.size() ? QString() : text.mid(from - 1, to - from + 1);
}

namespace {

// n right-justified with zeros to `width` digits at `o`, as QByteArray::number(n).rightJustified
// writes it; returns the end.
char *PutNumber(char *o, int n, int width) {
  char digits[16];
  const int len = DecimalInto(digits, n);
  // The width is a minimum: 7 in two digits gives "07", but 12345 in four keeps all five.
  for (int i = len; i < width; ++i)
    *o++ = '0';
  std::memcpy(o, digits, size_t(len));
  return o + len;
}

void AppendNumber(QByteArray &out, int n, int width) {
  char text[32];
  out.append(text, PutNumber(text, n, width) - text);
}

// The date's text by the pattern at `o`, which has room for 3 bytes per pattern byte (a part of
// two letters gives at most three, of four at most eleven); returns the end.
char *PutDateText(char *o, int year, int month, int day, const char *p) {
  while (*p) {
    // Four letters are tried before two; otherwise "YYYY" for 2011 would come out as "1111". A
    // lone letter matches nothing and is copied as it stands.
    if (p[0] == 'Y' && p[1] == 'Y' && p[2] == 'Y' && p[3] == 'Y') {
      o = PutNumber(o, year, 4);
      p += 4;
    } else if (p[0] == 'Y' && p[1] == 'Y') {
      o = PutNumber(o, year % 100, 2);
      p += 2;
    } else if (p[0] == 'M' && p[1] == 'M') {
      o = PutNumber(o, month % 100, 2);
      p += 2;
    } else if (p[0] == 'D' && p[1] == 'D') {
      o = PutNumber(o, day % 100, 2);
      p += 2;
    } else {
      *o++ = *p++;
    }
  }
  return o;
}

} // namespace

void AppendDate(QByteArray &out, const QDate &date, const char *p) {
  // One conversion of the day number for the three parts; the text made on the stack and
  // appended once, or straight in the buffer for a pattern longer than the stack's room.
  int year = 0, month = 0, day = 0;
  // An invalid date gives zeros for all three parts, so it is written as "0000.00.00" and not
  // refused.
  date.getDate(&year, &month, &day);
  const qsizetype room = 3 * qsizetype(std::strlen(p)) + 8;
  char text[64];
  // A pattern of 18 bytes needs 62 and still fits the stack; one of 19 needs 65 and takes the
  // other way.
  if (room <= qsizetype(sizeof text)) {
    out.append(text, PutDateText(text, year, month, day, p) - text);
    return;
  }
  const qsizetype at = out.size();
  out.resize(at + room);
  // The pointer is taken after the resize, which may move the buffer; the unused room is then cut
  // off.
  char *o = PutDateText(out.data() + at, year, month, day, p);
  out.truncate(o - out.constData());
}

void LineWriter::PutDate(const QDate &date, const char *pattern) {
  int year = 0, month = 0, day = 0;
  date.getDate(&year, &month, &day);
  // Must come before the write, because PutDateText checks no bounds.
  Room(3 * qsizetype(std::strlen(pattern)) + 8);
  p_ = PutDateText(p_, year, month, day, pattern);
}

QByteArray DatePattern(const QDate &date, const char *pattern) {
  QByteArray out;
  AppendDate(out, date, pattern);
  return out;
}

// Maps in place from `from` on, leaving earlier bytes alone. The table is remembered by the
// function's address, so `map` must depend on its argument only.
void MapBytesFrom(QByteArray &out, qsizetype from, unsigned char (*map)(unsigned char)) {
  // The table of the last map asked for, made once: a run asks for one.
  struct Table {
    unsigned char (*map)(unsigned char) = nullptr;
    std::array<char, 256> to;
    bool asciiSame = false; // plain ASCII stays as it is
  };
  thread_local Table last;
  if (map != last.map) {
    last.asciiSame = true;
    for (int b = 0; b < 256; ++b) {
      last.to[b] = char(map(static_cast<unsigned char>(b)));
      if (b < 0x80 && last.to[b] != char(b))
        last.asciiSame = false;
    }
    last.map = map;
  }
  const Table &t = last;
  char *p = out.data() + from;
  char *const end = out.data() + out.size();
  if (t.asciiSame) {
    // A line is mostly ASCII: eight bytes at a time past it.
    while (p < end) {
      p += AsciiWords(p, end);
      // Up to eight bytes go through the table even when nothing was skipped, so each pass moves
      // forward.
      const qsizetype left = std::min<qsizetype>(end - p, 8);
      for (qsizetype i = 0; i < left; ++i)
        p[i] = t.to[static_cast<unsigned char>(p[i])];
      p += left;
    }
    return;
  }
  for (; p < end; ++p)
    *p = t.to[static_cast<unsigned char>(*p)];
}

// Works in place, as the write position never passes the read position. A leading run shrinks to
// one blank and a trailing run goes entirely: "  A  B " becomes " A B". Bytes before `from` are
// not looked at.
void CollapseBlanksFrom(QByteArray &out, qsizetype from) {
  char *p = out.data();
  qsizetype to = from;
  for (qsizetype i = from; i < out.size(); ++i)
    if (p[i] != ' ' || to == from || p[to - 1] != ' ')
      p[to++] = p[i];
  while (to > from && p[to - 1] == ' ')
    --to;
  out.truncate(to);
}

// With "/" as the separator, a slash in the pattern stands for itself.
QByteArray DatePattern(const QDate &date, const QString &pattern) {
  return UserDateText(date, pattern, QStringLiteral("/"));
}

const ExportFirmBytes &FirmBytesOf(const ExportFirm &firm) {
  // One firm per run: made again only when another one is asked for.
  thread_local ExportFirm source;
  thread_local ExportFirmBytes bytes;
  thread_local bool made = false;
  // Compared by content, so a changed firm at the same address is noticed. The returned reference
  // keeps its content only until this thread asks for a different firm.
  if (!made || source.name1 != firm.name1 || source.name2 != firm.name2 || source.accounts != firm.accounts ||
      source.clientNumbers != firm.clientNumbers) {
    source = firm;
    bytes = {};
    bytes.name1 = ToRecordBytes(firm.name1);
    bytes.name2 = ToRecordBytes(firm.name2);
    bytes.name1Cut = bytes.name1.left(54);
    bytes.name2Cut = bytes.name2.left(54);
    for (qsizetype i = 0; i < firm.accounts.size(); ++i) {
      bytes.accounts.push_back(ToRecordBytes(firm.accounts[i]));
      bytes.accountDigits.push_back(DigitsOf(bytes.accounts.back()));
      // value() gives an empty text where the client number list is shorter, which keeps the lists
      // equally long for the lookup by index.
      bytes.clientNumbers.push_back(ToRecordBytes(firm.clientNumbers.value(i)));
    }
    made = true;
  }
  return bytes;
}

namespace {

QByteArray FirmClientNumberOf(QByteArrayView digits, const ExportFirm &firm) {
  const ExportFirmBytes &f = FirmBytesOf(firm);
  // The first match wins when two accounts have the same digits.
  for (size_t i = 0; i < f.accountDigits.size(); ++i)
    if (f.accountDigits[i] == digits)
      return f.clientNumbers[i];
  return {};
}

} // namespace

QByteArray FirmClientNumber(const QByteArray &payerAccount, const ExportFirm *firm) {
  if (!firm)
    return {};
  // The digits gathered on the stack: this runs once per row.
  char room[64];
  qsizetype n = 0;
  for (char ch : payerAccount)
    if (ch >= '0' && ch <= '9') {
      if (n == qsizetype(sizeof room))
        return FirmClientNumberOf(DigitsOf(payerAccount), *firm);
      room[n++] = ch;
    }
  // Without this, an account with no digits would match a firm account that has none either.
  if (n == 0)
    return {};
  return FirmClientNumberOf(QByteArrayView(room, n), *firm);
}

UserDate::UserDate(const QString &pattern, const QString &separator) {
  // Latin-1 keeps one byte per character, so `i` means the same place in `p` and `pattern`.
  // Characters outside it are lost in `p`, hence the look back at `pattern` for anything beyond
  // ASCII.
  const QByteArray p = pattern.toLatin1();
  const QByteArray sep = ToCp1250(separator.left(1));
  auto literal = [this](const QByteArray &bytes) {
    // Neighbouring literals are joined into one part. "YYYY/MM" with "-" becomes Year4, the
    // literal "-" and Month.
    if (parts_.empty() || parts_.back().first != Literal)
      parts_.emplace_back(Literal, QByteArray());
    parts_.back().second += bytes;
  };
  for (qsizetype i = 0; i < p.size();) {
    if (p.mid(i, 4) == "YYYY") {
      parts_.emplace_back(Year4, QByteArray());
      i += 4;
    } else if (p.mid(i, 2) == "YY") {
      parts_.emplace_back(Year2, QByteArray());
      i += 2;
    } else if (p.mid(i, 2) == "MM") {
      parts_.emplace_back(Month, QByteArray());
      i += 2;
    } else if (p.mid(i, 2) == "DD") {
      parts_.emplace_back(Day, QByteArray());
      i += 2;
    } else {
      if (p[i] == '/')
        literal(sep);
      else if (pattern[i].unicode() < 0x80)
        literal(QByteArray(1, p[i]));
      else
        literal(ToCp1250(pattern.mid(i, 1)));
      ++i;
    }
  }
}

void UserDate::Append(QByteArray &out, const QDate &date) const {
  int year = 0, month = 0, day = 0;
  date.getDate(&year, &month, &day);
  for (const auto &[kind, bytes] : parts_) {
    switch (kind) {
    case Year4:
      AppendNumber(out, year, 4);
      break;
    case Year2:
      AppendNumber(out, year % 100, 2);
      break;
    case Month:
      AppendNumber(out, month % 100, 2);
      break;
    case Day:
      AppendNumber(out, day % 100, 2);
      break;
    default:
      out += bytes;
      break;
    }
  }
}

QByteArray UserDateText(const QDate &date, const QString &pattern, const QString &separator) {
  QByteArray out;
  UserDate(pattern, separator).Append(out, date);
  return out;
}

// Only checks: a shorter text comes back unpadded, and padding is left to the builder. Called
// before a line's first append, it leaves no half-written line when it throws.
QByteArray FitAmount(const QByteArray &text, int width, const Money &amount) {
  if (text.size() > width)
    throw RowRefused(
        QStringLiteral("Kwota ") + amount.Format(2, QLatin1Char(',')) +
        QString::fromUtf8(" nie mieści się w polu kwoty pliku tego systemu (%1 znaków)").arg(width));
  return text;
}

} // namespace dz
