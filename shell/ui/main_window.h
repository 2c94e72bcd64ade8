// TMainF: the main-window framework of the program. It holds the window's state flags, reads the
// command line at creation, runs the real start-up when it is first shown (environment checks,
// database folder, opening the database and the checks that follow) and completes the start-up at
// the first idle moment of the application (reference relations, splash into background, previous
// windows). The program's own main window derives from it and is the only class instantiated.
#pragma once

#include "foundation/downloader.h"
#include "foundation/settings.h"
#include "shell/converter_launch.h"
#include "shell/database_root.h"
#include "shell/exclusive_use.h"
#include "shell/logon_users.h"
#include "shell/memory_status.h"
#include "shell/start_data.h"
#include "shell/ui/cond_warn_window.h"
#include "shell/ui/logon_dialog.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class QKeyEvent;
class QContextMenuEvent;
class QResizeEvent;

namespace dz {

class Dataset;
class T_SplashF;
class SharedQuery;

class TMainF : public QMainWindow, public LogonHost {
  Q_OBJECT
public:
  explicit TMainF(QWidget *parent = nullptr);
  ~TMainF() override;

  // Flags of the window's life (see the class comment).
  bool DatabaseBroken = false;
  bool WrongDatabaseFolder = false;
  // The user declined a new database at the start: the program runs without one (as a broken
  // database does), and the caption says how to point it at another folder.
  bool NoDatabase = false;
  bool StartingUp = false;
  bool FirstIdlePending = true;
  bool Busy = false;
  bool ResizeEnabled = false;
  bool StartFailed = false;
  bool NoBdeCheck = false;
  bool NoVersionCheck = false;
  bool NoCreateField = false;
  bool BdeLanguageOk = true;
  bool BdeLanguageOk2 = true;
  int CloseTablesDepth = 0;
  bool AddressHistoryOn = false;
  bool StyleOption = false;
  QString PackSkipList;
  QString LayoutFileList;
  QString ArchiveFileName;
  QString ArchiveDir;
  // The program file's folder with a trailing separator; set at show time.
  QString ProgramDir;
  MemoryStatus MemoryState;

  // The settings accessors every subsystem reads through.
  Settings &settings() { return *settings_; }

  // The application's idle event and its activation event (installed by the program entry).
  void AppIdle();
  void AppActivate() {}

  // Mode 0: the program's own ini (database folder); mode 1: the user's section of the database's
  // own ini (window position, archive folder and file, last firm).
  void LoadStartupSettings(int mode);
  void SaveStartupSettings(int mode);
  void UpdateCaption();

  // Conditional messages (number, text, storage 0 the program's own ini or 1 the user's, kind):
  // the pressed button's result, or the remembered answer of a silenced message.
  int ShowCondMessage(int number, const QString &text, int storage, int kind);
  void ReenableCondMessage(int number, int storage);
  // What shows them (nullptr: the program's window); tests install a scripted one.
  void SetCondMessageWindow(CondMessageWindow *window);

  // Sets the home currency's values of the program-wide variables at the end of the show-time
  // start-up (installed by the program with its currencies module).
  std::function<void()> HomeCurrencyReader;

  // The database folder of this run ("" before it is known).
  const QString &DatabaseDir() const { return databaseDir_; }

  // ---- opening the database and logon
  // The users and the firms and groups the opening works on; the program entry gives them once the
  // data modules exist (nullptr: none, the database cannot be opened).
  void SetStartData(LogonUsers *users, StartData *startData);
  LogonUsers &Users() override;
  StartData &Data();
  // Shows the database-folder dialog; true unless cancelled (the dialog sets the folder).
  bool ChooseDatabaseFolder();
  // First user, logon, choice boxes, and the sole-use check after the logon.
  void StartSession(int logonKind);
  // Mode 0 at start, 1 change of user, 2 a repeated try. A cancel ends in a silent abort.
  void Login(int mode, int logonKind);
  void CheckDatabaseLock(int logonKind) override;
  // Makes the user current: settings files, log, folders of the previous run, group and rights.
  void SetCurrentUser(int userNo) override;
  QString ReadLastUserName() override;
  // Makes a firm number current: export folder, settings section, the firm's folder.
  virtual void SelectFirmById(int firmNo);
  // A firm whose folder has no database gets its default data. A database that is there but
  // cannot be opened (damaged, unreadable, held by another program) is never touched: the user is
  // told why, with the verification and the restore as the way out, the database counts as broken
  // and false is returned. Each firm is told of once per opening of the database.
  bool EnsureFirmFolder(int firmNo);
  // Whether the firm's database was found unopenable at this opening of the database.
  bool FirmDataDamaged(int firmNo) const;
  void OpenCurrentFirm();
  void FillUserCombo();
  void SelectUserInCombo();
  void FillFirmCombo();
  void SelectFirmInCombo();
  // The user combo box the logon dialog follows.
  virtual QComboBox *UserComboBox() { return UserCombo; }
  // The rights of the logged-on user's group into every table.
  void LoadTableRights();
  // The logon dialog while a logon runs.
  T_UserPass *LogonDialog = nullptr;
  // The logged-on user's temporary folder (<database>/TEMP/<user number>).
  QString UserTempDir;
  // Told the folder each time a user becomes current (the preview clears it when it closes).
  std::function<void(const QString &folder)> UserTempDirChanged;

