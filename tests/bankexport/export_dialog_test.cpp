// The export dialog on a firm's transfers table (offscreen, scripted answers): the Citibank file of
// both variants, the rows it leaves out unmarked and counted, message 11 on a second run, a break
// half-way, the target with and without quotes, the options kept over Esc, and the refusals.
#include "bankexport/export_record.h"
#include "bankexport/export_run.h"
#include "bankexport/ui/export_bank_dialog.h"
#include "data/przdm_fixture.h"
#include "foundation/messages.h"
#include "lists/list_hooks.h"
#include "support/scripted_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <deque>

namespace dz::test {
namespace {

// Conditional messages of the run: message 11 answered from a queue.
class ExportShell : public TDMShell {
public:
  // Each question is recorded before it is answered. One that no test expected fails the test but
  // still returns IdNo, so the run can end instead of waiting for an answer.
  int ShowCondMessage(int number, const QString &text, int, int) override {
    asked.push_back({number, text});
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected conditional message " << number;
      return IdNo;
    }
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void ReenableCondMessage(int number, int) override { reenabled.push_back(number); }
  // Answers are taken from the front, one per question; a test fills the queue before the run that
  // will ask.
  std::deque<int> answers;
  // Grows over all runs of a test, so the expected sizes count earlier runs as well.
  std::vector<std::pair<int, QString>> asked;
  std::vector<int> reenabled;
};

// A missing file and an empty one both give an empty array. Where the difference matters, the
// tests also check QFile::exists.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test a firm with five unexported transfers, whose "@I" numbers 1 to 5 follow the
// order of insertion. Citibank takes rows 1 and 3 and counts 2 and 4 as left out, Multicash takes
// 1 to 4, and row 5, with "W" instead of "P", is exported by neither. A change to these rows
// shifts the expected marks, counts and line numbers in the tests.
class ExportDialogTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    Database &firm = Db(QStringLiteral("DANE.1"));
    Statement st = firm.prepare(
        u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", \"Tytułem 1\", "
          "\"Tytułem 2\", \"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", \"Nazwa "
          "odbiorcy 1\", "
          "\"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Zus\", \"Nr rachunku ZUS\", \"Wyeksportowany\") "
          "VALUES (?, ?, ?, ?, 'PLN', ?, '', 'Firma', '1090 1522 0000 0000 5225 5177', '94', ?, '10201026', "
          "'0000 1102 0012 3456', '45', ?, ?, 0)"));
    struct Row {
      int kind;
      const char *wp, *date;
      // The amount in ten-thousandths: 12345678 is 1234.5678, which the files show rounded as
      // 1234.57 or, in hundredths, 123457.
      qint64 units;
      const char *title, *payee;
      bool zus;
      const char *zusCode;
    } rows[] = {
        {0, "P", "2011-04-28", 12345678, "Faktura 1/2011", "Odbiorca Pierwszy", false, ""},
        {1, "P", "2011-04-28", 500000, "PIT-4", "Urząd Skarbowy", false, ""},
        {0, "P", "1999-12-31", 10000, "Faktura 2/1999", "Odbiorca Drugi", false, ""},
        {2, "P", "2011-04-28", 700000, "Składki", "ZUS", true, "US"},
        {0, "W", "2011-04-28", 10000, "Wstrzymany", "Odbiorca Trzeci", false, ""},
    };
    for (const Row &r : rows) {
      st.bindAll(
          {qint64(r.kind), u(r.wp), u(r.date), r.units, u(r.title), u(r.payee), qint64(r.zus), u(r.zusCode)});
      // The insert takes effect at step; reset makes the same statement ready for the next row's
      // values.
      st.step();
      st.reset();
    }
    PrzDM = &Przdm();
    Prz();
    // Held without quotes so that it can be opened directly. Tests of the quoted form add the
    // quotes when they fill the edit field.
    target = Path(QStringLiteral("citi.txt"));
  }
  // PrzDM and the groupRight hook outlive the fixture object, so both are cleared here. Otherwise
  // the hook set in RefusalsWriteNothing would decide the rights in later tests, which count on
  // Prepare succeeding with no hook.
  void TearDown() override {
    PrzDM = nullptr;
    ListHooks().groupRight = nullptr;
    PrzdmTest::TearDown();
  }
  // Asks the table itself by SQL, so filters set on the list's dataset do not hide marked rows.
  // The result is in "@I" order, not in the order of the exported file.
  std::vector<int> Marked() {
    std::vector<int> out;
    Statement st =
        Db(QStringLiteral("DANE.1"))
            .prepare(u("SELECT \"@I\" FROM \"NPrzelew.DB\" WHERE \"Wyeksportowany\" = 1 ORDER BY \"@I\""));
    while (st.step())
      out.push_back(st.column(0).toInt());
    return out;
  }
  // Opens the dialog for Citibank, sets the target and variant, presses "&Start".
  void Run(int variant, const QString &edited) {
    // Every call builds a new dialog on the same settings and shell, as if the user opened it
    // again. A failed ASSERT leaves only this helper, not the calling test.
    TExportBankF dialog(settings, eshell);
    ASSERT_TRUE(dialog.Prepare(SysCitibank, Prz()));
    dialog.show();
    dialog.FileNameEdit()->setText(edited);
    dialog.SetOptionValue(u("CitiSystem"), variant);
    // The click returns only after the run has ended, so answers to its questions must be queued
    // beforehand.
    dialog.StartBtn()->click();
    EXPECT_FALSE(dialog.isVisible()) << "the dialog closes itself after a run";
  }

  ExportShell eshell;
  QString target;
};

