// "Kodowanie danych": the window of the encoding. It shows what encoding does, takes the archive
// file to write and starts the run; the run itself belongs to the anonymiser it holds.
#pragma once

#include "maintenance/anonymiser.h"

#include <QDialog>
#include <functional>
#include <memory>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dz {

class ArchiveHost;
class TSQXForm;

class T_AnonimF : public QDialog, public AnonimView {
  Q_OBJECT
public:
  T_AnonimF(ArchiveHost &host, std::unique_ptr<T_Anonim> anonim, QWidget *parent = nullptr);
  ~T_AnonimF() override;

  QLabel *Label1 = nullptr;
  QLineEdit *FilenameEdit = nullptr;
  QPushButton *FilenameBtn = nullptr;
  QPushButton *Button1 = nullptr;
  QPlainTextEdit *Memo1 = nullptr;

  T_Anonim &Anonim() { return *anonim_; }
  QString EncodeData(int kind, const QString &folder, bool interactive, bool skipPacking) {
    return anonim_->EncodeData(kind, folder, interactive, skipPacking);
  }

  // The decoding: with askFile the archive is chosen in OpenDialog (Cancel ends it), otherwise the
  // received APK in WorkDir is taken. True when the decoded data are in place.
  bool DecodeArchive(int kind, const QString &folder, bool askFile, const RestoreHooks &hooks);
  QFileDialog *OpenDialog = nullptr;

  bool AskStart(const QString &caption, QString &file) override;
  void WorkStarted() override;
  SqxWindow *Archiver() override;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  void Browse();
  std::unique_ptr<TSQXForm> sqx_;
  std::unique_ptr<T_Anonim> anonim_;
};

// This program's window: its rules for its own tables.
class TAnonimF : public T_AnonimF {
public:
  TAnonimF(ArchiveHost &host, QWidget *parent = nullptr);
};

// Runs the window modally in place of exec() (tests answer it): true for "&Start".
std::function<bool(T_AnonimF &window)> &AnonimWindowRunner();

} // namespace dz
