/*
 * Adds a record page (Pozycja) and a totals page (Razem) to the list window and moves one grid and
 * one group box between the pages. The table's messages drive the paging: before an insert the
 * current page is kept in ReturnPage and the record page opened, and after a post or cancel the
 * window goes back there. MySetFocus brings mode, size, controls and focus in line with the active
 * page, in that order. The flag resizing_ tells the window's own resizes from the user's. A second
 * table, HistoryTable, can show older data of the record with the controls locked; its last row
 * counts as the current data.
 */
#include "lists/ui/lprform.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/db_memo.h"
#include "foundation/ui/dbx_navigator.h"
#include "lists/ui/list_images.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/error.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dz {

namespace {

bool IsEnterKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The program's clock in milliseconds (the diagnostics' timing of a new row).
qint64 Ticks() {
  // The clock starts with the first call, so a single value means little; the difference between
  // two calls is what counts.
  static const QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

// `since` is an earlier value of Ticks: with 1200 then and 1450 now the text is " (250 ms)".
QString TimingSuffix(qint64 since) {
  return QStringLiteral(" (%1 ms)").arg(Ticks() - since);
}

QToolButton *HistoryButton(QWidget *panel, const char *name, const QString &hint, Qt::ArrowType arrow) {
  auto *b = new QToolButton(panel);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setArrowType(arrow);
  b->setFixedSize(ScaleToScreen(16), ScaleToScreen(16));
  return b;
}

// Focuses the record page's FocusControl (or the first control of the group box). A new row starts
// at FocusControl whatever tab the user looked at last: its tabs come to the front first, or the
// focus would fall on a tab bar and the first text typed would be lost.
void FocusRecordControl(QWidget *box, QWidget *focusControl, bool newRow) {
  // A QTabWidget keeps its pages in an inner stack, so the tab widget is the page's grandparent.
  // The climb goes on up to the box, so nested tabs are brought to the front at each level.
  if (newRow && focusControl != nullptr && box->isAncestorOf(focusControl))
    for (QWidget *w = focusControl; w != nullptr && w != box; w = w->parentWidget()) {
      QWidget *stack = w->parentWidget();
      auto *tabs = stack != nullptr ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
      if (tabs != nullptr && tabs->indexOf(w) >= 0 && tabs->currentWidget() != w)
        tabs->setCurrentWidget(w);
    }
  FocusFirstControl(true, box, focusControl);
  // The edit may have had the focus before the new row's defaults filled it, which takes the
  // selection away: select it as Tab does, so that what is typed replaces the default.
  if (newRow)
    if (auto *edit = qobject_cast<QLineEdit *>(box->window()->focusWidget());
        edit != nullptr && box->isAncestorOf(edit) && !edit->isReadOnly())
      edit->selectAll();
}

} // namespace

