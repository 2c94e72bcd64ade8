// The main window's program update: the menu command with its window, the first-start offer and
// the once-a-day look at the end of the start-up, and at every opening of a database folder the
// newer signed package that another workstation left in BIN, and the manual parked there.
#include "shell/ui/main_window.h"

#include "foundation/downloader.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/system_helpers.h"
#include "foundation/update_package.h"
#include "foundation/user_log.h"
#include "foundation/version.h"
#include "platform/error.h"
#include "shell/environment.h"
#include "shell/help_manual.h"
#include "shell/program_update.h"
#include "shell/startup.h"
#include "shell/ui/splash_window.h"
#include "shell/ui/update_windows.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace dz {

namespace {

// Each route to a download from the service ends in miAktualizacjaProgramuClick: the menu item
// calls it directly, OfferFirstUpdate after a yes, and CheckForUpdate once the two small files it
// fetches lead to a yes in IsUpdateNewer. The daily check and the update window share one
// downloader owned by the main window. CheckBinProgramVersion stands apart: it takes the package
// from the database folder and tells its caller whether opening may go on. Both ways measure
// against the same program file and version, so an override of either reaches them alike.
const QString kFtp = QStringLiteral("FTP");

QString ProgramFileOf(const TMainF &w) {
  return w.UpdateProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : w.UpdateProgramFile;
}

// The version is taken from the override first, then from the program file itself, and from
// ProgramFileVersion() only when that file yields none.
QString ProgramVersionOf(const TMainF &w) {
  if (!w.UpdateProgramVersion.isEmpty())
    return w.UpdateProgramVersion;
  const QString v = GetFileVersion(ProgramFileOf(w));
  return v.isEmpty() ? ProgramFileVersion() : v;
}

} // namespace

void TMainF::CreateUpdateCommands() {
  ConnectItem(miAktualizacja, [this] { miAktualizacjaProgramuClick(); });
  downloadWatch_ = std::make_unique<DownloadWatch>([this](bool running) {
    if (running) {
      // The state from before the download is kept, so an item that was already disabled does not
      // come back enabled when the download ends.
      updateItemWasEnabled_ = miAktualizacja->isEnabled();
      miAktualizacja->setEnabled(false);
    } else {
      miAktualizacja->setEnabled(updateItemWasEnabled_);
    }
  });
}

// Built on first use and kept by the window, so the returned reference stays good after the call
// and later calls get the same object.
HttpDownloader &TMainF::UpdateDownloader() {
  if (!updateDownloader_)
    updateDownloader_ = std::make_unique<HttpDownloader>(HttpDownloader::SystemRouteMarkerFile(), false);
  return *updateDownloader_;
}

void TMainF::miAktualizacjaProgramuClick() {
  // Reached through a shortcut while a download runs: that one ends first.
  if (RunningDownloads() > 0)
    return;
  // Both requirements are tested before any window is closed, so a refusal here leaves the user's
  // work as it was.
  try {
    RequireInternet();
    RequireExclusiveUse();
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return;
  }
  try {
    // A list window that refuses to close makes this throw Abort, and then the update window is
    // never built.
    CloseAllWindows();
    TfrmUpdate window(UpdateDownloader(), this);
    window.ProgramFile = ProgramFileOf(*this);
    window.ProgramVersion = ProgramVersionOf(*this);
    // Failures of the help are caught inside the callback, so they are reported without unwinding
    // the update window that called it.
    window.OnHelp = [] {
      try {
        dz::CallHelp(HelpContext, 20300);
      } catch (const std::exception &e) {
        ErrorMsg(ExceptionText(e));
      }
    };
    window.EndProgram = [this] {
      MarkUserLoggedOff();
      TerminateApplication();
    };
    if (RunUpdateWindow)
      RunUpdateWindow(window);
    else
      window.exec();
  } catch (const std::exception &e) {
    LogErrorMsg(ExceptionText(e));
    ErrorMsg(QStringLiteral("Błąd aktualizacji programu."));
  }
  // Reached after a finished update and after a caught failure alike, so the exclusive use
  // obtained above is given up on both paths. A failure to release it is not reported.
  try {
    ReleaseExclusiveUse();
  } catch (const std::exception &) {
  }
}

