// The five message routines through the scripted user: captions, button sets and defaults,
// beeps by the sound switches, switched-off kinds, the ERRORMSG entry and the script's checks.
#include "foundation/codepage.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/user_log.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz {
namespace {

// Gives each test a temporary main folder and fresh program variables. The message code reads the
// variables, the hooks and the log path from process-wide state, so whatever a test changes there
// has to be undone.
class MessagesTest : public ::testing::Test {
protected:
  // The variables are reset before MainDir is set, because a later reset would lose the path. BIN
  // is created here since the log is looked for inside it.
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkdir(QStringLiteral("BIN"));
    Vars().MainDir = dir_.path();
  }
  // An empty function removes a hook. A hook left in place would decide beeps or hide boxes in the
  // next test.
  void TearDown() override {
    SetMessageBeepHook({});
    SetMessageEnabledHook({});
    ResetProgramVars();
  }
  QString CommonLog() const { return dir_.path() + QStringLiteral("/BIN/log.txt"); }
  QTemporaryDir dir_;
};

TEST_F(MessagesTest, CaptionsAndKindsOfTheFiveRoutines) {
  ScriptedUser user;
  // One answer is enough for the seven calls below: ConfirmMsg is the one that consumes it, the
  // other boxes just get closed.
  user.Answer(IdYes);
  ErrorMsg(QStringLiteral("e"), false, QString());
  WarningMsg(QStringLiteral("w"));
  WarningMsg(QStringLiteral("w2"), QStringLiteral("Własny"));
  InfoMsg(QStringLiteral("i"));
  EXPECT_EQ(ConfirmMsg(QStringLiteral("Czy usunąć?"), MbYesNo + MbIconQuestion), IdYes);
  DetailErrorMsg(QStringLiteral("Tej pozycji nie można usunąć."), QStringLiteral("szczegóły"), true);
  ShowNoRecordMessage();

  const auto &s = user.shown();
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(s[0].request.caption, QString()); // an empty caption of ErrorMsg stays empty
  EXPECT_EQ(s[1].request.caption, QStringLiteral("Uwaga"));
  EXPECT_EQ(s[2].request.caption, QStringLiteral("Własny"));
  EXPECT_EQ(s[3].request.caption, QStringLiteral("Informacja"));
  EXPECT_EQ(s[4].request.caption, QStringLiteral("Potwierdzenie"));
  EXPECT_EQ(s[5].request.caption, QStringLiteral("Ostrzeżenie"));
  EXPECT_EQ(s[5].request.details, QStringLiteral("szczegóły"));
  EXPECT_EQ(s[6].request.text, QStringLiteral("Brak pozycji"));
  // The two WarningMsg calls make up this count. The detail box carries the caption "Ostrzeżenie"
  // but is not counted as a Warning.
  EXPECT_EQ(user.count(MsgKind::Warning), 2);
}

TEST(ButtonsOfTest, ButtonSetsAndDefaults) {
  struct Case {
    // Button set, default button and icon are added into one number, for example 4 + 256 + 32 =
    // 292 for Yes/No, second button default, question icon.
    int flags;
    std::vector<int> ids;
    int defaultId;
  } cases[] = {
      {MbOkCancel, {IdOk, IdCancel}, IdOk},
      {MbYesNoCancel, {IdYes, IdNo, IdCancel}, IdYes},
      {MbYesNo, {IdYes, IdNo}, IdYes},
      {MbYesNo + MbDefButton2, {IdYes, IdNo}, IdNo},                     // 260
      {MbYesNoCancel + MbDefButton3, {IdYes, IdNo, IdCancel}, IdCancel}, // 515
      {MbYesNoCancel + MbDefButton2, {IdYes, IdNo, IdCancel}, IdNo},     // 259
      {MbYesNo + MbDefButton2 + MbIconQuestion, {IdYes, IdNo}, IdNo},    // 292
      {MbYesNo + MbDefButton3, {IdYes, IdNo}, IdYes},                    // no third button
  };
  for (const Case &c : cases) {
    MessageRequest r;
    r.kind = MsgKind::Confirm;
    r.buttons = c.flags;
    const ButtonSet set = ButtonsOf(r);
    EXPECT_EQ(set.ids, c.ids) << c.flags;
    // defaultIndex is a position in ids, not a button id. For 515 the index 2 picks IdCancel from
    // Yes, No, Cancel.
    EXPECT_EQ(set.ids[size_t(set.defaultIndex)], c.defaultId) << c.flags;
  }
  MessageRequest info;
  info.kind = MsgKind::Info;
  EXPECT_EQ(ButtonsOf(info).ids, std::vector<int>{IdOk});
}

TEST_F(MessagesTest, BeepsFollowTheSoundSwitches) {
  ScriptedUser user;
  // One answer for each of the two questions asked before the switches are turned on; the answer
  // to "c" is not what this test checks.
  user.Answer(IdNo).Answer(IdNo);
  InfoMsg(QStringLiteral("a"));
  ConfirmMsg(QStringLiteral("b"), MbYesNo);
  EXPECT_EQ(user.beeps(), 0);

  // The switches are changed while the user is already installed, so they must be read at each
  // call and not once at the start.
  Vars().SoundOnConfirm = true;
  Vars().SoundOnError = true;
  ConfirmMsg(QStringLiteral("c"), MbYesNo);
  InfoMsg(QStringLiteral("d"));
  DetailErrorMsg(QStringLiteral("e"), QStringLiteral("x"));
  EXPECT_EQ(user.beeps(), 2);
  const auto &s = user.shown();
  EXPECT_TRUE(s[2].beeped);  // the question beeped once, before it was shown
  EXPECT_FALSE(s[3].beeped); // information sound is off
  EXPECT_TRUE(s[4].beeped);  // the detail box beeps with the error switch
}