TLPRForm::TLPRForm(QWidget *parent) : TLForm(parent) {
  Pozycja = new QWidget;
  Pozycja->setObjectName(QStringLiteral("Pozycja"));
  MainPage->addTab(Pozycja, QStringLiteral("Pozycja"));
  Razem = new QWidget;
  Razem->setObjectName(QStringLiteral("Razem"));
  MainPage->addTab(Razem, QStringLiteral("Razem"));

  PGroupBox = new QGroupBox(BrowseCaption, Pozycja);
  PGroupBox->setObjectName(QStringLiteral("PGroupBox"));
  QFont bold = PGroupBox->font();
  bold.setBold(true);
  PGroupBox->setFont(bold);
  PGroupBox->resize(ScaleToScreen(400), ScaleToScreen(250));
  OKBtn = new QPushButton(QStringLiteral("&OK"), PGroupBox);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setToolTip(QStringLiteral("Zatwierdź wprowadzone zmiany"));
  OKBtn->setIcon(ImlRecordPage().value(0));
  AnulujBtn = new QPushButton(QStringLiteral("&Anuluj"), PGroupBox);
  AnulujBtn->setObjectName(QStringLiteral("AnulujBtn"));
  AnulujBtn->setToolTip(QStringLiteral("Anuluj wprowadzone zmiany"));
  AnulujBtn->setIcon(ImlRecordPage().value(1));
  for (QPushButton *b : {OKBtn, AnulujBtn}) {
    // Children inherit the bold font of the group box; the buttons are set back to the window's
    // own font.
    b->setFont(font());
    b->setFixedSize(ScaleToScreen(65), ScaleToScreen(25));
    b->setEnabled(false);
    // Without auto-default a button does not become the default by taking the focus; SetEnterMode
    // decides that for OK.
    b->setAutoDefault(false);
  }
  // Wraps a method as a slot that reports its exceptions here, because Qt does not support
  // exceptions leaving a slot into the event loop.
  auto guarded = [this](void (TLPRForm::*f)()) {
    return [this, f] {
      try {
        (this->*f)();
      } catch (...) {
        ReportException(this);
      }
    };
  };
  connect(OKBtn, &QPushButton::clicked, this, guarded(&TLPRForm::OkBtnClick));
  connect(AnulujBtn, &QPushButton::clicked, this, guarded(&TLPRForm::AnulujBtnClick));

  H_Panel = new QWidget(PGroupBox);
  H_Panel->setObjectName(QStringLiteral("H_Panel"));
  BtnUp = HistoryButton(H_Panel, "BtnUp", QStringLiteral("Poprzednie dane"), Qt::UpArrow);
  BtnDown = HistoryButton(H_Panel, "BtnDown", QStringLiteral("Następne dane"), Qt::DownArrow);
  BtnCenter = HistoryButton(H_Panel, "BtnCenter", QStringLiteral("Aktualne dane"), Qt::RightArrow);
  BtnDel = HistoryButton(H_Panel, "BtnDel", QStringLiteral("Usuń te dane z historii"), Qt::NoArrow);
  BtnDel->setText(QStringLiteral("×"));
  int x = 0;
  for (QToolButton *b : {BtnUp, BtnDown, BtnCenter, BtnDel}) {
    b->move(x, 0);
    x += b->width();
  }
  H_Panel->resize(x, BtnUp->height());
  // Stays hidden until RefreshHistory finds at least two history rows.
  H_Panel->hide();
  connect(BtnUp, &QToolButton::clicked, this, guarded(&TLPRForm::BtnUpClick));
  connect(BtnDown, &QToolButton::clicked, this, guarded(&TLPRForm::BtnDownClick));
  connect(BtnCenter, &QToolButton::clicked, this, guarded(&TLPRForm::BtnCenterClick));
  connect(BtnDel, &QToolButton::clicked, this, guarded(&TLPRForm::BtnDelClick));

  ReturnPage = Lista;
  StartPage = Lista;
  TotalsGridWidth = ScaleToScreen(200);
  // The record-page window's own "Zestawienia" comes first in the print menu; the reports window
  // is there when the program installed it.
  QAction *first = PrintMenu->actions().value(0);
  auto *reports = new QAction(QStringLiteral("&Zestawienia"), PrintMenu);
  reports->setObjectName(QStringLiteral("ZestawieniaMenuItem"));
  // Both insertions go before the old first item, so the order becomes Zestawienia, separator, old
  // first item.
  PrintMenu->insertAction(first, reports);
  PrintMenu->insertSeparator(first);
  // Checked at each opening of the menu, so a hook installed after this window was built still
  // counts.
  connect(PrintMenu, &QMenu::aboutToShow, reports,
          [reports] { reports->setEnabled(bool(PrintHooks().showReports)); });
  connect(reports, &QAction::triggered, this, guarded(&TLPRForm::miZestawieniaLClick));
  // A page change that happens while ResizeForPage is at work is not handled again.
  connect(MainPage, &QTabWidget::currentChanged, this, [this] {
    if (!resizing_)
      MainPageChange();
  });
  SetEnterMode(EnterMoves);
  // NavigatorBeforeAction: the list window's handling, then the diagnostics' start of the timing.
  auto listHandling = Navigator->BeforeAction;
  Navigator->BeforeAction = [this, listHandling](TDBXNavigator *nav, TNavigateBtnX button, bool &stop,
                                                 bool &handled) {
    if (listHandling)
      listHandling(nav, button, stop, handled);
    // Taken after the list window's handling, so the time spent there is not part of the figure
    // shown in the caption.
    if (Vars().DiagnosticsOn)
      ActionTicks = Ticks();
  };
}

// ---------------------------------------------------------------- pages and sizes

void TLPRForm::MainPageChange() {
  MySetFocus();
}

