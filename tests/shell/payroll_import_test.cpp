// The payroll import reached as the user reaches it: "&Import danych" → "&Przelewy z programu
// glimorPłace" of the main window (which opens the transfers itself) and the transfer register's
// button "Import z programu glimorPłace"; the imported transfers land in the firm's NPrzelew.DB
// and show in the open register.
#include "main_window_fixture.h"

#include "foundation/codepage.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "imports/ui/payroll_import_dialog.h"
#include "registers/ui/transfer_window.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

class PayrollImport : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  // A payroll file of one line for the payee, dated on the working date, in code page 852.
  QString File(const char *name, const char *payee) {
    const QString path = root.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const QString line =
        U("\"Zakład\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"%1\",\"\",\"\",\"\",\"\",\"94109015\","
          "\"220000000052255177\",\"250.00\",\"Wynagrodzenie\",\"\",\"%2\"\r\n")
            .arg(U(payee), Vars().mainCurDate.toString(QStringLiteral("ddMMyyyy")));
    f.write(Cp1250ToCp852(ToCp1250(line)));
    return path;
  }
  // The import dialog answered with the file: "&Start".
  void ImportWith(const QString &path, bool *seen) {
    modalAnswers.push_back([path, seen](QWidget *w) {
      auto *d = qobject_cast<TImpVyqF *>(w);
      ASSERT_NE(d, nullptr);
      *seen = true;
      d->FileEdit->setText(path);
      d->StartBtn->click();
    });
  }
  static QStringList Payees() {
    QStringList out;
    Statement st =
        FolderDatabase(Vars().FirmDir)
            .prepare(QStringLiteral("SELECT \"Nazwa odbiorcy 1\" FROM main.\"NPrzelew.DB\" ORDER BY \"@I\""));
    while (st.step())
      out << st.column(0).toString();
    return out;
  }
};

TEST_F(PayrollImport, FromTheMainMenuAndFromTheRegistersButton) {
  ScriptedUser user;
  bool menuEnabled = false, menuDialog = false, buttonEnabled = false, buttonDialog = false;
  QStringList afterMenu, afterButton;
  int registerRows = -1;
  Run({}, [&] {
    ImportWith(File("menu.eks", "Łukasz Żółć"), &menuDialog);
    menuEnabled = PMainF->miImport->isEnabled() && PMainF->PrzelewyzprogramuGlimorPaceKadry1->isEnabled();
    PMainF->PrzelewyzprogramuGlimorPaceKadry1->trigger();
    afterMenu = Payees();

    PMainF->PrzelewyBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Przelewy);
    auto *w = list ? qobject_cast<TPrzelewF *>(list->Widget()) : nullptr;
    ASSERT_NE(w, nullptr);
    ImportWith(File("button.eks", "Anna Nowak"), &buttonDialog);
    buttonEnabled = w->ImportAction->isEnabled() && w->ExtraButtons[0]->isEnabled();
    w->ExtraButtons[0]->click();
    afterButton = Payees();
    registerRows = w->Table()->recordCount();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(menuEnabled);
  EXPECT_TRUE(menuDialog);
  EXPECT_EQ(afterMenu, QStringList{U("Łukasz Żółć")});
  EXPECT_TRUE(buttonEnabled);
  EXPECT_TRUE(buttonDialog);
  EXPECT_EQ(afterButton, QStringList({U("Łukasz Żółć"), U("Anna Nowak")}));
  EXPECT_EQ(registerRows, 2);
  EXPECT_EQ(user.texts(),
            QStringList({U("OK. Import zakończony pomyślnie"), U("OK. Import zakończony pomyślnie")}));
}

} // namespace
