/*
 * Runs the settings readers and writers, the secret helpers and the ini path functions against
 * real files in temporary folders. The fixture points Vars().MainDir and XDG_CONFIG_HOME at fresh
 * folders, so the paths under test resolve there. A typical test puts CP1250 text into BIN, calls
 * an accessor and compares the value or the whole file, which makes section order, key order and
 * CRLF line ends part of the check. The user accessors also depend on OpenUserFiles, whose number
 * selects the files in force until the next open or CloseUserFiles. Several tests change the file
 * mode, MainDir or the open user midway, so their statements cannot be reordered freely.
 */
#include "foundation/codepage.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/user_secrets.h"
#include "platform/error.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dz;

// gtest finds PrintTo by argument-dependent lookup, so the overload has to sit in the namespace of
// QString, which these macros open when Qt is built with one. With it a failed comparison shows
// readable UTF-8 text instead of a list of single characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A database folder with an empty BIN and a private configuration folder.
class SettingsTest : public ::testing::Test {
protected:
  // MainDir is set after the reset, so the reset cannot undo it, and the old XDG_CONFIG_HOME is
  // saved before it is overwritten. If mkdir fails, the fatal assertion keeps the test body from
  // running.
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    savedXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  }
  // The environment and the program variables outlive a single test, so both are put back here. A
  // variable that was unset before comes back as an empty one, which the XDG rules treat the same
  // way.
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", savedXdg);
    ResetProgramVars();
  }
  QString Bin(const QString &name) const { return QDir(db.path()).filePath(QStringLiteral("BIN/") + name); }
  // The file is opened without text mode, so the "\r\n" in the literals reaches the disk
  // unchanged. A failed ASSERT_TRUE returns from this helper alone; the calling test goes on.
  void WriteFile(const QString &path, const QString &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ToCp1250(text));
  }
  // A file that cannot be opened reads as an empty string, just like an empty file, so tests that
  // care about existence check it separately.
  QString ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? FromCp1250(f.readAll()) : QString();
  }

  // gtest builds a new fixture object for each test, so both folders start empty and are removed
  // at its end. Members are destroyed in reverse order: settings goes first, while the folders
  // still exist.
  QTemporaryDir db;
  QTemporaryDir config;
  QByteArray savedXdg;
  Settings settings;
};

// The section name has a letter outside ASCII, so tests that use it also exercise the CP1250
// conversion and, where the case differs, the folding of "ó" and "Ó".
const QString S = QStringLiteral("Ogólne");

} // namespace

// Every reader kind over the same stored lines: a missing key, an empty value, malformed values.
TEST_F(SettingsTest, ProgramReadersTakeValuesAsStored) {
  WriteFile(Bin(QStringLiteral("program.ini")), QStringLiteral("[Ogólne]\r\n"
                                                               "Pusty=\r\n"
                                                               "Tak=Tak\r\n"
                                                               "Dwa=2\r\n"
                                                               "Zero=0\r\n"
                                                               "Hex=0x10\r\n"
                                                               "Ujemna=-3\r\n"
                                                               "Tekst=Zażółć gęślą jaźń\r\n"
                                                               "Data=28-04-2011\r\n"));
  // A present but empty value wins over the default: "Pusty=" gives "", while the missing "Brak"
  // gives "program nieznany". The lower-case "tekst" must find the stored "Tekst".
  struct StringCase {
    const char *key, *def, *expected;
  } strings[] = {
      {"Brak", "program nieznany", "program nieznany"},
      {"Pusty", "program nieznany", ""},
      {"tekst", "", "Zażółć gęślą jaźń"},
  };
  for (const auto &c : strings)
    EXPECT_EQ(settings.ReadProgramString(S, QString::fromUtf8(c.key), QString::fromUtf8(c.def)),
              QString::fromUtf8(c.expected))
        << c.key;

  // Text that is not a number yields the default, so "Tak" with default 7 reads as 7 and is not
  // taken as true either. "0x10" is read as hexadecimal, 16. A boolean is true for a nonzero
  // number, -3 included, and two columns are needed because missing, empty and malformed values
  // return whichever default was passed.
  struct NumberCase {
    const char *key;
    int def, integer;
    bool boolFromFalse, boolFromTrue;
  } numbers[] = {
      {"Brak", 8080, 8080, false, true}, {"Pusty", 7, 7, false, true}, {"Tak", 7, 7, false, true},
      {"Dwa", 7, 2, true, true},         {"Zero", 7, 0, false, false}, {"Hex", 0, 16, true, true},
      {"Ujemna", 0, -3, true, true},
  };
  for (const auto &c : numbers) {
    const QString key = QString::fromUtf8(c.key);
    EXPECT_EQ(settings.ReadProgramInteger(S, key, c.def), c.integer) << c.key;
    EXPECT_EQ(settings.ReadProgramBool(S, key, false), c.boolFromFalse) << c.key;
    EXPECT_EQ(settings.ReadProgramBool(S, key, true), c.boolFromTrue) << c.key;
  }

  // Dates are stored day first: "28-04-2011" is 28 April 2011. A date is stricter than a number: a
  // missing key gives the default, but a stored value that is no date raises an error, and an
  // empty value counts as such.
  const QDate def(2020, 1, 2);
  EXPECT_EQ(settings.ReadProgramDate(S, QStringLiteral("Data"), def), QDate(2011, 4, 28));
  EXPECT_EQ(settings.ReadProgramDate(S, QStringLiteral("Brak"), def), def);
  EXPECT_THROW(settings.ReadProgramDate(S, QStringLiteral("Tekst"), def), Error);
  EXPECT_THROW(settings.ReadProgramDate(S, QStringLiteral("Pusty"), def), Error);
}

