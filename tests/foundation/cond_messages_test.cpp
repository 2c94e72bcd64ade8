/*
 * Tests messages that the user can silence, with the last ticked answer returned in place of the
 * window. A scripted window supplies queued answers and records each showing, so the tests can
 * tell a remembered answer from a fresh one. The parameterised tests run the same steps against
 * the program's ini and the user's ini, then compare results, showings and sometimes the raw file
 * text. The program variables are global, so every test resets them before and after its work, and
 * a user must be logged on before the user storage can be used.
 */
#include "foundation/codepage.h"
#include "foundation/cond_messages.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using namespace dz;

namespace {

// Answers the window from a queue and counts how often it was shown.
class ScriptedCondWindow : public CondMessageWindow {
public:
  // Answers are handed out in the order queued; returning the object lets a test chain several.
  ScriptedCondWindow &Answer(int result, bool silence) {
    answers.push_back({result, silence});
    return *this;
  }
  // The showing is recorded before the queue is checked, so an unexpected one is counted too. With
  // an empty queue the test fails and a default answer is returned, because front() on an empty
  // deque is undefined.
  CondAnswer Show(int number, const QString &text, int kind) override {
    shown.push_back({number, kind, text});
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected conditional message " << number;
      return {};
    }
    const CondAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  struct Shown {
    int number, kind;
    QString text;
  };
  std::deque<CondAnswer> answers;
  std::vector<Shown> shown;
};

// Runs every case in both storages: 0, the program's own ini, and 1, the user's user<N>.ini.
class CondMessagesTest : public ::testing::TestWithParam<int> {
protected:
  // BIN and MainDir are set up before LogOn, which passes only the user number; StorageText later
  // looks for the user's file under that folder.
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    LogOn(1);
  }
  void TearDown() override {
    // An answer left in the queue means the window was shown less often than the test expected.
    EXPECT_TRUE(window.answers.empty());
    ResetProgramVars();
  }
  void LogOn(int userNo) {
    Vars().UserNo = userNo;
    settings.OpenUserFiles(userNo);
  }
  int storage() const { return GetParam(); }
  int Show(int number, int kind = CondQuestion) {
    return messages.ShowCondMessage(number, QStringLiteral("Kontynuować?"), storage(), kind);
  }
  // The path follows the current UserNo, so after LogOn(2) it points to user2.ini. A file that
  // can't be opened gives an empty string.
  QString StorageText() const {
    QFile f(storage() == CondStorageProgram
                ? ownIni
                : QDir(db.path()).filePath(QStringLiteral("BIN/user%1.ini").arg(Vars().UserNo)));
    return f.open(QIODevice::ReadOnly) ? FromCp1250(f.readAll()) : QString();
  }

  QTemporaryDir db;
  QTemporaryDir config;
  QString ownIni = QDir(config.path()).filePath(QStringLiteral("DEzozore.ini"));
  Settings settings;
  ScriptedCondWindow window;
  // Members are initialised in the order declared, so config must come before ownIni, and
  // settings, window and ownIni before messages.
  CondMessages messages{settings, window, ownIni};
  ScriptedUser user;
};

} // namespace

TEST_P(CondMessagesTest, ShownUntilSilencedThenTheAnswerIsRemembered) {
  window.Answer(6, false).Answer(7, true);
  EXPECT_EQ(Show(11), 6);
  EXPECT_EQ(Show(11), 7);
  // The key 11 holds the show flag, 0 when silenced, and _11 the remembered answer: 7 from the
  // ticked showing, not 6 from the unticked one.
  EXPECT_EQ(StorageText(), QStringLiteral("[Komunikaty]\r\n11=0\r\n_11=7\r\n"));
  // Silenced: the remembered "&Nie" comes back without the window.
  EXPECT_EQ(Show(11), 7);
  EXPECT_EQ(Show(11), 7);
  ASSERT_EQ(window.shown.size(), 2u);
  EXPECT_EQ(window.shown[0].kind, CondQuestion);
  EXPECT_EQ(window.shown[0].text, QStringLiteral("Kontynuować?"));

  // Switched back on: shown again; an answer without the tick leaves the remembered one.
  messages.ReenableCondMessage(11, storage());
  window.Answer(6, false);
  EXPECT_EQ(Show(11), 6);
  // Only the flag went back to 1; the unticked 6 did not overwrite the stored 7.
  EXPECT_EQ(StorageText(), QStringLiteral("[Komunikaty]\r\n11=1\r\n_11=7\r\n"));
  // Ticked again: the new answer replaces it.
  window.Answer(6, true);
  EXPECT_EQ(Show(11), 6);
  EXPECT_EQ(Show(11), 6);
  // Two showings before the silencing, one after switching back on and one with the new tick make
  // four; the last call was answered from storage.
  EXPECT_EQ(window.shown.size(), 4u);
}

TEST_P(CondMessagesTest, ClosedWithTheTickRemembersTwoAndAMissingAnswerCountsAsYes) {
  window.Answer(CondClosedResult, true);
  // Closing the window counts as an answer: with the tick, the second call returns the same result
  // though the queue is empty.
  EXPECT_EQ(Show(14, CondWarning), CondClosedResult);
  EXPECT_EQ(Show(14, CondWarning), CondClosedResult);

  IniFile file(storage() == CondStorageProgram ? ownIni
                                               : QDir(db.path()).filePath(QStringLiteral("BIN/user1.ini")));
  // Writes the flag alone, without _509, so the message is silenced with no stored answer and 6 is
  // returned.
  file.WriteBool(QStringLiteral("Komunikaty"), QStringLiteral("509"), false);
  EXPECT_EQ(Show(509), 6);
  EXPECT_TRUE(window.answers.empty());
  EXPECT_EQ(window.shown.size(), 1u);
}

