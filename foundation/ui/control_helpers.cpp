// Control helpers of the windows.
#include "foundation/ui/control_helpers.h"

#include "foundation/files.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/message_boxes.h"
#include "foundation/window_place.h"
#include "foundation/ztable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <vector>

namespace dz {

// ---------------------------------------------------------------- forwarding

namespace {

// The table a control is bound to, for a window that takes its keys as a table's owner.
ZTable *BoundTableOf(const QWidget *control) {
  Dataset *ds = nullptr;
  if (auto *e = qobject_cast<const ZDBEdit *>(control))
    ds = e->dataSource();
  else if (auto *c = qobject_cast<const ZDBComboBox *>(control))
    ds = c->dataSource();
  else if (auto *d = qobject_cast<const ZDBDate *>(control))
    ds = d->dataSource();
  else if (auto *l = qobject_cast<const ZDBLookupComboBox *>(control))
    ds = l->dataSource();
  return dynamic_cast<ZTable *>(ds);
}

// The owner's side of a forwarded key: its receiver, or its table-owner interface with the table
// the control is bound to.
struct KeyOwner {
  KeyForwardReceiver *receiver = nullptr;
  TableOwner *tableOwner = nullptr;
  ZTable *table = nullptr;
  explicit operator bool() const { return receiver || tableOwner; }
};

KeyOwner FindKeyOwner(const QWidget *control) {
  KeyOwner owner;
  ZTable *table = BoundTableOf(control);
  for (QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if ((owner.receiver = dynamic_cast<KeyForwardReceiver *>(w)))
      return owner;
    if (table && (owner.tableOwner = dynamic_cast<TableOwner *>(w))) {
      owner.table = table;
      return owner;
    }
  }
  return owner;
}

} // namespace

KeyForwardReceiver *KeyOwnerOf(const QWidget *control) {
  return FindKeyOwner(control).receiver;
}

bool HasKeyOwner(const QWidget *control) {
  return bool(FindKeyOwner(control));
}

ShiftState CurrentShiftState(Qt::KeyboardModifiers modifiers) {
  ShiftState s = ShiftFromModifiers(modifiers);
  const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  if (buttons & Qt::LeftButton)
    s |= ssLeft;
  if (buttons & Qt::RightButton)
    s |= ssRight;
  if (buttons & Qt::MiddleButton)
    s |= ssMiddle;
  return s;
}

bool ForwardKey(const QWidget *control, int key, ShiftState shift) {
  const KeyOwner owner = FindKeyOwner(control);
  if (owner.receiver)
    owner.receiver->KeyForwarded(key, ShiftStateToWord(shift));
  else if (owner.tableOwner)
    owner.tableOwner->TableMessage(*owner.table, UM_KEYFORWARD, key, ShiftStateToWord(shift));
  return bool(owner);
}

// ---------------------------------------------------------------- read-only look

namespace {

void Paint(QWidget *w, bool readOnly, const QColor &color) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, readOnly ? color : QApplication::palette(w).color(QPalette::Base));
  w->setPalette(p);
}

// Read-only edits keep the mouse focus, so that their text can be selected and copied.
void EditLook(QWidget *w, bool readOnly, const QColor &color) {
  w->setEnabled(true);
  w->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
  Paint(w, readOnly, color);
}

} // namespace

