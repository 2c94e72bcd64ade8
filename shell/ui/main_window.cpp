#include "shell/ui/main_window.h"

#include "foundation/cond_messages.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/shared_query.h"
#include "foundation/ui/control_helpers.h"
#include "platform/error.h"
#include "shell/command_line.h"
#include "shell/startup.h"
#include "shell/ui/memory_window.h"
#include "shell/ui/splash_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace dz {

namespace {

QString FolderWithSeparator(const QString &dir) {
  QString d = QDir::toNativeSeparators(dir);
  if (!d.endsWith(QDir::separator()))
    d += QDir::separator();
  return d;
}

} // namespace

TMainF::TMainF(QWidget *parent)
    : QMainWindow(parent), settings_(std::make_unique<Settings>()), query_(std::make_unique<SharedQuery>()) {
  setObjectName(QStringLiteral("MainF"));
  CreateToolbars();
  CreateMenus();
  CreateDatesCommands();
  CreateCalculatorCommand();
  CreateUpdateCommands();
  CreateDefaultLayoutCommands();
  CreateConverterCommands();
  FormCreate();
  CreateAboutBox();
}

TMainF::~TMainF() {
  RemoveListHooks();
  // A run ended without closing the window (a start that failed, an end by request) still
  // releases its logs and settings files.
  if (shown_)
    FormDestroy();
  if (helpInstalled_)
    SetHelpHook({});
  delete frmZestSQL.data();
}

void TMainF::SetNumberFormats() {
  // The program's own formats, whatever the system's locale says.
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
}

void TMainF::FormCreate() {
  ProgramVars &v = Vars();
  SetNumberFormats();

  v.IdentifierMode = 2;
  v.OpenRetryPauseMs = 100;
  v.ProgressEnabled = true;
  v.NameLineLength = 54;
  v.RecipientAccountLength = 42;
  v.OrdererAccountLength = 50;
  v.TabsOnTop = true;
  ResizeEnabled = false;

  v.WorkDir = CreateTempDir();
  v.GeneralSection = QStringLiteral("Ogólne");

  ParseCommandLine();
  InstallListHooks();

  // No database yet: nothing is open and no table is touched here.
  v.FirmDir.clear();
  v.MainDir.clear();
  databaseDir_.clear();
  v.FirmNo = 0;
  ArchiveDir = QDir::homePath();
  PlaceWindow(this, QPoint(0, 0));
  // A strip across the top of the screen, above the background; the toolbar layout sizes it later.
  if (QScreen *s = screen())
    resize(s->availableGeometry().width() * 3 / 4, sizeHint().height());

  const QDate today = QDate::currentDate();
  v.mainCurDate = today;
  v.mainCurMonth = 15;
  v.mainCurYear = today.year();
  v.mainBeginDate = QDate(today.year(), 1, 1);
  v.mainEndDate = QDate(today.year(), 12, 31);
  v.mainSysDate = true;

  DatabaseBroken = false;
  WrongDatabaseFolder = false;
  StartingUp = false;
  FirstIdlePending = true;
  Busy = false;
  StartFailed = false;
  RefreshMemoryStatus();
  PackSkipList = QStringLiteral(";gmn.db;gmn.px;msc.db;msc.ini;msc.px;msc.xg0;msc.xg1;msc.yg0;msc.yg1;msc."
                                "frc;pow.db;pow.px;woj.db;woj.px;"
                                "kod.db;kod.px;kod.ini;kraj.db;kraj.px;kraj.xg0;kraj.yg0;kraj.ini;");
  DictionaryFiles = PackSkipList;
  InstallHelp();
  CreateParamsCommands();
  LayoutFileList =
      QStringLiteral(";1024x768.ini;1024B768.ini;800x600.ini;800B600.ini;800BQ.ini;800xQ.ini;1024BQ."
                     "ini;1024xQ.ini;1024x762.ini;1024B762.ini;800x602.ini;800B602.ini;");
  ArchiveFileName = QDir::toNativeSeparators(
      QDir(QDir::homePath()).filePath(QFileInfo(v.ExeName).completeBaseName() + QStringLiteral(".spx")));
  v.SpxArchivePath = ArchiveFileName.left(80);
  CloseTablesDepth = 0;

  // Ledger and invoicing products keep the address history; this one only when a marker says so.
  AddressHistoryOn = false;
  if (QFileInfo::exists(RootMarkerFile(QStringLiteral("HistoriaAdresow"))))
    AddressHistoryOn = true;
  if (QFileInfo::exists(RootMarkerFile(QStringLiteral("HistoriaAdresow.nie"))))
    AddressHistoryOn = false;

  BdeLanguageOk = true;
  BdeLanguageOk2 = true;
}

