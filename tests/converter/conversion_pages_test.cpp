// The conversion pages in the converter program as the main program starts it, offscreen: start,
// program and folder pages, the transfer program's page with its question, run and end box, the
// page's buttons while idle, and "<< &Cofnij" back to the folder page.
#include "converter/ui/dos_conversion_pages.h"
#include "converter/ui/start_page.h"
#include "data/schema_catalogue.h"
#include "data/tdm_fixture.h"
#include "dos_fixture.h"
#include "foundation/messages.h"
#include "foundation/user_log.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace dz::test {
namespace {

// Runs the transfer program's conversion through the real pages, the way a user would, and then
// reads the tables it filled. The fixture makes a firm with one contractor and a DOS folder with
// one record of the same short name. A zero timer clicks through the pages while RunMigrat holds
// the event loop, and the scripted user answers the boxes. Shown looks for a visible top-level
// window of the wanted class and returns null if there is none, which the steps use to check that
// the right page opened.
template <class Page> Page *Shown() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *page = qobject_cast<Page *>(w); page && page->isVisible())
      return page;
  return nullptr;
}

class ConversionPages : public TdmTest {
protected:
  // The inner scope closes the newly made database before its tables are created through the
  // folder's shared connection. ACME is there to cause both the deletion question and a clash of
  // short names.
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Db(QStringLiteral("BIN"))
        .exec(QStringLiteral(
            "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'Firma', 'DANE.1')"));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.1")));
    { Database made(Path(QStringLiteral("DANE.1")), true); }
    CreateMissingTables(Db(QStringLiteral("DANE.1")), TableFolder::Firm);
    Db(QStringLiteral("DANE.1"))
        .exec(QStringLiteral("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\") VALUES (1, 'ACME')"));
    // RunMigrat starts from its arguments alone, as in a process of its own, so the connections
    // and variables of the setup are dropped first.
    CloseFolderDatabases();
    ResetProgramVars();
    source = Path(QStringLiteral("dos/PRZELEW"));
    WriteDosFile(source, QStringLiteral("VERSION"), {QByteArray("6.2b")});
    WriteDosFile(source, QStringLiteral("EVID.DBX"), {QByteArray("e")});
    // The second name area at 77 stays unset; the bank name goes to 128 and the account to 179.
    // The name has two lines, of which only the first becomes the short name.
    WriteDosFile(source, QStringLiteral("MAIN2.DBX"),
                 {DosRecordBuilder(240)
                      .Counted(0, QStringLiteral("ACME\r\nOddział"))
                      .Counted(128, QStringLiteral("Bank Śląski"))
                      .CountedBytes(179, "10501445-5555")});
  }
  // Puts back the settings that would otherwise carry over into the next test of the same process.
  void TearDown() override {
    SetCommonLogOnlyWhenPresent(false);
    SetMessageBeepHook({});
    TdmTest::TearDown();
  }
  QStringList Arguments() const {
    ConverterSwitches s;
    s.mainDir = root.path();
    s.firmDir = Path(QStringLiteral("DANE.1"));
    s.version = Vars().ProgramVersion;
    s.prefix = QStringLiteral("RIzuvodiz");
    s.sourceKind = QStringLiteral("DOS");
    return ConverterArguments(s);
  }
  QString source;
};

