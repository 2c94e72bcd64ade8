// `TZMLImpF`, "Importuj makietę": a template file from outside brought into BIN, for a registered
// document or as a new own document. The refusals of a chosen file keep the dialog open; OK closes
// it whatever the outcome.
#pragma once

#include "documents/document_store.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace dz {

class TZMLImpF : public QDialog {
  Q_OBJECT
public:
  explicit TZMLImpF(DocumentStore &store, QWidget *parent = nullptr);

  // The chosen file checked (may raise); the Browse choice and a typed name once complete.
  void FileChosen();
  // FileChosen unless that text was checked already, its refusal shown; whether a file is chosen.
  bool CheckTypedFile();
  void OkBtnClick();

  QLineEdit *FilenameEdit = nullptr;
  QPushButton *BrowseBtn = nullptr;
  QLineEdit *NazwaEdit = nullptr;
  QLineEdit *OpisEdit = nullptr;
  QCheckBox *SetAsActiveBox = nullptr;
  QPushButton *OkBtn = nullptr;
  QPushButton *PowrotBtn = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  DocumentStore &store_;
  DocumentStore::ImportChoice choice_;
  bool quiet_ = false;
  bool checking_ = false;
  QString checked_; // the file text FileChosen saw last
};

} // namespace dz