void TMainF::ParseCommandLine() {
  ProgramVars &v = Vars();
  NoBdeCheck = NoVersionCheck = NoCreateField = false;
  const CommandLineSwitches s = ParseCommandLineArgs(RunArguments());
  v.CmdLineUser = s.CmdLineUser;
  v.CmdLinePassword =
      s.CmdLinePasswordSource.isEmpty() ? QString() : ReadLogonPassword(s.CmdLinePasswordSource);
  v.DiagnosticsOn = s.DiagnosticsOn;
  v.ServiceMode = s.ServiceMode;
  NoBdeCheck = s.NoBdeCheck;
  NoVersionCheck = s.NoVersionCheck;
  NoCreateField = s.NoCreateField;
  v.CmdLineDatabase = s.CmdLineDatabase;
  v.CmdLineNetDir = s.CmdLineNetDir;

  if (v.ServiceMode && !QFileInfo::exists(RootMarkerFile(QStringLiteral("intromsg.out")))) {
    if (ConfirmMsg(QStringLiteral("Na pewno chcesz uruchomić program w TRYBIE SERWISOWYM?"),
                   MbYesNo | MbDefButton2) != IdYes)
      TerminateApplication();
  }
}

void TMainF::LoadStartupSettings(int mode) {
  ProgramVars &v = Vars();
  if (mode == 0) {
    const StartupIni ini = ResolveStartupIni(
        ProgramDir, v.IniName, ProgramOwnIniPath(), v.CmdLineDatabase,
        [](const QString &file, const QString &def) {
          return IniFile(file).ReadString(QStringLiteral("Katalog główny"), QStringLiteral("Katalog"), def);
        });
    databaseDir_ = ini.databaseDir;
    // Opening the database makes this folder the program's main folder.
    v.MainDir = ini.databaseDir;
    if (ini.deleteIniAfter)
      QFile::remove(ini.iniFile);
    return;
  }
  IniFile ini(DatabaseOwnIniPath());
  const QString section = QStringLiteral("Użytkownik_") + QString::number(v.UserNo);
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const int margin = ScaleToScreen(50);
  // A user without a place of his own gets the default one of the screen.
  const QPoint place = ini.SectionExists(section)
                           ? QPoint(ini.ReadInteger(section, QStringLiteral("Left"), 0),
                                    ini.ReadInteger(section, QStringLiteral("Top"), 0))
                           : GetDefaultPosition(objectName());
  // Measured from the free area's corner: a panel at the screen's top or left pushes it in.
  PlaceWindow(this, screen.topLeft() + QPoint(ClampSavedEdge(place.x() - screen.x(), screen.width(), margin),
                                              ClampSavedEdge(place.y() - screen.y(), screen.height(), margin)));
  ArchiveDir = ini.ReadString(section, QStringLiteral("Katalog archiwum"), ArchiveDir);
  ArchiveFileName = ini.ReadString(section, QStringLiteral("Plik archiwum"), ArchiveFileName);
  v.SpxArchivePath = ArchiveFileName.left(80);
  SelectFirmById(ini.ReadInteger(section, QStringLiteral("FirmaIde"), 0));
}