TEST_F(SettingsTest, ProgramWritersAndTheirErrors) {
  // New sections and keys are appended in the order of the calls, so HProxy precedes Ogólne in the
  // expected text. A true boolean is stored as 1, and 8 April as "08-04-2011" with leading zeros.
  settings.WriteProgramBool(QStringLiteral("HProxy"), QStringLiteral("Use"), true);
  settings.WriteProgramInteger(QStringLiteral("HProxy"), QStringLiteral("Port"), 3128);
  settings.WriteProgramDate(S, QStringLiteral("Dzień"), QDate(2011, 4, 8));
  settings.WriteProgramString(S, QStringLiteral("Wersja"), QStringLiteral("4.01"));
  EXPECT_EQ(
      ReadFile(Bin(QStringLiteral("program.ini"))),
      QStringLiteral("[HProxy]\r\nUse=1\r\nPort=3128\r\n[Ogólne]\r\nDzień=08-04-2011\r\nWersja=4.01\r\n"));
  // Section and key names are matched without regard to case, including "Ó" against "ó". Removing
  // Port leaves Use in place, so the HProxy section stays.
  settings.DeleteProgramKey(QStringLiteral("hproxy"), QStringLiteral("PORT"));
  settings.EraseProgramSection(QStringLiteral("OGÓLNE"));
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("program.ini"))), QStringLiteral("[HProxy]\r\nUse=1\r\n"));

  // A read-only program.ini: the string and date writers do not raise the error but tell the user,
  // the others raise it.
  ::chmod(QFile::encodeName(Bin(QStringLiteral("program.ini"))).constData(), 0444);
  {
    // Each failed call must produce one message, two in all, and each message must begin with the
    // fixed words followed by the full path of the file in native separators.
    ScriptedUser user;
    EXPECT_NO_THROW(settings.WriteProgramString(S, QStringLiteral("x"), QStringLiteral("y")));
    EXPECT_NO_THROW(settings.WriteProgramDate(S, QStringLiteral("x"), QDate(2011, 1, 1)));
    ASSERT_EQ(user.texts().size(), 2);
    for (const QString &text : user.texts())
      EXPECT_TRUE(text.startsWith(QStringLiteral("Błąd zapisu pliku ustawień ") +
                                  QDir::toNativeSeparators(Bin(QStringLiteral("program.ini")))))
          << text.toStdString();
  }
  EXPECT_THROW(settings.WriteProgramBool(S, QStringLiteral("x"), true), Error);
  EXPECT_THROW(settings.WriteProgramInteger(S, QStringLiteral("x"), 1), Error);
  // Four failed writes have left the content as it was: neither the key "x" nor a new Ogólne
  // section got in.
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("program.ini"))), QStringLiteral("[HProxy]\r\nUse=1\r\n"));

  // MainDir is taken afresh at every call.
  Vars().MainDir.clear();
  // With an empty MainDir reading falls back to the default, although the file in BIN still holds
  // Use=1, whereas writing raises an error.
  EXPECT_EQ(settings.ReadProgramString(QStringLiteral("HProxy"), QStringLiteral("Use"), QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_THROW(settings.WriteProgramBool(S, QStringLiteral("x"), true), Error);
}

TEST_F(SettingsTest, UserAccessorsWithoutOpenFilesOrWithAnotherKind) {
  const QDate def(2011, 4, 28);
  // Checks what happens when no file stands behind a kind. The readers then ignore the caller's
  // default and give an empty string, 0 or false; the date reader is the exception and hands its
  // default back. The two writers must return quietly.
  auto expectSilent = [&](int kind) {
    EXPECT_EQ(settings.ReadUserString(S, QStringLiteral("k"), kind, QStringLiteral("d")), QString());
    EXPECT_EQ(settings.ReadUserInteger(S, QStringLiteral("k"), kind, 5), 0);
    EXPECT_FALSE(settings.ReadUserBool(S, QStringLiteral("k"), kind, true));
    EXPECT_EQ(settings.ReadUserText(S, QStringLiteral("k"), kind, QStringLiteral("d")), QString());
    EXPECT_EQ(settings.ReadUserFloat(S, QStringLiteral("k"), kind, 1.5), 0.0);
    EXPECT_EQ(settings.ReadUserDate(S, QStringLiteral("k"), kind, def), def);
    settings.WriteUserInteger(S, QStringLiteral("k"), kind, 1);
    settings.WriteUserString(S, QStringLiteral("k"), kind, QStringLiteral("x"));
  };
  // Kind 1 does have a file in the other tests; it is silent here because OpenUserFiles has not
  // run yet.
  expectSilent(1);
  settings.DeleteUserKey(S, QStringLiteral("k"));
  settings.OpenUserFiles(4);
  expectSilent(3);
  expectSilent(0);
  // Neither opening the user files nor the ignored writes may create a file in BIN, so no empty
  // user4.ini is left behind.
  EXPECT_TRUE(QDir(Bin(QString())).entryList(QDir::Files).isEmpty());
}

TEST_F(SettingsTest, UserAccessorsRoundTripInTheirOwnFiles) {
  Vars().UserNo = 4;
  settings.OpenUserFiles(4);
  // The kind picks the file: 1 goes to user4.ini and 2 to user4_2.ini, both named after the number
  // passed to OpenUserFiles.
  settings.WriteUserString(QStringLiteral("Veririv"), QStringLiteral("Plik"), 1, QStringLiteral("Łódź.txt"));
  settings.WriteUserInteger(QStringLiteral("Bank"), QStringLiteral("Left"), 2, -12);
  settings.WriteUserBool(QStringLiteral("FTP"), QStringLiteral("NewVersion"), 1, false);
  settings.WriteUserDate(QStringLiteral("FTP"), QStringLiteral("NewVersionChecked"), 1, QDate(2011, 4, 27));
  settings.WriteUserText(QStringLiteral("Uwagi"), QStringLiteral("Tekst"), 1, QStringLiteral("a\r\nb"));
  settings.WriteUserFloat(QStringLiteral("Wydruki"), QStringLiteral("Margines"), 1, 12.5);

  EXPECT_EQ(settings.ReadUserString(QStringLiteral("veririv"), QStringLiteral("plik"), 1, {}),
            QStringLiteral("Łódź.txt"));
  EXPECT_EQ(settings.ReadUserInteger(QStringLiteral("Bank"), QStringLiteral("Left"), 2, 0), -12);
  // The kinds do not fall back to each other. Left exists in the second file, yet asking the first
  // one gives the default 99, unlike the 0 that comes back when no file is open.
  EXPECT_EQ(settings.ReadUserInteger(QStringLiteral("Bank"), QStringLiteral("Left"), 1, 99), 99);
  EXPECT_FALSE(settings.ReadUserBool(QStringLiteral("FTP"), QStringLiteral("NewVersion"), 1, true));
  EXPECT_EQ(settings.ReadUserDate(QStringLiteral("FTP"), QStringLiteral("NewVersionChecked"), 1, {}),
            QDate(2011, 4, 27));
  EXPECT_EQ(settings.ReadUserText(QStringLiteral("Uwagi"), QStringLiteral("Tekst"), 1, {}),
            QStringLiteral("a\r\nb"));
  EXPECT_EQ(settings.ReadUserFloat(QStringLiteral("Wydruki"), QStringLiteral("Margines"), 1, 0), 12.5);

  const QString user = ReadFile(Bin(QStringLiteral("user4.ini")));
  // An ini value has to fit on one line, so the text writer stores a line break as "@$%" and the
  // text reader turns it back: "a\r\nb" is kept as "a@$%b".
  EXPECT_TRUE(user.contains(QStringLiteral("[Uwagi]\r\nTekst=a@$%b\r\n"))) << user.toStdString();
  EXPECT_TRUE(user.contains(QStringLiteral("NewVersionChecked=27-04-2011\r\n")));
  // The comparison covers the whole file, which also proves that none of the kind 1 writes ended
  // up in it.
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("user4_2.ini"))), QStringLiteral("[Bank]\r\nLeft=-12\r\n"));

  settings.WriteUserString(QStringLiteral("Bank"), QStringLiteral("Left"), 1, QStringLiteral("7"));
  // DeleteUserKey takes no kind and works on the first file: the 7 just written there disappears,
  // so the default 99 returns, while -12 in the second file stays.
  settings.DeleteUserKey(QStringLiteral("Bank"), QStringLiteral("Left"));
  EXPECT_EQ(settings.ReadUserInteger(QStringLiteral("Bank"), QStringLiteral("Left"), 1, 99), 99);
  EXPECT_EQ(settings.ReadUserInteger(QStringLiteral("Bank"), QStringLiteral("Left"), 2, 0), -12);

  settings.CloseUserFiles();
  EXPECT_EQ(settings.UserIni(), nullptr);
  // After closing, the accessors behave as before opening: the result is 0 and the default 5 is
  // ignored.
  EXPECT_EQ(settings.ReadUserInteger(QStringLiteral("Bank"), QStringLiteral("Left"), 2, 5), 0);
}