  // ---- sole use of the database
  bool TryExclusiveUse();
  bool RequireExclusiveUse(bool raise = true);
  void ReleaseExclusiveUse();
  // Runs the command under sole use, given back however it ends; a failure to give it back never
  // hides the command's own outcome.
  void RunUnderExclusiveUse(const std::function<void()> &command);
  const QString &ExclusiveUseRefusal() const { return exclusive_.RefusalText(); }
  // The database check of a folder (mode 0 silent, 1 with messages).
  bool CheckDatabaseProgram(const QString &folder, int mode, DatabaseProgram &found);
  // Records this program's name and version in the database's program.ini.
  void StampDatabaseVersion();

  // The splash turned into the background (first idle).
  void ShowBackground();
  void RefreshMemoryStatus();

  QToolBar *tlbMain = nullptr;
  QToolBar *tlbFirms = nullptr;
  QToolBar *tlbUsers = nullptr;
  QToolBar *tlbLogoFirmy = nullptr;
  QToolBar *tlbFirmsUsers = nullptr;
  QComboBox *FirmCombo = nullptr;
  QComboBox *UserCombo = nullptr;
  QComboBox *FirmComboBis = nullptr;
  QComboBox *UserComboBis = nullptr;
  QLabel *LogoImage = nullptr;
  QMenu *ppmTools = nullptr;
  QAction *miTlo = nullptr; // "Tło"
  QLabel *StatusFiller = nullptr;
  QLabel *StatusPeriod = nullptr;
  QLabel *StatusDate = nullptr;
  QTimer *Timer = nullptr;

  // ---- the main menu (built at creation; the program's own window adds its entries)
  QMenu *mnuZbiory = nullptr;         // "&Zbiory"
  QMenu *mnuNarzedzia = nullptr;      // "&Narzędzia"
  QMenu *mnuOdtwarzanie = nullptr;    // "&Odtwarzanie z archiwum"
  QMenu *mnuSerwis = nullptr;         // "&Serwisowanie danych"
  QMenu *mnuKodowanie = nullptr;      // "&Kodowanie danych"
  QMenu *mnuDekodowanie = nullptr;    // "&Dekodowanie danych"
  QMenu *mnuBezDekodowania = nullptr; // "&Odtworzenie zakodowanych danych BEZ DEKODOWANIA"
  QMenu *mnuOkna = nullptr;           // "&Okna"
  QMenu *mnuRaporty = nullptr;        // "Raporty"
  QMenu *mnuUstawienia = nullptr;     // "&Ustawienia"
  QMenu *mnuPomoc = nullptr;          // "Po&moc"
  QAction *miWyborFirmy = nullptr;
  QAction *miUzytkownicy = nullptr;
  QAction *miStaraArchiwizacja = nullptr;
  QAction *miNowaArchiwizacja = nullptr;
  QAction *miNarzedzia = nullptr; // the submenu's own item
  QAction *miNowaBaza = nullptr;
  QAction *BazaDanychMenuItem = nullptr;
  QAction *miOdtwarzanieZArchiwum = nullptr; // the submenu's own item
  QAction *miOdtwarzanie = nullptr;
  QAction *miOdtwarzanieStare = nullptr;
  QAction *miWeryfikacja = nullptr;
  QAction *miGrupyUzytkownikow = nullptr;
  QAction *miKonwersja = nullptr;
  QAction *miKonwersjaDos = nullptr;
  QAction *miSynchronizacja = nullptr;
  QAction *miSerwisowanie = nullptr; // the submenu's own item
  QAction *miWysylanie = nullptr;
  QAction *miPobieranie = nullptr;
  QAction *miKodowanieOgolne = nullptr;
  QAction *miKodowanieFirma = nullptr;
  QAction *miDekodowanieOgolne = nullptr;
  QAction *miDekodowanieFirma = nullptr;
  QAction *miBezDekodowaniaOgolne = nullptr;
  QAction *miBezDekodowaniaFirma = nullptr;
  QAction *miMonitorBazy = nullptr;
  QAction *miMonitorPamieci = nullptr;
  QAction *miAktualizacja = nullptr;
  QAction *miZamknij = nullptr;
  QAction *miOkna = nullptr; // the menus' own items
  QAction *miRaporty = nullptr;
  QAction *miUstawienia = nullptr;
  QAction *miPomoc = nullptr;
  QAction *miZestawieniaSQL = nullptr;
  QAction *miDaty = nullptr;
  QAction *miHaslo = nullptr;
  QAction *miParametry = nullptr;
  QAction *miDomyslneKonfiguracje = nullptr;
  QAction *miZamknijOkna = nullptr;
  QAction *miOProgramie = nullptr;
  QAction *miSzybkiStart = nullptr;
  QAction *miInstrukcjaDoWydruku = nullptr;
  QAction *miStronaWInternecie = nullptr;
  QAction *miInstrukcja = nullptr;

