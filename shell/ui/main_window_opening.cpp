// The main window's opening of the database and logon: the database folder (and a new database
// for a fresh start), the session, the logon with or without the dialog, the current user with his
// files and rights, the current firm, and sole use of the database.
#include "shell/ui/main_window.h"

#include "data/seed_set.h"
#include "foundation/cond_messages.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/print_shades.h"
#include "foundation/progvars.h"
#include "foundation/user_log.h"
#include "maintenance/dead_run_leftovers.h"
#include "platform/error.h"
#include "platform/held_file.h"
#include "platform/private_files.h"
#include "shell/startup.h"
#include "shell/ui/database_folder_dialog.h"
#include "shell/ui/firm_boxes.h"
#include "shell/ui/program_entry.h"
#include "shell/ui/splash_window.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace dz {

namespace {

// Takes the program from a folder name to a working session. OpenDatabase runs the steps:
// FindDatabaseFolder settles the folder, StartSession logs a user on, AfterLogin chooses and opens
// the firm, and the menus follow. The steps share ProgramVars and the flags DatabaseBroken,
// NoDatabase and WrongDatabaseFolder, which decide how much of the window stays usable.
// OpenDatabase passes Abort on as a stop without a message, while damaged data are reported and
// the program goes on with its database tools. SetStartData has to come first, because Users and
// Data throw without it.
const QString kBrokenAdvice = QStringLiteral("\r\n\r\nZweryfikuj bazę danych poleceniem:\r\n"
                                             "ZBIORY-NARZĘDZIA-WERYFIKACJA BAZY DANYCH");
// Serves both as the heading of a message and as a sign: OpenDatabase looks for this text in a
// caught error to tell damage from other failures.
const QString kDamageMark = QStringLiteral("BŁĄD W BAZIE DANYCH: \r\n\r\n");

// Whether path lies strictly below root.
bool LiesBelow(const QString &path, const QString &root) {
  if (path.isEmpty() || root.isEmpty())
    return false;
  // Both paths are made absolute and cleaned, so that "." and ".." parts cannot mislead the
  // comparison of text.
  const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const QString r = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
  // The added slash keeps a sibling out: /tmp/dz2 begins with /tmp/dz but not with /tmp/dz/. The
  // root itself fails as well, so it can never count as its own content.
  return p.startsWith(r + QLatin1Char('/')) && p.size() > r.size() + 1;
}

} // namespace

// Only the pointers are stored; the objects must live as long as this window uses them.
void TMainF::SetStartData(LogonUsers *users, StartData *startData) {
  users_ = users;
  data_ = startData;
}

LogonUsers &TMainF::Users() {
  // Throws instead of returning null, so callers need no test. Methods that may run before the
  // data exist, such as FillUserCombo, test the pointer themselves.
  if (users_ == nullptr)
    throw Error(QStringLiteral("Brak modułu danych użytkowników"));
  return *users_;
}

StartData &TMainF::Data() {
  if (data_ == nullptr)
    throw Error(QStringLiteral("Brak modułu danych firm"));
  return *data_;
}

bool TMainF::LogonDialogVisible() const {
  return LogonDialog != nullptr && LogonDialog->isVisible();
}

void TMainF::MarkUserLoggedOff() {
  // Without a logged-on user or a database folder there is no session to mark, so this may be
  // called on any way out. State 1 is the counterpart of the 0 that Login sets.
  if (users_ != nullptr && Vars().UserNo > 0 && !Vars().MainDir.isEmpty())
    users_->SetUserSessionState(1, Vars().UserNo);
}

// True only when a database has been created. False has two meanings, told apart by NoDatabase,
// which is set only when the user declines; FindDatabaseFolder relies on that.
bool TMainF::OfferNewDatabase(const QString &folder) {
  if (folder.isEmpty() || !HoldsNoDatabaseYet(folder))
    return false;
  if (ConfirmMsg(QStringLiteral("W folderze ") + NativePath(folder) +
                     QStringLiteral(" nie ma jeszcze bazy danych programu.\r\n"
                                    "Utworzyć w nim nową bazę danych?"),
                 MbYesNo) != IdYes) {
    NoDatabase = true;
    return false;
  }
  const QString seed = SeedDirectory();
  if (seed.isEmpty())
    throw Error(QStringLiteral("Brak wzorców nowej bazy danych (katalog seed) obok programu"));
  if (SplashF)
    SplashF->ShowStatus(QStringLiteral("Tworzenie nowej bazy danych"));
  CreateNewDatabase(folder, seed);
  return true;
}

