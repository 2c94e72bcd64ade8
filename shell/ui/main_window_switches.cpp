// The main window's changes of the working state on the user's command: another firm (its list
// windows recorded and closed, every table closed, the firm's folder made current and the windows
// reopened), another user (directly for an administrator, through the logon dialog for anyone
// else), another or a new database folder, and the small commands of the menus.
#include "shell/ui/firm_boxes.h"
#include "shell/ui/main_window.h"

#include "data/seed_set.h"
#include "foundation/cond_messages.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/message_boxes.h"
#include "lists/ui/lform.h"
#include "platform/error.h"
#include "shell/startup.h"
#include "shell/ui/database_folder_dialog.h"
#include "shell/ui/sound_settings_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

#include <algorithm>

namespace dz {

namespace {

// An item of a choice list: its number and its text.
using Choice = std::pair<int, QString>;

// The list chooser that stands in for the firms and users registers where the program has none:
// the number of the chosen entry, 0 when cancelled.
int ChooseFromList(QWidget *parent, const QString &caption, const QString &label,
                   const std::vector<Choice> &items, int current) {
  if (items.empty())
    return 0;
  QStringList names;
  int start = 0;
  for (const Choice &c : items) {
    if (c.first == current)
      start = int(names.size());
    names << c.second;
  }
  QInputDialog dialog(parent);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(label);
  dialog.setComboBoxItems(names);
  dialog.setComboBoxEditable(false);
  dialog.setTextValue(names.value(start));
  dialog.setOkButtonText(ButtonText(IdOk));
  dialog.setCancelButtonText(ButtonText(IdCancel));
  PolishStandardButtons(dialog.findChild<QDialogButtonBox *>());
  dialog.adjustSize();
  CentreOnWindow(&dialog, parent);
  if (dialog.exec() != QDialog::Accepted)
    return 0;
  const qsizetype index = names.indexOf(dialog.textValue());
  return index >= 0 ? items[size_t(index)].first : 0;
}

// The folder of a new database as typed: its trailing separators dropped.
QString WithoutTrailingSeparators(QString folder) {
  folder = folder.trimmed();
  while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
    folder.chop(1);
  return folder;
}

} // namespace

int TMainF::ChooseFirmFromList(int current) {
  if (FirmsWindowFactory) {
    // The firms register as a chooser, started at the current firm (a cancel gives it back).
    TLForm *window = FirmsWindowFactory();
    if (window != nullptr)
      return TLForm::ChooseAndFree(window, 0, current);
  }
  return ChooseFromList(this, QStringLiteral("Wybór firmy"), QStringLiteral("Firma:"), Data().Firms(),
                        current);
}

int TMainF::ChooseUserFromList(int current) {
  if (UsersWindowFactory) {
    // The users window as a chooser; a cancelled choice changes nobody.
    TLForm *window = UsersWindowFactory();
    if (window != nullptr) {
      const int chosen = window->Choose(0, current);
      const bool cancelled = window->KeepChosenId && chosen == current;
      delete window;
      return cancelled ? 0 : chosen;
    }
  }
  std::vector<Choice> users;
  LogonUsers &u = Users();
  QStringList names = u.UserNames();
  names.sort(Qt::CaseInsensitive);
  for (const QString &name : names)
    if (const int no = u.FindUser(name); no > 0)
      users.emplace_back(no, name);
  return ChooseFromList(this, QStringLiteral("Wybór użytkownika"), QStringLiteral("Użytkownik:"), users,
                        current);
}

void TMainF::ReopenFirmData() {
  if (Vars().FirmDir.isEmpty()) {
    ErrorMsg(QStringLiteral("Błąd otwarcia bazy danych"));
    return;
  }
  FirmChanged();
}

void TMainF::miWyborFirmyClick(QObject *sender) {
  ProgramVars &v = Vars();
  StartData &sd = Data();
  const int oldFirm = v.FirmNo;
  auto *box = qobject_cast<QComboBox *>(sender);
  for (;;) {
    int chosen = 0;
    if (box != nullptr) {
      for (const auto &f : sd.Firms())
        if (f.second == box->currentText()) {
          chosen = f.first;
          break;
        }
      if (chosen == 0) {
        // The name is no firm any more (renamed or deleted meanwhile): the boxes show the firms as
        // they are now, the user is told, and the choice goes on in the firm list.
        RefreshFirmBoxes(*this);
        ErrorMsg(QStringLiteral("Nieokreślona firma"));
        box = nullptr;
        continue;
      }
    } else {
      chosen = ChooseFirmFromList(v.FirmNo);
      FillFirmCombo();
    }
    if (chosen > 0) {
      // A firm whose data cannot be opened is named again at every choice and not switched to.
      damagedFirms_.erase(std::remove(damagedFirms_.begin(), damagedFirms_.end(), chosen),
                          damagedFirms_.end());
      if (!EnsureFirmFolder(chosen)) {
        SelectFirmInCombo();
        return;
      }
    }

    const auto firms = sd.Firms();
    if (chosen >= 1 || firms.size() == 1) {
      SelectFirmById(firms.size() == 1 ? firms.front().first : chosen);
      if (v.FirmNo != oldFirm) {
        SaveAndCloseListWindows();
        CloseAllTables(true);
        const QString folder = sd.FirmFolder(v.FirmNo);
        if (!folder.isEmpty()) {
          v.FirmDir = NativePath(JoinPath(v.MainDir, folder));
          v.FirmName = sd.FirmName(v.FirmNo);
          ShowFirmLogo();
          SelectFirmInCombo();
          ReopenFirmData();
          RestoreWorkspace();
        }
      }
    }

    if (v.FirmNo > 0 && !sd.FirmFolder(v.FirmNo).isEmpty()) {
      v.FirmName = sd.FirmName(v.FirmNo);
      SelectFirmInCombo();
      return;
    }
    // The firm vanished under the choice: no firm is current until another one is chosen.
    SelectFirmById(0);
    v.FirmName.clear();
    for (QComboBox *b : {FirmCombo, FirmComboBis}) {
      const QSignalBlocker block(b);
      b->setCurrentIndex(-1);
    }
    ErrorMsg(QStringLiteral("Nieokreślona firma"));
    // The box's text is gone with the firm; the choice goes on in the firm list.
    box = nullptr;
    if (sd.Firms().empty())
      return;
  }
}

void TMainF::UserBoxDblClick(QObject *sender) {
  ProgramVars &v = Vars();
  LogonUsers &users = Users();
  const int oldUser = v.UserNo;
  auto *box = qobject_cast<QComboBox *>(sender);
  struct SelectAtEnd {
    TMainF *w;
    ~SelectAtEnd() { w->SelectUserInCombo(); }
  } selectAtEnd{this};

  if (v.UserNo == 1 || v.UserIsAdmin) {
    int chosen = 0;
    if (box != nullptr) {
      chosen = users.FindUser(box->currentText());
    } else {
      chosen = ChooseUserFromList(1);
      FillUserCombo();
    }
    ClosePreview();
    if (chosen > 0 && chosen != v.UserNo) {
      if (users.InUse(chosen))
        users.ReleaseStaleLogon(chosen);
      SaveAndCloseListWindows();
      users.SetUserSessionState(1, oldUser);
      users.SetUserSessionState(0, chosen);
      SetCurrentUser(chosen);
    }
  } else {
    if (box != nullptr && box->currentText() == v.UserName)
      return;
    // The logon dialog follows one box: it shows the name chosen in either.
    if (box != nullptr)
      for (QComboBox *b : {UserCombo, UserComboBis}) {
        const QSignalBlocker block(b);
        b->setCurrentIndex(b->findText(box->currentText(), Qt::MatchExactly));
      }
    SaveAndCloseListWindows();
    try {
      Login(1, 0);
    } catch (const Abort &) {
      // A cancelled logon keeps the user who was working; his windows come back.
      if (v.UserNo == oldUser)
        RestoreWorkspace();
      throw;
    }
    if (v.UserNo != oldUser)
      CloseAllWindows();
  }

  if (v.UserNo == oldUser) {
    // Nobody else logged on: the windows closed for the change come back.
    RestoreWorkspace();
    return;
  }
  const int oldFirm = v.FirmNo;
  LoadDates();
  LoadStartupSettings(1);
  AfterUserFilesOpened();
  FillFirmCombo();
  ChooseFirmAtStart();
  OpenCurrentFirm();
  if (v.FirmNo != oldFirm) {
    // The new user works in another firm: no table may stay open in the previous firm's folder.
    CloseAllTables(true);
    ShowFirmLogo();
    ReopenFirmData();
  }
  SelectFirmInCombo();
  RestoreWorkspace();
}

void TMainF::BazaDanychMenuItemClick() {
  const QString before = Vars().MainDir;
  if (!ChooseDatabaseFolder())
    return;
  const QString chosen = Vars().MainDir;
  // Sole use of the folder left behind ends with the change (the dialog has logged the user off).
  if (exclusive_.Holding()) {
    Vars().MainDir = before;
    ReleaseExclusiveUse();
    Vars().MainDir = chosen;
  }
  databaseDir_ = chosen;
  CloseAllWindows();
  OpenDatabase(2, 0);
  RestoreWorkspace();
}

void TMainF::miNowaBazaDanychClick() {
  if (ConfirmMsg(
          QStringLiteral("Program utworzy dodatkową pustą bazę danych.\r\n"
                         "Utworzenie nowej bazy danych nie spowoduje usunięcia dotychczasowych danych,\r\n"
                         "do których powrót umożliwia funkcja \"Zmiana bazy danych\".\r\n"
                         "Kontynuować tworzenie nowej bazy danych? "),
          MbYesNo) != IdYes)
    return;
  TfrmNewDBase dialog(this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  const QString folder = NativePath(WithoutTrailingSeparators(dialog.DirectoryEdit->text()));
  if (folder.isEmpty())
    return;
  if (ConfirmMsg(QStringLiteral("Czy na pewno utworzyć nową bazę danych w folderze ") + folder +
                     QStringLiteral(" ?"),
                 MbYesNo) != IdYes)
    return;
  const QString problem = NewDatabaseFolderProblem(folder);
  if (!problem.isEmpty()) {
    ErrorMsg(problem);
    return;
  }
  const QString seed = SeedDirectory();
  if (seed.isEmpty())
    throw Error(QStringLiteral("Brak wzorców nowej bazy danych (katalog seed) obok programu"));
  CreateDatabaseFromCurrent(folder, Vars().MainDir, seed, Vars().ExeName);
  ReenableCondMessage(14, CondStorageProgram);
  QString message;
  CheckDiskFreeSpace(message, folder, true, FreeSpaceMegabytes, 10);
  if (!message.isEmpty())
    ShowCondMessage(14, message, CondStorageProgram, CondWarning);
  if (!DatabaseBroken)
    MarkUserLoggedOff();
  if (exclusive_.Holding())
    ReleaseExclusiveUse();
  UseDatabaseFolder(folder);
  databaseDir_ = Vars().MainDir;
  CloseAllWindows();
  OpenDatabase(2, 0);
  RestoreWorkspace();
}

void TMainF::miZamknijClick() {
  close();
}

void TMainF::miDzwiekiClick() {
  TSoundCfgF dialog(settings(), this);
  dialog.exec();
}

} // namespace dz
