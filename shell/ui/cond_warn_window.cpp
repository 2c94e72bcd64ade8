/*
 * Builds a modal message window whose icon, title and buttons depend on its kind, and places its
 * widgets by hand without a Qt layout. The constructor creates them through FormCreate; Execute
 * then calls Prepare, which sets the text and has FormShow compute the geometry, and runs the
 * dialog. Margins, spacings and button sizes come from the average character size measured in
 * FormCreate. The order and number of buttons in ButtonsOfKind must match the offsets in FormShow.
 */
#include "shell/ui/cond_warn_window.h"

#include "foundation/ui/control_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace dz {

namespace {

// Integer a * b / c rounded to the nearest, as the layout units of the system's dialogs are.
int MulDiv(int a, int b, int c) {
  // The product is taken in 64 bits so that it cannot overflow int. Adding half of c before the
  // truncating division does the rounding for the non-negative values used here: 50 * 7 / 4 is
  // 87.5, and (350 + 2) / 4 gives 88.
  return int((int64_t(a) * b + c / 2) / c);
}

// Without a primary screen a size of 800 x 600 is assumed, so that FormShow still has a width to
// wrap the text in.
QRect ScreenRect() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

struct ButtonSpec {
  const char *text;
  int result;
};

// Lists the buttons from left to right. The numbers are what Execute returns and what button()
// searches for, so FormShow's choice of focus depends on them too. A kind that is not listed gets
// the single "&OK".
std::vector<ButtonSpec> ButtonsOfKind(int kind) {
  switch (kind) {
  case CondQuestion:
    return {{"&Tak", 6}, {"&Nie", 7}};
  case CondChoice:
    return {{"Twórz", 1}, {"Usuń", 6}, {"Ignoruj", 7}};
  default:
    return {{"&OK", 1}};
  }
}

} // namespace

TCondWarnF *TCondWarnF::CreateKind(QWidget *owner, int kind) {
  return new TCondWarnF(kind, owner);
}

// kind_ has to be set before FormCreate runs, which picks the icon, the title and the buttons by
// it.
TCondWarnF::TCondWarnF(int kind, QWidget *owner) : QDialog(owner), kind_(kind) {
  setWindowModality(Qt::ApplicationModal);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  FormCreate();
}