TEST_F(SettingsTest, MergeFirmSettingsTakesTheOtherDatabasesFirms) {
  WriteFile(Bin(QStringLiteral("program.ini")), QStringLiteral("[Ogólne]\r\nWersja=4.01\r\n"
                                                               "[Firma_2]\r\nstary=1\r\n"
                                                               "[Firma_5]\r\nx=5\r\n"
                                                               "[Zestaw]\r\nr=old\r\n"));
  const QString other = QDir(db.path()).filePath(QStringLiteral("other.ini"));
  // The value "a=b" holds a second equals sign, which has to survive the copy. "[zestaw]" differs
  // in case from the section it must replace, and "[Inne]" is there to prove that unrelated
  // sections are not taken over.
  WriteFile(other, QStringLiteral("[Firma_1]\r\na=1\r\n"
                                  "[Firma_2]\r\nk=a=b\r\n"
                                  "[zestaw]\r\nr=new\r\n"
                                  "[Inne]\r\nz=9\r\n"));
  // The database's own firm sections are replaced as a set, not merged key by key: Firma_5 goes
  // although the other file lacks it, and Firma_2 loses "stary". Ogólne is left alone, and the
  // replaced set keeps the spelling "Zestaw".
  settings.MergeFirmSettings(other);
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("program.ini"))), QStringLiteral("[Ogólne]\r\nWersja=4.01\r\n"
                                                                         "[Firma_1]\r\na=1\r\n"
                                                                         "[Firma_2]\r\nk=a=b\r\n"
                                                                         "[Zestaw]\r\nr=new\r\n"));

  // A file without "Zestaw" leaves none; a missing file changes nothing.
  WriteFile(other, QStringLiteral("[Firma_1]\r\na=2\r\n"));
  settings.MergeFirmSettings(other);
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("program.ini"))),
            QStringLiteral("[Ogólne]\r\nWersja=4.01\r\n[Firma_1]\r\na=2\r\n"));
  // A missing source has to be noticed before the own sections are dropped, otherwise a wrong path
  // would wipe the firms' settings.
  settings.MergeFirmSettings(other + QStringLiteral(".none"));
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("program.ini"))),
            QStringLiteral("[Ogólne]\r\nWersja=4.01\r\n[Firma_1]\r\na=2\r\n"));
}