// Returns with databaseDir_ and MainDir settled, or with DatabaseBroken set, or throws. Mode 1 may
// explain a bad folder and offer a new database; other modes only check the folder. A folder not
// accepted leads to the folder dialog.
DatabaseProgram TMainF::FindDatabaseFolder(int mode) {
  ProgramVars &v = Vars();
  DatabaseProgram found;
  int counter = 0;
  int m = mode;
  for (;;) {
    bool accepted = false;
    if (m == 1) {
      // A folder that cannot hold a database is named with the reason before anything is offered;
      // the folder dialog follows.
      if (const QString problem = DatabaseFolderProblem(databaseDir_); !problem.isEmpty()) {
        ErrorMsg(problem);
      } else if (!databaseDir_.isEmpty() && CheckDbFolder(databaseDir_, false, found)) {
        accepted = true;
      } else if (OfferNewDatabase(databaseDir_)) {
        // A new database is checked like any other, so that found is filled from it.
        accepted = CheckDbFolder(databaseDir_, true, found);
      } else if (NoDatabase) {
        // Declined: nothing is wrong with the folder, there is just no database yet.
        DatabaseBroken = true;
        // Leaves before MainDir is stored; the caller sees DatabaseBroken and skips the session.
        return found;
      } else {
        // The program does not lie in a database's BIN here, so the fallback is the folder itself.
        const QString fallback = databaseDir_;
        if (!CheckDbFolder(fallback, true, found)) {
          DatabaseBroken = true;
          return found;
        }
        accepted = true;
      }
    } else {
      accepted = CheckDbFolder(databaseDir_, false, found);
    }
    if (accepted) {
      // Reached only for an accepted folder. A failure noted in StartFailed stops the start, and
      // nothing more is stored.
      CheckProgramFolderAccess(databaseDir_);
      if (StartFailed)
        throw Abort();
      // The folder dialog made its folder the database folder itself.
      if (m == 1)
        UseDatabaseFolder(databaseDir_);
      break;
    }
    // The count rises before each dialog, so the user gets three: the first folder and three
    // chosen ones are checked, and the fourth refusal ends here.
    if (counter == 3)
      throw Error(QStringLiteral("Nieokreślony katalog bazy danych"));
    ++counter;
    // Later rounds only check the chosen folder; the explanation and the offer of a new database
    // belong to the first round.
    m = 2;
    if (!ChooseDatabaseFolder())
      throw Error(QStringLiteral("Nieokreślony katalog bazy danych"));
    // The dialog leaves its choice in MainDir, so the working copy is taken from there.
    databaseDir_ = v.MainDir;
  }
  // Both variables end with the same native spelling.
  v.MainDir = NativePath(databaseDir_);
  databaseDir_ = v.MainDir;
  // Every opening reads the stored book-keeping choice of the folder it accepted.
  ReadBookkeepingChoice(true);
  return found;
}

