// The start-up window: shown first while the program starts, with the start-up picture, the
// version and a status line of the start-up steps. After the first idle moment the same window
// becomes the program's background: it fills the screen behind the main window, shows the user's
// picture with an adjustable contrast and carries a small popup menu.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace dz {

class T_SplashF : public QWidget {
  Q_OBJECT
public:
  explicit T_SplashF(QWidget *parent = nullptr);
  ~T_SplashF() override;

  bool IsBackground = false; // the window has become the background
  bool VersionShown = false; // the version label has been filled

  // Background picture and contrast from the user's settings.
  void LoadBackground();
  // Turns the start-up window into the background (the first idle, through the main window).
  void BecomeBackground(const QString &programDir);
  // Writes a start-up step into the status line while the window is in its start-up role.
  bool ShowStatus(const QString &text);
  void HideStatus();
  // Applies an alpha value (-1: opaque, no blending).
  void SetAlpha(int alpha);
  // Shows or closes the background from the popup menu.
  void TloClick();
  // The popup menu's state before it opens; false when there is no menu (not yet the background).
  bool TloMenuPopup();
  // Shows the background settings dialog modally.
  void UstawieniatlaClick();

  QLabel *Image1 = nullptr;
  QLabel *Info = nullptr;
  QLabel *Wersja = nullptr;
  QLabel *AnimatedImage = nullptr;
  QLabel *Action = nullptr;
  QLabel *Edition1 = nullptr;
  QLabel *Edition2 = nullptr;
  QLabel *Sponsor = nullptr;
  QMenu *TloMenu = nullptr;
  QAction *miZamknijWszystkie = nullptr;
  QAction *miZamknijProgram = nullptr;
  QAction *miTlo = nullptr;
  QAction *miUstawieniaTla = nullptr;

  // The picture shown now (for the settings dialog and tests).
  const QPixmap &Picture() const { return picture_; }
  void SetPicture(const QPixmap &picture);
  void ClearEditionPictures();

protected:
  void FormShow();
  void FormActivate();
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  QPixmap DefaultPicture() const;
  void AlignToScreen();
  void UpdateImage();

  QPixmap picture_;
  QTimer *animation_ = nullptr;
  int animationFrame_ = 0;
};

class TSplashF : public T_SplashF {
  Q_OBJECT
public:
  explicit TSplashF(QWidget *parent = nullptr);
  int HelpContext = 10100;
};

// The program's one start-up window.
extern TSplashF *SplashF;

} // namespace dz