// Rows 2 and 4 are the two transfers counted in the message. Row 5 is not among them, because it
// is no transfer "P" at all.
TEST_F(ExportDialogTest, CitibankFileLeavesOutOtherKindsUnmarked) {
  ScriptedUser script;
  Run(0, u("\"") + target + u("\""));
  ASSERT_EQ(script.texts().size(), 1);
  EXPECT_EQ(script.shown()[0].request.caption, u("Export"));
  EXPECT_EQ(script.texts()[0],
            u("OK. Export zakończony pomyślnie\r\n\r\nPominięte przelewy (system nie przyjmuje "
              "przelewów tego rodzaju): 2"));
  const QByteArray file = ReadAll(target);
  const QList<QByteArray> lines = file.split('\n');
  // Two blocks of 24 lines, each line ended by CR LF.
  EXPECT_EQ(lines.size(), 2 * 24 + 1);
  // The rows in the list's order ("Wg daty"): the transfer of 1999 first.
  EXPECT_TRUE(file.startsWith("0\r\n11\r\n1\r\nREF1\r\n2\r\n0052255177\r\n"));
  EXPECT_TRUE(file.contains("\r\n7\r\n1.00\r\n8\r\n31/12/99\r\n9\r\nFaktura 2/1999\r\n"));
  // The second block is row 1. Its account line joins the check digits 45, the bank number
  // 10201026 and the account without spaces; 0052255177 is the last ten digits of the payer's
  // account.
  EXPECT_TRUE(
      file.endsWith("-1\r\n0\r\n11\r\n1\r\nREF1\r\n2\r\n0052255177\r\n3\r\n10201026\r\n4\r\n"
                    "45102010260000110200123456\r\n6\r\nOdbiorca Pierwszy\r\n\r\n\r\n7\r\n1234.57\r\n8\r\n"
                    "28/04/11\r\n9\r\nFaktura 1/2011\r\n\r\n\r\n\r\n-1\r\n"));
  EXPECT_EQ(Marked(), (std::vector<int>{1, 3}));
  // Message 11 is re-enabled once per run, even in a run like this one that never asks it.
  EXPECT_EQ(eshell.reenabled, std::vector<int>{11});
}

// The online variant has two more lines per block. Index 3 is blank where the other variant has
// REF1, and index 10 holds "5" where the other already has "6". The CR stays on each piece because
// the split is at LF.
TEST_F(ExportDialogTest, CitibankOnlineWritesTwentySixLines) {
  ScriptedUser script;
  Run(1, target); // typed without quotes: the same file
  const QList<QByteArray> lines = ReadAll(target).split('\n');
  EXPECT_EQ(lines.size(), 2 * 26 + 1);
  EXPECT_EQ(lines[3], QByteArray("\r"));
  EXPECT_EQ(lines[10], QByteArray("5\r"));
}

