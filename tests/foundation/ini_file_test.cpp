/*
 * Checks settings files at three levels: the conversion of single values, a document held in
 * memory as text, and a file on disk that is read and written through such a document. The disk
 * tests mostly plant raw bytes, make a change through IniFile and compare the whole file as bytes
 * again. In this way the code page, the line ends and the neighbouring lines are checked together
 * with the value, and a mistake shared by reader and writer cannot hide. The later tests cover
 * what surrounds a write: leftovers, links, access rights and a second process.
 */
#include "foundation/codepage.h"
#include "foundation/ini_file.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dz;

// Lets GoogleTest show a QString as text when a comparison fails. The function is found through
// the namespace of its argument, so it must stand in the one QString lives in; the macros cover a
// Qt built inside a namespace.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so a comparison with
// expected content fails in either case.
QByteArray ReadBytes(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}

// An ASSERT needs a function that returns void, and its failure leaves this helper alone: the
// calling test runs on. The file is closed when `f` goes out of scope, so the bytes are on disk
// for the next reader.
void WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class IniFileTest : public ::testing::Test {
protected:
  QString Path(const QString &name) const { return dir.filePath(name); }
  // GoogleTest builds a new fixture for each test, so a test starts with an empty folder, which is
  // deleted with its content at the end.
  QTemporaryDir dir;
};

} // namespace

TEST(IniValues, IntegersAndDates) {
  // An empty optional stands for text that is no number. Hexadecimal text may use all 32 bits, so
  // 0xFFFFFFFF becomes -1, while a decimal number that does not fit an int is refused, not cut.
  // Spaces around the number are allowed, a sign after 0x is not.
  struct Case {
    const char *text;
    std::optional<int> number;
  } numbers[] = {
      {"12", 12},          {"-5", -5}, {"+7", 7},    {"0x1F", 31}, {"0X10", 16},
      {"0xFFFFFFFF", -1},  {"", {}},   {"Tak", {}},  {"1.5", {}},  {"12a", {}},
      {"99999999999", {}}, {"0x", {}}, {"0x-1", {}}, {" 42 ", 42}, {"2147483647", 2147483647},
  };
  for (const auto &c : numbers)
    EXPECT_EQ(ini::ParseInteger(QString::fromUtf8(c.text)), c.number) << c.text;

  // One or two digits do for day and month, but the year needs four. Days the calendar does not
  // have are refused.
  struct DateCase {
    const char *text;
    QDate date;
  } dates[] = {
      {"28-04-2011", QDate(2011, 4, 28)},
      {"1-2-2011", QDate(2011, 2, 1)},
      {"29-02-2012", QDate(2012, 2, 29)},
      {"29-02-2011", {}},
      {"2011-04-28", {}},
      {"28.04.2011", {}},
      {"", {}},
      {"28-04-11", {}},
      {"32-01-2011", {}},
  };
  for (const auto &c : dates) {
    const auto d = ini::ParseDate(QString::fromUtf8(c.text));
    // A missing result is turned into an invalid QDate, so it can be compared with the `{}` of the
    // table.
    EXPECT_EQ(d.value_or(QDate()), c.date) << c.text;
  }
  // Where ParseDate gives back nothing, ToDate raises.
  EXPECT_THROW(ini::ToDate(QStringLiteral("jutro")), Error);
  EXPECT_EQ(ini::DateText(QDate(2011, 4, 8)), QStringLiteral("08-04-2011"));
}

TEST(IniValues, FloatsAcceptCommaOrDot) {
  EXPECT_EQ(ini::ParseFloat(QStringLiteral("1,5")), 1.5);
  EXPECT_EQ(ini::ParseFloat(QStringLiteral("-2.25")), -2.25);
  EXPECT_EQ(ini::ParseFloat(QStringLiteral("1e3")), 1000.0);
  EXPECT_FALSE(ini::ParseFloat(QStringLiteral("1,5,5")));
  EXPECT_FALSE(ini::ParseFloat(QStringLiteral("abc")));
  // 3.125 has an exact binary form, so comparing for equality after the trip through text is fair.
  EXPECT_EQ(ini::ParseFloat(ini::FloatText(3.125)), 3.125);
}

