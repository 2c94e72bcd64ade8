// TfrmArchiv: the options of the old ZPK archive (folder, the two kinds, description, password,
// compression). The command reads its controls; "Archiwizuj" checks the folder and keeps the choices.
#pragma once

#include <QDialog>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dz {

class ArchiveHost;

class TfrmArchiv : public QDialog {
  Q_OBJECT
public:
  explicit TfrmArchiv(ArchiveHost &host, QWidget *parent = nullptr);

  QLineEdit *DirectoryEdit = nullptr;
  QPushButton *DirectoryBtn = nullptr;
  QCheckBox *CheckBox1 = nullptr; // "Załącz dane ogólne"
  QCheckBox *CheckBox2 = nullptr; // "Załącz dane aktualnej firmy"
  QPlainTextEdit *Opis = nullptr;
  QLineEdit *Password = nullptr;
  QLineEdit *Retype = nullptr;
  QCheckBox *CheckBox3 = nullptr; // "Zapamiętaj hasło"
  QCheckBox *CheckBox4 = nullptr; // "Włącz kompresję archiwum"
  QLabel *PasswordNote = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  // The choices of the settings into the controls (the window's show).
  void LoadChoices();
  // "Archiwizuj": false (the window stays) when the folder is missing.
  bool Confirm();

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  void UpdateByKinds();
  void UpdateByPassword();
  void UpdateByRetype();
  ArchiveHost &host_;
};

// The password and its repetition, as both archive windows ask them, added to the layout.
void AddArchivePasswordRows(QWidget &owner, QBoxLayout &layout, QLineEdit *&password, QLineEdit *&retype);

} // namespace dz
