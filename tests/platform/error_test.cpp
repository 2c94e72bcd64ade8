#include "platform/error.h"

#include <gtest/gtest.h>

TEST(Error, CarriesPolishTextAsUtf8) {
  dz::Error e(QStringLiteral("Błąd zapisu"), QStringLiteral("szczegóły"));
  EXPECT_EQ(e.text(), QStringLiteral("Błąd zapisu"));
  EXPECT_STREQ(e.what(), "Błąd zapisu");
  EXPECT_EQ(e.detail(), QStringLiteral("szczegóły"));
}
