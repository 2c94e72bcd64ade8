// The main window's workspace and its end: the open list windows recorded in the user's settings,
// closed and reopened around firm and user switches; every table closed and reopened around
// maintenance (nested closes, only the outermost one works); and the close of the program with its
// archive reminder, its saving order and the final release of logs and settings files.
#include "shell/ui/main_window.h"

#include "data/data_module.h"
#include "data/tdm.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/references.h"
#include "foundation/user_log.h"
#include "lists/ui/list_window.h"
#include "platform/error.h"
#include "shell/archive_reminder.h"
#include "shell/ui/splash_window.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace dz {

namespace {

const QString kActiveForms = QStringLiteral("ActiveForms");
const QString kActiveFormsIde = QStringLiteral("ActiveFormsIde");
const QString kHasFocus = QStringLiteral("HasFocus");

// The application's top-level windows, guarded: a close may free a window while the pass goes on.
QList<QPointer<QWidget>> TopLevelWindows() {
  QList<QPointer<QWidget>> windows;
  for (QWidget *w : QApplication::topLevelWidgets())
    windows << QPointer<QWidget>(w);
  return windows;
}

// "@I" of the dataset's current row; 0 without such a field or row.
int CurrentIdOf(Dataset &ds) {
  if (auto *t = dynamic_cast<ZTable *>(&ds))
    return t->CurrentId();
  Field *f = ds.findField(QStringLiteral("@I"));
  if (f == nullptr || ds.isEmpty() || f->isNull())
    return 0;
  return f->asInteger();
}

// The central data module among the run's modules.
TDM *CentralModule() {
  for (DataModule *module : DataModules())
    if (auto *dm = dynamic_cast<TDM *>(module))
      return dm;
  return nullptr;
}

void RestoreDefaultCursor() {
  while (QApplication::overrideCursor() != nullptr)
    QApplication::restoreOverrideCursor();
}

// Opens the central module's closed tables that were recorded, each at its recorded row. Every
// table is tried; the first failure is raised once all were tried.
void ReopenRecordedTables(TDM *dm, std::vector<TMainF::TcaatDM> &saved) {
  std::vector<TMainF::TcaatDM> pending;
  pending.swap(saved);
  if (dm == nullptr || pending.empty())
    return;
  std::exception_ptr failure;
  for (Dataset *ds : dm->Components()) {
    if (ds->isOpen() || ds->tableName().isEmpty())
      continue;
    // Entries were recorded in the module's component order: each serves one cursor.
    auto entry = std::find_if(pending.begin(), pending.end(),
                              [&](const TMainF::TcaatDM &e) { return e.tableName == ds->tableName(); });
    if (entry == pending.end())
      continue;
    const int id = entry->id;
    pending.erase(entry);
    try {
      if (auto *t = dynamic_cast<ZTable *>(ds)) {
        t->EnsureOpen();
        if (id > 0)
          t->RefreshAndLocate(QStringLiteral("@I"), {id});
      } else {
        ds->open();
        if (id > 0)
          ds->locate(QStringLiteral("@I"), id);
      }
    } catch (...) {
      if (!failure)
        failure = std::current_exception();
    }
  }
  if (failure)
    std::rethrow_exception(failure);
}

// A step of the close whose failure must not keep the user in the program: settings and marks.
template <class F> void BestEffort(F step) {
  try {
    step();
  } catch (const std::exception &) {
  }
}

} // namespace

