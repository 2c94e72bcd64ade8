// The frame every conversion page of the DOS programs shares: a bold title, "&Start" and
// "&Przerwij" side by side, a label and a bar per part, "<< &Cofnij" and "&Zakończ" at the bottom;
// the idle and busy buttons, the break, the error and end boxes. The conversion itself runs in the
// page's engine (converter/dos_conversion.h), which each page names.
#pragma once

#include "converter/dos_conversion.h"
#include "converter/source_folders.h"
#include "converter/ui/wizard_page.h"

#include <QList>
#include <QStringList>
#include <functional>

class QLabel;
class QProgressBar;

namespace dz {

class ConversionPage : public ConverterWizardPage {
  Q_OBJECT
public:
  ConversionPage(const QString &title, const QStringList &parts, QWidget *parent = nullptr);

  // Stores the source folder, the options and the page "<< &Cofnij" returns to, and shows the page.
  void ShowForFolder(const QString &folder, QWidget *returnPage, const ConversionOptions &options);
  void StartBtnClick();
  void BreakBtnClick() { break_ = true; }
  void BackBtnClick();

  // What ends the program after a conversion; unset, the application quits.
  std::function<void()> EndProgram;

  const QString &Folder() const { return folder_; }
  const ConversionOptions &Options() const { return options_; }
  QPushButton *StartButton() const { return start_; }
  QPushButton *BreakButton() const { return break_button_; }
  QLabel *PartLabel(int part) const { return labels_.at(part); }
  QProgressBar *PartBar(int part) const { return bars_.at(part); }

protected:
  // The page's conversion.
  virtual ConversionOutcome Convert(const ConversionHost &host) = 0;
  // Closes what the page opened when it closes.
  virtual void PageClosed() {}
  void PageShown() override;
  void closeEvent(QCloseEvent *event) override;

private:
  void SetIdle(QPushButton *focus);
  void SetBusy();

  QString folder_;
  QWidget *returnPage_ = nullptr;
  ConversionOptions options_;
  bool break_ = false;
  QPushButton *start_ = nullptr;
  QPushButton *break_button_ = nullptr;
  QList<QLabel *> labels_;
  QList<QProgressBar *> bars_;
};

} // namespace dz
