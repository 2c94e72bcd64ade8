// The sales program's conversion page in the converter program, offscreen: reached through the
// start, program and folder pages for each caller, its labels and bars, its run and the end box
// shown only when the rows are stored.
#include "converter/ui/sales_conversion_page.h"
#include "converter/ui/start_page.h"
#include "data/schema_catalogue.h"
#include "data/tdm_fixture.h"
#include "dos_fixture.h"
#include "foundation/messages.h"
#include "foundation/user_log.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace dz::test {
namespace {

// Finds a page by its type among the top-level windows, because RunMigrat builds the pages itself
// and gives back only a number. A hidden page does not count, so a page found after a click shows
// that the wizard really moved on. Null means that no visible window has this type.
template <class Page> Page *Shown() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *page = qobject_cast<Page *>(w); page && page->isVisible())
      return page;
  return nullptr;
}

// Notes, when the end box shows, what another connection sees of the articles.
class EndBoxWatcher : public ScriptedUser {
public:
  explicit EndBoxWatcher(QString firm) : firm_(std::move(firm)) {}
  // The count is taken before the base class handles the request, so it shows the state at the
  // moment the box is asked for, not after it is answered. Its own connection is closed again
  // before the request is passed on, and the base class still records the text for texts().
  int Show(const MessageRequest &request) override {
    if (request.text.startsWith(QStringLiteral("Konwersja zakończona"))) {
      Database other(firm_, false);
      articlesSeen = other.tableExists(QStringLiteral("ASORT.DB"))
                         ? other.scalar(QStringLiteral("SELECT COUNT(*) FROM \"ASORT.DB\"")).toInt()
                         : -1;
    }
    return ScriptedUser::Show(request);
  }
  // Tells three outcomes apart: -2 when the end box never came, -1 when it came but ASORT.DB did
  // not exist, otherwise the number of rows seen.
  int articlesSeen = -2;

private:
  QString firm_;
};

// Runs the whole converter program on a small DOS source. Run starts RunMigrat, Drive clicks
// through the pages from inside its event loop and fills visible and seen, and the test compares
// these once RunMigrat has returned.
class SalesPages : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Db(QStringLiteral("BIN"))
        .exec(QStringLiteral(
            "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'Firma', 'DANE.1')"));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.1")));
    { Database made(Path(QStringLiteral("DANE.1")), true); }
    // Must leave ASORT.DB uncreated, because the transfer test expects that table to be missing
    // after its run.
    CreateMissingTables(Db(QStringLiteral("DANE.1")), TableFolder::Firm);
    CloseFolderDatabases();
    ResetProgramVars();
    source = Path(QStringLiteral("dos/GSFC"));
    // Each RSF file written here gets one record, which gives the labels "(1)" and the bars 100.
    // No file is written for Sww/Ku, so that part stays at "(0)" and 0.
    WriteDosFile(source, QStringLiteral("PROGRAM.VER"), {QByteArray("3.8b ")});
    WriteDosFile(source, QStringLiteral("KONTRAH.RSF"),
                 {DosRecordBuilder(672).Fixed(4, QStringLiteral("ACME"))});
    WriteDosFile(source, QStringLiteral("JEDN.RSF"),
                 {DosRecordBuilder(26).U16(0, 1).Fixed(4, QStringLiteral("szt"))});
    WriteDosFile(source, QStringLiteral("GRUPY.RSF"),
                 {DosRecordBuilder(26).U16(0, 1).Fixed(4, QStringLiteral("Towary"))});
    WriteDosFile(source, QStringLiteral("ASORT.RSF"),
                 {DosRecordBuilder(973)
                      .Fixed(4, QStringLiteral("Śruba"))
                      .Fixed(220, QStringLiteral("S1"))
                      .U16(246, 1)});
  }
  // Both settings are made through free functions and outlive the fixture object, so they are put
  // back for the next test in the same process.
  void TearDown() override {
    SetCommonLogOnlyWhenPresent(false);
    SetMessageBeepHook({});
    TdmTest::TearDown();
  }
  // Only the caller's prefix differs between the tests. The version is read from the program's
  // variables, so the arguments follow when it changes.
  QStringList Arguments(const QString &caller) const {
    ConverterSwitches s;
    s.mainDir = root.path();
    s.firmDir = Path(QStringLiteral("DANE.1"));
    s.version = Vars().ProgramVersion;
    s.prefix = caller;
    s.sourceKind = QStringLiteral("DOS");
    return ConverterArguments(s);
  }
  // Through the pages to the sales program's page with the ticks given, then "&Start".
  void Drive(const QList<bool> &ticks) {
    Shown<TMigrat0F>()->NextButton()->click();
    TMigrat1F *program = Shown<TMigrat1F>();
    ASSERT_NE(program, nullptr);
    program->DosPrograms()->setCurrentIndex(
        program->DosPrograms()->findText(QStringLiteral("Glimor Sprzedaż/Faktury/Kasa dla DOS w.3.8x")));
    // The option list depends on the caller: two entries for ZTFAKTURY, one for RIzuvodiz. A
    // failed ASSERT leaves only Drive, and Run then quits the program.
    ASSERT_EQ(program->OptionList()->count(), ticks.size());
    for (int i = 0; i < ticks.size(); ++i)
      program->OptionList()->item(i)->setCheckState(ticks[i] ? Qt::Checked : Qt::Unchecked);
    program->NextButton()->click();
    TMigrat2F *folder = Shown<TMigrat2F>();
    ASSERT_NE(folder, nullptr);
    folder->DirEdit()->setText(source);
    folder->NextButton()->click();
    TMigrat5F *page = Shown<TMigrat5F>();
    ASSERT_NE(page, nullptr);
    // Stores label and bar in turn for each part, so five parts give ten entries and entries 0 and
    // 1 belong to the contractors.
    for (int part = 0; part < 5; ++part)
      visible << page->PartLabel(part)->isVisible() << page->PartBar(part)->isVisible();
    // The click returns only after its handler has run, so the labels and bars read below show the
    // finished conversion.
    page->StartButton()->click();
    for (int part = 0; part < 5; ++part)
      seen << page->PartLabel(part)->text() + QLatin1Char('=') +
                  QString::number(page->PartBar(part)->value());
  }
  int Run(const QString &caller, const QList<bool> &ticks) {
    // The timer has to be set before RunMigrat, which blocks until the program ends; the event
    // loop in there fires it. The captured references stay valid for the same reason.
    QTimer::singleShot(0, [&] {
      Drive(ticks);
      QCoreApplication::quit(); // a failed step leaves no page to end the program
    });
    return RunMigrat(Arguments(caller));
  }
  int Count(const QString &table) {
    return Db(QStringLiteral("DANE.1"))
        .scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))
        .toInt();
  }
  QString source;
  QList<bool> visible;
  QStringList seen;
};