bool IsTabStop(const QWidget *control) {
  return control && (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

void SetEditReadOnly(QLineEdit *edit, bool readOnly, const QColor &color) {
  EditLook(edit, readOnly, color);
  edit->setReadOnly(readOnly);
}

void SetMemoReadOnly(QPlainTextEdit *memo, bool readOnly, const QColor &color) {
  EditLook(memo, readOnly, color);
  memo->setReadOnly(readOnly);
}

void SetMemoReadOnly(QTextEdit *memo, bool readOnly, const QColor &color) {
  EditLook(memo, readOnly, color);
  memo->setReadOnly(readOnly);
}

void SetDBEditReadOnly(ZDBEdit *edit, bool readOnly, const QColor &color) {
  SetEditReadOnly(edit, readOnly, color);
}

void SetDBMemoReadOnly(QPlainTextEdit *memo, bool readOnly, const QColor &color) {
  SetMemoReadOnly(memo, readOnly, color);
}

void SetDBDateEditReadOnly(ZDBDate *edit, bool readOnly, const QColor &color) {
  SetEditReadOnly(edit, readOnly, color);
}

void SetDBComboBoxReadOnly(ZDBComboBox *combo, bool readOnly, const QColor &color) {
  EditLook(combo, readOnly, color);
  combo->setReadOnly(readOnly);
}

void SetDBLookupReadOnly(ZDBLookupComboBox *lookup, bool readOnly, const QColor &color) {
  EditLook(lookup, readOnly, color);
  lookup->setReadOnly(readOnly);
}

void SetListBoxReadOnly(QAbstractItemView *list, bool readOnly, const QColor &color) {
  list->setEnabled(!readOnly);
  list->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
  Paint(list, readOnly, color);
}

void SetDBRadioGroupReadOnly(QGroupBox *group, bool readOnly) {
  group->setEnabled(!readOnly);
  group->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
  for (QAbstractButton *b : group->findChildren<QAbstractButton *>())
    b->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void SetButtonReadOnly(QAbstractButton *button, bool readOnly) {
  button->setEnabled(!readOnly);
  button->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void SetCheckBoxReadOnly(QCheckBox *box, bool readOnly) {
  SetButtonReadOnly(box, readOnly);
}

void SetSpeedButtonReadOnly(QToolButton *button, bool readOnly) {
  button->setEnabled(!readOnly);
}

// ---------------------------------------------------------------- combo boxes and focus

void SyncDBComboBoxes(QWidget *container) {
  if (!container)
    return;
  for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    SyncDBComboBoxes(child);
  auto *combo = qobject_cast<ZDBComboBox *>(container);
  if (!combo || !combo->dataSource() || !combo->dataSource()->isOpen())
    return;
  try {
    combo->SyncFromField();
  } catch (...) {
    // One combo that cannot show its field does not keep the others from theirs.
  }
}

bool ParentsVisible(const QWidget *control, const QWidget *window) {
  for (const QWidget *w = control; w && w != window; w = w->parentWidget())
    if (w->isHidden())
      return false;
  return true;
}

bool FocusFirstControl(bool focus, QWidget *window, QWidget *preferred) {
  if (!window)
    return false;
  try {
    const auto usable = [window](QWidget *w) {
      return w && w != window && window->isAncestorOf(w) && ParentsVisible(w, window) && w->isEnabled() &&
             IsTabStop(w);
    };
    QWidget *found = usable(preferred) ? preferred : nullptr;
    int guard = 0;
    for (QWidget *w = window->nextInFocusChain(); !found && w && w != window && ++guard < 100000;
         w = w->nextInFocusChain())
      if (usable(w))
        found = w;
    if (!found)
      return false;
    if (focus)
      found->setFocus(Qt::TabFocusReason);
    return true;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------- dialogs

namespace {

const char *const kCancelButton = "dzCancelButton";

QRect FreeAreaOf(const QWidget *window) {
  const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

void MarkCancelButton(QAbstractButton *button) {
  if (button)
    button->setProperty(kCancelButton, true);
}

bool IsCancelButton(const QWidget *widget) {
  return widget && widget->property(kCancelButton).toBool();
}

void PolishStandardButtons(QDialogButtonBox *box) {
  if (!box)
    return;
  const std::pair<QDialogButtonBox::StandardButton, int> captions[] = {
      {QDialogButtonBox::Ok, IdOk},
      {QDialogButtonBox::Cancel, IdCancel},
      {QDialogButtonBox::Yes, IdYes},
      {QDialogButtonBox::No, IdNo},
  };
  for (const auto &[standard, id] : captions)
    if (QPushButton *b = box->button(standard))
      b->setText(ButtonText(id));
  for (QAbstractButton *b : box->buttons())
    if (box->buttonRole(b) == QDialogButtonBox::RejectRole)
      MarkCancelButton(b);
}

namespace {

bool IsCaption(const QWidget *w) {
  return qobject_cast<const QLabel *>(w) != nullptr || qobject_cast<const QCheckBox *>(w) != nullptr ||
         qobject_cast<const QRadioButton *>(w) != nullptr;
}

// The width a caption widget needs for its whole text.
int NeededWidth(const QWidget *w) {
  if (auto *l = qobject_cast<const QLabel *>(w)) {
    if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText || !l->pixmap().isNull())
      return 0;
    return CaptionTextWidth(l, l->text()) + 2 * l->frameWidth() + 2 * l->margin();
  }
  if (qobject_cast<const QCheckBox *>(w) != nullptr || qobject_cast<const QRadioButton *>(w) != nullptr)
    return static_cast<const QAbstractButton *>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
  if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
    // A push or tool button keeps its design width while its text fits in it.
    const int text = b->text().isEmpty() ? 0 : CaptionTextWidth(b, b->text()) + ScaleToScreen(8);
    return text > b->width() ? text : 0;
  }
  if (auto *c = qobject_cast<const QComboBox *>(w)) {
    if (c->isEditable() || c->count() == 0)
      return 0;
    int widest = 0;
    for (int i = 0; i < c->count(); ++i)
      widest = std::max(widest, c->fontMetrics().horizontalAdvance(c->itemText(i)));
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    return c->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(widest, c->fontMetrics().height()), c)
        .width();
  }
  return 0;
}

bool RowsMeet(const QRect &a, int top, int bottom) {
  return a.top() <= bottom && a.bottom() >= top;
}

// Widgets of one coordinate-placed container: what covers a caption moves right.
void FitPlacedChildren(QWidget *container) {
  std::vector<QWidget *> kids;
  // Controls a page keeps out of sight, beyond its edge, stay there.
  for (QObject *o : container->children())
    if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && w->x() < container->width())
      kids.push_back(w);
  std::sort(kids.begin(), kids.end(), [](const QWidget *a, const QWidget *b) {
    return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
  });
  const int gap = ScaleToScreen(4);
  for (QWidget *w : kids) {
    const int needed = NeededWidth(w);
    if (needed <= 0)
      continue;
    const int oldRight = w->x() + w->width();
    if (w->width() < needed)
      w->resize(needed, w->height());
    // What starts inside the text (a caption) or inside the widened part (a combo).
    const int textRight = w->x() + needed + gap;
    const int from = IsCaption(w) ? w->x() + 1 : oldRight;
    // A caption's text, not the pixel rows it may share with the control just under it.
    const int top = w->y() + ScaleToScreen(2), bottom = w->geometry().bottom() - ScaleToScreen(2);
    int line = INT_MAX;
    int bandBottom = bottom;
    for (QWidget *r : kids)
      if (r != w && r->x() >= from && r->x() < textRight && RowsMeet(r->geometry(), top, bottom)) {
        line = std::min(line, r->x());
        // A caption above a control takes the control's row with it.
        bandBottom = std::max(bandBottom, r->geometry().bottom() + (IsCaption(r) ? ScaleToScreen(26) : 0));
      }
    if (line == INT_MAX)
      continue;
    const int delta = textRight - line;
    for (QWidget *r : kids)
      if (r != w && r->x() >= line && RowsMeet(r->geometry(), top, bandBottom))
        r->move(r->x() + delta, r->y());
  }
}

// Containers of controls (not controls made of widgets, such as spin boxes or grids).
bool IsPlainContainer(const QWidget *w) {
  const QMetaObject *m = w->metaObject();
  return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject ||
         qobject_cast<const QGroupBox *>(w) != nullptr ||
         qobject_cast<const QStackedWidget *>(w) != nullptr || qobject_cast<const QTabWidget *>(w) != nullptr;
}

// The container holds its children whole. The pages of a tab widget have no size of their own
// until the tab widget lays them out (a page not yet shown keeps a new widget's size): a page holds
// what is placed on it whatever size the stack gives it, and the tab widget asks its stack for the
// largest page's need, not the pages' sizes of the moment.
void GrowToHold(QWidget *container) {
  QSize need;
  if (qobject_cast<QTabWidget *>(container) != nullptr) {
    need = container->minimumSizeHint();
  } else if (auto *stack = qobject_cast<QStackedWidget *>(container)) {
    for (int i = 0; i < stack->count(); ++i)
      need = need.expandedTo(stack->widget(i)->minimumSize());
  } else {
    int right = 0, bottom = 0;
    for (QObject *o : container->children())
      if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && w->x() < container->width()) {
        right = std::max(right, w->geometry().right() + 1);
        bottom = std::max(bottom, w->geometry().bottom() + 1);
      }
    need = QSize(right + (container->layout() ? 0 : ScaleToScreen(4)), bottom);
    if (container->layout() == nullptr &&
        qobject_cast<QStackedWidget *>(container->parentWidget()) != nullptr)
      container->setMinimumSize(need.expandedTo(container->minimumSize()));
  }
  if (container->width() < need.width() || container->height() < need.height()) {
    const QSize grown = container->size().expandedTo(need);
    if (container->layout())
      container->setMinimumSize(grown.expandedTo(container->minimumSize()));
    container->resize(grown);
  }
}

// Windows the window manager draws no frame around.
bool Frameless(const QWidget *w) {
  const Qt::WindowType type = w->windowType();
  return w->windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
         type == Qt::SplashScreen || type == Qt::Desktop;
}

QMargins FrameMarginsOf(const QWidget *w) {
  const QRect frame = w->frameGeometry();
  const QRect client = w->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

// The frame a window about to be shown will get: the one last seen on a shown window.
QMargins &SeenFrame() {
  static QMargins seen;
  return seen;
}

void NoteFrames() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && !Frameless(w) && !FrameMarginsOf(w).isNull())
      SeenFrame() = FrameMarginsOf(w);
}

// A window placed before its frame was known: once the window manager has framed it, the frame is
// measured and, when the window system took the place as the other corner than expected, the
// client area is moved so that the frame stands where it was asked to. The window manager may
// frame the window without a move or a paint of it (a window whose updates wait for the start),
// so the frame is also looked for every little while; the correction waits for it a while whenever
// the window is shown (a window placed at its making may be shown much later, after a question).
class FrameCorrection : public QObject {
public:
  FrameCorrection(QWidget *window, QPoint frameTopLeft)
      : QObject(window), window_(window), frame_(frameTopLeft), moved_(window->pos()) {
    setObjectName(QStringLiteral("dzFrameCorrection"));
    if (window->isVisible())
      WatchShown();
  }

  // The place asked for, while the window waits for its frame and was not moved since.
  std::optional<QPoint> Pending() const {
    return done_ || window_->pos() != moved_ ? std::nullopt : std::optional<QPoint>(frame_);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type t = event->type();
    if (watched != window_ || (t != QEvent::Paint && t != QEvent::Move && t != QEvent::Show && t != QEvent::Resize))
      return false;
    if (t == QEvent::Show) {
      ticks_ = exposedTicks_ = 0;
      WatchShown();
    }
    Check();
    return false;
  }

private:
  void Check() {
    if (done_)
      return;
    QWindow *handle = window_->windowHandle();
    const QMargins m = handle != nullptr ? handle->frameMargins() : QMargins();
    if (m.isNull())
      return;
    SeenFrame() = m;
    const QRect area = window_->screen() ? window_->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect frame(handle->framePosition(), window_->size().grownBy(m));
    if (const std::optional<QPoint> client = ClientPlaceAfterFraming(frame_, frame, m, area))
      handle->setPosition(*client);
    Done();
  }
  void WatchShown() {
    if (watch_ != nullptr)
      return;
    watch_ = new QTimer(this);
    watch_->setInterval(50);
    connect(watch_, &QTimer::timeout, this, [this] {
      if (!window_->isVisible())
        return;
      Check();
      // A window manager that gives no frame at all: the place stands as it was set. A window shown
      // but not yet on screen (a question of the start before it) waits for its frame much longer.
      const QWindow *handle = window_->windowHandle();
      if (handle != nullptr && handle->isExposed())
        ++exposedTicks_;
      if (!done_ && (exposedTicks_ >= 60 || ++ticks_ >= 6000))
        Done();
    });
    watch_->start();
  }
  void Done() {
    if (done_)
      return;
    done_ = true;
    if (watch_ != nullptr)
      watch_->stop();
    window_->removeEventFilter(this);
    deleteLater();
  }
  QWidget *window_;
  QPoint frame_;
  QPoint moved_; // where the window was moved to for it
  QTimer *watch_ = nullptr;
  int ticks_ = 0, exposedTicks_ = 0;
  bool done_ = false;
};

FrameCorrection *PendingCorrection(const QWidget *window) {
  for (QObject *o :
       window->findChildren<QObject *>(QStringLiteral("dzFrameCorrection"), Qt::FindDirectChildrenOnly))
    if (auto *c = dynamic_cast<FrameCorrection *>(o); c != nullptr && c->Pending())
      return c;
  return nullptr;
}

// A window larger than its screen's free area with its frame is made smaller to fit.
void FitWithinScreen(QWidget *w, const QMargins &frame) {
  if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
    return;
  const QSize fitting = ClientSizeWithin(w->size(), frame, FreeAreaOf(w), w->minimumSize());
  if (fitting != w->size())
    w->resize(fitting);
}

// Every framed window the program shows comes whole onto its screen's free area.
class OnScreenGuard : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
      return false;
    auto *w = static_cast<QWidget *>(watched);
    const Qt::WindowType type = w->windowType();
    if (!w->isWindow() || (type != Qt::Window && type != Qt::Dialog) || Frameless(w) ||
        (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) ||
        w->findChild<QObject *>(QStringLiteral("dzFrameCorrection"), Qt::FindDirectChildrenOnly) != nullptr)
      return false;
    // Checked once the window has placed itself (a message box centres itself as it is shown).
    QTimer::singleShot(0, w, [w] {
      if (!w->isVisible())
        return;
      QMargins m = FrameMarginsOf(w);
      if (m.isNull()) {
        NoteFrames();
        m = SeenFrame();
      }
      const QRect frame = w->geometry().marginsAdded(m);
      if (!FreeAreaOf(w).contains(frame)) {
        FitWithinScreen(w, m);
        PlaceWindow(w, frame.topLeft());
      }
    });
    return false;
  }
};

} // namespace