TEST_F(SettingsTest, EraseFirmSettingsByNumberOrAll) {
  // The names are near misses on purpose. Erasing firm 12 must match the whole number, so 1 and
  // 120 stay, and it must also remove the second section that differs in case.
  const QString content = QStringLiteral("[Firma_1]\r\na=1\r\n[Firma_12]\r\na=12\r\n[Firma_120]\r\na=120\r\n"
                                         "[firma_12]\r\nb=1\r\n[Ogólne]\r\nx=1\r\n");
  WriteFile(Bin(QStringLiteral("program.ini")), content);
  Vars().FirmNo = 12;
  // Argument 0 erases the sections of the firm in Vars().FirmNo; argument 1, used further down,
  // erases those of all firms and leaves Ogólne.
  settings.EraseFirmSettings(0);
  EXPECT_EQ(settings.ReadProgramInteger(QStringLiteral("Firma_1"), QStringLiteral("a"), 0), 1);
  EXPECT_EQ(settings.ReadProgramInteger(QStringLiteral("Firma_120"), QStringLiteral("a"), 0), 120);
  // The closing bracket is part of the searched text, because "Firma_12" alone would also match
  // the surviving "Firma_120".
  EXPECT_FALSE(ReadFile(Bin(QStringLiteral("program.ini")))
                   .contains(QStringLiteral("Firma_12]"), Qt::CaseInsensitive));

  settings.EraseFirmSettings(1);
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("program.ini"))), QStringLiteral("[Ogólne]\r\nx=1\r\n"));

  // Without the BIN folder nothing happens.
  WriteFile(Bin(QStringLiteral("program.ini")), content);
  // MainDir leads to a folder that does not exist. The file compared afterwards is found through
  // Bin(), which uses db and not MainDir, so it is the untouched original.
  Vars().MainDir = QDir(db.path()).filePath(QStringLiteral("missing"));
  settings.EraseFirmSettings(1);
  Vars().MainDir = db.path();
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("program.ini"))), content);
}

