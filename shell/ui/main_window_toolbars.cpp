// The main window's toolbars: their creation, the tools popup, the default layout, keys reaching
// the toolbar buttons, the packing of the docked rows and the window's size around them, the status
// panels, the firm's logo and the toolbars' places kept per user.
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ui/image_fit.h"
#include "platform/error.h"
#include "shell/ui/firm_boxes.h"
#include "shell/ui/main_window.h"
#include "shell/ui/splash_window.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMovie>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <map>

namespace dz {

namespace {

const QString kToolSection = QStringLiteral("ToolMainF");
const QString kToolStateKey = QStringLiteral("State");
// Raised when the saved form of the toolbars changes; an older saved state is then ignored.
constexpr int kToolStateVersion = 1;
const QString kDefaultMakerPage = QStringLiteral("https://www.glimor.pl/");

const QString kLogoFrames[] = {QStringLiteral("◐"), QStringLiteral("◓"), QStringLiteral("◑"),
                               QStringLiteral("◒")};

// The maker's logo on a toolbar: a click toggles its animation, a double click is the owner's. The
// animation is the program folder's "logo.gif" when there is one, else a turning glyph.
class AnimatedLogo : public QLabel {
public:
  explicit AnimatedLogo(QWidget *parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(ScaleToScreen(24));
    const QString gif = ResolvePathNoCase(QCoreApplication::applicationDirPath(), QStringLiteral("logo.gif"));
    if (QFileInfo(gif).isFile()) {
      auto *movie = new QMovie(gif, QByteArray(), this);
      if (movie->isValid()) {
        movie_ = movie;
        setMovie(movie_);
        movie_->jumpToFrame(0);
      } else {
        delete movie;
      }
    }
    if (movie_ == nullptr) {
      setText(kLogoFrames[0]);
      timer_ = new QTimer(this);
      timer_->setInterval(125);
      QObject::connect(timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % 4;
        setText(kLogoFrames[frame_]);
      });
    }
  }

  std::function<void()> onClick;
  std::function<void()> onDblClick;

  bool Running() const { return movie_ != nullptr ? movie_->state() == QMovie::Running : timer_->isActive(); }
  void SetRunning(bool run) {
    if (movie_ != nullptr) {
      if (run && movie_->state() == QMovie::Paused)
        movie_->setPaused(false);
      else if (run)
        movie_->start();
      else if (movie_->state() == QMovie::Running)
        movie_->setPaused(true);
    } else if (run) {
      timer_->start();
    } else {
      timer_->stop();
    }
  }

protected:
  void mousePressEvent(QMouseEvent *event) override {
    if (event->button() == Qt::LeftButton && onClick)
      onClick();
    QLabel::mousePressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent *event) override {
    if (event->button() == Qt::LeftButton && onDblClick)
      onDblClick();
    QLabel::mouseDoubleClickEvent(event);
  }

private:
  QMovie *movie_ = nullptr;
  QTimer *timer_ = nullptr;
  int frame_ = 0;
};

// Runs the window's layout once the toolbars have settled after a move (not while one is dragged).
class ToolbarWatcher : public QObject {
public:
  ToolbarWatcher(TMainF *window) : QObject(window), window_(window) {}

  void Schedule() {
    if (pending_)
      return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      if (QApplication::mouseButtons() != Qt::NoButton) {
        // A drag is still on: look again when it has ended.
        QTimer::singleShot(100, this, [this] { Schedule(); });
        return;
      }
      window_->FormResize();
    });
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Move)
      Schedule();
    return QObject::eventFilter(watched, event);
  }

private:
  TMainF *window_;
  bool pending_ = false;
};

QToolButton *AddButton(QToolBar *bar, const char *name, const QString &caption) {
  auto *button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(button);
  return button;
}

