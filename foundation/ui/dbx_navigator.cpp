// The record navigator bar.
#include "foundation/ui/dbx_navigator.h"

#include "platform/error.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace dz {

namespace {

// Shown while no picture is given.
const char *const kButtonTexts[kNavButtonCount] = {"|<", "<<", "<", ">", ">>", ">|", "+",
                                                   "-",  "^",  "v", "x", "o",  "*",  "@"};

} // namespace

// ---------------------------------------------------------------- button

TNavButton::TNavButton(TDBXNavigator *navigator, TNavigateBtnX index)
    : QToolButton(navigator), navigator_(navigator), index_(index) {
  // The bar itself holds the keyboard focus; a button only draws the focus frame for it.
  setFocusPolicy(Qt::NoFocus);
  setText(QString::fromLatin1(kButtonTexts[index]));
  // Held down, these two click again after 400 ms and then every 100 ms.
  if (index == nbxPrior || index == nbxNext) {
    setAutoRepeat(true);
    setAutoRepeatDelay(400);
    setAutoRepeatInterval(100);
  }
}

void TNavButton::paintEvent(QPaintEvent *event) {
  QToolButton::paintEvent(event);
  if (!navigator_->hasFocus() || navigator_->focusedButton() != index_)
    return;
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  // The frame moves one pixel with a pressed button: its insets go from 3 on all sides to 4 at the
  // left and top and 2 at the right and bottom.
  const int shift = isDown() ? 1 : 0;
  option.rect = rect().adjusted(3 + shift, 3 + shift, -3 + shift, -3 + shift);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// ---------------------------------------------------------------- bar

TDBXNavigator::TDBXNavigator(QWidget *owner) : QWidget(owner) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  for (int i = 0; i < kNavButtonCount; ++i) {
    const auto b = TNavigateBtnX(i);
    // The header gives this array no initial values, so -1 must be set here before applyImage()
    // reads it.
    imageIndex_[i] = -1;
    buttons_[i] = new TNavButton(this, b);
    buttons_[i]->setAutoRaise(flat_);
    // Lets eventFilter() see a mouse press and move the focused index before the button handles
    // it.
    buttons_[i]->installEventFilter(this);
    connect(buttons_[i], &QToolButton::clicked, this, [this, b] {
      try {
        BtnClick(b);
      } catch (...) {
        buttons_[b]->setDown(false); // a failing repeated click stops repeating
        throw;
      }
    });
  }
  applyHints();
  resize(241, 25);
  layoutButtons();
  updateStates();
}

TDBXNavigator::~TDBXNavigator() {
  if (dataset_)
    dataset_->removeObserver(this);
}

void TDBXNavigator::setDataSource(Dataset *dataset) {
  if (dataset_ == dataset)
    return;
  if (dataset_)
    dataset_->removeObserver(this);
  dataset_ = dataset;
  // The mark was taken in the previous dataset, so it must not outlive the change. Binding the
  // same dataset again returns above and keeps it.
  bookmark_.clear();
  if (dataset_)
    dataset_->addObserver(this);
  updateStates();
}

void TDBXNavigator::SetVisibleButtons(NavButtonSet set) {
  visible_ = set & kAllNavButtons;
  for (int i = 0; i < kNavButtonCount; ++i)
    buttons_[i]->setVisible(NavHas(visible_, TNavigateBtnX(i)));
  layoutButtons();
  update();
}

NavButtonSet TDBXNavigator::enabledButtons() const {
  NavButtonSet set = 0;
  // Asks for the state relative to the bar, so a disabled bar or parent does not by itself make
  // the set empty.
  for (int i = 0; i < kNavButtonCount; ++i)
    if (buttons_[i]->isEnabledTo(const_cast<TDBXNavigator *>(this)))
      set |= NavBit(TNavigateBtnX(i));
  return set;
}

void TDBXNavigator::SetEnabledButtons(NavButtonSet set) {
  for (int i = 0; i < kNavButtonCount; ++i)
    buttons_[i]->setEnabled(NavHas(set, TNavigateBtnX(i)));
  update();
}

void TDBXNavigator::setJump(int n) {
  jump_ = n;
  // Replaces custom hints too, so a caller that wants its own must set them after the jump.
  setHints(NavigatorJumpHints(n));
}

void TDBXNavigator::setFlat(bool flat) {
  flat_ = flat;
  for (TNavButton *b : buttons_)
    b->setAutoRaise(flat);
}

void TDBXNavigator::setHints(const QStringList &hints) {
  // The default list is stored as an empty one, so Hints() returns nothing for it.
  hints_ = hints == NavigatorDefaultHints() ? QStringList() : hints;
  applyHints();
}

void TDBXNavigator::applyHints() {
  const QStringList effective = NavigatorEffectiveHints(hints_);
  for (int i = 0; i < kNavButtonCount; ++i)
    buttons_[i]->setToolTip(effective[i]);
}

void TDBXNavigator::setImages(const QList<QIcon> &images) {
  images_ = images;
  for (int i = 0; i < kNavButtonCount; ++i)
    applyImage(TNavigateBtnX(i));
}

void TDBXNavigator::setImageIndex(TNavigateBtnX b, int index) {
  imageIndex_[b] = index;
  applyImage(b);
  update();
}

