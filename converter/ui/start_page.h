// The converter program's windows before its wizard: the start page, which reads the switches,
// checks them and shows the tab of the source kind, and the switch list shown to a user who starts
// the program by hand. The closing rule of the start page (ask while the conversion has not been
// done) is the one every page of the wizard follows (ConverterPageCloseQuery).
#pragma once

#include "foundation/converter_switches.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class QTabWidget;

namespace dz {

// The closing question of the wizard's pages; true when the page may close (always when `ask` is
// off; else only on Yes).
bool ConverterPageCloseQuery(bool ask);

// The switch list (window "Migrater").
class TSwitchesF : public QDialog {
  Q_OBJECT
public:
  explicit TSwitchesF(QWidget *parent = nullptr);
  // The whole text, one line per line of the window (for the tests).
  QStringList Lines() const;

private:
  QStringList lines_;
};

// The start page (window "Migrater", the program's main window).
class TMigrat0F : public QWidget {
  Q_OBJECT
public:
  // `arguments` are the program's arguments without the program itself; `version` is the
  // converter's own, which the caller's "/V:" must match in its first three characters.
  TMigrat0F(const QStringList &arguments, const QString &version, QWidget *parent = nullptr);

  // The page that "&Dalej >>" shows once the checks passed (the program-choice page); unset, the
  // start page stays.
  std::function<void()> ShowNextPage;

  // The start checks (run once, when the page is first shown): the switches read, MainDir and
  // FirmDir set from them, the first failing check's message shown; on success the caption, the
  // warning of the WINDOWS tab, the tab of the source kind and the firm of "/D:" as FirmNo.
  void FormShow();
  // Refused with the failed check's message while a check failed; else goes on to the next page.
  void NextBtnClick();

  const ConverterSwitches &Switches() const { return switches_; }
  const QString &StartError() const { return startError_; }
  bool AskOnClose() const { return askOnClose_; }
  QTabWidget *Pages() const { return pages_; }
  QPushButton *NextButton() const { return next_; }
  QPushButton *CloseButton() const { return close_; }
  QLabel *WindowsWarning() const { return windowsWarning_; }

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  QStringList arguments_;
  QString version_;
  ConverterSwitches switches_;
  QString startError_;
  bool askOnClose_ = false;
  bool shown_ = false;
  QTabWidget *pages_ = nullptr;
  QLabel *windowsWarning_ = nullptr;
  QPushButton *next_ = nullptr;
  QPushButton *close_ = nullptr;
};

// The converter's run inside an application that exists: the switch list when the arguments ask
// for it (ends when it closes), else the start page, the data modules of the converter's profile,
// and the message loop. Returns the exit code.
int RunMigrat(const QStringList &arguments);

} // namespace dz
