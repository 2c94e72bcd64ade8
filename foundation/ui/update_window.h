// TTUpdate, the window "Aktualizacja" of the downloader: a progress bar and a status bar that show
// what the shared downloader reports, and a fetch of its own from the maker's service ("P&obierz",
// "&Przerwij", "Aktualizuj"). The program downloads through the downloader without showing this
// window; while the window exists it is the downloader's view.
#pragma once

#include "foundation/downloader.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace dz {

// The progress bar and the status bar with the connection state and the percentage that both
// download windows show; the owner places them in its layout.
struct DownloadProgress {
  QProgressBar *bar = nullptr;
  QStatusBar *statusBar = nullptr;
  QLabel *state = nullptr;   // the connection state, 260 pixels
  QLabel *percent = nullptr; // the percentage, 50 pixels, right-aligned
  static DownloadProgress Make(QWidget *owner);
  void Show(const DownloadStatus &status) const;
};

// The buttons of a download window: a fetch, an abort and a close on top, an install and a cancel
// below the progress bar. The close and the cancel close the window.
struct DownloadButtons {
  QPushButton *fetch = nullptr;
  QPushButton *abort = nullptr;
  QPushButton *close = nullptr;
  QPushButton *install = nullptr;
  QPushButton *cancel = nullptr;
};

// Makes a button that Enter does not press by itself.
QPushButton *MakeDownloadButton(QDialog *owner, const char *name, const QString &caption);
// Lays out an optional heading, the buttons and the progress, and connects close and cancel.
void LayOutDownloadWindow(QDialog *owner, QWidget *heading, const DownloadButtons &buttons,
                          const DownloadProgress &progress);

class TTUpdate : public QDialog, public DownloadView {
  Q_OBJECT
public:
  explicit TTUpdate(HttpDownloader &downloader, QWidget *owner = nullptr);
  ~TTUpdate() override;

  QPushButton *btnPobierz = nullptr;
  QPushButton *btnPrzerwij = nullptr;
  QPushButton *btnZamknij = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QPushButton *btnAktualizuj = nullptr;
  QPushButton *btnAnuluj = nullptr;
  QStatusBar *StatusBar = nullptr;
  QLabel *StatePanel = nullptr;   // the connection state, 260 pixels
  QLabel *PercentPanel = nullptr; // the percentage, 50 pixels, right-aligned

  // The two parts of the address of the window's own fetch.
  QString ServiceFolder;
  QString FileName;
  // F1: the window's help topic (filled by whoever shows the window).
  std::function<void()> OnHelp;

  void btnPobierzClick();
  void btnPrzerwijClick();
  void btnAktualizujClick();
  // The update step that "Aktualizuj" starts; nothing in this class.
  virtual void RunUpdate() {}

  // ---- DownloadView
  void StatusChanged(const DownloadStatus &status) override;
  void Disconnected() override;
  void ProcessEvents() override;

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void reject() override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  HttpDownloader &downloader_;
  DownloadView *previousView_ = nullptr;
  DownloadProgress progress_;
};

} // namespace dz