// A choice box whose list is read again each time it opens: another copy of the program may have
// changed what it lists.
class FreshListComboBox : public QComboBox {
public:
  FreshListComboBox(QWidget *parent, std::function<void()> beforeList)
      : QComboBox(parent), beforeList_(std::move(beforeList)) {}
  void showPopup() override {
    if (beforeList_) {
      try {
        beforeList_();
      } catch (const std::exception &) {
        // The list shows what it held.
      }
    }
    QComboBox::showPopup();
  }

private:
  std::function<void()> beforeList_;
};

QComboBox *AddCombo(QToolBar *bar, const char *name, const QString &hint,
                    std::function<void()> beforeList = {}) {
  auto *box = new FreshListComboBox(bar, std::move(beforeList));
  box->setObjectName(QString::fromLatin1(name));
  box->setToolTip(hint);
  box->setMinimumContentsLength(16);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  bar->addWidget(box);
  return box;
}

// The close button a toolbar shows while it floats (docked, the tools popup hides it).
void AddCloseButton(QToolBar *bar) {
  QAction *close =
      bar->addAction(bar->style()->standardIcon(QStyle::SP_TitleBarCloseButton), QStringLiteral("Zamknij"));
  close->setObjectName(bar->objectName() + QStringLiteral("Close"));
  close->setVisible(false);
  QObject::connect(close, &QAction::triggered, bar, [bar] { bar->hide(); });
  QObject::connect(bar, &QToolBar::topLevelChanged, close,
                   [close](bool floating) { close->setVisible(floating); });
}

// The room a docked toolbar asks of its row (its size hint, never below its least size).
QSize ToolbarRoom(const QToolBar *bar) {
  return bar->sizeHint().expandedTo(bar->minimumSizeHint());
}

// The visible toolbars of the top dock as rows, top to bottom, each sorted by its left edge.
std::vector<std::vector<QToolBar *>> DockedRows(QMainWindow *window) {
  std::map<int, std::vector<QToolBar *>> rows;
  for (QToolBar *bar : window->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
    if (!bar->isHidden() && !bar->isFloating() && window->toolBarArea(bar) == Qt::TopToolBarArea)
      rows[bar->y()].push_back(bar);
  std::vector<std::vector<QToolBar *>> result;
  for (auto &[top, row] : rows) {
    std::stable_sort(row.begin(), row.end(), [](QToolBar *a, QToolBar *b) { return a->x() < b->x(); });
    result.push_back(row);
  }
  return result;
}

// The tools popup's toolbar items follow whether their toolbars are shown.
void SyncToolbarMarks(TMainF &w) {
  const std::pair<QAction *, QToolBar *> items[] = {{w.miMainButtons, w.tlbMain},
                                                    {w.miLogoFirmy, w.tlbLogoFirmy},
                                                    {w.miUsers, w.tlbUsers},
                                                    {w.miFirms, w.tlbFirms},
                                                    {w.miFirmsUsers, w.tlbFirmsUsers}};
  for (const auto &[item, bar] : items)
    item->setChecked(!bar->isHidden());
}

} // namespace

