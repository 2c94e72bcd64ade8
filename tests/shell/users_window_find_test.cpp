// The users window opened from the program's main window: a letter typed in its grid opens the find
// dialog with that letter, a search by name finds the row, and the ordering is kept in the user's
// settings when the window closes and read again when it opens.
#include "main_window_fixture.h"

#include "lists/ui/find_dialog.h"
#include "registers/ui/user_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

class UsersWindowFind : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    AddGroup(2, "Kasjerzy", {"GO_FI"});
    AddUser(2, "JAN", "TAJNE1", 2);
    AddUser(3, "ZOFIA", "TAJNE2", 2);
  }
};

TEST_F(UsersWindowFind, TypedLetterOpensTheSearchThatFindsTheRow) {
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR");
  QString typed, found, selected = QStringLiteral("?");
  int caret = -1;
  modalAnswers.push_back([&](QWidget *w) {
    auto *u = qobject_cast<TUserF *>(w);
    ASSERT_NE(u, nullptr) << w->metaObject()->className();
    QTest::keyClick(u->LGrid, 'z');
    found = u->Table()->fieldByName(QStringLiteral("Nazwa")).asString();
    if (!pictures.isEmpty())
      u->grab().save(pictures + "/users_found.png");
    u->close();
  });
  modalAnswers.push_back([&](QWidget *w) {
    auto *d = qobject_cast<TFindRecDlg *>(w);
    ASSERT_NE(d, nullptr) << w->metaObject()->className();
    typed = d->TextCombo->currentText();
    caret = d->TextCombo->lineEdit()->cursorPosition();
    selected = d->TextCombo->lineEdit()->selectedText();
    QTest::keyClicks(d->TextCombo->lineEdit(), "of");
    if (!pictures.isEmpty())
      d->grab().save(pictures + "/find_dialog.png");
    d->OKBtn->click();
  });
  Run({}, [&] { PMainF->tlbUserBis->click(); });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(modalsAnswered, 3);
  EXPECT_EQ(typed, QStringLiteral("z"));
  EXPECT_EQ(caret, 1);
  EXPECT_TRUE(selected.isEmpty()) << "typing goes on after the letter";
  EXPECT_EQ(found, QStringLiteral("ZOFIA"));
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
  // The ordering kept in user1.ini, the search history beside USERS.DB.
  EXPECT_TRUE(IniFile(ResolvePathNoCase(db + "/BIN", "user1.ini")).ValueExists("User", "IndexName"));
  EXPECT_TRUE(QFile::exists(ResolvePathNoCase(db + "/BIN", "USERS.FRC")));
}

} // namespace