TEST(IniValues, LineBreakMarker) {
  // CR LF becomes one marker, not two. The marker does not remember which line end it replaced, so
  // SplitLines brings back CR LF whatever was there before.
  EXPECT_EQ(ini::JoinLines(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a@$%b@$%c@$%d"));
  EXPECT_EQ(ini::SplitLines(QStringLiteral("a@$%b@$%")), QStringLiteral("a\r\nb\r\n"));
}

TEST(IniDocumentTest, ReadsAsTheProfileFunctionsDo) {
  // Each line pins one reading rule: a value runs from the first equals sign, spaces around key
  // and value are cut, the first of two equal keys counts, and lines without a key or an equals
  // sign are skipped. Names are compared without regard to case, also in Polish letters.
  const IniDocument d = IniDocument::Parse(QStringLiteral("orphan=before any section\r\n"
                                                          "[Ogólne]\r\n"
                                                          "  Nazwa programu =  RIzuvodiz  \r\n"
                                                          "url=http://x/?a=b=c\n"
                                                          "Nazwa programu=second\r\n"
                                                          "; a comment\r\n"
                                                          "no equals sign\r\n"
                                                          "=no key\r\n"
                                                          "Pusty=\r\n"
                                                          "[ogólne]\r\n"
                                                          "Later=x\r\n"
                                                          "[ Dźwięki ]\r\n"
                                                          "Error=1\r\n"));
  EXPECT_EQ(d.Value(QStringLiteral("OGÓLNE"), QStringLiteral("nazwa PROGRAMU")), QStringLiteral("RIzuvodiz"));
  EXPECT_EQ(d.Value(QStringLiteral("Ogólne"), QStringLiteral("url")), QStringLiteral("http://x/?a=b=c"));
  // A key with nothing after the equals sign is present with an empty value, unlike a missing key,
  // which gives no value at all.
  EXPECT_EQ(d.Value(QStringLiteral("Ogólne"), QStringLiteral("Pusty")), QString(""));
  EXPECT_FALSE(d.Value(QStringLiteral("Ogólne"), QStringLiteral("Later"))); // the first section wins
  EXPECT_FALSE(d.Value(QStringLiteral("Ogólne"), QStringLiteral("missing")));
  EXPECT_FALSE(d.Value(QString(), QStringLiteral("orphan")));
  EXPECT_EQ(d.Value(QStringLiteral("dźwięki"), QStringLiteral("ERROR")), QStringLiteral("1"));
  // The second [ogólne] is not listed again, and the spaces inside the brackets of [ Dźwięki ] do
  // not belong to the name.
  EXPECT_EQ(d.Sections(), (QStringList{QStringLiteral("Ogólne"), QStringLiteral("Dźwięki")}));
  EXPECT_EQ(d.Keys(QStringLiteral("ogólne")),
            (QStringList{QStringLiteral("Nazwa programu"), QStringLiteral("url"), QStringLiteral("Pusty")}));
}

TEST(IniDocumentTest, WritesChangeOnlyTheirLines) {
  IniDocument d =
      IniDocument::Parse(QStringLiteral("; header\r\n[A]\r\nx = 1\r\nkeep this\r\n\r\n[B]\r\ny=2\r\n"));
  // The key keeps its place and its spelling, but the line is written anew, so "x = 1" becomes
  // "x=5". The new key z goes after the last line with text, before the blank line that ends the
  // section, and the unknown section C is added at the end.
  d.SetValue(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("5"));
  d.SetValue(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("new"));
  d.SetValue(QStringLiteral("C"), QStringLiteral("k"), QStringLiteral("two\r\nlines"));
  EXPECT_EQ(d.Text(), QStringLiteral("; header\r\n[A]\r\nx=5\r\nkeep this\r\nz=new\r\n\r\n[B]\r\ny=2\r\n"
                                     "[C]\r\nk=two@$%lines\r\n"));
  d.DeleteKey(QStringLiteral("b"), QStringLiteral("Y"));
  // Erasing takes the header and the lines up to the next section, including the blank one and the
  // one that is no setting. Deleting the last key of B, by contrast, leaves its header.
  d.EraseSection(QStringLiteral("a"));
  EXPECT_EQ(d.Text(), QStringLiteral("; header\r\n[B]\r\n[C]\r\nk=two@$%lines\r\n"));
  // These names are refused because they could not be read back: "k=v" would be split at the
  // equals sign into the key k, and the bracket would close the section name early.
  EXPECT_THROW(d.SetValue(QStringLiteral("A"), QStringLiteral("k=v"), QStringLiteral("1")), Error);
  EXPECT_THROW(d.SetValue(QStringLiteral("A"), QStringLiteral(" "), QStringLiteral("1")), Error);
  EXPECT_THROW(d.SetValue(QStringLiteral("A]"), QStringLiteral("k"), QStringLiteral("1")), Error);
}

TEST_F(IniFileTest, PolishTextIsCodePage1250WithCrLfOnDisk) {
  IniFile f(Path(QStringLiteral("user1.ini")));
  f.WriteString(QStringLiteral("Dźwięki"), QStringLiteral("Łódź"), QStringLiteral("Zażółć gęślą jaźń"));
  f.WriteString(QStringLiteral("Dźwięki"), QStringLiteral("Tekst"), QStringLiteral("a\r\nb"));
  const QByteArray expected =
      ToCp1250(QStringLiteral("[Dźwięki]\r\nŁódź=Zażółć gęślą jaźń\r\nTekst=a@$%b\r\n"));
  EXPECT_EQ(ReadBytes(f.FileName()), expected);
  EXPECT_EQ(f.ReadString(QStringLiteral("DŹWIĘKI"), QStringLiteral("łódź"), {}),
            QStringLiteral("Zażółć gęślą jaźń"));

  // A file written by the earlier versions, with LF-only lines mixed in, reads the same.
  WriteBytes(Path(QStringLiteral("old.ini")),
             ToCp1250(QStringLiteral("[Użytkownik_3]\nKatalog archiwum=C:\\Archiwa\\ąę\r\n")));
  // The header ends in LF and the setting in CR LF; both must be recognized within one file.
  EXPECT_EQ(IniFile(Path(QStringLiteral("old.ini")))
                .ReadString(QStringLiteral("użytkownik_3"), QStringLiteral("Katalog archiwum"), {}),
            QStringLiteral("C:\\Archiwa\\ąę"));
}

// A write changes its own line only: every other line keeps its bytes and its line end, also
// bytes the code page has no letter for (a file saved as UTF-8) and lines ending in LF alone.
TEST_F(IniFileTest, UntouchedLinesKeepTheirBytes) {
  // Some literals are split in two because a hex escape takes in each hex digit that follows:
  // without the break, the "d" after \xB3 would become part of the escape.
  const QByteArray before = QByteArray("[Ogolne]\r\n"
                                       "Nazwa=\xC5\x81\xC3\xB3"
                                       "d\xC5\xBA \xC5\x83 \xC4\x98\n"
                                       "Bajty=\x81\x83\x88\x90\x98\r\n"
                                       "Zmieniany=1\r\n"
                                       "; uwaga\n"
                                       "Ostatni=bez ko\xF1"
                                       "ca");
  const QString path = Path(QStringLiteral("program.ini"));
  WriteBytes(path, before);
  IniFile f(path);
  f.WriteString(QStringLiteral("Ogolne"), QStringLiteral("Zmieniany"), QStringLiteral("2"));
  QByteArray expected = before;
  expected.replace("Zmieniany=1", "Zmieniany=2");
  // The last line had no line end and gets one with the write, although its text is untouched.
  // This keeps a line added later from running into it.
  EXPECT_EQ(ReadBytes(path), expected + "\r\n");
  // New text goes out in the code page, one byte for each letter, even though the file already
  // holds a value in UTF-8.
  f.WriteString(QStringLiteral("Nowa"), QStringLiteral("Klucz"), QStringLiteral("Łąka"));
  EXPECT_EQ(ReadBytes(path), expected + "\r\n[Nowa]\r\nKlucz=\xA3\xB9ka\r\n");
}

// Lines ended by a lone CR are lines, as with CR LF and LF.
TEST_F(IniFileTest, LinesEndedByCarriageReturnAlone) {
  const QString path = Path(QStringLiteral("mac.ini"));
  WriteBytes(path, "[A]\rx=1\ry=2\r[B]\rz=3\r");
  IniFile f(path);
  EXPECT_EQ(f.ReadString(QStringLiteral("A"), QStringLiteral("y"), {}), QStringLiteral("2"));
  EXPECT_EQ(f.ReadString(QStringLiteral("B"), QStringLiteral("z"), {}), QStringLiteral("3"));
  EXPECT_EQ(f.ReadSection(QStringLiteral("A")), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
  EXPECT_EQ(IniDocument::Parse(QStringLiteral("[A]\rx=1\r")).Value(QStringLiteral("A"), QStringLiteral("x")),
            QStringLiteral("1"));
  // The changed line keeps its own line end too: it stays a lone CR and is not turned into CR LF.
  f.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("5"));
  EXPECT_EQ(ReadBytes(path), QByteArray("[A]\rx=5\ry=2\r[B]\rz=3\r"));
}

// A writer killed before its rename leaves its temporary file; the next write removes it.
TEST_F(IniFileTest, TemporaryFilesOfKilledWritersGoAtTheNextWrite) {
  const QString path = Path(QStringLiteral("program.ini"));
  WriteBytes(path, "[A]\r\nx=1\r\n");
  // Leftovers are recognized by a dot, the file's name, two more parts and ".tmp". The name is
  // compared without regard to case, so the second one goes too, while the one of inny.ini belongs
  // to another file and must stay.
  WriteBytes(Path(QStringLiteral(".program.ini.4242.0badf00d.tmp")), "[A]\r\nx=");
  WriteBytes(Path(QStringLiteral(".PROGRAM.INI.77.12345678.tmp")), "[A]");
  WriteBytes(Path(QStringLiteral(".inny.ini.4242.0badf00d.tmp")), "[A]");
  IniFile(path).WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
  EXPECT_EQ(QDir(dir.path()).entryList(QStringList{QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral(".inny.ini.4242.0badf00d.tmp")});
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndNoOpWritesCreateNothing) {
  IniFile f(Path(QStringLiteral("none.ini")));
  EXPECT_EQ(f.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(f.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 8080), 8080);
  EXPECT_TRUE(f.ReadSections().isEmpty());
  // Deleting from a file that does not exist changes nothing, so it must not leave an empty file
  // behind.
  f.DeleteKey(QStringLiteral("S"), QStringLiteral("k"));
  f.EraseSection(QStringLiteral("S"));
  EXPECT_FALSE(f.Exists());
}

TEST_F(IniFileTest, FileNameFoundWithoutRegardToCase) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
  WriteBytes(Path(QStringLiteral("bin/PROGRAM.INI")), "[Ogolne]\r\nWersja=4.01\r\n");
  IniFile f(Path(QStringLiteral("BIN/program.ini")));
  EXPECT_EQ(f.ReadString(QStringLiteral("Ogolne"), QStringLiteral("Wersja"), {}), QStringLiteral("4.01"));
  // The write goes to the file that was found, under the name it has on disk. A second file beside
  // it, differing just in letter case, would split the settings between two places.
  f.WriteString(QStringLiteral("Ogolne"), QStringLiteral("Nazwa programu"), QStringLiteral("RIzuvodiz"));
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("bin/PROGRAM.INI"))),
            QByteArray("[Ogolne]\r\nWersja=4.01\r\nNazwa programu=RIzuvodiz\r\n"));
  EXPECT_EQ(QDir(Path(QStringLiteral("bin"))).entryList(QDir::Files),
            QStringList{QStringLiteral("PROGRAM.INI")});
}

