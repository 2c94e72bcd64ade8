// The real boxes offscreen: Polish captions and buttons, default buttons and Escape, the layout of
// the error window with its details, and the way QtUserMessages runs them modally.
#include "foundation/ui/message_boxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace dz {
namespace {

// A key pressed and released where the window's focus is.
void KeyClick(QWidget *w, int key) {
  // Before any child has taken focus the window itself gets the key. A key that the focused button
  // ignores travels on to its parents, which is how Escape reaches the box.
  QWidget *target = w->focusWidget() ? w->focusWidget() : w;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  // sendEvent delivers at once and leaves ownership with the caller, so the events can live on the
  // stack. The target is used again for the release and must survive the press, even if that
  // closes the box.
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

// Runs the action on the modal window as soon as it is open.
void WhenModal(std::function<void(QWidget *)> action) {
  // Call this before the call that blocks: the timer has no parent and is served by the modal
  // window's own event loop, polling every 10 ms until a window is there.
  auto *timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
      // Stopped before the action runs, since an action may process events itself and a live timer
      // would then start it a second time. The timer is still emitting its signal here, hence
      // deleteLater instead of delete.
      timer->stop();
      timer->deleteLater();
      action(w);
    }
  });
  timer->start();
}

// The argument is a button set with an optional default-button flag added to it, as in MbYesNo +
// MbDefButton2.
MessageRequest Confirm(int buttons) {
  MessageRequest r;
  r.kind = MsgKind::Confirm;
  r.text = QStringLiteral("Czy usunąć?");
  r.caption = QStringLiteral("Potwierdzenie");
  r.buttons = buttons;
  return r;
}

QStringList ButtonTexts(QWidget *w) {
  QList<QPushButton *> buttons = w->findChildren<QPushButton *>();
  // findChildren gives no screen order, so the buttons are sorted by their left edge. With several
  // buttons this means something only once the layout has placed them.
  std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
  QStringList texts;
  for (QPushButton *b : buttons)
    texts << b->text();
  return texts;
}

TEST(MessageBoxWindowTest, PolishButtonsInOrderWithTheirDefault) {
  struct Case {
    int buttons;
    QStringList texts;
    // Without a flag the first button is the default; MbDefButton2 and MbDefButton3 move it to the
    // second and third, so Yes/No/Cancel with MbDefButton3 expects Cancel.
    int defaultId;
  } cases[] = {
      {MbOkCancel, {"&OK", "&Anuluj"}, IdOk},
      {MbYesNo, {"&Tak", "&Nie"}, IdYes},
      {MbYesNo + MbDefButton2, {"&Tak", "&Nie"}, IdNo},
      {MbYesNoCancel + MbDefButton3, {"&Tak", "&Nie", "&Anuluj"}, IdCancel},
  };
  for (const Case &c : cases) {
    MessageBoxWindow box(Confirm(c.buttons));
    // Shown without a modal loop, so that the layout has placed the buttons before their order is
    // read.
    box.show();
    QApplication::processEvents();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Potwierdzenie"));
    EXPECT_EQ(box.findChild<QLabel *>(QStringLiteral("MsgLbl"))->text(), QStringLiteral("Czy usunąć?"));
    EXPECT_EQ(ButtonTexts(&box), c.texts) << c.buttons;
    EXPECT_TRUE(box.button(c.defaultId)->isDefault()) << c.buttons;
    box.hide();
  }
}

