#include "foundation/ui/db_memo.h"

#include "foundation/exception_handler.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "platform/error.h"

#include <QKeyEvent>

namespace dz {

ZDBMemo::ZDBMemo(QWidget *owner) : QPlainTextEdit(owner) {
  link_.onDataChange = [this] { showField(); };
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (showing_ || !link_.canModify())
      return;
    try {
      if (WriteOnExit) {
        if (link_.edit())
          pending_ = true;
        else
          showField();
        return;
      }
      // The field keeps the lines as the library and the other programs write them: CR LF.
      QString text = toPlainText();
      text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
      link_.write(text);
    } catch (...) {
      ReportException(this);
      showField();
    }
  });
}

void ZDBMemo::setDataSource(Dataset *dataset, const QString &fieldName) {
  link_.bind(dataset, fieldName);
}

bool ZDBMemo::commitPending() {
  if (!pending_)
    return true;
  pending_ = false;
  if (!link_.editing())
    return true;
  try {
    // The field keeps the lines as the library and the other programs write them: CR LF.
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (const Field *f = link_.field(); f == nullptr || f->asString() != text)
      link_.write(text);
    return true;
  } catch (...) {
    ReportException(this);
    showField();
    return false;
  }
}

void ZDBMemo::focusOutEvent(QFocusEvent *event) {
  QPlainTextEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason)
    commitPending();
}

void ZDBMemo::showField() {
  showing_ = true;
  pending_ = false;
  const Field *f = link_.field();
  QString text = f != nullptr ? f->asString() : QString();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text != toPlainText())
    setPlainText(text);
  showing_ = false;
}

void ZDBMemo::keyPressEvent(QKeyEvent *event) {
  // Enter and the cursor keys belong to the memo; the window's keys (F-keys, Escape, Page keys) go on.
  const int key = event->key();
  const bool windowKey = (key >= Qt::Key_F1 && key <= Qt::Key_F12) || key == Qt::Key_Escape ||
                         key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  if (windowKey && ForwardKey(this, key, CurrentShiftState(event->modifiers()))) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

} // namespace dz
