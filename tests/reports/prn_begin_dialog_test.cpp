// "WYDRUK LISTY": the remembered title (a stored empty one leaves the caller's), Cancel handing the
// edited lines back and storing nothing, and the Enter key with the Enter-key setting off and on.

#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "reports/ui/prn_begin_dialog.h"
#include "support/modal_script.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace dz::test {
namespace {

QString u(const char *s) {
  return QString::fromUtf8(s);
}

class PrnBeginTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    QDir().mkpath(root.filePath(u("BIN")));
    Vars().MainDir = root.path();
    settings.OpenUserFiles(1);
  }
  void TearDown() override {
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  // Shows the dialog for USERS.DB with the caller's title, works it with `act`; its result.
  int Ask(QStringList &lines, bool &frames, bool &portrait, const std::function<void(TPrnBeginF &)> &act) {
    ModalScript script;
    script.Then("dz::TPrnBeginF", [&](QWidget *w) { act(*static_cast<TPrnBeginF *>(w)); });
    TPrnBeginF dialog(&settings);
    dialog.AskListPrintOptions(lines, frames, true, u("USERS.DB"), portrait);
    return dialog.result();
  }
  QString Stored() { return settings.ReadUserText(PrnBeginTitleSection(), u("USERS.DB"), 1, u("<brak>")); }

  QTemporaryDir root;
  Settings settings;
};

TEST_F(PrnBeginTest, RememberedTitle) {
  settings.WriteUserText(PrnBeginTitleSection(), u("USERS.DB"), 1, QString());
  QStringList lines{u("Użytkownicy")};
  bool frames = true, portrait = true;
  QString shown;
  EXPECT_EQ(Ask(lines, frames, portrait,
                [&](TPrnBeginF &d) {
                  shown = d.TitleMemo->toPlainText();
                  d.LandscapeRadio->setChecked(true);
                  d.OKBtn->click();
                }),
            QDialog::Accepted);
  EXPECT_EQ(shown, u("Użytkownicy"));
  EXPECT_FALSE(portrait);
  EXPECT_TRUE(frames);

  settings.WriteUserText(PrnBeginTitleSection(), u("USERS.DB"), 1, u("Lista\r\nużytkowników"));
  lines = {u("Użytkownicy")};
  Ask(lines, frames, portrait, [&](TPrnBeginF &d) {
    shown = d.TitleMemo->toPlainText();
    d.TitleMemo->clear();
    d.OKBtn->click();
  });
  EXPECT_EQ(shown, u("Lista\nużytkowników"));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_EQ(Stored(), QString()) << "OK stores the title even empty";
}

TEST_F(PrnBeginTest, CancelHandsLinesBackAndStoresNothing) {
  QStringList lines{u("Użytkownicy")};
  bool frames = false, portrait = true;
  EXPECT_EQ(Ask(lines, frames, portrait,
                [&](TPrnBeginF &d) {
                  d.TitleMemo->setPlainText(u("Pierwsza\nDruga"));
                  d.WLinesCheckBox->setChecked(true);
                  QTest::keyClick(d.TitleMemo, Qt::Key_Escape);
                }),
            QDialog::Rejected);
  EXPECT_EQ(lines, (QStringList{u("Pierwsza"), u("Druga")}));
  EXPECT_TRUE(frames);
  EXPECT_EQ(Stored(), u("<brak>"));
}

TEST_F(PrnBeginTest, EnterKey) {
  // The setting on: Shift+Enter a new line, Ctrl+Enter nothing, Enter the next control.
  QStringList lines{u("A")};
  bool frames = false, portrait = true;
  // The focused control's name is taken while the dialog still lives.
  QString focus;
  EXPECT_EQ(Ask(lines, frames, portrait,
                [&](TPrnBeginF &d) {
                  d.TitleMemo->moveCursor(QTextCursor::End);
                  QTest::keyClick(d.TitleMemo, Qt::Key_Return, Qt::ShiftModifier);
                  QTest::keyClicks(d.TitleMemo, u("B"));
                  QTest::keyClick(d.TitleMemo, Qt::Key_Return, Qt::ControlModifier);
                  QTest::keyClick(d.TitleMemo, Qt::Key_Return);
                  if (QWidget *w = QApplication::focusWidget())
                    focus = w->objectName();
                  QTest::keyClick(d.TitleMemo, Qt::Key_PageDown);
                }),
            QDialog::Accepted);
  EXPECT_EQ(lines, (QStringList{u("A"), u("B")}));
  EXPECT_EQ(focus, u("WLinesCheckBox"));

  // The setting off: Enter anywhere presses OK.
  settings.WriteUserBool(u("EnterKey"), u("Active"), 1, false);
  EXPECT_EQ(
      Ask(lines, frames, portrait, [&](TPrnBeginF &d) { QTest::keyClick(d.WLinesCheckBox, Qt::Key_Return); }),
      QDialog::Accepted);
  EXPECT_EQ(Stored(), u("A\r\nB"));
}

} // namespace
} // namespace dz::test
