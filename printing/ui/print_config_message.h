// TPrintConfigMessageF "Konfiguracja wydruków": the notice the transfer register shows before a
// transfer order is printed, until the user switches it off. It tells what the default printout
// is and offers the parameter dialog for the configuration the register has just loaded.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace dz {

class Settings;
class TPrintPrzelCfg;
class ZTable;

class TPrintConfigMessageF : public QDialog {
  Q_OBJECT
public:
  // The flag goes to the logged-on user's file of `settings`; `transfers` gives the kind of its
  // current row to the parameter dialog (the transfers module's table when not given).
  explicit TPrintConfigMessageF(Settings &settings, ZTable *transfers = nullptr, QWidget *parent = nullptr);

  // Remembers the configuration (the caller's) and shows the notice modally.
  int Execute(TPrintPrzelCfg &cfg);

  QLabel *Label1 = nullptr;
  QPushButton *ParametryBtn = nullptr; // "&Parametry wydruku"
  QLabel *Label2 = nullptr;
  QCheckBox *NiePokazujBox = nullptr; // "&Nie pokazuj więcej tego komunikatu"
  QPushButton *ZamknijBtn = nullptr;

  void ParametryBtnClick();

  void done(int result) override;

private:
  // The "Rodzaj" of the transfers' current row; the configuration's kind without one.
  int CurrentKind() const;

  Settings &settings_;
  ZTable *transfers_;
  TPrintPrzelCfg *cfg_ = nullptr;
};

} // namespace dz
