/*
 * Runs one window through two roles, start-up screen and then backdrop of the program, with
 * IsBackground as the switch that the paths share. In the first role FormShow supplies picture,
 * version and centring, and ShowStatus paints the step texts. BecomeBackground lifts the fixed
 * size, changes the window flags, hides the labels and stops the animation. After that an
 * activation stretches the window over the screen and brings the other windows in front of it, and
 * the context menu may open.
 */
#include "shell/ui/splash_window.h"

#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "shell/splash_background.h"
#include "shell/ui/background_settings_dialog.h"
#include "shell/ui/main_window.h"
#include "shell/ui/transfer_main_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace dz {

TSplashF *SplashF = nullptr;

namespace {

QLabel *MakeLabel(QWidget *parent, const char *name, Qt::Alignment align) {
  auto *label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(align);
  // Mouse events pass through the label to what lies beneath it, so the texts do not block the
  // window's own menu.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// The timer steps through these with a modulo of 4, so the number of frames and that modulo must
// change together.
const QString kAnimationFrames[] = {QStringLiteral("◐"), QStringLiteral("◓"), QStringLiteral("◑"),
                                    QStringLiteral("◒")};

} // namespace

T_SplashF::T_SplashF(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("_SplashF"));
  // The same size as the painted default picture. BecomeBackground has to lift this limit before
  // the window can fill the screen.
  setFixedSize(520, 320);

  auto *panel = new QFrame(this);
  // resizeEvent and BecomeBackground find the frame by this name and use the result directly, so
  // the name must stay the same in all three places.
  panel->setObjectName(QStringLiteral("Panel"));
  panel->setFrameShape(QFrame::Box);
  panel->setLineWidth(2);

  Image1 = new QLabel(panel);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setScaledContents(true);
  Image1->setAlignment(Qt::AlignCenter);

  Info = MakeLabel(panel, "Info", Qt::AlignRight | Qt::AlignVCenter);
  Info->setText(QStringLiteral("Polecenia przelewu, wpłaty podatków i składek ZUS"));
  Wersja = MakeLabel(panel, "Wersja", Qt::AlignRight | Qt::AlignVCenter);
  Action = MakeLabel(panel, "Action", Qt::AlignRight | Qt::AlignVCenter);
  AnimatedImage = MakeLabel(panel, "AnimatedImage", Qt::AlignCenter);
  AnimatedImage->setText(kAnimationFrames[0]);
  Edition1 = MakeLabel(panel, "Edition1", Qt::AlignLeft | Qt::AlignVCenter);
  Edition1->setText(QStringLiteral("Wydanie biurowe"));
  Edition2 = MakeLabel(panel, "Edition2", Qt::AlignLeft | Qt::AlignVCenter);
  Edition2->setText(QStringLiteral("Wydanie sieciowe"));
  Sponsor = MakeLabel(panel, "Sponsor", Qt::AlignLeft | Qt::AlignVCenter);
  Sponsor->setText(QStringLiteral("Wydanie sponsorowane"));
  for (QLabel *l : {Info, Wersja, Action, AnimatedImage, Edition1, Edition2, Sponsor})
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  Edition1->hide();
  Edition2->hide();
  Sponsor->hide();

  animation_ = new QTimer(this);
  // Four frames of 125 ms make one full turn in half a second.
  animation_->setInterval(125);
  connect(animation_, &QTimer::timeout, this, [this] {
    animationFrame_ = (animationFrame_ + 1) % 4;
    AnimatedImage->setText(kAnimationFrames[animationFrame_]);
  });
  animation_->start();

  TloMenu = new QMenu(this);
  TloMenu->setObjectName(QStringLiteral("TloMenu"));
  miZamknijWszystkie = TloMenu->addAction(QStringLiteral("Zamknij wszystkie okna"));
  miZamknijProgram = TloMenu->addAction(QStringLiteral("Zamknij program"));
  TloMenu->addSeparator();
  miTlo = TloMenu->addAction(QStringLiteral("Tło"));
  miTlo->setCheckable(true);
  miUstawieniaTla = TloMenu->addAction(QStringLiteral("Ustawienia tła"));
  // The actions keep their own check mark; the click handlers below decide from the mark as it was.
  connect(miTlo, &QAction::triggered, this, [this] {
    // Qt has already toggled a checkable action when triggered arrives. Toggling it back gives
    // TloClick the old mark, and TloClick sets the new one itself.
    miTlo->setChecked(!miTlo->isChecked());
    TloClick();
  });
  connect(miUstawieniaTla, &QAction::triggered, this, [this] { UstawieniatlaClick(); });
  connect(miZamknijWszystkie, &QAction::triggered, this, [] {
    if (PMainF)
      PMainF->CloseAllWindows();
  });
  connect(miZamknijProgram, &QAction::triggered, this, [] {
    if (PMainF)
      PMainF->close();
  });

