// The archive reminder's text from program.ini's values, the firms' last archives and today's
// date, and where its values come from: program.ini's keys and the firm table of a real database.
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "shell/archive_reminder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// A fixed date keeps the day counts below independent of the clock.
const QDate kToday(2026, 5, 20);

// An empty optional means that no archive was ever recorded, while an empty text is a recorded
// value without a date; the two give different lines.
ArchiveReminderInput Input(int archDays, std::optional<QString> general,
                           std::vector<FirmArchiveState> firms) {
  ArchiveReminderInput in;
  in.archDays = archDays;
  in.generalArchive = std::move(general);
  in.firms = std::move(firms);
  in.today = kToday;
  return in;
}

// A negative daysAgo makes a firm that was never archived, with a null date and an empty time.
// Firm("Beta", 7) gets 13-05-2026, seven days before kToday.
FirmArchiveState Firm(const QString &name, int daysAgo, const QString &time = QStringLiteral("10:15:00")) {
  return {name, daysAgo < 0 ? QDate() : kToday.addDays(-daysAgo), daysAgo < 0 ? QString() : time};
}

TEST(ArchiveReminder, GeneralDataLines) {
  // Archiving is due once the days passed reach archDays. With 7, the 14th is six days back and
  // gives nothing, while the 13th is seven days back and is listed. With 0 even today's archive is
  // listed. A line ends in '\r'.
  struct Case {
    int archDays;
    std::optional<QString> stored;
    QString expected;
  } cases[] = {
      {7, std::nullopt, "- DANE OGÓLNE: jeszcze się nie odbyła\r"},
      {7, "14-05-2026 12:00:01 (archiwum.spx)", ""}, // six days ago
      {7, "13-05-2026 12:00:01 (archiwum.spx)",
       "- DANE OGÓLNE: 13-05-2026 12:00:01 (archiwum.spx) (7 dni temu)\r"},
      {0, "20-05-2026", "- DANE OGÓLNE: 20-05-2026 (dzisiaj)\r"},
      // A date after today counts as today.
      {0, "25-05-2026", "- DANE OGÓLNE: 25-05-2026 (dzisiaj)\r"},
      // A stored text without a readable date is listed as it stands.
      {7, "wczoraj", "- DANE OGÓLNE: wczoraj\r"},
      {7, "", "- DANE OGÓLNE: \r"},
  };
  // Comparing as std::string lets a failure print readable text, and the stored value names the
  // case.
  for (const Case &c : cases)
    EXPECT_EQ(GeneralArchiveLines(Input(c.archDays, c.stored, {})).toStdString(), c.expected.toStdString())
        << c.stored.value_or("(brak)").toStdString();
}

TEST(ArchiveReminder, FirmsArchivedSixDaysAgoAreNotListedSevenDaysAgoAre) {
  // With a limit of 7, Alfa's 6 days are left out and Beta's 7 are listed, as is Gamma, which has
  // no date. Names come out in capitals, Polish letters included, in the order given. Thirty days
  // before 20 May is 20 April.
  const auto in = Input(7, "20-05-2026",
                        {Firm("Alfa", 6), Firm("Beta", 7), Firm("Gamma", -1), Firm("Żółw sp. z o.o.", 30)});
  EXPECT_EQ(FirmArchiveLines(in).toStdString(), "- BETA: 13-05-2026 10:15:00 (7 dni temu)\r"
                                                "- GAMMA: jeszcze się nie odbyła\r"
                                                "- ŻÓŁW SP. Z O.O.: 20-04-2026 10:15:00 (30 dni temu)\r");
  // The general data were archived today, 0 days against 7, so they add no line of their own.
  EXPECT_EQ(GeneralArchiveLines(in), "");
}

TEST(ArchiveReminder, ElevenFirmsNeverArchivedGiveTenLinesAndTheCount) {
  std::vector<FirmArchiveState> firms;
  // The number is padded to two digits with zeros, which gives "Firma 01" to "Firma 11".
  for (int i = 1; i <= 11; ++i)
    firms.push_back(Firm(QStringLiteral("Firma %1").arg(i, 2, 10, QLatin1Char('0')), -1));
  firms.push_back(Firm("Świeża", 1)); // archived yesterday: neither listed nor counted
  const QString lines = FirmArchiveLines(Input(7, "20-05-2026", firms));
  // The text ends in '\r', so a plain split would add an empty last part. Without it there are
  // eleven parts: ten firms and the count.
  const QStringList parts = lines.split('\r', Qt::SkipEmptyParts);
  ASSERT_EQ(parts.size(), 11) << lines.toStdString();
  EXPECT_EQ(parts[0], "- FIRMA 01: jeszcze się nie odbyła");
  EXPECT_EQ(parts[9], "- FIRMA 10: jeszcze się nie odbyła");
  // The count covers the firms that are due, 11, and not the 12 in the list.
  EXPECT_EQ(parts[10], "(wymieniono pierwszych 10 z 11 firm, dla których należy wykonać archiwizację)");
  EXPECT_FALSE(lines.contains("FIRMA 11"));
  EXPECT_TRUE(lines.endsWith('\r'));

  // The first removal takes Świeża, the second Firma 11, which leaves exactly the ten that fit.
  firms.pop_back();
  firms.pop_back(); // ten firms: all named, no count
  EXPECT_FALSE(FirmArchiveLines(Input(7, "20-05-2026", firms)).contains("wymieniono"));
}

