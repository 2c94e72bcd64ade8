#include "foundation/dates.h"
#include "foundation/progvars.h"
#include "foundation/scripted_messages.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace dz;

namespace {
QString u(const char *s) {
  return QString::fromUtf8(s);
}
QDate d(int y, int m, int day) {
  return QDate(y, m, day);
}
} // namespace

TEST(Dates, DaysInMonth) {
  const struct {
    int year, month, days;
  } cases[] = {{2000, 2, 29}, {1900, 2, 28}, {2024, 2, 29}, {2023, 2, 28}, {2011, 13, 0},
               {2011, 0, 0},  {0, 1, 0},     {2011, 1, 31}, {2011, 4, 30}, {2011, 12, 31}};
  for (const auto &c : cases)
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  EXPECT_EQ(FirstDayOfYear(d(2011, 7, 15)), d(2011, 1, 1));
}

TEST(Dates, EasterOfManyYears) {
  const QDate easter[] = {d(2004, 4, 11), d(2005, 3, 27), d(2006, 4, 16), d(2007, 4, 8),  d(2008, 3, 23),
                          d(2009, 4, 12), d(2010, 4, 4),  d(2011, 4, 24), d(2012, 4, 8),  d(2013, 3, 31),
                          d(2014, 4, 20), d(2015, 4, 5),  d(2016, 3, 27), d(2017, 4, 16), d(2018, 4, 1),
                          d(2019, 4, 21), d(2020, 4, 12), d(2021, 4, 4),  d(2022, 4, 17), d(2023, 4, 9),
                          d(2024, 3, 31), d(2025, 4, 20), d(2026, 4, 5),  d(2027, 3, 28), d(2028, 4, 16),
                          d(2029, 4, 1),  d(2030, 4, 21), d(2038, 4, 25), d(2285, 3, 22), d(1943, 4, 25)};
  for (const QDate &e : easter) {
    EXPECT_EQ(EasterSunday(e.year()), e) << e.year();
    // Easter Monday and Corpus Christi fall on weekdays and are never working days.
    EXPECT_FALSE(IsWorkingDay(e.addDays(1))) << e.year();
    EXPECT_FALSE(IsWorkingDay(e.addDays(60))) << e.year();
    EXPECT_TRUE(IsWorkingDay(e.addDays(2))) << e.year(); // the Tuesday after
  }
}

TEST(Dates, WorkingDays) {
  const struct {
    QDate date;
    bool working;
  } cases[] = {
      {d(2011, 1, 6), false},   {d(2010, 1, 6), true},    {d(2010, 4, 5), false},   {d(2010, 6, 3), false},
      {d(2011, 1, 7), true},    {d(2011, 1, 8), false},   {d(2011, 1, 9), false},   {d(2021, 11, 11), false},
      {d(2022, 5, 3), false},   {d(2022, 5, 2), true},    {d(2023, 8, 15), false},  {d(2023, 11, 1), false},
      {d(2024, 12, 24), true},  {d(2025, 12, 24), false}, {d(2026, 12, 24), false}, {d(2027, 12, 24), false},
      {d(2029, 12, 25), false}, {d(2029, 12, 26), false}, {d(2030, 1, 1), false},   {d(2030, 1, 2), true},
      {d(2023, 1, 2), true},    {QDate(), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsWorkingDay(c.date), c.working) << c.date.toString(Qt::ISODate).toStdString();
}

TEST(Dates, PeriodBounds) {
  const QDate today = d(2011, 6, 15);
  const QDate fallback = d(2011, 3, 1);
  const struct {
    int year, code;
    QDate first, last; // in
    int yearOut;
    QDate firstOut, lastOut;
  } cases[] = {
      {2012, 2, {}, {}, 2012, d(2012, 2, 1), d(2012, 2, 29)},
      {2011, 2, {}, {}, 2011, d(2011, 2, 1), d(2011, 2, 28)},
      {1850, 12, {}, {}, 2011, d(2011, 12, 1), d(2011, 12, 31)},
      {1911, 1, {}, {}, 1911, d(1911, 1, 1), d(1911, 1, 31)},
      {2111, 1, {}, {}, 2111, d(2111, 1, 1), d(2111, 1, 31)},
      {2112, 1, {}, {}, 2011, d(2011, 1, 1), d(2011, 1, 31)},
      {2013, PeriodWholeYear, {}, {}, 2013, d(2013, 1, 1), d(2013, 12, 31)},
      {2013, PeriodRange, {}, {}, 2013, d(2013, 1, 1), d(2013, 12, 31)},
      {2013, PeriodRange, d(2010, 3, 5), d(2011, 7, 20), 2013, d(2013, 3, 5), d(2013, 7, 20)},
      // 29 February does not exist in 2013: stop at once, both as they were.
      {2013, PeriodRange, d(2012, 2, 29), d(2012, 3, 10), 2013, d(2012, 2, 29), d(2012, 3, 10)},
      // ... and when it is the last day, the first is already moved.
      {2013, PeriodRange, d(2012, 1, 10), d(2012, 2, 29), 2013, d(2013, 1, 10), d(2012, 2, 29)},
      {2013, PeriodEverything, d(2013, 1, 1), d(2013, 2, 1), 0, QDate(), QDate()},
      {2013, 16, d(2013, 1, 1), d(2013, 2, 1), 2013, d(2013, 1, 1), d(2013, 2, 1)},
  };
  for (const auto &c : cases) {
    int year = c.year;
    QDate first = c.first, last = c.last;
    PeriodBounds(year, c.code, first, last, fallback, today);
    SCOPED_TRACE(testing::Message() << c.year << " code " << c.code);
    EXPECT_EQ(year, c.yearOut);
    EXPECT_EQ(first, c.firstOut);
    EXPECT_EQ(last, c.lastOut);
  }
}

TEST(Dates, FormatAndParse) {
  EXPECT_EQ(FormatDateDMY(d(2011, 3, 1)), u("01-03-2011"));
  EXPECT_EQ(ParseDateDMY(u("31-03-2011")), d(2011, 3, 31));
  EXPECT_TRUE(ParseDateDMY(u("2011-03-31")).isNull());
  EXPECT_TRUE(ParseDateDMY(u("31-02-2011")).isNull());
}

class ClosedPeriod : public testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    Vars().ClosingDate = d(2011, 3, 31);
  }
  void TearDown() override { ResetProgramVars(); }
};