// Gives the shared grid and group box to the page now active; a second call for the same page does
// nothing. The record page leaves the grid where it is, and the list page leaves the group box
// where it is, so each may still be a child of another page. setParent hides a widget that changes
// its parent, hence the show() calls.
void TLPRForm::ArrangePages() {
  QWidget *page = ActivePage();
  if (page == ArrangedPage)
    return;
  if (page == Razem) {
    LGrid->setParent(Razem);
    LGrid->setGeometry(0, 0, TotalsGridWidth, std::max(0, height() - FrameHeight));
    LGrid->show();
    PGroupBox->hide();
    PGroupBox->setParent(Razem);
    PGroupBox->move(LGrid->width() + ScaleToScreen(4), 0);
    SyncDBComboBoxes(PGroupBox);
    PGroupBox->show();
  } else if (page == Pozycja) {
    PGroupBox->setParent(Pozycja);
    PGroupBox->move(0, 0);
    SyncDBComboBoxes(PGroupBox);
    PGroupBox->show();
  } else if (page == Lista) {
    // The grid has left the list's layout only if the totals page took it; it goes back to the top
    // with the stretch that lets it fill the page.
    if (LGrid->parent() != Lista) {
      LGrid->setParent(Lista);
      static_cast<QVBoxLayout *>(Lista->layout())->insertWidget(0, LGrid, 1);
      LGrid->show();
    }
  }
  ArrangedPage = page;
}

// Brings the window in line with the active page. The focus comes last: until ArrangePages has
// moved the group box to this page, its controls may sit on a hidden one and could not take the
// focus.
void TLPRForm::MySetFocus() {
  QWidget *page = ActivePage();
  if (page == Lista && !TableEditing())
    SetListMode(true);
  else if (page != Lista)
    SetListMode(false);
  ResizeForPage(page);
  UpdateControls(page);
  ArrangePages();
  if (page == Lista)
    LGrid->setFocus();
  else if (page == Pozycja || page == Razem)
    FocusRecordControl(PGroupBox, FocusControl,
                       Table() != nullptr && Table()->state() == DatasetState::Insert);
}

// Gives the window the size belonging to the page. While resizing_ is set, resizeEvent neither
// stores the size as the user's list size nor forces the record page's size; the guard clears the
// flag on an exception too.
void TLPRForm::ResizeForPage(QWidget *page) {
  if (!isVisible())
    return;
  resizing_ = true;
  struct Back {
    bool &f;
    ~Back() { f = false; }
  } back{resizing_};
  if (page == Lista) {
    if (listSize_.isValid())
      resize(listSize_);
  } else if (page == Pozycja && RecordPageWidth > 0) {
    resize(RecordPageWidth, RecordPageHeight);
  } else if (page == Razem && TotalsWidth > 0) {
    resize(TotalsWidth, RecordPageHeight);
  }
  // Keeps a strip of 10 pixels reachable at the left edge: a window at x = -500 that is now 400
  // wide ends at -100 and moves to x = -390.
  if ((page == Lista || page == Pozycja) && x() + width() < 10)
    move(10 - width(), y());
  // A page that makes the window larger keeps it whole on the screen.
  PlaceWindow(this, WindowPlace(this));
}

void TLPRForm::UpdateControls(QWidget *page) {
  if (page == Pozycja) {
    ArrangeNavigator(RecordPageWidth, 1);
    ShowToolButtons(true);
  } else if (page == Lista) {
    ArrangeNavigator(width(), 0);
    ShowToolButtons(false);
  } else if (page == Razem) {
    ArrangeNavigator(TotalsWidth, 2);
    ShowToolButtons(true);
  }
}

