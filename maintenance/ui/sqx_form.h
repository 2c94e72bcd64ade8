// The archive window TSQXForm (operation label, percent and bar while the archiver works) and the
// two prompts for the next volume: TFormNewDisk while reading, TFormNewDiskSave while writing.
#pragma once

#include "maintenance/sqx_archiver.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace dz {

class TSQXForm : public QDialog, public SqxWindow {
  Q_OBJECT
public:
  explicit TSQXForm(QWidget *parent = nullptr);

  void ShowWindow(const QString &caption) override;
  void SetLabel(const QString &text) override;
  void SetBar(int position, int maximum, const QString &percent) override;
  void CloseWindow() override;
  void ProcessEvents() override;
  QString AskVolumeFolder(const QString &folder, int volume) override;
  QString AskMissingVolume(int volume, const QString &path) override;

  QLabel *LabelProgress = nullptr;
  QLabel *lblProc = nullptr;
  QProgressBar *ProgressBar = nullptr;
};

// The prompt of both kinds: a label, the path edit, "Przeglądaj ...", "Anuluj" and "OK" (enabled
// while the path is not empty).
class TFormNewDiskBase : public QDialog {
  Q_OBJECT
public:
  TFormNewDiskBase(const QString &caption, const QString &text, QWidget *parent);
  QLabel *Label = nullptr;
  QLineEdit *PathEdit = nullptr;
  QPushButton *BrowseBtn = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;
};

class TFormNewDisk : public TFormNewDiskBase {
  Q_OBJECT
public:
  explicit TFormNewDisk(QWidget *parent = nullptr);
};

class TFormNewDiskSave : public TFormNewDiskBase {
  Q_OBJECT
public:
  explicit TFormNewDiskSave(QWidget *parent = nullptr);
};

} // namespace dz
