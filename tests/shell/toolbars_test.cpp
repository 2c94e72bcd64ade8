// The main window's toolbars: "Przywróć wszystkie paski", the tools popup's marks, keys reaching the
// toolbar buttons, the packing of the docked rows and the window's size, the status panels, the
// logos, and the toolbars' places kept per user (also across a real end and start of the program).
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "main_window_fixture.h"
#include "shell/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// The window without its start-up: shown offscreen, no database is opened.
class ToolbarWindow : public TMainF {
public:
  void RegisterReferences() override {}

protected:
  // Calls QMainWindow's handler directly and so passes over the one of TMainF; Qt's own handling
  // of the show event still takes place.
  void showEvent(QShowEvent *event) override { QMainWindow::showEvent(event); }
};

// The width a docked toolbar takes in its row.
int Room(const QToolBar *bar) {
  // The minimum hint can exceed the size hint, and the layout gives a toolbar at least its
  // minimum. The tests add these widths up to get the expected positions and window widths.
  return std::max(bar->sizeHint().width(), bar->minimumSizeHint().width());
}

// Gives each test a new window at 96 pixels per inch. The program variables and the screen scale
// are global, so they are reset before the window is built, and the scale is put back afterwards
// because some tests change it.
class Toolbars : public ::testing::Test {
protected:
  QTemporaryDir root;
  std::unique_ptr<ToolbarWindow> w;

  void SetUp() override {
    ResetProgramVars();
    SetScreenPixelsPerInch(96);
    w = std::make_unique<ToolbarWindow>();
    w->show();
    // While this is off, the window keeps a width set from outside, which the dragging test uses;
    // while it is on, the window is fitted to its toolbars. It is turned on after the window has
    // been shown.
    w->ResizeEnabled = true;
    QApplication::processEvents();
  }
  void TearDown() override {
    // The window is destroyed before the scale is put back, so no layout of it runs with a scale
    // it was not tested at.
    w.reset();
    SetScreenPixelsPerInch(96);
  }

  // Same order as Items(): the toolbar at one position here belongs to the item at that position
  // there.
  QList<QToolBar *> Bars() const {
    return {w->tlbMain, w->tlbFirms, w->tlbUsers, w->tlbLogoFirmy, w->tlbFirmsUsers};
  }
  QList<QAction *> Items() const {
    return {w->miMainButtons, w->miFirms, w->miUsers, w->miLogoFirmy, w->miFirmsUsers};
  }
  void Settle() {
    // Handling one event can post others, such as layout requests after a toolbar is shown, so a
    // single pass may leave the geometry unfinished.
    for (int i = 0; i < 3; ++i)
      QApplication::processEvents();
  }
  // A logged-on user 1 with his settings files in a database folder of the test.
  void LogOn() {
    // The folder and the user number must be set before the files are opened: together they lead
    // to BIN/user1.ini under the temporary folder, which the saving tests read.
    Vars().MainDir = root.path();
    QDir().mkpath(root.filePath("BIN"));
    Vars().UserNo = 1;
    w->settings().OpenUserFiles(1);
  }
};

TEST_F(Toolbars, TheToolsPopupListsItsItemsInOrder) {
  QStringList texts;
  // A separator has no text worth comparing, so it is written as "-"; one list comparison then
  // checks the order and the places of the separators too.
  for (QAction *a : w->ppmTools->actions())
    texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(texts, (QStringList{"Główne przyciski", "Logo firmy", "Użytkownicy", "Firmy",
                                "Firmy / Użytkownicy", "-", "Tło", "-", "Przywróć wszystkie paski"}));
  EXPECT_EQ(w->miRecoverAll->statusTip(), "Przywróć domyślne ustawienie wszystkich pasków");
}

