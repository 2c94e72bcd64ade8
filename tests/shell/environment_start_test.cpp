// The environment services in the running program: every way into a database folder passes the
// central data module (its advice about a Polish letter in the name), the order of the indexes
// checked and repaired at start, an unsafe network mount and an unwritable database folder, the
// large-fonts advice, the help and manual commands through the desktop's viewer (and without one),
// and the footers.
#include "main_window_fixture.h"

#include "foundation/cond_messages.h"
#include "foundation/help.h"
#include "foundation/polish_text.h"
#include "foundation/shared_query.h"
#include "platform/polish_collation.h"
#include "shell/ui/database_folder_dialog.h"

#include <sqlite3.h>

#include <QAction>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace {

using namespace dz;
using namespace dz::test;

class RecordedCondWindow : public CondMessageWindow {
public:
  CondAnswer Show(int number, const QString &text, int) override {
    shown.push_back({number, text});
    return {1, false};
  }
  int Count(int number) const {
    int n = 0;
    for (const auto &s : shown)
      n += s.first == number;
    return n;
  }
  std::vector<std::pair<int, QString>> shown;
};

} // namespace

// What the desktop was asked to open.
class ViewerRequests : public QObject {
  Q_OBJECT
public:
  QList<QUrl> urls;
public slots:
  void open(const QUrl &url) { urls << url; }
};

namespace {

class EnvironmentStart : public MainWindowRun {
protected:
  RecordedCondWindow cond;
  void TearDown() override {
    SetBusyTimeoutMs(10000);
    MainWindowRun::TearDown();
  }
  // The main window answers conditional messages through the recorder and reads the given dpi.
  std::function<void(TPMainF &)> Made(int dpi = 96, std::function<void(TPMainF &)> more = {}) {
    return [this, dpi, more](TPMainF &w) {
      w.SetCondMessageWindow(&cond);
      w.ScreenDpi = [dpi] { return dpi; };
      if (more)
        more(w);
    };
  }
};

TEST_F(EnvironmentStart, EveryWayIntoADatabaseFolderGivesItsAdvice) {
  db = root.filePath("bazał");
  MakeDatabase();
  RememberDatabaseFolder();
  const QString other = root.filePath("drugał");
  CreateNewDatabase(other, SeedDir());
  const QString fresh = root.filePath("nował");
  ScriptedUser user;
  user.Answer(IdYes, "Program utworzy").Answer(IdYes, "Czy na pewno");
  modalAnswers.push_back([other](QWidget *w) {
    auto *dialog = qobject_cast<TBazaDanF *>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->Edit1->setText(other);
    dialog->accept();
  });
  modalAnswers.push_back([fresh](QWidget *w) {
    auto *dialog = qobject_cast<TfrmNewDBase *>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->DirectoryEdit->setText(fresh);
    dialog->accept();
  });
  int atStart = 0, afterChange = 0;
  QString changedTo;
  Run(
      {},
      [&] {
        atStart = cond.Count(2);
        PMainF->BazaDanychMenuItem->trigger();
        afterChange = cond.Count(2);
        changedTo = Vars().MainDir;
        PMainF->miNowaBaza->trigger();
      },
      Made());
  ASSERT_TRUE(firstIdle);
  // At start nobody is logged on yet, and a message kept per user is then not shown.
  EXPECT_EQ(atStart, 0);
  EXPECT_EQ(afterChange, 1);
  EXPECT_EQ(QDir(changedTo), QDir(other));
  ASSERT_EQ(cond.Count(2), 2);
  EXPECT_TRUE(cond.shown[0].second.contains(QDir::toNativeSeparators(other)));
  EXPECT_TRUE(cond.shown[1].second.contains(QDir::toNativeSeparators(fresh)));
  // Nothing says the database lies apart from the program, and the screen is at 96 dpi.
  EXPECT_EQ(cond.Count(5), 0);
  EXPECT_EQ(cond.Count(3), 0);
}

// Builds in the file an extra table whose index of names follows another order of the same name,
// with no order recorded.
int Reversed(void *, int la, const void *a, int lb, const void *b) {
  return -ComparePolish({static_cast<const char *>(a), size_t(la)},
                        {static_cast<const char *>(b), size_t(lb)}, false);
}
void IndexUnderAnotherOrder(const QString &folder, int identity) {
  sqlite3 *h = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(folder + "/" + Database::fileName()).constData(), &h), SQLITE_OK);
  sqlite3_create_collation(h, "PL_NOCASE", SQLITE_UTF8, nullptr, Reversed);
  const QByteArray sql =
      QStringLiteral("CREATE TABLE \"Proba\" (\"@I\" INTEGER PRIMARY KEY, \"Nazwa\" TEXT);"
                     "CREATE INDEX \"wg Nazwy\" ON \"Proba\" (\"Nazwa\" COLLATE PL_NOCASE);"
                     "INSERT INTO \"Proba\" (\"Nazwa\") VALUES ('Łódź'), ('lublin'), ('Ząbki'),"
                     " ('Żary'), ('Opole'), ('ćma'), ('Alwernia');"
                     "PRAGMA user_version=%1;")
          .arg(identity)
          .toUtf8();
  EXPECT_EQ(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
  sqlite3_close(h);
}