  IsBackground = false;
  VersionShown = false;
}

T_SplashF::~T_SplashF() = default;

TSplashF::TSplashF(QWidget *parent) : T_SplashF(parent) {
  setObjectName(QStringLiteral("SplashF"));
  setWindowTitle(QStringLiteral("Glimor Program"));
}

QPixmap T_SplashF::DefaultPicture() const {
  QPixmap pix(520, 320);
  QPainter p(&pix);
  QLinearGradient g(0, 0, 0, pix.height());
  g.setColorAt(0, QColor(22, 58, 110));
  g.setColorAt(1, QColor(70, 130, 190));
  p.fillRect(pix.rect(), g);
  p.setPen(Qt::white);
  QFont f = font();
  f.setPointSize(28);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 70, pix.width(), 60), Qt::AlignCenter, Vars().ProductPrefix);
  f.setPointSize(14);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(0, 130, pix.width(), 30), Qt::AlignCenter, Vars().ProductName);
  return pix;
}

void T_SplashF::SetPicture(const QPixmap &picture) {
  picture_ = picture;
  UpdateImage();
}

void T_SplashF::UpdateImage() {
  Image1->setPixmap(picture_);
}

void T_SplashF::ClearEditionPictures() {
  Edition1->hide();
  Edition2->hide();
  Sponsor->hide();
}

void T_SplashF::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  FormShow();
}

void T_SplashF::FormShow() {
  const QString programDir = QCoreApplication::applicationDirPath();
  // Done only while no picture is set, so a later show keeps the picture that LoadBackground or
  // BecomeBackground chose and does not bring the edition labels back. A missing or unreadable
  // logo file falls back to the painted default.
  if (picture_.isNull()) {
    QPixmap logo;
    const QString logoFile = StartupLogoPicture(programDir);
    if (logoFile.isEmpty() || !logo.load(logoFile))
      logo = DefaultPicture();
    SetPicture(logo);
    const EditionPictures e = EditionPicturesFor(
        IniFile(ProgramOwnIniPath()).ReadInteger(QStringLiteral("Inne"), QStringLiteral("WersjaDla"), 0));
    Edition1->setVisible(e.first);
    Edition2->setVisible(e.second);
    Sponsor->setVisible(e.sponsor);
  }
  if (!VersionShown) {
    VersionShown = true;
    QString version = GetFileVersion(QCoreApplication::applicationFilePath());
    if (version.isEmpty())
      version = Vars().ProgramVersion;
    Wersja->setText(QStringLiteral("Wersja: ") + version);
  }
  // Centres the start-up window only. On a free area of 1920 x 1040 at the origin the centres are
  // (959, 519) and (259, 159), so the window goes to (700, 360).
  if (!IsBackground && screen()) {
    const QRect area = screen()->availableGeometry();
    move(area.center() - rect().center());
  }
}

// Places the children by hand, the texts measured from the bottom edge. At 520 x 320 Info starts
// at y 232 and is 444 wide, which leaves 16 pixels on the right. Edition1 and Edition2 share one
// rectangle and would overlap if both were visible.
void T_SplashF::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  auto *panel = findChild<QFrame *>(QStringLiteral("Panel"));
  panel->setGeometry(rect());
  Image1->setGeometry(panel->contentsRect());
  const int w = width();
  const int h = height();
  AnimatedImage->setGeometry(12, 10, 40, 40);
  Info->setGeometry(60, h - 88, w - 76, 20);
  Wersja->setGeometry(60, h - 64, w - 76, 20);
  Action->setGeometry(60, h - 36, w - 76, 20);
  Edition1->setGeometry(16, h - 64, 200, 20);
  Edition2->setGeometry(16, h - 64, 200, 20);
  Sponsor->setGeometry(16, h - 40, 200, 20);
}