// Runs at the start and again after a change of folder (mode 2). The flags and the list of damaged
// firms are reset first, since an earlier failed opening may have left them set. On damage it
// returns normally with DatabaseBroken set; other errors are thrown on.
void TMainF::OpenDatabase(int mode, int logonKind) {
  ProgramVars &v = Vars();
  bool completed = false;
  DatabaseBroken = false;
  NoDatabase = false;
  damagedFirms_.clear();
  try {
    const DatabaseProgram found = FindDatabaseFolder(mode);
    if (!DatabaseBroken) {
      QString message;
      // Little free space only brings a warning; the opening goes on.
      CheckDiskFreeSpace(message, databaseDir_, true, FreeSpaceMegabytes, 10);
      if (!message.isEmpty())
        ShowCondMessage(14, message, CondStorageProgram, CondWarning);

      // Tables, logs and user files still belong to the previous database or user, so they are
      // closed before the new session opens its own.
      if (data_ != nullptr)
        data_->CloseAllTables();
      CloseUserLog();
      CloseDiagLog();
      settings().CloseUserFiles();

      if (!v.MainDir.isEmpty()) {
        BeforeSessionOpen();
        if (!HasFirmFolders(v.MainDir))
          CreateInitialFolders();
        else
          FirmFoldersFound();
        RemoveDeadRunLeftovers();
      }
      StartSession(logonKind);
      LoadStartupSettings(1);
      // After a change of folder the firm number means nothing in the new database. It is cleared
      // after the startup settings are loaded, so that a number from them goes too, and AfterLogin
      // then chooses afresh.
      if (mode == 2)
        SelectFirmById(0);
      AfterLogin();
      // The current firm's data could not be opened: the program goes on without them, with the
      // database tools for the way out.
      if (v.FirmNo > 0 && FirmDataDamaged(v.FirmNo))
        DatabaseBroken = true;
      if (v.UserNo > 0)
        ConvertUserLayoutKeys();
      if (v.UserNo > 0 && settings().UserIni() == nullptr)
        settings().OpenUserFiles(v.UserNo);
      AfterUserFilesOpened();
      WorkspaceHook();
      DatabaseOpenedHook(found.version);
      // Not enough by itself: a damaged current firm sets DatabaseBroken and still gets here,
      // which is why the end of the method tests both.
      completed = true;
    }
  } catch (const Abort &) {
    // Caught ahead of the general handler, which would show this deliberate stop as an error.
    throw;
  } catch (const std::exception &e) {
    const QString text = ExceptionText(e);
    const bool damage = IsDatabaseDamageError(text);
    // Only damage, or a text that already bears the damage heading, is handled here; any other
    // error goes to the caller. The menus are set before the throw because the end of the method
    // is then not reached.
    if (!damage && !text.contains(kDamageMark)) {
      if (DatabaseBroken)
        UpdateMenus(true);
      throw;
    }
    QString shown;
    // Tested first because a missing password is no damage, and the advice to verify the database
    // would mislead.
    if (text.contains(QLatin1String("Password required"))) {
      shown = QStringLiteral("Baza danych jest zabezpieczona hasłem");
    } else if (damage) {
      shown = kDamageMark + text + kBrokenAdvice;
    } else if (text.contains(QStringLiteral("Nieprawidłowy katalog bazy danych"))) {
      shown = text;
      // Stays set until an opening completes; UpdateMenus uses it to close the ordinary commands
      // and keep the folder change reachable.
      WrongDatabaseFolder = true;
    } else {
      shown = text + kBrokenAdvice;
    }
    ErrorMsg(shown);
    DatabaseBroken = true;
  }
  if (DatabaseBroken)
    UpdateMenus(true);
  if (completed && !DatabaseBroken) {
    WrongDatabaseFolder = false;
    UpdateMenus(false);
    LoadDates();
    // Waits for a complete opening, when FirmDir is known to be that of the opened firm.
    if (!v.FirmDir.isEmpty())
      for (const QString &f : ListMask(JoinPath(v.FirmDir, QStringLiteral("*.FRC"))))
        QFile::remove(f);
  }
}

bool TMainF::ChooseDatabaseFolder() {
  TBazaDanF dialog(*this, this);
  return dialog.exec() == QDialog::Accepted;
}

void TMainF::CreateInitialFolders() {
  dz::CreateInitialFolders(Vars().MainDir, SeedDirectory());
}

void TMainF::CheckDatabaseLock(int logonKind) {
  exclusive_.CheckDatabaseLock(logonKind);
}

QString TMainF::ReadLastUserName() {
  // The key begins with the serial number of the system volume, so computers sharing one settings
  // file each remember their own last user: serial 1234 gives "1234_LastUserName".
  return settings().ReadProgramString(
      Vars().GeneralSection, QString::number(GetSystemVolumeSerial()) + QStringLiteral("_LastUserName"),
      QString());
}

void TMainF::StartSession(int logonKind) {
  DatabaseBroken = false;
  LogonUsers &users = Users();
  // Makes sure that Login has a user to offer, also in a new database.
  users.EnsureFirstUser();
  // Kind 3 wipes the session marks before the logon, so that the mark of this logon survives.
  if (logonKind == 3)
    users.ClearAllUserSessions();
  Login(0, logonKind);
  FillUserCombo();
  SelectUserInCombo();
  // Sole use may have been taken while the logon dialog was open.
  if (logonKind != 3)
    CheckDatabaseLock(logonKind);
}

