// What the converter wizard's pages share: a dialog frame centred when first shown, the caption
// of the program and its version, the closing question while the conversion is not done, and the
// row of buttons at the bottom.
#pragma once

#include <QWidget>

class QCloseEvent;
class QHBoxLayout;
class QPushButton;
class QShowEvent;

namespace dz {

class ConverterWizardPage : public QWidget {
  Q_OBJECT
public:
  explicit ConverterWizardPage(QWidget *parent = nullptr);

  bool AskOnClose() const { return askOnClose_; }
  void SetAskOnClose(bool ask) { askOnClose_ = ask; }
  // `ProductPrefix`, " w." and `ProgramVersion`.
  void SetProgramCaption();

protected:
  // Called at every showing, after the first one's centring.
  virtual void PageShown() {}
  QPushButton *AddButton(QHBoxLayout *row, const QString &text);
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  bool askOnClose_ = false;
  bool centred_ = false;
};

} // namespace dz
