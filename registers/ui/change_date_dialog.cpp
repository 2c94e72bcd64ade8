/*
 * Builds the small fixed-size date dialog in code and decides when it may close with OK. Each
 * showing reloads NewDate from Vars().mainCurDate, so a date typed in an earlier showing does not
 * come back. A click on OK and an Enter handed on by the date edit both end in OKBtnClick, which
 * accepts only a valid date, so a caller that gets Accepted can read NewDate as it stands.
 */
#include "registers/ui/change_date_dialog.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/date_edits.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace dz {

namespace {

int S(int v) {
  return ScaleToScreen(v);
}

} // namespace

TChangeDateF::TChangeDateF(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChangeDateF"));
  setWindowTitle(QStringLiteral("Zmiana daty"));
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  Label1 = new QLabel(QStringLiteral("Podaj nową datę"), this);
  Label1->setGeometry(S(16), S(8), S(160), S(16));
  NewDate = new ZDateEdit(this);
  NewDate->setObjectName(QStringLiteral("NewDate"));
  NewDate->setGeometry(S(16), S(26), S(120), S(21));
  Label1->setBuddy(NewDate);

  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setToolTip(QStringLiteral("Zatwierdź wprowadzone zmiany"));
  OKBtn->setDefault(true);
  OKBtn->setGeometry(S(16), S(60), S(75), S(25));
  AnulujBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
  AnulujBtn->setObjectName(QStringLiteral("AnulujBtn"));
  AnulujBtn->setToolTip(QStringLiteral("Anuluj wprowadzone zmiany"));
  AnulujBtn->setGeometry(S(104), S(60), S(75), S(25));
  MarkCancelButton(AnulujBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(AnulujBtn, &QPushButton::clicked, this, &QDialog::reject);

  setFixedSize(S(195), S(94));
}

void TChangeDateF::FormShow() {
  NewDate->setDate(Vars().mainCurDate);
}

void TChangeDateF::OKBtnClick() {
  if (NewDate->date().isValid()) {
    accept();
    return;
  }
  // An empty date would leave the transfers without one: it is refused as a wrong one is.
  if (NewDate->validateText()) {
    ErrorMsg(QStringLiteral("'%1' nie jest poprawną datą").arg(NewDate->displayText()), false);
    NewDate->setFocus(Qt::OtherFocusReason);
  }
}

// Enter goes through OKBtnClick and not straight to accept(), so the keyboard cannot get past the
// date check.
void TChangeDateF::KeyForwarded(int key, uint8_t) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter)
    OKBtnClick();
  else if (key == Qt::Key_Escape)
    reject();
}

void TChangeDateF::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A spontaneous show event comes from the window system, for instance when a minimised window is
  // restored; reloading then would overwrite the date being typed.
  if (!event->spontaneous()) {
    FormShow();
    CentreOnScreen(this);
    NewDate->setFocus(Qt::OtherFocusReason);
    NewDate->selectAll();
  }
}

} // namespace dz