void TMainF::SaveStartupSettings(int mode) {
  if (DatabaseBroken)
    return;
  ProgramVars &v = Vars();
  if (mode == 0) {
    if (v.CmdLineDatabase.isEmpty() && !databaseDir_.isEmpty()) {
      QDir().mkpath(QFileInfo(ProgramOwnIniPath()).absolutePath());
      IniFile(ProgramOwnIniPath())
          .WriteString(QStringLiteral("Katalog główny"), QStringLiteral("Katalog"), databaseDir_);
    }
    return;
  }
  IniFile ini(DatabaseOwnIniPath());
  const QString section = QStringLiteral("Użytkownik_") + QString::number(v.UserNo);
  ini.Update([&](IniDocument &doc) {
    const QPoint place = WindowPlace(this);
    doc.SetValue(section, QStringLiteral("Left"), QString::number(place.x()));
    doc.SetValue(section, QStringLiteral("Top"), QString::number(place.y()));
    doc.SetValue(section, QStringLiteral("Katalog archiwum"), ArchiveDir);
    doc.SetValue(section, QStringLiteral("Plik archiwum"), ArchiveFileName);
    if (v.FirmNo > 0)
      doc.SetValue(section, QStringLiteral("FirmaIde"), QString::number(v.FirmNo));
  });
}

void TMainF::UpdateCaption() {
  const ProgramVars &v = Vars();
  CaptionState c;
  c.productPrefix = v.ProductPrefix;
  c.programVersion = v.ProgramVersion;
  c.serviceMode = v.ServiceMode;
  c.diagnosticsOn = v.DiagnosticsOn;
  c.showDatabaseFolder =
      settings().ReadProgramBool(QStringLiteral("Zaawansowane"), QStringLiteral("Database"), false);
  c.databaseDir = databaseDir_;
  setWindowTitle(MainWindowCaption(c));
}

int TMainF::ShowCondMessage(int number, const QString &text, int storage, int kind) {
  return CondMessages(settings(), *condWindow_, ProgramOwnIniPath())
      .ShowCondMessage(number, text, storage, kind);
}

void TMainF::ReenableCondMessage(int number, int storage) {
  CondMessages(settings(), *condWindow_, ProgramOwnIniPath()).ReenableCondMessage(number, storage);
}

void TMainF::SetCondMessageWindow(CondMessageWindow *window) {
  condWindow_ = window != nullptr ? window : &condWindowReal_;
}

void TMainF::CheckProgramDiskSpace() {
  QString message;
  CheckDiskFreeSpace(message, ProgramDir, true, FreeSpaceMegabytes, 10);
  // An undeterminable free space only warns; no user is logged on yet, so the program's own ini
  // remembers a silenced warning.
  if (!message.isEmpty())
    ShowCondMessage(14, message, CondStorageProgram, CondWarning);
}

void TMainF::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (shown_)
    return;
  shown_ = true;
  FormShow();
}

void TMainF::FormShow() {
  Busy = true;
  StartingUp = true;
  try {
    ProgramDir = FolderWithSeparator(QCoreApplication::applicationDirPath());
    CheckProgramDiskSpace();
    LoadStartupSettings(0);
    UpdateCaption();
    CheckNetworkFolder(databaseDir_);
    if (!ApplicationTerminating()) {
      OpenDatabase(1, 0);
      if (!DatabaseBroken) {
        CheckBdeConfigFile();
        CheckBdeRegistry();
        if (!BdeLanguageOk || !BdeLanguageOk2) {
          ErrorMsg(QStringLiteral("Wykryto nieprawidłowe ustawienia języka w parametrach bazy danych.\r"
                                  "Program zostanie zamknięty, zamknij również ewentualne inne programy "
                                  "korzystające z bazy danych.\r"
                                  "Po ponownym uruchomieniu ustawienia języka powinny już być prawidłowe."));
          // The next start must not find the user still logged on.
          MarkUserLoggedOff();
          TerminateApplication();
        }
      }
    }
    WarnLargeFonts();
    ResizeEnabled = true;
    // The strip takes its toolbars' width now, not at the first toolbar change later.
    FormResize();
    OfferFirstUpdate();
    SetFieldMasks();
    UpdatePrefiles();
    if (!DatabaseBroken)
      ReadHomeCurrency();
    StartingUp = false;
  } catch (const std::bad_alloc &) {
    Busy = false;
    StartingUp = false;
    if (SplashF)
      SplashF->HideStatus();
    throw;
  } catch (const std::exception &e) {
    const QString text = ExceptionText(e);
    if (ClassifyShowTimeFailure(text) == ShowTimeFailure::PassOn) {
      Busy = false;
      StartingUp = false;
      if (SplashF)
        SplashF->HideStatus();
      throw;
    }
    if (ClassifyShowTimeFailure(text) == ShowTimeFailure::Report)
      ErrorMsg(ShowTimeFailureText(text));
    if (!Vars().MainDir.isEmpty())
      MarkUserLoggedOff();
    TerminateApplication();
    StartFailed = true;
    StartingUp = false;
  }
  Busy = false;
  if (SplashF)
    SplashF->HideStatus();
}

