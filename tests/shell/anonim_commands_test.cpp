// The encoding from the real program's menu, started offscreen as user 1: "&Kodowanie danych"
// shows its window with the paragraph of what stays readable, "&Start" writes the SPA, the live
// data stay as they were and the users go out without their password verifiers. "&Dekodowanie
// danych" of those archives, after its warning, brings every text back.
#include "program_environment.h"

#include "foundation/archive_zpk.h"
#include "foundation/progvars.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/ui/anonim_window.h"
#include "platform/db_database.h"
#include "shell/database_root.h"
#include "shell/ui/program_entry.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include "support/patience.h"

namespace {

using namespace dz;

// A new seeded database for the test, with helpers that snapshot the live data before and after.
// Dump and Users turn tables into texts that can be compared once the program has ended, and
// Unpacked opens a written archive down to its plain tables.
class AnonimFromMenu : public test::ProgramEnvironment {
protected:
  void SetUp() override {
    ProgramEnvironment::SetUp();
    CreateNewDatabase(db, SeedDir());
    // Folder databases opened while the database was created are closed here, before BIN is opened
    // directly below and the program starts on the same folder.
    CloseFolderDatabases();
    Database bin(db + "/BIN", false);
    // There is no WHERE, so the whole user table gets this name. A later count of zero for 'Marek'
    // then means that no row kept it.
    bin.exec("UPDATE \"USERS.DB\" SET \"Imie\" = 'Marek', \"Nazwisko\" = 'Zając'");
  }
  // Runs the program in this process and returns its exit code. The action has to close PMainF
  // itself, otherwise the run ends only through the guard, which is armed before the start and
  // outlives the call.
  int Run(std::function<void()> atFirstIdle) {
    QTimer guard;
    FailIfRunHangs(guard);
    return RunProgram({"/DB:" + db}, InstancesWatching([atFirstIdle] {
                        // PMainF is the timer's context object, so Qt drops the call if the window
                        // is destroyed within the 20 ms.
                        QTimer::singleShot(20, PMainF, [atFirstIdle] { atFirstIdle(); });
                      }));
  }
  // Maps a table name to its rows, with the cells joined by '|'. A NULL and an empty text look the
  // same: the row 1, NULL, 'A' gives "1||A". A table without rows gets no entry, so reading one
  // with at() throws.
  static std::map<QString, QStringList> Dump(const QString &folder) {
    std::map<QString, QStringList> out;
    Database d(folder, false);
    for (const QString &table : d.tableNames()) {
      // SQL promises no row order without ORDER BY. Sorting by rowid keeps two dumps of unchanged
      // data equal.
      Statement s = d.prepare("SELECT * FROM " + QuoteIdentifier(table) + " ORDER BY rowid");
      while (s.step()) {
        QStringList row;
        for (int c = 0; c < s.columnCount(); ++c)
          row << s.column(c).toString();
        // The entry comes into being with the first row, which is why empty tables are absent from
        // the map.
        out[table] << row.join('|');
      }
    }
    return out;
  }
  // The users' secrets and names, by "@I".
  QStringList Users() {
    QStringList out;
    // ORDER BY 1 sorts by the first selected column, "@I". The two name columns stand side by
    // side, so a row ends in "Marek|Zając", the text the decoding test looks for.
    Statement s =
        Bin().prepare("SELECT \"@I\", \"Haslo\", \"Imie\", \"Nazwisko\" FROM \"USERS.DB\" ORDER BY 1");
    while (s.step())
      out << QStringList{s.column(0).toString(), s.column(1).toString(), s.column(2).toString(),
                         s.column(3).toString()}
                 .join('|');
    return out;
  }
  // Two layers are undone: the SPA is extracted into the given folder, then the APK found inside
  // it is unpacked into "dane" below. The returned folder can be opened as a Database. Use a
  // different folder for each archive, as with "f" and "g", so that their files do not mix.
  QString Unpacked(const QString &spa, const QString &apk, const QString &into) {
    SqxArchiver().ExtractArchive(spa, root.filePath(into), false, "*");
    // The unpacking takes a counter by name, so a variable is needed, but its final value is not
    // used.
    int64_t counter = 0;
    UnpackArchive(root.filePath(into + "/" + apk), root.filePath(into + "/dane"), nullptr, counter);
    return root.filePath(into + "/dane");
  }
};

// The two script steps answer the encoding windows in the order in which the menu actions open
// them, the firm's first. The snapshots are taken inside the run and compared after it, when the
// program has let go of the data.
TEST_F(AnonimFromMenu, KodowanieWritesTheSpaOfTheFirmAndOfTheGeneralDataLeavingTheLiveDataAsTheyWere) {
  ScriptedUser user;
  QDir().mkpath(root.filePath("arch"));
  std::map<QString, QStringList> firmBefore;
  QString firmDir;
  std::map<QString, QStringList> binBefore;
  QString memo, caption, proposed;
  test::ModalScript script;
  script.Then("dz::T_AnonimF", [&](QWidget *w) {
    auto *window = static_cast<TAnonimF *>(w);
    // The texts are copied while the window is open, because the checks run only after the program
    // has ended.
    memo = window->Memo1->toPlainText();
    caption = window->windowTitle();
    // This has to be read before the next line overwrites the proposed name.
    proposed = window->FilenameEdit->text();
    // The name is given without an extension, yet the archive is opened below as arch/firma.spa,
    // so the window has to add ".spa".
    window->FilenameEdit->setText(root.filePath("arch/firma"));
    window->Button1->click();
  });
  script.Then("dz::T_AnonimF", [&](QWidget *w) {
    auto *window = static_cast<TAnonimF *>(w);
    // Here the extension is typed, and the file is still expected as ogolne.spa, without a second
    // ".spa".
    window->FilenameEdit->setText(root.filePath("arch/ogolne.spa"));
    window->Button1->click();
  });
  EXPECT_EQ(Run([&] {
              // FirmDir is taken while the program runs with its firm open, and kept for the
              // checks after the end.
              firmDir = Vars().FirmDir;
              {
                // The inner braces end this connection before the dump and the encoding open the
                // same folder.
                Database firm(firmDir, false);
                // Both rows have the same recipient. Row 1 is of "Rodzaj" 0 with the title
                // "Faktura 1", row 2 of "Rodzaj" 1 with "PIT-4 2026". The pair shows that equal
                // names get equal replacements and that the second title is kept.
                for (int i = 1; i <= 2; ++i)
                  firm.exec("INSERT INTO \"NPrzelew.DB\" (\"Nazwa odbiorcy 1\", \"Tytułem 1\", \"Rodzaj\") "
                            "VALUES (?, ?, ?)",
                            {"Jan Kowalski", i == 1 ? "Faktura 1" : "PIT-4 2026", i == 1 ? 0 : 1});
              }
              // Taken after the inserts and before the encoding, so a later difference can only
              // come from the run that follows.
              firmBefore = Dump(firmDir);
              binBefore = Dump(db + "/BIN");
              // trigger() calls the connected code directly, and the script answers the window
              // meanwhile, so the general data's window opens after the firm's is done.
              PMainF->miKodowanieFirma->trigger();
              PMainF->miKodowanieOgolne->trigger();
              PMainF->close();
            }),
            0);
  EXPECT_EQ(user.texts(),
            (QStringList{"OK. Kodowanie zakończone pomyślnie", "OK. Kodowanie zakończone pomyślnie"}));
  EXPECT_EQ(caption, "KODOWANIE DANYCH FIRMY");
  EXPECT_TRUE(proposed.endsWith("Dane1.spa")) << proposed.toStdString();
  EXPECT_TRUE(memo.startsWith("Kodowanie danych wykonuje się wyłącznie w celach serwisowych."));
  EXPECT_TRUE(
      memo.endsWith("Kodowanie nie zmienia: w przelewach numerów rachunków i banków, danych zleceniodawcy "
                    "i płatnika oraz pierwszej linii tytułu przelewów podatkowych; danych firmy poza "
                    "imionami i nazwiskami osób reprezentujących; danych banków i urzędów skarbowych; "
                    "nazw logowania użytkowników."));
  EXPECT_EQ(Dump(firmDir), firmBefore);
  auto binAfter = Dump(db + "/BIN");
  binAfter.erase("USERS.DB"); // the session marks of the logon
  auto binExpected = binBefore;
  // The table is taken out of both maps, since comparing maps compares their keys as well.
  binExpected.erase("USERS.DB");
  EXPECT_EQ(binAfter, binExpected);

  const QString firm = Unpacked(root.filePath("arch/firma.spa"), "Dane1.apk", "f");
  Database f(firm, false);
  const QString one =
      f.scalar("SELECT \"Nazwa odbiorcy 1\" FROM \"NPrzelew.DB\" WHERE \"Rodzaj\" = 0").toString();
  // The name must have changed; what it became is not fixed, so only the inequality is checked.
  EXPECT_NE(one, "Jan Kowalski");
  // The same name in two rows has to get the same replacement, so that rows which belonged
  // together still do.
  EXPECT_EQ(one,
            f.scalar("SELECT \"Nazwa odbiorcy 1\" FROM \"NPrzelew.DB\" WHERE \"Rodzaj\" = 1").toString());
  // The first title line of the tax transfer goes out unchanged, as the window's paragraph says.
  EXPECT_EQ(f.scalar("SELECT \"Tytułem 1\" FROM \"NPrzelew.DB\" WHERE \"Rodzaj\" = 1").toString(),
            "PIT-4 2026");

  const QString general = Unpacked(root.filePath("arch/ogolne.spa"), "Bin.apk", "g");
  Database g(general, false);
  // The verifiers must be NULL in the archive; an empty text would still be counted here.
  EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM \"USERS.DB\" WHERE \"Haslo\" IS NOT NULL").toInt(), 0);
  // OR makes one surviving half of the name enough to fail.
  EXPECT_EQ(g.scalar("SELECT COUNT(*) FROM \"USERS.DB\" WHERE \"Imie\" = 'Marek' OR \"Nazwisko\" = 'Zając'")
                .toInt(),
            0);
}

