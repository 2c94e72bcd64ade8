// The cash program's conversion page in the converter program, offscreen, with scripted answers:
// reached through the program and folder pages, its labels, bars and caption, the run into the
// firm's tables, and one end box shown after the commit.
#include "cash_fixture.h"
#include "converter/ui/cash_conversion_page.h"
#include "converter/ui/start_page.h"
#include "data/schema_catalogue.h"
#include "data/tdm_fixture.h"
#include "foundation/messages.h"
#include "foundation/scripted_messages.h"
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

// Drives the converter's real pages from start to end box without a user and checks what reached
// the firm's tables. The fixture prepares a firm with one contractor and a cash folder, then a
// zero timer clicks through the pages while RunMigrat runs its event loop. Shown finds the visible
// page of a given class among the top-level windows and gives null when there is none, so each
// step also proves that the previous one opened the right page. EndWatch answers the message boxes
// and, at the end box, counts the reports.
template <class Page> Page *Shown() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *page = qobject_cast<Page *>(w); page && page->isVisible())
      return page;
  return nullptr;
}

// The scripted user, who also looks at the firm's tables through a connection of its own when
// the end box comes: what it sees there was committed.
class EndWatch : public ScriptedMessages {
public:
  // Whatever the script reports as a problem becomes a test failure. The base is built before
  // scope_, so the object handed to scope_ can already answer, and scope_, declared last, is the
  // first member destroyed.
  explicit EndWatch(QString firm)
      : ScriptedMessages([](const QString &message) { ADD_FAILURE() << message.toStdString(); }),
        firm_(std::move(firm)), scope_(this) {}
  int Show(const MessageRequest &request) override {
    // Compares the beginning only, since the end text can go on with a line about rows that were
    // kept.
    if (request.text.startsWith(QStringLiteral("Konwersja zakończona"))) {
      Database own(firm_, false);
      committed << own.scalar(QStringLiteral("SELECT COUNT(*) FROM \"kasa.DB\"")).toInt();
    }
    return ScriptedMessages::Show(request);
  }
  // Gets one entry for each end box, so comparing it with {3} checks both that the box came once
  // and that three reports were visible at that moment.
  QList<int> committed;

private:
  QString firm_;
  ScopedUserMessages scope_;
};

class CashPage : public TdmTest {
protected:
  // The firm's row in BIN, its folder and its tables have to exist before the converter starts.
  // The contractor ACME makes the table non-empty, which is what brings up the deletion question.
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
    // Drops the test's own connections and program variables, so that RunMigrat has to set itself
    // up from its arguments and not from what is left of this setup.
    CloseFolderDatabases();
    ResetProgramVars();
    source = Path(QStringLiteral("dos/KASA"));
    WriteCashFolder(source);
  }
  // The log setting and the beep hook outlive a single test, so they are put back before the base
  // tears down.
  void TearDown() override {
    SetCommonLogOnlyWhenPresent(false);
    SetMessageBeepHook({});
    TdmTest::TearDown();
  }
  // Takes the version from the program's own variables, so the arguments match the build under
  // test without a constant to keep up to date.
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

TEST_F(CashPage, TheCashProgramsPageConvertsAndEndsTheProgramOnce) {
  EndWatch script(Path(QStringLiteral("DANE.1")));
  // No: the contractors come in after the one there.
  script.Answer(IdNo, QStringLiteral("W pliku z kontrahentami jest już 1 pozycja."));
  QStringList seen;
  // An ASSERT inside this lambda returns from the lambda only, so control still gets back to the
  // timer's function, which quits the loop.
  auto drive = [&] {
    Shown<TMigrat0F>()->NextButton()->click();
    TMigrat1F *program = Shown<TMigrat1F>();
    ASSERT_NE(program, nullptr);
    program->DosPrograms()->setCurrentIndex(
        program->DosPrograms()->findText(QStringLiteral("Glimor Kasa dla DOS w.3.8x")));
    program->NextButton()->click();
    TMigrat2F *folder = Shown<TMigrat2F>();
    ASSERT_NE(folder, nullptr);
    folder->DirEdit()->setText(source);
    folder->NextButton()->click();
    TMigrat9F *page = Shown<TMigrat9F>();
    ASSERT_NE(page, nullptr);
    seen << page->windowTitle();
    // The labels are read before the start without counts and again after it with them, which
    // gives ten entries in seen: the title, three labels, then three pairs of label and bar.
    for (int part = 0; part < 3; ++part)
      seen << page->PartLabel(part)->text();
    EXPECT_TRUE(page->StartButton()->isEnabled());
    EXPECT_FALSE(page->BreakButton()->isEnabled());
    EXPECT_TRUE(
        page->findChildren<QLabel *>().first()->text().endsWith(QStringLiteral("dla DOS wersja 3.7x")));
    page->StartButton()->click();
    // Read straight after click() returns, so the click has to carry the whole conversion, end box
    // included.
    for (int part = 0; part < 3; ++part)
      seen << page->PartLabel(part)->text() << QString::number(page->PartBar(part)->value());
  };
  // The timer fires only once RunMigrat runs the event loop. The captured locals stay alive
  // because RunMigrat returns before this test does.
  QTimer::singleShot(0, [&] {
    drive();
    QCoreApplication::quit(); // a failed step leaves no page to end the program
  });
  EXPECT_EQ(RunMigrat(Arguments()), 0);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Migrater"), QStringLiteral("Kontrahenci"),
                               QStringLiteral("Rodzaje kas"), QStringLiteral("Raporty kasowe"),
                               QStringLiteral("Kontrahenci (2)"), QStringLiteral("100"),
                               QStringLiteral("Rodzaje kas (3)"), QStringLiteral("100"),
                               QStringLiteral("Raporty kasowe (3)"), QStringLiteral("100")}));
  // The question and the end box are the only two messages. The check is an ASSERT because last()
  // needs a list that is not empty.
  ASSERT_EQ(script.texts().size(), 2);
  EXPECT_EQ(script.texts().last(), QStringLiteral("Konwersja zakończona"));
  EXPECT_EQ(script.committed, QList<int>{3});
  Database &firm = Db(QStringLiteral("DANE.1"));
  // All seven documents arrive, including the one without a report and the one naming report 77.
  EXPECT_EQ(firm.scalar(QStringLiteral("SELECT COUNT(*) FROM \"KP.db\"")).toInt(), 7);
  // A cash kind with no report to take a year from gets the current one.
  EXPECT_EQ(firm.scalar(QStringLiteral("SELECT \"Wroku\" FROM \"Doctype.DB\" WHERE \"Nazwa\" = 'Kasa pusta'"))
                .toInt(),
            QDate::currentDate().year());
  // The DOS numbers 5 and 9 become the row ids, next to the contractor 1 that the answer No left
  // in place.
  EXPECT_EQ(
      firm.scalar(QStringLiteral(
                      "SELECT group_concat(I) FROM (SELECT \"@I\" AS I FROM \"KONTRAH.DB\" ORDER BY 1)"))
          .toString(),
      QStringLiteral("1,5,9"));
}

} // namespace
} // namespace dz::test
