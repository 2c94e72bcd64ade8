// TImportTxtF "Import danych w formacie .TXT": a register's table filled from a text file, one row a
// line, its fields of fixed lengths or separated by a character, a tab and/or enclosed in a
// delimiter; dates and amounts read with the dialog's own formats. TTxtPreviewF shows the file in
// an editable area and saves it back, in its code page, after a question.
#pragma once

#include "imports/ui/import_dialog.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace dz {

class TImportTxtF : public TImportBaseF {
  Q_OBJECT
public:
  TImportTxtF(ZTable &table, QWidget *owner);

  QRadioButton *KindFixed = nullptr, *KindVariable = nullptr; // "Długość pól"
  QGroupBox *ConstBox = nullptr, *VarBox = nullptr;
  QListWidget *LengthsList = nullptr;
  QSpinBox *LengthEdit = nullptr;
  QLineEdit *SeparatorEdit = nullptr, *DelimiterEdit = nullptr;
  QLabel *SeparatorLabel = nullptr;
  QCheckBox *TabEdit = nullptr;
  QLineEdit *DateFormatEdit = nullptr, *DateSeparatorEdit = nullptr, *DecimalSeparatorEdit = nullptr;

protected:
  QStringList ReadSourceNames() override;
  QString SourceTypeText(const QString &name) override;
  std::unique_ptr<ImportRows> OpenRows() override;
  void Preview() override;
  void LoadExtra(const ImportSettings &s) override;
  void SaveExtra(ImportSettings &s) override;
  bool SortedSources() const override { return false; }

private:
  void KindGroupClick();
  QVector<int> lengths_ = QVector<int>(kTextFieldCount, 0);
};

class TTxtPreviewF : public QDialog {
  Q_OBJECT
public:
  TTxtPreviewF(const QString &path, int codePage, QWidget *owner);
  static void Execute(const QString &path, int codePage, QWidget *owner);
  QPlainTextEdit *Memo = nullptr;
  // Saves the text after "Zawartość pliku uległa zmianie. Zapamiętać zmiany?" when it was changed.
  void FormClose();

protected:
  void done(int result) override;

private:
  QString path_;
  int codePage_;
  QString original_;
  QByteArray lineEnd_;
  bool finalBreak_ = false;
};

} // namespace dz