// The user who reads the closing message sees "&Przerwij" already disabled.
class BreakAtMessage : public ScriptedMessages {
public:
  explicit BreakAtMessage(TExportBankF &d) : dialog(d) {}
  // The button is sampled before the message is passed on, so the list holds its state at the
  // moment the user would read the text. The base class still records the text and supplies the
  // answer.
  int Show(const MessageRequest &request) override {
    breakEnabled << dialog.BreakBtn()->isEnabled();
    return ScriptedMessages::Show(request);
  }
  TExportBankF &dialog;
  QList<bool> breakEnabled;
};

// The dialog is created before the message handler because the handler keeps a reference to it.
// Comparing with a list of one false also proves that the run showed exactly one message.
TEST_F(ExportDialogTest, BreakIsDisabledOnceTheRunHasEnded) {
  TExportBankF dialog(settings, eshell);
  ASSERT_TRUE(dialog.Prepare(SysCitibank, Prz()));
  BreakAtMessage user(dialog);
  ScopedUserMessages scope(&user);
  dialog.show();
  dialog.FileNameEdit()->setText(target);
  dialog.StartBtn()->click();
  EXPECT_EQ(user.breakEnabled, QList<bool>{false});
  EXPECT_TRUE(user.texts().value(0).startsWith(u("OK"))) << user.texts().join('|').toStdString();
}

// Two separate questions come up here: the script answers whether to replace the file, the shell's
// queue answers message 11. "Nie" to message 11 stops the run after the replacing was already
// agreed to, and the old file must still be intact.
TEST_F(ExportDialogTest, SecondRunAsksMessage11AndNoChangesNothing) {
  ScriptedUser script;
  Run(0, target);
  const QByteArray first = ReadAll(target);
  eshell.answers = {IdNo};
  script.Answer(IdYes, u("już istnieje"));
  Run(0, target);
  ASSERT_EQ(eshell.asked.size(), 1u);
  EXPECT_EQ(eshell.asked[0].first, 11);
  EXPECT_EQ(script.texts().last(),
            u("Błąd. Export przerwany\r\n\r\nNiektóre przelewy były już wcześniej eksportowane."));
  EXPECT_EQ(ReadAll(target), first);
  EXPECT_EQ(Marked(), (std::vector<int>{1, 3}));

  // Yes skips every row exported before: nothing is left to write.
  eshell.answers = {IdYes};
  script.Answer(IdYes, u("już istnieje"));
  Run(0, target);
  EXPECT_EQ(eshell.asked.size(), 2u);
  // Both exportable rows were already marked, so the run succeeds with no rows and its empty
  // result replaces the first file.
  EXPECT_EQ(ReadAll(target), QByteArray());
  // One entry for each of the three runs, the refused one included.
  EXPECT_EQ(eshell.reenabled.size(), 3u);
}

// The file of a first export holds transfers now marked exported and found in no other file: a
// second export to it asks first, "Nie" the default, and "Nie" leaves the file, the marks and the
// dialog as they were, back at the file name.
TEST_F(ExportDialogTest, ASecondExportToTheSameFileAsksBeforeReplacingIt) {
  ScriptedUser script;
  Run(0, target);
  const QByteArray first = ReadAll(target);
  ASSERT_FALSE(first.isEmpty());
  // Read before the dialog opens, since the question quotes the file's own modification time to
  // the minute.
  const QString changed = QFileInfo(target).lastModified().toString(u("dd-MM-yyyy HH:mm"));
  // Drops the first run's closing message, so that shown()[0] below is the question about the
  // file.
  script.Clear();

  TExportBankF dialog(settings, eshell);
  ASSERT_TRUE(dialog.Prepare(SysCitibank, Prz()));
  dialog.show();
  dialog.FileNameEdit()->setText(u("\"") + target + u("\""));
  script.Answer(IdNo, u("już istnieje"));
  dialog.StartBtn()->click();
  ASSERT_EQ(script.shown().size(), 1u) << script.texts().join(u("\n")).toStdString();
  const MessageRequest &asked = script.shown()[0].request;
  EXPECT_EQ(asked.kind, MsgKind::Confirm);
  // The name appears without the quotes typed into the field.
  EXPECT_EQ(asked.text, u("Plik ") + target + u(" z dnia ") + changed + u(" już istnieje. Zastąpić go?"));
  const ButtonSet buttons = ButtonsOf(asked);
  EXPECT_EQ(buttons.ids, (std::vector<int>{IdYes, IdNo}));
  EXPECT_EQ(buttons.ids[size_t(buttons.defaultIndex)], IdNo);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.focusWidget(), dialog.FileNameEdit());
  EXPECT_TRUE(dialog.StartBtn()->isEnabled());
  // Rows 1 and 3 are already marked, so a run that had started would have asked message 11.
  EXPECT_TRUE(eshell.asked.empty()) << "the run never started";
  EXPECT_EQ(ReadAll(target), first);
  EXPECT_EQ(Marked(), (std::vector<int>{1, 3}));
  dialog.CloseBtn()->click();
}