void TMainF::CreateToolbars() {
  auto makeBar = [this](const char *name, const QString &caption) {
    QToolBar *bar = addToolBar(caption);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setAllowedAreas(Qt::TopToolBarArea);
    return bar;
  };
  auto makeLogo = [this](QToolBar *bar, const char *name) {
    auto *logo = new AnimatedLogo(bar);
    logo->setObjectName(QString::fromLatin1(name));
    logo->onClick = [this, logo] { AnimatedImageClick(logo); };
    logo->onDblClick = [this, logo] { AnimatedImageDblClick(logo); };
    bar->addWidget(logo);
    return logo;
  };

  tlbMain = makeBar("tlbMain", QStringLiteral("Główne okna"));

  tlbFirms = makeBar("tlbFirms", QStringLiteral("Firmy"));
  tlbFirma = AddButton(tlbFirms, "tlbFirma", QStringLiteral("Firmy"));
  FirmCombo =
      AddCombo(tlbFirms, "FirmCombo", QStringLiteral("Wybór firmy"), [this] { RefreshFirmBoxes(*this); });
  AnimatedImage = makeLogo(tlbFirms, "AnimatedImage");

  tlbUsers = makeBar("tlbUsers", QStringLiteral("Użytkownicy"));
  tlbUser = AddButton(tlbUsers, "tlbUser", QStringLiteral("Użytkownicy"));
  UserCombo = AddCombo(tlbUsers, "UserCombo", QStringLiteral("Wybór użytkownika"));

  tlbLogoFirmy = makeBar("tlbLogoFirmy", QStringLiteral("Logo firmy"));
  LogoFirmyPanel = new QWidget(tlbLogoFirmy);
  LogoFirmyPanel->setObjectName(QStringLiteral("LogoFirmyPanel"));
  LogoFirmyPanel->setFixedSize(ScaleToScreen(130), ScaleToScreen(55));
  LogoImage = new QLabel(LogoFirmyPanel);
  LogoImage->setObjectName(QStringLiteral("LogoImage"));
  LogoImage->setGeometry(0, 0, LogoFirmyPanel->width(), LogoFirmyPanel->height());
  tlbLogoFirmy->addWidget(LogoFirmyPanel);

  tlbFirmsUsers = makeBar("tlbFirmsUsers", QStringLiteral("Firmy / Użytkownicy"));
  tlbOwners = AddButton(tlbFirmsUsers, "tlbOwners", QStringLiteral("Właściciel&e"));
  tlbFirmsUsers->actions().constLast()->setVisible(false);
  tlbFirmaBis = AddButton(tlbFirmsUsers, "tlbFirmaBis", QStringLiteral("Firmy"));
  FirmComboBis = AddCombo(tlbFirmsUsers, "FirmComboBis", QStringLiteral("Wybór firmy"),
                          [this] { RefreshFirmBoxes(*this); });
  tlbUserBis = AddButton(tlbFirmsUsers, "tlbUserBis", QStringLiteral("Użytkownicy"));
  UserComboBis = AddCombo(tlbFirmsUsers, "UserComboBis", QStringLiteral("Wybór użytkownika"));
  AnimatedImageBis = makeLogo(tlbFirmsUsers, "AnimatedImageBis");

  auto *watcher = new ToolbarWatcher(this);
  ppmTools = new QMenu(this);
  ppmTools->setObjectName(QStringLiteral("ppmTools"));
  auto addItem = [this, watcher](QToolBar *bar, const char *name, const QString &caption) {
    QAction *item = ppmTools->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, bar, item](bool checked) {
      bar->setVisible(checked);
      item->setChecked(!bar->isHidden());
      FormResize();
    });
    // Closed, hidden or shown by any way: the mark follows.
    connect(bar, &QToolBar::visibilityChanged, item, [bar, item] { item->setChecked(!bar->isHidden()); });
    connect(bar, &QToolBar::visibilityChanged, watcher, [watcher] { watcher->Schedule(); });
    connect(bar, &QToolBar::topLevelChanged, watcher, [watcher] { watcher->Schedule(); });
    bar->installEventFilter(watcher);
    AddCloseButton(bar);
    return item;
  };
  miMainButtons = addItem(tlbMain, "miMainButtons", QStringLiteral("Główne przyciski"));
  miLogoFirmy = addItem(tlbLogoFirmy, "miLogoFirmy", QStringLiteral("Logo firmy"));
  miUsers = addItem(tlbUsers, "miUsers", QStringLiteral("Użytkownicy"));
  miFirms = addItem(tlbFirms, "miFirms", QStringLiteral("Firmy"));
  miFirmsUsers = addItem(tlbFirmsUsers, "miFirmsUsers", QStringLiteral("Firmy / Użytkownicy"));
  ppmTools->addSeparator();
  miTlo = ppmTools->addAction(QStringLiteral("Tło"));
  miTlo->setObjectName(QStringLiteral("miTlo"));
  miTlo->setCheckable(true);
  // Until a user's own choice is read at logon the background follows the start-up window, which is shown.
  miTlo->setChecked(true);
  connect(miTlo, &QAction::triggered, this, [](bool checked) {
    // The action has already toggled its mark: act on the state it had before the click.
    if (SplashF == nullptr)
      return;
    if (!checked) {
      SplashF->close();
    } else {
      SplashF->show();
      SplashF->LoadBackground();
      SplashF->IsBackground = true;
    }
  });
  ppmTools->addSeparator();
  miRecoverAll = ppmTools->addAction(QStringLiteral("Przywróć wszystkie paski"));
  miRecoverAll->setObjectName(QStringLiteral("miRecoverAll"));
  miRecoverAll->setStatusTip(QStringLiteral("Przywróć domyślne ustawienie wszystkich pasków"));
  miRecoverAll->setToolTip(miRecoverAll->statusTip());
  ppmTools->setToolTipsVisible(true);
  connect(miRecoverAll, &QAction::triggered, this, [this] { miRecoverAllClick(); });
  connect(ppmTools, &QMenu::aboutToShow, this, [this] { ppmToolsPopup(); });
  setContextMenuPolicy(Qt::DefaultContextMenu);

  StatusFiller = new QLabel(this);
  StatusFiller->setObjectName(QStringLiteral("StatusFiller"));
  StatusPeriod = new QLabel(this);
  StatusPeriod->setObjectName(QStringLiteral("StatusPeriod"));
  StatusPeriod->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  StatusDate = new QLabel(this);
  StatusDate->setObjectName(QStringLiteral("StatusDate"));
  StatusDate->setAlignment(Qt::AlignCenter);
  statusBar()->addWidget(StatusFiller, 1);
  statusBar()->addPermanentWidget(StatusPeriod);
  statusBar()->addPermanentWidget(StatusDate);

  Timer = new QTimer(this);
  Timer->setInterval(1000);
  connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });

  DefaultToolbars();
}