TEST_F(EnvironmentStart, IndexesOfAnotherOrderAreRebuiltAtTheFirstStartOnly) {
  MakeDatabase();
  RememberDatabaseFolder();
  IndexUnderAnotherOrder(db + "/BIN", 0);
  const QString file = QDir::toNativeSeparators(db + "/BIN/" + Database::fileName());
  {
    ScriptedUser user;
    Run(
        {}, [] {}, Made());
    ASSERT_TRUE(firstIdle);
    ASSERT_EQ(user.texts().size(), 1) << qPrintable(user.texts().join("\n"));
    EXPECT_TRUE(user.texts()[0].contains("porządek indeksów pliku " + file)) << qPrintable(user.texts()[0]);
  }
  {
    Database bin(db + "/BIN", false);
    EXPECT_EQ(bin.scalar("PRAGMA integrity_check").toString(), "ok");
    for (const char *name : {"łódź", "LUBLIN", "ząbki", "żary", "opole", "Ćma", "alwernia"})
      EXPECT_EQ(
          bin.scalar("SELECT COUNT(*) FROM \"Proba\" INDEXED BY \"wg Nazwy\" WHERE \"Nazwa\" = ? COLLATE "
                     "PL_NOCASE",
                     {QString::fromUtf8(name)})
              .toInt(),
          1)
          << name;
  }
  CloseFolderDatabases();
  ScriptedUser user;
  Run(
      {}, [] {}, Made());
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

TEST_F(EnvironmentStart, AFileThatCannotBeRebuiltEndsTheStartWithTheLanguageError) {
  MakeDatabase();
  RememberDatabaseFolder();
  Run(
      {}, [] {}, Made());
  ASSERT_TRUE(firstIdle);
  CloseFolderDatabases();
  // The firms' template, of another order, held by another copy past the waiting time.
  IndexUnderAnotherOrder(db + "/DB/BIN", 777);
  SetBusyTimeoutMs(50);
  Database other(db + "/DB/BIN", false);
  other.exec("BEGIN IMMEDIATE");
  ScriptedUser user;
  Run(
      {}, [] {}, Made());
  other.exec("ROLLBACK");
  EXPECT_FALSE(firstIdle);
  const QStringList texts = user.texts();
  ASSERT_EQ(texts.size(), 2) << qPrintable(texts.join("\n"));
  EXPECT_TRUE(texts[0].contains("porządek indeksów pliku")) << qPrintable(texts[0]);
  EXPECT_TRUE(texts[1].startsWith("Wykryto nieprawidłowe ustawienia języka w parametrach bazy danych."))
      << qPrintable(texts[1]);
  // Started with the check switched off, the program runs.
  ScriptedUser again;
  Run(
      {"/NO_BDECHECK"}, [] {}, Made());
  EXPECT_TRUE(firstIdle);
  EXPECT_TRUE(again.texts().isEmpty()) << qPrintable(again.texts().join("\n"));
}

TEST_F(EnvironmentStart, AnUnsafeNetworkMountIsNamedAndTheProgramGoesOn) {
  MakeDatabase();
  RememberDatabaseFolder();
  const QString mountPoint = root.path();
  ScriptedUser user;
  Run(
      {}, [] {}, Made(96, [mountPoint](TPMainF &w) {
        w.MountTable = [mountPoint] {
          return "/dev/sda1 / ext4 rw 0 0\n//serwer/dane " + mountPoint + " cifs rw,vers=3.0,nobrl 0 0\n";
        };
      }));
  EXPECT_TRUE(firstIdle);
  ASSERT_EQ(user.texts().size(), 1) << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(user.texts()[0].contains("punkt montowania " + mountPoint + ", opcja \"nobrl\""));
}

TEST_F(EnvironmentStart, LargeFontsAreAdvisedAgainst) {
  MakeDatabase();
  RememberDatabaseFolder();
  Run(
      {}, [] {}, Made(120));
  EXPECT_TRUE(firstIdle);
  ASSERT_EQ(cond.Count(3), 1);
  EXPECT_TRUE(cond.shown.back().second.startsWith("Program RIZUVODIZ pracuje najlepiej jeśli"));
}

TEST_F(EnvironmentStart, ADatabaseFolderNobodyMayWriteEndsTheStart) {
  MakeDatabase();
  RememberDatabaseFolder();
  QDir().mkpath(db + "/TEMP");
  CloseFolderDatabases();
  // A read-only mount of the folder: even the administrator cannot write there.
  if (QProcess::execute("mount", {"--bind", db, db}) != 0)
    GTEST_SKIP() << "no mounts here";
  struct Unmount {
    QString dir;
    ~Unmount() { QProcess::execute("umount", {dir}); }
  } unmount{db};
  if (QProcess::execute("mount", {"-o", "remount,ro,bind", db}) != 0)
    GTEST_SKIP() << "no read-only remount here";
  ScriptedUser user;
  // The folder check names the folder and its reason, then offers another folder: refused here.
  modalAnswers.push_back([](QWidget *w) {
    auto *dialog = qobject_cast<TBazaDanF *>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
  });
  Run(
      {}, [] {}, Made(96, [](TPMainF &w) { w.WriteTestPauseMs = 5; }));
  EXPECT_FALSE(firstIdle);
  ASSERT_FALSE(user.texts().isEmpty());
  EXPECT_TRUE(
      user.texts()[0].contains("Nie można zapisywać w katalogu bazy danych " + QDir::toNativeSeparators(db)))
      << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(user.texts()[0].contains("tylko do odczytu"));
}

TEST_F(EnvironmentStart, HelpAndManualsOpenInTheDesktopsViewer) {
  MakeDatabase();
  RememberDatabaseFolder();
  ViewerRequests viewer;
  QDesktopServices::setUrlHandler("file", &viewer, "open");
  const QString chm = QDir::toNativeSeparators(db + "/BIN/DEzozore.chm");
  const QString pdf = QDir::toNativeSeparators(db + "/BIN/DEzozore.pdf");
  ScriptedUser user;
  QStringList missing;
  QString footer0, footer2;
  Run(
      {},
      [&] {
        PMainF->miInstrukcja->trigger();
        PMainF->miInstrukcjaDoWydruku->trigger();
        missing = user.texts();
        for (const QString &f : {chm, pdf}) {
          QFile file(f);
          file.open(QIODevice::WriteOnly);
        }
        PMainF->miInstrukcja->trigger();
        PMainF->miInstrukcjaDoWydruku->trigger();
        // F1 of any window reaches the main window through the hook, and F1 of the main window too.
        EXPECT_TRUE(CallHelp(HelpContext, 140200));
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(PMainF, &f1);
        footer0 = PMainF->GetPrintFooter(0);
        footer2 = PMainF->GetPrintFooter(2);
      },
      Made());
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_TRUE(firstIdle);
  // Without a manual beside the program nor one in the database, help names the contents page.
  EXPECT_EQ(missing, (QStringList{"Brak pliku " + QDir::toNativeSeparators(db + "/BIN/pomoc/index.html"),
                                  "Brak pliku " + pdf}));
  ASSERT_EQ(viewer.urls.size(), 4);
  EXPECT_EQ(viewer.urls[0], QUrl::fromLocalFile(db + "/BIN/DEzozore.chm"));
  EXPECT_EQ(viewer.urls[1], QUrl::fromLocalFile(db + "/BIN/DEzozore.pdf"));
  EXPECT_EQ(viewer.urls[2], viewer.urls[0]);
  EXPECT_EQ(viewer.urls[3], viewer.urls[0]);
  EXPECT_TRUE(footer0.startsWith("Druk: RIzuvodiz 4.01, ")) << qPrintable(footer0);
  EXPECT_TRUE(
      QRegularExpression("^Data: \\d\\d-\\d\\d-\\d{4} Czas: \\d\\d:\\d\\d:\\d\\d$").match(footer2).hasMatch())
      << qPrintable(footer2);
  // Without a main window nobody opens the help.
  EXPECT_FALSE(CallHelp(HelpContext, 140200));
}

// The manual beside the program goes into the database's BIN at the opening; F1 of a window opens
// its page at its place (through a page of the work folder that names the whole address), the
// menu the contents, and a manual the update brought still opens in place of the pages.
TEST_F(EnvironmentStart, HelpOpensTheManualsPageOfTheWindow) {
  qputenv("DZ_HELP_DIR", QByteArray(DZ_SOURCE_DIR) + "/data/help");
  MakeDatabase();
  RememberDatabaseFolder();
  ViewerRequests viewer;
  QDesktopServices::setUrlHandler("file", &viewer, "open");
  QStringList opened; // each address, or the address a work-folder page sends on to
  auto follow = [&] {
    const QUrl url = viewer.urls.value(viewer.urls.size() - 1);
    QFile f(url.toLocalFile());
    const QString text = f.fileName().endsWith("pomoc.htm") && f.open(QIODevice::ReadOnly)
                             ? QString::fromUtf8(f.readAll())
                             : QString();
    const QRegularExpressionMatch m = QRegularExpression("url=([^\"]+)\"").match(text);
    opened << (m.hasMatch() ? m.captured(1) : url.toString());
  };
  ScriptedUser user;
  QStringList installed;
  Run(
      {},
      [&] {
        installed = QDir(db + "/BIN/pomoc").entryList({"*.html"}, QDir::Files);
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(PMainF, &f1);
        follow();
        PMainF->miInstrukcja->trigger();
        follow();
        PMainF->miSzybkiStartClick();
        follow();
        for (int context : {50000, 50300, 50500, 140100, 140200}) {
          EXPECT_TRUE(CallHelp(HelpContext, context));
          follow();
        }
        QFile chm(db + "/BIN/DEzozore.chm");
        chm.open(QIODevice::WriteOnly);
        chm.close();
        CallHelp(HelpContext, 50500);
        follow();
      },
      Made());
  QDesktopServices::unsetUrlHandler("file");
  qunsetenv("DZ_HELP_DIR");
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(installed.contains("index.html") && installed.contains("przelewy.html"))
      << qPrintable(installed.join(' '));
  const QString pages = QUrl::fromLocalFile(db + "/BIN/pomoc/").toString();
  EXPECT_EQ(opened,
            (QStringList{pages + "okno_glowne.html#okno", pages + "index.html", pages + "szybki_start.html",
                         pages + "przelewy.html#lista", pages + "przelewy.html#zus",
                         pages + "eksport.html#eksport", pages + "archiwizacja.html#archiwizacja",
                         pages + "index.html", QUrl::fromLocalFile(db + "/BIN/DEzozore.chm").toString()}));
}

// Nothing on this screen can show a page (no desktop opener): F1 and the manual commands say so,
// naming the file, and do not claim the existing file cannot be read.
TEST_F(EnvironmentStart, HelpWithoutAViewerSaysThePageCannotBeShown) {
  qputenv("DZ_HELP_DIR", QByteArray(DZ_SOURCE_DIR) + "/data/help");
  MakeDatabase();
  RememberDatabaseFolder();
  ScriptedUser user;
  Run(
      {},
      [&] {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(PMainF, &f1);
        QFile pdf(db + "/BIN/DEzozore.pdf");
        pdf.open(QIODevice::WriteOnly);
        pdf.close();
        PMainF->miInstrukcjaDoWydruku->trigger();
      },
      Made());
  qunsetenv("DZ_HELP_DIR");
  ASSERT_TRUE(firstIdle);
  const QString page = QDir::toNativeSeparators(db + "/BIN/pomoc/okno_glowne.html");
  const QString pdf = QDir::toNativeSeparators(db + "/BIN/DEzozore.pdf");
  const QString cause = ": brak programu do jego przeglądania lub program ten nie dał się uruchomić.";
  EXPECT_EQ(user.texts().join("\n"),
            (QStringList{"Nie można wyświetlić pliku " + page + " zawierającego instrukcję obsługi" + cause,
                         "Nie można wyświetlić pliku " + pdf + " zawierającego instrukcję obsługi do wydrukowania" +
                             cause})
                .join("\n"));
}

TEST_F(EnvironmentStart, SharedServicesOfTheMainWindow) {
  MakeDatabase();
  RememberDatabaseFolder();
  ScriptedUser user;
  int made = 0;
  bool enabled = false, shown = false, ticked = false;
  QVariant firstId;
  QString sqlAfterClose = "x";
  Run(
      {},
      [&] {
        enabled = PMainF->miZestawieniaSQL->isEnabled();
        // In place of the program's own window, one that counts how often it is made.
        TMainF::ZestSqlFactory = [&made](QWidget *) -> QWidget * {
          ++made;
          auto *w = new QWidget;
          w->setAttribute(Qt::WA_DeleteOnClose);
          return w;
        };
        PMainF->miZestawieniaSQL->trigger();
        PMainF->miZestawieniaSQL->trigger();
        shown = PMainF->frmZestSQL != nullptr && PMainF->frmZestSQL->isVisible();
        if (PMainF->frmZestSQL)
          PMainF->frmZestSQL->close();
        // The print settings erase the sections and let the main window read its choices again.
        PMainF->settings().WriteProgramString("Ksiegowanie", "Wspolpraca z", "GKSEw");
        PMainF->ReloadProgramChoices(false);
        ticked = PMainF->GKSEw->isChecked() && !PMainF->GKS->isChecked();
        // The shared query reads identifiers and forgets its text when closed.
        SharedQuery &q = PMainF->Query();
        q.SetFolder(Vars().MainDir + "/BIN");
        q.SetSql("SELECT U.\"@I\" FROM \"USERS.DB\" U ORDER BY U.\"@I\"");
        q.Open();
        firstId = q.Value("@I");
        q.Close();
        sqlAfterClose = q.Sql();
      },
      Made());
  TMainF::ZestSqlFactory = nullptr;
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(ticked);
  EXPECT_EQ(firstId.toInt(), 1);
  EXPECT_TRUE(sqlAfterClose.isEmpty());
}

} // namespace

#include "environment_start_test.moc"