void TMainF::SaveAndCloseListWindows() {
  // What each visible list window shows now; a window whose values cannot be read is left out.
  QList<QPair<QString, int>> open;
  for (ListWindow *l : ListWindows()) {
    try {
      QWidget *w = l->Widget();
      ZTable *t = l->Table();
      if (w == nullptr || !w->isVisible() || t == nullptr || t->tableName().isEmpty())
        continue;
      open << qMakePair(t->tableName(), t->CurrentId());
    } catch (const std::exception &) {
    }
  }
  if (IniFile *ini = settings().UserIni()) {
    try {
      ini->Update([&](IniDocument &doc) {
        doc.EraseSection(kActiveForms);
        doc.EraseSection(kActiveFormsIde);
        for (const auto &[table, id] : open) {
          doc.SetValue(kActiveForms, table, QStringLiteral("1"));
          doc.SetValue(kActiveFormsIde, table, QString::number(id));
        }
      });
    } catch (const Error &) {
      // The windows are closed all the same; they are just not reopened.
    }
  }

  for (;;) {
    bool closed = false;
    for (const QPointer<QWidget> &w : TopLevelWindows()) {
      if (w.isNull() || !w->isVisible())
        continue;
      if (auto *l = dynamic_cast<ListWindow *>(w.data())) {
        if (l->Modal() || w->isModal())
          continue;
        bool refused = false;
        try {
          l->ReloadSettingsOnShow();
          if (w->close())
            closed = true;
          else
            refused = !w.isNull() && w->isVisible();
        } catch (const Abort &) {
        }
        // A window that keeps its pending row stops whatever asked for the close.
        if (refused)
          throw Abort();
      } else if (dynamic_cast<QueryWindow *>(w.data()) != nullptr) {
        if (w->isModal())
          continue;
        try {
          if (w->close())
            closed = true;
        } catch (const Abort &) {
        } catch (const std::exception &e) {
          ErrorMsg(ExceptionText(e));
        }
      }
    }
    if (!closed)
      break;
  }

  try {
    settings().WriteUserString(kActiveForms, kHasFocus, 1, Vars().ActiveFormName);
  } catch (const Error &) {
  }
}

void TMainF::RestoreWorkspace() {
  if (DatabaseBroken)
    return;
  try {
    WorkspaceHook();
    ReopenSavedWindows();
    RestoreDefaultCursor();
  } catch (const Abort &) {
    // A reopening the user cancelled leaves the database as sound as it was.
    RestoreDefaultCursor();
  } catch (const std::exception &e) {
    RestoreDefaultCursor();
    ErrorMsg(
        QStringLiteral("Uszkodzona baza danych:\r\n(") + ExceptionText(e) +
        QStringLiteral(")\r\n\r\nAby kontynuować pracę, należy odtworzyć dane z ostatniej archiwizacji "
                       "(Menu-Narzędzia-Odtwarzanie).\r\n\r\n"
                       "Można również wykonać weryfikację bazy danych (Menu-Narzędzia-Weryfikacja), która "
                       "pozwoli na kontynuację pracy, ale bez niektórych danych."));
    DatabaseBroken = true;
    UpdateMenus(true);
  }
}

void TMainF::CloseAllWindows() {
  for (const QPointer<QWidget> &w : TopLevelWindows()) {
    if (w.isNull() || !w->isVisible())
      continue;
    if (auto *l = dynamic_cast<ListWindow *>(w.data())) {
      if (l->ChooseMode())
        continue;
      l->ReloadSettingsOnShow();
      if (!w->close() && !w.isNull() && w->isVisible())
        throw Abort();
    } else if (dynamic_cast<QueryWindow *>(w.data()) != nullptr) {
      try {
        w->close();
      } catch (const std::exception &) {
      }
    }
  }
  if (SplashF != nullptr && SplashF->isVisible())
    SplashF->repaint();
}

void TMainF::CloseAllTables(bool final) {
  // The document templates read the tables being replaced: they go with them.
  if (final && ReplacingGeneralData)
    FreeTemplates();
  if (!final) {
    ++CloseTablesDepth;
    if (CloseTablesDepth > 1)
      return;
    SavedTables.clear();
  }
  HourglassCursor hourglass;
  try {
    for (DataModule *module : DataModules()) {
      const bool central = dynamic_cast<TDM *>(module) != nullptr;
      for (Dataset *ds : module->Components()) {
        if (!ds->isOpen())
          continue;
        if (!final && central)
          SavedTables.push_back({ds->tableName(), CurrentIdOf(*ds)});
        ds->checkBrowseMode();
        ds->cancelRange();
        ds->close();
        WriteDiag(QStringLiteral("Close ") + ds->name() + QStringLiteral(" - ") + ds->tableName());
      }
    }
  } catch (...) {
    // A pending row that could not be posted stops the close: what was closed opens again, and
    // the caller, which will not pair this close with a reopen, leaves the depth as it found it.
    if (!final) {
      CloseTablesDepth = std::max(0, CloseTablesDepth - 1);
      try {
        ReopenRecordedTables(CentralModule(), SavedTables);
      } catch (const std::exception &) {
      }
    }
    throw;
  }
}

