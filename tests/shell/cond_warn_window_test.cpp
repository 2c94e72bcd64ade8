/*
 * Drives the conditional message window by itself and then through CondMessages. Layout and
 * captions are read after Prepare, which needs no modal loop, while answers are tested by queueing
 * an action with WhenShown and then calling Execute, which blocks until that action closes the
 * window. The last test puts the window behind CondMessages and the user settings, where a ticked
 * answer has to spare the user a second question. That test changes the program variables shared
 * by the process, so it resets them at both ends.
 */
#include "foundation/cond_messages.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "shell/ui/cond_warn_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dz;

namespace {

// Runs action on the window once its modal loop runs.
void WhenShown(std::function<void(TCondWarnF *)> action) {
  // The caller blocks in Execute after this, so the action has to be queued beforehand; a timer of
  // zero delay fires when the modal loop takes events.
  QTimer::singleShot(0, [action] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *window = qobject_cast<TCondWarnF *>(w); window && window->isVisible()) {
        action(window);
        // The action normally closes the window, so the search stops here instead of going on
        // through a list of widgets that may have changed.
        return;
      }
    ADD_FAILURE() << "no conditional message window";
  });
}

QStringList ButtonTexts(const TCondWarnF &w) {
  QStringList out;
  for (QPushButton *b : w.findChildren<QPushButton *>())
    out.append(b->text());
  return out;
}

} // namespace

TEST(CondWarnWindow, KindsCaptionsButtonsAndFocus) {
  struct Case {
    int kind;
    const char *caption;
    QStringList buttons;
    // The number given to button(), which is also the result Execute returns after a click on that
    // button: 1, 6 or 7 in these tests.
    int focused;
    bool icon;
  } cases[] = {
      {CondWarning, "Uwaga", {QStringLiteral("&OK")}, 1, true},
      {CondQuestion, "Potwierdzenie", {QStringLiteral("&Tak"), QStringLiteral("&Nie")}, 6, true},
      {CondChoice,
       "Uwaga",
       {QStringLiteral("Twórz"), QStringLiteral("Usuń"), QStringLiteral("Ignoruj")},
       7,
       false},
  };
  for (const auto &c : cases) {
    TCondWarnF w(c.kind);
    w.Prepare(1, QStringLiteral("Tekst"));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(ButtonTexts(w), c.buttons);
    EXPECT_TRUE(w.button(c.focused)->isDefault()) << c.kind;
    // The kind with three buttons carries no picture, so its pixmap has to be null; the other two
    // kinds must have one.
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("Image"))->pixmap().isNull(), !c.icon);
    EXPECT_EQ(w.CheckBox->text(), QStringLiteral("Nie pokazuj &więcej tego komunikatu"));
  }
}

TEST(CondWarnWindow, ButtonsCloseBoxAndTheTick) {
  struct Case {
    int kind, result;
    bool tick;
  } cases[] = {{CondWarning, 1, false}, {CondQuestion, 6, true}, {CondQuestion, 7, true},
               {CondChoice, 1, false},  {CondChoice, 6, true},   {CondChoice, 7, false}};
  for (const auto &c : cases) {
    TCondWarnF w(c.kind);
    WhenShown([c](TCondWarnF *window) {
      // The tick comes before the click, since the click ends the modal loop and the answer is
      // taken then.
      window->CheckBox->setChecked(c.tick);
      window->button(c.result)->click();
    });
    const CondAnswer a = w.Execute(11, QStringLiteral("Kontynuować?"));
    EXPECT_EQ(a.result, c.result);
    // The tick is reported apart from the button: {CondQuestion, 7, true} gives result 7 with
    // silenced true, and {CondChoice, 7, false} the same result with silenced false.
    EXPECT_EQ(a.silenced, c.tick);
  }
  TCondWarnF w(CondQuestion);
  WhenShown([](TCondWarnF *window) {
    window->CheckBox->setChecked(true);
    // Closing without a button gives a result of its own, yet the tick set before it still counts.
    window->close();
  });
  const CondAnswer closed = w.Execute(11, QStringLiteral("Kontynuować?"));
  EXPECT_EQ(closed.result, CondClosedResult);
  EXPECT_TRUE(closed.silenced);
}

