// "Weryfikacja bazy danych" from the real program's menu, offscreen, as user 1 in firm 3 of a
// database of three firms: the verification mends the chosen folders only (a missing table made
// with message 15, a dropped index back, counters raised above the greatest "@I", the user's own
// table left alone), "&Przerwij" answered both ways, and the counters' rebuild alone.
#include "main_window_fixture.h"

#include "data/schema_catalogue.h"
#include "foundation/cond_messages.h"
#include "foundation/record_ids.h"
#include "maintenance/ui/verify_window.h"
#include "platform/db_catalog.h"
#include "platform/error.h"
#include "shell/ui/transfer_main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Takes the place of the program's numbered message window: it notes the number and text and
// answers at once, so no message can hold up the run. The tests read `shown` once the run is over.
class RecordedCondWindow : public CondMessageWindow {
public:
  CondAnswer Show(int number, const QString &text, int) override {
    shown.push_back({number, text});
    return {1, false};
  }
  std::vector<std::pair<int, QString>> shown;
};

// What the window showed of one run.
struct Seen {
  // Consecutive repeats are left out, so the size of this list can be compared with the number of
  // tables in the folders.
  QStringList files;  // "Plik: ..." of every step
  QStringList titles; // the titles the steps showed, each once
  // -1 stands for "nothing recorded". It differs from QDialog::Rejected (0) and QDialog::Accepted
  // (1), so a run that never reached the window cannot pass for either result.
  int maximum = -1;
  int result = -1;
};

// Fixture for runs started from the menu: SetUp lays out the folders on disk, a test then damages
// them directly, and RunVerify starts the program over them and returns what the window showed.
class VerifyFromMenu : public MainWindowRun {
protected:
  RecordedCondWindow cond;

  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    AddFirm(1, "Alfa");
    AddFirm(2, "Beta");
    AddFirm(3, "Gamma");
    StartInFirm(1, 3);
    // A first start makes the folder of firm 3 from the templates.
    {
      ScriptedUser user;
      Run({}, [] {});
    }
    // The test opens the folders' database files itself from here on, so the databases used by the
    // program's run are closed first. The tests repeat this call after each RunVerify, before they
    // look into the files.
    CloseFolderDatabases();
    // The other firm folders, and two that are no firm's.
    for (const char *f : {"DANE.1", "DANE.2", "DANE.X1"}) {
      // Each of these folders gets one table of its own, so its database file has contents that
      // can be hashed before and after a run.
      QDir().mkpath(db + "/" + f);
      Database d(db + "/" + f, true);
      d.exec("CREATE TABLE \"WLASNA.DB\" (a TEXT)");
    }
  }
  Database Firm3() { return Database(db + "/DANE.3", false); }
  // A file that cannot be opened gives an empty array. A file missing before the run therefore has
  // to be missing after it too, or the comparison of hashes fails.
  QByteArray Hash(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                       : QByteArray();
  }
  // Counts what is in the file at the time of the call, so a count taken after a run includes
  // tables that the run itself created.
  int TablesIn(const QString &folder) {
    Database d(db + "/" + folder, false);
    return static_cast<int>(FolderTables(d).size());
  }
  // Gives the first named index whose primary flag matches, or an empty string when there is none.
  // A test that drops the index has to rule out the empty name first, or it would be checking
  // nothing.
  static QString FirstIndex(Database &d, const QString &table, bool primary) {
    for (const IndexDef &ix : d.tableDef(table).indexes)
      if (ix.primary == primary && !ix.name.isEmpty())
        return ix.name;
    return {};
  }

  // Runs the program and the menu item; `work` gets the window once it is shown and presses Start.
  Seen RunVerify(std::function<void(TVerifyDbF &)> work, std::function<void()> before = {}) {
    // The handlers below write into `seen` by reference. That holds because Run returns only after
    // the window has gone, while this object is still alive.
    Seen seen;
    modalAnswers.push_back([&seen, work](QWidget *w) {
      // Another modal window may come up here instead, for instance an error box. It is reported
      // by its class name and closed, so that the program is not left waiting in it.
      auto *v = qobject_cast<TVerifyDbF *>(w);
      if (v == nullptr) {
        ADD_FAILURE() << "the verification window was expected, not " << w->metaObject()->className();
        w->close();
        return;
      }
      // The file label is set right before the bar moves; the last step leaves it standing.
      QObject::connect(v->ProgressBar, &QProgressBar::valueChanged, v, [v, &seen] {
        // The label shows other texts too. Those without the "Plik: " prefix are not steps over a
        // table and are passed over.
        const QString file = v->CurrentPlikLbl->text();
        if (!file.startsWith(U("Plik: ")))
          return;
        // Overwritten at each step, so the last maximum the bar had is the one the test sees.
        seen.maximum = v->ProgressBar->maximum();
        if (!seen.titles.contains(v->TitleLbl->text()))
          seen.titles << v->TitleLbl->text();
        // Compares with the previous entry only. A table stepped through again later in the run
        // would be added a second time and upset the count the tests expect.
        if (seen.files.isEmpty() || seen.files.back() != file)
          seen.files << file;
      });
      work(*v);
      // The bar's signal comes only when its value changes, so a file named after the last change
      // would be missed. The label still shows it once `work` has returned, and it is added here
      // unless it is already the last entry.
      if (v->CurrentPlikLbl->text().startsWith(U("Plik: ")) &&
          (seen.files.isEmpty() || seen.files.back() != v->CurrentPlikLbl->text()))
        seen.files << v->CurrentPlikLbl->text();
      // Read after `work`, whose click on Start returns only when the run has ended, whether
      // finished or broken off.
      seen.result = v->result();
    });
    Run(
        {},
        [before] {
          // `before` runs in the main window just ahead of the menu item, so a test can open a
          // list that the verification then has to close and bring back.
          if (before)
            before();
          PMainF->miWeryfikacja->trigger();
        },
        [this](TPMainF &main) { main.SetCondMessageWindow(&cond); });
    EXPECT_TRUE(firstIdle);
    // An answer still waiting here would mean that the verification window never appeared and that
    // `seen` holds nothing but its initial values.
    EXPECT_TRUE(modalAnswers.empty());
    return seen;
  }
};

