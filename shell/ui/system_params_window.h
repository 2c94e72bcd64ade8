// TParamSysF "Środowisko": the system parameters in seven pages (ENTER, sounds, printout shades,
// export programs and folders, mail, FTP and HTTP, client/server, advanced switches). Every key is
// read when the window is shown; OK checks every number first (a bad one is named, gets the focus
// and nothing is written), then writes every key (shell/system_params.h) and applies at once what
// acts at once: the ENTER mode of the open list windows, the sounds, the shades of printouts, the
// diagnostics log, the table-open pause and the main window's caption.
#pragma once

#include "shell/system_params.h"

#include <QDialog>
#include <QGroupBox>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;

namespace dz {

class Settings;

// A group of radio buttons with the index of the checked one (-1: none).
class ParamRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  ParamRadioGroup(const QString &title, const QStringList &items, QWidget *parent);
  int ItemIndex() const;
  void SetItemIndex(int index);
  QList<QRadioButton *> Items;

private:
  QButtonGroup *group_ = nullptr;
};

// What the window asks of the program around it; an empty function does nothing.
struct ParamSysHost {
  // Every open list window takes the ENTER choice.
  std::function<void(bool enterMoves)> applyEnterKey;
  // The main window's caption rebuilt.
  std::function<void()> updateCaption;
  // "Przywróć warunkowe komunikaty".
  std::function<void()> reenableMessages;
  // Whether the current firm keeps e-invoices (shows the folder of their copies).
  bool eInvoices = false;
};

class TParamSysF : public QDialog {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 180300;

  TParamSysF(Settings &settings, ParamSysHost host, QWidget *parent = nullptr);

  QTabWidget *PageControl = nullptr;
  // "&Nawigacja"
  ParamRadioGroup *grpEnter = nullptr;
  // "&Dźwięki"
  QCheckBox *Error = nullptr;
  QCheckBox *Warning = nullptr;
  QCheckBox *Information = nullptr;
  QCheckBox *Confirmation = nullptr;
  // "&Wydruki"
  QGroupBox *grpShades = nullptr; // "Odcienie szarości"
  std::array<QFrame *, 5> Panels{};
  std::array<QPushButton *, 5> SetButtons{}; // "Ustaw"
  std::array<QScrollBar *, 5> ScrollBars{};
  QPushButton *Button6 = nullptr; // "Domyślne"
  QScrollBar *ScrollBar6 = nullptr;
  ParamRadioGroup *RadioGroup1 = nullptr;
  QCheckBox *DataICzasWStopce = nullptr;
  QCheckBox *DontUseImages = nullptr;
  QPushButton *btnIglowo = nullptr;
  // "&Eksport"
  QLineEdit *PPFileName = nullptr;
  QLineEdit *EdFileName = nullptr;
  QLineEdit *PPDirectory = nullptr;
  QLineEdit *PodpisDLL = nullptr;
  QLineEdit *EFakturyDir = nullptr;
  QLabel *lblEFakturyDir = nullptr;
  // "&Internet"
  QLineEdit *SMTPHost = nullptr;
  QLineEdit *SMTPPort = nullptr;
  QLineEdit *SMTPName = nullptr;
  QLineEdit *SMTPEmail = nullptr;
  QLineEdit *SMTPUser = nullptr;
  QLineEdit *SMTPPassword = nullptr;
  QCheckBox *Authentication = nullptr;
  QCheckBox *chkZENTOR = nullptr;
  QCheckBox *FTPPassive = nullptr;
  QGroupBox *grpFtp = nullptr;
  QCheckBox *UseProxy = nullptr;
  QLineEdit *ProxyHost = nullptr;
  QLineEdit *ProxyPort = nullptr;
  QGroupBox *grpHttp = nullptr;
  QCheckBox *HUseProxy = nullptr;
  QLineEdit *HProxyHost = nullptr;
  QLineEdit *HProxyPort = nullptr;
  QLineEdit *HProxyAccount = nullptr;
  QLineEdit *HProxyPassword = nullptr;
  QCheckBox *CheckForNew = nullptr;
  // "&Klient/Serwer"
  ParamRadioGroup *RadioGroup2 = nullptr;
  QCheckBox *CheckBox1 = nullptr;
  // "&Zaawansowane"
  QCheckBox *chkDiagnostics = nullptr;
  QCheckBox *chkArchRemain = nullptr;
  QLabel *lblArchEvery = nullptr; // "co"
  QSpinBox *edtArchiveDays = nullptr;
  QLabel *lblArchDays = nullptr; // "dni"
  QCheckBox *chkDatabase = nullptr;
  QCheckBox *chkLocalShare = nullptr; // no meaning here: hidden, neither read nor written
  QCheckBox *chkRaport = nullptr;
  QLineEdit *Edit1 = nullptr;     // "Timeout próby otwarcia tabeli"
  QPushButton *Button7 = nullptr; // "Przywróć warunkowe komunikaty"
  QPushButton *OKBtn = nullptr;
  QPushButton *AnulujBtn = nullptr;

  // The colour dialog of "Ustaw" (tests answer it; empty: the system's dialog). False: cancelled.
  std::function<bool(QColor &colour)> ChooseColour;
  // The dot-matrix settings window, modally (tests answer it; empty: TfrmIglowo).
  std::function<void(QWidget *parent)> ShowPinPrintSettings;

  void FormShow();
  void OKBtnClick();
  // What the controls hold now, and the controls set from values.
  SystemParams Values() const;
  void ShowValues(const SystemParams &p);

  // Shades: panel n's colour to its bar, bar n to its panel, "Ustaw", "Domyślne", the common bar.
  void ShowShadeLevel(int n);
  void ApplyShadeLevel(int n);
  void SetButtonClick(int n);
  void Button6Click();
  void ScrollBar6Enter();
  void ScrollBar6Change();
  void UseProxyClick();
  void HUseProxyClick();
  void chkZENTORClick();
  void UpdateArchiveDaysVisibility();
  void SetSmtpReadOnly(bool readOnly);
  void Button7Click();
  void btnIglowoClick();

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *FieldWidget(ParamField field) const;
  void SetPanelColour(int n, const Rgb &c);

  Settings &settings_;
  ParamSysHost host_;
  // The panels' colours, and the shades their bars scale (set whenever a panel's colour is set
  // other than by its bar, so a tint survives a bar moved down and up again).
  std::array<Rgb, 5> colours_{};
  std::array<Rgb, 5> shadeBase_{};
  std::array<int, 5> rememberedLevels_{};
  bool showingLevels_ = false;
  bool diagnosticsShown_ = false;
};

} // namespace dz
