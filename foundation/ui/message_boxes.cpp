/*
 * Shows the program's modal message boxes and hands the answer back to the caller. A request
 * enters at QtUserMessages::Show, which sends the detailed-error kind to TDetailErrF and the other
 * kinds to MessageBoxWindow. The simple box is sized by Qt's layouts and keeps its answer in
 * result_, with escapeId_ standing in when the user leaves without pressing a button. The error
 * window places its controls by hand: the constructor measures the font, Prepare turns that and
 * the message into sizes, and ToggleDetails reuses them, so Prepare must run before a toggle.
 */
#include "foundation/ui/message_boxes.h"

#include "foundation/ui/control_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace dz {

namespace {

// Only DetailError looks at the warning flag; the other kinds settle their picture alone, so the
// simple box can pass false.
QIcon KindIcon(MsgKind kind, bool warning) {
  QStyle *style = QApplication::style();
  switch (kind) {
  case MsgKind::Error:
    return style->standardIcon(QStyle::SP_MessageBoxCritical);
  case MsgKind::Warning:
    return style->standardIcon(QStyle::SP_MessageBoxWarning);
  case MsgKind::Info:
    return style->standardIcon(QStyle::SP_MessageBoxInformation);
  case MsgKind::Confirm:
    return style->standardIcon(QStyle::SP_MessageBoxQuestion);
  case MsgKind::DetailError:
    return style->standardIcon(warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxCritical);
  }
  return {};
}

// Integer a * b / c rounded to the nearest, as the layout units of the system's dialogs are.
int MulDiv(int a, int b, int c) {
  // The product is taken in 64 bits so it cannot overflow before the division. MulDiv(10, 7, 4) is
  // (70 + 2) / 4 = 18, where plain division gives 17. Adding half of c rounds to the nearest for a
  // non-negative product and a positive c.
  return int((int64_t(a) * b + c / 2) / c);
}

// Without a screen the 800 × 600 rectangle stands in, so the wrapping width and the centring still
// have a size to work from.
QRect ScreenRect() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

// The line breaker may break a name such as "DANE.1" after its dot; a word joiner there keeps it
// on one line. Only the shown text gets it: the message itself (log, callers) stays as given.
QString KeepNamesWhole(const QString &text) {
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    shown += text[i];
    // Needs a letter before the dot and a digit after it: "DANE.1" gets the joiner, "3.2" and the
    // end of a sentence do not. The index tests come before the neighbours are read, so a dot at
    // either end of the text reads nothing outside it.
    if (text[i] == QLatin1Char('.') && i > 0 && text[i - 1].isLetter() && i + 1 < text.size() &&
        text[i + 1].isDigit())
      shown += QChar(0x2060);
  }
  return shown;
}

} // namespace

// The "&" marks the Alt shortcut. An id other than these four gives an empty caption, so a new
// button id needs a case here.
QString ButtonText(int id) {
  switch (id) {
  case IdOk:
    return QStringLiteral("&OK");
  case IdCancel:
    return QStringLiteral("&Anuluj");
  case IdYes:
    return QStringLiteral("&Tak");
  case IdNo:
    return QStringLiteral("&Nie");
  }
  return {};
}

// Blocks until the window is closed. The error window offers no choice, so its kind returns IdOk
// however it was left.
int QtUserMessages::Show(const MessageRequest &request) {
  if (request.kind == MsgKind::DetailError) {
    TDetailErrF window(QApplication::activeWindow());
    window.ShowDetails(request.text, request.details, request.warning);
    return IdOk;
  }
  MessageBoxWindow box(request, QApplication::activeWindow());
  return box.Execute();
}

void QtUserMessages::Beep() {
  QApplication::beep();
}