  // A menu item runs its handler; only an item with a handler can ever be enabled, so the items
  // whose windows this program does not have yet stay disabled whatever the rights say.
  void ConnectItem(QAction *item, std::function<void()> handler);
  // Enables an item by a rule, never one without a handler.
  static void SetItemEnabled(QAction *item, bool enabled);
  static bool ItemHasHandler(const QAction *item);

  // ==== Sections of the window's working life, one per source file; add declarations in yours only.
  // ---- workspace: open windows and tables recorded, closed, reopened; shutdown (main_window_workspace.cpp)
  // A table of the central data module open when the outermost close of the tables began, with the
  // "@I" of its current row (0 without one).
  struct TcaatDM {
    QString tableName;
    int id = 0;
  };
  std::vector<TcaatDM> SavedTables;
  // Records the open list windows in the user's settings ("ActiveForms", "ActiveFormsIde",
  // "HasFocus") and closes them and the query windows. A silent abort of a list window is ignored,
  // its other failures pass on.
  void SaveAndCloseListWindows();
  // Reopens what was recorded; a failure marks the database broken with the damage message.
  virtual void RestoreWorkspace();
  // Reopens the recorded list windows (the program's own window knows them).
  virtual void ReopenSavedWindows() {}
  // Closes every table of every data module. Not final: nests through CloseTablesDepth, only the
  // outermost close works and records the central module's open tables for ReopenTables.
  virtual void CloseAllTables(bool final);
  // Pairs a non-final close; the outermost one reopens the recorded tables at their rows.
  void ReopenTables(bool releaseUpgradeTables);
  // The archive reminder at the close; false keeps the window open.
  bool FormCloseQuery();
  // The close in its order: settings, logoff, layout, list windows, tables.
  void FormClose();
  // Logs and user files closed, the reference relations freed (once; also when the run ends
  // without a close).
  void FormDestroy();
  void SaveMainLayout();
  // Closes the print preview when it is on screen: runs ClosePreviewCommand.
  virtual void ClosePreview() {
    if (ClosePreviewCommand)
      ClosePreviewCommand();
  }
  // Filled by the program with its preview window.
  std::function<void()> ClosePreviewCommand;
  // The archiving of the data: runs ArchiveCommand, or says that it is not available.
  virtual void miNowaArchiwizacjaClick();
  // Filled by the maintenance part that archives the data.
  std::function<void()> ArchiveCommand;
  // The close has run (FormClose) and the end of the window's life has run (FormDestroy).
  bool FormClosed = false;
  bool FormDestroyed = false;
  // ---- end workspace