// Fits the group box round its contents and derives the window sizes of the record and totals
// pages from it. A width or height of 0 means not set yet and is taken from the box. The height
// can grow here but not shrink. At a scale of 1, with a box of 400 by 250 and a control above the
// buttons whose bottom is 240, `above` is 241, the height becomes 241 + 5 + 30 = 276 and the
// buttons stand at y = 246.
void TLPRForm::ArrangeRecordPage() {
  if (GroupBoxHeight == 0)
    GroupBoxHeight = PGroupBox->height();
  if (GroupBoxWidth == 0)
    GroupBoxWidth = PGroupBox->width();
  // OK and Anuluj stand below whatever the page shows above them (tabs reaching the box's bottom).
  const int buttonsLeft = GroupBoxWidth - ScaleToScreen(140), gap = ScaleToScreen(5);
  int above = 0;
  for (QObject *o : PGroupBox->children()) {
    auto *w = qobject_cast<QWidget *>(o);
    // Controls that end left of the buttons or start beyond the box cannot collide with them and
    // do not count. isHidden is asked instead of isVisible, since controls on a page not shown yet
    // are invisible without being hidden.
    if (w == nullptr || w->isWindow() || w == OKBtn || w == AnulujBtn || w == H_Panel || w->isHidden() ||
        w->x() >= GroupBoxWidth || w->geometry().right() < buttonsLeft)
      continue;
    above = std::max(above, w->geometry().bottom() + 1);
  }
  GroupBoxHeight = std::max(GroupBoxHeight, above + gap + ScaleToScreen(30));
  // FrameHeight must be measured before this point. The rule also hands back the width of the
  // totals grid, which is stored and becomes the input of the next call.
  RecordPageInput in;
  in.groupBoxWidth = GroupBoxWidth;
  in.groupBoxHeight = GroupBoxHeight;
  in.frameHeight = FrameHeight;
  in.frameWidth = ScaleToScreen(8);
  in.treeWidth = MainTree->isVisible() ? MainTree->width() : 0;
  in.splitterWidth = MainTree->isVisible() ? MainSplitter->handleWidth() : 0;
  in.totalsGridWidth = TotalsGridWidth;
  in.screenWidth = screen() ? screen()->availableGeometry().width() : 0;
  in.gap = ScaleToScreen(5);
  const RecordPageSizes s = ArrangeRecordPageRule(in);
  RecordPageWidth = s.recordPageWidth;
  RecordPageHeight = s.recordPageHeight;
  TotalsWidth = s.totalsWidth;
  TotalsGridWidth = s.totalsGridWidth;
  OKBtn->move(GroupBoxWidth - ScaleToScreen(140), GroupBoxHeight - ScaleToScreen(30));
  AnulujBtn->move(GroupBoxWidth - ScaleToScreen(70), GroupBoxHeight - ScaleToScreen(30));
  // Controls created after the buttons lie above them in the stacking order and could cover them.
  OKBtn->raise();
  AnulujBtn->raise();
  PGroupBox->resize(GroupBoxWidth, GroupBoxHeight);
}

void TLPRForm::Load(bool fromDefault) {
  TLForm::Load(fromDefault);
  // While the width is still 0 the arranging is left to the first FormShow, which measures
  // FrameHeight beforehand.
  if (GroupBoxWidth > 0)
    ArrangeRecordPage();
}

void TLPRForm::UpdateRecordCaption() {
  const DatasetState s = Table() ? Table()->state() : DatasetState::Inactive;
  // Only the caption takes the colour; the controls inside keep their own.
  const bool pending = s == DatasetState::Insert || s == DatasetState::Edit || s == DatasetState::SetKey;
  // Three captions cover the states: a new row has its own, while Edit and SetKey share
  // EditCaption.
  QString caption = !pending ? BrowseCaption : s == DatasetState::Insert ? NewCaption : EditCaption;
  if (s == DatasetState::Insert && Vars().DiagnosticsOn)
    caption += TimingSuffix(ActionTicks);
  PGroupBox->setTitle(caption);
  // A new style sheet polishes every control of the page again: only when the colour changes.
  const QString sheet = QStringLiteral("QGroupBox#PGroupBox::title { color: %1; }")
                            .arg(pending ? QStringLiteral("red") : QStringLiteral("black"));
  if (PGroupBox->styleSheet() != sheet)
    PGroupBox->setStyleSheet(sheet);
}

// Only leaving the list has an effect. RefreshHistory returns at once while the list is still the
// active page, so on the way out of the list it is the call from MySetFocus, after the switch,
// that reads the history.
void TLPRForm::SetListMode(bool on) {
  // The lookup combo boxes stay bound: they read their list only when it opens.
  if (!on)
    RefreshHistory();
}

void TLPRForm::SetActivePage(QWidget *page) {
  if (page == Lista && !TableEditing())
    SetListMode(true);
  else if (page != Lista && page != nullptr)
    SetListMode(false);
  TLForm::SetActivePage(page);
}

void TLPRForm::SetEnterMode(bool on) {
  TLForm::SetEnterMode(on);
  // OK is the default button only when Enter confirms; with Enter moving between fields a default
  // button would compete for the key.
  if (OKBtn)
    OKBtn->setDefault(!on);
}