TEST_F(SettingsTest, SecretsStayOutOfTheSharedFile) {
  WriteFile(Bin(QStringLiteral("program.ini")),
            QStringLiteral("[HProxy]\r\nHost=proxy\r\nPassword=stare\r\n"));
  // An older file's clear-text value is read until the user stores one of their own.
  EXPECT_EQ(settings.ReadProgramSecret(QStringLiteral("HProxy"), QStringLiteral("Password")),
            QStringLiteral("stare"));
  // Storing a secret also removes the old Password line from program.ini, which the users of the
  // database share, so the clear-text value does not linger there. Host in the same section must
  // survive.
  settings.WriteProgramSecret(QStringLiteral("HProxy"), QStringLiteral("Password"),
                              QStringLiteral("tajne hasło"));
  EXPECT_EQ(settings.ReadProgramSecret(QStringLiteral("HProxy"), QStringLiteral("Password")),
            QStringLiteral("tajne hasło"));
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("program.ini"))), QStringLiteral("[HProxy]\r\nHost=proxy\r\n"));

  const QString secrets = SecretsFilePath();
  EXPECT_TRUE(secrets.startsWith(config.path()));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(secrets).constData(), &st), 0);
  // The file must have exactly owner read and write. For its folder just the group and other bits
  // are checked, so the owner's bits may vary.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(secrets).absolutePath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);

  // Another database has its own value.
  QTemporaryDir db2;
  ASSERT_TRUE(QDir(db2.path()).mkdir(QStringLiteral("BIN")));
  Vars().MainDir = db2.path();
  // The new database has no program.ini to fall back to, so the empty result shows that secrets
  // are kept per database and not by section and key alone.
  EXPECT_EQ(settings.ReadProgramSecret(QStringLiteral("HProxy"), QStringLiteral("Password")), QString());
}

