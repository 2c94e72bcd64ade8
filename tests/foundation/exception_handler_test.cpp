// The exception handler: the ordered chain of engine texts, the translators, typed table errors,
// the log entry, the box, the end of the program and the silent abort.
#include "foundation/codepage.h"
#include "foundation/exception_handler.h"
#include "foundation/progvars.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <new>

namespace dz {
namespace {

// Checks how an exception becomes a message, a log entry and possibly the end of the program. The
// first tests call the text classifier and translators directly; the later ones hand real
// exceptions to the handler and look at the boxes shown to a scripted user, the log file and a
// count of terminations. Program variables, the caption resolver and the terminate hook are
// global, so they are set before use and cleared afterwards. In the handler tests the scripted
// user must exist before the exception is handled, since it records the boxes.
const QString kWrapHead = QStringLiteral("Wystąpił nieznany błąd:\r\n\r\n(");
// Head and tail enclose the engine's own text when the chain has no translation for it, so the
// user still sees the original between the brackets.
const QString kWrapTail = QStringLiteral(
    ")\r\n\r\nJeśli błąd będzie się powtarzał skontaktuj się z dealerem lub producentem programu.");

// Several messages fit more than one pattern, so the order of the chain is part of what is tested.
// "Printer selected is not valid" gets the printer advice, but the same text with INVALID is
// wrapped by an earlier row.
TEST(ExceptionChainTest, TextPatternsInOrder) {
  ResetProgramVars();
  // The access violation message quotes this directory, and its Polish letter shows that the path
  // comes through unchanged.
  Vars().MainDir = QStringLiteral("/srv/dane/Bazą");
  // The locked-record row sends its table path through this and shows BANKI instead. Other paths
  // get a null caption.
  SetTableCaptionResolver([](const QString &path) {
    return path == QStringLiteral("C:\\DB\\BANK.DB") ? QStringLiteral("BANKI") : QString();
  });
  // These are bits, checked one by one below, so a row with None requires all three outcomes to be
  // false.
  enum Flags { None = 0, Silent = 1, Terminate = 2, Again = 4 };
  struct Case {
    // The engine may put details on further lines, and the translators pick out the parts they
    // need. From the locked-record text they take the path after "Table:" and the name after
    // "User:".
    const char *message;
    // A null text means the wording is not compared, as with the insufficient memory row. Silent
    // rows are the exception: there the outcome must carry no text.
    QString polish;
    int flags;
  } cases[] = {
      {"Cannot focus a disabled or invisible window", {}, Silent},
      {"Key violation.", QStringLiteral("Taka pozycja już istnieje"), None},
      {"Trying to modify read-only field", QStringLiteral("Próba zmiany pola tylko do odczytu"), None},
      {"Cannot modify a read-only dataset", {}, Silent},
      {"Table is read only.", {}, Silent},
      {"Field 'Nazwa' must have a value", QStringLiteral("Nieokreślone pole NAZWA"), None},
      {"Field value required.\nField: Kwota", QStringLiteral("Nieokreślone pole  KWOTA"), None},
      {"Record locked by another user.\nTable: C:\\DB\\BANK.DB\r\nUser: JAN",
       QStringLiteral("Pozycja zablokowana przez innego użytkownika\rTabela: BANKI\rUżytkownik: JAN\r"),
       None},
      {"'32-13-2001' is not a valid date", QStringLiteral("Źle wprowadzona data: '32-13-2001' "), None},
      {"'99999999999' is not a valid integer value for field 'Ilość'",
       QStringLiteral("Źle wprowadzona lub zbyt duża liczba całkowita (99999999999) w polu ILOŚĆ"), None},
      {"'abc' is not a valid integer value", QStringLiteral("'abc' is not a valid integer value"), None},
      {"Master has detail records.", QStringLiteral("Pozycja używana"), None},
      {"Table does not exist.\nFile: c:\\db\\bank.db", QStringLiteral("Brak zbioru: C:\\DB\\BANK.DB"), Again},
      // Both texts: not row 12; "directory" wraps it further down.
      {"Table does not exist. File or directory does not exist",
       kWrapHead + QStringLiteral("Table does not exist. File or directory does not exist") + kWrapTail,
       None},
      {"An error occurred while attempting to initialize the Borland Database Engine",
       QStringLiteral("Błąd inicjalizacji Borland Database Engine"), Terminate},
      {"Nieokreślony użytkownik", QStringLiteral("Nieokreślony użytkownik"), Terminate},
      {"Błąd utworzenia katalogu tymczasowego /tmp/x",
       QStringLiteral("Błąd utworzenia katalogu tymczasowego /tmp/x"), Terminate},
      {"There is no default printer currently selected",
       QStringLiteral("W systemie Windows nie ma zdefiniowanej żadnej drukarki"), None},
      {"Access violation at address 0",
       QStringLiteral(
           "Wystąpił nieznany błąd:\r\n(Access violation at address 0)\r\n\r\nZamknij program i spróbuj "
           "ponownie.\rJeśli błąd będzie się powtarzał, to w pierwszej kolejności sprawdź ustawienia "
           "program antywirusowego - cały katalog\r/srv/dane/Bazą\rpowinien być wykluczony ze "
           "skanowania w czasie rzeczywistym.\rJeśli to nie pomoże, skontaktuj się z dealerem lub "
           "producentem programu."),
       None},
      {"Too many open tables",
       QStringLiteral("Za dużo uruchomionych programów korzystających z BDE (Borland Database Engine).\r\n"
                      "Zamknij jeden z nich i spróbuj ponownie."),
       Terminate},
      {"Insufficient memory for this operation", {}, Terminate},
      {"Canvas does not allow drawing",
       QStringLiteral(
           "Zasoby systemowe zostały wyczerpane.\r\n\r\nProgram zostanie zamknięty. Zamknij inne "
           "uruchomione aplikacje i spróbuj ponownie. Jeśli błąd się powtórzy zrestartuj komputer."),
       Terminate},
      {"File not found", QStringLiteral("Nie znaleziono pliku"), None},
      {"PKCS#11 failure, error code is 162", QStringLiteral("Niepoprawny PIN użytkownika"), None},
      {"PKCS#11 failure, error code is 164", QStringLiteral("Zablokowany PIN użytkownika"), None},
      {"Property value INVALID", kWrapHead + QStringLiteral("Property value INVALID") + kWrapTail, None},
      {"List index out of Range", kWrapHead + QStringLiteral("List index out of Range") + kWrapTail, None},
      {"Printer selected is not valid",
       QStringLiteral(
           "Wystąpił problem z wybraną drukarką. Zamknij program, ustaw tą drukarkę jako domyślną, "
           "sprawdź jej ustawienia i spróbuj ponownie. Jeśli błąd będzie się powtarzał skontaktuj się "
           "z dealerem lub producentem programu."),
       None},
      // "invalid" in any case wraps before the printer row is reached.
      {"Printer selected is INVALID", kWrapHead + QStringLiteral("Printer selected is INVALID") + kWrapTail,
       None},
      {"Socket Error # 10061",
       QStringLiteral("FTP: Nie mogę połączyć się z serwerem\r\rSprawdź parametry połączenia FTP w menu "
                      "Ustawienia-Środowisko na zakładce Internet"),
       None},
      {"Corrupt file", kWrapHead + QStringLiteral("Corrupt file") + kWrapTail, None},
      {"ABOR command", QStringLiteral("Operacja przerwana"), None},
      {"Class TFoo not found", kWrapHead + QStringLiteral("Class TFoo not found") + kWrapTail, None},
      {"Nie można zapisać przelewu", QStringLiteral("Nie można zapisać przelewu"), None},
      {"", QString(), None},
  };
  for (const Case &c : cases) {
    // The table holds engine texts and the program's own Polish messages, so the bytes have to be
    // decoded as UTF-8 for the letters to match.
    const QString text = QString::fromUtf8(c.message);
    const ExceptionOutcome o = ClassifyExceptionText(text);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(o.silent, bool(c.flags & Silent));
    EXPECT_EQ(o.terminate, bool(c.flags & Terminate));
    EXPECT_EQ(o.raiseAgain, bool(c.flags & Again));
    if (!c.polish.isNull() || (c.flags & Silent)) {
      EXPECT_EQ(o.polish, c.polish);
    }
  }
  // The resolver and the variables would otherwise stay in force for the tests that follow.
  SetTableCaptionResolver({});
  ResetProgramVars();
}

// Gives the translators texts that lack the expected parts. They must still return something
// usable: the bare Polish beginning, or the original text.
TEST(ExceptionChainTest, Translators) {
  EXPECT_EQ(TranslateMissingValueMsg(QStringLiteral("no quotes")), QStringLiteral("Nieokreślone pole "));
  // The field name is cut to 49 characters and put in capitals, so 60 times z comes back as 49
  // times Z.
  EXPECT_EQ(TranslateMissingValueMsg(QStringLiteral("Field '") + QString(60, QLatin1Char('z')) + "' must"),
            QStringLiteral("Nieokreślone pole ") + QString(49, QLatin1Char('Z')));
  // Without a "Field:" line just the beginning is left, with its trailing space. That space
  // explains the two before KWOTA in the table above: one is from here, the other followed the
  // colon.
  EXPECT_EQ(TranslateFieldRequiredMsg(QStringLiteral("Field value required")),
            QStringLiteral("Nieokreślone pole "));
  // With neither table nor user to name, the English text is returned as it came, unlike the two
  // translators around it, which keep their Polish beginning.
  EXPECT_EQ(TranslateRecordLockedMsg(QStringLiteral("Record locked by another user")),
            QStringLiteral("Record locked by another user"));
  EXPECT_EQ(TranslateTableMissingMsg(QStringLiteral("Table does not exist")),
            QStringLiteral("Brak zbioru: "));
  // Path and user are both put in capitals, Polish letters included. The lines may end in a bare
  // line feed or in a carriage return and line feed.
  EXPECT_EQ(
      TranslateFileLockedMsg(QStringLiteral("Table is busy.\nTable: c:\\db\\nprzelew.db\r\nUser: łukasz")),
      QStringLiteral("Plik C:\\DB\\NPRZELEW.DB jest zablokowany przez użytkownika ŁUKASZ."));
}

// Decides from the text alone whether a failure points to damaged data. Single words are not
// enough: an index out of date counts as damage, a list index out of bounds does not, and a memory
// failure stays harmless even when it names a table.
TEST(ExceptionChainTest, DatabaseDamageClassifier) {
  struct Case {
    const char *text;
    bool damage;
  } cases[] = {
      {"Insufficient memory for this operation. Table: x", false},
      {"Corrupt table/index header", true},
      {"Index is out of date", true},
      {"Invalid field type", true},
      {"Invalid directory", true},
      {"List index out of bounds", false},
      {"Record/key deleted", true},
      {"Lock file PDOXUSRS.NET has grown too large", true},
      {"Corrupt file - other than header", true},
      {"Nie znaleziono pliku", false},
      {"Błąd otwarcia pliku: /d/DANE.1/dane.sqlite (zbiór NPrzelew.DB)\nUszkodzony zbiór danych: NPRZELEW.DB",
       true},
  };
  // A failing row prints its text and the loop goes on, so one run shows every row that is
  // classified wrongly.
  for (const Case &c : cases)
    EXPECT_EQ(IsDatabaseDamageError(QString::fromUtf8(c.text)), c.damage) << c.text;
}

// Runs the whole handler against a temporary program directory. Ending the program is replaced by
// a counter, so a test can go on after a fatal error.
class HandlerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(dir_.isValid());
    // The log is read back from BIN under the main directory, so that folder is made before the
    // first exception is handled.
    QDir(dir_.path()).mkdir(QStringLiteral("BIN"));
    Vars().MainDir = dir_.path();
    // The hook holds a pointer to this fixture, so it has to be removed in TearDown before the
    // fixture is destroyed.
    SetTerminateHook([this] { ++terminations_; });
  }
  void TearDown() override {
    SetTerminateHook({});
    ResetProgramVars();
  }
  // The log is stored in code page 1250 and decoded before comparing. A missing file gives an
  // empty string, so a check for some content then fails in the normal way.
  QString Log() const {
    QFile f(dir_.path() + QStringLiteral("/BIN/log.txt"));
    return f.open(QIODevice::ReadOnly) ? FromCp1250(f.readAll()) : QString();
  }
  // The exception is passed by reference to its base class, which keeps its real type. The typed
  // table errors below depend on that.
  void Handle(const std::exception &e) { TExceptionHandler().HandleException(nullptr, e); }