MessageBoxWindow::MessageBoxWindow(const MessageRequest &request, QWidget *parent) : QDialog(parent) {
  setWindowTitle(request.caption);
  setWindowModality(Qt::ApplicationModal);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

  auto *icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("Image"));
  icon->setPixmap(KindIcon(request.kind, false).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  auto *text = new QLabel(KeepNamesWhole(request.text), this);
  text->setObjectName(QStringLiteral("MsgLbl"));
  // Plain text keeps a message that holds "<" or tags from being read as markup.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setMaximumWidth(ScreenRect().width() / 2);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto *top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addWidget(text, 1, Qt::AlignVCenter);

  const ButtonSet set = ButtonsOf(request);
  auto *row = new QHBoxLayout;
  row->addStretch();
  for (size_t i = 0; i < set.ids.size(); ++i) {
    const int id = set.ids[i];
    auto *b = new QPushButton(ButtonText(id), this);
    // The id is captured by value, as each button needs its own after the loop has ended. result_
    // is set before accept(), because Execute reads it once exec() returns.
    connect(b, &QPushButton::clicked, this, [this, id] {
      result_ = id;
      accept();
    });
    buttons_.emplace_back(id, b);
    row->addWidget(b);
    // defaultIndex is a position in the set, not a button id.
    if (int(i) == set.defaultIndex) {
      b->setDefault(true);
      b->setFocus();
    }
  }
  row->addStretch();
  // Yes/No/Cancel leaves on Cancel, while Yes/No finds none and keeps 0, which blocks leaving
  // without a button.
  for (int id : set.ids)
    if (id == IdCancel)
      escapeId_ = IdCancel;
  // With a single button there is one possible answer, so Escape and the close button give it too.
  if (set.ids.size() == 1)
    escapeId_ = set.ids.front();

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addLayout(row);
  // The window's own caption is never cut by its title bar.
  layout->addSpacerItem(new QSpacerItem(CaptionBarWidth(this), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Clearing result_ first lets the same box be shown again. Zero means "no answer yet", so a button
// id must not be 0.
int MessageBoxWindow::Execute() {
  result_ = 0;
  exec();
  return result_ ? result_ : escapeId_;
}

// Null when the set has no such button; the dialog owns the button it returns.
QPushButton *MessageBoxWindow::button(int id) const {
  for (const auto &[bid, b] : buttons_)
    if (bid == id)
      return b;
  return nullptr;
}

void MessageBoxWindow::keyPressEvent(QKeyEvent *event) {
  // Caught before QDialog sees it, since its reject() would close a Yes/No box without an answer.
  // The key is swallowed even when escapeId_ is 0.
  if (event->matches(QKeySequence::Cancel)) {
    if (escapeId_) {
      result_ = escapeId_;
      accept();
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

// An ignored close event leaves the box open. An answer already in result_ is kept and not
// replaced by escapeId_.
void MessageBoxWindow::closeEvent(QCloseEvent *event) {
  if (!escapeId_ && !result_) {
    event->ignore();
    return;
  }
  if (!result_)
    result_ = escapeId_;
  QDialog::closeEvent(event);
}

TDetailErrF::TDetailErrF(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Błąd"));
  setWindowModality(Qt::ApplicationModal);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

  MsgLbl = new QLabel(this);
  MsgLbl->setObjectName(QStringLiteral("MsgLbl"));
  MsgLbl->setTextFormat(Qt::PlainText);
  MsgLbl->setWordWrap(true);
  MsgLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  OkBtn = new QPushButton(QStringLiteral("&OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

  DetailsBtn = new QPushButton(QStringLiteral("Szczegóły >>"), this);
  DetailsBtn->setObjectName(QStringLiteral("DetailsBtn"));
  // An auto-default button becomes the one Enter presses when it gets the focus; switched off,
  // Enter stays with OK.
  DetailsBtn->setAutoDefault(false);
  connect(DetailsBtn, &QPushButton::clicked, this, &TDetailErrF::ToggleDetails);

  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setFocusPolicy(Qt::NoFocus);
  QPalette pal = Memo->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  Memo->setPalette(pal);
  // 112 pixels at 96 dots per inch, scaled to the screen: at 144 it is (16128 + 48) / 96 = 168.
  Memo->setFixedHeight(MulDiv(112, logicalDpiY(), 96));
  Memo->hide();

  // Layout units from the average letter of the window's font.
  const QFontMetrics fm(font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  avgWidth_ = fm.horizontalAdvance(letters) / 52;
  avgHeight_ = fm.height();
  // Horizontal units are quarters of the average letter width, vertical ones eighths of the font
  // height. With 6 and 16 pixels the margins are (48 + 2) / 4 = 12 and (128 + 4) / 8 = 16.
  hMargin_ = MulDiv(8, avgWidth_, 4);
  vMargin_ = MulDiv(8, avgHeight_, 8);

  Image = new QLabel(this);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setGeometry(hMargin_, vMargin_, 32, 32);
}

// May be called again on the same window: it hides the details and resets the button's caption and
// the window's size, so each layout starts folded.
void TDetailErrF::Prepare(const QString &message, const QString &details, bool warning) {
  message_ = message;
  warning_ = warning;
  Memo->setPlainText(details);
  const QString shown = KeepNamesWhole(message);
  MsgLbl->setText(shown);
  Memo->hide();

  hSpacing_ = MulDiv(10, avgWidth_, 4);
  vSpacing_ = MulDiv(10, avgHeight_, 8);
  const QFontMetrics fm(font());
  const QRect screen = ScreenRect();
  // Measures the text with the joiners in it, so that lines break here as they do in the label.
  // The height of 0 is no limit; the result grows downwards as far as the lines need.
  const QRect textRect =
      fm.boundingRect(QRect(0, 0, screen.width() / 2, 0), Qt::TextWordWrap | Qt::TextExpandTabs, shown);
  iconTextWidth_ = hSpacing_ + textRect.width() + 32;
  iconTextHeight_ = std::max(textRect.height(), 32);

  int labelTop = vMargin_;
  // A text lower than the 32-pixel icon is centred beside it: one of 16 pixels moves down by (32 -
  // 16) / 2 = 8.
  if (textRect.height() < iconTextHeight_)
    labelTop = vMargin_ + (iconTextHeight_ - textRect.height()) / 2;
  MsgLbl->setGeometry(hMargin_ + 32 + hSpacing_, labelTop, textRect.width(), textRect.height());

  buttonHeight_ = MulDiv(14, avgHeight_, 8);
  buttonWidth_ = MulDiv(80, avgWidth_, 4);
  // The wider of two needs: the icon with the text, or both buttons with three margins. With
  // 12-pixel margins and 120-pixel buttons the second is 240 + 36 = 276.
  clientWidth_ = std::max(iconTextWidth_ + 2 * hMargin_, 2 * buttonWidth_ + 3 * hMargin_);
  baseHeight_ = iconTextHeight_ + buttonHeight_ + vSpacing_ + 2 * vMargin_;
  setFixedSize(clientWidth_, baseHeight_);
  // Comes after the size is fixed, because the centring uses width() and height().
  move(screen.width() / 2 - width() / 2, screen.height() / 2 - height() / 2);

  const int buttonTop = iconTextHeight_ + vMargin_ + vSpacing_;
  // Equal gaps left of, between and right of the buttons; at 276 pixels (276 - 240) / 3 = 12. A
  // remainder of the division goes to the middle gap.
  const int gap = (clientWidth_ - 2 * buttonWidth_) / 3;
  DetailsBtn->setText(QStringLiteral("Szczegóły >>"));
  DetailsBtn->setGeometry(gap, buttonTop, buttonWidth_, buttonHeight_);
  OkBtn->setGeometry(clientWidth_ - buttonWidth_ - gap, buttonTop, buttonWidth_, buttonHeight_);

  setWindowTitle(warning ? QStringLiteral("Ostrzeżenie") : QStringLiteral("Błąd"));
  Image->setPixmap(KindIcon(MsgKind::DetailError, warning).pixmap(32, 32));
  OkBtn->setFocus();
}

void TDetailErrF::ShowDetails(const QString &message, const QString &details, bool warning) {
  Prepare(message, details, warning);
  activateWindow();
  exec();
}

void TDetailErrF::ToggleDetails() {
  // The caption itself is the folded or unfolded state, so this text must match the one set in
  // Prepare and in the else branch letter for letter.
  if (DetailsBtn->text() == QStringLiteral("Szczegóły >>")) {
    DetailsBtn->setText(QStringLiteral("<< Bez szczegółów"));
    // The details go vSpacing_ below the buttons. The window grows by their height and that
    // spacing, which leaves vMargin_ free under them.
    Memo->setGeometry(hMargin_, OkBtn->y() + OkBtn->height() + vSpacing_, clientWidth_ - 2 * hMargin_,
                      Memo->height());
    Memo->show();
    setFixedSize(clientWidth_,
                 iconTextHeight_ + buttonHeight_ + 2 * vSpacing_ + 2 * vMargin_ + Memo->height());
  } else {
    DetailsBtn->setText(QStringLiteral("Szczegóły >>"));
    Memo->hide();
    setFixedSize(clientWidth_, baseHeight_);
  }
}

} // namespace dz
