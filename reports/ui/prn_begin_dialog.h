// "WYDRUK LISTY": the title, frames, paper orientation and date line of a list printout; the
// title can be remembered per list in the user's settings ("PBegin Title").
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace dz {

class Settings;

class TPrnBeginF : public QDialog {
  Q_OBJECT
public:
  // settings may be null: nothing is read or remembered then.
  explicit TPrnBeginF(Settings *settings, QWidget *owner = nullptr);

  // Fills the dialog, shows it modally and hands the lines, frames and orientation back whatever
  // button closed it. The caller reads result() and chkData.
  void AskListPrintOptions(QStringList &titleLines, bool &frames, bool remember, const QString &key,
                           bool &portrait);

  QPlainTextEdit *TitleMemo = nullptr;
  QCheckBox *WLinesCheckBox = nullptr;
  QRadioButton *PortraitRadio = nullptr, *LandscapeRadio = nullptr;
  QCheckBox *chkData = nullptr;
  QPushButton *OKBtn = nullptr, *AnulujBtn = nullptr;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void Ok();

  Settings *settings_;
  QString key_;
  bool remember_ = false;
  bool enterMoves_ = true;
};

// "PBegin Title"
QString PrnBeginTitleSection();

} // namespace dz
