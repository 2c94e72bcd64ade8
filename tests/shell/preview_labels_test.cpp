// The print preview in the running program: "Naklejki adresowe" of the contractors register shows
// the labels of its contractors in "Przegląd wydruku", the shown page is saved as HTML unchanged,
// Esc closes the preview and takes the page files with it; and a list window's "Okno" still goes
// to "Plik PDF" through the preview's PDF hooks.
#include "main_window_fixture.h"

#include "data/kdm.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/envelope_dialog.h"
#include "foundation/progvars.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/pdf_protection.h"
#include "platform/printer_open.h"
#include "platform/printers.h"
#include "printing/pdf_printing.h"
#include "registers/ui/contractor_window.h"
#include "support/cups_test_server.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// A file that cannot be opened reads as empty, the same as an empty file. The golden file is
// therefore asserted to be non-empty before the page is compared with it.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PreviewLabels : public MainWindowRun {
protected:
  static void SetUpTestSuite() { UseNoPrintServer(); }
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  // Gives null when the register has no window or its widget is of another class, so the callers
  // assert the result before using it.
  static TPrzKontrF *OpenContractors() {
    PMainF->KontrahenciBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Kontrahenci);
    return list ? qobject_cast<TPrzKontrF *>(list->Widget()) : nullptr;
  }
  // Called inside Run, where KDM is in use. The confirmation is switched off for the posts and
  // then set back to the value it had.
  static void AddContractors() {
    ZTable &t = KDM->KontrT;
    t.EnsureOpen();
    const bool confirm = t.BeforePostConfirmation;
    t.BeforePostConfirmation = false;
    // Gamma has a street but no town line. That still counts as an address: the envelope test
    // expects a question about Delta alone.
    for (const char *data : {"Alfa Sp. z o.o.\r\nul. Długa 1\r\n00-001 Warszawa",
                             "Beta & Syn\r\nul. Krótka 2\r\n30-002 Kraków", "Gamma Łódź\r\nul. Polna 3"}) {
      t.insert();
      t.fieldByName("Dane").setString(U(data));
      // The short name is the first line of the address, for example "Alfa Sp. z o.o.".
      t.fieldByName("Skrot").setString(U(data).section("\r\n", 0, 0));
      t.post();
    }
    t.BeforePostConfirmation = confirm;
  }
};