// The bank and the tax-office library imports share number 507: silencing it in one silences both.
TEST_P(CondMessagesTest, SharedNumberSilencesBothCallers) {
  // One answer serves two calls; if the second opened the window, the empty queue would fail the
  // test.
  window.Answer(7, true);
  EXPECT_EQ(
      messages.ShowCondMessage(507, QStringLiteral("Bank \"X\" o numerze 1 jest używany"), storage(), 1), 7);
  EXPECT_EQ(messages.ShowCondMessage(507, QStringLiteral("Urząd skarbowy \"Y\" o kodzie \"1\" jest używany"),
                                     storage(), 1),
            7);
}

TEST_P(CondMessagesTest, StorageZeroIsSharedByUsersStorageOneIsPerUser) {
  window.Answer(1, true);
  EXPECT_EQ(Show(3, CondWarning), 1);
  // From here the user storage is user2.ini, which has no entry for message 3, while the program's
  // ini still holds the one written under user 1.
  LogOn(2);
  if (storage() == CondStorageProgram) {
    EXPECT_EQ(Show(3, CondWarning), 1);
    EXPECT_EQ(window.shown.size(), 1u);
  } else {
    window.Answer(1, false);
    EXPECT_EQ(Show(3, CondWarning), 1);
    EXPECT_EQ(window.shown.size(), 2u);
  }
}

TEST_P(CondMessagesTest, BeepsWhenWarningSoundIsOn) {
  window.Answer(1, false).Answer(1, false);
  Show(1, CondWarning);
  EXPECT_EQ(user.beeps(), 0);
  // The setting is changed after messages was built, so it has to be read at each call: the first
  // showing stays silent and the second beeps once.
  Vars().SoundOnWarning = true;
  Show(1, CondWarning);
  EXPECT_EQ(user.beeps(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothStorages, CondMessagesTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &p) {
                           return p.param == 0 ? "ProgramIni" : "UserIni";
                         });

TEST(CondMessagesNoUser, UserStorageWithoutLogonShowsNothingAndWritesNothing) {
  ResetProgramVars();
  QTemporaryDir db, config;
  Vars().MainDir = db.path();
  Settings settings;
  ScriptedCondWindow window;
  CondMessages messages(settings, window, QDir(config.path()).filePath(QStringLiteral("DEzozore.ini")));
  // No answer is queued, so 0 has to come back without the window being opened.
  EXPECT_EQ(messages.ShowCondMessage(11, QStringLiteral("?"), CondStorageUser, CondQuestion), 0);
  messages.ReenableCondMessage(11, CondStorageUser);
  EXPECT_TRUE(window.shown.empty());
  // The program's own ini is missing: read as the defaults, so shown.
  window.Answer(1, false);
  EXPECT_EQ(messages.ShowCondMessage(14, QStringLiteral("?"), CondStorageProgram, CondWarning), 1);
  // An answer without the tick must not even create the ini file.
  EXPECT_TRUE(QDir(config.path()).entryList(QDir::Files).isEmpty());
  ResetProgramVars();
}

TEST(CondMessagesReenableAll, ErasesBothSectionsAndTellsTheUser) {
  ResetProgramVars();
  QTemporaryDir db, config;
  ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
  Vars().MainDir = db.path();
  Settings settings;
  settings.OpenUserFiles(1);
  const QString own = QDir(config.path()).filePath(QStringLiteral("DEzozore.ini"));
  ScriptedCondWindow window;
  CondMessages messages(settings, window, own);
  window.Answer(7, true).Answer(1, true);
  messages.ShowCondMessage(11, QStringLiteral("?"), CondStorageUser, CondQuestion);
  messages.ShowCondMessage(5, QStringLiteral("!"), CondStorageProgram, CondWarning);
  // An unrelated section in the same file, there to prove that ReenableAll erases only the message
  // section.
  IniFile(own).WriteString(QStringLiteral("Katalog główny"), QStringLiteral("Katalog"),
                           QStringLiteral("/dane"));

  ScriptedUser user;
  messages.ReenableAll();
  EXPECT_EQ(user.texts(),
            QStringList{QStringLiteral("OK. Wszystkie warunkowe komunikaty zostały przywrócone")});
  EXPECT_FALSE(settings.UserIni()->SectionExists(QStringLiteral("Komunikaty")));
  EXPECT_FALSE(IniFile(own).SectionExists(QStringLiteral("Komunikaty")));
  EXPECT_EQ(IniFile(own).ReadString(QStringLiteral("Katalog główny"), QStringLiteral("Katalog"), {}),
            QStringLiteral("/dane"));
  window.Answer(6, false);
  // Message 11 was silenced with 7, so getting 6 shows that the window was asked again.
  EXPECT_EQ(messages.ShowCondMessage(11, QStringLiteral("?"), CondStorageUser, CondQuestion), 6);
  ResetProgramVars();
}
