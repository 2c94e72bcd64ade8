// "&Konwersja danych z wcześniejszej wersji" from the real program's menu, offscreen, as user 1: an
// earlier version's root written with pxlib goes through the start, program and folder pages to
// the conversion page, whose Start moves BIN, DANE.1 and DANE.3 into the running database and
// leaves DANE.0 and DANE.X1 alone; the program then works on the converted data.
#include "main_window_fixture.h"

#include "converter/ui/folder_page.h"
#include "converter/ui/program_page.h"
#include "converter/ui/start_page.h"
#include "foundation/codepage.h"
#include "foundation/cond_messages.h"
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "maintenance/ui/earlier_version_wizard.h"
#include "support/paradox_writer.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Answers each conditional message at once with the same pair and ignores its number and text, so
// none of them waits for a click during the offscreen run.
class QuietCondWindow : public CondMessageWindow {
public:
  CondAnswer Show(int, const QString &, int) override { return {1, true}; }
};

// Prepares two roots for the test: the running database under db and the earlier version's root
// under old. The source data carries markers that show afterwards which folder a record came from.
class EarlierVersionFromMenu : public MainWindowRun {
protected:
  QuietCondWindow cond;
  QString old;

  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    AddFirm(1, "Alfa");
    StartInFirm(1, 1);
    {
      // A complete run with no scripted answers. It ends before the test body reads the live
      // files, so the layout bytes kept for comparison are those left after a first start. The
      // block also ends this user before the test makes its own.
      ScriptedUser user;
      Run({}, [] {});
    }
    CloseFolderDatabases();
    // The earlier version's root, its user 1 the same person.
    old = root.filePath("stara");
    for (const char *f : {"BIN", "DB", "IMAGES", "DANE.1", "DANE.3", "DANE.0", "DANE.X1"})
      QDir().mkpath(old + "/" + f);
    // The person is read from the running database rather than written out here, so number, name
    // and rights agree in both roots and user 1 is still the same one after BIN has been replaced.
    QVariantList user;
    {
      Database bin = Bin();
      Statement s = bin.prepare("SELECT \"@I\", Nazwa, \"@IRights\" FROM \"USERS.DB\" WHERE \"@I\" = 1");
      ASSERT_TRUE(s.step());
      // The Paradox text fields are filled with bytes, so the name is turned into code page 1250
      // first; the literals further down are plain ASCII and need no conversion.
      user = {s.column(0), ToCp1250(s.column(1).toString()), s.column(2)};
    }
    WriteParadox(old + "/BIN/USERS.DB",
                 {{"@I", pxfLong, 4}, {"Nazwa", pxfAlpha, 20}, {"@IRights", pxfLong, 4}},
                 {std::vector<QVariant>(user.begin(), user.end())});
    // Katalog ties a firm to its folder. Only DANE.1 and DANE.3 have a row; DANE.0 and DANE.X1
    // exist on disk without one. Number 3 is not among the firms added above, so finding it later
    // shows that the table was taken over.
    WriteParadox(old + "/BIN/FIRM.DB",
                 {{"@I", pxfLong, 4}, {"Nazwa", pxfAlpha, 50}, {"Katalog", pxfAlpha, 50}},
                 {{1, QByteArray("Stara Alfa"), QByteArray("DANE.1")},
                  {3, QByteArray("Stara Gamma"), QByteArray("DANE.3")}});
    // Every folder gets a record 5 naming its own folder, for example "Kontrahent z DANE.3". The
    // two folders without a firm get one as well, so its absence after the conversion means they
    // were skipped, not that they were empty.
    for (const char *f : {"DANE.1", "DANE.3", "DANE.0", "DANE.X1"})
      WriteParadox(old + "/" + f + "/KONTRAH.DB",
                   {{"@I", pxfLong, 4}, {"Skrot", pxfAlpha, 20}, {"Nazwa 1", pxfAlpha, 54}},
                   {{5, QByteArray("STARY"), QByteArray("Kontrahent z ") + f}});
    IniFile ini(old + "/BIN/program.ini");
    ini.WriteString("Ogólne", "Wersja", "3.30");
    ini.WriteString("Ogólne", "Nazwa programu", "RIzuvodiz");
    ini.WriteString("Stare", "klucz", "z poprzedniej wersji");
    ini.WriteString("Zaawansowane", "ArchRemain", "1");
    // Has the same name as the layout file compared at the end, but its own contents, so copying
    // it over would show. The bytes are flushed when layout goes out of scope at the end of SetUp.
    QFile layout(old + "/BIN/1024x768.ini");
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write("[stary]");
  }

  // A file that cannot be opened gives the same empty array as an empty file.
  static QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(EarlierVersionFromMenu, AnEarlierRootIsConvertedThroughThePages) {
  const QString liveIni = ResolvePathNoCase(db + "/BIN", "program.ini");
  const QByteArray layoutBefore = Read(ResolvePathNoCase(db + "/BIN", "1024x768.ini"));
  QStringList seen;
  // One handler is queued for each page, in the order the pages open. A failed ASSERT leaves only
  // its own lambda, not the test.
  modalAnswers.push_back([&](QWidget *w) {
    auto *start = qobject_cast<TMigrat0F *>(w);
    ASSERT_NE(start, nullptr) << w->metaObject()->className();
    seen << "start:" + start->windowTitle();
    start->NextButton()->click();
  });
  modalAnswers.push_back([&](QWidget *w) {
    auto *program = qobject_cast<TMigrat1F *>(w);
    ASSERT_NE(program, nullptr) << w->metaObject()->className();
    seen << "program:" + program->windowTitle();
    EXPECT_EQ(program->WindowsPrograms()->count(), 1);
    EXPECT_EQ(program->WindowsPrograms()->itemText(0),
              U("RIZUVODIZ dla Windows w.") + Vars().ProgramVersion + U(" lub wcześniejsza"));
    EXPECT_FALSE(program->Tabs()->isTabVisible(0));
    program->NextButton()->click();
  });
  modalAnswers.push_back([&](QWidget *w) {
    auto *folder = qobject_cast<TMigrat2F *>(w);
    ASSERT_NE(folder, nullptr) << w->metaObject()->className();
    seen << "folder:" + folder->windowTitle();
    folder->DirEdit()->setText(old);
    folder->NextButton()->click();
  });
  modalAnswers.push_back([&](QWidget *w) {
    auto *page = dynamic_cast<TMigrat6F *>(w);
    ASSERT_NE(page, nullptr) << w->metaObject()->className();
    seen << "conversion:" + page->windowTitle();
    // The 3.30 is the Wersja value SetUp wrote into the old program.ini.
    EXPECT_EQ(page->OldLabel()->text(), U("Dane źródłowe prawidłowe. Wersja 3.30"));
    EXPECT_EQ(page->NewLabel()->text(), U("Katalog prawidłowy. Wersja ") + Vars().ProgramVersion);
    EXPECT_TRUE(page->StartButton()->isEnabled());
    page->StartButton()->click();
  });
  ScriptedUser user;
  // Both answers must be registered before Run, because the questions come up while the menu
  // command is still being carried out.
  user.Answer(IdYes, U("Konwersja zastąpi dane ogólne (BIN) i dane firm (DANE.1, DANE.3) w katalogu"));
  // The old firm table knows nothing of the user's last firm: the program asks for one.
  user.Answer(IdNo, U("Nieokreślona firma."));
  Run(
      {}, [] { PMainF->miKonwersja->trigger(); },
      [this](TPMainF &main) { main.SetCondMessageWindow(&cond); });
  // A handler left in the queue would mean that its page never opened.
  EXPECT_TRUE(modalAnswers.empty());
  EXPECT_EQ(seen,
            QStringList({"start:Migrater", "program:Migrater", "folder:Migrater", "conversion:Migrater"}));
  EXPECT_TRUE(user.texts().contains(U("Konwersja danych zakończona.")))
      << qPrintable(user.texts().join("\n"));
  CloseFolderDatabases();

  Database bin = Bin();
  EXPECT_EQ(bin.scalar("SELECT Nazwa FROM \"FIRM.DB\" WHERE \"@I\" = 3").toString(), "Stara Gamma");
  for (const char *f : {"DANE.1", "DANE.3"}) {
    Database firm(db + "/" + f, false);
    EXPECT_EQ(firm.scalar("SELECT \"Nazwa 1\" FROM \"KONTRAH.DB\" WHERE \"@I\" = 5").toString(),
              QString("Kontrahent z ") + f);
  }
  // The folders that are no firm's stay as they were: DANE.0 the program's own, DANE.X1 none.
  Database zero(db + "/DANE.0", false);
  // The old DANE.0 held one such record, so a count of zero shows that nothing was brought over
  // from it.
  EXPECT_EQ(zero.scalar("SELECT COUNT(*) FROM \"KONTRAH.DB\" WHERE \"Nazwa 1\" LIKE 'Kontrahent z%'").toInt(),
            0);
  EXPECT_FALSE(QFileInfo::exists(db + "/DANE.X1"));
  IniFile ini(liveIni);
  // The settings are merged: the version is the running program's, not 3.30, while the key found
  // only in the old file has come across.
  EXPECT_EQ(ini.ReadString("Ogólne", "Wersja", ""), Vars().ProgramVersion);
  EXPECT_EQ(ini.ReadString("Ogólne", "Nazwa programu", ""), "RIzuvodiz");
  EXPECT_EQ(ini.ReadString("Stare", "klucz", ""), U("z poprzedniej wersji"));
  EXPECT_EQ(Read(ResolvePathNoCase(db + "/BIN", "1024x768.ini")), layoutBefore);
}

} // namespace