// Returns only with a user logged on; every refusal ends in Abort. Mode 0 first tries to do
// without the dialog: for a single user without a password, or for a user named on the command
// line.
void TMainF::Login(int mode, int logonKind) {
  ProgramVars &v = Vars();
  LogonUsers &users = Users();
  CheckDatabaseLock(logonKind);
  auto *dialog = new TUserPass(*this, this);
  LogonDialog = dialog;
  // A destructor does this work so that it also happens on the early returns and on Abort:
  // LogonDialog never keeps pointing at a deleted dialog.
  struct Cleanup {
    TMainF *w;
    ~Cleanup() {
      delete w->LogonDialog;
      w->LogonDialog = nullptr;
      if (SplashF && SplashF->isVisible())
        SplashF->update();
      w->raise();
      w->SelectUserInCombo();
    }
  } cleanup{this};

  if (mode == 0) {
    if (users.UserCount() == 1) {
      const int only = users.FirstUser();
      if (!users.HasPassword(only)) {
        if (users.InUse(only))
          users.ReleaseStaleLogon(only);
        SetCurrentUser(only);
        users.SetUserSessionState(0, only);
        return;
      }
    } else if (!v.CmdLineUser.isEmpty()) {
      // Stored names are searched in capitals, so the command line may use any case. A wrong name
      // or password gives no message here; the ordinary dialog simply follows.
      const int n = users.FindUser(UpperCasePL(v.CmdLineUser));
      if (n > 0 && users.CheckPassword(n, v.CmdLinePassword) == LogonPassword::Match) {
        if (users.InUse(n))
          users.ReleaseStaleLogon(n);
        SetCurrentUser(n);
        users.SetUserSessionState(0, n);
        try {
          users.LoggedOnWithPassword(n, v.CmdLinePassword);
        } catch (const std::exception &) {
          // The logon stands; the older form is replaced at a later logon.
        }
        return;
      }
    }
  }

  int attempts = 0;
  int m = mode;
  int result = QDialog::Rejected;
  for (;;) {
    result = dialog->Execute(m, UserComboBox(), logonKind);
    if (result == T_UserPass::Retry) {
      // Three answers of Retry count as a refusal. After the first one mode 0 becomes 2, so with
      // mode 0 the dialog runs as 0, 2, 2 before the loop gives up.
      ++attempts;
      if (m == 0)
        m = 2;
      if (attempts >= 3)
        result = QDialog::Rejected;
    }
    if (result == QDialog::Accepted || result == QDialog::Rejected)
      break;
  }
  // Nothing is set here after an accepted dialog, unlike in the two quiet ways above, which call
  // SetCurrentUser themselves.
  if (result == QDialog::Accepted)
    return;
  // In these cases the caller deals with the refusal. Otherwise the program cannot go on without a
  // user: it is told to end, and Abort keeps the calling code from continuing in the meantime.
  if (mode == 1 || mode == 2 || StartingUp)
    throw Abort();
  ErrorMsg(QStringLiteral("Nieokreślony użytkownik"));
  TerminateApplication();
  throw Abort();
}

void TMainF::RemovePreviousRunFolder(const QString &section, const QString &current) {
  IniFile *ini = settings().UserIni();
  // The name of the last folder lives in the user's file, so this does nothing until that file is
  // open.
  if (ini == nullptr)
    return;
  const QString last = ini->ReadString(section, QStringLiteral("Name"), QString());
  // Only a folder of our own temporary root is deleted, never a path a settings file names elsewhere.
  const QString root = QFileInfo(current).absolutePath();
  // With current /tmp/dz/17 the root is /tmp/dz: a recorded /tmp/dz/12 is deleted, while
  // /tmp/dz/17 itself or /home/x is left alone.
  if (!last.isEmpty() && !SamePath(last, current) && LiesBelow(last, root) && QFileInfo(last).isDir()) {
    // Clearing up is done as far as possible; a folder that resists must not stop the logon.
    try {
      DeleteDirTree(last, root);
      QDir().rmdir(last);
    } catch (const std::exception &) {
    }
  }
  // Written after the old name has been used, so that the next logon finds this run's folder.
  if (!current.isEmpty())
    ini->WriteString(section, QStringLiteral("Name"), current);
}