TEST_F(SalesPages, TheInvoicingProductMovesContractorsAndAssortment) {
  EndBoxWatcher watcher(Path(QStringLiteral("DANE.1")));
  EXPECT_EQ(Run(QStringLiteral("ZTFAKTURY"), {true, true}), 0);
  EXPECT_EQ(visible, QList<bool>(10, true));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Kontrahenci (1)=100"), QStringLiteral("Asortymenty (1)=100"),
                               QStringLiteral("Jednostki (1)=100"), QStringLiteral("Sww/Ku (0)=0"),
                               QStringLiteral("Grupy (1)=100")}));
  EXPECT_EQ(watcher.texts(), QStringList{QStringLiteral("Konwersja zakończona")});
  // The end box comes when the rows are there for everyone.
  EXPECT_EQ(watcher.articlesSeen, 1);
  EXPECT_EQ(Count(QStringLiteral("KONTRAH.DB")), 1);
  // The single article of the source gives three rows in ASCENY.DB.
  EXPECT_EQ(Count(QStringLiteral("ASCENY.DB")), 3);
}

TEST_F(SalesPages, OnlyTheAssortmentNeedsNoContractorsFile) {
  // A contractors' file that could not be read: an error, were it looked for.
  QFile::remove(source + QStringLiteral("/KONTRAH.RSF"));
  ASSERT_TRUE(QDir(source).mkdir(QStringLiteral("KONTRAH.RSF")));
  EndBoxWatcher watcher(Path(QStringLiteral("DANE.1")));
  EXPECT_EQ(Run(QStringLiteral("ZTFAKTURY"), {false, true}), 0);
  EXPECT_EQ(watcher.texts(), QStringList{QStringLiteral("Konwersja zakończona")});
  EXPECT_EQ(watcher.articlesSeen, 1);
  // The table exists from SetUp, so a count of 0 means that the unticked part stored nothing.
  EXPECT_EQ(Count(QStringLiteral("KONTRAH.DB")), 0);
}

TEST_F(SalesPages, TheTransferProductMovesOnlyContractors) {
  EndBoxWatcher watcher(Path(QStringLiteral("DANE.1")));
  EXPECT_EQ(Run(QStringLiteral("RIzuvodiz"), {true}), 0);
  EXPECT_EQ(visible, (QList<bool>{true, true, false, false, false, false, false, false, false, false}));
  // Only the first part is compared, as the other four are hidden for this caller.
  EXPECT_EQ(seen.first(), QStringLiteral("Kontrahenci (1)=100"));
  EXPECT_EQ(watcher.texts(), QStringList{QStringLiteral("Konwersja zakończona")});
  // -1 and not -2: the end box did come, and at that moment there was no ASORT.DB.
  EXPECT_EQ(watcher.articlesSeen, -1);
  EXPECT_EQ(Count(QStringLiteral("KONTRAH.DB")), 1);
  EXPECT_FALSE(Db(QStringLiteral("DANE.1")).tableExists(QStringLiteral("ASORT.DB")));
}

} // namespace
} // namespace dz::test
