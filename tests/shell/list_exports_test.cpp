// The exports of the registers in the running program: the contractors' "Plik tekstowy" of both
// kinds against their reviewed files and the settings it keeps, "Format DBF" (Ctrl+F6) read back by
// python3-dbfread after a refused folder, "Format HTML" styled and plain read by python3-html5lib,
// and "Multicash PKO SA" of the banks and the contractors windows.
#include "main_window_fixture.h"

#include "data/kdm.h"
#include "foundation/codepage.h"
#include "foundation/polish_text.h"
#include "lists/ui/list_print_hooks.h"
#include "registers/ui/bank_window.h"
#include "registers/ui/contractor_window.h"
#include "reports/ui/export_dialogs.h"
#include "support/read_only_folder.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include "support/patience.h"

namespace {

using namespace dz;
using namespace dz::test;

// Drives the export dialogs of the contractors and banks windows inside the running program and
// checks the files they write. A test first queues one action per expected modal window, in order
// of appearance, then passes Run a scenario that adds contractors, opens the window and triggers
// the menu items. The queued actions fill in the dialogs and copy what they show into locals of
// the test, which are checked once the program has ended. Files are compared as bytes, as decoded
// text, or through Python readers independent of the program.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// A file that can't be opened reads as empty, so a test that must know something was written also
// checks the content or that it isn't empty.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The argument reaches the script as sys.argv[1]. A failing script fails the test with its stderr,
// and the output is trimmed, so expected texts carry no final newline.
QString Python(const QString &script, const QString &arg) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, arg});
  EXPECT_TRUE(p.waitForFinished(dz::test::kPatienceMs));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The dialog of the class, or a failure and the window closed.
template <class Dialog> Dialog *As(QWidget *w) {
  auto *d = qobject_cast<Dialog *>(w);
  if (d == nullptr) {
    ADD_FAILURE() << Dialog::staticMetaObject.className() << " was expected, not "
                  << w->metaObject()->className();
    w->close();
  }
  return d;
}

class ListExports : public MainWindowRun {
protected:
  // The base set-up comes first because the database and the remembered folder are made below its
  // root. Remembering the folder lets the tests call Run with no arguments. The eksport folder is
  // made here for the files the tests name through Target.
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    QDir().mkpath(root.filePath("eksport"));
  }
  QString Target(const char *name) const { return root.filePath(QStringLiteral("eksport/") + U(name)); }
  // Goes through the main window's button as a user would, then asks for the window registered
  // under that kind. The result is null when there is no window or it has another class, so
  // callers assert it before use.
  static TPrzKontrF *OpenContractors() {
    PMainF->KontrahenciBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Kontrahenci);
    return list ? qobject_cast<TPrzKontrF *>(list->Widget()) : nullptr;
  }
  // The grid's columns of the exports; its menu opened and closed once, so that its items are
  // enabled as a user finds them.
  static void PrepareGrid(TPrzKontrF *w) {
    w->SetGridColumns({{U("Skrot"), U("Skrót")},
                       {U("Dane"), U("Dane")},
                       {U("BankKonto"), U("Rachunek")},
                       {U("BankNazwa"), U("Bank")}});
    emit w->LGrid->customContextMenuRequested(QPoint(5, 5));
    w->GridPopupMenu->hide();
  }
  // Three contractors: Polish letters, quotes inside a name, memo lines, a bank account.
  static void AddContractors() {
    ZTable &t = KDM->KontrT;
    t.EnsureOpen();
    // The flag is saved, cleared for the posts below and put back at the end, so the shared KDM
    // table leaves here as it came.
    const bool confirm = t.BeforePostConfirmation;
    t.BeforePostConfirmation = false;
    struct C {
      const char *skrot, *dane, *konto;
    };
    const C rows[] = {{"ALFA", "Firma \"Alfa\" Sp. z o.o.\r\nul. Długa 1\r\n00-001 Warszawa", ""},
                      {"ŻÓŁW", "Żółw i Syn\r\nul. Krótka 2\r\n30-002 Kraków", "61109010140000071219812874"},
                      {"GĘŚ", "Gęś Łódź", ""}};
    for (const C &c : rows) {
      t.insert();
      t.fieldByName("Skrot").setString(U(c.skrot));
      t.fieldByName("Dane").setString(U(c.dane));
      // An account is set for ŻÓŁW only; the other two keep the field untouched, which covers the
      // empty bank columns of the MultiCash file.
      if (*c.konto)
        t.fieldByName("BankKonto").setString(U(c.konto));
      t.post();
    }
    t.BeforePostConfirmation = confirm;
  }
};

