// The main window's environment services: help and manuals, footers of printouts, packing of a
// folder's tables, the checks of the database folder at the opening (network mount, write access),
// the order of the indexes after the opening, the large-fonts advice, the move of dictionary files
// and the shared query and program choices that other windows use.
#include "shell/ui/main_window.h"

#include "data/tdm.h"
#include "foundation/cond_messages.h"
#include "foundation/exception_handler.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/user_log.h"
#include "platform/error.h"
#include "shell/environment.h"
#include "shell/help_manual.h"
#include "shell/startup.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QUrl>

namespace dz {

// Static, so it can be filled before a main window exists. InstallHelp reads it once to enable the
// menu item; filling it later leaves the item as it was set then.
std::function<QWidget *(QWidget *parent)> TMainF::ZestSqlFactory;

void TMainF::InstallHelp() {
  // The hook captures this window, so it must not be called once the window is gone;
  // helpInstalled_ records that it was set.
  SetHelpHook([this](int command, int context) { return CallHelp(command, context); });
  helpInstalled_ = true;
  OpenDocument = [](const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)));
  };
  ConnectItem(miSzybkiStart, [this] { miSzybkiStartClick(); });
  ConnectItem(miInstrukcja, [this] { miInstrukcjaObslugiClick(); });
  ConnectItem(miInstrukcjaDoWydruku, [this] { miInstrukcjaObslugiDrukClick(); });
  for (QAction *item : {miSzybkiStart, miInstrukcja, miInstrukcjaDoWydruku})
    SetItemEnabled(item, true);
  ConnectItem(miZestawieniaSQL, [this] { miZestSQLClick(); });
  SetItemEnabled(miZestawieniaSQL, static_cast<bool>(ZestSqlFactory));
}

// ------------------------------------------------------------------------ help and manuals

bool TMainF::CallHelp(int command, int context) {
  // Looks for the manual in a fixed order: the chm file under MainDir, the database's manual
  // folder, the shipped one, then "help" beside the program. Each path shown returns true, even
  // when only the contents page could be offered.
  const ProgramVars &v = Vars();
  // A manual the program's update brought keeps opening as it always did.
  const QString chm = ManualPath(v.MainDir, v.ExeName, QStringLiteral("chm"));
  if (!v.MainDir.isEmpty() && QFileInfo(QDir::fromNativeSeparators(chm)).isFile()) {
    OpenManualFile(chm, QStringLiteral("instrukcję obsługi"), OpenDocument);
    return true;
  }
  // The database's copy, which every workstation shares; without one the program's own.
  QString folder = v.MainDir.isEmpty() ? QString() : DatabaseManualFolder(v.MainDir);
  // A folder counts only if it holds the contents page. If it does not and no shipped folder is
  // found either, the database's folder name is still kept.
  if (folder.isEmpty() || !QFileInfo(JoinPath(folder, kManualContentsPage)).isFile()) {
    const QString shipped = ShippedManualFolder();
    if (!shipped.isEmpty())
      folder = shipped;
  }
  if (folder.isEmpty())
    folder = JoinPath(QCoreApplication::applicationDirPath(), QStringLiteral("help"));
  HelpPlace place = HelpPlaceFor(ReadHelpContexts(JoinPath(folder, kManualContextTable)), command, context);
  // A context whose page is absent falls back to the contents page. The anchor is emptied with it,
  // as it belonged to the other page, and so no redirect is written below.
  if (!QFileInfo(JoinPath(folder, place.page)).isFile())
    place = HelpPlace{kManualContentsPage, {}};
  const QString page = NativePath(JoinPath(folder, place.page));
  QString via;
  // The redirect needs an anchor, a work folder and an existing page; otherwise via stays empty
  // and the page is opened without it.
  if (!place.anchor.isEmpty() && !v.WorkDir.isEmpty() && QFileInfo(page).isFile()) {
    // The place is reached through a page of the run's work folder that names the whole address.
    const QString redirect = JoinPath(v.WorkDir, QStringLiteral("pomoc.htm"));
    QFile f(redirect);
    // The flush is part of the test because write may only fill the buffer: a full disk can show
    // up just here. After any failure via stays empty, so a half-written redirect is not used.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        f.write(HelpRedirectPage(HelpPlaceUrl(folder, place)).toUtf8()) >= 0 && f.flush())
      via = NativePath(redirect);
  }
  OpenManualFile(page, QStringLiteral("instrukcję obsługi"), OpenDocument, via);
  return true;
}

void TMainF::HelpKey() {
  try {
    // As a key handler it reports exceptions itself instead of letting them pass into the event
    // loop.
    CallHelp(HelpContext, HelpContextNo);
  } catch (...) {
    ReportException(this);
  }
}

void TMainF::miSzybkiStartClick() {
  CallHelp(HelpContext, 20);
}

void TMainF::miInstrukcjaObslugiClick() {
  CallHelp(HelpContext, 10000);
}