void TMainF::DefaultToolbars() {
  const bool resize = ResizeEnabled;
  ResizeEnabled = false;
  // Every toolbar hidden and back in one row of the top dock, in a fixed order; hidden ones take no room.
  QList<QToolBar *> bars{tlbMain, tlbFirmsUsers, tlbFirms, tlbUsers, tlbLogoFirmy};
  for (QToolBar *bar : findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
    if (!bars.contains(bar))
      bars.append(bar);
  for (QToolBar *bar : bars) {
    bar->hide();
    if (toolBarBreak(bar))
      removeToolBarBreak(bar);
  }
  for (QToolBar *bar : bars)
    addToolBar(Qt::TopToolBarArea, bar);
  tlbMain->show();
  SyncToolbarMarks(*this);
  ResizeEnabled = resize;
  FormResize();
}

void TMainF::DockUserFirmToolbars() {
  for (QToolBar *bar : {tlbUsers, tlbFirms, tlbFirmsUsers}) {
    if (!bar->isFloating())
      continue;
    const bool shown = !bar->isHidden();
    addToolBar(Qt::TopToolBarArea, bar);
    bar->setVisible(shown);
  }
  FormResize();
}

void TMainF::ppmToolsPopup() {
  SyncToolbarMarks(*this);
  miTlo->setChecked(SplashF != nullptr && SplashF->isVisible());
}

bool TMainF::ToolbarAccelerator(int key, bool flag) {
  // A button once run stops the search, as a set flag does.
  const bool ran = ClickToolbarButtonByKey(tlbMain, key, flag);
  return ClickToolbarButtonByKey(tlbFirmsUsers, key, flag || ran) || ran;
}

bool TMainF::ClickToolbarButtonByKey(QToolBar *bar, int key, bool flag) {
  if (flag || bar == nullptr)
    return false;
  for (QAction *action : bar->actions()) {
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
    // A hidden button is not offered to the keys either.
    if (button == nullptr || !action->isVisible())
      continue;
    const QString caption =
        button->defaultAction() != nullptr ? button->defaultAction()->text() : button->text();
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp >= caption.size() - 1)
      continue;
    const QChar letter = caption.at(amp + 1);
    if ((key == letter.toUpper().unicode() || key == letter.toLower().unicode()) && button->isEnabled()) {
      button->click();
      return true;
    }
  }
  return false;
}

