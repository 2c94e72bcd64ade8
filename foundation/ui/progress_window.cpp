/*
 * Shows the state of a long run and passes the user's wish to stop it back to TProgress.
 * QtProgressUi::CreateView makes the window, ShowRun fills, centres and raises it, and the setters
 * then change single controls while the run goes on. The Break button, Escape, Enter, a close
 * request and reject() all meet in AskToClose, so the decision to end stays with TProgress.
 * InstallProgressWindows registers this interface for the program.
 */
#include "foundation/ui/progress_window.h"

#include "foundation/files.h"
#include "foundation/progvars.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace dz {

// Only a reference to the progress object is kept, so it must outlive the window.
ProgressWindow::ProgressWindow(TProgress &progress, int level) : progress_(progress) {
  setObjectName(level == 1 ? QStringLiteral("Progress") : QStringLiteral("Progress2"));
  // A dialog frame without the system buttons: only Break ends the run.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowModality(Qt::ApplicationModal);

  Msg = new QLabel(this);
  Msg->setObjectName(QStringLiteral("Msg"));
  Msg->setWordWrap(false);
  lblPozostalo = new QLabel(QStringLiteral("Pozostało czasu:"), this);
  lblPozostalo->setObjectName(QStringLiteral("lblPozostalo"));
  // The two labels of the remaining time stay hidden until SetRemaining brings the first estimate.
  lblPozostalo->hide();
  lblCzas = new QLabel(this);
  lblCzas->setObjectName(QStringLiteral("lblCzas"));
  lblCzas->hide();
  lblProc = new QLabel(QStringLiteral("0%"), this);
  lblProc->setObjectName(QStringLiteral("lblProc"));
  lblProc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblTotal = new QLabel(QStringLiteral("0:00"), this);
  lblTotal->setObjectName(QStringLiteral("lblTotal"));
  lblTotal->setVisible(Vars().DiagnosticsOn);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  // SetBar positions are on this scale of 0 to kBarMax, not percentages.
  ProgressBar->setRange(0, TProgress::kBarMax);
  ProgressBar->setTextVisible(false);
  BreakBtn = new QPushButton(QStringLiteral("&Przerwij"), this);
  BreakBtn->setObjectName(QStringLiteral("BreakBtn"));
  BreakBtn->setDefault(true);
  connect(BreakBtn, &QPushButton::clicked, this, &ProgressWindow::AskToClose);

  auto *times = new QHBoxLayout;
  times->addWidget(lblPozostalo);
  times->addWidget(lblCzas);
  times->addStretch();
  times->addWidget(lblTotal);
  times->addWidget(lblProc);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BreakBtn);
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Msg);
  layout->addWidget(ProgressBar);
  layout->addLayout(times);
  layout->addLayout(buttons);

  // Level 1 asks for 335 and any other level for 211, both before scaling. The label gets that
  // width less the side margins, so a long message, which is not wrapped, cannot ask for more
  // room.
  const int width = ScaleToScreen(level == 1 ? 335 : 211);
  setFixedWidth(width);
  Msg->setFixedWidth(width - layout->contentsMargins().left() - layout->contentsMargins().right());
}

void ProgressWindow::ShowRun(const QString &caption, const QString &message, bool breakEnabled) {
  setWindowTitle(caption);
  Msg->setText(message);
  BreakBtn->setEnabled(breakEnabled);
  lblTotal->setVisible(Vars().DiagnosticsOn);
  // Fits the height to the contents first, since the centring below uses rect().
  adjustSize();
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  activateWindow();
  BreakBtn->setFocus();
  // Draws at once: a run that holds the thread would otherwise leave the new window unpainted
  // until events are next processed.
  repaint();
}

void ProgressWindow::SetMessage(const QString &message) {
  Msg->setText(message);
  Msg->repaint();
}

void ProgressWindow::SetBar(int position) {
  ProgressBar->setValue(position);
}

void ProgressWindow::SetPercent(const QString &text) {
  lblProc->setText(text);
}

void ProgressWindow::SetRemaining(const QString &text) {
  lblPozostalo->show();
  lblCzas->show();
  lblCzas->setText(text);
}

void ProgressWindow::SetElapsed(const QString &text) {
  lblTotal->setText(text);
}

// Handles the whole program's waiting events, a click on Break among them, so AskToClose may run
// before this returns.
void ProgressWindow::ProcessPendingEvents() {
  QCoreApplication::processEvents();
}

// Delivers only what is already posted to this window object; it fetches no new input and skips
// events posted to the child controls.
void ProgressWindow::ProcessOwnEvent() {
  QCoreApplication::sendPostedEvents(this);
}

void ProgressWindow::HideWindow() {
  hide();
}

// A click or key that arrives after the window is hidden must not ask for a break again.
void ProgressWindow::AskToClose() {
  if (isVisible())
    progress_.RequestBreak(); // hides the window when the user confirms
}

// Replaces QDialog's own answers, a click on the default button for Enter and reject() for Escape.
void ProgressWindow::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
  case Qt::Key_Escape:
  case Qt::Key_Return:
  case Qt::Key_Enter:
    AskToClose();
    event->accept();
    return;
  default:
    QDialog::keyPressEvent(event);
  }
}

// Refuses the close first, so the window stays up unless the break request hides it.
void ProgressWindow::closeEvent(QCloseEvent *event) {
  event->ignore();
  AskToClose();
}

// QDialog's version would hide the window without asking.
void ProgressWindow::reject() {
  AskToClose();
}

// The caller owns the view; the window has no Qt parent to delete it.
std::unique_ptr<ProgressView> QtProgressUi::CreateView(TProgress &progress, int level) {
  return std::make_unique<ProgressWindow>(progress, level);
}

bool QtProgressUi::CursorIsDefault() {
  return QGuiApplication::overrideCursor() == nullptr;
}

// Qt stacks override cursors and RestoreDefaultCursor takes off one, so each call here needs one
// there.
void QtProgressUi::SetBusyCursor(Cursor cursor) {
  QGuiApplication::setOverrideCursor(cursor == Cursor::AppStart ? Qt::BusyCursor : Qt::WaitCursor);
}

void QtProgressUi::RestoreDefaultCursor() {
  if (QGuiApplication::overrideCursor())
    QGuiApplication::restoreOverrideCursor();
}

void InstallProgressWindows() {
  // Static because SetProgressUi receives its address, which must stay valid after this function
  // returns.
  static QtProgressUi ui;
  SetProgressUi(&ui);
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    SetScreenPixelsPerInch(int(screen->logicalDotsPerInch()));
}

} // namespace dz
