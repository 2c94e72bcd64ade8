// The program update windows: TfrmUpdate "Aktualizacja programu" fetches the version files and the
// description from the maker's service, lets the user choose in TfrmOpisUpd "Pobieranie
// aktualizacji", fetches the chosen package and manual, checks the maker's signatures at once, and
// installs: the package into BIN for the other workstations, the program's files replaced from the
// checked copy, the manual replaced (or parked until the next opening). The transfers run through
// the program's one HTTP client (the shared downloader) and keep the window responsive, so
// "&Przerwij" can stop them.
#pragma once

#include "foundation/downloader.h"
#include "foundation/ui/update_window.h"
#include "shell/program_update.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTextBrowser;

namespace dz {

class TfrmOpisUpd : public QDialog {
  Q_OBJECT
public:
  explicit TfrmOpisUpd(QWidget *owner = nullptr);

  QLineEdit *eCurP = nullptr;
  QLineEdit *eNewP = nullptr;
  QCheckBox *chkP = nullptr;
  QTextBrowser *htmlOpis = nullptr;
  QLineEdit *eCurH = nullptr;
  QLineEdit *eNewH = nullptr;
  QCheckBox *chkH = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  // What the window needs besides the ver.txt line (the update window fills it).
  QString ProgramVersion;  // the running file's version, "4.01.078"
  QDateTime ProgramTime;   // its last change
  QString InstalledManual; // BIN's manual file
  QString WorkDir;         // where opis.htm and help.txt lie
  // Opens an http or https address of the description (the desktop's browser by default).
  std::function<void(const QString &address)> OpenLink;

  struct Result {
    int modalResult = 0;
    bool program = false;
    bool manual = false;
    QString programText;
    QString manualText;
    QDateTime manualTime;
  };
  // Fills the window from the last line of ver.txt (and help.txt, opis.htm in WorkDir), shows it
  // modally and returns the choice. A line without the expected layout raises dz::Error.
  Result Execute(const QString &verLine);

  // The same-version flags of the last Execute.
  bool ProgramSame = false;
  bool ManualSame = false;

  void chkClick();
  void OKBtnClick();
  void htmlOpisHotSpotClick(const QUrl &url);

protected:
  void showEvent(QShowEvent *event) override;
};

class TfrmUpdate : public QDialog, public DownloadView {
  Q_OBJECT
public:
  explicit TfrmUpdate(HttpDownloader &downloader, QWidget *owner = nullptr);
  ~TfrmUpdate() override;

  QLabel *Label1 = nullptr;
  QPushButton *Button1 = nullptr; // "P&obierz"
  QPushButton *Button3 = nullptr; // "&Przerwij"
  QPushButton *Button2 = nullptr; // "&Zamknij"
  QProgressBar *ProgressBar = nullptr;
  QStatusBar *StatusBar = nullptr;
  QLabel *StatePanel = nullptr;
  QLabel *PercentPanel = nullptr;
  QPushButton *Button4 = nullptr; // "Aktualizuj …"
  QPushButton *Button5 = nullptr; // "Anuluj"

  // Where the installation works (the main window fills these; tests give folders of their own).
  QString ProgramFile;    // the running program file; its folder's files are replaced
  QString ProgramVersion; // its version, "4.01.078"
  // The user logged off and the program ended after an installed program (or a parked manual).
  std::function<void()> EndProgram;
  // F1.
  std::function<void()> OnHelp;
  // Shows the description window (tests answer it).
  std::function<TfrmOpisUpd::Result(TfrmOpisUpd &window, const QString &verLine)> RunDescription;

  // The choices of the last fetch.
  bool ProgramChosen = false;
  bool ManualChosen = false;
  QString NewProgramText;
  QString NewManualText;
  QDateTime NewManualTime;
  bool Aborted = false;

  void Button1Click();
  void Button3Click();
  void Button4Click();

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
  void Fetch(const QString &folderFile, const QString &localName);
  // The file and its signature, checked at once (a file that fails is deleted).
  void FetchSigned(const QString &file);
  void Install();
  QString Url(const QString &file) const;

  HttpDownloader &downloader_;
  DownloadView *previousView_ = nullptr;
  DownloadProgress progress_;
  QString server_;
  bool special_ = false;
};

} // namespace dz