void TMainF::FormKeyDown(QKeyEvent *event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
    HelpKey();
    event->accept();
    return;
  }
  if (mods == Qt::AltModifier && event->key() > 0 && event->key() < Qt::Key_Escape &&
      ToolbarAccelerator(event->key(), false))
    event->accept();
}

void TMainF::keyPressEvent(QKeyEvent *event) {
  event->ignore();
  FormKeyDown(event);
  if (!event->isAccepted())
    QMainWindow::keyPressEvent(event);
}

void TMainF::contextMenuEvent(QContextMenuEvent *event) {
  // The tools popup belongs to the dock (the window's own free area), the toolbars and the status bar.
  QWidget *under = childAt(event->pos());
  bool tools = under == nullptr;
  for (QWidget *w = under; w != nullptr && w != this; w = w->parentWidget())
    if (qobject_cast<QToolBar *>(w) != nullptr || w == statusBar()) {
      tools = true;
      break;
    }
  if (!tools) {
    event->ignore();
    return;
  }
  ppmTools->popup(event->globalPos());
  event->accept();
}

void TMainF::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TMainF::FormResize() {
  if (!ResizeEnabled)
    return;
  ResizeEnabled = false;
  struct Enable {
    bool &flag;
    ~Enable() { flag = true; }
  } enable{ResizeEnabled};

  if (QLayout *l = layout())
    l->activate();
  std::vector<std::vector<QToolBar *>> rows = DockedRows(this);
  // A toolbar wider than it needs, except the last of its row (it reaches the window's edge), is a gap
  // left by a drag: the rows are laid again from the left in their present order.
  bool gaps = false;
  for (const auto &row : rows)
    for (size_t i = 0; i + 1 < row.size(); ++i)
      gaps = gaps || row[i]->width() > ToolbarRoom(row[i]).width();
  if (gaps) {
    QList<QToolBar *> hidden;
    for (QToolBar *bar : findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
      if (bar->isHidden() && !bar->isFloating())
        hidden.append(bar);
    for (const auto &row : rows)
      for (QToolBar *bar : row)
        if (toolBarBreak(bar))
          removeToolBarBreak(bar);
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r > 0)
        addToolBarBreak(Qt::TopToolBarArea);
      for (QToolBar *bar : rows[r])
        addToolBar(Qt::TopToolBarArea, bar);
    }
    // Hidden toolbars follow in the last row, where they take no room until shown.
    for (QToolBar *bar : hidden)
      addToolBar(Qt::TopToolBarArea, bar);
    if (QLayout *l = layout())
      l->activate();
  }

  int width = ScaleToScreen(308);
  int height = 0;
  for (const auto &row : rows) {
    int rowWidth = 0;
    int rowHeight = 0;
    for (QToolBar *bar : row) {
      const QSize hint = ToolbarRoom(bar);
      rowWidth += hint.width();
      rowHeight = std::max(rowHeight, hint.height());
    }
    width = std::max(width, rowWidth);
    height += rowHeight;
  }
  if (QWidget *menu = menuWidget(); menu != nullptr && !menu->isHidden())
    height += menu->heightForWidth(width) > 0 ? menu->heightForWidth(width) : menu->sizeHint().height();
  if (!statusBar()->isHidden())
    height += statusBar()->sizeHint().height();
  if (this->width() != width || this->height() != height)
    resize(width, height);
  SetStatusPanelWidths();
}

void TMainF::SetStatusPanelWidths() {
  for (QLabel *panel : {StatusPeriod, StatusDate}) {
    if (panel->isHidden())
      continue;
    const QMargins m = panel->contentsMargins();
    panel->setFixedWidth(panel->fontMetrics().horizontalAdvance(panel->text()) + m.left() + m.right() +
                         2 * (panel->frameWidth() + panel->margin()) + ScaleToScreen(5));
  }
}

