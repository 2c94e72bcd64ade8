/*
 * Keeps a window usable while an FTP transfer runs on the same thread. Client events feed the bar
 * and panels, and the pump event runs the Qt event loop and reports stop_ back to the client. A
 * derived window must create the three buttons and put its transfer between BeginRun and EndRun.
 * While busy_ is set, a close request only sets stop_ and closeAsked_; EndRun then carries it out.
 */
#include "maintenance/ui/service_window.h"

#include "foundation/ui/help_key.h"
#include "maintenance/service_exchange.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

namespace dz {

ServiceWindow::ServiceWindow(Settings &settings, int helpContext, QWidget *parent)
    : QDialog(parent), settings_(settings), helpContext_(helpContext) {
  setWindowTitle(QStringLiteral("Serwisowanie danych"));
  progress_ = DownloadProgress::Make(this);
  ProgressBar = progress_.bar;
  StatePanel = progress_.state;
  PercentPanel = progress_.percent;
  SetStatus(QStringLiteral("Rozłączony"));

  client_.events.connected = [this] { SetStatus(QStringLiteral("Połączony")); };
  client_.events.disconnected = [this] {
    SetStatus(QStringLiteral("Rozłączony"));
    ProgressBar->setValue(0);
    PercentPanel->clear();
    Button1->setEnabled(true);
    Button2->setEnabled(true);
  };
  client_.events.workBegin = [this](int64_t total) {
    announced_ = total;
    ProgressBar->setValue(0);
    PercentPanel->clear();
  };
  // The size asked beforehand wins over the announced one. 300 of 1200 bytes gives 25; more bytes
  // than expected stay at 100; with no known size the bar rests at 50.
  client_.events.work = [this](int64_t done) {
    const int64_t total = askedSize_ > 0 ? askedSize_ : announced_;
    const int value =
        total > 0 ? int(std::min<int64_t>(100, std::llround(double(done) * 100.0 / double(total)))) : 50;
    ProgressBar->setValue(value);
    PercentPanel->setText(QString::number(value) + QLatin1Char('%'));
  };
  client_.events.workEnd = [this] {
    ProgressBar->setValue(100);
    PercentPanel->setText(QStringLiteral("OK"));
    // Forgotten after each transfer, or the next one would be measured against this file's size.
    askedSize_ = -1;
  };
  // Handles pending events for up to 40 ms, including clicks, so stop_ may change inside this very
  // call; returning true asks the client to break off.
  client_.events.pump = [this] {
    QApplication::processEvents(QEventLoop::AllEvents, 40);
    return stop_;
  };
}

ServiceWindow::~ServiceWindow() = default;

void ServiceWindow::SetStatus(const QString &text) {
  StatePanel->setText(text);
}

void ServiceWindow::BeginRun() {
  busy_ = true;
  stop_ = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Button1->setEnabled(false);
  Button2->setEnabled(false);
  Button3->setEnabled(true);
}

void ServiceWindow::EndRun() {
  try {
    client_.Quit();
  } catch (...) {
  }
  // The session may have ended without a goodbye (a refused login): the buttons come back anyway.
  Button1->setEnabled(true);
  Button2->setEnabled(true);
  Button3->setEnabled(false);
  QApplication::restoreOverrideCursor();
  busy_ = false;
  if (closeAsked_) {
    closeAsked_ = false;
    // Queued, so the closing starts from the event loop and not inside EndRun; busy_ is already
    // false then, and reject goes through.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
  }
}

void ServiceWindow::Button3Click() {
  SetStatus(QStringLiteral("Przerwany"));
  Button3->setEnabled(false);
  stop_ = true;
}

void ServiceWindow::closeEvent(QCloseEvent *event) {
  if (busy_) {
    // The run unwinds first; the window closes when it has.
    stop_ = true;
    closeAsked_ = true;
    event->ignore();
    return;
  }
  client_.Quit();
  QDialog::closeEvent(event);
}

void ServiceWindow::reject() {
  if (busy_) {
    stop_ = true;
    closeAsked_ = true;
    return;
  }
  client_.Quit();
  QDialog::reject();
}

void ServiceWindow::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, helpContext_))
    return;
  QDialog::keyPressEvent(event);
}

} // namespace dz