  // ---- toolbars, tools popup, layout, status panels, logo, keys (main_window_toolbars.cpp)
  QToolButton *tlbFirma = nullptr;    // "Firmy" on tlbFirms
  QToolButton *tlbUser = nullptr;     // "Użytkownicy" on tlbUsers
  QToolButton *tlbOwners = nullptr;   // "Właściciel&e" on tlbFirmsUsers (hidden)
  QToolButton *tlbFirmaBis = nullptr; // "Firmy" on tlbFirmsUsers
  QToolButton *tlbUserBis = nullptr;  // "Użytkownicy" on tlbFirmsUsers
  QLabel *AnimatedImage = nullptr;    // the maker's logo on tlbFirms
  QLabel *AnimatedImageBis = nullptr; // the same on tlbFirmsUsers
  QWidget *LogoFirmyPanel = nullptr;  // holds LogoImage, right-aligned
  QAction *miMainButtons = nullptr;   // "Główne przyciski"
  QAction *miLogoFirmy = nullptr;     // "Logo firmy"
  QAction *miUsers = nullptr;         // "Użytkownicy"
  QAction *miFirms = nullptr;         // "Firmy"
  QAction *miFirmsUsers = nullptr;    // "Firmy / Użytkownicy"
  QAction *miRecoverAll = nullptr;    // "Przywróć wszystkie paski"
  // Packs the docked toolbars of each row from the left and fits the window around them and the
  // status bar; runs while ResizeEnabled is set and clears it for its own work.
  virtual void FormResize();
  // The period and date panels as wide as their texts; the filler takes the rest.
  void SetStatusPanelWidths();
  // The current firm's logo, fitted into its box.
  void ShowFirmLogo();
  // The same with the picture given (the stored bytes; empty: none).
  void ShowFirmLogoPicture(const QByteArray &stored);
  // Docks "Użytkownicy", "Firmy" and "Firmy / Użytkownicy" again.
  virtual void DockUserFirmToolbars();
  // A key with Alt: runs the matching button of "Główne okna", else of "Firmy / Użytkownicy".
  // Nothing when the flag is set; true when a button was run.
  virtual bool ToolbarAccelerator(int key, bool flag);
  bool ClickToolbarButtonByKey(QToolBar *bar, int key, bool flag);
  void AnimatedImageClick(QLabel *logo);
  void AnimatedImageDblClick(QLabel *logo);
  // Whether a logo's animation runs.
  bool AnimationRunning(const QLabel *logo) const;
  // The maker's web page (program.ini, section "Ogólne", key "StronaProducenta").
  QString MakerWebPage() const;
  // The toolbars' visibility and places in the user's user<N>.ini (sections "Tool…"); saving is
  // skipped without a database folder, with a broken one or without a user; errors are ignored.
  void SaveToolbarLayout();
  void LoadToolbarLayout();
  // The tools popup's marks from the toolbars' visibility and the background.
  void ppmToolsPopup();
  void miRecoverAllClick() { DefaultToolbars(); }
  // Window keys seen before the focused control's own handling is over (Alt with a letter).
  virtual void FormKeyDown(QKeyEvent *event);
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  // ---- end toolbars

  // ---- menus by rights, firm and user changes (main_window_menus.cpp)
  // A Boolean right of the logged-on user's group (a RIGHTS.DB column: "NA_AR", "GO_FI", "NAD" ...);
  // false without a user, a group, the column or a readable database.
  bool GroupRight(const QString &column);
  // The forced-logout check run before a menu or a choice box reacts: true when an administrator
  // ended this session (the user was told and the application is ending).
  bool CheckForcedLogout();
  // The menus of the database tools and of the system parameters by rights.
  virtual void UpdateRightsMenus();
  virtual void UpdateSettingsMenus();
  // Firm change: from a firm choice box (sender, its chosen name) or, without one, the firm list.
  void miWyborFirmyClick(QObject *sender = nullptr);
  // User change: from a user choice box (sender, its chosen name) or, without one, the menu.
  void UserBoxDblClick(QObject *sender = nullptr);
  // After a firm switch: the firm data of the program's own window.
  void ReopenFirmData();
  // "Zmiana &bazy danych" and "&Nowa baza danych".
  void BazaDanychMenuItemClick();
  void miNowaBazaDanychClick();
  void miZamknijClick();
  // The choice lists of the firms and of the users (number, 0 when cancelled).
  int ChooseFirmFromList(int current);
  int ChooseUserFromList(int current);

public slots:
  // The sound settings dialog, modal.
  void miDzwiekiClick();

protected:
  // The firm's data of the program's own window after a firm switch.
  virtual void FirmChanged() {}

public:
  // ---- end menus