// The list page can be sized freely, and a visible window's size is remembered for the return to
// it unless the resize was the window's own. The other two pages have a fixed size: a resize by
// the user is answered with one back to it, and resizing_ keeps that second event from starting a
// third.
void TLPRForm::resizeEvent(QResizeEvent *event) {
  if (ActivePage() == Lista) {
    TLForm::resizeEvent(event);
    if (isVisible() && !resizing_)
      listSize_ = size();
    return;
  }
  QWidget::resizeEvent(event);
  if (!resizing_ && isVisible() && RecordPageWidth > 0 &&
      (ActivePage() == Pozycja || ActivePage() == Razem)) {
    resizing_ = true;
    resize(ActivePage() == Pozycja ? RecordPageWidth : TotalsWidth, RecordPageHeight);
    resizing_ = false;
  }
}

// ---------------------------------------------------------------- show and close

void TLPRForm::FormShow() {
  if (FirstRecordShow && Table() != nullptr && !IniSection.isEmpty()) {
    // The height the window needs beyond the group box: what lies outside the tab widget plus an
    // allowance. At a scale of 1, a window of 500 with a tab widget of 440 and the status panel
    // visible gives 60 + 30 = 90.
    FrameHeight =
        std::max(0, height() - MainPage->height()) + ScaleToScreen(StatusPanel->isVisible() ? 30 : 12);
    if (ListGridWidth == 0)
      ListGridWidth = LGrid->width();
    // The page's captions take the width of the font in use; the page grows with them.
    FitCaptions(PGroupBox);
    // A size already set only grows to what the captions need; a size of 0 is left for
    // ArrangeRecordPage to take from the box.
    if (GroupBoxWidth > 0)
      GroupBoxWidth = std::max(GroupBoxWidth, PGroupBox->width());
    if (GroupBoxHeight > 0)
      GroupBoxHeight = std::max(GroupBoxHeight, PGroupBox->height());
    ArrangeRecordPage();
    FirstRecordShow = false;
  }
  ZamknijBtn->setFixedHeight(Navigator->height());
  if (!listSize_.isValid())
    listSize_ = size();
  SetActivePage(StartPage);
  UpdateRecordCaption();
  TLForm::FormShow();
  // The first show stores the default layout from the list page: the page asked for comes back.
  if (StartPage != nullptr && ActivePage() != StartPage) {
    SetActivePage(StartPage);
    UpdateRecordCaption();
  }
  MySetFocus();
}

QString TLPRForm::QuestionTableName() const {
  ZTable *t = const_cast<TLPRForm *>(this)->Table();
  return t ? t->OutTableName() : QString();
}

// Returns whether the window may close. With no pending row it closes at once; otherwise Yes posts
// the row, No drops it and Cancel keeps the window open.
bool TLPRForm::FormCloseQuery() {
  ZTable *t = Table();
  if (!t || !t->isOpen() || !TableEditing())
    return true;
  const bool inserting = t->state() == DatasetState::Insert;
  const int answer = ConfirmMsg(CloseQuestion(inserting, QuestionTableName()), MbYesNoCancel);
  if (answer == IdCancel)
    return false;
  // The question has just been asked, so the table's own confirmations are switched off for this
  // post or cancel. The guard restores them even when the post throws.
  const bool post = t->BeforePostConfirmation, cancel = t->BeforeCancelConfirmation;
  t->BeforePostConfirmation = t->BeforeCancelConfirmation = false;
  struct Back {
    ZTable *t;
    bool post, cancel;
    ~Back() {
      t->BeforePostConfirmation = post;
      t->BeforeCancelConfirmation = cancel;
    }
  } back{t, post, cancel};
  if (answer == IdYes) {
    // A post that fails keeps the window open with the row still pending (the error shown), so
    // that nothing typed is lost.
    PostChecked(*t);
    return true;
  }
  t->cancel();
  return true;
}

void TLPRForm::GridEnterPressed() {
  // FormKeyPress: the grid's editor closed; an Enter a key handler already acted on is dropped.
  LGrid->closeCellEditor(true);
  // RunAction sets the flag when it has already used the Enter; it is spent here, so that the next
  // Enter works again.
  if (SkipEnter) {
    SkipEnter = false;
    return;
  }
  TLForm::GridEnterPressed();
  SkipEnter = false;
}

// Page 1 is the record page, 2 the totals page, and any other number the list.
void TLPRForm::ShowModalOnPage(int page) {
  StartPage = page == 1 ? Pozycja : page == 2 ? Razem : Lista;
  RunModal();
}