int CaptionTextWidth(const QWidget *widget, const QString &text) {
  QString shown = text;
  shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  shown.remove(u'&');
  shown.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  int widest = 0;
  for (const QString &line : shown.split(u'\n'))
    widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
  return widest;
}

int CaptionBarWidth(const QWidget *window) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + ScaleToScreen(110);
}

void FitCaptions(QWidget *container) {
  if (container == nullptr)
    return;
  for (QObject *o : container->children())
    if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && IsPlainContainer(w))
      FitCaptions(w);
  if (container->layout() == nullptr)
    FitPlacedChildren(container);
  GrowToHold(container);
}

QWidget *MainWindowOf(const QWidget *window) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w != window && w->isVisible() && w->inherits("QMainWindow"))
      return w;
  return nullptr;
}

QMargins ExpectedFrameMargins(const QWidget *window) {
  if (Frameless(window))
    return {};
  const QMargins own = FrameMarginsOf(window);
  if (!own.isNull())
    return own;
  NoteFrames();
  return SeenFrame();
}

void KeepWindowsOnScreen() {
  static OnScreenGuard *guard = nullptr;
  if (guard == nullptr && qApp != nullptr) {
    guard = new OnScreenGuard(qApp);
    qApp->installEventFilter(guard);
  }
}