TEST_F(PreviewLabels, TheContractorsLabelsAreShownSavedAndClosed) {
  ScriptedUser user;
  bool itemEnabled = false, visible = false, hiddenAfterEsc = false, filesGone = false;
  QString caption, panel, chooser, shownText, proposed, savedDir, handedTempDir, userTempDir;
  QByteArray page, saved;
  const QString target = root.filePath("zapisane/Adresy.htm");
  QDir().mkpath(root.filePath("zapisane"));
  Run({}, [&] {
    AddContractors();
    TPrzKontrF *w = OpenContractors();
    // A failed ASSERT leaves only the lambda. The test then goes on after Run with the starting
    // values, which the checks there refuse.
    ASSERT_NE(w, nullptr);
    ASSERT_NE(BrowseF, nullptr);
    w->PrintMenuPopup();
    // trigger() does nothing on a disabled action, so the state is kept to tell a disabled item
    // from a preview that did not open.
    itemEnabled = w->miNaklejki->isEnabled();
    w->miNaklejki->trigger();
    visible = BrowseF->isVisible();
    caption = BrowseF->windowTitle();
    panel = BrowseF->StatusPanels[0]->text();
    chooser = BrowseF->NameComboBox->currentText();
    shownText = BrowseF->ShownDocument() ? BrowseF->ShownDocument()->toPlainText() : QString();
    page = ReadAll(BrowseF->PageFile);
    handedTempDir = BrowseF->PreviewTempDir;
    userTempDir = PMainF->UserTempDir;
    if (const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR"); !pictures.isEmpty())
      BrowseF->grab().save(pictures + "/preview_labels.png");

    // Stands in for the file dialog: it notes the proposed path, which ends in "/Adresy" without
    // an extension, and answers with the target.
    BrowseF->AskSaveFile = [&](const QString &path) {
      proposed = path;
      return target;
    };
    BrowseF->SaveBtn->trigger();
    saved = ReadAll(target);
    savedDir = PMainF->settings().ReadUserString("BrowseF", "SaveDir", 1, "");

    // The name is copied and the page was read above, because closing the preview removes the
    // file.
    const QString file = BrowseF->PageFile;
    // The key goes to the viewer inside the window, so Esc has to work from there too.
    QTest::keyClick(BrowseF->HTMLViewer, Qt::Key_Escape);
    hiddenAfterEsc = !BrowseF->isVisible();
    // The saved copy lies in another folder and is not counted here.
    filesGone = !QFile::exists(file) && QDir(Vars().WorkDir).entryList({"*.htm"}, QDir::Files).isEmpty();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(itemEnabled);
  EXPECT_TRUE(visible);
  EXPECT_EQ(caption, U("Przegląd wydruku"));
  EXPECT_EQ(panel, "Adresy");
  EXPECT_EQ(chooser, "[0001] Adresy");
  EXPECT_TRUE(shownText.contains(U("Gamma Łódź"))) << shownText.toStdString();
  const QByteArray golden = ReadAll(QStringLiteral(DZ_GOLDEN_DIR "/contractor_labels.htm"));
  ASSERT_FALSE(golden.isEmpty());
  EXPECT_EQ(page.toStdString(), golden.toStdString());
  EXPECT_EQ(saved, page);
  EXPECT_TRUE(proposed.endsWith("/Adresy")) << proposed.toStdString();
  EXPECT_EQ(savedDir, QDir::toNativeSeparators(root.filePath("zapisane")));
  EXPECT_TRUE(hiddenAfterEsc);
  EXPECT_TRUE(filesGone);
  EXPECT_FALSE(userTempDir.isEmpty());
  EXPECT_EQ(handedTempDir, userTempDir);
}

// "Nie" to the envelopes' question about contractors without an address shows the envelopes of
// the others. The envelope stays the printer's paper only while envelopes are shown: the earlier
// paper comes back when the preview closes, at once when no envelope is shown (the labels that
// follow are laid out on it), and after two envelope runs in one preview too.
TEST_F(PreviewLabels, EnvelopesAfterNoLeaveOutTheContractorsWithoutAddressAndThePaperComesBack) {
  ScriptedUser user;
  QStringList chooser;
  bool shownAfterNo = false, shownForNothing = true, labelsShown = false;
  int withEnvelopes = 0, afterClose = 0, afterNothing = 0, underLabels = 0, afterTwoRuns = 0;
  // The heights expected from ShortPaperSideHeight: 210 for A5 and 154 for DL. They differ, so the
  // number tells which paper is in force.
  const int a5 = 14 * 15, dl = 14 * 11;
  // The envelope dialog: DL, every row or the current one, the addressee printed.
  auto envelopeDialog = [this](bool allRows) {
    // The answer runs later, when the dialog opens, so allRows is captured by value. It has to be
    // queued before the menu item is triggered.
    modalAnswers.push_back([allRows](QWidget *w) {
      auto *d = qobject_cast<TKopertyDlg *>(w);
      if (d == nullptr) {
        ADD_FAILURE() << "the envelope dialog was expected, not " << w->metaObject()->className();
        // An unexpected window is closed as well, since its modal loop would otherwise keep the
        // test waiting.
        w->close();
        return;
      }
      d->cmbRozmiar->setCurrentIndex(d->cmbRozmiar->findText(U("Koperta DL")));
      d->rgpZakres[allRows ? 1 : 0]->setChecked(true);
      d->cbxAdres->setChecked(true);
      d->findChild<QPushButton *>("OKBtn")->click();
    });
  };
  const QString question = U("Kontrahent bez adresu (ulicy i miejscowości):\r\n\r\nDelta\r\n\r\n"
                             "Drukować także jego kopertę?\r\nNie: koperty tylko kontrahentów z adresem.");
  Run({}, [&] {
    AddContractors();
    ZTable &t = KDM->KontrT;
    const bool confirm = t.BeforePostConfirmation;
    t.BeforePostConfirmation = false;
    t.insert();
    t.fieldByName("Dane").setString("Delta");
    t.fieldByName("Skrot").setString("Delta");
    t.post();
    t.BeforePostConfirmation = confirm;
    TPrzKontrF *w = OpenContractors();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(BrowseF, nullptr);
    const QStringList printers = AvailablePrinters();
    SetCurrentPrinter(printers, int(printers.indexOf(PdfPrinterName())));
    // A5 is set before the first envelope run, so that there is an earlier paper, different from
    // DL, to come back to.
    KeepPaperSize(PdfPrinterName(), QPageSize(QPageSize::A5));
    w->PrintMenuPopup();

    envelopeDialog(true);
    user.Answer(IdNo, question);
    w->miKoperty->trigger();
    shownAfterNo = BrowseF->isVisible();
    for (int i = 0; i < BrowseF->NameComboBox->count(); ++i)
      chooser << BrowseF->NameComboBox->itemText(i);
    // Read while the envelopes are still shown (154) and again after the close (210).
    withEnvelopes = BrowseF->ShortPaperSideHeight();
    BrowseF->close();
    afterClose = BrowseF->ShortPaperSideHeight();

    // Delta's own envelope, and "Nie": nothing to show.
    ASSERT_TRUE(w->Table()->locate("Skrot", "Delta"));
    // The current row is now Delta, so this run covers only the contractor without an address.
    envelopeDialog(false);
    user.Answer(IdNo, U("Delta\r\n\r\nDrukować mimo to?"));
    w->miKoperty->trigger();
    // The preview was closed above, so a visible window here could only come from this run.
    shownForNothing = BrowseF->isVisible();
    afterNothing = BrowseF->ShortPaperSideHeight();
    user.Answer(IdYes, U("Drukować mimo to?"));
    w->miNaklejki->trigger();
    labelsShown = BrowseF->isVisible();
    // Read with the labels still open: they must already lie on A5, not on the envelope.
    underLabels = BrowseF->ShortPaperSideHeight();
    BrowseF->close();

    // The preview stays open between the runs, so the second one starts with DL in force. The
    // paper that comes back must still be the A5 from before the first run, not the DL found at
    // the start of the second.
    for (int run = 0; run < 2; ++run) {
      envelopeDialog(true);
      user.Answer(IdYes, question);
      w->miKoperty->trigger();
    }
    BrowseF->close();
    afterTwoRuns = BrowseF->ShortPaperSideHeight();
    // Takes back the size kept above, so that it does not reach the tests that follow.
    ForgetPaperSize(PdfPrinterName());
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(shownAfterNo);
  EXPECT_EQ(chooser.join('|').toStdString(), "[0001] Alfa Sp. z o.o.|[0002] Beta & Syn|[0003] Gamma Łódź");
  EXPECT_EQ(withEnvelopes, dl);
  EXPECT_EQ(afterClose, a5);
  EXPECT_FALSE(shownForNothing);
  EXPECT_EQ(afterNothing, a5);
  EXPECT_TRUE(labelsShown);
  EXPECT_EQ(underLabels, a5);
  EXPECT_EQ(afterTwoRuns, a5);
  // Each scripted answer was used, so every expected question was really asked.
  EXPECT_EQ(user.pendingAnswers(), 0);
}

TEST_F(PreviewLabels, AListWindowsImageStillGoesToThePdfFile) {
  ScriptedUser user;
  ScriptedPdfFileAsker asker;
  const QString pdf = root.filePath("okno.pdf");
  asker.answers << pdf;
  bool hooks = false;
  Run({}, [&] {
    hooks = PrintHooks().beginPdfPrinting && PrintHooks().endPdfPrinting;
    const QStringList printers = AvailablePrinters();
    SetCurrentPrinter(printers, int(printers.indexOf(PdfPrinterName())));
    // The asker is a local object, so the pointer is taken back below before it goes out of scope.
    ProgramPdfPrinting().SetAsker(&asker);
    TPrzKontrF *w = OpenContractors();
    ASSERT_NE(w, nullptr);
    user.Answer(IdYes, U("Zostanie wydrukowane okno"));
    w->miPrintOkno->trigger();
    ProgramPdfPrinting().SetAsker(nullptr);
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(hooks);
  // The file name is asked for once for the whole window image.
  EXPECT_EQ(asker.proposed.size(), 1);
  EXPECT_TRUE(QFile::exists(pdf)) << user.texts().join("\n").toStdString();
  EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF"));
  // The header check alone would also pass for a plain PDF; the file must be encrypted too.
  EXPECT_TRUE(IsEncryptedPdf(pdf));
}

} // namespace