void TDBXNavigator::applyImage(TNavigateBtnX b) {
  const int i = imageIndex_[b];
  // An index outside the list falls back to the text: with 3 pictures, 2 shows the last one, while
  // 3 or -1 shows the text.
  if (i >= 0 && i < images_.size()) {
    buttons_[b]->setIcon(images_[i]);
    buttons_[b]->setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    buttons_[b]->setIcon(QIcon());
    buttons_[b]->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
}

void TDBXNavigator::setAligned(bool a) {
  aligned_ = a;
  layoutButtons();
}

void TDBXNavigator::HoldButton(TNavigateBtnX b) {
  // ReleaseButtons() unchecks the button but leaves it checkable, and BtnClick() relies on that to
  // recognise a button that was held before.
  buttons_[b]->setCheckable(true);
  buttons_[b]->setChecked(true);
}

void TDBXNavigator::ReleaseButtons() {
  for (TNavButton *b : buttons_)
    if (b->isCheckable())
      b->setChecked(false);
}

// With an open dataset, BeforeAction comes first and may stop the action or hold the button.
// OnClick follows even when the action was stopped or no dataset is open, but not when the action
// throws.
void TDBXNavigator::BtnClick(TNavigateBtnX b) {
  if (dataset_ && dataset_->isOpen()) {
    bool stop = false;
    bool hold = false;
    if (BeforeAction)
      BeforeAction(this, b, stop, hold);
    // A mouse click toggles a checkable button by itself, so its state is set here explicitly:
    // down when a hold is asked for, otherwise up.
    if (hold)
      HoldButton(b);
    else if (buttons_[b]->isCheckable())
      buttons_[b]->setChecked(false);
    if (!stop) {
      RunNavigatorAction(*dataset_, b, jump_, ConfirmDelete, bookmark_);
      // The action may have set or used the mark, which need not raise a dataset event, so the
      // states are worked out again.
      updateStates();
    }
  }
  if (OnClick)
    OnClick(this, b);
}

void TDBXNavigator::updateStates() {
  const NavButtonSet set = NavigatorEnabledButtons(NavigatorStateOf(dataset_, isEnabled(), hasBookmark()));
  SetEnabledButtons(set);
}

// The mark is dropped before updateStates(), which reads hasBookmark(). Field changes are skipped
// because they leave the buttons as they are.
void TDBXNavigator::datasetEvent(Dataset &, DatasetEvent event, Field *) {
  if (event == DatasetEvent::Closed)
    bookmark_.clear();
  if (event != DatasetEvent::FieldChanged)
    updateStates();
}

void TDBXNavigator::layoutButtons() {
  // The resize() below can come back here through resizeEvent(); the flag ends that inner call,
  // and the outer one finishes the layout with the new size.
  if (laying_)
    return;
  laying_ = true;
  int count = 0;
  for (int i = 0; i < kNavButtonCount; ++i)
    count += NavHas(visible_, TNavigateBtnX(i));
  const NavigatorGeometry g = NavigatorLayout(width(), height(), count, aligned_);
  if (!aligned_ && (g.width != width() || g.height != height()))
    resize(g.width, g.height);
  // `k` counts visible buttons only, since buttonWidths has no entries for hidden ones. With
  // buttons 0 and 2 visible, button 2 takes buttonWidths[1] and starts where button 0 ends.
  int x = 0, k = 0;
  for (int i = 0; i < kNavButtonCount; ++i) {
    if (NavHas(visible_, TNavigateBtnX(i))) {
      buttons_[i]->setGeometry(x, 0, g.buttonWidths[k], height());
      x += g.buttonWidths[k++];
    } else {
      // Hidden buttons are parked beyond the right edge; max(1, count) prevents a division by zero
      // when none is visible.
      buttons_[i]->setGeometry(width() + 1, 0, g.width / std::max(1, count), height());
    }
  }
  laying_ = false;
}

void TDBXNavigator::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutButtons();
}

void TDBXNavigator::keyPressEvent(QKeyEvent *event) {
  const int key = event->key();
  if (key == Qt::Key_Left || key == Qt::Key_Right) {
    const int step = key == Qt::Key_Left ? -1 : 1;
    // Steps over hidden buttons: with 1 and 2 hidden, Right goes from 0 to 3. At either end the
    // index stays where it was. Disabled buttons can be reached, but Space does nothing on them.
    for (int i = focused_ + step; i >= 0 && i < kNavButtonCount; i += step) {
      if (NavHas(visible_, TNavigateBtnX(i))) {
        buttons_[focused_]->update();
        focused_ = i;
        buttons_[focused_]->update();
        break;
      }
    }
    event->accept();
    return;
  }
  if (key == Qt::Key_Space) {
    if (buttons_[focused_]->isEnabled() && NavHas(visible_, TNavigateBtnX(focused_)))
      BtnClick(TNavigateBtnX(focused_));
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TDBXNavigator::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // updateStates() takes the bar's own enabled state into account, so the buttons must be worked
  // out again when it changes.
  if (event->type() == QEvent::EnabledChange)
    updateStates();
}

void TDBXNavigator::focusInEvent(QFocusEvent *event) {
  QWidget::focusInEvent(event);
  buttons_[focused_]->update();
}

void TDBXNavigator::focusOutEvent(QFocusEvent *event) {
  QWidget::focusOutEvent(event);
  buttons_[focused_]->update();
}

bool TDBXNavigator::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonPress)
    if (auto *b = qobject_cast<TNavButton *>(watched)) {
      // The old button is repainted to lose its frame before the index moves on. The bar takes the
      // focus only if its policy includes Tab focus.
      buttons_[focused_]->update();
      focused_ = b->index();
      if ((focusPolicy() & Qt::TabFocus) && !hasFocus())
        setFocus(Qt::MouseFocusReason);
      b->update();
    }
  // The press is passed on, so the button still handles its click.
  return QWidget::eventFilter(watched, event);
}

} // namespace dz