// Runs the window modally, then deletes it and sets the caller's pointer to null, also when the
// run throws. The pointer stays valid while the window is open. A null pointer is accepted and
// does nothing.
void TLPRForm::ShowModalOnPageAndNil(TLPRForm *&window, int page) {
  TLPRForm *w = window;
  if (!w)
    return;
  w->modal_ = true;
  struct Free {
    TLPRForm *&w;
    ~Free() {
      delete w;
      w = nullptr;
    }
  } free{window};
  w->ShowModalOnPage(page);
}

// ---------------------------------------------------------------- record

void TLPRForm::OpenRecord() {
  ZTable *t = Table();
  if (!t || !t->isOpen())
    return;
  if (t->isEmpty() && !TableEditing()) {
    ShowNoRecordMessage();
    return;
  }
  // Noted before the page changes: by the time UM_BEFOREEDIT arrives the record page is already
  // active, and without ReturnPageNoted a post would end there instead of on the list.
  ReturnPage = ActivePage();
  if (ActivePage() == Lista)
    SetActivePage(Pozycja);
  MySetFocus();
  ReturnPageNoted = true;
  if (NavHas(Navigator->enabledButtons(), nbxEdit))
    EditWithRetry(*t);
}

// Enter or a shortcut can get here with the focus still in a field, so the field is settled first.
// An open lookup list is only closed, an open combo box list stops the action, and a text the edit
// cannot commit keeps the row from being posted.
void TLPRForm::OkBtnClick() {
  QWidget *focus = QApplication::focusWidget();
  if (auto *lookup = qobject_cast<ZDBLookupComboBox *>(focus); lookup && lookup->isListOpen()) {
    lookup->CloseUp(true);
    return;
  }
  if (auto *combo = qobject_cast<ZDBComboBox *>(focus); combo && combo->isListOpen())
    return;
  if (auto *edit = qobject_cast<ZDBEdit *>(focus); edit && !edit->commitPending())
    return;
  if (TableEditing())
    PostChecked(*Table());
}

void TLPRForm::AnulujBtnClick() {
  ZTable *t = Table();
  if (!t)
    return;
  // With nothing pending there is nothing to lose, so cancel runs without a question.
  if (!TableEditing()) {
    t->cancel();
    return;
  }
  const bool inserting = t->state() == DatasetState::Insert;
  if (ConfirmMsg(CancelQuestion(inserting, QuestionTableName()), MbYesNoCancel) != IdYes)
    return;
  // Called while the row is still pending, before its values are dropped.
  CancelConfirmed();
  t->cancel();
}

void TLPRForm::SourceStateChange() {
  // A record opened from the list keeps the list as its return page, although the record page is
  // active now. Only the totals page, or a record page that was already the return page, is noted.
  if (ActivePage() == Razem || (ActivePage() == Pozycja && ReturnPage == Pozycja))
    ReturnPage = ActivePage();
  const bool editing = TableEditing();
  OKBtn->setEnabled(editing);
  AnulujBtn->setEnabled(editing);
  UpdateRecordCaption();
}

// Follows the table after the list window has handled the message. A row added from the list runs
// like this: UM_BEFOREINSERT notes the list and opens the record page, UM_AFTERINSERT focuses the
// first field, and UM_AFTERPOST or UM_AFTERCANCEL returns to the list.
void TLPRForm::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  TLForm::OnTableMessage(table, message, wParam, lParam);
  switch (message) {
  case UM_BEFOREINSERT:
    if (isVisible()) {
      ReturnPage = ActivePage();
      if (ActivePage() == Lista)
        SetActivePage(Pozycja);
      MySetFocus();
    }
    break;
  case UM_BEFOREEDIT:
    // OpenRecord may have noted the page already; its note holds for this one edit.
    if (!ReturnPageNoted)
      ReturnPage = ActivePage();
    ReturnPageNoted = false;
    break;
  case UM_AFTERPOST:
    if (isVisible()) {
      SetActivePage(ReturnPage);
      MySetFocus();
    }
    RefreshHistory();
    UpdateRecordCaption();
    if (ActivePage() == Lista)
      SetListMode(true);
    break;
  case UM_AFTERCANCEL:
    if (isVisible()) {
      SetActivePage(ReturnPage);
      MySetFocus();
    }
    if (ActivePage() == Lista)
      SetListMode(true);
    break;
  case UM_AFTERDELETE:
    if (ActivePage() == Lista)
      SetListMode(true);
    break;
  case UM_AFTERSCROLL:
    RefreshHistory();
    UpdateRecordCaption();
    break;
  case UM_AFTERINSERT:
    if (Vars().DiagnosticsOn)
      PGroupBox->setTitle(PGroupBox->title() + TimingSuffix(ActionTicks));
    // The page was arranged before the row existed: the new row's first field gets the focus now.
    if (isVisible() && (ActivePage() == Pozycja || ActivePage() == Razem))
      FocusRecordControl(PGroupBox, FocusControl, true);
    break;
  default:
    break;
  }
  // Comes after the switch, so the buttons and the caption are set for the page the window has
  // returned to.
  if (message == UM_AFTERINSERT || message == UM_AFTEREDIT || message == UM_AFTERPOST ||
      message == UM_AFTERCANCEL || message == UM_AFTERDELETE || message == UM_AFTEROPEN)
    SourceStateChange();
}

