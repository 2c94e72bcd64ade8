// The main window's commands that work on the data under sole use and hand them to other programs
// or to the data maintenance: the converter program for the data of the DOS programs, the
// conversion pages for data of an earlier version, the verification of the database and the data
// exchange with the service desk. The windows they show belong to the data maintenance, which
// fills the slots; here are the frames around them: sole use, the windows and tables closed, the
// reopening, and sole use given back in every case.
#include "shell/ui/main_window.h"

#include "data/tdm.h"
#include "foundation/exception_handler.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/system_helpers.h"
#include "foundation/user_log.h"
#include "platform/error.h"
#include "shell/conversion_field_rules.h"
#include "shell/startup.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <unistd.h>

namespace dz {

namespace {

// Gives back sole use; a failure to clear the mark must not hide the command's own outcome.
void ReleaseQuietly(TMainF &w) {
  try {
    w.ReleaseExclusiveUse();
  } catch (const std::exception &) {
  }
}

const QString kGeneralSection = QStringLiteral("Ogólne");

// Swallows the user's input to every window while the converter runs. The windows stay as they
// are (disabling and enabling them again would lose the menus' own enabled states).
class InputBlocker : public QObject {
protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      return true;
    default:
      return QObject::eventFilter(watched, event);
    }
  }
};

} // namespace

void TMainF::CreateConverterCommands() {
  ConnectItem(miKonwersjaDos, [this] { miMigraterDOSClick(); });
  ConnectItem(miKonwersja, [this] { miMigraterWINClick(); });
  ConnectItem(miWeryfikacja, [this] { miWeryfikacjaBazyDanychClick(); });
  ConnectItem(miWysylanie, [this] { Serwisowaniedanych1Click(); });
  ConnectItem(miPobieranie, [this] { Pobieraniedanychzserwisu1Click(); });
}

