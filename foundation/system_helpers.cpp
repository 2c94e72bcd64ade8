/*
 * Converts and compares small values, and reads two things outside the program: the counter in a
 * table file and the kernel's route tables. The two counter functions share one offset and one way
 * of reporting a file that does not open. The connection functions all ask IsInternetConnected,
 * which prefers the probe held in g_probe, the one state kept between calls. The scrambling
 * functions for texts wrap those for bytes, and both directions must use the same ScrambleShift to
 * undo each other.
 */
#include "foundation/system_helpers.h"

#include "foundation/codepage.h"
#include "foundation/messages.h"
#include "platform/error.h"
#include "platform/write_errors.h"

#include <QFile>
#include <QStringList>
#include <array>
#include <cerrno>
#include <cmath>

namespace dz {

// The flags are mapped one by one because the two layouts order them differently: ssShift with
// ssAlt is 3 as a ShiftState but 2 + 64 = 66 as a word.
uint8_t ShiftStateToWord(ShiftState state) {
  uint8_t word = 0;
  if (state & ssShift)
    word |= 1u << 1;
  if (state & ssCtrl)
    word |= 1u << 2;
  if (state & ssLeft)
    word |= 1u << 3;
  if (state & ssRight)
    word |= 1u << 4;
  if (state & ssMiddle)
    word |= 1u << 5;
  if (state & ssAlt)
    word |= 1u << 6;
  return word;
}

ShiftState WordToShiftState(uint8_t word) {
  ShiftState state = 0;
  if (word & (1u << 1))
    state |= ssShift;
  if (word & (1u << 2))
    state |= ssCtrl;
  if (word & (1u << 3))
    state |= ssLeft;
  if (word & (1u << 4))
    state |= ssRight;
  if (word & (1u << 5))
    state |= ssMiddle;
  if (word & (1u << 6))
    state |= ssAlt;
  return state;
}

QSize FitImageSize(QSize picture, int boxWidth, int boxHeight) {
  // Returning here also keeps the divisions below from dividing by zero.
  if (picture.width() <= 0 || picture.height() <= 0)
    return QSize(picture.width(), boxHeight);
  double w = picture.width(), h = picture.height();
  if (w > boxWidth) {
    h = h * boxWidth / w;
    w = boxWidth;
  }
  // This tests the height already reduced by the width step. A 400x300 picture in a 200x100 box
  // first becomes 200x150, then 133x100 after rounding.
  if (h > boxHeight) {
    w = w * boxHeight / h;
    h = boxHeight;
  }
  return QSize(int(std::lround(w)), int(std::lround(h)));
}

int CompareVersions(const QString &a, const QString &b) {
  auto parts = [](const QString &text) {
    const QStringList pieces = text.split(QLatin1Char('.'));
    if (pieces.size() > 4)
      throw Error(QStringLiteral("Niepoprawny numer wersji: %1").arg(text));
    int64_t numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < pieces.size(); ++i) {
      QString digits;
      for (QChar c : pieces[i])
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
          digits += c;
      // Eighteen digits always fit in 64 bits; longer parts are cut, not overflowed. A part
      // without digits counts as 0.
      numbers[i] = digits.left(18).toLongLong();
    }
    return std::array<int64_t, 4>{numbers[0], numbers[1], numbers[2], numbers[3]};
  };
  const auto x = parts(a), y = parts(b);
  for (int i = 0; i < 4; ++i)
    if (x[i] != y[i])
      return x[i] > y[i] ? 1 : -1;
  return 0;
}

int FindPostalCode(const QString &text) {
  auto digit = [&](qsizetype i) { return text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); };
  for (qsizetype i = 0; i + 6 <= text.size(); ++i) {
    // The end test comes before text[i + 6] is read, so the index stays inside the text. "00-950
    // Warszawa" gives 1, while "00-9501" gives 0 because a digit follows the code.
    if (digit(i) && digit(i + 1) && text[i + 2] == QLatin1Char('-') && digit(i + 3) && digit(i + 4) &&
        digit(i + 5) && (i + 6 == text.size() || text[i + 6] == QLatin1Char(' ')))
      return int(i) + 1;
  }
  return 0;
}