QPoint WindowPlace(const QWidget *window) {
  // Before the window manager has framed a placed window its frame geometry is the client area's:
  // its place is still the one asked for, or placing it again would move it down by the title bar.
  if (const FrameCorrection *c = PendingCorrection(window))
    return *c->Pending();
  return window->frameGeometry().topLeft();
}

void PlaceWindow(QWidget *window, QPoint frameTopLeft) {
  FrameKnowledge k;
  k.made = window->testAttribute(Qt::WA_WState_Created) && window->windowHandle() != nullptr;
  const QMargins own = FrameMarginsOf(window);
  k.frameKnown = Frameless(window) || !own.isNull();
  if (!k.frameKnown)
    NoteFrames();
  k.margins = k.frameKnown ? own : SeenFrame();
  FitWithinScreen(window, k.margins);
  const QPoint target = MoveTargetForFrame(frameTopLeft, window->size(), k, FreeAreaOf(window));
  window->move(target);
  if (!k.frameKnown) {
    // Until the window manager has framed it, a later resize may make the window system take the
    // place as the client's: once framed, the frame is set where it was asked to be.
    for (QObject *old :
         window->findChildren<QObject *>(QStringLiteral("dzFrameCorrection"), Qt::FindDirectChildrenOnly))
      delete old;
    window->installEventFilter(new FrameCorrection(window, frameTopLeft));
  }
}

void PlaceKeptOrBelowMain(QWidget *window, std::optional<QPoint> kept) {
  const QWidget *main = MainWindowOf(window);
  if ((!kept || kept->isNull()) && main != nullptr)
    PlaceWindow(window, main->frameGeometry().bottomLeft() + QPoint(0, 1));
  else if (kept)
    PlaceWindow(window, *kept);
}

void CentreOnScreen(QWidget *window) {
  const QRect area = FreeAreaOf(window);
  const QSize size = window->frameGeometry().size();
  PlaceWindow(window, area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void CentreOnWindow(QWidget *window, const QWidget *over) {
  if (!over) {
    CentreOnScreen(window);
    return;
  }
  const QRect under = over->frameGeometry();
  const QSize size = window->frameGeometry().size();
  QPoint topLeft = under.center() - QPoint(size.width() / 2, size.height() / 2);
  if (size.height() > under.height())
    topLeft.setY(under.bottom() + 1);
  PlaceWindow(window, topLeft);
}

} // namespace dz
