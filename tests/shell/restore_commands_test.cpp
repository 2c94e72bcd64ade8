// The SPX restore from the real program's menu: an archive of the general data bringing an own
// document restored over a database whose own documents differ; afterwards the main menu offers
// the archive's document, it prints, and the template registry holds nothing of the replaced files.
#include "main_window_fixture.h"

#include "documents/ui/browse_window.h"
#include "documents/zml_registry.h"
#include "foundation/codepage.h"
#include "foundation/ini_file.h"
#include "maintenance/ui/new_actual_window.h"
#include "maintenance/ui/new_archiv_window.h"
#include "support/file_helpers.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

using namespace dz;
using namespace dz::test;

// The archive and the restore go through the program's own windows in two separate runs, while the
// documents are set up in the ini file between them.
class RestoreFromMenu : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  // Dokument.ini naming one own document, offered in the main menu.
  void OwnDocument(const QString &number, const QString &name) {
    const QString ini = db + "/BIN/Dokument.ini";
    for (const char *section : {"AktywneMakiety", "NazwyDokumentów", "WJakichOknach"})
      for (const QString &key : IniFile(ini).Read().Keys(QString::fromUtf8(section)))
        if (key.toInt() > 899)
          IniFile(ini).DeleteKey(QString::fromUtf8(section), key);
    // The same key links the three sections: the template's file, the name in the menu and the
    // windows that offer the document.
    IniFile(ini).WriteString("AktywneMakiety", number, number + ".zml");
    IniFile(ini).WriteString("NazwyDokumentów", number, name);
    IniFile(ini).WriteString("WJakichOknach", number, ";MEN;");
  }
  static QStringList MenuDocuments() {
    QStringList items;
    // Only enabled items count, and the mnemonic sign is removed so that the texts equal the plain
    // names.
    for (QAction *a : PMainF->mnuDokumenty->actions())
      if (a->isEnabled())
        items << a->text().remove('&');
    return items;
  }
};

TEST_F(RestoreFromMenu, GeneralDataBringTheirOwnDocumentAndNothingOfTheReplacedOnesStays) {
  ScriptedUser user;
  // The brackets are kept as they are: on 7 March the mark is "[03-07]", and the name typed as
  // Kopia.spx becomes "Kopia[03-07].spx".
  const QString mark = QDate::currentDate().toString("[MM-dd]");
  QDir().mkpath(root.filePath("arch"));
  OwnDocument("0900", "Mój raport");
  modalAnswers.push_back([&](QWidget *w) {
    auto *window = qobject_cast<TfrmNewArchiv *>(w);
    ASSERT_NE(window, nullptr) << w->metaObject()->className();
    window->FilenameEdit->setText(root.filePath("arch/Kopia.spx"));
    window->OKBtn->click();
  });
  Run({}, [] { PMainF->miNowaArchiwizacja->trigger(); });
  ASSERT_TRUE(firstIdle);
  const QString spx = root.filePath("arch/Kopia" + mark + ".spx");
  ASSERT_TRUE(QFileInfo::exists(spx));

  // The live database now has another own document.
  OwnDocument("0901", "Żywy raport");
  QStringList before, after, disabled;
  // Both flags start opposite to what is expected, so a run that stops early fails the checks.
  bool staleObject = true, archivedObject = false;
  QString printed;
  modalAnswers.push_back([&](QWidget *w) {
    auto *window = qobject_cast<TfrmNewActual *>(w);
    ASSERT_NE(window, nullptr) << w->metaObject()->className();
    window->FilenameEdit->setText(spx);
    // Read before the list is touched, as the choice below works on the items of this archive.
    window->ReadInfo(true);
    // The general data only.
    for (int i = 1; i < window->CheckListBox->count(); ++i)
      window->CheckListBox->item(i)->setCheckState(Qt::Unchecked);
    // The reply is prepared before the click that brings up the question.
    user.Answer(IdYes, "Na pewno odtworzyć dane?");
    window->OKBtn->click();
  });
  Run({}, [&] {
    before = MenuDocuments();
    for (QAction *item : {PMainF->miOdtwarzanie, PMainF->miOdtwarzanieStare, PMainF->miBezDekodowaniaOgolne,
                          PMainF->miBezDekodowaniaFirma})
      if (!item->isEnabled())
        disabled << item->text();
    // The restore is over when trigger returns, so the menu and the registry are read in the same
    // run, without a restart.
    PMainF->miOdtwarzanie->trigger();
    after = MenuDocuments();
    ASSERT_NE(ZMLObjF, nullptr);
    staleObject = ZMLObjF->FirstTemplate(901) != nullptr;
    archivedObject = ZMLObjF->FirstTemplate(900) != nullptr;
    PMainF->PrintOwnDocument(900);
    // With no preview printed stays empty and the check below fails. The page is decoded from code
    // page 1250 before Polish letters are compared.
    if (BrowseF != nullptr)
      printed = FromCp1250(Get(BrowseF->PageFile));
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(user.texts().contains("OK. Odtwarzanie zakończone pomyślnie"))
      << user.texts().join('|').toStdString();
  EXPECT_TRUE(disabled.isEmpty()) << disabled.join('|').toStdString();
  EXPECT_EQ(before, QStringList{"Żywy raport"});
  EXPECT_EQ(after, QStringList{"Mój raport"});
  EXPECT_FALSE(staleObject);
  EXPECT_TRUE(archivedObject);
  EXPECT_TRUE(printed.contains("MÓJ RAPORT") || printed.contains("Mój raport")) << printed.toStdString();
  // Also checked in the file itself, since the menu alone shows only what the program holds in
  // memory.
  EXPECT_EQ(IniFile(db + "/BIN/Dokument.ini").ReadString("NazwyDokumentów", "0900", ""), "Mój raport");
}

} // namespace
