/*
 * Checks the conversion between QString and Windows-1250 bytes, both for Polish text and for
 * characters the code page lacks.
 */
#include "foundation/codepage.h"

#include <gtest/gtest.h>

TEST(Codepage, PolishLettersRoundTripThrough1250) {
  const QString pl = QStringLiteral("Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
  const QByteArray bytes = dz::ToCp1250(pl);
  EXPECT_EQ(bytes.size(), pl.size());
  EXPECT_EQ(static_cast<unsigned char>(dz::ToCp1250(QStringLiteral("ą"))[0]), 0xB9);
  EXPECT_EQ(static_cast<unsigned char>(dz::ToCp1250(QStringLiteral("Ś"))[0]), 0x8C);
  EXPECT_EQ(static_cast<unsigned char>(dz::ToCp1250(QStringLiteral("\u00A0"))[0]), 0xA0);
  EXPECT_EQ(dz::FromCp1250(bytes), pl);
}

TEST(Codepage, UnmappableBecomesQuestionMark) {
  // The literal is split because "\x80b" would be read as one hex escape, b being a hex digit.
  EXPECT_EQ(dz::ToCp1250(QStringLiteral("a\u20ACb\u4E2D")), QByteArray("a\x80" "b?"));
}