// ---------------------------------------------------------------- keys

bool TLPRForm::RunAction(ListAction action, int key) {
  switch (action) {
  case ListAction::OpenRecordPage:
    SetActivePage(Pozycja);
    MainPageChange();
    // The Enter that opened the page may still reach GridEnterPressed or PozycjaKeyDown; the flag
    // makes them drop it.
    SkipEnter = true;
    return true;
  case ListAction::Choose:
    SkipEnter = true;
    return TLForm::RunAction(action, key);
  case ListAction::BackToList:
    SetActivePage(Lista);
    MySetFocus();
    // A window left mostly beyond the left edge is pulled back until 100 scaled pixels show: at a
    // scale of 1, x = -700 with a width of 750 becomes x = -650.
    if (x() < 0 && x() + width() < ScaleToScreen(100))
      move(ScaleToScreen(100) - width(), y());
    return true;
  case ListAction::CancelRecord:
    AnulujBtnClick();
    return true;
  case ListAction::PostRecord:
    OkBtnClick();
    return true;
  default:
    return TLForm::RunAction(action, key);
  }
}

void TLPRForm::PozycjaKeyDown(int key, KeyMods mods) {
  KeyContext c = CurrentKeyContext();
  const ListAction action = RecordPageKeyAction(key, mods, c);
  if (action != ListAction::Pass) {
    RunAction(action, key);
    return;
  }
  // Any other key also clears the flag, so it cannot swallow a later Enter.
  if (!IsEnterKey(key) || SkipEnter) {
    SkipEnter = false;
    return;
  }
  // Enter: to the next field, or OK when Enter does not move between fields.
  if (mods.onlyShift() && qobject_cast<QPlainTextEdit *>(QApplication::focusWidget()))
    return;
  if (!EnterMoves) {
    OkBtnClick();
    return;
  }
  QWidget *from = QApplication::focusWidget();
  QWidget *w = from;
  // Walks the focus chain, a ring through the whole window, to the next usable field, passing over
  // push buttons and tabs. It ends back at the start, or after 200 steps at the latest, and does
  // nothing when no widget has the focus.
  for (int guard = 0; w && guard < 200; ++guard) {
    w = w->nextInFocusChain();
    if (w == from)
      break;
    if (w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && isAncestorOf(w) &&
        !qobject_cast<QPushButton *>(w) && !qobject_cast<QTabWidget *>(w) && !qobject_cast<QTabBar *>(w)) {
      w->setFocus(Qt::TabFocusReason);
      break;
    }
  }
}

// ---------------------------------------------------------------- history

void TLPRForm::HistoryButtonStates() {
  if (!HistoryTable || !HistoryTable->isOpen())
    return;
  const int no = HistoryTable->recNo();
  const int count = HistoryTable->recordCount();
  BtnUp->setEnabled(no > 1);
  BtnDown->setEnabled(no < count);
  BtnCenter->setEnabled(no < count);
  BtnDel->setEnabled(count > 1);
  UpdateHistoryButtons();
}

// Returns the record page to the current data: any lock is lifted and the history moves to its
// last row. The panel needs two rows, because a single row has nothing older to show.
void TLPRForm::RefreshHistory() {
  if (ActivePage() == Lista || !HistoryTable)
    return;
  HistoryTable->EnsureOpen();
  if (HistoryMode)
    UnlockControls(PGroupBox);
  HistoryTable->last();
  H_Panel->setVisible(HistoryTable->recordCount() >= 2);
  HistoryButtonStates();
}