// Stops a run after rows have been processed but before it is finished, and expects the earlier
// file back byte for byte, no marks and no extra file named after the target.
TEST_F(ExportDialogTest, BreakHalfWayLeavesTheOldTargetAndNoMark) {
  ScriptedUser script;
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stary plik\r\n");
  }
  TExportBankF dialog(settings, eshell);
  ASSERT_TRUE(dialog.Prepare(SysCitibank, Prz()));
  dialog.show();
  dialog.FileNameEdit()->setText(target);
  script.Answer(IdYes, u("już istnieje"));
  int rows = 0;
  SetBankExportProbe([&](const char *point) {
    if (QByteArray(point) == "row" && ++rows == 2) {
      EXPECT_TRUE(dialog.BreakBtn()->isEnabled());
      // The click is queued rather than made inside the probe: it reaches the button only when the
      // run next handles events, as a real user's click would.
      QMetaObject::invokeMethod(dialog.BreakBtn(), "click", Qt::QueuedConnection);
    }
  });
  dialog.StartBtn()->click();
  // The probe is global and its lambda refers to local variables of this test, so it must be
  // removed before they go out of scope.
  SetBankExportProbe({});
  EXPECT_EQ(script.texts().last(), u("Błąd. Export przerwany\r\n\r\nExport przerwany przez użytkownika"));
  EXPECT_EQ(ReadAll(target), QByteArray("stary plik\r\n"));
  EXPECT_TRUE(Marked().empty());
  // A temporary or kept old file whose name contains "citi" would show up here as a second entry.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files).filter(u("citi")), QStringList{u("citi.txt")});
}

// Follows the target and variant through a dialog closed with Esc: they are written to the user's
// settings and read back by a second dialog.
TEST_F(ExportDialogTest, CaptionTargetAndOptionsKeptOverEsc) {
  {
    TExportBankF dialog(settings, eshell);
    ASSERT_TRUE(dialog.Prepare(SysCitibank, Prz()));
    EXPECT_EQ(dialog.windowTitle(), u("Eksport danych do systemu \"Citibank\""));
    EXPECT_EQ(dialog.FileNameEdit()->text(), u("\"") + Path(u("Import.txt")) + u("\""));
    EXPECT_FALSE(dialog.OptionControl(u("CommonFile"))->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.OptionControl(u("CitiSystem"))->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.ProgressBar()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.BreakBtn()->isEnabled());
    dialog.show();
    dialog.FileNameEdit()->setText(u("\"/tmp/inny.csv\""));
    // Choosing a variant gives the target the extension ".txt".
    auto *combo = qobject_cast<QComboBox *>(dialog.OptionControl(u("CitiSystem")));
    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it to trigger the change of extension.
    emit combo->activated(1);
    EXPECT_EQ(dialog.FileNameEdit()->text(), u("\"/tmp/inny.txt\""));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
  }
  // The file name is stored with its quotes, just as it stood in the field.
  EXPECT_EQ(settings.ReadUserString(u("Veririv"), u("CitiFN"), 1, {}), u("\"/tmp/inny.txt\""));
  EXPECT_EQ(settings.ReadUserInteger(u("Veririv"), u("CitiS"), 1, 0), 1);
  TExportBankF again(settings, eshell);
  ASSERT_TRUE(again.Prepare(SysCitibank, Prz()));
  EXPECT_EQ(again.FileNameEdit()->text(), u("\"/tmp/inny.txt\""));
  EXPECT_EQ(again.OptionValue(u("CitiSystem")).toInt(), 1);
}