void TMainF::OfferFirstUpdate() {
  // Without the maker's service address there is nothing to offer or to look at.
  try {
    if (ServiceServerAddress(settings()).isEmpty())
      return;
  } catch (const Error &) {
    CheckForUpdate(); // tells that the address is wrong, once a day
    return;
  }
  // The default is false, so settings without this entry count as a later start and get the daily
  // check.
  if (!settings().ReadProgramBool(QStringLiteral("Ogólne"), QStringLiteral("FirstStart"), false)) {
    CheckForUpdate();
    return;
  }
  // Cleared before the question is asked, so neither a refusal nor a failed download brings the
  // offer back at the next start.
  settings().WriteProgramBool(QStringLiteral("Ogólne"), QStringLiteral("FirstStart"), false);
  ShowStartupStatus(QString());
  // A yes to the first question skips the second. A no leads to the longer explanation, and only a
  // second no ends the offer.
  if (ConfirmMsg(QStringLiteral("Jeśli jesteś podłączony do internetu, powinieneś pobrać teraz najnowszą "
                                "aktualizację programu.\r\rAktualizować teraz program?"),
                 MbYesNo) != IdYes &&
      ConfirmMsg(
          QStringLiteral("Zrezygnowałeś z pobrania najnowszej aktualizacji programu. Oznacza to, że "
                         "program na którym pracujesz może być niezgodny z aktualnymi przepisami lub może "
                         "zawierać ewentualne usterki wykryte już i poprawione w najnowszej "
                         "aktualizacji.\r\rJeśli nie jesteś podłączony do internetu lub nie chcesz pobierać "
                         "teraz najnowszej aktualizacji, możesz zrobić to później wybierając z menu "
                         "Zbiory-Narzędzia-Aktualizacja programu.\r\n\r\nAktualizować teraz program?"),
          MbYesNo) != IdYes)
    return;
  // Busy stays set, so the idle handler waits while the update runs.
  const bool busy = Busy;
  Busy = true;
  if (IsInternetConnected())
    miAktualizacjaProgramuClick();
  else
    ErrorMsg(QStringLiteral("Nie jesteś podłączony do internetu"));
  // The earlier value is restored rather than false, so a caller that had already set Busy keeps
  // it.
  Busy = busy;
}

void TMainF::CheckForUpdate() {
  const QDate today = QDate::currentDate();
  // Yesterday stands in for a missing date, so a user with no recorded check does not look like
  // one checked today. The connection is tested only when the look is due, and being offline
  // records no date, which leaves a later start the same day free to try.
  if (!DailyLookDue(settings().ReadUserBool(kFtp, QStringLiteral("NewVersion"), 1, true),
                    settings().ReadUserDate(kFtp, QStringLiteral("NewVersionChecked"), 1, today.addDays(-1)),
                    today) ||
      !IsInternetConnected())
    return;
  QString server;
  try {
    server = ServiceServerAddress(settings());
  } catch (const Error &e) {
    InfoMsg(QStringLiteral("Nie można sprawdzić aktualizacji.\r\n(") + e.text() + QStringLiteral(")"));
    return;
  }
  // Without the maker's service address there is nothing to look at.
  if (server.isEmpty())
    return;
  // Written before the download, so a failed attempt also counts as today's look.
  settings().WriteUserDate(kFtp, QStringLiteral("NewVersionChecked"), 1, today);
  UpdateCheckHook();
  if (SplashF != nullptr && SplashF->isVisible() && !SplashF->IsBackground)
    SplashF->ShowStatus(QStringLiteral("Sprawdzanie aktualizacji programu"));
  const QString work = Vars().WorkDir;
  const QString ver = JoinPath(work, QStringLiteral("ver.txt"));
  const QString help = JoinPath(work, QStringLiteral("help.txt"));
  const bool special = Vars().DiagnosticsOn || Vars().ServiceMode;
  try {
    HttpDownloader &d = UpdateDownloader();
    // The first file that fails raises and skips the comparison, so a fresh ver.txt is not judged
    // together with a help.txt left from an earlier day.
    for (const QString &file : {ver, help})
      d.GetFileOrRaise(
          UpdateFileUrl(server, Vars().ExeName, Vars().ProgramVersion, special, QFileInfo(file).fileName()),
          file, UpdateCheckConnectMs, UpdateCheckTransferMs);
  } catch (const std::exception &e) {
    const QString text = ExceptionText(e);
    if (text.contains(QLatin1String("Operation aborted")) || dynamic_cast<const dz::Abort *>(&e) != nullptr)
      InfoMsg(QStringLiteral("Nie można sprawdzić aktualizacji."));
    else
      InfoMsg(QStringLiteral("Nie można sprawdzić aktualizacji.\r\n(") + text + QStringLiteral(")"));
    return;
  }
  if (IsUpdateNewer(LastLineOfFile(ver), LastLineOfFile(help)))
    miAktualizacjaProgramuClick();
}

