/*
 * Checks the start-up helpers against literal expectations: connection ids, failure texts, the
 * choice of ini file and database folder, the caption, a saved window edge, the idle decision and
 * the background picture. Many helpers are called with plain values alone. The ini and picture
 * tests build real files in a temporary folder, because the answers depend on what exists on disk.
 * The ini is read through a callback, so a test supplies its content and sees which file was asked
 * for.
 */
#include "shell/splash_background.h"
#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

// The folders are made first because QFile::open does not create them. ASSERT_TRUE returns only
// from this helper, so after a failed open the calling test still runs on.
void Touch(const QString &path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write("x");
}

QString Native(const QString &p) {
  return QDir::toNativeSeparators(p);
}

} // namespace

TEST(ConnectionId, ShapeAndRanges) {
  const QRegularExpression shape("^[A-X]{3}([0-9]{4})$");
  std::set<QString> seen;
  // The fixed seed makes the 20000 ids the same on each run.
  QRandomGenerator random(12345);
  for (int i = 0; i < 20000; ++i) {
    const QString id = dz::MakeConnectionId(random);
    const auto m = shape.match(id);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(id);
    const int n = m.captured(1).toInt();
    ASSERT_GE(n, 1000);
    // The number is bounded(8999) + 1000, that is 0..8998 moved up to 1000..9998, so 9999 cannot
    // come up.
    ASSERT_LE(n, 9998);
    seen.insert(id);
  }
  // There are 24 * 24 * 24 * 8999 ids, about 124 million, so few repeats are expected; the limit
  // tolerates up to 999.
  EXPECT_GT(seen.size(), 19000u);
  QRandomGenerator a(1), b(2);
  EXPECT_NE(dz::MakeConnectionId(a), dz::MakeConnectionId(b));
}

TEST(ConnectionId, NumberIsDrawnBeforeLetters) {
  QRandomGenerator ref(77);
  // A twin generator with the same seed replays the draws. The number is taken first although it
  // stands last in the id; swapping the draws would change the id a given seed produces.
  const int number = int(ref.bounded(8999)) + 1000;
  QString letters;
  for (int i = 0; i < 3; ++i)
    letters += QChar(u'A' + int(ref.bounded(24)));
  QRandomGenerator random(77);
  EXPECT_EQ(dz::MakeConnectionId(random), letters + QString::number(number));
}

TEST(StartupTexts, FailureTextsAndTheirClasses) {
  EXPECT_EQ(dz::StartupFailureText("zły katalog"),
            QStringLiteral("Błąd uruchomienia programu:\r\n\r\n(zły katalog)\r\n\r\n"
                           "Zamknij program i spróbuj ponownie.\r\n"
                           "Jeśli błąd się powtórzy zamknij Windows i spróbuj ponownie.\r\n"
                           "Jeśli błąd się powtórzy skontaktuj się z dealerem lub producentem programu."));
  EXPECT_EQ(dz::ShowTimeFailureText("brak bazy"),
            QStringLiteral("Błąd uruchomienia programu: \r\nbrak bazy"));
  // Only the exact text is silent: one added full stop makes it a report. The memory message, in
  // contrast, is recognised inside a longer text.
  EXPECT_EQ(dz::ClassifyShowTimeFailure("Operation aborted"), dz::ShowTimeFailure::Silent);
  EXPECT_EQ(dz::ClassifyShowTimeFailure("Operation aborted."), dz::ShowTimeFailure::Report);
  EXPECT_EQ(dz::ClassifyShowTimeFailure("x Insufficient memory for this operation y"),
            dz::ShowTimeFailure::PassOn);
  EXPECT_EQ(dz::ClassifyShowTimeFailure("Za mało miejsca"), dz::ShowTimeFailure::Report);
}

// Each test starts with an empty temporary folder and no ini. Since Read answers with a fixed
// folder only for an existing file, databaseDir tells whether an ini was found or the default was
// used.
class StartupIniTest : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString lastRead;
  QString ownIni() const { return Native(root.path() + "/config/DEzozore.ini"); }
  QString Read(const QString &ini, const QString &def) {
    lastRead = ini;
    // The trailing slash is deliberate: the tests expect "/z/ini", so they also check that it is
    // dropped.
    return QFileInfo(ini).isFile() ? QStringLiteral("/z/ini/") : def;
  }
  dz::StartupIni Resolve(const QString &programDir, const QString &cmdLine = {}) {
    return dz::ResolveStartupIni(programDir, "DEzozore.ini", ownIni(), cmdLine,
                                 [this](const QString &i, const QString &d) { return Read(i, d); });
  }
};

