// The converter's switches in both forms, its place, the report columns of old data and the plan
// of the work after a reception from the service desk.
#include "foundation/progvars.h"
#include "foundation/version.h"
#include "shell/converter_launch.h"

#include <gtest/gtest.h>

namespace {

using namespace dz;

// The base set the other tests change field by field. It leaves the archive and ledger fields at
// their defaults, and the strings expected below show that /AM, /AA, /AT and the ledger switches
// are then left out, while /N is written even with an empty value.
ConverterSwitches DosExample() {
  ConverterSwitches s;
  s.mainDir = QStringLiteral("C:\\DANE");
  s.firmDir = QStringLiteral("C:\\DANE\\DANE.1");
  s.version = QStringLiteral("4.01");
  s.prefix = QStringLiteral("RIzuvodiz");
  s.sourceKind = QStringLiteral("DOS");
  return s;
}

TEST(ConverterSwitches, OneLineFormOfTheDosExample) {
  EXPECT_EQ(ConverterSwitchString(DosExample()),
            R"(/M:"C:\DANE" /D:"C:\DANE\DANE.1" /V:4.01 /P:"RIzuvodiz" /S:"DOS" /N:"")");
}

TEST(ConverterSwitches, OneLineFormWithARestoredArchive) {
  ConverterSwitches s = DosExample();
  s.sourceKind = QStringLiteral("WINDOWS");
  s.archiveKind = 2;
  s.archiveDir = QStringLiteral("C:\\TMP\\ARCH");
  s.targetDir = QStringLiteral("C:\\DANE\\DANE.1");
  // The two raw literals are joined into one string; the blank that ends the first piece is the
  // one between /S and /N. Archive kind 2 comes out as /AM:DANE, kind 1 further down as /AM:BIN.
  EXPECT_EQ(ConverterSwitchString(s), R"(/M:"C:\DANE" /D:"C:\DANE\DANE.1" /V:4.01 /P:"RIzuvodiz" /S:"WINDOWS" )"
                                      R"(/N:"" /AM:DANE /AA:"C:\TMP\ARCH" /AT:"C:\DANE\DANE.1")");
  s.archiveKind = 1;
  s.ledger = true;
  s.ledgerRequested = true;
  // Only the tail is compared. The ledger switches follow the quoted /AT value with no blank
  // between, and differ only in case: ledger alone gives /FK: (see the argument form below), so
  // ledgerRequested adds /Fk:.
  EXPECT_TRUE(ConverterSwitchString(s).endsWith(R"( /AM:BIN /AA:"C:\TMP\ARCH" /AT:"C:\DANE\DANE.1"/FK:/Fk:)"));
}

// Each switch is one argument with its value unquoted: blanks and quotes in a folder stay inside it.
TEST(ConverterSwitches, ArgumentsOnePerSwitch) {
  ConverterSwitches s = DosExample();
  // The value holds a quote and text that looks like a second /S switch. The list must still have
  // six elements, with the real /S:DOS in its own place.
  s.mainDir = QStringLiteral("/srv/moje dane \" /S:\"WINDOWS");
  EXPECT_EQ(ConverterArguments(s),
            QStringList({"/M:/srv/moje dane \" /S:\"WINDOWS", "/D:C:\\DANE\\DANE.1", "/V:4.01", "/P:RIzuvodiz",
                         "/S:DOS", "/N:"}));
  s.archiveKind = 1;
  s.archiveDir = QStringLiteral("/tmp/a");
  s.targetDir = QStringLiteral("/tmp/b");
  s.ledger = true;
  // mid(6) drops the six base switches /M to /N compared above. Unlike the one-line form, the
  // ledger switch is an argument of its own here and not glued to /AT.
  EXPECT_EQ(ConverterArguments(s).mid(6), QStringList({"/AM:BIN", "/AA:/tmp/a", "/AT:/tmp/b", "/FK:"}));
}

// The version the launch sends is the program's one definition.
TEST(ConverterSwitches, ProgramVersionComesFromTheProgramsDefinition) {
  ResetProgramVars();
  EXPECT_EQ(Vars().ProgramVersion, kProgramVersion);
  EXPECT_EQ(ConverterProgramPath(QStringLiteral("/opt/dezozore")), "/opt/dezozore/migrat");
}

TEST(ConverterSwitches, ReportColumnsOfDataUpTo330) {
  // "3.30" converts but "3.3" does not, so the version cannot be read as a decimal number, where
  // the two would be equal. A third part, as in "2.50.7", is accepted, and empty or wordy versions
  // mean no conversion.
  const std::vector<std::pair<const char *, bool>> cases = {
      {"3.30", true},  {"3.20", true},  {"2.50.7", true}, {"3.31", false},
      {"4.01", false}, {"3.3", false},  {"", false},      {"wersja nieznana", false},
  };
  for (const auto &[version, expected] : cases)
    EXPECT_EQ(ReportColumnsNeedConversion(QString::fromUtf8(version)), expected) << version;
}

TEST(ReceptionPlan, StepsInTheirOrder) {
  using S = ReceptionStep;
  // The flags are positional and name general before firm, the reverse of the order in the plans,
  // so files(false, true, ...) is a firm archive.
  auto files = [](bool general, bool firm, bool generalEnc, bool firmEnc, bool archiveFirst) {
    ReceivedFiles f;
    f.received = true;
    f.generalArchive = general;
    f.firmArchive = firm;
    f.generalEncoded = generalEnc;
    f.firmEncoded = firmEnc;
    f.archiveFirst = archiveFirst;
    return f;
  };
  struct Case {
    const char *name;
    ReceivedFiles files;
    std::vector<S> plan;
  };
  // All the other flags are set, so the empty plan shows that received alone decides whether there
  // is any work.
  ReceivedFiles nothing = files(true, true, true, true, true);
  nothing.received = false;
  // The firm's step comes before the general one, and restoring before decoding. With archiveFirst
  // an archive step precedes each of them, not just the first: four pieces of work give eight
  // steps, and ArchiveFirm appears twice.
  const std::vector<Case> cases = {
      {"nothing received", nothing, {}},
      {"firm archive", files(false, true, false, false, false), {S::RestoreFirm}},
      {"firm archive, archived first", files(false, true, false, false, true), {S::ArchiveFirm, S::RestoreFirm}},
      {"general archive", files(true, false, false, false, false), {S::RestoreGeneral}},
      {"both archives, archived first",
       files(true, true, false, false, true),
       {S::ArchiveFirm, S::RestoreFirm, S::ArchiveGeneral, S::RestoreGeneral}},
      {"encoded data", files(false, false, true, true, false), {S::DecodeFirm, S::DecodeGeneral}},
      {"everything, archived first",
       files(true, true, true, true, true),
       {S::ArchiveFirm, S::RestoreFirm, S::ArchiveGeneral, S::RestoreGeneral, S::ArchiveFirm, S::DecodeFirm,
        S::ArchiveGeneral, S::DecodeGeneral}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ReceptionPlan(c.files), c.plan) << c.name;
}

} // namespace