void TMainF::ShowFirmLogo() {
  QByteArray stored;
  if (data_ != nullptr && Vars().FirmNo > 0) {
    try {
      stored = data_->FirmLogo(Vars().FirmNo);
    } catch (const Error &) {
      // An unreadable picture shows no logo; the firm itself is not affected.
    }
  }
  ShowFirmLogoPicture(stored);
}

void TMainF::ShowFirmLogoPicture(const QByteArray &stored) {
  const int boxWidth = ScaleToScreen(130);
  const int boxHeight = ScaleToScreen(55);
  QPixmap picture;
  if (!stored.isEmpty())
    picture.loadFromData(stored);
  LogoFirmyPanel->setFixedSize(boxWidth, boxHeight);
  if (picture.isNull()) {
    LogoImage->clear();
    LogoImage->setGeometry(0, 0, boxWidth, boxHeight);
  } else {
    FitImageInBox(LogoImage, picture, boxWidth, boxHeight);
    LogoImage->move(boxWidth - LogoImage->width(), 0);
  }
  FormResize();
}

void TMainF::AnimatedImageClick(QLabel *logo) {
  if (auto *l = dynamic_cast<AnimatedLogo *>(logo))
    l->SetRunning(!l->Running());
}

void TMainF::AnimatedImageDblClick(QLabel *logo) {
  if (auto *l = dynamic_cast<AnimatedLogo *>(logo))
    l->SetRunning(true);
  QDesktopServices::openUrl(QUrl(MakerWebPage()));
}

bool TMainF::AnimationRunning(const QLabel *logo) const {
  const auto *l = dynamic_cast<const AnimatedLogo *>(logo);
  return l != nullptr && l->Running();
}

QString TMainF::MakerWebPage() const {
  const QString page = settings_->ReadProgramString(Vars().GeneralSection, QStringLiteral("StronaProducenta"),
                                                    kDefaultMakerPage);
  // The shared settings file may name a web page only, never a file or another program's address.
  const QUrl url(page.trimmed(), QUrl::StrictMode);
  if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
      !url.host().isEmpty())
    return url.toString();
  return kDefaultMakerPage;
}

void TMainF::SaveToolbarLayout() {
  const ProgramVars &v = Vars();
  if (DatabaseBroken || v.MainDir.isEmpty() || v.UserNo <= 0)
    return;
  IniFile *ini = settings().UserIni();
  if (ini == nullptr)
    return;
  try {
    ini->WriteString(kToolSection, kToolStateKey,
                     QString::fromLatin1(saveState(kToolStateVersion).toBase64()));
  } catch (const std::exception &) {
    // The toolbars' places are a convenience: a file that cannot be written loses only them.
  }
}

void TMainF::LoadToolbarLayout() {
  IniFile *ini = settings().UserIni();
  if (ini == nullptr)
    return;
  QString stored;
  try {
    stored = ini->ReadString(kToolSection, kToolStateKey, QString());
  } catch (const std::exception &) {
    return;
  }
  if (stored.isEmpty())
    return;
  const QByteArray state = QByteArray::fromBase64(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (state.isEmpty())
    return;
  const bool resize = ResizeEnabled;
  ResizeEnabled = false;
  // A damaged or older state is refused by the window as a whole: the toolbars stay as they are.
  restoreState(state, kToolStateVersion);
  // Only the top dock is ours: a toolbar a foreign state put elsewhere comes back to it.
  for (QToolBar *bar : findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
    if (!bar->isFloating() && toolBarArea(bar) != Qt::TopToolBarArea) {
      const bool shown = !bar->isHidden();
      addToolBar(Qt::TopToolBarArea, bar);
      bar->setVisible(shown);
    }
  SyncToolbarMarks(*this);
  ResizeEnabled = resize;
  FormResize();
}

} // namespace dz