TEST(CondWarnWindow, LayoutWrapsLongTextsAndCentresShortOnes) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  TCondWarnF shortOne(CondQuestion);
  shortOne.Prepare(11, QStringLiteral("Kontynuować?"));
  const QRect label = shortOne.MsgLbl->geometry();
  const QRect icon = shortOne.Image->geometry();
  EXPECT_EQ(icon.size(), QSize(32, 32));
  // Centres are whole pixels, so an odd and an even height can differ by one.
  EXPECT_LE(std::abs(label.center().y() - icon.center().y()), 1);
  EXPECT_GT(label.left(), icon.right());
  // Short as the text is, the buttons and the check box stay inside the window.
  for (QWidget *child : shortOne.findChildren<QWidget *>())
    if (child->isVisibleTo(&shortOne)) {
      EXPECT_GE(child->geometry().left(), 0) << child->objectName().toStdString();
      // QRect::right() is left plus width minus one, so this bound leaves one pixel to spare.
      EXPECT_LE(child->geometry().right(), shortOne.width()) << child->objectName().toStdString();
      EXPECT_LE(child->geometry().bottom(), shortOne.height()) << child->objectName().toStdString();
    }
  EXPECT_LT(shortOne.button(6)->geometry().right(), shortOne.button(7)->geometry().left());
  EXPECT_GT(shortOne.CheckBox->geometry().top(), label.bottom());
  EXPECT_GT(shortOne.button(6)->geometry().top(), shortOne.CheckBox->geometry().top());
  // QRect::center() rounds down, hence the tolerance. On a screen 800 wide starting at 0 it gives
  // 399, while a window 200 wide at x 300 gives 300 + 100 = 400.
  EXPECT_LE(std::abs((shortOne.x() + shortOne.width() / 2) - screen.center().x()), 1);

  QString longText;
  // Forty copies make over two thousand characters, far too many for one line in half a screen.
  for (int i = 0; i < 40; ++i)
    longText += QStringLiteral("Kursy walut wymienionych poniżej NIE zostały odczytane. ");
  TCondWarnF longOne(CondWarning);
  longOne.Prepare(551, longText);
  EXPECT_LE(longOne.MsgLbl->width(), screen.width() / 2);
  EXPECT_GT(longOne.MsgLbl->height(), 4 * longOne.fontMetrics().height());
  // A text taller than the picture starts level with its top, where a short one is centred on it.
  EXPECT_EQ(longOne.MsgLbl->y(), longOne.Image->y());
  EXPECT_GT(longOne.button(1)->y(), longOne.MsgLbl->geometry().bottom());

  // Template tags in a message are text, not markup.
  TCondWarnF tag(CondWarning);
  // QLabel's default format guesses, and could take <b> for markup and drop it from the message.
  tag.Prepare(7, QStringLiteral("Błąd składni - nieznany tag (<b>) w makiecie A"));
  EXPECT_EQ(tag.MsgLbl->textFormat(), Qt::PlainText);
}

// The real window behind the logic: a question answered "&Nie" with the tick is remembered.
TEST(CondWarnWindow, ThroughConditionalMessages) {
  ResetProgramVars();
  QTemporaryDir db, config;
  ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
  Vars().MainDir = db.path();
  Settings settings;
  settings.OpenUserFiles(1);
  QtCondMessageWindow window;
  CondMessages messages(settings, window, QDir(config.path()).filePath(QStringLiteral("DEzozore.ini")));
  WhenShown([](TCondWarnF *w) {
    EXPECT_EQ(w->number(), 11);
    w->CheckBox->setChecked(true);
    w->button(7)->click();
  });
  EXPECT_EQ(messages.ShowCondMessage(11, QStringLiteral("Kontynuować?"), CondStorageUser, CondQuestion), 7);
  // No action is queued for this second call, so the 7 has to come from the remembered answer
  // without a window.
  EXPECT_EQ(messages.ShowCondMessage(11, QStringLiteral("Kontynuować?"), CondStorageUser, CondQuestion), 7);
  // The key is an underscore and the message number, 11 giving "_11", and the value is the result
  // of the button.
  EXPECT_EQ(settings.UserIni()->ReadString(QStringLiteral("Komunikaty"), QStringLiteral("_11"), {}),
            QStringLiteral("7"));
  ResetProgramVars();
}
