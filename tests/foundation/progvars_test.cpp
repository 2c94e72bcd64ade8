/*
 * Checks the start values of the shared program variables, their return after a reset, and the
 * user bit derived from the user number.
 */
#include "foundation/progvars.h"

#include <gtest/gtest.h>

TEST(ProgramVars, StartValuesAndReset) {
  dz::ResetProgramVars();
  auto &v = dz::Vars();
  EXPECT_EQ(v.UserNo, 0);
  EXPECT_EQ(v.UserBit, 0);
  EXPECT_FALSE(v.UserLogOpen);
  EXPECT_EQ(v.FirmNo, 0);
  EXPECT_TRUE(v.ClosingDate.isNull());
  EXPECT_EQ(v.ProgramVersion, QStringLiteral("4.01"));
  EXPECT_EQ(v.BuildDate, QDate(2011, 4, 28));
  EXPECT_EQ(v.GeneralSection, QStringLiteral("Ogólne"));
  EXPECT_EQ(v.NameLineLength, 54);
  EXPECT_EQ(v.RecipientAccountLength, 42);
  EXPECT_EQ(v.OrdererAccountLength, 50);
  EXPECT_EQ(v.IdentifierMode, 2);
  EXPECT_EQ(v.OpenRetryPauseMs, 100);
  EXPECT_TRUE(v.TabsOnTop);
  EXPECT_EQ(v.HomeCurrencyRateRowId, -1);

  v.FirmNo = 3;
  v.FirmName = QStringLiteral("Firma");
  v.ClosingDate = QDate(2011, 3, 31);
  // User 3 gets the third bit, 1 << 2 = 4.
  dz::SetCurrentUserNo(3);
  EXPECT_EQ(dz::Vars().UserBit, 4);
  dz::ResetProgramVars();
  EXPECT_EQ(dz::Vars().FirmNo, 0);
  EXPECT_TRUE(dz::Vars().FirmName.isEmpty());
  EXPECT_TRUE(dz::Vars().ClosingDate.isNull());
  EXPECT_EQ(dz::Vars().UserNo, 0);
}

TEST(ProgramVars, UserBitFollowsUserNumber) {
  // Numbers 1 to 63 give 1 << (no - 1), so 8 gives 1 << 7 = 128. Numbers outside that range give
  // 0, though UserNo still keeps them.
  const struct {
    int no;
    int64_t bit;
  } cases[] = {{0, 0},  {1, 1}, {2, 2}, {8, 128}, {32, int64_t{1} << 31}, {63, int64_t{1} << 62},
               {64, 0}, {-1, 0}};
  for (const auto &c : cases) {
    dz::SetCurrentUserNo(c.no);
    EXPECT_EQ(dz::Vars().UserNo, c.no);
    EXPECT_EQ(dz::Vars().UserBit, c.bit) << c.no;
  }
  // The variables outlive the test, so the last case, user -1, must not stay set.
  dz::ResetProgramVars();
}