void TMainF::AppIdle() {
  IdleState s;
  s.busy = Busy;
  s.terminating = ApplicationTerminating() || TerminateRequested();
  s.firstIdlePending = FirstIdlePending;
  s.windowActive = isActiveWindow();
  s.windowVisible = isVisible();
  s.logonDialogVisible = LogonDialogVisible();
  s.splashVisible = SplashF != nullptr && SplashF->isVisible();
  s.splashIsBackground = SplashF != nullptr && SplashF->IsBackground;
  const IdleAction action = DecideIdleAction(s);
  if (action == IdleAction::None)
    return;
  Busy = true;
  struct ClearBusy {
    bool &flag;
    ~ClearBusy() { flag = false; }
  } clear{Busy};
  switch (action) {
  case IdleAction::FirstIdle:
    RunFirstIdle();
    break;
  case IdleAction::FocusMainWindow:
    raise();
    activateWindow();
    break;
  case IdleAction::IdleHook:
    IdleHook();
    break;
  case IdleAction::None:
    break;
  }
}

void TMainF::RunFirstIdle() {
  FirstIdlePending = false;
  RegisterReferences();
  if (SplashF)
    SplashF->close();
  ShowBackground();
  raise();
  activateWindow();
  setFocus();
  update();
  RestoreWorkspace();
  if (!DatabaseBroken)
    FirstIdleHook();
  emit FirstIdleCompleted();
}

void TMainF::ShowBackground() {
  if (SplashF == nullptr)
    return;
  SplashF->BecomeBackground(ProgramDir);
  if (miTlo->isChecked()) {
    SplashF->show();
    SplashF->LoadBackground();
  }
  // The main window stays in front of its background.
  raise();
}

void TMainF::RefreshMemoryStatus() {
  MemoryState = ReadMemoryStatus(MemInfoFile);
}

void TMainF::TimerTimer() {
  RefreshMemoryStatus();
  if (frmMemory != nullptr && frmMemory->isVisible())
    frmMemory->ShowMemory();
}

void TMainF::closeEvent(QCloseEvent *event) {
  // The converter works on the closed tables under this window's sole use until it ends.
  if (ConverterWaiting) {
    event->ignore();
    return;
  }
  // Shows a failure of the close (a silent abort shows nothing); the handler's own abort ends
  // nothing here.
  auto report = [this] {
    try {
      HandleCurrentException(this);
    } catch (...) {
    }
  };
  if (!FormClosed) {
    bool canClose = true;
    try {
      canClose = FormCloseQuery();
    } catch (...) {
      report();
      canClose = false;
    }
    if (!canClose) {
      event->ignore();
      return;
    }
    try {
      FormClose();
    } catch (...) {
      // A list window or a table that cannot give up its pending work keeps the program open,
      // and the user stays logged on.
      report();
      try {
        if (users_ != nullptr && Vars().UserNo > 0 && !Vars().MainDir.isEmpty())
          users_->SetUserSessionState(0, Vars().UserNo);
      } catch (const std::exception &) {
      }
      event->ignore();
      return;
    }
  }
  QMainWindow::closeEvent(event);
  if (!event->isAccepted())
    return;
  // A download at work runs its own event loop under this window: it stops, and the program ends
  // even though the download's progress window was the last one shown.
  if (RunningDownloads() > 0) {
    AbortRunningDownloads();
    TerminateApplication();
  }
  // Sole use is given back with the session; other copies may then take it.
  try {
    if (exclusive_.Holding())
      ReleaseExclusiveUse();
  } catch (const std::exception &) {
  }
  FormDestroy();
  // The background window outlives the main window on screen; closing the main window ends the run.
  if (SplashF)
    SplashF->close();
  QCoreApplication::quit();
}

} // namespace dz