void TMainF::miInstrukcjaObslugiDrukClick() {
  // Does not go through CallHelp: the pdf is sought only under MainDir, with no turn to the
  // shipped folder.
  const QString path = ManualPath(Vars().MainDir, Vars().ExeName, QStringLiteral("pdf"));
  OpenManualFile(path, QStringLiteral("instrukcję obsługi do wydrukowania"), OpenDocument);
}

// ------------------------------------------------------------------------ services of other windows

QString TMainF::GetPrintFooter(int kind, const QString &current) const {
  const ProgramVars &v = Vars();
  return PrintFooterText(kind, current, v.ProductPrefix, v.ProgramVersion, MakerWebPage(),
                         QDateTime::currentDateTime());
}

void TMainF::PackTables(const QString &folder, const QString &message) {
  dz::PackTables(folder, message, PackSkipList);
}

void TMainF::PackTable(const QString &folder, const QString &file) {
  // The dz:: prefix is needed: the member hides the free function of the same name and parameters,
  // and without it this call would recurse endlessly.
  dz::PackTable(folder, file);
}

void TMainF::ReloadProgramChoices(bool fromFile) {
  ReadBookkeepingChoice(fromFile);
}

void TMainF::miZestSQLClick() {
  if (!ZestSqlFactory)
    return;
  // Made without a parent on first use and kept for later clicks. The factory may return null; the
  // next click then tries again.
  if (frmZestSQL == nullptr)
    frmZestSQL = ZestSqlFactory(nullptr);
  if (frmZestSQL == nullptr)
    return;
  frmZestSQL->show();
  frmZestSQL->raise();
  frmZestSQL->activateWindow();
}

// ------------------------------------------------------------------------ checks of the start

void TMainF::CheckNetworkFolder(const QString &folder) {
  // A MountTable function, when set, takes the place of reading the system's mount table.
  const QString warning = NetworkFolderWarning(folder, MountTable ? MountTable() : ReadMountTable());
  if (!warning.isEmpty())
    WarningMsg(warning);
}

void TMainF::CheckProgramFolderAccess(const QString &folder) {
  CheckFolderWritable(folder);
}

void TMainF::CheckFolderWritable(const QString &folder) {
  // The test may be repeated, as governed by WriteTestTries and WriteTestPauseMs, before the
  // folder is held to be unwritable.
  if (FolderWritable(folder, WriteTestTries, WriteTestPauseMs))
    return;
  ErrorMsg(FolderAccessMessage(folder));
  TerminateApplication();
  // The failure is passed on through this flag, not by an exception or a result, so callers have
  // to look at StartFailed before they go on.
  StartFailed = true;
}

void TMainF::UseDatabaseFolder(const QString &folder) {
  if (DM != nullptr)
    DM->OpenDatabaseDir(folder);
  else
    Vars().MainDir = NativePath(folder);
}

void TMainF::CheckBdeConfigFile() {
  // Set before the early return, so a check switched off by NoBdeCheck counts as passed.
  BdeLanguageOk = true;
  if (NoBdeCheck)
    return;
  const QString library = SqliteLibraryProblem();
  if (!library.isEmpty())
    ErrorMsg(DamagedLibrariesMessage(library));
  try {
    // Files are reported one by one through the callback while the check runs; only a failure that
    // names a file is logged and clears BdeLanguageOk.
    const IndexOrderResult result =
        CheckIndexOrder(IndexOrderFolders(Vars().MainDir, Vars().FirmDir),
                        [](const QString &file) { WarningMsg(IndexOrderWarning(file)); });
    if (!result.failedFile.isEmpty()) {
      LogErrorMsg(result.failedFile + QStringLiteral(": ") + result.failure);
      BdeLanguageOk = false;
    }
  } catch (const std::exception &e) {
    ErrorMsg(DamagedLibrariesMessage(ExceptionText(e)));
  }
}

void TMainF::CheckBdeRegistry() {
  // Nothing outside the database files holds settings of the order.
  BdeLanguageOk2 = true;
}

// 96 dpi is the normal scale and the value assumed when no screen is known, so neither case warns.
// Rounding lets 96.3 pass as 96, while a screen at 120 dpi brings up the advice.
void TMainF::WarnLargeFonts() {
  int dpi = 96;
  if (ScreenDpi)
    dpi = ScreenDpi();
  else if (QScreen *s = screen())
    dpi = qRound(s->logicalDotsPerInch());
  if (dpi == 96)
    return;
  ShowCondMessage(
      3,
      QStringLiteral("Program ") + UpperCasePL(Vars().ProductPrefix) +
          QStringLiteral(" pracuje najlepiej jeśli w ustawieniach ekranu określono małe czcionki. "
                         "Przy dużych czcionkach niektóre elementy programu mogą wyglądać "
                         "inaczej niż zostały zaprojektowane"),
      CondStorageUser, CondWarning);
}

void TMainF::UpdatePrefiles() {
  // A broken database or one without a folder is left alone, so no dictionary files are moved
  // there.
  if (DatabaseBroken || Vars().MainDir.isEmpty())
    return;
  dz::UpdatePrefiles(Vars().MainDir);
}

} // namespace dz
