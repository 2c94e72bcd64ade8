// The real program started offscreen on a database folder of the test, with a scenario run at its
// first idle moment: the database is made as a fresh start makes it, with the test's users, rights
// groups and firms added; modal windows (choice lists, the logon dialog) are answered by a queue of
// actions; the program is closed when the scenario is over.
#pragma once

#include "program_environment.h"

#include "app/global_instances.h"
#include "data/users.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "platform/db_database.h"
#include "shell/database_root.h"
#include "shell/ui/logon_dialog.h"
#include "shell/ui/program_entry.h"
#include "shell/ui/transfer_main_window.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include "support/patience.h"

namespace dz::test {

class MainWindowRun : public ProgramEnvironment {
protected:
  // Answers to the modal windows, in order; each gets the active modal widget.
  std::deque<std::function<void(QWidget *)>> modalAnswers;
  int modalsAnswered = 0;
  bool firstIdle = false;

  // A new database; the archive reminder at the close is switched off.
  void MakeDatabase() {
    CreateNewDatabase(db, SeedDir());
    IniFile(ResolvePathNoCase(db + "/BIN", "program.ini")).WriteString("Zaawansowane", "ArchRemain", "1");
  }
  // The firm the user's next start opens.
  void StartInFirm(int userNo, int firmNo) {
    IniFile(db + "/BIN/DEzozore.ini")
        .WriteString(QStringLiteral("Użytkownik_") + QString::number(userNo), "FirmaIde",
                     QString::number(firmNo));
  }
  // The logon dialog of the start answered with the name and password.
  void LogOnAtStart(const QString &name, const QString &password) {
    modalAnswers.push_back([name, password](QWidget *w) {
      auto *dialog = qobject_cast<T_UserPass *>(w);
      if (dialog == nullptr) {
        ADD_FAILURE() << "the logon dialog was expected, not " << w->metaObject()->className();
        w->close();
        return;
      }
      dialog->UserNameEdit->setText(name);
      dialog->PasswordEdit->setText(password);
      dialog->OkBtn->click();
    });
  }

  // A rights group with the named Boolean rights on and every other right of the menus off.
  void AddGroup(int id, const QString &name, const QStringList &rightsOn) {
    Database bin = Bin();
    bin.exec("INSERT INTO \"RIGHTS.DB\" (\"@I\", \"NAZWA\", \"PRZELEWY\") VALUES (?, ?, 0)", {id, name});
    for (const char *column : {"NAD", "GO_FI", "NA_AR", "NA_GU", "NA_NA", "NA_PS", "NA_EI", "GO_PZ"})
      bin.exec(QStringLiteral("UPDATE \"RIGHTS.DB\" SET \"%1\" = ? WHERE \"@I\" = ?").arg(column),
               {rightsOn.contains(QString::fromLatin1(column)), id});
  }
  // A firm row whose folder is made (with the firm's default data) when it is first chosen.
  void AddFirm(int id, const QString &name) {
    Bin().exec("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (?, ?, ?)",
               {id, name, QStringLiteral("DANE.") + QString::number(id)});
  }
  // The database folder remembered as the program's own choice, so that no "/DB:" is given.
  void RememberDatabaseFolder() {
    const QString folder = root.filePath("config/DEzozore");
    QDir().mkpath(folder);
    IniFile(folder + "/DEzozore.ini")
        .WriteString(QStringLiteral("Katalog główny"), QStringLiteral("Katalog"), db);
  }
  // Runs the program; the scenario runs at the first idle moment and the program is closed after it
  // (unless the scenario ended the run itself). Returns the run's exit code.
  int Run(const QStringList &args, std::function<void()> scenario, std::function<void(TPMainF &)> made = {}) {
    firstIdle = false;
    std::vector<GlobalInstance> list = InstancesWatching(
        [this, scenario] {
          firstIdle = true;
          QTimer::singleShot(0, PMainF, [scenario] {
            scenario();
            if (PMainF)
              QTimer::singleShot(20, PMainF, [] {
                if (PMainF)
                  PMainF->close();
              });
          });
        },
        made);
    QTimer guard;
    FailIfRunHangs(guard);
    QTimer modals;
    QObject::connect(&modals, &QTimer::timeout, [this] {
      QWidget *w = QApplication::activeModalWidget();
      if (w == nullptr || !w->isVisible() || w->property("answered").toBool())
        return;
      w->setProperty("answered", true);
      ++modalsAnswered;
      if (modalAnswers.empty()) {
        ADD_FAILURE() << "unexpected modal window " << w->metaObject()->className();
        QTimer::singleShot(0, w, [w] { w->close(); });
        return;
      }
      auto answer = modalAnswers.front();
      modalAnswers.pop_front();
      QTimer::singleShot(0, w, [w, answer] { answer(w); });
    });
    modals.start(10);
    return RunProgram(args, list);
  }
};

} // namespace dz::test