// Goes through three refusals at different stages: at Prepare for a missing right, at the start
// for an unusable option, and at a single row for a bad value. The two that reach a run must leave
// neither a file nor a mark.
TEST_F(ExportDialogTest, RefusalsWriteNothing) {
  ScriptedUser script;
  // Without the right "NA_EI" the dialog does not open.
  ListHooks().groupRight = [](const QString &) { return false; };
  TExportBankF denied(settings, eshell);
  EXPECT_FALSE(denied.Prepare(SysCitibank, Prz()));
  EXPECT_EQ(script.texts().last(), u("Nie masz praw do eksportu przelewów"));
  // Grants only "NA_EI", which shows that this one right is enough to open the dialog.
  ListHooks().groupRight = [](const QString &column) { return column == u("NA_EI"); };

  // A date pattern longer than the date field of Goniec.
  TExportBankF other(settings, eshell);
  ASSERT_TRUE(other.Prepare(SysGoniec, Prz()));
  other.show();
  other.FileNameEdit()->setText(target);
  // This pattern gives ten characters, two more than the field holds.
  other.SetOptionValue(u("DateFormat"), u("DD.MM.YYYY"));
  other.StartBtn()->click();
  EXPECT_EQ(script.texts().last(),
            u("Błąd. Export przerwany\r\n\r\nFormat daty daje więcej niż 8 znaków: DD.MM.YYYY"));
  EXPECT_FALSE(QFile::exists(target));

  // A value line "-1" would end the Citibank block: the row is refused, naming payee and date.
  Db(u("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"Tytułem 1\" = '-1' WHERE \"@I\" = 3"));
  // The row was changed by SQL behind the dataset, so it has to be read again before the export.
  Prz().refresh();
  Run(0, target);
  EXPECT_TRUE(script.texts().last().contains(u("Odbiorca Drugi, data: 31-12-1999")))
      << script.texts().last().toStdString();
  EXPECT_FALSE(QFile::exists(target));
  // Row 1 is valid, yet it stays unmarked too: one refused row cancels the whole export.
  EXPECT_TRUE(Marked().empty());
}

// The filter matches no row. This still counts as success, and the message has no line about
// left-out transfers.
TEST_F(ExportDialogTest, EmptyViewGivesAnEmptyTargetAndSuccess) {
  ScriptedUser script;
  Prz().setFilter(u("[WP] = 'X'"));
  Prz().setFiltered(true);
  Run(0, target);
  EXPECT_EQ(script.texts().last(), u("OK. Export zakończony pomyślnie"));
  // Needed beside the next check, because ReadAll gives the same empty result for a file that does
  // not exist.
  EXPECT_TRUE(QFile::exists(target));
  EXPECT_EQ(ReadAll(target), QByteArray());
}

// Exports twice through different views of the list. Only the visible rows may be written and
// marked, and rows outside the view must not raise a question.
TEST_F(ExportDialogTest, OnlyTheRowsTheListShows) {
  ScriptedUser script;
  // Highlighted rows only: the user's bit in "@P" (SQL says it).
  Db(u("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"@P\" = ? WHERE \"@I\" = 1"), {qint64(Vars().UserBit)});
  Prz().refresh();
  Prz().HighlightedOnly = true;
  Prz().setFiltered(true);
  Run(0, target);
  EXPECT_EQ(Marked(), std::vector<int>{1});
  EXPECT_TRUE(ReadAll(target).contains("Faktura 1/2011"));

  // A record filter of the window: a second cursor walks the same view.
  Prz().HighlightedOnly = false;
  Prz().onFilterRecord = [](Dataset &d) {
    return d.fieldByName(u("Tytułem 1")).asString() == u("Faktura 2/1999");
  };
  Prz().setFiltered(true);
  script.Answer(IdYes, u("już istnieje"));
  // Row 1 is already marked, but the filter hides it, so message 11 is not asked; with the empty
  // answer queue, asking would fail the test.
  Run(0, target);
  // The mark of row 1 remains from the first run, although the new file no longer contains that
  // transfer.
  EXPECT_EQ(Marked(), (std::vector<int>{1, 3}));
  const QByteArray file = ReadAll(target);
  EXPECT_TRUE(file.contains("\r\n8\r\n31/12/99\r\n9\r\nFaktura 2/1999\r\n"));
  EXPECT_FALSE(file.contains("Faktura 1/2011"));
  Prz().onFilterRecord = nullptr;
  Prz().setFiltered(false);
}