// The mail password of a user file: never in the shared BIN, one value per program user.
TEST_F(SettingsTest, UserSecretsStayOutOfTheUserFile) {
  // Without a user file nothing is read or stored.
  WriteUserSecret(settings, QStringLiteral("SMTP"), QStringLiteral("Password"), QStringLiteral("x"));
  EXPECT_EQ(ReadUserSecret(settings, QStringLiteral("SMTP"), QStringLiteral("Password")), QString());
  // The ignored write must not even create the secrets file.
  EXPECT_FALSE(QFileInfo::exists(SecretsFilePath()));

  WriteFile(Bin(QStringLiteral("user2.ini")), QStringLiteral("[SMTP]\r\nHost=poczta\r\nPassword=stare\r\n"));
  // The user number comes from the files opened in settings; this test does not set Vars().UserNo.
  settings.OpenUserFiles(2);
  EXPECT_EQ(ReadUserSecret(settings, QStringLiteral("SMTP"), QStringLiteral("Password")),
            QStringLiteral("stare"));
  WriteUserSecret(settings, QStringLiteral("SMTP"), QStringLiteral("Password"), QStringLiteral("nowe hasło"));
  EXPECT_EQ(ReadUserSecret(settings, QStringLiteral("SMTP"), QStringLiteral("Password")),
            QStringLiteral("nowe hasło"));
  EXPECT_EQ(ReadFile(Bin(QStringLiteral("user2.ini"))), QStringLiteral("[SMTP]\r\nHost=poczta\r\n"));
  // The old value was merely read as a fallback and must not have been carried over into the
  // secrets file.
  EXPECT_FALSE(ReadFile(SecretsFilePath()).contains(QStringLiteral("stare")));

  // Another program user of the same system account has none.
  settings.OpenUserFiles(3);
  EXPECT_EQ(ReadUserSecret(settings, QStringLiteral("SMTP"), QStringLiteral("Password")), QString());
  // Going back to user 2 shows that opening user 3 hid the stored value but did not lose it.
  settings.OpenUserFiles(2);
  EXPECT_EQ(ReadUserSecret(settings, QStringLiteral("SMTP"), QStringLiteral("Password")),
            QStringLiteral("nowe hasło"));
}

TEST_F(SettingsTest, OwnIniPaths) {
  EXPECT_EQ(ProgramOwnIniPath(), QDir(config.path()).filePath(QStringLiteral("DEzozore/DEzozore.ini")));
  // The configuration folder starts empty, so this directory exists because asking for the path
  // created it.
  EXPECT_TRUE(QFileInfo(QFileInfo(ProgramOwnIniPath()).absolutePath()).isDir());
  EXPECT_EQ(DatabaseOwnIniPath(), Bin(QStringLiteral("DEzozore.ini")));
  EXPECT_EQ(ProgramIniPath(), Bin(QStringLiteral("program.ini")));
}

// A disk without room (the file size limit of a child process stands for it): a long value written
// by the writer that never raises is not stored and the user is told so, with the file; the writers
// that raise say the same.
TEST_F(SettingsTest, FullDiskIsToldNotSwallowed) {
  // A short value is stored first, so there is existing content that the failed write could
  // damage.
  settings.WriteProgramString(S, QStringLiteral("Krótki"), QStringLiteral("1"));
  const QString file = Bin(QStringLiteral("program.ini"));
  // The limit applies to a whole process and an ordinary one cannot raise its hard limit again, so
  // it is set in a child. The child reports through its exit status, as gtest failures recorded
  // there would not reach the parent, and leaves by _exit so that no destructor removes the
  // folders the parent still uses.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Exceeding the limit normally kills the process with SIGXFSZ; with the signal ignored, the
    // write fails with an error instead. The 65536 characters written below are far beyond 4096
    // bytes.
    struct rlimit limit {
      4096, 4096
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Each fault sets its own bit: 1 for one reported by ScriptedMessages, 2 for a wrong message
    // or number of messages, 8 for a missing exception, 16 for a wrong exception text. A status of
    // 10 would mean 2 and 8 together.
    int code = 0;
    {
      ScriptedMessages user([&](const QString &) { code |= 1; });
      ScopedUserMessages scope(&user);
      settings.WriteProgramString(S, QStringLiteral("Długi"), QString(65536, QLatin1Char('x')));
      const QString expected = QStringLiteral("Brak miejsca na dysku: ") + QDir::toNativeSeparators(file);
      if (user.texts().size() != 1 || !user.texts().value(0).startsWith(expected))
        code |= 2;
      try {
        // The same write made directly through IniFile must raise. Its text has to equal the
        // expected one, while the message to the user need only start with it.
        IniFile(file).WriteString(S, QStringLiteral("Długi"), QString(65536, QLatin1Char('x')));
        code |= 8;
      } catch (const Error &e) {
        if (e.text() != expected)
          code |= 16;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status, so this has to hold before the bits are read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent reads the file after the failed attempts: the long value is absent rather than cut
  // short, and the earlier short one is intact.
  EXPECT_EQ(settings.ReadProgramString(S, QStringLiteral("Długi"), QStringLiteral("brak")),
            QStringLiteral("brak"));
  EXPECT_EQ(settings.ReadProgramString(S, QStringLiteral("Krótki"), QString()), QStringLiteral("1"));
}