void TMainF::RunConverter(int mode, const QString &kind, const QString &targetDir, const QString &archiveDir,
                          int archiveKind) {
  const ProgramVars &v = Vars();
  RequireExclusiveUse();
  ConverterSwitches s;
  s.mainDir = QDir::toNativeSeparators(v.MainDir);
  s.firmDir = QDir::toNativeSeparators(v.FirmDir);
  s.version = v.ProgramVersion;
  s.prefix = v.ProductPrefix;
  s.sourceKind = kind;
  s.archiveKind = archiveKind;
  s.targetDir = targetDir;
  s.archiveDir = archiveDir;
  try {
    if (archiveDir == QLatin1String("Ksiega_FK")) {
      s.ledger = true;
      s.archiveDir.clear();
    }
    s.ledgerRequested = LedgerConversionWanted;
    CloseAllWindows();
    ReplacingGeneralData = true;
    try {
      CloseAllTables(true);
    } catch (...) {
      ReplacingGeneralData = false;
      throw;
    }
    ReplacingGeneralData = false;
  } catch (...) {
    ReleaseQuietly(*this);
    throw;
  }

  auto finish = [this] {
    try {
      LoadTemplates();
    } catch (...) {
      ReleaseQuietly(*this);
      throw;
    }
    ReleaseQuietly(*this);
  };
  try {
    if (mode == 0) {
      if (!MigratWizard)
        throw Error(QStringLiteral("Konwersja danych z wcześniejszej wersji jest niedostępna."));
      ConvertedDataVersion = settings().ReadProgramString(kGeneralSection, QStringLiteral("Wersja"),
                                                          QStringLiteral("wersja nieznana"));
      BeforeConversion();
      const bool converted = MigratWizard(ConverterSwitchString(s));
      if (converted && archiveKind == 0) {
        ReleaseUpgradeTables();
        InfoMsg(QStringLiteral("Konwersja danych zakończona."));
        OpenDatabase(2, 0);
        AfterConversion();
      } else if (!converted && archiveKind != 0) {
        throw Error(QStringLiteral("Niewykonana konwersja danych"));
      }
    } else {
      const QString program = ConverterProgramFile.isEmpty()
                                  ? ConverterProgramPath(QCoreApplication::applicationDirPath())
                                  : QDir::toNativeSeparators(ConverterProgramFile);
      if (!QFileInfo::exists(program))
        throw Error(QStringLiteral("Brak zbioru ") + program);
      QProcess converter;
      converter.setProgram(program);
      converter.setArguments(ConverterArguments(s));
      converter.setWorkingDirectory(QFileInfo(program).absolutePath());
      converter.setProcessChannelMode(QProcess::ForwardedChannels);
      converter.start();
      if (!converter.waitForStarted()) {
        // The reason the system gave for a program it would not start; a file it took but could
        // not run counts as not executable.
        const int code = ::access(QFile::encodeName(program).constData(), X_OK) != 0 ? errno : ENOEXEC;
        ErrorMsg(QStringLiteral("Błąd wykonania \"%1\". Kod: %2").arg(program).arg(code));
      } else {
        // The converter rewrites the tables: sole use stays with this window until it ends, and the
        // window takes no command meanwhile.
        QEventLoop wait;
        connect(&converter, &QProcess::finished, &wait, &QEventLoop::quit);
        ConverterWaiting = true;
        const bool busy = Busy;
        Busy = true;
        {
          HourglassCursor hourglass;
          InputBlocker blocker;
          qApp->installEventFilter(&blocker);
          if (converter.state() != QProcess::NotRunning)
            wait.exec();
          // An application ending meanwhile leaves the loop early: the converter is never cut off
          // in the middle of its work.
          if (converter.state() != QProcess::NotRunning)
            converter.waitForFinished(-1);
          qApp->removeEventFilter(&blocker);
        }
        Busy = busy;
        ConverterWaiting = false;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TMainF::miMigraterDOSClick() {
  RunConverter(1, QStringLiteral("DOS"), QString(), QString(), 0);
}

void TMainF::miMigraterWINClick() {
  if (!MigratWizard) {
    ErrorMsg(QStringLiteral("Konwersja danych z wcześniejszej wersji jest niedostępna."));
    return;
  }
  RequireExclusiveUse();
  LedgerConversionWanted = false;
  try {
    RunConverter(0, QStringLiteral("WINDOWS"), QString(), QString(), 0);
  } catch (const std::exception &e) {
    // The tables were closed finally and the data may be half converted: the program cannot go on.
    const QString text = ExceptionText(e);
    QString message = QStringLiteral("Błąd konwersji danych");
    if (!text.contains(QLatin1String("Operation aborted")))
      message += QStringLiteral(" (") + text + QStringLiteral(")");
    ErrorMsg(message + QStringLiteral(".\r\nProgram zostanie zamknięty."));
    try {
      if (!Vars().MainDir.isEmpty())
        MarkUserLoggedOff();
    } catch (const std::exception &) {
    }
    ReleaseQuietly(*this);
    StartFailed = true;
    TerminateApplication();
    return;
  }
  ReleaseQuietly(*this);
}

void TMainF::RunUnderExclusiveUse(const std::function<void()> &command) {
  RequireExclusiveUse();
  try {
    command();
  } catch (...) {
    ReleaseQuietly(*this);
    throw;
  }
  ReleaseQuietly(*this);
}

bool TMainF::VerifyDatabase() {
  if (!VerifyDbWindow)
    throw Error(QStringLiteral("Weryfikacja bazy danych jest niedostępna."));
  bool ok = false;
  RunUnderExclusiveUse([&] { ok = VerifyDbWindow(); });
  return ok;
}

void TMainF::miWeryfikacjaBazyDanychClick() {
  if (VerifyDatabase() && DatabaseBroken)
    OpenDatabase(2, 0);
}

void TMainF::Serwisowaniedanych1Click() {
  if (!SendDataWindow)
    throw Error(QStringLiteral("Wysyłanie danych do serwisu jest niedostępne."));
  RequireInternet();
  RequireExclusiveUse();
  try {
    CloseAllWindows();
    SendDataWindow();
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    LogErrorMsg(ExceptionText(e));
    ErrorMsg(QStringLiteral("Bład wysłania danych do serwisu"));
  }
  ReleaseQuietly(*this);
}

void TMainF::Pobieraniedanychzserwisu1Click() {
  if (!RecvDataWindow)
    throw Error(QStringLiteral("Pobieranie danych z serwisu jest niedostępne."));
  RequireInternet();
  RequireExclusiveUse();
  try {
    CloseAllWindows();
    const ReceivedFiles files = RecvDataWindow();
    const QString bin = JoinPath(Vars().MainDir, QStringLiteral("BIN"));
    auto missing = [] { return Error(QStringLiteral("Odtwarzanie danych jest niedostępne.")); };
    for (ReceptionStep step : ReceptionPlan(files)) {
      switch (step) {
      case ReceptionStep::ArchiveFirm:
      case ReceptionStep::ArchiveGeneral:
        if (!ArchiveToFileCommand)
          throw missing();
        if (step == ReceptionStep::ArchiveFirm)
          ArchiveToFileCommand(2, Vars().FirmDir);
        else
          ArchiveToFileCommand(1, bin);
        break;
      case ReceptionStep::RestoreFirm:
        if (!RestoreArchiveFileCommand)
          throw missing();
        if (RestoreArchiveFileCommand(2, Vars().FirmDir, QStringLiteral(".zpk")))
          AfterRestore();
        break;
      case ReceptionStep::RestoreGeneral: {
        if (!RestoreArchiveFileCommand)
          throw missing();
        // The templates go before their files are replaced and come back from the files in place.
        bool restored = false;
        ReplacingGeneralData = true;
        try {
          restored = RestoreArchiveFileCommand(1, bin, QStringLiteral(".zpk"));
        } catch (...) {
          ReplacingGeneralData = false;
          LoadTemplates();
          throw;
        }
        ReplacingGeneralData = false;
        LoadTemplates();
        if (restored) {
          OpenDatabase(2, 3);
          AfterRestore();
        }
        break;
      }
      case ReceptionStep::DecodeFirm:
        if (!DecodeArchiveCommand)
          throw missing();
        DecodeArchiveCommand(2, Vars().FirmDir);
        break;
      case ReceptionStep::DecodeGeneral: {
        if (!DecodeArchiveCommand)
          throw missing();
        // Decoding replaces the general data's files as a restore does: the templates go and come back.
        bool decoded = false;
        ReplacingGeneralData = true;
        try {
          decoded = DecodeArchiveCommand(1, bin);
        } catch (...) {
          ReplacingGeneralData = false;
          LoadTemplates();
          throw;
        }
        ReplacingGeneralData = false;
        LoadTemplates();
        if (decoded)
          OpenDatabase(2, 3);
        break;
      }
      }
    }
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    LogErrorMsg(ExceptionText(e));
    ErrorMsg(QStringLiteral("Bład pobrania danych z serwisu"));
  }
  ReleaseQuietly(*this);
}

void TMainF::RunRestoreFrame(const std::function<RestoreOutcome()> &slot, bool mayReplaceGeneral) {
  if (!slot) {
    ErrorMsg(QStringLiteral("Odtwarzanie danych jest niedostępne."));
    return;
  }
  RequireExclusiveUse();
  RestoreOutcome outcome;
  try {
    CloseAllWindows();
    // Raised before any table closes, so the templates go before their files are replaced.
    ReplacingGeneralData = mayReplaceGeneral;
    outcome = slot();
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    ErrorMsg(QStringLiteral("Błąd. Odtwarzanie nie zakończyło się pomyślnie.\r\n") + ExceptionText(e));
  }
  ReplacingGeneralData = false;
  try {
    // From the files now in place, whatever the outcome.
    LoadTemplates();
  } catch (const std::exception &e) {
    LogErrorMsg(ExceptionText(e));
  }
  ReleaseQuietly(*this);
  if (!outcome.restored)
    return;
  if (outcome.general) {
    try {
      ReleaseUpgradeTables();
      OpenDatabase(2, 3);
      if (outcome.converted)
        AfterDataConversion();
    } catch (const std::exception &e) {
      const QString text = ExceptionText(e);
      QString message = QStringLiteral("Błąd");
      if (!text.contains(QLatin1String("Operation aborted")))
        message += QStringLiteral(" (") + text + QStringLiteral(")");
      ErrorMsg(message + QStringLiteral(".\r\nProgram zostanie zamknięty."));
      try {
        if (!Vars().MainDir.isEmpty())
          MarkUserLoggedOff();
      } catch (const std::exception &) {
      }
      ProgramEnding = true;
      StartFailed = true;
      TerminateApplication();
      return;
    }
  }
  AfterRestore();
}

void TMainF::miNoweOdtwarzanieClick() {
  RunRestoreFrame(SpxRestoreWindow, true);
}

void TMainF::miOdtwarzanieClick() {
  RunRestoreFrame(OldFormatRestore, true);
}

void TMainF::Daneoglne3Click() {
  RunEncodedRestore(1);
}

void TMainF::Aktualnafirma3Click() {
  RunEncodedRestore(2);
}

void TMainF::RunEncodedRestore(int kind) {
  if (!EncodedRestore) {
    ErrorMsg(QStringLiteral("Odtwarzanie danych jest niedostępne."));
    return;
  }
  if (ConfirmMsg(QStringLiteral("Zakodowane archiwum jest pozbawione niektórych danych. Odtworzenie takiego "
                                "archiwum BEZ DEKODOWANIA jest równoznaczne z BEZPOWROTNĄ UTRATĄ AKTUALNYCH "
                                "DANYCH. Kontynuować?"),
                 MbYesNo | MbDefButton2) != IdYes)
    return;
  RunRestoreFrame([this, kind] { return EncodedRestore(kind); }, kind == 1);
}

void TMainF::Daneoglne2Click() {
  RunDecoding(1);
}

void TMainF::Aktualnafirma2Click() {
  RunDecoding(2);
}

void TMainF::RunDecoding(int kind) {
  if (!DecodeArchiveWindow) {
    ErrorMsg(QStringLiteral("Dekodowanie danych jest niedostępne."));
    return;
  }
  if (ConfirmMsg(QStringLiteral("Zdekodowanie danych jest możliwe tylko w powiązaniu z pełnymi danymi. Jeśli "
                                "aktualnie w programie nie ma pełnych danych lub zostały one zmienione od "
                                "czasu zakodowania danych, zdekodowanie może się nie udać. Kontynuować?"),
                 MbYesNo | MbDefButton2) != IdYes)
    return;
  RunRestoreFrame(
      [this, kind] {
        RestoreOutcome outcome;
        outcome.restored = DecodeArchiveWindow(kind);
        outcome.general = kind == 1;
        return outcome;
      },
      kind == 1);
}

void TMainF::ReleaseUpgradeTables() {
  if (DM != nullptr)
    DM->ReleaseUpgradeTables();
}

void TMainF::AfterDataConversion() {
  try {
    settings().WriteUserBool(QStringLiteral("Veririv"), QStringLiteral("ShowPrintConfigMessage"), 1, false);
  } catch (const std::exception &) {
  }
  ReloadProgramChoices(false);
  DefaultToolbars();
}

void TMainF::CopyUpgradeFieldValue(Dataset &newTable, Dataset &oldTable, int oldPos, int newPos) {
  dz::CopyUpgradeFieldValue(newTable, oldTable, oldPos, newPos);
}

bool TMainF::DefaultForNewField(Dataset &newTable, Dataset &oldTable, int newPos) {
  return dz::DefaultForNewField(newTable, oldTable, newPos);
}

} // namespace dz