  // ---- environment services (main_window_environment.cpp)
  // The territorial dictionary files that archives leave out (";<name>." items, set at creation).
  QString DictionaryFiles;
  // The help: opens the manual (BIN/<program>.chm) in the desktop's viewer; an outside viewer takes
  // no context, so every command and context opens the manual itself. Raises "Brak pliku …" and the
  // unreadable-file text. Installed as the program's help hook while the window lives.
  bool CallHelp(int command, int context);
  // The window's help context, and F1 in the window (a failure is shown, not raised).
  int HelpContextNo = 0;
  void HelpKey();
  // "Szybki start", "Instrukcja obsługi" and "Instrukcja obsługi do wydrukowania" (BIN/<program>.pdf).
  void miSzybkiStartClick();
  void miInstrukcjaObslugiClick();
  void miInstrukcjaObslugiDrukClick();
  // How a file is handed to the desktop's viewer (QDesktopServices by default; true when it took it).
  std::function<bool(const QString &path)> OpenDocument;
  // Kind 0 the program line of printouts, kind 2 the date and time; other kinds give `current`.
  QString GetPrintFooter(int kind, const QString &current = QString()) const;
  // Packs the database file of a folder (before an archive), with the progress window.
  void PackTables(const QString &folder, const QString &message);
  void PackTable(const QString &folder, const QString &file);
  // The flag list windows read for their status icons.
  void SetStyleOption(bool on) { StyleOption = on; }
  // Re-reads the program-wide menu choices of BIN/program.ini and ticks their items.
  void ReloadProgramChoices(bool fromFile);
  // The main window's shared query (a list window's show closes it; the selection dialog runs its
  // identifier queries through it).
  SharedQuery &Query() { return *query_; }
  // "Zestawienia SQL": the reports part installs the factory of its window; without one the item
  // stays disabled. The window is made once and kept.
  static std::function<QWidget *(QWidget *parent)> ZestSqlFactory;
  QPointer<QWidget> frmZestSQL;
  void miZestSQLClick();
  // The dpi of the main window's screen (tests set their own).
  std::function<int()> ScreenDpi;
  // The text of the system's mount table (tests give fixtures).
  std::function<QString()> MountTable;
  // The opening's check of a database folder: the program must be able to write in its root;
  // otherwise the access message, the end of the program and StartFailed.
  void CheckProgramFolderAccess(const QString &folder);
  void CheckFolderWritable(const QString &folder);
  // The warning about a database folder on a network mount that is unsafe for shared use.
  void CheckNetworkFolder(const QString &folder);
  // Makes a folder the database folder through the central data module (its advice messages and
  // the shell's hooks), or sets it directly when there is none.
  void UseDatabaseFolder(const QString &folder);
  // Attempts of the write test and the pause between them (tests shorten them).
  int WriteTestTries = 10;
  int WriteTestPauseMs = 200;
  // ---- end environment

  // ---- system parameters and the monitors (main_window_params.cpp)
  // "&Parametry systemu": TParamSysF modally, freed after (tests answer it here; empty: modally).
  void miParametrySystemuClick();
  std::function<int(class TParamSysF &dialog)> RunParamSysDialog;
  // The ENTER choice to every open list window.
  void ApplyEnterKey(bool enterMoves);
  // "Monitor bazy danych" and "&Monitor pamięci": made once, kept for the run, shown modelessly.
  void Monitorbazydanych1Click();
  void Informacjesystemowe1Click();
  QPointer<class TfrmTblMon> frmTblMon;
  QPointer<class TfrmMemory> frmMemory;
  // The kernel's memory file the memory monitor reads (tests give a fixture).
  QString MemInfoFile = QStringLiteral("/proc/meminfo");
  void CreateParamsCommands();
  // ---- end system parameters and monitors

  // ---- list windows: the users window, the calculator, the list windows' hooks (main_window_lists.cpp)
  // Makes the users window (installed by the program; without it the users buttons stay disabled).
  std::function<class TLForm *()> UsersWindowFactory;
  // Makes the firms register (installed by the program; without it the firm buttons stay disabled
  // and the firm is chosen from a plain list).
  std::function<class TLForm *()> FirmsWindowFactory;
  // "Firmy" and the logo's double click: the firms register once, modally; then the firm boxes
  // refilled on the current firm.
  void FirmaBoxDblClick();
  // The name of the list window deactivated last; cleared by a mouse move or key over a list window.
  QString LastDeactivatedForm;
  // "Użytkownicy": the users window, modally; then the user boxes refilled.
  void tlbUserClick();
  // Makes the password dialog of the logged-on user (installed by the program; without it
  // "Hasło użytkownika" stays disabled).
  std::function<class QDialog *()> PasswordDialogFactory;
  // "Grupy użytkowników": the groups window, modally; RIGHTS.DB then stands on the group it stood on.
  void miGrupyUzytkownikowClick();
  // "Hasło użytkownika": the password dialog, modally.
  void miHasloClick();
  // Ctrl+F3: the first desktop calculator found, started on its own.
  void RunCalculator();
  // The programs tried by RunCalculator, in order.
  static QStringList CalculatorPrograms();
  // What the list windows ask of this window (lists/list_hooks.h).
  void InstallListHooks();
  void RemoveListHooks();
  // Deletes a window's parameters from user<number>.ini, keeping its layout keys (shell/window_settings.h).
  void ClearWindowSettings(const QString &section, int userNo);
  // ---- end list windows

  // ---- working dates and the status bar (main_window_dates.cpp)
  // The dates dialog, made at its first use and kept for the run.
  class TSetDateF *SetDateF = nullptr;
  // Shows the dates dialog modally (after CheckNotEditing) and returns its result: QDialog::Accepted
  // after OK (the status bar and what follows the working date renewed), 0 after a cancel or when
  // the dialog is on screen already.
  int SelectDates();
  // Raises while a list window of the working period inserts, edits or sets a key.
  void CheckNotEditing();
  // Everything that follows the working date; here the status bar.
  virtual void WorkingDateChanged();
  // The period and date panels from the program-wide values (a code outside 1-15 becomes 15).
  void UpdateStatusBar();
  // The menu item "&Daty" and the key F12 (with any shift state but Alt alone) open the dialog.
  void CreateDatesCommands();
  // ---- end dates