TEST_F(ExportDialogTest, BankSlaskiSwitchesTheRepeatBoxesOnClickAndOnLeaving) {
  // Stored before Prepare, which reads it, so that the box is ticked when the dialog opens.
  settings.WriteUserBool(u("Veririv"), u("MulticashOnlyFirstPart"), 1, true);
  TExportBankF dialog(settings, eshell);
  ASSERT_TRUE(dialog.Prepare(SysMulticash, Prz()));
  EXPECT_EQ(dialog.windowTitle(), u("Eksport danych do systemu \"Multicash/Eliksir\""));
  EXPECT_EQ(dialog.FileNameEdit()->text(), u("\"") + Path(u("Eliksir.pli")) + u("\""));
  dialog.show();
  auto *bank = qobject_cast<QCheckBox *>(dialog.OptionControl(u("OnlyFirstPart")));
  QWidget *payee = dialog.OptionControl(u("PayeeRepeatBankNo"));
  QWidget *payer = dialog.OptionControl(u("PayerRepeatBankNo"));
  ASSERT_TRUE(bank && payee && payer);
  EXPECT_TRUE(bank->isVisibleTo(&dialog));
  EXPECT_TRUE(dialog.OptionControl(u("PolishLetters"))->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.OptionControl(u("Internet"))->isVisibleTo(&dialog));
  // Opening does not apply the rule: both boxes start enabled although "Bank Śląski" is ticked.
  EXPECT_TRUE(bank->isChecked());
  EXPECT_TRUE(payee->isEnabled());
  EXPECT_TRUE(payer->isEnabled());
  // This click unticks the box and leaves the others enabled; the next one ticks it again and
  // disables them.
  bank->click();
  EXPECT_TRUE(payee->isEnabled());
  bank->click();
  EXPECT_FALSE(payee->isEnabled());
  EXPECT_FALSE(payer->isEnabled());
  // Changed without a click, the rule follows when the focus leaves the box.
  bank->setChecked(false);
  EXPECT_FALSE(payee->isEnabled());
  QFocusEvent leave(QEvent::FocusOut);
  // The event is sent straight to the box, so the test does not depend on which widget really has
  // the focus.
  QApplication::sendEvent(bank, &leave);
  EXPECT_TRUE(payee->isEnabled());
  EXPECT_TRUE(payer->isEnabled());
  dialog.CloseBtn()->click();
  // The default passed is true, so only a stored false can satisfy this check: closing has saved
  // the new state.
  EXPECT_FALSE(settings.ReadUserBool(u("Veririv"), u("MulticashOnlyFirstPart"), 1, true));
}

TEST_F(ExportDialogTest, MulticashFileFromTheDialog) {
  ScriptedUser script;
  // The test leaves the dialog's proposed file name unedited, so target is pointed at the same
  // file for reading.
  target = Path(u("Eliksir.pli"));
  TExportBankF dialog(settings, eshell);
  ASSERT_TRUE(dialog.Prepare(SysMulticash, Prz()));
  dialog.show();
  dialog.SetOptionValue(u("PolishLetters"), 2);
  dialog.StartBtn()->click();
  EXPECT_EQ(script.texts().last(), u("OK. Export zakończony pomyślnie"));
  const QList<QByteArray> lines = ReadAll(target).split('\n');
  // Four transfers "P" (the cash payment "W" has no line), each line ended by CR LF.
  ASSERT_EQ(lines.size(), 5);
  // Lines follow the date order, so row 3 comes first: 10000 units are 1.00, written as 100.
  // Likewise row 4 on the last line turns 700000 units into 7000. The number 10901522 is the start
  // of the payer's account.
  EXPECT_TRUE(lines[0].startsWith("110,19991231,100,10901522,0,")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("110,20110428,123457,10901522,0,")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(",\"\",\"\",\"51\"\r"));
  EXPECT_TRUE(lines[3].startsWith("120,20110428,7000,")) << lines[3].toStdString();
  // Rows 2 and 4, which Citibank leaves out, are accepted and marked here.
  EXPECT_EQ(Marked(), (std::vector<int>{1, 2, 3, 4}));
}

} // namespace
} // namespace dz::test