TEST_F(StartupIniTest, ProgramInBinReadsParentIniAndDeletesIt) {
  const QString r = root.path();
  // The spelling differs from the "DEzozore.ini" that Resolve passes, so the match must ignore
  // case and return the name found on disk. The parent's ini wins although the own one exists too.
  Touch(r + "/dezozore.INI");
  Touch(ownIni());
  const dz::StartupIni s = Resolve(r + "/BIN");
  EXPECT_EQ(s.iniFile, Native(r + "/dezozore.INI"));
  EXPECT_TRUE(s.deleteIniAfter);
  EXPECT_EQ(s.databaseDir, Native("/z/ini"));
}

TEST_F(StartupIniTest, ProgramInBinWithoutParentIniUsesOwnIniAndParentAsDefault) {
  const QString r = root.path();
  QDir().mkpath(r + "/bin");
  const dz::StartupIni s = Resolve(r + "/bin/");
  EXPECT_EQ(s.iniFile, ownIni());
  EXPECT_FALSE(s.deleteIniAfter);
  EXPECT_EQ(s.databaseDir, Native(r)); // no ini at all: the parent folder is the database
  Touch(ownIni());
  EXPECT_EQ(Resolve(r + "/bin/").databaseDir, Native("/z/ini"));
}

TEST_F(StartupIniTest, BinHigherInThePathIsNotTheProgramsFolder) {
  const QString r = root.path();
  QDir().mkpath(r + "/BINARIA/app");
  // This ini is bait: a test for "BIN" anywhere in the path would take /BINARIA for the program's
  // folder and pick it up. Only a last folder named BIN counts.
  Touch(r + "/BINARIA/DEzozore.ini");
  const dz::StartupIni s = Resolve(r + "/BINARIA/app");
  EXPECT_EQ(s.iniFile, ownIni());
  EXPECT_EQ(s.databaseDir, Native(r + "/BINARIA/app"));
  EXPECT_FALSE(s.deleteIniAfter);
}

TEST_F(StartupIniTest, CommandLineFolderOverridesIni) {
  const QString r = root.path();
  Touch(ownIni());
  EXPECT_EQ(Resolve(r + "/app").databaseDir, Native("/z/ini"));
  EXPECT_EQ(lastRead, ownIni());
  // The command line wins over the existing ini, and its trailing slash is removed.
  EXPECT_EQ(Resolve(r + "/app", "/srv/baza/").databaseDir, "/srv/baza");
}

TEST(MainCaption, Marks) {
  dz::CaptionState s{"RIzuvodiz", "4.01"};
  EXPECT_EQ(dz::MainWindowCaption(s), "RIzuvodiz w.4.01");
  s.diagnosticsOn = true;
  EXPECT_EQ(dz::MainWindowCaption(s), "RIzuvodiz w.4.01 !TRYB DIAGNOSTYCZNY!");
  // Diagnostics stay on here, yet only the service mark is expected: the two marks are not shown
  // together.
  s.serviceMode = true;
  s.showDatabaseFolder = true;
  s.databaseDir = QStringLiteral("/srv/baza/łódź");
  EXPECT_EQ(dz::MainWindowCaption(s), QStringLiteral("RIzuvodiz w.4.01 !TRYB SERWISOWY! (/srv/baza/łódź)"));
}

TEST(SavedEdge, PulledBackInsideTheScreen) {
  EXPECT_EQ(dz::ClampSavedEdge(-5, 1024, 50), 0);
  EXPECT_EQ(dz::ClampSavedEdge(0, 1024, 50), 0);
  EXPECT_EQ(dz::ClampSavedEdge(1, 1024, 50), 1);
  // The highest edge allowed is 1024 - 50 = 974, so 974 stays and 3000 is pulled back to it.
  EXPECT_EQ(dz::ClampSavedEdge(974, 1024, 50), 974);
  EXPECT_EQ(dz::ClampSavedEdge(3000, 1024, 50), 974);
}