  // Ctrl+F3 on the main window runs RunCalculator.
  void CreateCalculatorCommand();

  // ---- default window layouts (main_window_layouts.cpp)
  // Kind 1 or 2: opens the kind's default-layout file of the current screen in BIN unless open
  // (lists/layout_storage.h chooses it), gives it, frees it. Other kinds: none.
  void OpenDefaultLayouts(int kind);
  IniFile *DefaultLayouts(int kind) const;
  void CloseDefaultLayouts(int kind);
  // What the list windows use of the layouts: the user's files and the default-layout files.
  void InstallLayoutHooks();
  void RemoveLayoutHooks();
  // The query windows' default file of the screen, opened unless open; the query window that read
  // it closes it.
  void OpenDefaultQueryLayouts();
  IniFile *DefaultQueryLayouts() const;
  void CloseDefaultQueryLayouts();
  // One integer of a kind's default file of the screen, through a file object of the call's own
  // (an open list window's handle stays as it is). Without a database: the default, no write.
  int ReadDefaultInteger(int kind, const QString &section, const QString &key, int def);
  void WriteDefaultInteger(int kind, const QString &section, const QString &key, int value);
  // "Left" and "Top" of a section of the kind-1 default file (0 when absent).
  QPoint GetDefaultPosition(const QString &section);
  // Writes them there and tells the user for which screen.
  void SaveDefaultPosition(const QString &section, int left, int top);
  // Deletes a query window's parameters from userQ<number>.ini (shell/window_settings.h).
  void ClearQueryWindowSettings(const QString &section, int userNo);
  // "&Domyślne konfiguracje okien": the dialog, then ApplyDefaultLayouts by its choice.
  void miDomyslneKonfiguracjeOkienClick();
  // Shows the dialog and gives its result (tests answer it here; empty: modally).
  std::function<int(class TfrmDefaults &dialog)> RunDefaultsDialog;
  // The defaults of the screen into the user's files, kind 1, kind 2, then the query windows: the
  // sections copied (layouts) and/or the windows' parameters cleared; the open list windows are
  // closed first and reopened after, also when a step fails (shell/default_layouts.h).
  void ApplyDefaultLayouts(bool layouts, bool parameters);
  void ApplyDefaultLayoutsKind2(bool layouts, bool parameters);
  void ApplyDefaultQueryLayouts(bool layouts, bool parameters);
  // The one-time key conversion of BIN/<name>.ini, and of the kind-1 default files and the current
  // user's user<N>.ini (at the opening and at each change of user).
  void ConvertLayoutFileKeys(const QString &name);
  void ConvertUserLayoutKeys();
  // The menu item and Ctrl+Alt+F12 (the window's position as the screen's default).
  void CreateDefaultLayoutCommands();
  // ---- end default window layouts

  // ---- the about box (main_window_about.cpp)
  // Made with the window, shown modally by "&O programie ...".
  class TAboutF *AboutF = nullptr;
  void CreateAboutBox();
  void miOProgramieClick();
  // ---- end about box
  // ---- program update (main_window_update.cpp)
  // "&Aktualizacja programu": sole use, the update window modally, sole use given back.
  void miAktualizacjaProgramuClick();
  // The once-a-day look for a newer program and manual (the start-up's end).
  void CheckForUpdate();
  // The question of the daily look: true when the user wants the update now.
  bool IsUpdateNewer(const QString &verLine, const QString &helpLine);
  // At the opening of a database folder: a newer signed package in BIN replaces this program,
  // which then ends (false); a package that fails the check is not installed.
  bool CheckBinProgramVersion();
  // At the opening of a database folder: a manual parked as ".ch_" takes the manual's place.
  void InstallHelpFile();
  // The program file the update replaces and its version (empty: the running program's).
  QString UpdateProgramFile;
  QString UpdateProgramVersion;
  // Time limits of the daily look's transfers, in milliseconds.
  int UpdateCheckConnectMs = 5000;
  int UpdateCheckTransferMs = 15000;
  // Shows the update window of the menu command (tests drive it here; empty: modally).
  std::function<void(class TfrmUpdate &window)> RunUpdateWindow;
  void CreateUpdateCommands();
  // The HTTP client of the update command and the daily look: the maker's service only, so no
  // route test on the central bank's page; made on first use.
  HttpDownloader &UpdateDownloader();
  // ---- end program update

