/*
 * Converts text between UTF-16 strings and code page 1250 bytes through one lookup table. iconv
 * fills the table on first use, one byte value at a time, and both directions then read the same
 * unchanging copy. Each conversion keeps the length, one byte for one UTF-16 unit.
 */
#include "foundation/codepage.h"

#include <QHash>
#include <array>
#include <iconv.h>

namespace dz {
namespace {

struct Cp1250Table {
  std::array<char16_t, 256> toUnicode{};
  QHash<char16_t, unsigned char> fromUnicode;

  Cp1250Table() {
    iconv_t cd = iconv_open("UTF-16LE", "CP1250");
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      char out[4] = {};
      char *pin = &in, *pout = out;
      size_t inLeft = 1, outLeft = sizeof out;
      char16_t u = 0xFFFD;
      // Only a result of exactly one UTF-16 unit counts, so two of the four output bytes must
      // remain. Where iconv gives nothing, the ASCII half still maps to itself.
      if (cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) &&
          outLeft == 2)
        u = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
      else if (b < 0x80)
        u = static_cast<char16_t>(b);
      toUnicode[b] = u;
      // U+FFFD gets no way back, so in a text it is written as '?'.
      if (u != 0xFFFD)
        fromUnicode.insert(u, static_cast<unsigned char>(b));
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
      iconv_close(cd);
  }
};

const Cp1250Table &table() {
  static const Cp1250Table t;
  return t;
}

} // namespace

QByteArray ToCp1250(const QString &text) {
  const auto &t = table();
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) {
    // A character outside the basic plane is two units here and gives two '?'.
    auto it = t.fromUnicode.constFind(c.unicode());
    out.append(it == t.fromUnicode.constEnd() ? '?' : static_cast<char>(*it));
  }
  return out;
}

QString FromCp1250(const QByteArray &bytes) {
  const auto &t = table();
  if (bytes.isEmpty()) {
    QString out;
    out.reserve(0);
    return out;
  }
  // Written in place at its full length: an import converts each line of its file.
  QString out(bytes.size(), Qt::Uninitialized);
  char16_t *to = reinterpret_cast<char16_t *>(out.data());
  for (const char b : bytes)
    *to++ = t.toUnicode[static_cast<unsigned char>(b)];
  return out;
}

} // namespace dz