bool T_SplashF::ShowStatus(const QString &text) {
  if (!isVisible() || IsBackground)
    return false;
  Action->setText(text);
  Action->show();
  // The start-up steps may run without returning to the event loop, so the label is painted at
  // once. processEvents also delivers other waiting events, and their handlers can run inside this
  // call.
  Action->repaint();
  QCoreApplication::processEvents();
  return true;
}

void T_SplashF::HideStatus() {
  Action->hide();
}

void T_SplashF::AlignToScreen() {
  if (QScreen *s = screen())
    setGeometry(s->availableGeometry());
}

void T_SplashF::BecomeBackground(const QString &programDir) {
  QPixmap pix;
  const QString file = ProgramBackgroundPicture(programDir);
  if (!file.isEmpty() && pix.load(file))
    SetPicture(pix);
  ClearEditionPictures();
  // The limits go before AlignToScreen, otherwise setGeometry would be held to 520 x 320. In Qt
  // setWindowFlags also hides a visible window, so the caller has to show it again; the flag set
  // below then keeps FormShow from centring it.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // Behind every other window of the program, also after a click on it.
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
  AlignToScreen();
  findChild<QFrame *>(QStringLiteral("Panel"))->setFrameShape(QFrame::NoFrame);
  IsBackground = true;
  Info->hide();
  Wersja->hide();
  AnimatedImage->hide();
  animation_->stop();
  Action->hide();
}

void T_SplashF::SetAlpha(int alpha) {
  // Qt takes opacity from 0 to 1: alpha 64 gives about 0.25, 255 gives 1.0, and a negative value
  // means opaque.
  setWindowOpacity(alpha < 0 ? 1.0 : alpha / 255.0);
}

// Works without a main window too: the user's own picture name is then empty and the contrast is
// 64, the same value used when the setting is absent.
void T_SplashF::LoadBackground() {
  Settings *settings = PMainF ? &PMainF->settings() : nullptr;
  const QString own =
      settings ? settings->ReadUserString(QStringLiteral("PMainF"), QStringLiteral("Pulpit"), 1, QString())
               : QString();
  const QString file = ChooseBackgroundPicture(own, Vars().MainDir);
  QPixmap pix;
  // An unreadable picture leaves the previous one.
  if (!file.isEmpty() && pix.load(file))
    SetPicture(pix);
  ClearEditionPictures();
  const int contrast =
      settings ? settings->ReadUserInteger(QStringLiteral("PMainF"), QStringLiteral("Kontrast"), 1, 64) : 64;
  SetAlpha(BackgroundAlphaForContrast(contrast));
  update();
}

void T_SplashF::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // ActivationChange comes for gaining and for losing activation; only the gain matters here.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void T_SplashF::FormActivate() {
  if (!IsBackground)
    return;
  AlignToScreen();
  // The background never covers the program's windows: every other one comes forward, the main
  // window last.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget *w : windows) {
    if (w == this || !w->isVisible() || w->objectName() == QLatin1String("PMainF"))
      continue;
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
      continue;
    w->raise();
    w->activateWindow();
  }
  if (PMainF) {
    PMainF->raise();
    PMainF->activateWindow();
  }
}

bool T_SplashF::TloMenuPopup() {
  if (!IsBackground)
    return false;
  // The menu opens from a click on the visible background, so the mark has to say "shown" whatever
  // it said before.
  miTlo->setChecked(true);
  miUstawieniaTla->setEnabled(true);
  return true;
}

void T_SplashF::contextMenuEvent(QContextMenuEvent *event) {
  if (!TloMenuPopup())
    return;
  TloMenu->exec(event->globalPos());
}

// The mark on entry tells the present state: checked means shown, so the window closes, and
// unchecked means it is shown again. The mark is flipped afterwards, and the settings item is
// enabled only while the background is shown.
void T_SplashF::TloClick() {
  if (miTlo->isChecked()) {
    close();
  } else {
    show();
    repaint();
    IsBackground = true;
  }
  miTlo->setChecked(!miTlo->isChecked());
  miUstawieniaTla->setEnabled(miTlo->isChecked());
}

void T_SplashF::UstawieniatlaClick() {
  TfrmSetTlo dialog(this);
  dialog.exec();
}

} // namespace dz