// A firm folder's name is never broken after its dot, in either kind of box.
TEST(MessageBoxWindowTest, FolderNamesWithANumberStayOnOneLine) {
  const QString text = QStringLiteral("Konwersja zastąpi dane ogólne (BIN) i dane firm (DANE.1, DANE.12) w "
                                      "katalogu\r\n/tmp/baza.2/DANE.3.\r\n\r\nKontynuować?");
  MessageRequest r = Confirm(MbYesNo);
  r.text = text;
  MessageBoxWindow box(r);
  TDetailErrF window;
  window.Prepare(text, QString(), false);
  for (const QLabel *label : {box.findChild<QLabel *>(QStringLiteral("MsgLbl")), window.MsgLbl}) {
    const QString shown = label->text();
    // The label may hold word joiners (U+2060) that the caller's text lacks; with them taken out
    // it must match exactly. The removal works on a copy because the joiners are needed below.
    EXPECT_EQ(QString(shown).remove(QChar(0x2060)), text);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, shown);
    // Each boundary is a place where a line may break before shown[at]. In "DANE.12" a boundary at
    // the 1 has the dot, or a joiner, before it and a digit after it, and fails. The end of the
    // text is left out, since no character follows it.
    for (qsizetype at = lines.toNextBoundary(); at > 0 && at < shown.size(); at = lines.toNextBoundary())
      EXPECT_FALSE(shown[at] == QChar(0x2060) ||
                   ((shown[at - 1] == QLatin1Char('.') || shown[at - 1] == QChar(0x2060)) && shown[at].isDigit()))
          << "a break after " << shown.left(at).toStdString();
  }
}

TEST(MessageBoxWindowTest, EnterTakesTheDefaultAndEscapeFollowsTheSet) {
  struct Case {
    int buttons;
    Qt::Key key;
    int answer; // 0: the box stays open
  } cases[] = {
      {MbYesNo + MbDefButton2, Qt::Key_Return, IdNo},
      {MbYesNo, Qt::Key_Return, IdYes},
      {MbYesNoCancel, Qt::Key_Escape, IdCancel},
      {MbOkCancel, Qt::Key_Escape, IdCancel},
      {MbYesNo, Qt::Key_Escape, 0},
  };
  for (const Case &c : cases) {
    MessageBoxWindow box(Confirm(c.buttons));
    bool stillOpen = false;
    WhenModal([&](QWidget *w) {
      KeyClick(w, c.key);
      // Lets whatever the key set off finish before the box is asked whether it is still open.
      QApplication::processEvents();
      stillOpen = w->isVisible();
      // A box that ignored the key would keep Execute waiting forever, so the test ends it with
      // Yes itself.
      if (stillOpen)
        static_cast<MessageBoxWindow *>(w)->button(IdYes)->click();
    });
    const int result = box.Execute();
    if (c.answer) {
      EXPECT_FALSE(stillOpen) << c.buttons;
      EXPECT_EQ(result, c.answer) << c.buttons;
    } else {
      EXPECT_TRUE(stillOpen) << "Escape closed a Yes/No box";
      // This answer comes from the click above, not from Escape; it shows that the box still
      // worked after the ignored key.
      EXPECT_EQ(result, IdYes);
    }
  }
}

