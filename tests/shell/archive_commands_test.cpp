// The archiving from the real program's menu, started offscreen as user 1 on a database of three
// firms: "&Archiwizacja" opens the SPX window with today's mark, "Archiwizuj" writes the archive,
// and the live firm rows and program.ini carry the stamps.
#include "program_environment.h"

#include "foundation/ini_file.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/ui/new_archiv_window.h"
#include "platform/db_database.h"
#include "platform/zip_archive.h"
#include "shell/database_root.h"
#include "shell/ui/program_entry.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include "support/patience.h"

namespace {

using namespace dz;

// A new database for the test, grown to three firms only once the program is running. Each firm
// needs a row in FIRM.DB and a folder DANE.n with the same number.
class ArchiveFromMenu : public test::ProgramEnvironment {
protected:
  void SetUp() override {
    ProgramEnvironment::SetUp();
    CreateNewDatabase(db, SeedDir());
    CloseFolderDatabases();
  }
  // Two more firms, added once the program runs on its first (so that the start chooses none).
  void AddFirms() {
    Database bin(db + "/BIN", false);
    // This comes before the inserts: it has no WHERE and would rename Beta and Gamma too.
    bin.exec("UPDATE \"FIRM.DB\" SET \"Nazwa\" = 'Alfa'");
    // The number is given for "@I" and used again in the folder name: 2 is Beta in DANE.2, 3 is
    // Gamma in DANE.3.
    for (int i = 2; i <= 3; ++i) {
      bin.exec("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\") VALUES (?, ?)", {i, i == 2 ? "Beta" : "Gamma"});
      QDir().mkpath(db + "/DANE." + QString::number(i));
      Database firm(db + "/DANE." + QString::number(i), true);
      // One small table gives the folder a database for the archive to take.
      firm.exec("CREATE TABLE \"DANE.DB\" (a TEXT)");
    }
  }
  // Returns the program's exit code. The action runs 20 ms after the first idle and has to close
  // PMainF for the run to end.
  int Run(std::function<void()> atFirstIdle) {
    QTimer guard;
    FailIfRunHangs(guard);
    return RunProgram({"/DB:" + db}, InstancesWatching([atFirstIdle] {
                        QTimer::singleShot(20, PMainF, [atFirstIdle] { atFirstIdle(); });
                      }));
  }
};

TEST_F(ArchiveFromMenu, ArchiwizacjaWritesTheSpxOfEveryFirmAndStamps) {
  ScriptedUser user;
  QDir().mkpath(root.filePath("arch"));
  // Brackets are no format letters and stay as they are, so 20 May gives "[05-20]".
  const QString mark = QDate::currentDate().toString("[MM-dd]");
  QString shownName;
  bool enabled = false;
  test::ModalScript script;
  script.Then("dz::TfrmNewArchiv", [&](QWidget *w) {
    auto *window = static_cast<TfrmNewArchiv *>(w);
    shownName = window->FilenameEdit->text();
    // The name is entered without the mark. The window is expected to put it before the extension:
    // Kopia.spx becomes Kopia[05-20].spx on that day.
    window->FilenameEdit->setText(root.filePath("arch/Kopia.spx"));
    window->OKBtn->click();
  });
  EXPECT_EQ(Run([&] {
              AddFirms();
              enabled = PMainF->miNowaArchiwizacja->isEnabled();
              PMainF->miNowaArchiwizacja->trigger();
              PMainF->close();
            }),
            0);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(shownName.contains(mark)) << shownName.toStdString();
  EXPECT_EQ(user.texts(), QStringList{"OK. Archiwizacja zakończona pomyślnie"});

  const QString spx = root.filePath("arch/Kopia" + mark + ".spx");
  // Stops the test here, as the reads below need the file.
  ASSERT_TRUE(QFileInfo::exists(spx));
  QStringList names;
  for (const ZipEntry &e : ReadZipDirectory(spx, -1, {}))
    names << e.name;
  // The comparison covers the order of the entries too: the information, the general data, then
  // the firms by number.
  EXPECT_EQ(names, (QStringList{"ainfo.bak", "bin.bak", "dane1.bak", "dane2.bak", "dane3.bak"}));
  SqxArchiver sqx;
  sqx.ExtractArchive(spx, root.filePath("spx"), false, "*.*");
  // The .bak entries are archives themselves, so bin.bak is extracted a second time to reach its
  // tables.
  sqx.ExtractArchive(root.filePath("spx/bin.bak"), root.filePath("bin"), false, "*.*");
  // The inner archives' directories are read without extracting them. Lock files and ".who" files
  // of the running program must not be in the copy.
  for (const char *part : {"bin.bak", "dane1.bak", "dane2.bak"})
    for (const ZipEntry &e : ReadZipDirectory(root.filePath(QStringLiteral("spx/") + part), -1, {}))
      EXPECT_FALSE(e.name.contains(".lck", Qt::CaseInsensitive) || e.name.contains(".lock") ||
                   e.name.endsWith(".who"))
          << e.name.toStdString();
  // Two of the firms were added during the run, so a count of 3 shows that the archive holds the
  // data as they stood when it was written.
  EXPECT_EQ(Database(root.filePath("bin"), false).scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(), 3);

  Database bin(db + "/BIN", false);
  // One archive stamps the rows of all three firms, not only the firm that is open.
  EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"FIRM.DB\" WHERE \"LastArchiveDate\" = ?",
                       {QDate::currentDate().toString("yyyy-MM-dd")})
                .toInt(),
            3);
  // Only the start is compared, because the value may go on after the date. The day comes first
  // here, unlike the ISO date in the firm table.
  EXPECT_TRUE(IniFile(db + "/BIN/program.ini")
                  .ReadString("Ogólne", "Ostatnia archiwizacja BIN", "")
                  .startsWith(QDate::currentDate().toString("dd-MM-yyyy")));
}

} // namespace