TEST_F(ConversionPages, TheTransferProgramsPageConvertsAndEndsTheProgram) {
  ScriptedUser script;
  QStringList seen;
  // No on the question about the contractors already there: the new one comes in after them.
  script.Answer(IdNo, QStringLiteral("W pliku z kontrahentami jest już 1 pozycja."));
  // Each ASSERT leaves only this lambda, so after a failed step the timer's function still runs on
  // to quit().
  auto drive = [&] {
    Shown<TMigrat0F>()->NextButton()->click();
    TMigrat1F *program = Shown<TMigrat1F>();
    ASSERT_NE(program, nullptr);
    program->DosPrograms()->setCurrentIndex(
        program->DosPrograms()->findText(QStringLiteral("Glimor Veririv dla DOS w.6.2")));
    program->NextButton()->click();
    TMigrat2F *folder = Shown<TMigrat2F>();
    ASSERT_NE(folder, nullptr);
    folder->DirEdit()->setText(source);
    folder->NextButton()->click();
    TMigrat4F *page = Shown<TMigrat4F>();
    ASSERT_NE(page, nullptr);
    // The folder page is hidden and not destroyed, which is why the same pointer can be used again
    // after going back.
    EXPECT_FALSE(folder->isVisible());
    seen << page->windowTitle();
    EXPECT_TRUE(page->StartButton()->isEnabled());
    EXPECT_FALSE(page->BreakButton()->isEnabled());
    EXPECT_FALSE(page->NextButton()->isVisible());
    // "<< &Cofnij" and on again: the folder page, then the same page.
    page->BackButton()->click();
    // Going back and on again has to bring up the same page object, with its start button still
    // usable for the run below.
    ASSERT_TRUE(folder->isVisible());
    folder->NextButton()->click();
    ASSERT_TRUE(page->isVisible());
    page->StartButton()->click();
    // Part 0 is the contractors and part 1 the banks. Both bars are read as soon as click()
    // returns, so the whole run takes place inside the click.
    seen << page->PartLabel(0)->text() << QString::number(page->PartBar(0)->value())
         << QString::number(page->PartBar(1)->value());
  };
  // Queued before RunMigrat is called and run by its event loop, since RunMigrat does not return
  // until the program ends.
  QTimer::singleShot(0, [&] {
    drive();
    QCoreApplication::quit(); // a failed step leaves no page to end the program
  });
  // Also checks the exit code: the program has to end with 0 after the end box.
  EXPECT_EQ(RunMigrat(Arguments()), 0);
  EXPECT_EQ(seen,
            (QStringList{QStringLiteral("Migrater w.") + Vars().ProgramVersion,
                         QStringLiteral("Kontrahenci (1)"), QStringLiteral("100"), QStringLiteral("100")}));
  EXPECT_EQ(script.texts().last(), QStringLiteral("Konwersja zakończona"));
  // The question whether to delete the rows there has "Nie" for Enter.
  ASSERT_EQ(script.count(MsgKind::Confirm), 1);
  for (const auto &shown : script.shown())
    if (shown.request.kind == MsgKind::Confirm) {
      const ButtonSet buttons = ButtonsOf(shown.request);
      EXPECT_EQ(buttons.ids, (std::vector<int>{IdYes, IdNo, IdCancel}));
      // defaultIndex is a position in ids and not an id, so it has to be looked up in the list
      // before it is compared.
      EXPECT_EQ(buttons.ids[size_t(buttons.defaultIndex)], IdNo) << shown.request.text.toStdString();
    }
  Database &firm = Db(QStringLiteral("DANE.1"));
  // The banks are in the other database, reached on the firm's connection under the name bin. The
  // LEFT JOIN keeps ACME in the result although it has no bank.
  Statement st = firm.prepare(QStringLiteral(
      "SELECT K.\"Skrot\", K.\"Nazwa 1\", B.\"Nazwa\", B.\"Nr banku\" FROM \"KONTRAH.DB\" K LEFT JOIN "
      "bin.\"BANK.DB\" B ON B.\"@I\" = K.\"@IB\" ORDER BY K.\"@I\""));
  QStringList rows;
  while (st.step())
    rows << QStringList{st.column(0).toString(), st.column(1).toString(), st.column(2).toString(),
                        st.column(3).toString()}
                .join(QLatin1Char('|'));
  // The new contractor's first line, ACME, is already taken, so it gets the suffix "dbl 1". Its
  // two name lines are joined with a space, and the bank's number is the account up to and
  // including the hyphen: 10501445-5555 gives 10501445-.
  EXPECT_EQ(rows, (QStringList{QStringLiteral("ACME|||"),
                               QStringLiteral("ACMEdbl 1|ACME Oddział|Bank Śląski|10501445-")}));
}

} // namespace
} // namespace dz::test