// Switches everything that depends on the user: files, logs, sounds, rights, menus and his
// temporary folder. With userNo 0 or less the user stays as he is, and only the rights and what
// follows from them are refreshed.
void TMainF::SetCurrentUser(int userNo) {
  ProgramVars &v = Vars();
  LogonUsers &users = Users();
  if (userNo > 0) {
    // The work folder passes to the next user of this run. Were its name left in the previous
    // user's file, his next logon elsewhere could delete it as a leftover.
    if (IniFile *previous = settings().UserIni()) {
      try {
        previous->WriteString(QStringLiteral("LastTempDir"), QStringLiteral("Name"), QString());
      } catch (const Error &) {
      }
    }
    // Logs and files are closed while the old user number is still set, and opened again only
    // after the new one is in place.
    CloseUserLog();
    CloseDiagLog();
    settings().CloseUserFiles();
    SetCurrentUserNo(userNo);
    v.UserName = users.UserName(userNo);
    v.UserCrm = users.UserCrm(userNo);
    // The keys are converted between the closing and the opening, so the settings are first read
    // in their new form.
    ConvertUserLayoutKeys();
    settings().OpenUserFiles(userNo);
    OpenUserLog();
    OpenDiagLog();
    // Needs the user's file opened above.
    RemovePreviousRunFolder(QStringLiteral("LastTempDir"), v.WorkDir);
    RemovePreviousRunFolder(QStringLiteral("LastPrivateDir"), EnginePrivateDir());
    // Made after the removal of old folders, so the work folder exists from here on.
    if (!v.WorkDir.isEmpty())
      QDir().mkpath(v.WorkDir);
    LoadHtmlPalette(settings());
    v.SoundOnError = settings().ReadUserBool(QStringLiteral("Dźwięki"), QStringLiteral("Error"), 1, false);
    v.SoundOnWarning =
        settings().ReadUserBool(QStringLiteral("Dźwięki"), QStringLiteral("Warning"), 1, false);
    v.SoundOnInfo =
        settings().ReadUserBool(QStringLiteral("Dźwięki"), QStringLiteral("Information"), 1, false);
    v.SoundOnConfirm =
        settings().ReadUserBool(QStringLiteral("Dźwięki"), QStringLiteral("Confirmation"), 1, false);
    // A user who has never chosen gets the background if the splash window is showing at this
    // moment.
    const bool background = settings().ReadUserBool(QStringLiteral("PMainF"), QStringLiteral("Tlo"), 1,
                                                    SplashF != nullptr && SplashF->isVisible());
    miTlo->setChecked(background);
    AfterUserSettingsHook();
  }
  // The group of the user who logs on (not of the first row) decides his closing-date lag.
  const UserGroupInfo group = Data().GroupOf(v.UserNo);
  v.CloseDateLag = group.closeDateLag;
  v.UserIsAdmin = group.isAdmin;
  // Has to precede the menu updates, which ask for the rights.
  LoadTableRights();
  if (!DatabaseBroken)
    UpdateMenus(false);
  if (!v.MainDir.isEmpty() && v.UserNo > 0) {
    // Each user has his own folder below TEMP, so user 5 gets TEMP/5; with no user or no database
    // folder the old value stays.
    UserTempDir =
        NativePath(JoinPath(ResolvePathNoCase(v.MainDir, QStringLiteral("TEMP")), QString::number(v.UserNo)));
    QDir().mkpath(UserTempDir);
    if (UserTempDirChanged)
      UserTempDirChanged(UserTempDir);
  }
  UpdateSettingsMenus();
  UpdateRightsMenus();
  LoadToolbarLayout();
}

void TMainF::LoadTableRights() {
  Data().LoadTableRights();
}

// Makes the number current together with its export folder and settings section. Firm 3 gets
// EXPORT/3 and the section "Firma_3"; 0 means no firm and leaves the export folder unchanged.
void TMainF::SelectFirmById(int firmNo) {
  ProgramVars &v = Vars();
  v.FirmNo = firmNo;
  if (firmNo > 0) {
    const QString exportDir =
        JoinPath(ResolvePathNoCase(v.MainDir, QStringLiteral("EXPORT")), QString::number(firmNo));
    // If the private folder cannot be made, exports go to the database folder.
    v.ExportDir = MakePrivateFolder(exportDir) ? NativePath(exportDir) : v.MainDir;
  }
  settings().SetFirmSection(QStringLiteral("Firma_") + QString::number(firmNo));
  // The answer is not needed here: damage is noted in damagedFirms_, which OpenDatabase asks
  // later.
  EnsureFirmFolder(firmNo);
}