TEST(IdleDecision, Table) {
  using A = dz::IdleAction;
  struct Case {
    const char *name;
    dz::IdleState s;
    A expected;
  };
  // Fields left out of a row keep their defaults. Being busy or terminating wins over a pending
  // first idle, which otherwise needs no logon dialog or splash in the way.
  const std::vector<Case> cases = {
      {"busy", {.busy = true, .firstIdlePending = true, .windowActive = true}, A::None},
      {"ending", {.terminating = true, .firstIdlePending = true, .windowActive = true}, A::None},
      {"first idle", {.firstIdlePending = true, .windowActive = true, .windowVisible = true}, A::FirstIdle},
      {"logon dialog visible",
       {.firstIdlePending = true, .windowActive = true, .logonDialogVisible = true},
       A::IdleHook},
      {"behind the splash",
       {.firstIdlePending = true, .windowVisible = true, .splashVisible = true},
       A::FocusMainWindow},
      {"splash already background",
       {.firstIdlePending = true, .windowVisible = true, .splashVisible = true, .splashIsBackground = true},
       A::IdleHook},
      {"later idle", {.windowActive = true, .windowVisible = true}, A::IdleHook},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dz::DecideIdleAction(c.s), c.expected);
  }
}

TEST(Background, ContrastToAlpha) {
  EXPECT_EQ(dz::BackgroundAlphaForContrast(64), -1);
  EXPECT_EQ(dz::BackgroundAlphaForContrast(0), -1);
  EXPECT_EQ(dz::BackgroundAlphaForContrast(-3), -1);
  // The results agree with 255 * contrast / 64 rounded down: 127.5 gives 127, 3.98 gives 3.
  // Contrast 64, and 0 or less, give -1 instead.
  EXPECT_EQ(dz::BackgroundAlphaForContrast(32), 127);
  EXPECT_EQ(dz::BackgroundAlphaForContrast(1), 3);
  EXPECT_EQ(dz::BackgroundAlphaForContrast(63), 251);
  EXPECT_EQ(dz::BackgroundAlphaForTrackBar(64), -1);
  // The track bar differs at zero: it gives alpha 0, not -1.
  EXPECT_EQ(dz::BackgroundAlphaForTrackBar(0), 0);
  EXPECT_EQ(dz::BackgroundAlphaForTrackBar(32), 127);
}

// The steps share one folder that gains files, so their order matters: nothing, then the BMP, then
// the PNG that is preferred to it, then a picture of the user's own.
TEST(Background, PictureChoice) {
  QTemporaryDir db;
  const QString d = db.path();
  EXPECT_EQ(dz::ChooseBackgroundPicture({}, d), QString());
  Touch(d + "/BIN/TLO.BMP");
  EXPECT_EQ(dz::ChooseBackgroundPicture({}, d), Native(d + "/BIN/TLO.BMP"));
  Touch(d + "/BIN/Tlo.png");
  // The chosen file does not exist, so the choice falls back to the standard picture.
  EXPECT_EQ(dz::ChooseBackgroundPicture(d + "/brak.png", d), Native(d + "/BIN/Tlo.png"));
  Touch(d + "/moje.jpg");
  EXPECT_EQ(dz::ChooseBackgroundPicture(d + "/moje.jpg", d), Native(d + "/moje.jpg"));
  EXPECT_EQ(dz::StandardBackgroundPicture(d), Native(d + "/BIN/Tlo.png"));

  // The pictures already in BIN do not count here; only the file in the database folder itself
  // does.
  EXPECT_EQ(dz::ProgramBackgroundPicture(d), QString());
  Touch(d + "/tlo.bmp");
  EXPECT_EQ(dz::ProgramBackgroundPicture(d), Native(d + "/tlo.bmp"));
}

TEST(Background, EditionPictures) {
  EXPECT_FALSE(dz::EditionPicturesFor(0).first || dz::EditionPicturesFor(0).second ||
               dz::EditionPicturesFor(0).sponsor);
  EXPECT_TRUE(dz::EditionPicturesFor(1).first);
  EXPECT_TRUE(dz::EditionPicturesFor(2).second && !dz::EditionPicturesFor(2).first);
  EXPECT_TRUE(dz::EditionPicturesFor(3).first && dz::EditionPicturesFor(3).sponsor);
  EXPECT_FALSE(dz::EditionPicturesFor(4).first);
}