// The archive chosen in the decoding's open dialog.
std::function<void(QWidget *)> Choose(const QString &file) {
  // The file name is captured by value, because the returned function runs later, when the dialog
  // opens.
  return [file](QWidget *w) {
    auto *dialog = static_cast<QFileDialog *>(w);
    // Typed into the name field, which has the focus (selectFile leaves a focused field alone).
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // "fileNameEdit" is the object name in Qt's own file dialog; a native dialog has no such
    // child. ASSERT_NE returns from this function only, which it can do because the function
    // returns void.
    ASSERT_NE(name, nullptr);
    name->setText(file);
    // QFileDialog's accept is protected while QDialog's is public. The call is virtual, so the
    // file dialog's own accept still runs.
    static_cast<QDialog *>(dialog)->accept(); // as its "Open" button
  };
}

// Both encodings write into arch/ of the root; the two open dialogs that follow choose the firm's
// SPA, then the general data's (the first dialog's title kept).
void EncodeThenChooseBoth(test::ModalScript &script, const QTemporaryDir &root, QString &firstTitle) {
  // Queues the first two of four steps. The file pointer is copied and refers to a string literal,
  // but root is held by reference and must outlive the run, like firstTitle below.
  for (const char *file : {"arch/firma.spa", "arch/ogolne.spa"})
    script.Then("dz::T_AnonimF", [&root, file](QWidget *w) {
      auto *window = static_cast<TAnonimF *>(w);
      window->FilenameEdit->setText(root.filePath(file));
      window->Button1->click();
    });
  script.Then("QFileDialog", [&root, &firstTitle](QWidget *w) {
    firstTitle = w->windowTitle();
    // Choose only builds the function, so the second pair of brackets calls it at once on this
    // dialog, after its title was stored.
    Choose(root.filePath("arch/firma.spa"))(w);
  });
  script.Then("QFileDialog", Choose(root.filePath("arch/ogolne.spa")));
}

