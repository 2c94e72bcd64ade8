// The dialog "Import z programu glimorPłace" (offscreen): its settings read at showing and written
// at closing, a successful import told and the dialog closed, a failed one told with the dialog left
// open and nothing imported, "&Przerwij" pressed while the import runs, Esc and F1.
#include "data/przdm_fixture.h"

#include "foundation/codepage.h"
#include "foundation/polish_text.h"
#include "imports/ui/payroll_import_dialog.h"
#include "lists/list_hooks.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace dz::test {
namespace {

class PayrollImportDialogTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    Prz();
  }
  void TearDown() override {
    ListHooks() = {};
    PrzdmTest::TearDown();
  }
  // A file of `count` ordinary lines in code page 852.
  QString File(int count, const char *amount = "100.00") {
    const QString path = Path(QStringLiteral("wypłaty.eks"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString line =
        u("\"Zakład Usług\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"Jan\",\"Kowalski\",\"Żółta 3\","
          "\"\",\"\",\"94109015\",\"220000000052255177\",\"%1\",\"Wypłata\",\"\",\"10032011\"\r\n")
            .arg(QString::fromLatin1(amount));
    for (int i = 0; i < count; ++i)
      f.write(Cp1250ToCp852(ToCp1250(line)));
    return path;
  }
  std::unique_ptr<TImpVyqF> Open() {
    auto d = std::make_unique<TImpVyqF>(Przdm(), settings);
    d->show();
    return d;
  }
};

TEST_F(PayrollImportDialogTest, SettingsAreReadAtShowingAndRememberedAtClosing) {
  {
    auto d = Open();
    // Nothing stored yet: no file, both boxes checked, no progress.
    EXPECT_EQ(d->windowTitle(), u("Import z programu glimorPłace"));
    EXPECT_EQ(d->FileEdit->text(), "");
    EXPECT_TRUE(d->WithoutZlecCheck->isChecked());
    EXPECT_TRUE(d->HighlightCheck->isChecked());
    EXPECT_FALSE(d->ProgressBar->isVisible());
    EXPECT_FALSE(d->ProgressLabel->isVisible());
    EXPECT_FALSE(d->BreakBtn->isEnabled());
    EXPECT_TRUE(d->StartBtn->isEnabled());
    d->FileEdit->setText(QStringLiteral("\"/tmp/wypłaty.eks\""));
    d->HighlightCheck->setChecked(false);
    d->CloseBtn->click();
    EXPECT_FALSE(d->isVisible());
  }
  EXPECT_EQ(settings.ReadUserString("Veririv", "ImportFromVyq", 1, {}), u("\"/tmp/wypłaty.eks\""));
  EXPECT_FALSE(settings.ReadUserBool("Veririv", "ImportFromVyqHighlight", 1, true));
  EXPECT_TRUE(settings.ReadUserBool("Veririv", "ImportFromVyqWithoutZlec", 1, false));
  // A name stored without quotes shows in them too; Esc closes and stores again.
  settings.WriteUserString("Veririv", "ImportFromVyq", 1, "/tmp/vyq.eks");
  auto d = Open();
  EXPECT_EQ(d->FileEdit->text(), "\"/tmp/vyq.eks\"");
  EXPECT_EQ(d->FileName(), "/tmp/vyq.eks");
  EXPECT_FALSE(d->HighlightCheck->isChecked());
  d->WithoutZlecCheck->setChecked(false);
  QTest::keyClick(d->FileEdit, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(settings.ReadUserBool("Veririv", "ImportFromVyqWithoutZlec", 1, true));
}

TEST_F(PayrollImportDialogTest, StartImportsTellsAndCloses) {
  auto d = Open();
  d->FileEdit->setText(QLatin1Char('"') + File(3) + QLatin1Char('"'));
  d->StartBtn->click();
  EXPECT_EQ(user.texts(), QStringList{u("OK. Import zakończony pomyślnie")});
  EXPECT_EQ(user.shown().back().request.caption, "Import");
  EXPECT_EQ(user.shown().back().request.kind, MsgKind::Info);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(Transfers(), 3);
}

TEST_F(PayrollImportDialogTest, FailuresAreToldAndTheDialogStaysOpen) {
  auto d = Open();
  d->FileEdit->setText(Path(QStringLiteral("brak.eks")));
  d->StartBtn->click();
  d->FileEdit->setText(File(2, "1,00"));
  d->StartBtn->click();
  EXPECT_EQ(user.texts(),
            QStringList({u("Błąd. Import przerwany. Nie znaleziono pliku o podanej nazwie"),
                         u("Zły format pliku z danymi lub inny błąd\r\n(wiersz 1: nieprawidłowa "
                           "kwota \"1,00\")\r\nNie zaimportowano żadnego przelewu.")}));
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->StartBtn->isEnabled());
  EXPECT_FALSE(d->BreakBtn->isEnabled());
  EXPECT_FALSE(d->ProgressBar->isVisible());
  EXPECT_EQ(Transfers(), 0);
}

TEST_F(PayrollImportDialogTest, BreakWhileTheImportRunsImportsNothing) {
  auto d = Open();
  d->FileEdit->setText(File(5));
  bool runningAtBreak = false;
  // Pressed once the first line is in: the dialog takes one pending event between lines.
  QMetaObject::invokeMethod(
      d->BreakBtn,
      [&] {
        runningAtBreak = d->BreakBtn->isEnabled() && d->ProgressBar->isVisible() && !d->StartBtn->isEnabled();
        d->BreakBtn->click();
      },
      Qt::QueuedConnection);
  d->StartBtn->click();
  EXPECT_TRUE(runningAtBreak);
  EXPECT_EQ(user.texts(),
            QStringList{u("Import przerwany przez użytkownika\r\nNie zaimportowano żadnego przelewu.")});
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(Transfers(), 0);
}

TEST_F(PayrollImportDialogTest, F1ShowsTheDialogsHelp) {
  int context = 0;
  ListHooks().callHelp = [&context](int c) { context = c; };
  auto d = Open();
  QTest::keyClick(d.get(), Qt::Key_F1);
  EXPECT_EQ(context, 50600);
}

} // namespace
} // namespace dz::test