TEST_F(MessagesTest, BeepHookOverridesTheSwitches) {
  ScriptedUser user;
  Vars().SoundOnWarning = true;
  // The hook is checked against the switches in both directions: the warning stays silent although
  // its switch is on, and the information beeps although its switch is off.
  SetMessageBeepHook([](MsgKind kind) { return kind == MsgKind::Info; });
  WarningMsg(QStringLiteral("w"));
  InfoMsg(QStringLiteral("i"));
  EXPECT_FALSE(user.shown()[0].beeped);
  EXPECT_TRUE(user.shown()[1].beeped);
}

TEST_F(MessagesTest, SwitchedOffWarningsAndQuestions) {
  ScriptedUser user; // no answers queued: any question shown would fail the test
  SetMessageEnabledHook([](MsgKind kind) { return kind != MsgKind::Warning && kind != MsgKind::Confirm; });
  WarningMsg(QStringLiteral("nie widać"));
  // A switched-off question returns the agreeing button, Yes or OK, and ignores the default flag:
  // MbDefButton2 would have meant IdNo. Code behind a hidden question therefore goes ahead.
  EXPECT_EQ(ConfirmMsg(QStringLiteral("?"), MbYesNo + MbDefButton2), IdYes);
  EXPECT_EQ(ConfirmMsg(QStringLiteral("?"), MbOkCancel), IdOk);
  EXPECT_EQ(ConfirmMsg(QStringLiteral("?"), MbYesNoCancel + MbDefButton3), IdYes);
  InfoMsg(QStringLiteral("widać"));
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("widać")});
}

TEST_F(MessagesTest, ErrorMsgWritesItsEntryAfterTheBoxClosed) {
  // A user who looks at the log while the box is open finds no entry yet.
  class Watcher : public UserMessages {
  public:
    explicit Watcher(QString path) : path_(std::move(path)) {}
    int Show(const MessageRequest &) override {
      existedDuringBox = QFile::exists(path_);
      return IdOk;
    }
    void Beep() override {}
    // Starts as true so that the test fails if Show is never called.
    bool existedDuringBox = true;

  private:
    QString path_;
  } watcher(CommonLog());
  // Declared after the watcher, so it is destroyed first and the installed pointer does not
  // outlive its object.
  ScopedUserMessages scope(&watcher);

  // This call must come first: it shows that false suppresses the entry, and it leaves the log
  // absent for the check made inside the second box.
  ErrorMsg(QStringLiteral("Bez wpisu"), false);
  EXPECT_FALSE(QFile::exists(CommonLog()));
  ErrorMsg(QStringLiteral("Zły wybór: żółw"));
  EXPECT_FALSE(watcher.existedDuringBox);
  QFile f(CommonLog());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("------------ ERRORMSG --------- ")) << bytes.toStdString();
  // The expected tail is converted to code page 1250, so a log written in UTF-8 would fail on the
  // Polish letters. The middle of the entry is left unchecked.
  EXPECT_TRUE(bytes.endsWith(ToCp1250(QStringLiteral("\r\n       Msg: Zły wybór: żółw\r\n"))));
}

TEST_F(MessagesTest, ScriptReportsUnexpectedAndWrongQuestions) {
  QStringList failures;
  {
    // The script gets its own failure callback, so its complaints are collected and counted here
    // and do not fail the test.
    ScriptedMessages script([&failures](const QString &m) { failures << m; });
    ScopedUserMessages scope(&script);
    // Unexpected: answered with the safe button.
    EXPECT_EQ(ConfirmMsg(QStringLiteral("Usunąć?"), MbYesNoCancel), IdCancel);
    // The safe button is Cancel where the box has one, otherwise No.
    EXPECT_EQ(ConfirmMsg(QStringLiteral("Usunąć?"), MbYesNo), IdNo);
    EXPECT_EQ(failures.size(), 2);
    // A queued answer that expects another question.
    script.Answer(IdYes, QStringLiteral("Zapisać"));
    EXPECT_EQ(ConfirmMsg(QStringLiteral("Usunąć?"), MbYesNo), IdNo);
    EXPECT_EQ(failures.size(), 3);
    // An answer the box does not offer.
    script.Answer(IdCancel);
    EXPECT_EQ(ConfirmMsg(QStringLiteral("Usunąć?"), MbYesNo), IdNo);
    EXPECT_EQ(failures.size(), 4);
    // Fitting answers pass; one is left over.
    script.Answer(IdNo, QStringLiteral("Usunąć")).Answer(IdYes);
    EXPECT_EQ(ConfirmMsg(QStringLiteral("Usunąć?"), MbYesNo), IdNo);
    EXPECT_EQ(failures.size(), 4);
    // One answer left proves that the two rejected answers above were consumed too; otherwise they
    // would still be queued here.
    EXPECT_EQ(script.pendingAnswers(), 1);
  }
  // The count can grow from 4 to 5 only after the block ends, since the script reports leftovers
  // when it is destroyed.
  EXPECT_EQ(failures.size(), 5); // the unused answer, reported at the end
}

TEST_F(MessagesTest, WithoutAnImplementationQuestionsTakeTheDefault) {
  ScopedUserMessages none(nullptr);
  // With no implementation the default flag counts, unlike a question switched off by the hook,
  // which returns Yes for these same flags.
  EXPECT_EQ(ConfirmMsg(QStringLiteral("?"), MbYesNo + MbDefButton2), IdNo);
  EXPECT_EQ(ConfirmMsg(QStringLiteral("?"), MbYesNoCancel), IdYes);
}

} // namespace
} // namespace dz