TEST_F(VerifyFromMenu, TheCurrentFirmIsMendedAndNoOtherFolderTouched) {
  QString droppedIndex;
  // The database calls report failure by throwing Error. Caught here, it shows its text and detail
  // in the test's output instead of ending the test as an unknown exception.
  try {
    Database firm = Firm3();
    const auto *kontrah = FindCatalogueTable("KONTRAH.DB");
    // The test writes a counter file for this table further down, which makes sense only while the
    // catalogue keeps its counter in a file and not in the database.
    ASSERT_EQ(kontrah->idSource, IdSource::CounterFile);
    droppedIndex = FirstIndex(firm, "KONTRAH.DB", false);
    ASSERT_FALSE(droppedIndex.isEmpty());
    firm.dropIndex("KONTRAH.DB", droppedIndex);
    firm.exec("DROP TABLE \"UWAGI.DB\"");
    // The ids leave a gap and the counter is then set to 10, below the greatest id 25. Raising the
    // counter has to start from the greatest id and not from the number of rows, which is 2.
    for (int i : {3, 25})
      firm.exec(U("INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Kwota\", \"Waluta\") VALUES (?, 100, 'PLN')"), {i});
    firm.setAutoIncCounter("NPrzelew.DB", 10);
    for (int i = 1; i <= 7; ++i)
      firm.exec("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\") VALUES (?, ?)",
                {i, "Kontrahent " + QString::number(i)});
    // A table the user made, with one row and no index. The checks after the run expect the same
    // row and still no index.
    firm.exec("CREATE TABLE \"WLASNA.DB\" (a TEXT)");
    firm.exec("INSERT INTO \"WLASNA.DB\" VALUES ('moje')");
  } catch (const Error &e) {
    FAIL() << e.text().toStdString() << " / " << e.detail().toStdString();
  }
  {
    // The block closes the file, and so writes it out, before the program starts. The value 2 is
    // below the greatest id 7 given above, so the counter has to be raised.
    QFile inc(db + "/DANE.3/" + CounterFileName("KONTRAH.DB"));
    ASSERT_TRUE(inc.open(QIODevice::WriteOnly));
    inc.write(CounterBytes(2));
  }
  // Hashes of whole files, taken before the run: even a change that leaves the tables' contents
  // alone would show.
  std::map<QString, QByteArray> untouched;
  for (const char *f : {"DANE.0", "DANE.1", "DANE.2", "DANE.X1"})
    untouched[f] = Hash(db + "/" + f + "/" + Database::fileName());
  CloseFolderDatabases();

  ScriptedUser user;
  user.Answer(IdYes, U("Weryfikacja bazy danych może potrwać kilka minut. Kontynuować?"));
  // The first three checks fix the choice the window opens with: the common data and the current
  // firm, not all firms. Start is pressed with that choice unchanged.
  const Seen seen = RunVerify([](TVerifyDbF &v) {
    EXPECT_TRUE(v.DaneOgolne->isChecked());
    EXPECT_TRUE(v.DaneAktualnejFirmy->isChecked());
    EXPECT_FALSE(v.DaneWszystkichFirm->isChecked());
    v.StartBtn->click();
  });
  CloseFolderDatabases();
  EXPECT_EQ(seen.result, QDialog::Accepted);
  EXPECT_EQ(user.texts().back(), U("Weryfikacja zakończona")) << qPrintable(user.texts().join("\n"));

  // Message 15 once, for the one table missing.
  std::vector<std::pair<int, QString>> fifteen;
  // Messages with other numbers may have been shown as well and are not counted here.
  for (const auto &s : cond.shown)
    if (s.first == 15)
      fifteen.push_back(s);
  ASSERT_EQ(fifteen.size(), 1u);
  EXPECT_EQ(fifteen[0].second, U("Brak lub zerowy rozmiar pliku UWAGI.DB.\r\n\r\nZostanie utworzony PUSTY "
                                 "plik o prawidłowej strukturze."));

  Database firm = Firm3();
  EXPECT_TRUE(firm.tableExists("UWAGI.DB"));
  EXPECT_NE(firm.tableDef("KONTRAH.DB").findIndex(droppedIndex), nullptr);
  // The counter inside the database ends one above the greatest id: 25 + 1 = 26.
  EXPECT_EQ(firm.autoIncCounter("NPrzelew.DB"), 26);
  // The counter file follows another rule: it holds the greatest id itself, 7, not the one after
  // it. An unreadable file gives an empty array to the conversion.
  EXPECT_EQ(CounterFromBytes(
                [&] {
                  QFile f(db + "/DANE.3/" + CounterFileName("KONTRAH.DB"));
                  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                }(),
                "KONTRAH.INC"),
            7);
  EXPECT_EQ(firm.scalar("SELECT COUNT(*) FROM \"KONTRAH.DB\"").toInt(), 7);
  EXPECT_EQ(firm.scalar("SELECT a FROM \"WLASNA.DB\"").toString(), "moje");
  EXPECT_EQ(firm.tableDef("WLASNA.DB").indexes.size(), 0u);
  EXPECT_TRUE(firm.integrityCheck().isEmpty());

  // Every table of BIN and of DANE.3 stepped through, the own one among them; UWAGI.DB was made now.
  const int binTables = TablesIn("BIN");
  // One less than the folder holds now, because UWAGI.DB was missing when the steps were counted.
  // With 50 tables there after the run, 49 steps would be expected.
  const int firmTables = TablesIn("DANE.3") - 1;
  EXPECT_EQ(seen.maximum, binTables + firmTables);
  EXPECT_EQ(seen.files.size(), binTables + firmTables) << qPrintable(seen.files.join("\n"));
  EXPECT_EQ(seen.files.filter("DANE.3/WLASNA.DB").size(), 1) << qPrintable(seen.files.join("\n"));
  EXPECT_TRUE(seen.files.filter("UWAGI.DB").isEmpty());

  // These files appear in the two folders the run was to work on. The loop below expects none in
  // the folders left out.
  EXPECT_TRUE(QFile::exists(db + "/BIN/VBIN.SQX"));
  EXPECT_TRUE(QFile::exists(db + "/DANE.3/VDANE.SQX"));
  for (const auto &[folder, hash] : untouched) {
    EXPECT_FALSE(QFile::exists(db + "/" + folder + "/VDANE.SQX")) << folder.toStdString();
    EXPECT_EQ(Hash(db + "/" + folder + "/" + Database::fileName()), hash) << folder.toStdString();
  }
}

