/*
 * Lets the user pick which of four kinds of message box beep. A show fills the boxes from the
 * settings, so choices dropped by a cancel are gone the next time; OK takes the opposite way, from
 * the boxes to a switch set, into the settings and then into the running program. The button and
 * Page Down on a box share that OK path, because the boxes pass their key presses through this
 * window's event filter.
 */
#include "shell/ui/sound_settings_window.h"

#include "foundation/exception_handler.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"
#include "shell/sound_settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

TSoundCfgF::TSoundCfgF(Settings &settings, QWidget *parent) : QDialog(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("Dźwięki"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  // The text is only read, so it stays out of the tab order and the keyboard goes straight to the
  // boxes.
  Memo->setFocusPolicy(Qt::NoFocus);
  Memo->setPlainText(
      QStringLiteral("Zaznacz rodzaje komunikatów, przed których wyświetleniem program ma wydawać "
                     "sygnał dźwiękowy."));
  Memo->setFixedHeight(Memo->fontMetrics().height() * 4);

  Error = new QCheckBox(QStringLiteral("&Błąd"), this);
  Warning = new QCheckBox(QStringLiteral("Ostrz&eżenie"), this);
  Information = new QCheckBox(QStringLiteral("&Informacja"), this);
  Confirmation = new QCheckBox(QStringLiteral("&Potwierdzenie"), this);
  Error->setObjectName(QStringLiteral("Error"));
  Warning->setObjectName(QStringLiteral("Warning"));
  Information->setObjectName(QStringLiteral("Information"));
  Confirmation->setObjectName(QStringLiteral("Confirmation"));

  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setToolTip(QStringLiteral("Zatwierdź wprowadzone zmiany"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
  CancelBtn->setToolTip(QStringLiteral("Anuluj wprowadzone zmiany"));
  connect(OKBtn, &QPushButton::clicked, this, &TSoundCfgF::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Memo);
  for (QCheckBox *box : {Error, Warning, Information, Confirmation}) {
    layout->addWidget(box);
    // The filter sees a key before the box does, which is how Escape and Page Down get their
    // meaning here.
    box->installEventFilter(this);
  }
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  // The layout holds the window at its size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TSoundCfgF::showEvent(QShowEvent *event) {
  FormShow();
  QDialog::showEvent(event);
}

void TSoundCfgF::FormShow() {
  // A key never written shows as checked.
  const SoundSwitches s = ReadSoundSettings(settings_, true);
  Error->setChecked(s.error);
  Warning->setChecked(s.warning);
  Information->setChecked(s.info);
  Confirmation->setChecked(s.confirm);
}

void TSoundCfgF::OKBtnClick() {
  SoundSwitches s;
  s.error = Error->isChecked();
  s.warning = Warning->isChecked();
  s.info = Information->isChecked();
  s.confirm = Confirmation->isChecked();
  // Saving comes before applying: if the write throws, the running switches stay as they were and
  // the function returns before accept().
  try {
    WriteSoundSettings(settings_, s);
  } catch (...) {
    // The window stays open with the user's choice; the handler has shown why nothing was saved.
    ReportException(this);
    return;
  }
  ApplySoundSwitches(s);
  accept();
}

// ErrorKeyDown: the key handler of the four boxes.
bool TSoundCfgF::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (key == Qt::Key_PageDown) {
      OKBtnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace dz