// False means only that the firm's data cannot be opened. True also covers no firm, no data module
// and a firm without a folder, where there is nothing to check.
bool TMainF::EnsureFirmFolder(int firmNo) {
  if (firmNo <= 0 || data_ == nullptr)
    return true;
  // One opening can select the same firm more than once; the list keeps its damage from being
  // reported each time.
  if (std::find(damagedFirms_.begin(), damagedFirms_.end(), firmNo) != damagedFirms_.end())
    return false;
  const QString name = data_->FirmName(firmNo);
  if (data_->FirmFolder(firmNo).isEmpty())
    return true;
  bool hasData = false;
  try {
    hasData = data_->FirmHasData(firmNo);
  } catch (const Abort &) {
    throw;
  } catch (const std::exception &e) {
    // Only a folder without a database gets the default data: a file that cannot be opened
    // stays as it is for the verification or the restore.
    damagedFirms_.push_back(firmNo);
    ErrorMsg(kDamageMark + QStringLiteral("Nie można otworzyć danych firmy ") + UpperCasePL(name) +
             QStringLiteral(".\r\n") + ExceptionText(e) +
             QStringLiteral("\r\n\r\nDane firmy nie zostały zmienione. Aby kontynuować pracę z tą firmą, "
                            "należy odtworzyć dane z ostatniej archiwizacji (Menu-Narzędzia-Odtwarzanie) lub "
                            "wykonać weryfikację bazy danych (Menu-Narzędzia-Weryfikacja bazy danych)."));
    return false;
  }
  // Reached only when the check itself succeeded, so default data never go over a file that merely
  // failed to open.
  if (!hasData) {
    WarningMsg(QStringLiteral("Brak danych firmy ") + UpperCasePL(name) +
               QStringLiteral("! Zostaną utworzone dane domyślne."));
    data_->PrepareFirmFolder(firmNo);
  }
  return true;
}

bool TMainF::FirmDataDamaged(int firmNo) const {
  // The answer holds for the current opening, because OpenDatabase empties the list at its start.
  return std::find(damagedFirms_.begin(), damagedFirms_.end(), firmNo) != damagedFirms_.end();
}

void TMainF::RemoveDeadRunLeftovers() {
  const QString dir = Vars().MainDir;
  const DeadRunLeftovers found = FindDeadRunLeftovers(dir);
  if (found.empty())
    return;
  // Every run that makes these holds sole use while it works: when this run can take its lock,
  // each one found was left by a run that has ended, and none is made while the lock is held.
  if (exclusive_.Holding())
    return;
  // Holds the lock until the method returns, so the clearing is covered; if another run has the
  // lock, everything stays for a later opening.
  HeldFile soleUse;
  if (!soleUse.OpenAppend(ExclusiveUseLockPath(dir)))
    return;
  ClearDeadRunLeftovers(dir, found);
}

// Loops until the current number belongs to an existing firm or the user gives up, in which case
// the number is left for OpenCurrentFirm to judge.
void TMainF::ChooseFirmAtStart() {
  ProgramVars &v = Vars();
  StartData &sd = Data();
  auto known = [&](int no) {
    for (const auto &f : sd.Firms())
      if (f.first == no)
        return true;
    return false;
  };
  while (v.FirmNo == 0 || !known(v.FirmNo)) {
    const auto firms = sd.Firms();
    // With a single firm there is nothing to ask: it is selected and the loop condition confirms
    // it. With none the number becomes 0, and the break prevents an endless loop.
    if (firms.size() < 2) {
      SelectFirmById(firms.empty() ? 0 : firms.front().first);
      if (firms.empty())
        break;
      continue;
    }
    if (ConfirmMsg(QStringLiteral("Nieokreślona firma.\r\nWybrać firmę i kontynuować?"), MbYesNo) != IdYes)
      break;
    const int chosen = ChooseFirmFromList(v.FirmNo);
    // A list closed without a choice changes nothing, so the question comes again.
    if (chosen > 0)
      SelectFirmById(chosen);
  }
}

void TMainF::OpenCurrentFirm() {
  ProgramVars &v = Vars();
  // No firm chosen means that the program ends, whereas a firm without a folder is only dropped
  // and the session goes on.
  if (v.FirmNo == 0) {
    TerminateApplication();
    return;
  }
  StartData &sd = Data();
  const QString folder = sd.FirmFolder(v.FirmNo);
  if (folder.isEmpty()) {
    v.FirmNo = 0;
    return;
  }
  v.FirmDir = NativePath(JoinPath(v.MainDir, folder));
  v.FirmName = sd.FirmName(v.FirmNo);
  ShowFirmLogo();
  SelectFirmInCombo();
  // Comes last, when the name and folder are known, and checks the firm's data.
  SelectFirmById(v.FirmNo);
}