  QTemporaryDir dir_;
  int terminations_ = 0;
};

// A message the program wrote itself needs no translation, so the same sentence appears in the box
// and on both the Original and the Polish line of the log.
TEST_F(HandlerTest, OwnPolishTextIsShownAndLoggedUnchanged) {
  ScriptedUser user;
  Handle(Error(QStringLiteral("Brak numeru rachunku odbiorcy")));
  // This stops the test if there is no box, because the next lines read the first entry.
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_EQ(user.shown()[0].request.kind, MsgKind::Error);
  EXPECT_EQ(user.shown()[0].request.caption, QStringLiteral("Błąd"));
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Brak numeru rachunku odbiorcy")});
  const QString log = Log();
  EXPECT_TRUE(log.contains(QStringLiteral("\r\n  Original: Brak numeru rachunku odbiorcy\r\n"
                                          "    Polish: Brak numeru rachunku odbiorcy\r\n"
                                          " Terminate: Nie\r\nRaiseAgain: Nie\r\n")))
      << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("ERRORMSG"))); // the box itself writes no second entry
  EXPECT_EQ(terminations_, 0);
}

// Silence is reached in three ways: by a known text, by the type of a table error, and by Abort.
// The log file must not even be created.
TEST_F(HandlerTest, SilentRowsWriteNothing) {
  ScriptedUser user;
  Handle(std::runtime_error("Cannot modify a read-only dataset"));
  Handle(ReadOnlyError(QStringLiteral("BANK")));
  Handle(Abort());
  EXPECT_TRUE(user.shown().empty());
  EXPECT_FALSE(QFile::exists(dir_.path() + QStringLiteral("/BIN/log.txt")));
}

