// TSetPrzelF "Konfiguracja przelewów" (menu "&Ustawienia" → "Przelewy"): the common print
// parameters of the three transfer kinds, their return to the defaults, whether users may keep
// their own ("Użytkownicy mogą zmieniać"), and the return of every user to the common ones.
//
// What it needs of the main window comes in as hooks, installed by the window that opens it.
#pragma once

#include "printing/print_config.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class QToolButton;

namespace dz {

class Settings;
class ZTable;

struct SetPrzelHooks {
  // TMainF.ReloadProgramChoices: the main window's choices kept in program.ini read again.
  std::function<void()> reloadProgramChoices;
  // TMainF.ClearWindowSettings (section, user number).
  std::function<void(const QString &section, int userNo)> clearWindowSettings;
  // Tells the transfer register, when it is open, to read its choices again (UM_PRINTSETTINGSCHANGED).
  std::function<void()> transferChoicesChanged;
  // The users table of the central data module.
  ZTable *users = nullptr;
};

class TSetPrzelF : public QDialog {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 180900;

  TSetPrzelF(Settings &settings, SetPrzelHooks hooks, QWidget *parent = nullptr);
  ~TSetPrzelF() override;

  QPushButton *ZwyklyBtn = nullptr;
  QPushButton *PodatkiBtn = nullptr;
  QPushButton *ZusBtn = nullptr;
  QToolButton *DefaultBtn = nullptr;
  QCheckBox *UserCanChange = nullptr;
  QToolButton *UsersBtn = nullptr;
  QPushButton *ZamknijBtn = nullptr;

  // The window's own configuration (made when it shows).
  TPrintPrzelCfg *Config() const { return cfg_.get(); }

  // "Z&wykły", "&Podatki", "&ZUS": kind 0, 1 or 2 loaded from program.ini and edited.
  void KindBtnClick(int kind);
  void DefaultBtnClick();
  void UsersBtnClick();
  void UserCanChangeClick();
  void ZamknijBtnClick();

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  Settings &settings_;
  SetPrzelHooks hooks_;
  std::unique_ptr<TPrintPrzelCfg> cfg_;
};

} // namespace dz