TEST_F(Toolbars, TheToolsPopupOpensOnTheToolbarsAndTheStatusBarButNotOnTheMenu) {
  w->tlbFirmsUsers->show();
  Settle();
  struct Case {
    QWidget *target;
    bool popup;
  } cases[] = {{w->statusBar(), true}, {w->tlbMain, true}, {w->tlbFirmaBis, true}, {w->menuBar(), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target->objectName().toStdString());
    const QPoint at(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, c.target->mapToGlobal(at));
    // sendEvent delivers at once, and a context-menu event that a widget does not accept goes on
    // to its parent, so the window may answer for its children.
    QApplication::sendEvent(c.target, &event);
    EXPECT_EQ(w->ppmTools->isVisible(), c.popup);
    // Closed after each case; a popup left open would make the last case, the menu bar, fail.
    w->ppmTools->hide();
  }
}

TEST_F(Toolbars, RecoverAllLeavesOnlyTheMainButtonsShownAndTicked) {
  // Run with the background's mark on and off, since the recovery must leave that mark as it finds
  // it.
  for (bool background : {true, false}) {
    SCOPED_TRACE(background);
    for (QToolBar *bar : Bars())
      bar->show();
    // Gives the recovery a second row to undo, so the check for breaks below is not met from the
    // start.
    w->insertToolBarBreak(w->tlbLogoFirmy);
    w->miTlo->setChecked(background);
    Settle();
    w->miRecoverAll->trigger();
    Settle();
    for (QToolBar *bar : Bars()) {
      // isHidden tells whether the toolbar itself was hidden, independent of whether its window is
      // on the screen.
      EXPECT_EQ(bar->isHidden(), bar != w->tlbMain) << qPrintable(bar->objectName());
      EXPECT_EQ(w->toolBarArea(bar), Qt::TopToolBarArea);
      EXPECT_FALSE(w->toolBarBreak(bar)) << qPrintable(bar->objectName());
    }
    for (QAction *item : Items())
      EXPECT_EQ(item->isChecked(), item == w->miMainButtons) << qPrintable(item->text());
    EXPECT_EQ(w->miTlo->isChecked(), background);
    EXPECT_EQ(w->tlbMain->pos().x(), 0);
  }
}

TEST_F(Toolbars, PopupMarksFollowTheToolbarsBothWays) {
  const std::pair<QAction *, QToolBar *> pairs[] = {{w->miMainButtons, w->tlbMain},
                                                    {w->miLogoFirmy, w->tlbLogoFirmy},
                                                    {w->miUsers, w->tlbUsers},
                                                    {w->miFirms, w->tlbFirms},
                                                    {w->miFirmsUsers, w->tlbFirmsUsers}};
  for (const auto &[item, bar] : pairs) {
    SCOPED_TRACE(item->text().toStdString());
    const bool was = !bar->isHidden();
    ASSERT_EQ(item->isChecked(), was);
    // The item shows or hides its toolbar...
    item->trigger();
    // For a toolbar that was shown, was is true and it must now be hidden; for a hidden one it is
    // the other way round, so one line covers both.
    EXPECT_EQ(bar->isHidden(), was);
    EXPECT_EQ(item->isChecked(), !was);
    // ...and a toolbar shown or closed by other means moves the mark.
    bar->setVisible(was);
    Settle();
    // setVisible(was) brought the toolbar back to its first state without going through the item,
    // so the mark had to follow by itself. Each pair thus ends as it began.
    EXPECT_EQ(item->isChecked(), was);
  }
  // The background's mark follows the background window when the popup opens.
  w->miTlo->setChecked(true);
  // Emitted by hand, so the marks are refreshed as for an opening popup without the popup being
  // shown.
  emit w->ppmTools->aboutToShow();
  EXPECT_FALSE(w->miTlo->isChecked()); // no background window in this test
}