void TCondWarnF::FormCreate() {
  const QFontMetrics fm(font());
  // The mean width of the 52 letters, in whole pixels: 364 / 52 = 7. With a height of 16 the
  // margins become 8 * 7 / 4 = 14 and 8 * 16 / 8 = 16.
  avgWidth_ =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
  avgHeight_ = fm.height();
  hMargin_ = MulDiv(8, avgWidth_, 4);
  vMargin_ = MulDiv(8, avgHeight_, 8);

  Image = new QLabel(this);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setGeometry(hMargin_, vMargin_, 32, 32);
  QStyle *style = QApplication::style();
  // The choice gets no picture, yet FormShow still reserves the icon's 32 pixels beside its text.
  if (kind_ == CondWarning)
    Image->setPixmap(style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  else if (kind_ == CondQuestion)
    Image->setPixmap(style->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  setWindowTitle(kind_ == CondQuestion ? QStringLiteral("Potwierdzenie") : QStringLiteral("Uwaga"));

  MsgLbl = new QLabel(this);
  MsgLbl->setObjectName(QStringLiteral("MsgLbl"));
  // Messages quote template tags and file names: never read them as markup.
  MsgLbl->setTextFormat(Qt::PlainText);
  MsgLbl->setWordWrap(true);
  MsgLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  CheckBox = new QCheckBox(QStringLiteral("Nie pokazuj &więcej tego komunikatu"), this);
  CheckBox->setObjectName(QStringLiteral("CheckBox"));

  for (const ButtonSpec &spec : ButtonsOfKind(kind_)) {
    auto *b = new QPushButton(QString::fromUtf8(spec.text), this);
    const int result = spec.result;
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    buttons_.emplace_back(result, b);
  }
}

QPushButton *TCondWarnF::button(int result) const {
  for (const auto &[r, b] : buttons_)
    if (r == result)
      return b;
  return nullptr;
}

// The label must have its text before FormShow runs, since the layout asks the label for its
// height. The number is only stored and does not affect the layout.
void TCondWarnF::Prepare(int number, const QString &text) {
  number_ = number;
  text_ = text;
  MsgLbl->setText(text);
  FormShow();
}

void TCondWarnF::FormShow() {
  const QFontMetrics fm(font());
  const int hSpacing = MulDiv(10, avgWidth_, 4);
  const int vSpacing = MulDiv(10, avgHeight_, 8);
  const int buttonWidth = MulDiv(50, avgWidth_, 4);
  const int buttonHeight = MulDiv(14, avgHeight_, 8);

  const QRect screen = ScreenRect();
  const int flags = Qt::TextWordWrap | Qt::TextExpandTabs |
                    (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  // The text wraps at half the screen's width at most, and a shorter one makes the rectangle
  // narrower. The label is asked for its height as well and the larger value wins, so that its
  // last line is not cut off.
  const QRect textRect = fm.boundingRect(QRect(0, 0, screen.width() / 2, 0), flags, text_);
  const int textWidth = textRect.width();
  const int textHeight = std::max(textRect.height(), MsgLbl->heightForWidth(textWidth));
  const int iconTextWidth = 32 + hSpacing + textWidth;
  const int iconTextHeight = std::max(textHeight, 32);

  // A text lower than the icon is centred beside it: 16 pixels high, it starts 8 below the margin.
  const int labelTop = textHeight < 32 ? vMargin_ + (32 - textHeight) / 2 : vMargin_;
  MsgLbl->setGeometry(iconTextWidth - textWidth + hMargin_, labelTop, textWidth, textHeight);

  // Each button's place relative to the middle of the window, as the kind sets them out.
  std::vector<int> offsets;
  // For a button 88 wide the question gives -110 and 22, which is symmetrical with a gap of 44.
  // The choice adds a third at 154, so its row reaches further right than left.
  switch (kind_) {
  case CondQuestion:
    offsets = {-buttonWidth / 4 - buttonWidth, -buttonWidth / 4 + buttonWidth / 2};
    break;
  case CondChoice:
    offsets = {-buttonWidth / 4 - buttonWidth, -buttonWidth / 4 + buttonWidth / 2,
               -buttonWidth / 4 + 2 * buttonWidth};
    break;
  default:
    offsets = {-buttonWidth / 2};
    break;
  }

  // A short text would leave the buttons and the check box's caption cut off at the window's
  // edges: the window is at least as wide as they need.
  int clientWidth = iconTextWidth + 2 * hMargin_;
  clientWidth = std::max(clientWidth, CheckBox->sizeHint().width() + 2 * hMargin_);
  clientWidth = std::max(clientWidth, CaptionBarWidth(this));
  for (int offset : offsets) {
    // Offsets count from the middle, so the space needed on either side is doubled. The third
    // button at 154, 88 wide with a margin of 14, asks for 2 * 256 = 512.
    clientWidth = std::max(clientWidth, 2 * (offset + buttonWidth + hMargin_));
    clientWidth = std::max(clientWidth, 2 * (hMargin_ - offset));
  }
  // Two button heights: one for the check box's row, one for the buttons below it.
  const int clientHeight = iconTextHeight + 2 * buttonHeight + vSpacing + 2 * vMargin_;
  setFixedSize(clientWidth, clientHeight);
  PlaceWindow(this, QPoint(screen.x() + screen.width() / 2 - clientWidth / 2,
                           screen.y() + screen.height() / 2 - clientHeight / 2));

  CheckBox->setGeometry(hMargin_, vMargin_ + iconTextHeight + vSpacing, clientWidth - 2 * hMargin_,
                        std::max(buttonHeight, CheckBox->sizeHint().height()));

  const int buttonTop = vMargin_ + iconTextHeight + buttonHeight + vSpacing;
  const int middle = clientWidth / 2;
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i].second->setGeometry(middle + offsets[i], buttonTop, buttonWidth, buttonHeight);

  // "&Tak" is the question's default; the warning focuses "&OK", the choice "Ignoruj".
  QPushButton *focus = kind_ == CondQuestion ? button(6) : kind_ == CondChoice ? button(7) : button(1);
  for (const auto &[r, b] : buttons_)
    b->setDefault(b == focus);
  // Never null, as each kind has the button looked up for it.
  focus->setFocus();
}

CondAnswer TCondWarnF::Execute(int number, const QString &text) {
  Prepare(number, text);
  activateWindow();
  const int result = exec();
  // The tick is reported whichever way the window was closed, the close box included.
  return {result, CheckBox->isChecked()};
}

// The base class would end with 0; callers get CondClosedResult instead, which no button uses.
void TCondWarnF::reject() {
  done(CondClosedResult);
}

CondAnswer QtCondMessageWindow::Show(int number, const QString &text, int kind) {
  // Lives on the stack, so it is destroyed on return even though the active window is its parent.
  // With no active window it has no parent.
  TCondWarnF window(kind, QApplication::activeWindow());
  return window.Execute(number, text);
}

} // namespace dz