  // ---- converter, database verification, service desk (main_window_converter.cpp)
  // Mode 0 the conversion inside the program, 1 the converter program; kind "DOS" or "WINDOWS";
  // the target folder, the unpacked archive's folder ("Ksiega_FK" asks for the ledger) and the
  // archive kind (0 none, 1 general data, 2 firm data) of a restored archive. Sole use is held to
  // the converter's end, which the window waits for without blocking its event loop, taking no
  // command and refusing to close meanwhile.
  void RunConverter(int mode, const QString &kind, const QString &targetDir, const QString &archiveDir,
                    int archiveKind);
  // "Konwersja danych z programów GLIMOR... dla &DOS" and "&Konwersja danych z wcześniejszej wersji".
  void miMigraterDOSClick();
  void miMigraterWINClick();
  // "&Weryfikacja bazy danych": sole use around the verification window; true after its OK.
  bool VerifyDatabase();
  void miWeryfikacjaBazyDanychClick();
  // "&Wysyłanie danych do serwisu" and "&Pobieranie danych z serwisu".
  void Serwisowaniedanych1Click();
  void Pobieraniedanychzserwisu1Click();
  // The converter program (empty: "migrat" beside the running program).
  QString ConverterProgramFile;
  // True while the converter program runs.
  bool ConverterWaiting = false;
  // The slots the data maintenance fills; an item whose slot is empty stays disabled.
  // The conversion pages run modally on the switch string; true when the conversion succeeded.
  std::function<bool(const QString &switches)> MigratWizard;
  // The verification window, made once and shown modally; true when it closed with OK.
  std::function<bool()> VerifyDbWindow;
  // The sending window, modally.
  std::function<void()> SendDataWindow;
  // The receiving window, modally; what it received.
  std::function<ReceivedFiles()> RecvDataWindow;
  // Archive the data of a kind (1 general, 2 firm) over a folder; restore the received archive of a
  // kind (true when restored); decode the received encoded data (true when decoded).
  std::function<void(int kind, const QString &folder)> ArchiveToFileCommand;
  std::function<bool(int kind, const QString &folder, const QString &extension)> RestoreArchiveFileCommand;
  std::function<bool(int kind, const QString &folder)> DecodeArchiveCommand;
  // What a restore slot did: whether anything was restored, the general data among it, and whether
  // they were converted from another version.
  struct RestoreOutcome {
    bool restored = false;
    bool general = false;
    bool converted = false;
  };
  // "Odtwarzanie" (the SPX archive), "Stary format (pliki ZPK i SPK)" and the two restores of
  // encoded archives without decoding. The data maintenance fills them; they run inside
  // RunRestoreFrame.
  std::function<RestoreOutcome()> SpxRestoreWindow;
  std::function<RestoreOutcome()> OldFormatRestore;
  std::function<RestoreOutcome(int kind)> EncodedRestore;
  void miNoweOdtwarzanieClick();
  void miOdtwarzanieClick();
  void Daneoglne3Click();
  void Aktualnafirma3Click();
  // "&Dekodowanie danych": the decoding of an encoded archive the user chooses (true when the
  // decoded data are in place), inside RunRestoreFrame after the decoding warning.
  std::function<bool(int kind)> DecodeArchiveWindow;
  void Daneoglne2Click();
  void Aktualnafirma2Click();
  // The running restore asks for the conversion of ledger data ("/Fk:").
  bool LedgerConversionWanted = false;
  // The version of the data a conversion works on ("Ogólne"/"Wersja" before it, unless the
  // conversion pages tell it); AfterConversion reads it.
  QString ConvertedDataVersion;
  // Fields the archive parts read and set.
  bool CompressArchive = false;
  bool ReplacingGeneralData = false; // the tables are closed to replace the data (templates freed)
  bool ProgramEnding = false;
  // Hooks around a conversion; empty here, the program's own window fills them.
  virtual void LoadTemplates() {}
  virtual void FreeTemplates() {}
  virtual void BeforeConversion() {}
  virtual void ReleaseUpgradeTables();
  virtual void AfterConversion() {}
  // After a restore of the data (the restore commands call it).
  virtual void AfterRestore() {}
  // After general data were converted by the conversion pages.
  virtual void AfterDataConversion();
  // Before the rows of each table are copied; empty in this program.
  virtual void BeforeTableConversion() {}
  // The conversion engine's field rules (shell/conversion_field_rules.h).
  virtual void CopyUpgradeFieldValue(Dataset &newTable, Dataset &oldTable, int oldPos, int newPos);
  virtual void StructureUpgradeHook() {}
  virtual bool DefaultForNewField(Dataset &newTable, Dataset &oldTable, int newPos);
  void CreateConverterCommands();
  // ---- end converter

signals:
  // The first idle work has run (once per window).
  void FirstIdleCompleted();

protected:
  // Virtual operations filled by the parts of the program that own them; here they do nothing.
  virtual void UpdateCheckHook() {}
  virtual void WorkspaceHook() {}
  virtual void RestoreHook() {}
  // Finds the database folder, opens the session, logs on, opens the user's files and the firm.
  // Mode 1 at start, 2 to reopen; logon kind 0 normal, 3 after the common data were replaced.
  virtual void OpenDatabase(int mode, int logonKind);
  // The frame of every restore command: sole use, the windows closed, the general data's templates
  // freed while their files are replaced and made again afterwards, the database reopened after
  // general data (a failure there ends the program), AfterRestore after every restore.
  void RunRestoreFrame(const std::function<RestoreOutcome()> &slot, bool mayReplaceGeneral);
  // The restore of an encoded archive without decoding (1 general data, 2 the current firm).
  void RunEncodedRestore(int kind);
  void RunDecoding(int kind);
  // Hooks of the opening.
  virtual void BeforeSessionOpen() {}
  // A database without firm folders: the common folders completed and the firm template made.
  virtual void CreateInitialFolders();
  virtual void FirmFoldersFound() {}
  // Removes what killed runs left in the database folder (restore working folders, journals of
  // joint restores, archive snapshots and unfinished volumes, orphaned super-journals) unless
  // another run holds sole use of the database.
  void RemoveDeadRunLeftovers();
  virtual void AfterLogin();
  virtual void BeforeDefaultFirm() {}
  virtual void AfterUserFilesOpened() {}
  virtual void AfterUserSettingsHook() {}
  virtual void DatabaseOpenedHook(const QString & /*version*/) {}
  virtual void ReadBookkeepingChoice(bool /*iniOpen*/) {}
  virtual void SaveBookkeepingChoice() {}
  // The working date and period of the logged-on user's settings (section "Daty").
  virtual void LoadDates();
  // Menus and boxes by rights and the database's state; a broken database marks the caption.
  virtual void UpdateMenus(bool broken);
  virtual void ParseCommandLine();
  virtual void RegisterReferences() = 0;
  virtual void IdleHook() {}
  virtual void FirstIdleHook() {}
  virtual void DefaultToolbars();

public:
  // Moves newer dictionaries of BIN into PREFILES (the dictionaries' refresh asks for it first).
  virtual void UpdatePrefiles();
  // Closes every list and query window.
  virtual void CloseAllWindows();

protected:
  // Steps of the show-time start-up and of the first idle that belong to other parts of the shell.
  virtual void CheckBdeConfigFile();
  virtual void CheckBdeRegistry();
  virtual void WarnLargeFonts();
  virtual void OfferFirstUpdate();
  virtual void SetFieldMasks() {}
  virtual void ReadHomeCurrency() {
    if (HomeCurrencyReader)
      HomeCurrencyReader();
  }
  // Whether a logon dialog is on screen (the first idle waits for it).
  virtual bool LogonDialogVisible() const;
  // Marks the user logged off (after a failed start, at the end of the run).
  virtual void MarkUserLoggedOff();

