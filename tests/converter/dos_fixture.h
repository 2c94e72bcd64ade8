// Files of the DOS programs built byte by byte for the tests: a record of a given size filled field by
// field (counted and fixed texts in code page 852, little-endian integers, IEEE doubles, the dates and
// times of the DOS programs), and a file of such records, with a trailing piece when asked.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <iconv.h>
#include <initializer_list>

namespace dz::test {

// UTF-8 text to code page 852 by the C library's own converter, which the program does not use.
inline QByteArray To852(const QString &text) {
  const QByteArray in = text.toUtf8();
  iconv_t cd = iconv_open("CP852", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no CP852";
    return {};
  }
  QByteArray out(in.size() * 4 + 4, '\0');
  char *src = const_cast<char *>(in.constData());
  size_t srcLeft = static_cast<size_t>(in.size());
  char *dst = out.data();
  size_t dstLeft = static_cast<size_t>(out.size());
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
    ADD_FAILURE() << "no CP852 form of " << text.toStdString();
  iconv_close(cd);
  out.truncate(out.size() - static_cast<qsizetype>(dstLeft));
  return out;
}

class DosRecordBuilder {
public:
  explicit DosRecordBuilder(int size) : bytes_(size, '\0') {}

  // Length byte, then the bytes (a length other than theirs when given).
  DosRecordBuilder &CountedBytes(int offset, const QByteArray &text, int length = -1) {
    bytes_[offset] = static_cast<char>(length < 0 ? text.size() : length);
    return Put(offset + 1, text);
  }
  DosRecordBuilder &Counted(int offset, const QString &text) { return CountedBytes(offset, To852(text)); }
  // The bytes, with no zero added (the rest of the area is zero from the start).
  DosRecordBuilder &Put(int offset, const QByteArray &bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i)
      bytes_[offset + i] = bytes[i];
    return *this;
  }
  DosRecordBuilder &Fixed(int offset, const QString &text) { return Put(offset, To852(text)); }
  DosRecordBuilder &U8(int offset, uint8_t v) {
    bytes_[offset] = static_cast<char>(v);
    return *this;
  }
  DosRecordBuilder &U16(int offset, uint16_t v) { return U8(offset, v & 0xff).U8(offset + 1, v >> 8); }
  DosRecordBuilder &I32(int offset, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
      U8(offset + i, static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
  DosRecordBuilder &Double(int offset, double v) {
    const auto u = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
      U8(offset + i, static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
  // Year (16 bits), day, month.
  DosRecordBuilder &Date(int offset, int year, int month, int day) {
    return U16(offset, static_cast<uint16_t>(year))
        .U8(offset + 2, static_cast<uint8_t>(day))
        .U8(offset + 3, static_cast<uint8_t>(month));
  }
  // Minutes, hours, fraction, seconds.
  DosRecordBuilder &Time(int offset, int hours, int minutes, int seconds, int fraction = 0) {
    return U8(offset, static_cast<uint8_t>(minutes))
        .U8(offset + 1, static_cast<uint8_t>(hours))
        .U8(offset + 2, static_cast<uint8_t>(fraction))
        .U8(offset + 3, static_cast<uint8_t>(seconds));
  }
  const QByteArray &Bytes() const { return bytes_; }
  operator QByteArray() const { return bytes_; }

private:
  QByteArray bytes_;
};

// The records one after another and the trailing bytes; returns the file's path.
inline QString WriteDosFile(const QString &folder, const QString &name,
                            std::initializer_list<QByteArray> records, const QByteArray &trailing = {}) {
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  for (const QByteArray &r : records)
    f.write(r);
  f.write(trailing);
  return path;
}

} // namespace dz::test
