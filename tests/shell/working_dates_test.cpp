// The working dates outside the windows: section "Daty" read with its defaults and the rules of
// the only-current-day setting, what is stored reads back, the rules of typed period bounds and
// the period texts of the status bar.
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "shell/working_dates.h"
#include "support/file_helpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

class WorkingDatesTest : public ::testing::Test {
protected:
  QTemporaryDir root;
  Settings settings;
  // Passed to the functions as the current day, so the expected defaults do not depend on when the
  // test runs.
  const QDate today{2026, 5, 14};

  void SetUp() override {
    ResetProgramVars();
    QDir().mkpath(root.filePath("BIN"));
    Vars().MainDir = root.path();
    settings.OpenUserFiles(3);
  }
  void TearDown() override {
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  // Callers give just the key lines. The file is written after SetUp has opened the user's files,
  // so a read must see what is on the disk now.
  void Write(const QByteArray &section) { test::Put(root.filePath("BIN/user3.ini"), "[Daty]\r\n" + section); }
};

// The default period is the whole year of the given day: for 14 May 2026 it runs from 1 January to
// 31 December 2026, with code 13.
TEST_F(WorkingDatesTest, AbsentKeysGiveTheDefaults) {
  const WorkingDates d = ReadWorkingDates(settings, today);
  EXPECT_EQ(d.curDate, today);
  EXPECT_EQ(d.beginDate, QDate(2026, 1, 1));
  EXPECT_EQ(d.endDate, QDate(2026, 12, 31));
  EXPECT_EQ(d.month, 13);
  EXPECT_EQ(d.year, 2026);
  EXPECT_TRUE(d.sysDate);
  EXPECT_FALSE(d.onlyCurDay);
}

TEST_F(WorkingDatesTest, StoredValuesReadBackAndSystemDateWins) {
  WorkingDates stored;
  stored.curDate = QDate(2011, 3, 9);
  stored.beginDate = QDate(2011, 3, 1);
  stored.endDate = QDate(2011, 3, 31);
  stored.month = 3;
  stored.year = 2011;
  stored.sysDate = false;
  stored.onlyCurDay = false;
  StoreWorkingDates(settings, stored);
  EXPECT_EQ(ReadWorkingDates(settings, today), stored);
  const QByteArray file = test::Get(root.filePath("BIN/user3.ini"));
  // Reading back alone would accept any format that both sides share. These lines fix the stored
  // form: day first in dates, 0 for a switch that is off.
  EXPECT_TRUE(file.contains("mainCurDate=09-03-2011")) << file.constData();
  EXPECT_TRUE(file.contains("mainSysDate=0")) << file.constData();

  // With the computer's date on, the stored working date is not used.
  stored.sysDate = true;
  StoreWorkingDates(settings, stored);
  EXPECT_EQ(ReadWorkingDates(settings, today).curDate, today);
}

// An empty bound has to be stored as such. If its key were left out, reading would supply the
// default and the period would become the year 2026.
TEST_F(WorkingDatesTest, EverythingKeepsItsEmptyBounds) {
  WorkingDates stored;
  stored.curDate = QDate(2011, 3, 9);
  stored.month = 15;
  stored.year = 0;
  stored.sysDate = false;
  StoreWorkingDates(settings, stored);
  const WorkingDates back = ReadWorkingDates(settings, today);
  EXPECT_TRUE(back.beginDate.isNull());
  EXPECT_TRUE(back.endDate.isNull());
  EXPECT_EQ(back.month, 15);
  EXPECT_EQ(back.year, 0);
}

TEST_F(WorkingDatesTest, OnlyCurrentDayMakesTheWorkingDayThePeriod) {
  Write("mainSysDate=0\r\nmainCurDate=20-07-2010\r\nmainBeginDate=01-01-2011\r\nmainEndDate=31-12-2011\r\n"
        "mainCurYear=2011\r\nmainOnlyCurDay=1\r\n");
  WorkingDates d = ReadWorkingDates(settings, today);
  EXPECT_EQ(d.curDate, QDate(2010, 7, 20));
  EXPECT_EQ(d.beginDate, QDate(2010, 7, 20));
  EXPECT_EQ(d.endDate, QDate(2010, 7, 20));
  // No month code is stored here. The default is 14 with the only-current-day setting on, instead
  // of the usual 13, and the year comes from the working date, 2010, not from the stored 2011.
  EXPECT_EQ(d.month, 14) << "the code's default is the range then";
  EXPECT_EQ(d.year, 2010);

  Write("mainSysDate=1\r\nmainCurMonth=5\r\nmainOnlyCurDay=1\r\n");
  d = ReadWorkingDates(settings, today);
  EXPECT_EQ(d.beginDate, today);
  EXPECT_EQ(d.endDate, today);
  // A stored code is kept even though the period has shrunk to a single day.
  EXPECT_EQ(d.month, 5);
}

TEST_F(WorkingDatesTest, UnreadableDateTakesItsDefaultAndNoFilesGiveDefaults) {
  // The first date has the right form but does not exist, the second is no date at all. Both count
  // as absent.
  Write("mainBeginDate=31-02-2011\r\nmainEndDate=xx\r\n");
  const WorkingDates d = ReadWorkingDates(settings, today);
  EXPECT_EQ(d.beginDate, QDate(2026, 1, 1));
  EXPECT_EQ(d.endDate, QDate(2026, 12, 31));

  settings.CloseUserFiles();
  // Settings whose files were closed must behave like settings that never had any. The next line
  // makes sure that what the two agree on is the defaults.
  EXPECT_EQ(ReadWorkingDates(settings, today), ReadWorkingDates(Settings(), today));
  EXPECT_EQ(ReadWorkingDates(settings, today).month, 13);
}

TEST_F(WorkingDatesTest, ClosingDateIsStoredInTheSameSection) {
  StoreClosingDate(settings, QDate(2011, 1, 31));
  EXPECT_EQ(settings.ReadUserString("Daty", "mainCloseDate", 1, {}), "31-01-2011");
  StoreClosingDate(settings, QDate());
  // The fallback "x" tells an empty value from a missing key: clearing the date leaves the key in
  // the section with nothing after it.
  EXPECT_EQ(settings.ReadUserString("Daty", "mainCloseDate", 1, "x"), "");
}

TEST(TypedPeriodBound, RulesOfTheCodes) {
  const QDate work(2011, 3, 9);
  // `typed` is the bound just entered and is repeated as `begin` or `end`, whichever it stands
  // for. The other bound is the one already set.
  struct Case {
    QDate typed;
    int code;
    QDate begin, end;
    bool wrong;
  } cases[] = {
      {QDate(2011, 3, 15), 3, QDate(2011, 3, 15), QDate(2011, 3, 31), false},
      {QDate(2011, 4, 15), 3, QDate(2011, 4, 15), QDate(2011, 3, 31), true}, // another month
      {QDate(2012, 3, 15), 3, QDate(2012, 3, 15), QDate(2011, 3, 31), true}, // another year
      {QDate(2011, 8, 1), 13, QDate(2011, 8, 1), QDate(2011, 12, 31), false},
      {QDate(2010, 8, 1), 13, QDate(2010, 8, 1), QDate(2011, 12, 31), true},
      {QDate(2011, 5, 1), 13, QDate(2011, 1, 1), QDate(2011, 5, 1), false},
      {QDate(2011, 2, 1), 13, QDate(2011, 3, 1), QDate(2011, 2, 1), true},  // end before begin
      {QDate(2011, 2, 1), 14, QDate(2011, 3, 1), QDate(2011, 2, 1), false}, // a range may be reversed
      {QDate(2004, 2, 1), 14, QDate(2004, 2, 1), QDate(2011, 2, 1), false}, // and of any year
  };
  // For code 3 with the working date 9 March 2011, 15 April fails on the month and 15 March 2012
  // on the year. Code 13 compares the year and the order of the bounds, and code 14 lets both
  // pass.
  for (const Case &c : cases) {
    const QString text =
        test::ErrorText([&] { CheckTypedPeriodBound(c.typed, c.code, work, c.begin, c.end); });
    EXPECT_EQ(text, c.wrong ? "Błędna data: " + c.typed.toString("dd-MM-yyyy") : QString("<no error>"))
        << c.code << " " << c.typed.toString().toStdString();
  }
  // An empty working date field stands for today, which OK would store.
  EXPECT_EQ(test::ErrorText([] {
              // With no working date, the year is taken from the last argument: 2 May 2026 lies in
              // the year of 14 May 2026 and passes code 13. The empty end does not count as lying
              // before the begin.
              CheckTypedPeriodBound(QDate(2026, 5, 2), 13, QDate(), QDate(2026, 5, 2), QDate(),
                                    QDate(2026, 5, 14));
            }),
            "<no error>");
}

TEST(PeriodStatus, TextsOfTheCodes) {
  EXPECT_EQ(PeriodStatusText(1, 2011, false), "Styczeń 2011");
  EXPECT_EQ(PeriodStatusText(10, 2011, false), "Październik 2011");
  EXPECT_EQ(PeriodStatusText(13, 2011, false), "Cały rok 2011");
  EXPECT_EQ(PeriodStatusText(14, 2011, false), "Od-Do");
  EXPECT_EQ(PeriodStatusText(15, 0, false), "Wszystko");
  // Codes outside 1 to 15 read as the whole period, here 0 below the range and 16 above it.
  EXPECT_EQ(PeriodStatusText(0, 2011, false), "Wszystko");
  EXPECT_EQ(PeriodStatusText(16, 2011, false), "Wszystko");
  // The only-current-day setting goes before the code: code 3 would otherwise give the name of the
  // month.
  EXPECT_EQ(PeriodStatusText(3, 2011, true), "Bieżący dzień");
  EXPECT_EQ(PeriodCodeTexts().size(), 15);
  // The list counts from 0 and the codes from 1, so code 14 is at index 13. Its text here has
  // spaces around the dash, unlike the one for the status bar.
  EXPECT_EQ(PeriodCodeTexts().at(13), "Od - Do");
}

} // namespace