TEST(ArchiveReminder, QuestionOnlyWhenSomethingIsDue) {
  // One day against a limit of seven leaves both parts empty, and then the heading and the
  // question are left out too.
  EXPECT_EQ(ArchiveReminderQuestion(Input(7, "19-05-2026", {Firm("Alfa", 1)})), "");
  // With a limit of 0 both of today's archives are listed, the general data before the firms.
  EXPECT_EQ(ArchiveReminderQuestion(Input(0, "20-05-2026", {Firm("Alfa", 0, "08:00:00")})).toStdString(),
            "Ostatnia archiwizacja danych odbyła się:\r\r"
            "- DANE OGÓLNE: 20-05-2026 (dzisiaj)\r"
            "- ALFA: 20-05-2026 08:00:00 (dzisiaj)\r"
            "\rArchiwizować dane?");
  // The general data alone are enough for the question, even with no firms at all.
  EXPECT_EQ(ArchiveReminderQuestion(Input(7, std::nullopt, {})).toStdString(),
            "Ostatnia archiwizacja danych odbyła się:\r\r"
            "- DANE OGÓLNE: jeszcze się nie odbyła\r"
            "\rArchiwizować dane?");
}

// Gives the reminder a temporary main folder with a BIN subfolder, for the tests that read stored
// values and not ready-made input.
class ArchiveReminderStore : public ::testing::Test {
protected:
  void SetUp() override {
    // The program variables are shared by the whole process, so they are reset before the test and
    // again after it.
    ResetProgramVars();
    ASSERT_TRUE(QDir(root.path()).mkdir("BIN"));
    Vars().MainDir = root.path();
  }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so the databases are closed before
    // QTemporaryDir deletes their folder.
    CloseFolderDatabases();
    ResetProgramVars();
  }
  QTemporaryDir root;
  Settings settings;
};

TEST_F(ArchiveReminderStore, ProgramIniValuesAndTheirAbsence) {
  ArchiveReminderInput in;
  // With nothing stored, the limit is 7 days and the general archive is absent, not an empty text.
  ReadArchiveSettings(settings, in);
  EXPECT_EQ(in.archDays, 7);
  EXPECT_FALSE(in.generalArchive.has_value());

  settings.WriteProgramInteger("Zaawansowane", "ArchDays", 3);
  settings.WriteProgramString("Ogólne", "Ostatnia archiwizacja BIN", "01-05-2026 09:00:00");
  // The same structure is filled again, so stored values must replace what the first reading left.
  ReadArchiveSettings(settings, in);
  EXPECT_EQ(in.archDays, 3);
  EXPECT_EQ(in.generalArchive.value_or("(brak)"), "01-05-2026 09:00:00");

  // The first call is the base case that wants the reminder. The next two change one argument
  // each, the flag and then the firm's name, and either change is enough to suppress it.
  EXPECT_TRUE(ArchiveReminderWanted(settings, false, "Firma A"));
  EXPECT_FALSE(ArchiveReminderWanted(settings, true, "Firma A"));
  EXPECT_FALSE(ArchiveReminderWanted(settings, false, "Nazwa Twojej Firmy"));
  // Despite how the key reads, true switches the reminder off: the call that was wanted above is
  // now refused.
  settings.WriteProgramBool("Zaawansowane", "ArchRemain", true);
  EXPECT_FALSE(ArchiveReminderWanted(settings, false, "Firma A"));
  // The marker lies in the root of the file system, for example /archiwiz.out on Linux.
  EXPECT_EQ(ArchiveReminderMarkerFile(), QDir::toNativeSeparators(QDir::rootPath() + "archiwiz.out"));
}

TEST_F(ArchiveReminderStore, FirmsReadFromTheFirmTableInNameOrder) {
  Database bin(root.filePath("BIN"), true);
  // Only the columns this test fills are created, next to the "@I" key.
  TableDef t;
  t.name = "FIRM.DB";
  t.fields = {{"@I", FieldType::AutoInc, 0, false},
              {"Nazwa", FieldType::Alpha, 60, false},
              {"LastArchiveDate", FieldType::Date, 0, false},
              {"LastArchiveTime", FieldType::Time, 0, false}};
  t.indexes = {{QString(), {"@I"}, true, false, false, true}};
  bin.createTable(t);
  Dataset ds(&bin);
  ds.setTableName("FIRM.DB");
  ds.open();
  // An invalid date or time is not written, so the field stays unset, as for a firm never
  // archived.
  auto add = [&](const QString &name, const QDate &date, const QTime &time) {
    ds.append();
    ds.fieldByName("Nazwa").setString(name);
    if (date.isValid())
      ds.fieldByName("LastArchiveDate").setDate(date);
    if (time.isValid())
      ds.fieldByName("LastArchiveTime").setValue(time);
    ds.post();
  };
  // Zeta is entered before Alfa, so the order expected below cannot come from the order of entry.
  add("Zeta", QDate(2026, 5, 1), QTime(7, 5, 9));
  add("Alfa", QDate(), QTime());
  ds.close();

  const auto firms = ReadFirmArchiveStates(bin, "FIRM.DB");
  ASSERT_EQ(firms.size(), 2u);
  EXPECT_EQ(firms[0].name, "Alfa");
  // The unset date has to arrive as a null QDate, which is what the reminder's lines take for
  // "never archived".
  EXPECT_TRUE(firms[0].lastDate.isNull());
  EXPECT_EQ(firms[1].name, "Zeta");
  EXPECT_EQ(firms[1].lastDate, QDate(2026, 5, 1));
  // The time is read as text with two digits in each place: 7, 5 and 9 give "07:05:09".
  EXPECT_EQ(firms[1].lastTime, "07:05:09");
}

} // namespace