void TMainF::ReopenTables(bool releaseUpgradeTables) {
  // A reopen without its close changes nothing.
  if (CloseTablesDepth <= 0) {
    CloseTablesDepth = 0;
    return;
  }
  --CloseTablesDepth;
  if (CloseTablesDepth != 0)
    return;
  TDM *dm = CentralModule();
  if (releaseUpgradeTables && dm != nullptr)
    dm->ReleaseUpgradeTables();
  ReopenRecordedTables(dm, SavedTables);
}

void TMainF::miNowaArchiwizacjaClick() {
  if (ArchiveCommand) {
    ArchiveCommand();
    return;
  }
  ErrorMsg(QStringLiteral("Archiwizacja danych jest niedostępna."));
}

bool TMainF::FormCloseQuery() {
  const ProgramVars &v = Vars();
  // Without an opened database there is nothing to archive.
  if (StartFailed || v.MainDir.isEmpty() || v.UserNo <= 0)
    return true;
  // A reminder of what the program cannot do yet would only be refused; it speaks up once the
  // archiving is installed.
  if (!ArchiveCommand)
    return true;
  if (!ArchiveReminderWanted(settings(), DatabaseBroken, v.FirmName))
    return true;
  // Yes leads to "Archiwizacja": the reminder is for those the menu lets archive.
  if (WrongDatabaseFolder || !GroupRight(QStringLiteral("NA_AR")))
    return true;
  ArchiveReminderInput input;
  input.today = QDate::currentDate();
  ReadArchiveSettings(settings(), input);
  try {
    TDM *dm = CentralModule();
    const QString firms =
        dm != nullptr && !dm->FirmT.tableName().isEmpty() ? dm->FirmT.tableName() : QStringLiteral("FIRM.DB");
    input.firms = ReadFirmArchiveStates(FolderDatabase(CommonFolder()), firms);
  } catch (const std::exception &) {
    // The firm table cannot be read now: the reminder speaks of the general data only, and the
    // program can still be closed.
  }
  const QString question = ArchiveReminderQuestion(input);
  if (question.isEmpty())
    return true;
  const int answer = ConfirmMsg(question, MbYesNoCancel);
  if (answer == IdYes)
    miNowaArchiwizacjaClick();
  return answer == IdYes || answer == IdNo;
}

void TMainF::FormClose() {
  ProgramVars &v = Vars();
  ClosePreview();
  if (!v.MainDir.isEmpty() && !v.UserName.isEmpty())
    settings().WriteProgramString(v.GeneralSection,
                                  QString::number(GetSystemVolumeSerial()) + QStringLiteral("_LastUserName"),
                                  v.UserName);
  BestEffort([this] { MarkUserLoggedOff(); });
  SaveMainLayout();
  if (!ProgramDir.isEmpty())
    QDir::setCurrent(ProgramDir);
  SaveAndCloseListWindows();
  BestEffort([this] { SaveStartupSettings(0); });
  if (!DatabaseBroken && !v.MainDir.isEmpty() && v.UserNo > 0) {
    BestEffort([this] { StampDatabaseVersion(); });
    CloseAllTables(true);
  }
  FormClosed = true;
}

void TMainF::FormDestroy() {
  if (FormDestroyed)
    return;
  FormDestroyed = true;
  CloseUserLog();
  CloseDiagLog();
  settings().CloseUserFiles();
  if (ConnectedTables() != nullptr)
    FreeConnectedTables();
  SavedTables.clear();
}

void TMainF::SaveMainLayout() {
  const ProgramVars &v = Vars();
  BestEffort([this] {
    settings().WriteUserBool(QStringLiteral("PMainF"), QStringLiteral("Tlo"), 1,
                             SplashF != nullptr && SplashF->isVisible());
  });
  if (!v.MainDir.isEmpty())
    BestEffort([this] { SaveStartupSettings(1); });
  if (!DatabaseBroken && !v.MainDir.isEmpty() && v.UserNo > 0)
    BestEffort([this] { SaveToolbarLayout(); });
}

} // namespace dz