// The firm's data are compared in full with their state before the encoding, the general data by
// users and by FIRM.DB. A row added after the encoding shows that decoding replaces the current
// data and does not merge into them.
TEST_F(AnonimFromMenu, DekodowanieOfTheEncodedArchivesBringsEveryTextBack) {
  ScriptedUser user;
  QDir().mkpath(root.filePath("arch"));
  const QString warning = "Zdekodowanie danych jest możliwe tylko w powiązaniu z pełnymi danymi.";
  // Two questions are answered for each archive: the warning, then the one that names the data.
  // The firm's pair comes first because its decoding is triggered first. These are the four
  // questions counted at the end.
  user.Answer(IdYes, warning).Answer(IdYes, "Dane z firmy: ");
  user.Answer(IdYes, warning).Answer(IdYes, "Dane ogólne (");
  test::ModalScript script;
  QString title;
  EncodeThenChooseBoth(script, root, title);
  QString firmDir;
  std::map<QString, QStringList> firmBefore, generalBefore;
  QStringList users;
  bool enabled = false;
  EXPECT_EQ(Run([&] {
              firmDir = Vars().FirmDir;
              {
                Database firm(firmDir, false);
                firm.exec("INSERT INTO \"NPrzelew.DB\" (\"Nazwa odbiorcy 1\", \"Tytułem 1\", \"Rodzaj\") "
                          "VALUES ('Jan Kowalski', 'Faktura 1', 0)");
              }
              // Taken before the late row is added, so equality at the end means both that the
              // texts are back and that the row is gone.
              firmBefore = Dump(firmDir);
              // The representative has to be entered before the encoding, otherwise the archive
              // would not hold him.
              Bin().exec(
                  "UPDATE \"FIRM.DB\" SET \"Imię os. reprez.\" = 'Adam', \"Nazwisko os. reprez.\" = 'Ząbek'");
              PMainF->miKodowanieFirma->trigger();
              PMainF->miKodowanieOgolne->trigger();
              // Taken after both encodings and before the first decoding. Only FIRM.DB of this
              // snapshot is compared later.
              generalBefore = Dump(db + "/BIN");
              users = Users();
              // Added after the encoding: the decoded data do not have it.
              Database(firmDir, false)
                  .exec("INSERT INTO \"NPrzelew.DB\" (\"Nazwa odbiorcy 1\") VALUES ('Dopisany później')");
              enabled = PMainF->miDekodowanieFirma->isEnabled() && PMainF->miDekodowanieOgolne->isEnabled();
              PMainF->miDekodowanieFirma->trigger();
              PMainF->miDekodowanieOgolne->trigger();
              PMainF->close();
            }),
            0);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(title, "DEKODOWANIE DANYCH FIRMY: Wybierz plik zakodowanego archiwum");
  // Every question before the decoded data replace the current ones has No as its default answer.
  int questions = 0;
  for (const ScriptedMessages::Shown &shown : user.shown()) {
    if (shown.request.kind != MsgKind::Confirm)
      continue;
    ++questions;
    // The index is converted to an unsigned type and read with at(), so a negative one throws and
    // does not read outside the buttons.
    const ButtonSet set = ButtonsOf(shown.request);
    EXPECT_EQ(set.ids.at(size_t(set.defaultIndex)), IdNo) << shown.request.text.toStdString();
  }
  EXPECT_EQ(questions, 4);
  // QStringList::count compares whole entries, so the message must appear exactly so, once for
  // each archive.
  EXPECT_EQ(user.texts().count("OK. Dekodowanie zakończone pomyślnie"), 2)
      << user.texts().join("\n").toStdString();
  EXPECT_EQ(Dump(firmDir), firmBefore);
  // The users' passwords and names are back.
  EXPECT_EQ(Users(), users);
  // Guards the comparison above, which would also hold if both lists had lost the names.
  EXPECT_TRUE(users.join(' ').contains("Marek|Zając"));
  // The firm's representatives as well (the reopening fills other tables from the seed data, as
  // any first opening does).
  const auto general = Dump(db + "/BIN");
  // at() throws if FIRM.DB has no rows, since Dump leaves such tables out.
  EXPECT_EQ(general.at("FIRM.DB"), generalBefore.at("FIRM.DB"));
  EXPECT_TRUE(general.at("FIRM.DB").join(' ').contains("Ząbek"));
}