// The request leaves its buttons at their default, and the last check expects that to be a single
// OK.
TEST(MessageBoxWindowTest, OkBoxClosesWithEscapeAsOk) {
  MessageRequest r;
  r.kind = MsgKind::Warning;
  r.text = QStringLiteral("Uwaga!");
  r.caption = QStringLiteral("Uwaga");
  MessageBoxWindow box(r);
  WhenModal([](QWidget *w) { KeyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(box.Execute(), IdOk);
  EXPECT_EQ(ButtonTexts(&box), QStringList{QStringLiteral("&OK")});
}

TEST(QtUserMessagesTest, RunsTheBoxModallyThroughTheRoutines) {
  QtUserMessages real;
  // Declared after the object it points to, so the scope ends first.
  ScopedUserMessages scope(&real);
  QString caption;
  WhenModal([&](QWidget *w) {
    caption = w->windowTitle();
    static_cast<MessageBoxWindow *>(w)->button(IdNo)->click();
  });
  EXPECT_EQ(ConfirmMsg(QStringLiteral("Zapisać zmiany?"), MbYesNoCancel), IdNo);
  EXPECT_EQ(caption, QStringLiteral("Potwierdzenie"));

  // The first helper is used up after one window, so the second call needs its own. This window is
  // of another class, so its button is found by object name instead of a cast.
  WhenModal([&](QWidget *w) {
    caption = w->windowTitle();
    w->findChild<QPushButton *>(QStringLiteral("OkBtn"))->click();
  });
  DetailErrorMsg(QStringLiteral("Tego adresu nie można usunąć."), QStringLiteral("Dokumenty: 3"));
  EXPECT_EQ(caption, QStringLiteral("Błąd"));
}

class DetailErrTest : public ::testing::Test {
protected:
  // googletest builds a new fixture for each test, so no test sees the window state another one
  // left.
  TDetailErrF window;
};

TEST_F(DetailErrTest, CaptionButtonsAndHiddenDetails) {
  window.Prepare(QStringLiteral("Tej pozycji nie można usunąć."), QStringLiteral("Okna: Banki"), false);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Błąd"));
  EXPECT_EQ(window.OkBtn->text(), QStringLiteral("&OK"));
  EXPECT_TRUE(window.OkBtn->isDefault());
  EXPECT_EQ(window.DetailsBtn->text(), QStringLiteral("Szczegóły >>"));
  // The window is never shown here, so isVisible would be false in any case; isVisibleTo tells
  // whether the memo would appear along with the window.
  EXPECT_FALSE(window.Memo->isVisibleTo(&window));
  EXPECT_EQ(window.Memo->toPlainText(), QStringLiteral("Okna: Banki"));
  EXPECT_TRUE(window.Memo->isReadOnly());
  EXPECT_EQ(window.Memo->focusPolicy(), Qt::NoFocus);
  // Details to the left, OK to the right, the free width in three equal gaps.
  const int gap = window.DetailsBtn->x();
  EXPECT_GT(gap, 0);
  // QRect::right() is x + width - 1, hence the extra 1: in a window 300 wide, a button at 200 with
  // width 80 has right() 279 and leaves a gap of 20.
  EXPECT_EQ(window.width() - window.OkBtn->geometry().right() - 1, gap);
  // The tolerance covers widths that do not divide by three.
  EXPECT_LE(std::abs(window.OkBtn->x() - window.DetailsBtn->geometry().right() - 1 - gap), 2);

  // Preparing the same window again must replace the earlier caption.
  window.Prepare(QStringLiteral("Uwaga"), QString(), true);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Ostrzeżenie"));
}

TEST_F(DetailErrTest, DetailsButtonGrowsAndRestoresTheWindow) {
  window.Prepare(QStringLiteral("Krótko."), QStringLiteral("a\nb\nc"), false);
  const int first = window.height();
  window.DetailsBtn->click();
  EXPECT_EQ(window.DetailsBtn->text(), QStringLiteral("<< Bez szczegółów"));
  EXPECT_TRUE(window.Memo->isVisibleTo(&window));
  EXPECT_GE(window.Memo->y(), window.OkBtn->geometry().bottom());
  EXPECT_GE(window.height(), first + window.Memo->height());
  EXPECT_LE(window.Memo->geometry().bottom(), window.height());
  window.DetailsBtn->click();
  EXPECT_EQ(window.DetailsBtn->text(), QStringLiteral("Szczegóły >>"));
  EXPECT_FALSE(window.Memo->isVisibleTo(&window));
  // Closing the details must give back the exact height, so repeated clicks cannot make the window
  // creep.
  EXPECT_EQ(window.height(), first);
}

TEST_F(DetailErrTest, ShortMessageStandsLevelWithTheIconLongOneWraps) {
  window.Prepare(QStringLiteral("Krótko."), QString(), false);
  const QRect icon = window.Image->geometry();
  const QRect label = window.MsgLbl->geometry();
  EXPECT_EQ(icon.size(), QSize(32, 32));
  // Centres are whole pixels, so an odd and an even height can differ by one.
  EXPECT_LE(std::abs(label.center().y() - icon.center().y()), 1);
  EXPECT_GT(label.left(), icon.right());

  const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
  // Every five letters become four and a space: 40 short words, still 200 characters, with places
  // to wrap.
  window.Prepare(QString(200, QLatin1Char('x')).replace(QStringLiteral("xxxxx"), QStringLiteral("xxxx ")),
                 QString(), false);
  EXPECT_LE(window.MsgLbl->width(), halfScreen);
  EXPECT_GT(window.MsgLbl->height(), window.fontMetrics().height()); // more than one line
  EXPECT_EQ(window.MsgLbl->y(), window.Image->y());                  // a tall text starts at the margin
}

} // namespace
} // namespace dz