// The current firm's database cut short: the start names it and goes on without the firm; the
// verification builds the file anew, keeps the damaged one beside it, and the firm opens again.
TEST_F(VerifyFromMenu, AFirmFileCutShortIsBuiltAnewAndTheDamagedOneKept) {
  const QString folder = db + "/DANE.3";
  const QString file = folder + "/" + Database::fileName();
  // The file is cut from outside the program, so no open connection may still hold it.
  CloseFolderDatabases();
  {
    QFile f(file);
    // The file must be longer than the size it is cut to. Otherwise resize would leave it whole or
    // lengthen it, and the test would start with no lost data.
    ASSERT_GT(f.size(), 8192);
    ASSERT_TRUE(f.resize(8192));
  }
  QByteArray damaged;
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Kept in memory to be compared byte for byte with the copy the verification sets aside.
    damaged = f.readAll();
  }
  ScriptedUser user;
  user.Answer(IdYes, U("Weryfikacja bazy danych może potrwać kilka minut. Kontynuować?"));
  user.Answer(IdYes, U("Uszkodzony plik bazy danych: ") + QDir::toNativeSeparators(file));
  // The database reopened after the run, as after a restore: logon and firm choice afresh.
  user.Answer(IdYes, U("Użytkownik ADMIN jest zablokowany"));
  user.Answer(IdNo, U("Nieokreślona firma."));
  const Seen seen = RunVerify([](TVerifyDbF &v) { v.StartBtn->click(); });
  CloseFolderDatabases();
  EXPECT_EQ(seen.result, QDialog::Accepted);
  const QStringList texts = user.texts();
  ASSERT_GE(texts.size(), 3) << qPrintable(texts.join("\n"));
  // The start named the file; the final message names it and where the damaged one is kept.
  EXPECT_TRUE(texts.first().contains(QDir::toNativeSeparators(file))) << qPrintable(texts.first());
  // The end of the copy's name is not fixed, so it is found by pattern. Exactly one match also
  // shows that the damaged file was set aside once.
  const QStringList kept = QDir(folder).entryList({Database::fileName() + ".uszkodzony-*"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1) << qPrintable(QDir(folder).entryList().join(' '));
  // Looked for among all the texts and not taken from the end, because the questions about logon
  // and firm can come after it.
  const QStringList final = texts.filter(U("Weryfikacja zakończona"));
  ASSERT_EQ(final.size(), 1) << qPrintable(texts.join("\n"));
  EXPECT_TRUE(final[0].contains(QDir::toNativeSeparators(file))) << qPrintable(final[0]);
  EXPECT_TRUE(final[0].contains(kept[0])) << qPrintable(final[0]);
  QFile keptFile(folder + "/" + kept[0]);
  ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(keptFile.readAll(), damaged);

  Database firm = Firm3();
  EXPECT_TRUE(firm.integrityCheck().isEmpty());
  // Two catalogue tables stand for the rest: the new file has to hold tables again, not merely be
  // a valid empty database.
  EXPECT_TRUE(firm.tableExists("NPrzelew.DB"));
  EXPECT_TRUE(firm.tableExists("KONTRAH.DB"));
}