TEST_F(ListExports, TheContractorsTextFileOfBothKindsAndItsSettings) {
  ScriptedUser user;
  const QString target = Target("KONTRAH.TXT");
  QString defaultName, shownName;
  bool enabled = false, shownFixed = false, shownHeaders = true;
  int shownLength = 0;
  QByteArray variable, fixed;
  // One answer is enough for three dialogs: the first export finds no file and the third is
  // cancelled before Start.
  user.Answer(IdYes, U("już istnieje")); // the second export replaces the first one's file
  modalAnswers.push_back([&](QWidget *w) {
    if (auto *f = As<TExportTxtF>(w)) {
      defaultName = f->FilenameEdit->text();
      f->FilenameEdit->setText(QStringLiteral("\"%1\"").arg(target)); // quotes around the name are dropped
      f->StartBtn->click();
    }
  });
  modalAnswers.push_back([&](QWidget *w) {
    if (auto *f = As<TExportTxtF>(w)) {
      f->KindFixed->setChecked(true);
      f->Headers->setChecked(false);
      // The length belongs to the row selected in the list, so each row is selected before its
      // length is set: 5 for row 0, then 12 for row 1.
      f->ListBox->setCurrentRow(0);
      f->LengthEdit->setValue(5);
      f->ListBox->setCurrentRow(1);
      f->LengthEdit->setValue(12);
      f->StartBtn->click();
    }
  });
  modalAnswers.push_back([&](QWidget *w) {
    if (auto *f = As<TExportTxtF>(w)) {
      shownName = f->FilenameEdit->text();
      shownFixed = f->KindFixed->isChecked();
      shownHeaders = f->Headers->isChecked();
      // Row 1 must be selected again before its length can be read back; 12 here shows that the
      // setting outlived the dialog.
      f->ListBox->setCurrentRow(1);
      shownLength = f->LengthEdit->value();
      // Escape leaves without exporting, so the success message is expected twice and not three
      // times.
      QTest::keyClick(f->FilenameEdit, Qt::Key_Escape);
    }
  });
  Run({}, [&] {
    AddContractors();
    TPrzKontrF *w = OpenContractors();
    ASSERT_NE(w, nullptr);
    PrepareGrid(w);
    // The hooks are tested along with the menu items, since an enabled item needs a function
    // behind it to export anything.
    enabled = w->ExportTxtItem->isEnabled() && PrintHooks().exportText && PrintHooks().exportDbf &&
              PrintHooks().exportHtml && PrintHooks().multiCashExport && w->MulticashPKOSA1->isEnabled();
    w->ExportTxtItem->trigger();
    // The dialog has been answered by the time trigger returns. The file is read now because the
    // next export replaces it under the same name.
    variable = ReadAll(target);
    w->ExportTxtItem->trigger();
    fixed = ReadAll(target);
    w->ExportTxtItem->trigger();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(defaultName.toStdString(), QDir(db).filePath("KONTRAH.TXT").toStdString());
  EXPECT_EQ(variable, ReadAll(QStringLiteral(DZ_GOLDEN_DIR "/kontrah_variable.txt")));
  EXPECT_EQ(fixed, ReadAll(QStringLiteral(DZ_GOLDEN_DIR "/kontrah_fixed.txt")));
  EXPECT_EQ(user.texts().count(U("OK. Export zakończony pomyślnie")), 2)
      << qPrintable(user.texts().join("\n"));
  // The name comes back with the quotes typed around it, although the file itself was written
  // without them.
  EXPECT_EQ(shownName, QStringLiteral("\"%1\"").arg(target));
  EXPECT_TRUE(shownFixed);
  EXPECT_FALSE(shownHeaders);
  EXPECT_EQ(shownLength, 12);
  const QString ini = FromCp1250(ReadAll(QDir(db).filePath("BIN/user1.ini")));
  const qsizetype at = ini.indexOf(U("[KONTRAH.DB_ExportTXT]"));
  ASSERT_GE(at, 0) << ini.toStdString();
  // Cuts the text at the next line that opens a section, so a key of another section can't satisfy
  // the checks below.
  const QString section = ini.mid(at).section(U("\n["), 0, 0);
  for (const char *key :
       {"Filename=", "Kind=0", "Separator=,", "Delimiter=\"", "Tab=0", "Headers=0", "Pole_"})
    EXPECT_TRUE(section.contains(U(key))) << key << "\n" << section.toStdString();
}

TEST_F(ListExports, DbfAndHtmlFilesOfTheContractors) {
  ScriptedUser user;
  const QString dbf = Target("KONTRAH.DBF");
  const QString locked = root.filePath("zamkniety");
  QDir().mkpath(locked);
  // An older file under the target name makes the later Start ask whether to replace it.
  QFile old(dbf);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("stary plik");
  old.close();
  bool stayedOpen = false;
  QString refusal;
  modalAnswers.push_back([&](QWidget *w) {
    if (auto *f = As<TExportDbfF>(w)) {
      {
        // The folder is read-only just for this block; the guard ends before the second Start,
        // which writes elsewhere.
        ReadOnlyFolder noWrites(locked);
        f->FilenameEdit->setText(QDir(locked).filePath("KONTRAH.DBF"));
        f->StartBtn->click();
      }
      stayedOpen = f->isVisible();
      // Copied before the second Start, so that it holds only what the refused export said.
      refusal = user.texts().join("\n");
      f->FilenameEdit->setText(dbf);
      user.Answer(IdYes, U("już istnieje"));
      f->StartBtn->click();
    }
  });
  // Two answers are queued for the two triggers of formatHTML1: the first leaves the box unchecked
  // and writes STYLED.HTM, the second checks it and writes PLAIN.HTM.
  for (bool plain : {false, true})
    modalAnswers.push_back([this, plain](QWidget *w) {
      if (auto *f = As<TExportHTMLF>(w)) {
        f->cbxStyle->setChecked(plain);
        f->FilenameEdit->setText(Target(plain ? "PLAIN.HTM" : "STYLED.HTM"));
        f->StartBtn->click();
      }
    });
  Run({}, [&] {
    AddContractors();
    TPrzKontrF *w = OpenContractors();
    ASSERT_NE(w, nullptr);
    PrepareGrid(w);
    QTest::keyClick(w->LGrid, Qt::Key_F6, Qt::ControlModifier);
    w->formatHTML1->trigger();
    w->formatHTML1->trigger();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(refusal.contains(U("Błąd. Export przerwany\r\n\r\nBłąd zapisu pliku ")))
      << refusal.toStdString();
  // The refused export must leave nothing behind, not even a partly written file.
  EXPECT_TRUE(QDir(locked).isEmpty());

  // The first line printed holds the language driver, the record count and whether both fields
  // exist; then comes one line per record. Line breaks inside a memo become slashes, so ALFA's
  // three lines read as "Firma "Alfa" Sp. z o.o./ul. Długa 1/00-001 Warszawa".
  const QString rows = Python(U(R"(
import dbfread, sys
t = dbfread.DBF(sys.argv[1], encoding='cp1250')
names = [f.name for f in t.fields]
print(t.header.language_driver, len(t.records), 'SKROT' in names, 'DANE' in names)
for r in t.records:
    print(r['SKROT'], '|', r['DANE'].replace('\r\n', '/'))
)"),
                              dbf);
  EXPECT_EQ(rows.toStdString(),
            U("200 3 True True\nALFA | Firma \"Alfa\" Sp. z o.o./ul. Długa 1/00-001 Warszawa\n"
              "ŻÓŁW | Żółw i Syn/ul. Krótka 2/30-002 Kraków\nGĘŚ | Gęś Łódź")
                .toStdString());

  // Rows with a single cell are dropped and the first remaining row counts as the header, so three
  // contractors give 4 - 1 = 3. The second number counts style elements. Data rows are sorted,
  // which makes the comparison independent of their order.
  const QString script = U(R"(
import html5lib, sys
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False, transport_encoding='cp1250')
rows = [[''.join(td.itertext()).strip() for td in tr.findall('td')] for tr in doc.iter('tr')]
data = [r for r in rows if len(r) > 1]
print(len(data) - 1, len(doc.findall('.//style')))
print('\n'.join(sorted(' '.join(c for c in r if c) for r in data[1:])))
)");
  const QString styled = Python(script, Target("STYLED.HTM"));
  const QString plain = Python(script, Target("PLAIN.HTM"));
  EXPECT_TRUE(styled.startsWith(U("3 1\n"))) << styled.toStdString();
  EXPECT_TRUE(plain.startsWith(U("3 0\n"))) << plain.toStdString();
  // Everything after the first line must agree: the box may change the look but not the data.
  EXPECT_EQ(styled.section('\n', 1), plain.section('\n', 1));
  for (const char *text : {"Firma \"Alfa\" Sp. z o.o.", "Żółw i Syn", "Gęś Łódź"})
    EXPECT_TRUE(plain.contains(U(text))) << text << "\n" << plain.toStdString();
}

TEST_F(ListExports, MultiCashFilesOfTheBanksAndTheContractors) {
  ScriptedUser user;
  QString bankCaption, contractorCaption;
  bool bankSettingsHidden = false, contractorSettingsHidden = false;
  // Builds the action for one export dialog. The caption and flag are held by reference and belong
  // to the test, so they must outlive Run; the file name is a literal and is held by value.
  auto answer = [this](const char *file, QString &caption, bool &hidden) {
    return [this, file, &caption, &hidden](QWidget *w) {
      if (auto *f = As<TExportTxtF>(w)) {
        caption = f->windowTitle();
        // Visibility is asked relative to the dialog, so the answer depends on whether the box was
        // hidden and not on whether the dialog itself is on screen.
        hidden = !f->UstawieniaBox->isVisibleTo(f);
        f->Headers->setChecked(true); // no header line all the same
        f->FilenameEdit->setText(Target(file));
        f->StartBtn->click();
      }
    };
  };
  // The banks window is modal itself and opens the export dialog from inside its own answer. Its
  // action therefore stands first in the queue and the BANKI.TXT answer second, and the window
  // closes once the export has returned.
  modalAnswers.push_back([&](QWidget *w) {
    if (auto *b = As<TBankF>(w)) {
      b->MulticashPKOSA1->trigger();
      b->close();
    }
  });
  modalAnswers.push_back(answer("BANKI.TXT", bankCaption, bankSettingsHidden));
  modalAnswers.push_back(answer("KONTRAH_MC.TXT", contractorCaption, contractorSettingsHidden));
  // Inserted before the run, so the window finds the row when it opens. The quotes in the name
  // show that this tab-separated file writes them as they are.
  Bin().exec("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\", \"@UC\") VALUES (?, '99990001', 0)",
             {U("Bank \"Próbny\"")});
  Run({}, [&] {
    PMainF->BankiBtn->trigger();
    AddContractors();
    TPrzKontrF *w = OpenContractors();
    ASSERT_NE(w, nullptr);
    w->MulticashPKOSA1->trigger();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  // The table may hold other banks besides the added one, so the expected number of lines is
  // counted instead of fixed.
  const int banks = Bin().scalar("SELECT COUNT(*) FROM \"BANK.DB\"").toInt();
  EXPECT_EQ(bankCaption, U("Export danych do programu MultiCash PKO SA"));
  EXPECT_EQ(contractorCaption, bankCaption);
  EXPECT_TRUE(bankSettingsHidden && contractorSettingsHidden);
  const QStringList bankLines = FromCp1250(ReadAll(Target("BANKI.TXT"))).split(U("\r\n"));
  // Splitting after a final line break yields one empty piece more than there are lines.
  EXPECT_EQ(bankLines.size(), banks + 1); // the last line ends too
  EXPECT_TRUE(bankLines.contains(U("99990001\tBank \"Próbny\"\tNie")));
  // Leaves out that empty last piece. Each line must be a number of one to eight characters
  // without spaces, a tab, a name without tabs, another tab and Nie.
  for (const QString &line : bankLines.mid(0, banks))
    EXPECT_TRUE(QRegularExpression(U("^\\S{1,8}\\t[^\\t]*\\tNie$")).match(line).hasMatch())
        << line.toStdString();
  // Memo lines fill the name and address columns, and missing ones stay as empty quotes, as for
  // GĘŚ with its single line. The account 61109010140000071219812874 loses its first two digits,
  // the next eight become the unquoted 10901014 and the last sixteen the quoted 0000071219812874.
  // Without an account the number column is empty and has no quotes.
  EXPECT_EQ(FromCp1250(ReadAll(Target("KONTRAH_MC.TXT"))).toStdString(),
            U("\"ALFA\",\"Firma \"Alfa\" Sp. z o.o.\",\"ul. Długa 1\",\"00-001 Warszawa\",\"\",,\"\",\"\"\r\n"
              "\"ŻÓŁW\",\"Żółw i Syn\",\"ul. Krótka 2\",\"30-002 Kraków\",\"\",10901014,"
              "\"0000071219812874\",\"Erste Bank Polska S.A. 1 O. w Warszawie\"\r\n"
              "\"GĘŚ\",\"Gęś Łódź\",\"\",\"\",\"\",,\"\",\"\"\r\n")
                .toStdString());
}

// "Multicash PKO SA" proposes the file the text export has just written: Start asks before replacing
// it, "Nie" the default, and "Nie" goes back to the file name with nothing written.
TEST_F(ListExports, AnExportAsksBeforeReplacingAnExistingFile) {
  ScriptedUser user;
  QString textName, proposed, question;
  ButtonSet buttons;
  bool stayedOpen = false, atTheName = false;
  QByteArray afterNo;
  modalAnswers.push_back([&](QWidget *w) {
    if (auto *f = As<TExportTxtF>(w)) {
      textName = f->FilenameEdit->text();
      f->StartBtn->click();
    }
  });
  modalAnswers.push_back([&](QWidget *w) {
    if (auto *f = As<TExportTxtF>(w)) {
      proposed = f->FilenameEdit->text();
      // The count before Start tells a question asked by this click from messages already shown.
      // If there isn't exactly one more, the question stays empty and the comparison after the run
      // fails.
      const int before = int(user.shown().size());
      user.Answer(IdNo, U("już istnieje"));
      f->StartBtn->click();
      if (int(user.shown().size()) == before + 1) {
        question = user.shown().back().request.text;
        buttons = ButtonsOf(user.shown().back().request);
      }
      stayedOpen = f->isVisible();
      atTheName = f->focusWidget() == f->FilenameEdit;
      // The proposed name may stand in quotes, which have to come off before the file can be
      // opened.
      afterNo = ReadAll(StripOuterQuotes(proposed));
      QTest::keyClick(f->FilenameEdit, Qt::Key_Escape);
    }
  });
  QByteArray written;
  QString changed;
  Run({}, [&] {
    AddContractors();
    TPrzKontrF *w = OpenContractors();
    ASSERT_NE(w, nullptr);
    PrepareGrid(w);
    w->ExportTxtItem->trigger();
    // The first answer has filled textName during the trigger, so the written bytes can be kept as
    // the reference for the refused replacement.
    written = ReadAll(textName);
    // The question quotes the file's own time to the minute, so it is taken before the second
    // dialog opens.
    changed = QFileInfo(textName).lastModified().toString(U("dd-MM-yyyy HH:mm"));
    w->MulticashPKOSA1->trigger();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  ASSERT_FALSE(written.isEmpty());
  EXPECT_EQ(proposed, textName);
  EXPECT_EQ(question.toStdString(),
            (U("Plik ") + textName + U(" z dnia ") + changed + U(" już istnieje. Zastąpić go?")).toStdString());
  // Asserted, because the next line uses defaultIndex as a position in this list.
  ASSERT_EQ(buttons.ids, (std::vector<int>{IdYes, IdNo}));
  EXPECT_EQ(buttons.ids[size_t(buttons.defaultIndex)], IdNo);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(atTheName);
  EXPECT_EQ(afterNo, written);
  EXPECT_EQ(ReadAll(textName), written);
  // One success only: the text export finished, and the refused one must not report any.
  EXPECT_EQ(user.texts().count(U("OK. Export zakończony pomyślnie")), 1) << qPrintable(user.texts().join("\n"));
}

} // namespace