TEST_F(IniFileTest, FailedWriteRaisesAndLeavesTheFileAlone) {
  const QString path = Path(QStringLiteral("ro.ini"));
  WriteBytes(path, "[A]\r\nk=1\r\n");
  ::chmod(QFile::encodeName(path).constData(), 0444);
  IniFile f(path);
  // Replacing a file by rename needs rights to the folder, not to the file, so the read-only mode
  // would not stop it by itself. The writer has to respect the mode of the file and raise.
  EXPECT_THROW(f.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")), Error);
  EXPECT_EQ(ReadBytes(path), QByteArray("[A]\r\nk=1\r\n"));
}

TEST_F(IniFileTest, WriteIntoMissingFolderRaises) {
  IniFile f(Path(QStringLiteral("no/such/folder/x.ini")));
  // Caught by hand, not with EXPECT_THROW, because the beginning of the message is checked as
  // well.
  try {
    f.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 1);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Błąd zapisu pliku ustawień"))) << e.text().toStdString();
  }
}

TEST_F(IniFileTest, ReplacementKeepsModeLinksAndLeavesNoTemporaryFiles) {
  const QString real = Path(QStringLiteral("real.ini"));
  WriteBytes(real, "[A]\r\n");
  ::chmod(QFile::encodeName(real).constData(), 0640);
  // Writing goes through the link. A plain rename onto link.ini would replace the link by a file
  // and leave real.ini as it was.
  ASSERT_TRUE(QFile::link(real, Path(QStringLiteral("link.ini"))));
  IniFile f(Path(QStringLiteral("link.ini")));
  // Several writes in a row, so that a mode lost or a temporary file left at one of the
  // replacements shows up. The last value written is 4.
  for (int i = 0; i < 5; ++i)
    f.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), i);
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("link.ini"))).isSymLink());
  EXPECT_EQ(ReadBytes(real), QByteArray("[A]\r\nk=4\r\n"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());

  IniFile secret(Path(QStringLiteral("secret.ini")));
  // Must be set before the write: the file does not exist yet and gets its mode when it is
  // created.
  secret.SetPrivate(true);
  secret.WriteString(QStringLiteral("HProxy"), QStringLiteral("Password"), QStringLiteral("x"));
  ASSERT_EQ(::stat(QFile::encodeName(secret.FileName()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Two program copies writing different keys of one file at the same time: neither loses a write,
// because each write reads the file afresh under the lock and replaces it whole.
TEST_F(IniFileTest, TwoProcessesWritingAtOnceLoseNothing) {
  const QString path = Path(QStringLiteral("program.ini"));
  constexpr int kWrites = 150;
  pid_t children[2] = {};
  for (int c = 0; c < 2; ++c) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child has a copy of the fixture. It leaves through _exit so that it neither runs the
    // remaining tests nor destroys its copy of the temporary folder object, which would delete the
    // folder the parent still uses. An exception is turned into exit code 1 for the parent to see.
    if (pid == 0) {
      int rc = 0;
      try {
        IniFile f(path);
        for (int i = 0; i < kWrites; ++i)
          f.WriteInteger(QStringLiteral("Proc%1").arg(c), QStringLiteral("k%1").arg(i), i);
      } catch (...) {
        rc = 1;
      }
      ::_exit(rc);
    }
    children[c] = pid;
  }
  // Both children must have ended before the file is read, or the counts below could be taken
  // halfway through.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const IniDocument d = IniFile(path).Read();
  for (int c = 0; c < 2; ++c) {
    const QString section = QStringLiteral("Proc%1").arg(c);
    // A writer that put back an older copy of the file would wipe out keys of the other one, and a
    // section would have fewer than 150.
    EXPECT_EQ(d.Keys(section).size(), kWrites) << section.toStdString();
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(d.Value(section, QStringLiteral("k%1").arg(i)), QString::number(i));
  }
}