  // The show-time start-up; runs once, when the window is first shown.
  void FormShow();
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  friend class TBazaDanF;
  void FormCreate();
  void SetNumberFormats();
  void CreateToolbars();
  void CreateMenus();
  void CheckProgramDiskSpace();
  void RunFirstIdle();
  void TimerTimer();
  // The folder loop of the opening: the accepted folder's program check, or a raise.
  DatabaseProgram FindDatabaseFolder(int mode);
  // A folder with no database at all: offers to make one there; true when it was made. A "Nie"
  // sets NoDatabase.
  bool OfferNewDatabase(const QString &folder);
  void ChooseFirmAtStart();
  // Deletes a previous run's folder named in the user's settings when it is one of ours.
  void RemovePreviousRunFolder(const QString &section, const QString &current);

  void InstallHelp();
  bool helpInstalled_ = false;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<SharedQuery> query_;
  std::unique_ptr<IniFile> defaultLayouts_[2];
  std::unique_ptr<IniFile> defaultQueryLayouts_;
  ExclusiveUse exclusive_{*settings_};
  LogonUsers *users_ = nullptr;
  StartData *data_ = nullptr;
  QtCondMessageWindow condWindowReal_;
  CondMessageWindow *condWindow_ = &condWindowReal_;
  QString databaseDir_;
  // Firms whose database could not be opened, told of at this opening of the database.
  std::vector<int> damagedFirms_;
  bool shown_ = false;
  std::unique_ptr<HttpDownloader> updateDownloader_;
  // "&Aktualizacja programu" is off while a download runs; its state before goes back after.
  std::unique_ptr<DownloadWatch> downloadWatch_;
  bool updateItemWasEnabled_ = false;
};

} // namespace dz