// "&Przerwij" pressed once the run is under way; the question answered Yes or No.
class BreakFromWindow : public VerifyFromMenu, public ::testing::WithParamInterface<bool> {};

TEST_P(BreakFromWindow, YesEndsTheRunAndReopensNoGoesOn) {
  const bool yes = GetParam();
  ScriptedUser user;
  user.Answer(IdYes, U("Kontynuować?"));
  user.Answer(yes ? IdYes : IdNo, U("Przerwać weryfikację bazy danych?"));
  // Filled while the verification window still exists and checked after the program has closed,
  // when the main window can no longer be asked.
  bool listBack = false, tablesBack = false;
  QTimer breaker;
  const Seen seen = RunVerify(
      [&](TVerifyDbF &v) {
        // Pressed at the first chance once the progress shows.
        QObject::connect(&breaker, &QTimer::timeout, &v, [&v, &breaker] {
          // The timer has no delay, so it fires whenever the run lets events through. It is
          // stopped before the click because the click opens a question with its own event loop,
          // in which another tick would press the button again.
          if (v.ProgressBar->isVisible() && v.BreakBtn->isEnabled()) {
            breaker.stop();
            v.BreakBtn->click();
          }
        });
        // Started before the click on Start, since that click does not return until the run is
        // over.
        breaker.start(0);
        v.StartBtn->click();
        breaker.stop();
        // The list of offices was opened before the verification, so after either answer it must
        // be visible again, its table open and the depth of closings back at 0.
        ListWindow *list = PMainF->RegisterWindow(RegisterKind::Urzedy);
        listBack = list != nullptr && list->Widget()->isVisible();
        tablesBack = PMainF->CloseTablesDepth == 0 && DM->UrzSkarbT.isOpen();
      },
      [] { PMainF->UrzedyBtn->trigger(); });
  CloseFolderDatabases();
  EXPECT_TRUE(listBack);
  EXPECT_TRUE(tablesBack);
  const int binTables = TablesIn("BIN");
  // Nothing is subtracted here, unlike in the test of the missing table: no table was dropped, so
  // the count is the same before and after the run.
  const int firmTables = TablesIn("DANE.3");
  if (yes) {
    EXPECT_EQ(seen.result, QDialog::Rejected);
    EXPECT_EQ(user.texts().back(), U("Weryfikacja bazy danych przerwana"))
        << qPrintable(user.texts().join("\n"));
    EXPECT_TRUE(user.texts().filter(U("Weryfikacja zakończona")).isEmpty());
    // No such file in the firm's folder and fewer steps than BIN has tables: the run ended while
    // still in BIN and never came to the firm.
    EXPECT_FALSE(QFile::exists(db + "/DANE.3/VDANE.SQX"));
    EXPECT_LT(seen.files.size(), binTables);
  } else {
    EXPECT_EQ(seen.result, QDialog::Accepted);
    EXPECT_EQ(user.texts().back(), U("Weryfikacja zakończona")) << qPrintable(user.texts().join("\n"));
    EXPECT_TRUE(QFile::exists(db + "/DANE.3/VDANE.SQX"));
    EXPECT_EQ(seen.files.size(), binTables + firmTables) << qPrintable(seen.files.join("\n"));
  }
}

