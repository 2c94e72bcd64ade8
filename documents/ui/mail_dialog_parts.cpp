/*
 * Fills the attachment format box and supplies the callbacks that turn a running transfer into
 * status texts and a percentage.
 */
#include "documents/ui/mail_dialog_parts.h"

#include "foundation/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace dz {

QStringList MailFormats() {
  return {QStringLiteral("HTML"), QStringLiteral("PDF"), QStringLiteral("PDF (podpis elektroniczny)")};
}

QComboBox *NewMailFormatBox(QWidget *parent) {
  auto *box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("cmbFormat"));
  box->setToolTip(QStringLiteral("Format w jakim zostanie załączony wydruk"));
  return box;
}

void ShowMailFormats(QComboBox &box, const QStringList &formats, Settings &settings) {
  box.clear();
  box.addItems(formats);
  // The stored number is a row: with three formats 2 is accepted, while 3 or -1 falls back to row
  // 0.
  const int format = settings.ReadUserInteger(QStringLiteral("SMTP"), QStringLiteral("Format"), 1, 0);
  box.setCurrentIndex(format >= 0 && format < box.count() ? format : 0);
}

// The handlers hold references, so both bars, expected and stop must outlive the returned events.
TransferEvents MailDialogEvents(QStatusBar &status, QProgressBar &bar, const int64_t &expected,
                                const bool &stop) {
  TransferEvents e;
  e.connected = [&status] { status.showMessage(QStringLiteral("Połączony")); };
  e.workBegin = [&status](int64_t) { status.showMessage(QStringLiteral("Wysyłanie")); };
  // 50 of 200 bytes shows 25. The cap holds the bar at 100 if more than expected is sent.
  e.work = [&bar, &expected](int64_t done) {
    bar.setValue(expected > 0 ? int(std::min<int64_t>(100, std::llround(double(done) * 100 / expected)))
                              : 50);
  };
  e.workEnd = [&bar] { bar.setValue(100); };
  e.disconnected = [&status, &bar] {
    status.showMessage(QStringLiteral("Rozłączony"));
    bar.setValue(0);
  };
  // Handling events for up to 20 ms lets a click set stop, which is read only afterwards.
  e.pump = [&stop] {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    return stop;
  };
  return e;
}

} // namespace dz