namespace {

constexpr qint64 kAutoIncOffset = 73;

bool OpenLegacyTable(QFile &f, const QString &file, QIODevice::OpenMode mode) {
  if (f.open(mode))
    return true;
  ErrorMsg(QStringLiteral("Błąd otwarcia zbioru: ") + file, true, QStringLiteral("Błąd"));
  return false;
}

InternetProbe g_probe;

// A default route in the kernel's table counts as a connection.
bool SystemHasDefaultRoute() {
  QFile routes(QStringLiteral("/proc/net/route"));
  if (routes.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> lines = routes.readAll().split('\n');
    // Counting starts at 1 to pass over the table's heading line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QList<QByteArray> f = lines[i].simplified().split(' ');
      if (f.size() > 2 && f[1] == "00000000" && f[0] != "lo")
        return true;
    }
  }
  QFile routes6(QStringLiteral("/proc/net/ipv6_route"));
  if (routes6.open(QIODevice::ReadOnly)) {
    for (const QByteArray &line : routes6.readAll().split('\n')) {
      const QList<QByteArray> f = line.simplified().split(' ');
      // An IPv6 default route has an all-zero destination with prefix length 00; the tenth column
      // names the interface, and the loopback one does not count.
      if (f.size() >= 10 && f[0] == QByteArray(32, '0') && f[1] == "00" && f[9] != "lo")
        return true;
    }
  }
  return false;
}

// The shift of the byte at position (from 1) in a text of the given length.
int ScrambleShift(qsizetype position, qsizetype length) {
  // The result lies in 0..254, the range the modulo 255 arithmetic of both directions relies on.
  return int((position * 37 + length * 11 + (position * position) % 17 + 5) % 255);
}

} // namespace

int32_t ReadParadoxAutoInc(const QString &file) {
  QFile f(file);
  if (!OpenLegacyTable(f, file, QIODevice::ReadOnly))
    return 0;
  if (!f.seek(kAutoIncOffset))
    return 0;
  const QByteArray b = f.read(4);
  if (b.size() < 4)
    return 0;
  // Each byte goes through uchar first, or a value above 127 could be sign-extended into the
  // higher bytes. Bytes 2C 01 00 00 give 300.
  return int32_t(uint32_t(uchar(b[0])) | uint32_t(uchar(b[1])) << 8 | uint32_t(uchar(b[2])) << 16 |
                 uint32_t(uchar(b[3])) << 24);
}

void WriteParadoxAutoInc(const QString &file, int32_t value) {
  QFile f(file);
  // Never creates a table file: a missing one is reported like one that cannot be opened.
  if (!QFile::exists(file)) {
    ErrorMsg(QStringLiteral("Błąd otwarcia zbioru: ") + file, true, QStringLiteral("Błąd"));
    return;
  }
  if (!OpenLegacyTable(f, file, QIODevice::ReadWrite))
    return;
  const uint32_t v = uint32_t(value);
  const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  // The size test keeps a file too short to hold the counter from being lengthened by the write.
  // The flush brings a failure of the buffered write to light here, while it can still be raised.
  if (f.size() < kAutoIncOffset + 4 || !f.seek(kAutoIncOffset) || f.write(bytes, 4) != 4 || !f.flush())
    ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: ") + file, file, errno);
}

void SetInternetProbe(InternetProbe probe) {
  g_probe = std::move(probe);
}

bool IsInternetConnected() {
  return g_probe ? g_probe() : SystemHasDefaultRoute();
}

void RequireInternet() {
  if (!IsInternetConnected())
    throw Error(QStringLiteral("Brak dostępu do internetu"));
}

bool ConnectInternet() {
  return IsInternetConnected();
}

bool IsWow64() {
  return false;
}

// Nonzero bytes are taken down to 0..254, rotated and put back into 1..255, so none becomes zero
// and the inverse can tell them from the zeros left alone. A single byte 65 has the shift 37 + 11
// + 1 + 5 = 54 and becomes (64 + 54) % 255 + 1 = 119.
QByteArray ScrambleBytes(const QByteArray &bytes) {
  QByteArray out = bytes;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const int b = uchar(out[i]);
    if (b != 0)
      out[i] = char((b - 1 + ScrambleShift(i + 1, out.size())) % 255 + 1);
  }
  return out;
}

QByteArray UnscrambleBytes(const QByteArray &bytes) {
  QByteArray out = bytes;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const int b = uchar(out[i]);
    // Adding 255 keeps the left side of % from going negative, since the shift can exceed b - 1.
    // The byte 119 of a one-byte text gives (118 - 54 + 255) % 255 + 1 = 65 again.
    if (b != 0)
      out[i] = char((b - 1 - ScrambleShift(i + 1, out.size()) + 255) % 255 + 1);
  }
  return out;
}

QString ScrambleString(const QString &text) {
  // Latin-1 maps each byte to the character of the same number, so toLatin1 in UnscrambleString
  // gets exactly these bytes back.
  return QString::fromLatin1(ScrambleBytes(ToCp1250(text)));
}

QString UnscrambleString(const QString &text) {
  return FromCp1250(UnscrambleBytes(text.toLatin1()));
}

} // namespace dz