void TMainF::AfterLogin() {
  ProgramVars &v = Vars();
  StartData &sd = Data();
  // A database without firms gets a default one, selected at once, so ChooseFirmAtStart finds it
  // and asks nothing.
  if (sd.Firms().empty()) {
    BeforeDefaultFirm();
    SelectFirmById(sd.InsertDefaultFirm());
    tlbLogoFirmy->hide();
  }
  ChooseFirmAtStart();
  OpenCurrentFirm();
  SaveStartupSettings(0);
  // OpenCurrentFirm selected the firm in boxes not yet filled with this database's names, so the
  // selection is repeated after the filling.
  FillFirmCombo();
  SelectFirmInCombo();
  (void)v;
}

void TMainF::FillUserCombo() {
  QStringList names = users_ != nullptr ? users_->UserNames() : QStringList();
  names.sort(Qt::CaseInsensitive);
  for (QComboBox *box : {UserCombo, UserComboBis}) {
    // Signals are held back so that refilling does not look like a choice to whoever listens to
    // the box.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(names);
  }
}

void TMainF::SelectUserInCombo() {
  for (QComboBox *box : {UserCombo, UserComboBis}) {
    const QSignalBlocker block(box);
    // findText answers -1 for a name not in the list, which leaves the box without a selection.
    box->setCurrentIndex(box->findText(Vars().UserName, Qt::MatchExactly));
  }
}

void TMainF::FillFirmCombo() {
  QStringList names;
  // Without a data module the list stays empty and the boxes are cleared. Firms keep the order of
  // the data, while users are sorted.
  if (data_ != nullptr)
    for (const auto &f : data_->Firms())
      names << f.second;
  for (QComboBox *box : {FirmCombo, FirmComboBis}) {
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(names);
  }
}

void TMainF::SelectFirmInCombo() {
  for (QComboBox *box : {FirmCombo, FirmComboBis}) {
    const QSignalBlocker block(box);
    box->setCurrentIndex(box->findText(Vars().FirmName, Qt::MatchExactly));
  }
}

bool TMainF::TryExclusiveUse() {
  return exclusive_.TryExclusiveUse(Users(), Vars().UserNo, Vars().ConnectionId, DatabaseBroken);
}

bool TMainF::RequireExclusiveUse(bool raise) {
  return exclusive_.RequireExclusiveUse(Users(), Vars().UserNo, Vars().ConnectionId, DatabaseBroken, raise);
}

void TMainF::ReleaseExclusiveUse() {
  exclusive_.ReleaseExclusiveUse();
}

bool TMainF::CheckDatabaseProgram(const QString &folder, int mode, DatabaseProgram &found) {
  const bool ok = dz::CheckDatabaseProgram(folder, mode, found);
  // The choice is read again even when the check fails, so it matches the folder last looked at.
  ReadBookkeepingChoice(true);
  return ok;
}

void TMainF::StampDatabaseVersion() {
  dz::StampDatabaseVersion(Vars().MainDir);
  SaveBookkeepingChoice();
}

void RefreshFirmBoxes(TMainF &window) {
  if (window.DatabaseBroken)
    return;
  StartData *data = nullptr;
  try {
    data = &window.Data();
  } catch (const Error &) {
    return; // no database: no firms to show
  }
  window.FillFirmCombo();
  ProgramVars &v = Vars();
  if (v.FirmNo > 0) {
    const QString name = data->FirmName(v.FirmNo);
    // The name is renewed before the selection, which searches by it: after a renaming the old
    // text would no longer be found. An empty answer keeps the old name.
    if (!name.isEmpty())
      v.FirmName = name;
  }
  window.SelectFirmInCombo();
}

void RefreshFirmBoxesLater(TMainF &window) {
  const char *const pending = "dzFirmBoxesPending";
  // Several requests before the event loop turns lead to one refresh; the mark is kept as a
  // property of the window.
  if (window.property(pending).toBool())
    return;
  window.setProperty(pending, true);
  // The window is the timer's context object, so the call is dropped if the window is destroyed
  // first.
  QTimer::singleShot(0, &window, [w = &window, pending] {
    // Cleared before the refresh, so that a request made during it is queued anew and an error
    // cannot leave the mark set.
    w->setProperty(pending, false);
    try {
      RefreshFirmBoxes(*w);
    } catch (const std::exception &) {
      // The boxes keep what they showed; the next change or the next opening of a box tries again.
    }
  });
}

} // namespace dz
