// What the converter wizard's pages share: a dialog frame centred when first shown, the caption
// of the program and its version, the closing question while the conversion is not done, and the
// row of buttons at the bottom.
#pragma once

#include <QWidget>

class QCloseEvent;
class QBoxLayout;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QShowEvent;

namespace dz {

// Enter or Return that no control of a page took: a focused button is pressed, else the page's
// default button when it is shown and enabled. Whether the key was used.
bool PressDefaultButton(QWidget *page, QKeyEvent *event, QPushButton *defaultButton);

class ConverterWizardPage : public QWidget {
  Q_OBJECT
public:
  explicit ConverterWizardPage(QWidget *parent = nullptr);

  bool AskOnClose() const { return askOnClose_; }
  void SetAskOnClose(bool ask) { askOnClose_ = ask; }
  // `ProductPrefix`, " w." and `ProgramVersion`.
  void SetProgramCaption();
  QPushButton *BackButton() const { return back_; }
  QPushButton *CloseButton() const { return close_; }
  QPushButton *NextButton() const { return next_; }

protected:
  // Called at every showing, after the first one's centring.
  virtual void PageShown() {}
  QPushButton *AddButton(QHBoxLayout *row, const QString &text);
  // The bottom row "<< &Cofnij", "&Dalej >>" (the default), "&Zakończ" (closes the page), added
  // to `layout`: the start page's "&Dalej >>" and "&Zakończ" in the same order.
  void AddNavigationRow(QBoxLayout *layout);
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

  QPushButton *back_ = nullptr;
  QPushButton *close_ = nullptr;
  QPushButton *next_ = nullptr;

private:
  bool askOnClose_ = false;
  bool centred_ = false;
};

} // namespace dz