// True means that the user agreed to update, not merely that something newer exists; a declined
// offer returns false as well.
bool TMainF::IsUpdateNewer(const QString &verLine, const QString &helpLine) {
  const QString file = ProgramFileOf(*this);
  const UpdateNews news =
      CompareWithService(verLine, helpLine, ProgramVersionOf(*this), QFileInfo(file).lastModified(),
                         ManualTime(ManualPath(Vars().MainDir, Vars().ExeName, QStringLiteral("chm"))));
  if (news.invalid) {
    // A page of a portal in place of the version file says nothing about updates.
    InfoMsg(QStringLiteral("Nie można sprawdzić aktualizacji."));
    return false;
  }
  if (news.question.isEmpty())
    return false;
  if (ConfirmMsg(news.question, MbYesNo) == IdYes)
    return true;
  InfoMsg(QStringLiteral("Aktualizację można pobrać w każdej chwili z menu Zbiory-Narzędzia-Aktualizacja "
                         "programu, bądź ze strony ") +
          MakerWebPage() + QStringLiteral("."));
  return false;
}

// False is returned only after the package was installed and the program told to end. A refused
// package, a postponed installation or an error returns true, and work continues in the present
// version.
bool TMainF::CheckBinProgramVersion() {
  const ProgramVars &v = Vars();
  if (NoVersionCheck || v.MainDir.isEmpty())
    return true;
  const QString file = ProgramFileOf(*this);
  const QString programDir = QFileInfo(file).absolutePath();
  // A program running from the database folder itself skips the BIN check. Both paths are cleaned
  // and upper-cased first, so "C:/Dane/x/.." and "c:/dane" both become "C:/DANE" and match.
  if (UpperCasePL(QDir::cleanPath(v.MainDir)) == UpperCasePL(QDir::cleanPath(programDir)))
    return true;
  const QString bin = JoinPath(v.MainDir, QStringLiteral("BIN"));
  const BinPackage found =
      CheckBinPackage(bin, v.WorkDir, ProgramBaseName(v.ExeName), ProgramVersionOf(*this));
  if (found.kind == BinPackage::Refused) {
    const QString text = QStringLiteral("Pakiet aktualizacji programu w folderze ") +
                         QDir::toNativeSeparators(bin) +
                         QStringLiteral(" nie zostanie zainstalowany.\r") + found.reason;
    LogErrorMsg(text);
    WarningMsg(text);
    return true;
  }
  if (found.kind != BinPackage::Newer)
    return true;
  try {
    HourglassCursor hourglass;
    // The installation reads the work copy reported by the check, not the file in the shared BIN
    // folder.
    if (!InstallProgramPackage(found.workCopy, programDir)) {
      InfoMsg(UpdateWaitsInBinText(bin));
      return true;
    }
  } catch (const std::exception &e) {
    ErrorMsg(QStringLiteral("Błąd aktualizacji programu.\r") + ExceptionText(e));
    return true;
  }
  InfoMsg(QStringLiteral("Wykryto nową wersję programu w folderze ") +
          QDir::toNativeSeparators(bin) + QStringLiteral(".") + QStringLiteral("\r\r") +
          QStringLiteral("Program zostanie teraz zamknięty i zastąpiony przez nową wersję.") +
          QStringLiteral("\r\n") + QStringLiteral("Uruchom go potem ponownie."));
  TerminateApplication();
  QCoreApplication::processEvents();
  return false;
}

void TMainF::InstallHelpFile() {
  if (Vars().MainDir.isEmpty())
    return;
  // Stands outside the try below, so an exception from the swap reaches the caller, while a failed
  // copy into BIN is only logged.
  SwapParkedManual(ManualPath(Vars().MainDir, Vars().ExeName, QStringLiteral("chm")));
  // The program's own manual goes into BIN whenever the program's copy is newer; a BIN this user
  // may not write keeps the copy it has, and help falls back on the program's own.
  try {
    CopyShippedManual(ShippedManualFolder(), ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN")),
                      QFileInfo(Vars().ExeName).completeBaseName() + QStringLiteral(".pdf"));
  } catch (const std::exception &e) {
    LogErrorMsg(ExceptionText(e));
  }
}

} // namespace dz