// The parameter becomes the end of the test's name: "Tak" for true, "Nie" for false.
INSTANTIATE_TEST_SUITE_P(Answers, BreakFromWindow, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "Tak" : "Nie"; });

TEST_F(VerifyFromMenu, TheCountersRebuildAloneRecountsWithoutBackupOrVerification) {
  QString droppedIndex;
  int adminGroup = 0, groupUsers = 0;
  {
    Database bin = Bin();
    // The index is dropped as a marker. A verification would put it back, so finding it still
    // missing afterwards shows that none took place.
    droppedIndex = FirstIndex(bin, "BANK.DB", false);
    bin.dropIndex("BANK.DB", droppedIndex);
    // Both counts are wrong on purpose: 99 in every group of rights, and 5 in a bank that nothing
    // refers to. The recount has to bring the bank to 0 and the group to its number of users.
    bin.exec("UPDATE \"RIGHTS.DB\" SET \"@UC\" = 99");
    bin.exec("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\", \"@UC\") VALUES ('Nikt', '99990001', 5)");
    adminGroup = bin.scalar("SELECT \"@IRights\" FROM \"USERS.DB\" WHERE \"@I\" = 1").toInt();
    groupUsers = bin.scalar("SELECT COUNT(*) FROM \"USERS.DB\" WHERE \"@IRights\" = ?", {adminGroup}).toInt();
  }
  // With no users in the group the expected count would be 0, and merely clearing the column would
  // pass for a recount.
  ASSERT_GT(groupUsers, 0);
  CloseFolderDatabases();

  ScriptedUser user;
  user.Answer(IdYes, U("Kontynuować?"));
  bool boxesForced = false;
  const Seen seen = RunVerify([&](TVerifyDbF &v) {
    ASSERT_TRUE(v.RebuildRIBox->isEnabled());
    v.RebuildRIBox->setChecked(true);
    v.VerifyDbBox->setChecked(false);
    // With the rebuild alone chosen, the window sets the folders itself and locks the three boxes:
    // common data and all firms on, the current firm off. The state is read before Start, while
    // the window still shows it.
    boxesForced = v.DaneOgolne->isChecked() && !v.DaneAktualnejFirmy->isChecked() &&
                  v.DaneWszystkichFirm->isChecked() && !v.DaneOgolne->isEnabled() &&
                  !v.DaneAktualnejFirmy->isEnabled() && !v.DaneWszystkichFirm->isEnabled();
    v.StartBtn->click();
  });
  CloseFolderDatabases();
  EXPECT_TRUE(boxesForced);
  EXPECT_EQ(seen.result, QDialog::Accepted);
  EXPECT_EQ(user.texts().back(), U("Weryfikacja zakończona")) << qPrintable(user.texts().join("\n"));

  Database bin = Bin();
  EXPECT_EQ(bin.scalar("SELECT \"@UC\" FROM \"RIGHTS.DB\" WHERE \"@I\" = ?", {adminGroup}).toInt(),
            groupUsers);
  EXPECT_EQ(bin.scalar("SELECT \"@UC\" FROM \"BANK.DB\" WHERE \"Nr banku\" = '99990001'").toInt(), 0);
  // Neither backed up nor verified.
  EXPECT_EQ(bin.tableDef("BANK.DB").findIndex(droppedIndex), nullptr);
  for (const char *f : {"BIN/VBIN.SQX", "DANE.1/VDANE.SQX", "DANE.2/VDANE.SQX", "DANE.3/VDANE.SQX"})
    EXPECT_FALSE(QFile::exists(db + "/" + f)) << f;
  // The first check shows that the rebuild did report its steps. Without it the second would pass
  // on an empty list.
  EXPECT_FALSE(seen.titles.isEmpty());
  EXPECT_FALSE(seen.titles.contains(VerifyTitle())) << qPrintable(seen.titles.join("\n"));
}

} // namespace
