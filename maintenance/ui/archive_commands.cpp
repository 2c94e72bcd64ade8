/*
 * Runs the archive commands around the archiving itself: it takes exclusive use of the host,
 * closes the list windows, shows the dialog or runs the archiver, restores the workspace and
 * releases the exclusive use. The two window commands turn exceptions into messages, while
 * ArchiveToFileCommand lets them through to its caller.
 */
#include "maintenance/ui/archive_commands.h"

#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "maintenance/archive_host.h"
#include "maintenance/ui/archiv_window.h"
#include "maintenance/ui/new_archiv_window.h"
#include "maintenance/ui/sqx_form.h"
#include "maintenance/zpk_archive.h"
#include "platform/error.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace dz {

namespace {

const QString kFailed = QStringLiteral("Błąd. Archiwizacja nie zakończyła się pomyślnie.\r\n");

// Error carries its own QString; for other exceptions what() is read as UTF-8.
QString TextOf(const std::exception &e) {
  const auto *error = dynamic_cast<const Error *>(&e);
  return error ? error->text() : QString::fromUtf8(e.what());
}

} // namespace

// Returns a reference to one shared function, so assigning to it replaces the save dialog for
// later calls.
std::function<QString(const QString &, const QString &, const QString &)> &ArchiveFileAsker() {
  static std::function<QString(const QString &, const QString &, const QString &)> asker;
  return asker;
}

void ArchiveToFileCommand(ArchiveHost &host, int kind, const QString &folder, bool interactive,
                          bool skipPacking, QWidget *parent) {
  TSQXForm window(parent);
  ArchiveToFile(
      host, kind, folder, interactive, skipPacking,
      [parent](const QString &title, const QString &start, const QString &name) -> QString {
        if (ArchiveFileAsker())
          return ArchiveFileAsker()(title, start, name);
        QString chosen = QFileDialog::getSaveFileName(parent, title, QDir(start).filePath(name),
                                                      QStringLiteral("ZENTOR Archiwum (*.zpk)"));
        // A name without a suffix gets one: "kopia" becomes "kopia.zpk", while "kopia.old" stays.
        // An empty name, from Cancel, is passed on unchanged.
        if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
          chosen += QStringLiteral(".zpk");
        return chosen;
      },
      &window);
}

void OldArchiveCommand(ArchiveHost &host, QWidget *parent) {
  TfrmArchiv dialog(host, parent);
  if (dialog.exec() != QDialog::Accepted)
    return;
  try {
    // A failure here returns before the release at the end, because nothing was acquired.
    host.RequireExclusiveUse();
  } catch (const std::exception &e) {
    ErrorMsg(TextOf(e));
    return;
  }
  try {
    host.SaveAndCloseListWindows();
    host.SetCompressArchive(dialog.CheckBox4->isChecked());
    OldArchiveOptions options;
    options.folder = dialog.DirectoryEdit->text().trimmed();
    options.description = dialog.Opis->toPlainText();
    options.password = dialog.Password->text();
    TSQXForm window(parent);
    // General data go first; if they fail, the exception skips the firm's data and the success
    // message.
    if (dialog.CheckBox1->isChecked())
      ArchiveToFolder(host, 1, CommonFolder(), true, options, &window);
    if (dialog.CheckBox2->isChecked())
      ArchiveToFolder(host, 2, Vars().FirmDir, true, options, &window);
    InfoMsg(QStringLiteral("OK. Archiwizacja zakończona pomyślnie"));
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    ErrorMsg(kFailed + TextOf(e));
  }
  // Reached after success, Abort or an error alike; its own try keeps a failed restore from
  // skipping the release.
  try {
    host.RestoreWorkspace();
  } catch (const std::exception &e) {
    ErrorMsg(TextOf(e));
  }
  host.ReleaseExclusiveUse();
}

void NewArchiveCommand(ArchiveHost &host, QWidget *parent) {
  if (host.DiagnosticsOn() &&
      ConfirmMsg(QStringLiteral("Czy chcesz użyć archiwizacji starszego typu?"), MbYesNo) == IdYes) {
    // Called before exclusive use is taken here, since OldArchiveCommand takes and releases it
    // itself.
    OldArchiveCommand(host, parent);
    return;
  }
  try {
    host.RequireExclusiveUse();
  } catch (const std::exception &e) {
    ErrorMsg(TextOf(e));
    return;
  }
  try {
    TfrmNewArchiv window(host, host.FirmsByName(), parent);
    host.SaveAndCloseListWindows();
    try {
      window.exec();
    } catch (...) {
      // Restores before rethrowing; the normal restore stands outside this inner try, so its own
      // failure does not run it twice.
      host.RestoreWorkspace();
      throw;
    }
    host.RestoreWorkspace();
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    ErrorMsg(kFailed + TextOf(e));
  }
  host.ReleaseExclusiveUse();
}

} // namespace dz