TEST_F(ClosedPeriod, RefusesItemsOnOrBeforeTheClosingDate) {
  const struct {
    int action;
    const char *verb;
  } cases[] = {{ClosedPeriodDelete, "usunąć"},
               {ClosedPeriodApprove, "zatwierdzić"},
               {ClosedPeriodChange, "poprawić"},
               {ClosedPeriodPaste, "wkleić"}};
  for (const auto &c : cases) {
    for (const QDate &date : {d(2011, 3, 31), d(2010, 1, 1)}) {
      try {
        CheckClosedPeriod(c.action, u("przelew"), false, date);
        ADD_FAILURE() << "no refusal for " << c.verb;
      } catch (const Error &e) {
        EXPECT_EQ(e.text(),
                  u("Nie możesz %1 tej pozycji.\rOkres do daty 31-03-2011 (włącznie) jest zamknięty.")
                      .arg(u(c.verb)));
      }
    }
    EXPECT_NO_THROW(CheckClosedPeriod(c.action, u("przelew"), false, d(2011, 4, 1)));
  }
  Vars().ClosingDate = QDate();
  EXPECT_NO_THROW(CheckClosedPeriod(ClosedPeriodDelete, u("przelew"), false, d(2000, 1, 1)));
}

TEST_F(ClosedPeriod, AsksWhenToldAndAbortsUnlessYes) {
  ScriptedMessages user([](const QString &fault) { ADD_FAILURE() << fault.toStdString(); });
  ScopedUserMessages scope(&user);
  user.Answer(IdYes,
              u("Nie powinieneś usuwać tej pozycji.\rOkres do daty 31-03-2011 (włącznie) jest zamknięty. "
                "Kontynuować?"));
  EXPECT_NO_THROW(CheckClosedPeriod(ClosedPeriodDelete, u("przelew"), true, d(2011, 3, 1)));
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_EQ(user.shown()[0].request.buttons, MbYesNo | MbDefButton2);

  user.Answer(IdNo, u("Nie powinieneś wklejać"));
  EXPECT_THROW(CheckClosedPeriod(ClosedPeriodPaste, u("przelew"), true, d(2011, 3, 31)), Abort);
  // After the closing date nothing is asked.
  EXPECT_NO_THROW(CheckClosedPeriod(ClosedPeriodChange, u("przelew"), true, d(2011, 4, 1)));
  EXPECT_EQ(user.shown().size(), 2u);
}
