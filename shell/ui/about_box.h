// TAboutF "O PROGRAMIE...": the program's name, version and date, the dates of the program file and
// of the manual, and the maker with links to the web page and to a new e-mail. Made once with the
// main window and shown modally from the help menu; Esc closes, F1 opens its help topic.
#pragma once

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;

namespace dz {

class TAboutF : public QDialog {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 20800;

  // webPage: the maker's page the program uses.
  explicit TAboutF(std::function<QString()> webPage, QWidget *parent = nullptr);

  QLabel *ProgramIcon = nullptr;
  QLabel *ProductName = nullptr;
  QLabel *Version = nullptr;     // after "Wersja nr"
  QLabel *ProductDate = nullptr; // after "z dnia"
  QGroupBox *Aktualizacje = nullptr;
  QLabel *lblProgram = nullptr;
  QLabel *lblPomoc = nullptr;
  QLabel *MakerName = nullptr;
  QLabel *MakerAddress = nullptr;
  QLabel *MakerPhone = nullptr;
  QLabel *Label4 = nullptr; // the web page, a link
  QLabel *Label7 = nullptr; // the e-mail address, a link

  // The program file and the manual whose dates are shown (set by the caller; tests give their own).
  QString ProgramFile;
  QString ManualFile;
  // How a link is opened (QDesktopServices by default; tests record it).
  std::function<bool(const QUrl &url)> OpenUrl;

  void FormShow();
  void Label4Click();
  void Label7Click();

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  std::function<QString()> webPage_;
};

} // namespace dz