TEST_F(Toolbars, AltAndALetterRunTheToolbarButtonOfItsAccelerator) {
  int runs[4] = {};
  auto add = [&](QToolBar *bar, const QString &caption, bool enabled, int n) {
    QAction *a = bar->addAction(caption);
    a->setEnabled(enabled);
    // n is captured by value because it is a parameter that ends with this call; runs is captured
    // by reference so the counts reach the test.
    QObject::connect(a, &QAction::triggered, [&runs, n] { ++runs[n]; });
    return a;
  };
  add(w->tlbMain, "&Przelewy", false, 0); // disabled: passed over
  add(w->tlbMain, "Kopia&", true, 1);     // "&" as the last character: no accelerator
  add(w->tlbMain, "&Płatności", true, 2); // the enabled one with P
  add(w->tlbMain, "Urzęd&y", true, 3);

  // The fields are the key, the second argument of ToolbarAccelerator, the expected result and the
  // button expected to run, with -1 for none. With the second argument true, even 'P', which
  // otherwise runs button 2, must do nothing.
  struct Case {
    int key;
    bool flag;
    bool ran;
    int button;
  } cases[] = {{'P', false, true, 2},  {'p', false, true, 2},   {'Y', false, true, 3},
               {'P', true, false, -1}, {'K', false, false, -1}, {'&', false, false, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    // Counts are compared as differences from this copy, so a case does not depend on the ones
    // before it. The loop also shows that no second button ran along with the expected one.
    int before[4];
    std::copy(std::begin(runs), std::end(runs), before);
    EXPECT_EQ(w->ToolbarAccelerator(c.key, c.flag), c.ran);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(runs[i] - before[i], i == c.button ? 1 : 0) << i;
  }
  EXPECT_EQ(runs[0], 0);

  // Through the window's keys: Alt with the letter, and nothing without Alt.
  QKeyEvent altY(QEvent::KeyPress, Qt::Key_Y, Qt::AltModifier, QStringLiteral("y"));
  QApplication::sendEvent(w.get(), &altY);
  // Button 3 ran once for 'Y' in the table and once now, which makes 2. The plain key afterwards
  // must leave the count there.
  EXPECT_EQ(runs[3], 2);
  QKeyEvent plainY(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
  QApplication::sendEvent(w.get(), &plainY);
  EXPECT_EQ(runs[3], 2);
}

TEST_F(Toolbars, TheCombinedToolbarIsSearchedAfterTheMainOneAndItsHiddenOwnersButtonIsNot) {
  int owners = 0;
  QObject::connect(w->tlbOwners, &QToolButton::clicked, [&owners] { ++owners; });
  // At the start the button's item is hidden, so its letter finds nothing.
  EXPECT_FALSE(w->ToolbarAccelerator('E', false));
  QAction *ownersItem = nullptr;
  // A widget placed in a toolbar is wrapped in an action, and its visibility there is governed by
  // that action, not by the widget. widgetForAction finds the action that belongs to the button.
  for (QAction *a : w->tlbFirmsUsers->actions())
    if (w->tlbFirmsUsers->widgetForAction(a) == w->tlbOwners)
      ownersItem = a;
  ASSERT_NE(ownersItem, nullptr);
  ownersItem->setVisible(true);
  EXPECT_TRUE(w->ToolbarAccelerator('e', false));
  EXPECT_EQ(owners, 1);
  // A button of the main toolbar with the same letter is found first and the search stops there.
  int mainRuns = 0;
  QObject::connect(w->tlbMain->addAction("&Eksport"), &QAction::triggered, [&mainRuns] { ++mainRuns; });
  EXPECT_TRUE(w->ToolbarAccelerator('E', false));
  EXPECT_EQ(mainRuns, 1);
  // Still 1 from the earlier call: the match in the main toolbar ended the search before the
  // combined one was reached.
  EXPECT_EQ(owners, 1);
}

TEST_F(Toolbars, DockedRowsArePackedFromTheLeftAndTheWindowFitsThem) {
  // 120 is 1.25 times 96, so lengths passed through ScaleToScreen grow by a quarter and an
  // unscaled least width would be noticed.
  SetScreenPixelsPerInch(120);
  w->tlbMain->addAction("&Przelewy");
  // addToolBar on a toolbar that is already docked moves it to the end of the area. The order of
  // these calls therefore fixes the rows, and the break between them starts the second one.
  w->addToolBar(Qt::TopToolBarArea, w->tlbFirmsUsers);
  w->addToolBarBreak(Qt::TopToolBarArea);
  w->addToolBar(Qt::TopToolBarArea, w->tlbLogoFirmy);
  w->addToolBar(Qt::TopToolBarArea, w->tlbFirms);
  for (QToolBar *bar : {w->tlbFirmsUsers, w->tlbLogoFirmy, w->tlbFirms})
    bar->show();
  Settle();
  w->FormResize();
  Settle();
  // Row 0: "Główne okna", "Firmy / Użytkownicy"; row 1: "Logo firmy", "Firmy", each without gaps.
  const std::vector<std::vector<QToolBar *>> rows = {{w->tlbMain, w->tlbFirmsUsers},
                                                     {w->tlbLogoFirmy, w->tlbFirms}};
  int widest = 0;
  for (const auto &row : rows) {
    int x = 0;
    for (QToolBar *bar : row) {
      // x is the sum of the widths before this toolbar: 0 for the first, Room of the first for the
      // second. A gap or an overlap shows up as a difference.
      EXPECT_EQ(bar->x(), x) << qPrintable(bar->objectName());
      EXPECT_EQ(bar->y(), row.front()->y()) << qPrintable(bar->objectName());
      x += Room(bar);
    }
    widest = std::max(widest, x);
  }
  EXPECT_GT(w->tlbLogoFirmy->y(), w->tlbMain->y());
  // The widest row decides the window's width, but never below 308 units scaled to the screen.
  EXPECT_EQ(w->width(), std::max(widest, ScaleToScreen(308)));
  // The window's height is the menu, the toolbar rows and the status bar.
  EXPECT_EQ(w->statusBar()->geometry().bottom(), w->height() - 1);
  EXPECT_LE(w->tlbFirms->geometry().bottom(), w->statusBar()->y());
  EXPECT_GE(w->tlbMain->y(), w->menuBar()->geometry().bottom());

  // With only an empty main toolbar, the window keeps its least width; the order stays as it was.
  for (QToolBar *bar : {w->tlbFirmsUsers, w->tlbLogoFirmy, w->tlbFirms})
    bar->hide();
  // Without its button the main toolbar needs little room, so the least width is what decides
  // here.
  w->tlbMain->clear();
  Settle();
  w->FormResize();
  EXPECT_EQ(w->width(), ScaleToScreen(308));
  // 308 x 120 / 96 = 385.
  EXPECT_EQ(ScaleToScreen(308), 385);
  w->tlbFirmsUsers->show();
  Settle();
  w->FormResize();
  EXPECT_LT(w->tlbMain->x(), w->tlbFirmsUsers->x());
  // A manual widening of the window is taken back to the toolbars' width.
  w->resize(w->width() + 200, w->height());
  // FormResize is not called here: the resize event itself must lead to the packing, which
  // ResizeEnabled allows.
  Settle();
  EXPECT_EQ(w->width(), std::max(Room(w->tlbMain) + Room(w->tlbFirmsUsers), ScaleToScreen(308)));
}

TEST_F(Toolbars, AGapLeftByDraggingAToolbarAlongItsRowIsClosed) {
  w->tlbMain->addAction("&Przelewy");
  w->addToolBar(Qt::TopToolBarArea, w->tlbFirmsUsers);
  w->addToolBar(Qt::TopToolBarArea, w->tlbLogoFirmy);
  w->tlbFirmsUsers->show();
  // Fitting is off while the window is made 1500 pixels wide; otherwise the width would be taken
  // back at once and there would be no room to drag the toolbar.
  w->ResizeEnabled = false;
  w->resize(1500, w->height());
  Settle();
  // The user drags "Firmy / Użytkownicy" by its handle 200 pixels to the right.
  QToolBar *bar = w->tlbFirmsUsers;
  // The style works out the handle's place from an option describing the toolbar, so the one the
  // toolbar would use for itself is rebuilt here: movable, horizontal, in the top area.
  QStyleOptionToolBar opt;
  opt.initFrom(bar);
  opt.features = QStyleOptionToolBar::Movable;
  opt.toolBarArea = Qt::TopToolBarArea;
  opt.state |= QStyle::State_Horizontal;
  const QPoint handle = bar->style()->subElementRect(QStyle::SE_ToolBarHandle, &opt, bar).center();
  auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, bar->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
  };
  send(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
  // Forty steps of 5 pixels, like a real movement of the mouse; Qt takes a press for a drag only
  // after the pointer has gone some distance.
  for (int dx = 5; dx <= 200; dx += 5)
    send(QEvent::MouseMove, handle + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, handle + QPoint(200, 0), Qt::LeftButton, Qt::NoButton);
  w->tlbLogoFirmy->show();
  Settle();
  // Both conditions show that the drag really left a gap: the main toolbar was stretched and its
  // neighbour moved off. Without them the packing below could pass with nothing to do.
  ASSERT_GT(w->tlbMain->width(), Room(w->tlbMain));
  ASSERT_GT(bar->x(), Room(w->tlbMain));

  w->ResizeEnabled = true;
  // Setting ResizeEnabled starts nothing by itself here, so the packing is called for explicitly.
  w->FormResize();
  Settle();
  EXPECT_EQ(w->tlbMain->x(), 0);
  EXPECT_EQ(w->tlbMain->width(), Room(w->tlbMain));
  EXPECT_EQ(bar->x(), Room(w->tlbMain));
  EXPECT_EQ(w->tlbLogoFirmy->x(), Room(w->tlbMain) + Room(bar));
  EXPECT_EQ(w->tlbLogoFirmy->y(), w->tlbMain->y());
  // The plain sum is expected, without the least width, as three toolbars side by side take more
  // room than that.
  EXPECT_EQ(w->width(), Room(w->tlbMain) + Room(bar) + Room(w->tlbLogoFirmy));
  // Hidden toolbars kept their place in the dock: shown again, they come back docked.
  w->tlbUsers->show();
  Settle();
  EXPECT_EQ(w->toolBarArea(w->tlbUsers), Qt::TopToolBarArea);
  EXPECT_FALSE(w->tlbUsers->isFloating());
  EXPECT_FALSE(w->tlbUsers->isHidden());
  EXPECT_LT(w->tlbUsers->geometry().bottom(), w->statusBar()->y());
}

TEST_F(Toolbars, StatusPanelsAreAsWideAsTheirTexts) {
  // At twice the usual scale the margin expected below is still 10 pixels, not 20: the text's
  // width comes from the font and the margin is not scaled.
  SetScreenPixelsPerInch(192);
  // The long text comes first and the short one second, so a panel must shrink as well as grow.
  for (const QString &text : {QStringLiteral("Cały rok 2026"), QStringLiteral("Od-Do")}) {
    w->StatusPeriod->setText(text);
    w->StatusDate->setText(QStringLiteral("13-12-2026"));
    w->SetStatusPanelWidths();
    EXPECT_EQ(w->StatusPeriod->width(), w->StatusPeriod->fontMetrics().horizontalAdvance(text) + 10);
    EXPECT_EQ(w->StatusDate->width(), w->StatusDate->fontMetrics().horizontalAdvance("13-12-2026") + 10);
  }
}

TEST_F(Toolbars, ToolbarPlacesAreSavedForTheUserAndRestored) {
  LogOn();
  // The arrangement is the opposite of the recovered one: main buttons hidden, others shown, and a
  // second row. Restoring it therefore cannot be mistaken for the default.
  w->tlbMain->hide();
  w->tlbLogoFirmy->show();
  w->tlbFirms->show();
  w->insertToolBarBreak(w->tlbLogoFirmy);
  Settle();
  w->SaveToolbarLayout();
  IniFile ini(root.filePath("BIN/user1.ini"));
  ASSERT_FALSE(ini.ReadString("ToolMainF", "State", {}).isEmpty());

  w->miRecoverAll->trigger();
  // Makes sure the recovery has removed the second row, so that the break found after loading
  // comes from the saved value.
  ASSERT_FALSE(w->toolBarBreak(w->tlbLogoFirmy));
  w->LoadToolbarLayout();
  Settle();
  EXPECT_TRUE(w->tlbMain->isHidden());
  EXPECT_FALSE(w->tlbLogoFirmy->isHidden());
  EXPECT_FALSE(w->tlbFirms->isHidden());
  EXPECT_TRUE(w->tlbUsers->isHidden());
  EXPECT_TRUE(w->toolBarBreak(w->tlbLogoFirmy));
  EXPECT_GT(w->tlbLogoFirmy->y(), w->tlbFirms->y());
  EXPECT_FALSE(w->miMainButtons->isChecked());
  EXPECT_TRUE(w->miLogoFirmy->isChecked());
  EXPECT_TRUE(w->miFirms->isChecked());

  // A damaged value changes nothing.
  ini.WriteString("ToolMainF", "State", "nie*base64");
  // Starts from the recovered arrangement again; "*" is not a base64 character, so loading the
  // damaged value must leave that arrangement alone.
  w->miRecoverAll->trigger();
  w->LoadToolbarLayout();
  EXPECT_FALSE(w->tlbMain->isHidden());
  EXPECT_TRUE(w->tlbFirms->isHidden());
}

TEST_F(Toolbars, NothingIsSavedWithoutAUserOrWithABrokenDatabase) {
  LogOn();
  const QString file = root.filePath("BIN/user1.ini");
  // Each obstacle is set alone and lifted before the next: a broken database, user number 0, an
  // empty main folder. The last save, with none of them, writes the file and so proves that the
  // earlier ones were held back by the obstacle.
  w->DatabaseBroken = true;
  w->SaveToolbarLayout();
  EXPECT_FALSE(QFile::exists(file));
  w->DatabaseBroken = false;
  Vars().UserNo = 0;
  w->SaveToolbarLayout();
  EXPECT_FALSE(QFile::exists(file));
  Vars().UserNo = 1;
  Vars().MainDir.clear();
  w->SaveToolbarLayout();
  EXPECT_FALSE(QFile::exists(file));
  Vars().MainDir = root.path();
  w->SaveToolbarLayout();
  EXPECT_TRUE(QFile::exists(file));
}

// Collects the web pages the window asks the desktop to open.
class PageCatcher : public QObject {
  Q_OBJECT
public:
  QList<QUrl> pages;
public slots:
  // QDesktopServices calls this slot by its name, given as a string. That needs Q_OBJECT and the
  // moc file included at the end of the source, and renaming the slot would not fail the build.
  void Open(const QUrl &url) { pages << url; }
};

TEST_F(Toolbars, LogoClicksToggleTheAnimationAndADoubleClickOpensTheMakersPage) {
  PageCatcher catcher;
  // Both schemes are caught, so no browser is started whichever kind of address the window opens.
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  QDesktopServices::setUrlHandler("http", &catcher, "Open");
  for (QLabel *logo : {w->AnimatedImage, w->AnimatedImageBis}) {
    EXPECT_FALSE(w->AnimationRunning(logo));
    w->AnimatedImageClick(logo);
    EXPECT_TRUE(w->AnimationRunning(logo));
    w->AnimatedImageClick(logo);
    EXPECT_FALSE(w->AnimationRunning(logo));
    w->AnimatedImageDblClick(logo);
    // The two single clicks left the animation stopped, and the double click started it again
    // besides opening the page.
    EXPECT_TRUE(w->AnimationRunning(logo));
  }
  // One page for each of the two logos; the check must stop the test before pages[0] is read.
  ASSERT_EQ(catcher.pages.size(), 2);
  EXPECT_EQ(catcher.pages[0].scheme(), "https");

  // The page comes from program.ini; anything but a web address there falls back to the default.
  Vars().MainDir = root.path();
  QDir().mkpath(root.filePath("BIN"));
  // Taken before the key is written, so this is the default that the refused values are compared
  // with.
  const QString fallback = w->MakerWebPage();
  w->settings().WriteProgramString("Ogólne", "StronaProducenta", "http://serwis.example/strona");
  EXPECT_EQ(w->MakerWebPage(), "http://serwis.example/strona");
  // A file address, a script, a bare path and an empty value all have to give the default page.
  for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", ""}) {
    w->settings().WriteProgramString("Ogólne", "StronaProducenta", bad);
    EXPECT_EQ(w->MakerWebPage(), fallback) << bad;
  }
  // The handlers point to catcher, a local of this test, so they are removed before it goes out of
  // scope.
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("http");
}

// ---- the real program: the toolbars' places across an end and a start, and the firm's logo

class ToolbarsInTheProgram : public dz::test::MainWindowRun {};

TEST_F(ToolbarsInTheProgram, PlacesLeftByTheUserComeBackAtTheNextStart) {
  MakeDatabase();
  ASSERT_EQ(Run({"/DB:" + db},
                [] {
                  PMainF->tlbLogoFirmy->show();
                  // The break comes before the toolbar is added again, which puts the logo at the
                  // start of a new row.
                  PMainF->addToolBarBreak(Qt::TopToolBarArea);
                  PMainF->addToolBar(Qt::TopToolBarArea, PMainF->tlbLogoFirmy);
                  QApplication::processEvents();
                  // Nothing saved here: the end of the run keeps the places.
                }),
            0);
  bool shown = false, ownRow = false;
  ASSERT_EQ(Run({"/DB:" + db},
                [&] {
                  // PMainF is the window of the second run here, so what is read can only come
                  // from what the first run stored. The results are kept in locals because they
                  // are checked after that window's run has ended.
                  shown = !PMainF->tlbLogoFirmy->isHidden() && PMainF->miLogoFirmy->isChecked();
                  ownRow = PMainF->tlbLogoFirmy->y() > PMainF->tlbMain->y();
                }),
            0);
  EXPECT_TRUE(firstIdle);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(ownRow);
}

TEST_F(ToolbarsInTheProgram, TheFirmsLogoIsFittedRightAlignedAndClearedWhenEmpty) {
  MakeDatabase();
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  // QImage writes into the open buffer, which fills png with the bytes that go into the firm's
  // row.
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  QRect withLogo, withoutLogo, broken;
  bool pictureShown = false, pictureCleared = false;
  ASSERT_EQ(
      Run({"/DB:" + db},
          [&] {
            const int firm = Vars().FirmNo;
            Bin().exec("UPDATE \"FIRM.DB\" SET \"Logo\" = ? WHERE \"@I\" = ?", {png, firm});
            PMainF->ShowFirmLogo();
            // The height limits the scale: 55 / 100 = 0.55 is less than 130 / 200 = 0.65. The
            // picture becomes 110 wide and, set to the right, starts at 130 - 110 = 20.
            withLogo = PMainF->LogoImage->geometry();
            pictureShown = !PMainF->LogoImage->pixmap().isNull();
            // These bytes are no picture. The label must return to the full 130 x 55, as it does
            // for an empty logo, and not keep the narrower place of the picture before.
            Bin().exec("UPDATE \"FIRM.DB\" SET \"Logo\" = ? WHERE \"@I\" = ?", {QByteArray("zepsute"), firm});
            PMainF->ShowFirmLogo();
            broken = PMainF->LogoImage->geometry();
            // The label is read again after NULL is stored, so a pixmap left over from an earlier
            // call would be noticed.
            Bin().exec("UPDATE \"FIRM.DB\" SET \"Logo\" = NULL WHERE \"@I\" = ?", {firm});
            PMainF->ShowFirmLogo();
            withoutLogo = PMainF->LogoImage->geometry();
            pictureCleared = PMainF->LogoImage->pixmap().isNull();
          }),
      0);
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(pictureShown);
  // 200 x 100 into 130 x 55: 110 x 55 at the right edge.
  EXPECT_EQ(withLogo, QRect(20, 0, 110, 55));
  EXPECT_EQ(broken, QRect(0, 0, 130, 55));
  EXPECT_EQ(withoutLogo, QRect(0, 0, 130, 55));
  EXPECT_TRUE(pictureCleared);
}

} // namespace

#include "toolbars_test.moc"