// An empty message is not a silent one: there is nothing to show, but the log still gets its entry
// with both texts blank.
TEST_F(HandlerTest, EmptyMessageIsLoggedWithoutABox) {
  ScriptedUser user;
  Handle(std::runtime_error(""));
  EXPECT_TRUE(user.shown().empty());
  EXPECT_TRUE(Log().contains(QStringLiteral("  Original: \r\n    Polish: \r\n")));
}

TEST_F(HandlerTest, FatalFailuresEndTheProgram) {
  ScriptedUser user;
  Handle(std::runtime_error("Canvas does not allow drawing"));
  // The hook just counts, so the handler returns normally and the second failure below brings the
  // total to 2.
  EXPECT_EQ(terminations_, 1);
  EXPECT_EQ(user.shown().size(), 1u);
  EXPECT_TRUE(Log().contains(QStringLiteral(" Terminate: Tak\r\n")));

  // The text of a bad_alloc is up to the standard library. The user gets the same advice to close
  // other programs as for too many open tables.
  Handle(std::bad_alloc());
  EXPECT_EQ(terminations_, 2);
  EXPECT_TRUE(user.texts().last().startsWith(QStringLiteral("Za dużo uruchomionych programów")));
}

// These errors carry a type, so the message follows from that and not from an English text.
TEST_F(HandlerTest, TypedTableErrorsMapByKind) {
  ScriptedUser user;
  Handle(KeyViolationError(QStringLiteral("BANK"), QStringLiteral("UNIQUE constraint failed: BANK.Nazwa")));
  EXPECT_EQ(user.texts().last(), QStringLiteral("Taka pozycja już istnieje"));
  // The database's own detail is added in brackets on the Original line of the log, while the box
  // shows just the Polish sentence.
  EXPECT_TRUE(
      Log().contains(QStringLiteral("  Original: Taka pozycja już istnieje [UNIQUE constraint failed")));

  Handle(RequiredFieldError(QStringLiteral("Nazwa")));
  EXPECT_EQ(user.texts().last(), QStringLiteral("Nieokreślone pole NAZWA"));

  // A missing table stops the interrupted operation after its message.
  EXPECT_THROW(Handle(TableMissingError(QStringLiteral("nprzelew"))), Abort);
  // The message was shown before Abort left the handler, otherwise this would still be the text
  // about the missing field. The table name is put in capitals.
  EXPECT_EQ(user.texts().last(), QStringLiteral("Brak zbioru: NPRZELEW"));
  EXPECT_TRUE(Log().contains(QStringLiteral("RaiseAgain: Tak\r\n")));
  // Raising again interrupts the current operation but does not end the program.
  EXPECT_EQ(terminations_, 0);
}

// The handler is called inside the catch blocks, because it takes no argument and the exception is
// current only there.
TEST_F(HandlerTest, HandleCurrentExceptionDispatchesWhateverWasThrown) {
  ScriptedUser user;
  try {
    // An int is no std::exception and has no message, so a fixed Polish phrase takes its place and
    // is wrapped like an unknown engine text.
    throw 42;
  } catch (...) {
    HandleCurrentException();
  }
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_EQ(user.texts()[0], kWrapHead + QStringLiteral("nieznany wyjątek") + kWrapTail);
  try {
    throw Abort();
  } catch (...) {
    HandleCurrentException();
  }
  // The count is still 1 from the int above, so Abort added no box on this path either.
  EXPECT_EQ(user.shown().size(), 1u);
}

} // namespace
} // namespace dz
