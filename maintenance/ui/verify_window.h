// TVerifyDbF "Weryfikacja bazy danych": the boxes of the data and the scope, and the run with its
// progress, break and remaining time over the main window's host.
#pragma once

#include "maintenance/archive_host.h"
#include "maintenance/verify_db.h"

#include <QDateTime>
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace dz {

class TSQXForm;

class TVerifyDbF : public QDialog, public VerifyView {
  Q_OBJECT
public:
  explicit TVerifyDbF(ArchiveHost &host, QWidget *parent = nullptr);
  ~TVerifyDbF() override;

  QCheckBox *DaneOgolne = nullptr;
  QCheckBox *DaneAktualnejFirmy = nullptr;
  QCheckBox *DaneWszystkichFirm = nullptr;
  QCheckBox *VerifyDbBox = nullptr;
  QCheckBox *RebuildRIBox = nullptr;
  QCheckBox *PassBox = nullptr;
  QPushButton *StartBtn = nullptr;
  QPushButton *BreakBtn = nullptr;
  QPushButton *CloseBtn = nullptr;
  QLabel *TitleLbl = nullptr;
  QLabel *CurrentPlikLbl = nullptr;
  QLabel *lblProc = nullptr;
  QLabel *lblCzas = nullptr;
  QProgressBar *ProgressBar = nullptr;

  // Conditional message 15 and its switching back on: the main window's, filled by the program.
  std::function<void(const QString &text)> ShowTableMessage;
  std::function<void()> ReenableTableMessage;

  void StartBtnClick();
  void BreakBtnClick() { breakRequested_ = true; }
  bool Succeeded() const { return success_; }

  // VerifyView
  void ProgressStart(int maximum) override;
  void ProgressStep(const QString &path, const QString &title) override;
  bool ConfirmRepair(const QString &question) override;
  void TableCreatedMessage(const QString &text) override;
  SqxWindow *ArchiveWindow() override;

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void done(int result) override;

private:
  void ApplyRebuildRule();
  void FitHeight(int pixels);
  void SetRunning(bool running);
  void AdvanceProgress();

  ArchiveHost &host_;
  TSQXForm *sqx_ = nullptr;
  bool breakRequested_ = false;
  bool success_ = false;
  bool running_ = false;
  bool inClick_ = false;
  int counter_ = 0;
  QDateTime start_;
};

} // namespace dz
