// The dialogs the running program opens so far, as a new user meets them: every caption of their
// buttons, labels and hints is the system's Polish one (also in Qt's own file and choice dialogs,
// whose dates of changes are Polish too),
// the logon dialog stands in the middle of the screen and shows "*" for each password character.
#include "main_window_fixture.h"

#include "foundation/ui/date_edits.h"
#include "registers/ui/firm_window.h"
#include "shell/ui/background_settings_dialog.h"
#include "shell/ui/database_folder_dialog.h"
#include "shell/ui/set_date_dialog.h"
#include "shell/ui/splash_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <cstdlib>
#include <map>

namespace {

using namespace dz;
using namespace dz::test;

// Captions Qt shows when its Polish translation is missing.
const QStringList kEnglish = {
    "Cancel",
    "Yes",
    "No",
    "Open",
    "Save",
    "Close",
    "Apply",
    "Choose",
    "Look in:",
    "File name:",
    "Files of type:",
    "Directory:",
    "Back",
    "Forward",
    "Parent Directory",
    "Create New Folder",
    "List View",
    "Detail View",
    "Name",
    "Size",
    "Type",
    "Date Modified",
    "Computer",
};

// The caption without its mnemonic marks.
QString Plain(QString text) {
  text.remove(QLatin1Char('&'));
  return text.trimmed();
}

class PolishDialogs : public MainWindowRun {
protected:
  // Every English caption met, with the window that showed it.
  QStringList english;
  QStringList windows;

  // Where the windows stood, by class.
  std::map<QString, QRect> places;

  // Records the visible captions and hints of the window (a file dialog's column titles too).
  void Inspect(QWidget *w) {
    windows << w->metaObject()->className();
    places[w->metaObject()->className()] = w->frameGeometry();
    QStringList texts;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
      if (b->isVisible())
        texts << b->text() << b->toolTip();
    for (QLabel *l : w->findChildren<QLabel *>())
      if (l->isVisible())
        texts << l->text();
    for (QTreeView *t : w->findChildren<QTreeView *>())
      if (t->isVisible() && t->model() != nullptr)
        for (int c = 0; c < t->model()->columnCount(); ++c)
          texts << t->model()->headerData(c, Qt::Horizontal).toString();
    if (auto *files = qobject_cast<QFileDialog *>(w))
      texts << FileDates(files);
    static const QRegularExpression month(
        QStringLiteral("\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b"));
    for (const QString &t : texts)
      if (kEnglish.contains(Plain(t), Qt::CaseInsensitive) || month.match(t).hasMatch())
        english << QString::fromLatin1(w->metaObject()->className()) + ": " + Plain(t);
  }
  // The dates of changes a file dialog shows for the entries of its folder.
  QStringList FileDates(QFileDialog *dialog) {
    QStringList out;
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (model == nullptr)
      return out;
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    if (!QTest::qWaitFor([&] { return model->rowCount(folder) > 0; }, 3000))
      return out;
    for (int r = 0; r < model->rowCount(folder); ++r)
      out << model->index(r, 3, folder).data().toString();
    datesSeen += int(out.size());
    return out;
  }
  int datesSeen = 0;
  // Inspects and cancels.
  std::function<void(QWidget *)> InspectAndCancel() {
    return [this](QWidget *w) {
      Inspect(w);
      if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
      else
        w->close();
    };
  }
  // Inspects, opens the window's own dialog through the button (answered by the next entry of the
  // queue), then cancels.
  std::function<void(QWidget *)> InspectOpenAndCancel(std::function<QAbstractButton *(QWidget *)> button) {
    return [this, button](QWidget *w) {
      Inspect(w);
      if (QAbstractButton *b = button(w))
        b->click();
      else
        ADD_FAILURE() << "no button in " << w->metaObject()->className();
      qobject_cast<QDialog *>(w)->reject();
    };
  }
};

TEST_F(PolishDialogs, EveryDialogOpenedSoFarSpeaksPolish) {
  MakeDatabase();
  RememberDatabaseFolder();
  AddUser(2, "JAN", "TAJNE1");
  AddFirm(1, "Pierwsza firma");
  AddFirm(2, "Druga firma");
  StartInFirm(1, 1);
  ScriptedUser user;

  QRect logon;
  QString passwordShown;
  modalAnswers.push_back([&](QWidget *w) {
    auto *dialog = qobject_cast<T_UserPass *>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    Inspect(w);
    logon = dialog->frameGeometry();
    dialog->UserNameEdit->setText("ADMIN");
    QTest::keyClicks(dialog->PasswordEdit, "abc");
    passwordShown = dialog->PasswordEdit->displayText();
    dialog->PasswordEdit->clear();
    dialog->OkBtn->click();
  });
  auto chooser = [&](QWidget *w) {
    EXPECT_NE(qobject_cast<TFirmF *>(w), nullptr) << w->metaObject()->className();
    Inspect(w);
    w->close();
  };
  modalAnswers.push_back(chooser);            // "Wybór firmy"
  modalAnswers.push_back(InspectAndCancel()); // "Wybór użytkownika": the users window choosing
  modalAnswers.push_back(InspectOpenAndCancel([](QWidget *w) -> QAbstractButton * {
    auto *dates = qobject_cast<TSetDateF *>(w);
    return dates ? dates->BeginDate->calendarButton() : nullptr;
  }));
  modalAnswers.push_back(InspectAndCancel()); // the calendar
  modalAnswers.push_back(InspectOpenAndCancel([](QWidget *w) -> QAbstractButton * {
    auto *folder = qobject_cast<TBazaDanF *>(w);
    return folder ? folder->BrowseBtn : nullptr;
  }));
  modalAnswers.push_back(InspectAndCancel()); // the folder chooser
  modalAnswers.push_back(InspectOpenAndCancel([](QWidget *w) -> QAbstractButton * {
    auto *background = qobject_cast<TfrmSetTlo *>(w);
    return background ? background->Button1 : nullptr;
  }));
  modalAnswers.push_back(InspectAndCancel()); // the picture chooser "Zmień tło"
  modalAnswers.push_back(InspectAndCancel()); // "Utwórz nową bazę danych"
  user.Answer(IdYes, "Program utworzy dodatkową pustą bazę danych");

  QRect screen;
  Run({}, [&] {
    screen = PMainF->screen()->availableGeometry();
    PMainF->miWyborFirmy->trigger();
    PMainF->miUzytkownicy->trigger();
    PMainF->miDaty->trigger();
    PMainF->BazaDanychMenuItem->trigger();
    SplashF->UstawieniatlaClick();
    PMainF->miNowaBaza->trigger();
  });
  EXPECT_EQ(modalsAnswered, 10);
  EXPECT_EQ(windows, QStringList({"dz::TUserPass", "dz::TFirmF", "dz::TUserF", "dz::TSetDateF",
                                  "dz::DateCalendarDialog", "dz::TBazaDanF", "QFileDialog", "dz::TfrmSetTlo",
                                  "QFileDialog", "dz::TfrmNewDBase"}));
  EXPECT_TRUE(english.isEmpty()) << qPrintable(english.join("\n"));
  EXPECT_GT(datesSeen, 0);

  // The logon dialog and the database folder dialogs in the middle of the screen, the password as
  // stars.
  for (const QRect &r : {logon, places["dz::TBazaDanF"], places["dz::TfrmNewDBase"]}) {
    EXPECT_LE(std::abs(r.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(r.center().y() - screen.center().y()), 1);
  }
  EXPECT_EQ(passwordShown, "***");
}

} // namespace