// Shows a history row read-only by disabling the input controls at every depth of the container.
// The history buttons are tool buttons, which are not in the list, so they stay usable.
void TLPRForm::LockControls(QWidget *container) {
  HistoryMode = true;
  for (QWidget *w : container->findChildren<QWidget *>())
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) ||
        qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
        qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w))
      w->setEnabled(false);
  // The memos of the full data show the history's row.
  for (ZDBMemo *m : container->findChildren<ZDBMemo *>(QStringLiteral("Dane")))
    m->setDataSource(HistoryTable, QStringLiteral("Dane"));
  UpdateHistoryButtons();
}

// Enables every control of these kinds, whatever its state was before the lock, and binds the
// memos to the main table again. ControlsUnlocked is called after that, so what it sets is not
// overwritten here.
void TLPRForm::UnlockControls(QWidget *container) {
  HistoryMode = false;
  for (QWidget *w : container->findChildren<QWidget *>())
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) ||
        qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
        qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w))
      w->setEnabled(true);
  if (HistoryTable != nullptr)
    for (ZDBMemo *m : container->findChildren<ZDBMemo *>(QStringLiteral("Dane")))
      m->setDataSource(Table(), QStringLiteral("Dane"));
  ControlsUnlocked();
  UpdateHistoryButtons();
}

// The first click leaves the current data for the row before it and locks the controls; further
// clicks go back until row 1. With four rows the clicks show rows 3, 2 and 1.
void TLPRForm::BtnUpClick() {
  if (!HistoryTable)
    return;
  if (HistoryMode) {
    if (HistoryTable->recNo() > 1)
      HistoryTable->prior();
  } else {
    HistoryTable->last();
    HistoryTable->prior();
    LockControls(PGroupBox);
  }
  HistoryButtonStates();
}

void TLPRForm::BtnDownClick() {
  if (!HistoryTable)
    return;
  // Stepping onto the last row means returning to the current data. With four rows, a click on row
  // 2 goes to row 3 and stays locked, while a click on row 3 goes to row 4 and unlocks.
  if (HistoryTable->recNo() + 1 < HistoryTable->recordCount()) {
    HistoryTable->next();
  } else {
    HistoryTable->next();
    UnlockControls(PGroupBox);
  }
  HistoryButtonStates();
}

void TLPRForm::BtnCenterClick() {
  if (!HistoryTable)
    return;
  HistoryTable->last();
  UnlockControls(PGroupBox);
  HistoryButtonStates();
}

void TLPRForm::BtnDelClick() {
  if (!HistoryTable || HistoryTable->recordCount() <= 1)
    return;
  if (ConfirmMsg(QStringLiteral("Usunąć tę pozycję z historii zmian?"), MbYesNo) != IdYes)
    return;
  // The main row is put into edit first, so an exception there leaves the history row in place.
  if (!TableEditing())
    EditWithRetry(*Table());
  HistoryTable->remove();
  // If the cursor is on the last row after the removal, that row now holds the current data: its
  // DataDo is emptied and posted, and the controls are unlocked. Otherwise the page stays on an
  // older row, still locked.
  if (HistoryTable->recNo() == HistoryTable->recordCount()) {
    EditWithRetry(*HistoryTable);
    if (Field *f = HistoryTable->findField(QStringLiteral("DataDo")))
      f->clear();
    PostChecked(*HistoryTable);
    UnlockControls(PGroupBox);
    HistoryRowDeleted();
  }
  if (HistoryTable->recordCount() <= 1)
    H_Panel->hide();
  HistoryButtonStates();
}

// The hints depend on which buttons are enabled, so HistoryButtonStates calls this after setting
// them. Without HistoryHints the hints given in the constructor remain.
void TLPRForm::UpdateHistoryButtons() {
  if (!HistoryHints)
    return;
  const QString head = HistoryCaption.isEmpty() ? QString() : HistoryCaption + QStringLiteral("\n");
  const QString current = QStringLiteral("To są aktualne dane");
  BtnUp->setToolTip(head + (BtnUp->isEnabled() ? QStringLiteral("Pokaż poprzednie dane")
                                               : QStringLiteral("Nie ma wcześniejszych danych")));
  BtnDown->setToolTip(head + (BtnDown->isEnabled() ? QStringLiteral("Pokaż następne dane") : current));
  BtnCenter->setToolTip(head + (BtnCenter->isEnabled() ? QStringLiteral("Pokaż aktualne dane") : current));
  BtnDel->setToolTip(head + (BtnDel->isEnabled() ? QStringLiteral("Usuń te dane z historii") : current));
}

} // namespace dz
