/*
 * Builds a small modal dialog and runs it for a caller, who passes the starting values by
 * reference and gets the edited ones back in the same variables. AskListPrintOptions stores the
 * key and the remember flag before exec, since showEvent uses them to read a stored title and Ok
 * writes the title back under the same key. An event filter on the controls decides what Enter,
 * Escape and Page Down do, following a user setting read once in the constructor.
 */
#include "reports/ui/prn_begin_dialog.h"

#include "foundation/settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dz {

QString PrnBeginTitleSection() {
  return QStringLiteral("PBegin Title");
}

TPrnBeginF::TPrnBeginF(Settings *settings, QWidget *owner) : QDialog(owner), settings_(settings) {
  setObjectName(QStringLiteral("PrnBeginF"));
  setWindowTitle(QStringLiteral("WYDRUK LISTY"));
  auto *layout = new QVBoxLayout(this);
  auto *label = new QLabel(QStringLiteral("&Nagłówek wydruku"), this);
  TitleMemo = new QPlainTextEdit(this);
  TitleMemo->setObjectName(QStringLiteral("TitleMemo"));
  TitleMemo->setTabChangesFocus(true);
  label->setBuddy(TitleMemo);
  layout->addWidget(label);
  layout->addWidget(TitleMemo);

  WLinesCheckBox = new QCheckBox(QStringLiteral("&Ramki"), this);
  WLinesCheckBox->setObjectName(QStringLiteral("WLinesCheckBox"));
  layout->addWidget(WLinesCheckBox);
  auto *orientation = new QGroupBox(QStringLiteral("Orientacja papieru"), this);
  orientation->setObjectName(QStringLiteral("Orientation"));
  auto *orientationLayout = new QHBoxLayout(orientation);
  PortraitRadio = new QRadioButton(QStringLiteral("pio&nowa"), orientation);
  LandscapeRadio = new QRadioButton(QStringLiteral("po&zioma"), orientation);
  PortraitRadio->setChecked(true);
  orientationLayout->addWidget(PortraitRadio);
  orientationLayout->addWidget(LandscapeRadio);
  layout->addWidget(orientation);
  chkData = new QCheckBox(QStringLiteral("Bieżąca data"), this);
  chkData->setObjectName(QStringLiteral("chkData"));
  layout->addWidget(chkData);

  auto *buttons = new QHBoxLayout;
  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setToolTip(QStringLiteral("Zatwierdź wprowadzone zmiany"));
  AnulujBtn = new QPushButton(QStringLiteral("&Anuluj"), this);
  AnulujBtn->setObjectName(QStringLiteral("AnulujBtn"));
  AnulujBtn->setToolTip(QStringLiteral("Anuluj wprowadzone zmiany"));
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(AnulujBtn);
  layout->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, [this] { Ok(); });
  connect(AnulujBtn, &QPushButton::clicked, this, &QDialog::reject);

  // findChildren goes through nested widgets too, so the filter also reaches the memo's viewport
  // and the radio buttons in the group box. It finds what exists at this point, so a new control
  // has to be created before this loop.
  for (QWidget *w : findChildren<QWidget *>())
    w->installEventFilter(this);
  if (settings_ != nullptr)
    enterMoves_ = settings_->ReadUserBool(QStringLiteral("EnterKey"), QStringLiteral("Active"), 1, true);
  // With automatic defaults off, a focused button does not become the default by itself; OK is the
  // default only when Enter confirms.
  OKBtn->setAutoDefault(false);
  AnulujBtn->setAutoDefault(false);
  OKBtn->setDefault(!enterMoves_);
}

void TPrnBeginF::AskListPrintOptions(QStringList &titleLines, bool &frames, bool remember, const QString &key,
                                     bool &portrait) {
  key_ = key;
  remember_ = remember;
  TitleMemo->setPlainText(titleLines.join(QLatin1Char('\n')));
  TitleMemo->selectAll();
  TitleMemo->setFocus();
  WLinesCheckBox->setChecked(frames);
  (portrait ? PortraitRadio : LandscapeRadio)->setChecked(true);
  exec();
  titleLines = TitleMemo->toPlainText().split(QLatin1Char('\n'));
  // Splitting an empty text gives one empty string, not an empty list, so a blank memo is turned
  // into no title lines. A memo of two blank lines still gives two.
  if (titleLines == QStringList{QString()})
    titleLines.clear();
  frames = WLinesCheckBox->isChecked();
  portrait = PortraitRadio->isChecked();
}

void TPrnBeginF::showEvent(QShowEvent *event) {
  // Runs inside exec, after AskListPrintOptions has filled the memo, so a stored title replaces
  // the one the caller passed.
  if (remember_ && settings_ != nullptr) {
    // A stored empty title leaves the caller's.
    const QString stored = settings_->ReadUserText(PrnBeginTitleSection(), key_, 1, QString());
    if (!stored.isEmpty())
      TitleMemo->setPlainText(QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
  QDialog::showEvent(event);
}

void TPrnBeginF::Ok() {
  // The title is stored with CR LF line ends, which showEvent turns back into plain line feeds:
  // "A\nB" is kept as "A\r\nB". Cancelling stores nothing.
  if (remember_ && settings_ != nullptr)
    settings_->WriteUserText(PrnBeginTitleSection(), key_, 1,
                             TitleMemo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
  accept();
}

bool TPrnBeginF::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  const bool inMemo = watched == TitleMemo || watched == TitleMemo->viewport();
  const Qt::KeyboardModifiers mods =
      key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (inMemo && key->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  if (inMemo && key->key() == Qt::Key_PageDown) {
    Ok();
    return true;
  }
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
    return QDialog::eventFilter(watched, event);
  if (inMemo && mods == Qt::ControlModifier)
    return true; // the line feed of Ctrl+Enter is dropped
  // This test precedes the Shift+Enter case, so Shift+Enter breaks a line only while enterMoves_
  // is set.
  if (!enterMoves_) {
    Ok();
    return true;
  }
  if (inMemo && mods == Qt::ShiftModifier) {
    TitleMemo->insertPlainText(QStringLiteral("\n"));
    return true;
  }
  focusNextChild();
  return true;
}

} // namespace dz