// The same archives are restored by the other pair of menu commands. The rows must come back, but
// with the replaced texts and without passwords.
TEST_F(AnonimFromMenu, AnEncodedArchiveRestoredWithoutDecodingBringsTheRandomTextsAndNoPasswords) {
  ScriptedUser user;
  QDir().mkpath(root.filePath("arch"));
  const QString loss = "Zakodowane archiwum jest pozbawione niektórych danych.";
  // The warning differs from the decoding's, but there are again two questions for each archive,
  // the firm's first.
  user.Answer(IdYes, loss).Answer(IdYes, "Dane z firmy: ");
  user.Answer(IdYes, loss).Answer(IdYes, "DANE OGÓLNE (");
  test::ModalScript script;
  QString title;
  EncodeThenChooseBoth(script, root, title);
  QString firmDir;
  bool enabled = false;
  EXPECT_EQ(Run([&] {
              firmDir = Vars().FirmDir;
              Database(firmDir, false)
                  .exec("INSERT INTO \"NPrzelew.DB\" (\"Nazwa odbiorcy 1\", \"Tytułem 1\", \"Rodzaj\") "
                        "VALUES ('Jan Kowalski', 'Faktura 1', 0)");
              // The whole user table gets a verifier before the encoding, so finding none after
              // the restoring is a result and not the seed data's state.
              Bin().exec("UPDATE \"USERS.DB\" SET \"Haslo\" = 'weryfikator'");
              PMainF->miKodowanieFirma->trigger();
              PMainF->miKodowanieOgolne->trigger();
              enabled =
                  PMainF->miBezDekodowaniaFirma->isEnabled() && PMainF->miBezDekodowaniaOgolne->isEnabled();
              PMainF->miBezDekodowaniaFirma->trigger();
              PMainF->miBezDekodowaniaOgolne->trigger();
              PMainF->close();
            }),
            0);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(title, "ODTWARZANIE DANYCH FIRMY: Wybierz plik zakodowanego archiwum");
  Database firm(firmDir, false);
  // The transfer itself is restored. Together with the next check this says that one row exists
  // and that its recipient is no longer the one entered.
  EXPECT_EQ(firm.scalar("SELECT COUNT(*) FROM \"NPrzelew.DB\"").toInt(), 1);
  EXPECT_EQ(
      firm.scalar("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Nazwa odbiorcy 1\" = 'Jan Kowalski'").toInt(),
      0);
  Database bin(db + "/BIN", false);
  // Without users the two zero counts below would hold for an empty table.
  EXPECT_GT(bin.scalar("SELECT COUNT(*) FROM \"USERS.DB\"").toInt(), 0);
  // NULL and an empty text both count as no password here, while the check inside the archive
  // accepts only NULL.
  EXPECT_EQ(
      bin.scalar("SELECT COUNT(*) FROM \"USERS.DB\" WHERE \"Haslo\" IS NOT NULL AND \"Haslo\" <> ''").toInt(),
      0);
  EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"USERS.DB\" WHERE \"Imie\" = 'Marek'").toInt(), 0)
      << Users().join("\n").toStdString() << "\n"
      << user.texts().join("\n").toStdString();
}

} // namespace
