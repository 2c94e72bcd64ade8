// Routines over any dataset: edits against a lock held by another process, posts naming the
// missing field, cursor copies, fields by label, the auto-increment counter, one-line addresses,
// code and memo fields, edit masks.
#include "foundation/table_helpers.h"

#include "foundation/account_numbers.h"
#include "foundation/exception_handler.h"
#include "foundation/messages.h"
#include "platform/db_errors.h"
#include "ztable_fixture.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace dz::test {
namespace {

// Answers every question through a function and keeps the texts.
class AnsweringUser : public UserMessages {
public:
  // scope_ registers this object, so it is declared last: it starts after texts and answer_ are
  // ready and ends before they are destroyed, and no message can reach a half-built object.
  explicit AnsweringUser(std::function<int()> answer) : answer_(std::move(answer)), scope_(this) {}
  int Show(const MessageRequest &request) override {
    texts << request.text;
    return answer_();
  }
  void Beep() override {}
  QStringList texts;

private:
  std::function<int()> answer_;
  ScopedUserMessages scope_;
};

// Another program copy: a process that holds the first row of the firm table in edit until killed.
class LockHolder {
public:
  // Forks so that the lock belongs to a different process with its own Database. The pipe is a
  // handshake: the constructor returns after the child has sent 'L', so the row is already locked
  // when the test goes on. An 'E' means the child could not lock it.
  explicit LockHolder(const QString &folder) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_ = fork();
    if (pid_ == 0) {
      char result = 'E';
      try {
        // ANNA is the user name that the lock question is expected to show.
        Database db(folder, false, QStringLiteral("ANNA"));
        Dataset ds(&db);
        ds.setTableName(QStringLiteral("Kontrah.DB"));
        ds.open();
        ds.edit();
        result = 'L';
        if (write(fds[1], &result, 1) != 1)
          _exit(1);
        // The database and the dataset are locals of this block, so the child has to stay inside
        // it to keep the lock. The loop is needed because pause returns after a handled signal.
        for (;;)
          pause();
      } catch (...) {
      }
      if (write(fds[1], &result, 1) != 1)
        _exit(1);
      // The child must not return from the constructor, or a second copy of the test would run.
      _exit(1);
    }
    // The parent closes its write end before reading. Should the child die without sending
    // anything, read then returns 0 instead of waiting forever.
    close(fds[1]);
    char c = 0;
    EXPECT_EQ(read(fds[0], &c, 1), 1);
    EXPECT_EQ(c, 'L');
    close(fds[0]);
  }
  ~LockHolder() { Release(); }
  // waitpid makes sure the process is gone before the caller tries the row again. Resetting pid_
  // makes a second call harmless, which matters because the destructor calls this after a test
  // already has.
  void Release() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

private:
  pid_t pid_ = -1;
};

// The question quotes the operation's name and shows the table by its caption, not its file name.
// Lines are separated by a bare "\r".
const QString kLockQuestion = QStringLiteral(
    "Nie można wykonać operacji \"Zmiana nazwy\" ze względu na wystąpienie błędu:\r\r"
    "Pozycja zablokowana przez innego użytkownika\rTabela: KONTRAHENCI\rUżytkownik: ANNA\r\rPonowić próbę?");

TEST_F(ZTableTest, EditWithRetryAgainstAnotherProcessesLock) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}});
  // This comes before LockHolder forks, since a child inherits whatever files are open at that
  // moment.
  CloseFolderDatabases();
  {
    LockHolder other(Folder("DANE.1"));
    // Answering No ends the attempt after one question: the lock error goes on to the caller and
    // the table stays in Browse.
    AnsweringUser user([] { return IdNo; });
    ZTable t;
    Prepare(t);
    EXPECT_THROW(EditWithRetry(t, QStringLiteral("Zmiana nazwy")), RecordLockedError);
    EXPECT_EQ(user.texts, QStringList{kLockQuestion});
    EXPECT_EQ(t.state(), DatasetState::Browse);
  }
  {
    // Yes tries again: the other copy has let the row go by then.
    LockHolder other(Folder("DANE.1"));
    // The first Yes retries while the lock is still held, which brings the second question. Its
    // answer releases the row before returning Yes, so the third attempt succeeds with two
    // questions asked.
    int asked = 0;
    AnsweringUser user([&] {
      if (++asked == 2)
        other.Release();
      return IdYes;
    });
    ZTable t;
    Prepare(t);
    // Without an operation name the question uses the general wording.
    EditWithRetry(t);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(user.texts.at(0).startsWith(QStringLiteral(
        "Nie można wykonać żądanej operacji ze względu na wystąpienie błędu:\r\rPozycja zablokowana")));
    EXPECT_EQ(t.state(), DatasetState::Edit);
    t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Beta"));
    PostChecked(t);
  }
  // Reads the table again, so the edit is known to have been stored and not just held in the
  // buffer.
  EXPECT_EQ(Names("DANE.1"), QStringList{QStringLiteral("Beta")});
}

TEST_F(ZTableTest, PostCheckedNamesTheMissingField) {
  // This second table serves as the source of the lookup field added to t further down, so it has
  // to be open and declared before t, which is destroyed first.
  ZTable towns;
  towns.setTableName(QStringLiteral("Kontrah.DB"));
  towns.Bin = true;
  towns.EnsureOpen();
  ZTable t;
  t.setTableName(QStringLiteral("Kontrah.DB"));
  t.EnsureOpen();
  t.insert();
  try {
    PostChecked(t);
    ADD_FAILURE() << "posted";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Nieokreślone pole NAZWA"));
  }
  // A refused post leaves the new record in Insert so the user can complete it; the test therefore
  // has to cancel it itself.
  EXPECT_EQ(t.state(), DatasetState::Insert);
  t.cancel();

  // A lookup field shown for the key names the key.
  t.close();
  t.addLookupField(
      QStringLiteral("Nazwa miejscowości"), FieldType::Alpha, 30,
      LookupSpec{&towns, QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), QStringLiteral("Miejscowość")});
  t.EnsureOpen();
  t.insert();
  try {
    PostChecked(t);
    ADD_FAILURE() << "posted";
  } catch (const Error &e) {
    // The same field is missing as before, but the message now uses the name of the lookup field
    // the user sees, in capitals.
    EXPECT_EQ(e.text(), QStringLiteral("Nieokreślone pole NAZWA MIEJSCOWOŚCI"));
  }
  t.cancel();
  // The field name is taken from between the quotes of the English error text. No lookup name
  // replaces it here.
  EXPECT_EQ(RequiredFieldText(t, QStringLiteral("Field 'Miejscowość' must have a value")),
            QStringLiteral("Nieokreślone pole MIEJSCOWOŚĆ"));
}

TEST_F(ZTableTest, TableCopiesAndTouches) {
  AddRows("DANE.1", {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 1}});
  ZTable t;
  Prepare(t);
  // Moving to the last row by name makes the position meaningful: a copy that was merely opened
  // would stand on Alfa, not on Beta.
  t.setIndexName(QStringLiteral("wg Nazwy"));
  t.last();
  Dataset copy;
  OpenTableCopy(t, copy, true, false);
  EXPECT_EQ(copy.indexName(), QStringLiteral("wg Nazwy"));
  EXPECT_EQ(copy.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Beta"));

  // A row that is not posted yet exists in t alone, so a copy cannot be placed on it. With false
  // as the last argument that is an error; with true the copy is opened all the same.
  t.insert();
  try {
    OpenTableCopy(t, copy, true, false);
    ADD_FAILURE() << "found";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("W zbiorze danych Kontrah.DB jest wstawiony rekord, który musi być "
                                       "zatwierdzony lub anulowany."));
  }
  OpenTableCopy(t, copy, true, true);
  EXPECT_TRUE(copy.isOpen());
  t.cancel();

  // The exception handler names a locked table by the name its window shows.
  EXPECT_EQ(
      TableCaptionByFileName(QDir::toNativeSeparators(Folder("DANE.1") + QStringLiteral("/KONTRAH.DB"))),
      QStringLiteral("KONTRAHENCI"));
  // The whole path counts, not the bare file name: no table is open in DANE.2, so there is no
  // caption.
  EXPECT_EQ(TableCaptionByFileName(Folder("DANE.2") + QStringLiteral("/Kontrah.DB")), QString());

  // These calls have no result to compare; the test is that none of them raises, even for a table
  // that does not exist.
  OpenCloseZTable(t);
  OpenCloseTable(QStringLiteral("Brak.DB"), true); // errors are ignored
  OpenCloseDataSetTable(copy);
  // The suffix starts at the first "#", so a later one belongs to it.
  EXPECT_EQ(ExtractHashSuffix(QStringLiteral("Raport#2#x")), QStringLiteral("#2#x"));
  EXPECT_EQ(ExtractHashSuffix(QStringLiteral("Raport")), QString());
}

TEST_F(ZTableTest, AutoIncCounterAndFieldsByLabel) {
  ZTable t;
  Prepare(t);
  // The number set is the last one used, so the next inserted row gets 42. The table must be open
  // again after the change.
  SetTableAutoInc(t, 41);
  EXPECT_TRUE(t.isOpen());
  t.insert();
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Nowy"));
  t.post();
  EXPECT_EQ(t.CurrentId(), 42);

  t.fieldByName(QStringLiteral("Nazwa")).setDisplayLabel(QStringLiteral("Nazwa kontrahenta"));
  t.fieldByName(QStringLiteral("Miejscowość")).setDisplayLabel(QStringLiteral("Łódź"));
  // Labels are matched without regard to case, Polish letters included. An empty label gives an
  // empty name instead of the error raised for an unknown one.
  EXPECT_EQ(FieldNameByDisplayLabel(t, QStringLiteral("nazwa KONTRAHENTA")), QStringLiteral("Nazwa"));
  EXPECT_EQ(FieldNameByDisplayLabel(t, QStringLiteral("łódź")), QStringLiteral("Miejscowość"));
  EXPECT_EQ(FieldNameByDisplayLabel(t, QString()), QString());
  // "ŁÓDŹ" now collides with "Łódź" on another field once case is ignored. The label is then
  // ambiguous and raises an error that quotes it as the caller wrote it.
  t.fieldByName(QStringLiteral("@F7")).setDisplayLabel(QStringLiteral("ŁÓDŹ"));
  try {
    FieldNameByDisplayLabel(t, QStringLiteral("Łódź"));
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Zdublowany DisplayLabel (Łódź)"));
  }
  try {
    FieldNameByDisplayLabel(t, QStringLiteral("Ulica"));
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Brak pola o DisplayLabel=Ulica"));
  }
}

// Provides one dataset left in Insert on an empty table, so tests can set and read fields without
// posting. The members are declared in the order folder, database, dataset, because destruction
// runs backwards and the dataset has to go before the database it uses.
class AddressTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<Database>(dir.path(), true);
    TableDef d;
    d.name = QStringLiteral("Adresy.DB");
    for (const char *f : {"OUlica", "ONr domu", "ONr lokalu", "ONr lokalu_5", "OKod pocztowy", "OMiejscowość",
                          "OPoczta", "Kod", "Memo"})
      d.fields.push_back({QString::fromUtf8(f), FieldType::Alpha, 40, false});
    d.fields.back().type = FieldType::Memo;
    // Index 7 is "Kod" and the last entry is "Memo", so fields added to the list above must keep
    // these two in place.
    d.fields[7].type = FieldType::Short;
    db->createTable(d);
    ds = std::make_unique<Dataset>(db.get());
    ds->setTableName(d.name);
    ds->open();
    ds->insert();
  }
  void Set(const char *field, const QString &value) {
    ds->fieldByName(QString::fromUtf8(field)).setString(value);
  }
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> ds;
};

TEST_F(AddressTest, OneLineAddresses) {
  // The town is named separately when the post office differs from it, and otherwise appears once,
  // after the code. Without a street the town carries the house number, as in "Wola 3"; with one,
  // "ul." and the street do. The flat follows a slash if there is one, and blanks around the code
  // and town are trimmed.
  struct Case {
    const char *street, *house, *flat, *code, *town, *post, *expected;
  } cases[] = {
      {"Polna", "3", "5", "05-500", "Wola", "Piaseczno", "ul.Polna 3/5, Wola, 05-500 Piaseczno"},
      {"", "3", "", "05-500", "Wola", "Piaseczno", "Wola 3, 05-500 Piaseczno"},
      {"Polna", "3", "", "05-500", "Wola", "Wola", "ul.Polna 3, 05-500 Wola"},
      {"", "12", "", " 05-500 ", "Wola ", "Wola", "Wola 12, 05-500 Wola"},
      {"Polna", "3", "", "00-001", "Warszawa", "", "ul.Polna 3, 00-001 Warszawa"},
      {"", "7", "1", "00-001", "Warszawa", "", "Warszawa 7/1, 00-001 Warszawa"},
  };
  for (const Case &c : cases) {
    Set("OUlica", QString::fromUtf8(c.street));
    Set("ONr domu", QString::fromUtf8(c.house));
    Set("ONr lokalu_5", QString::fromUtf8(c.flat)); // the dataset has "Nr lokalu_5": it is the one read
    // The 99 would show up in the address if the wrong flat field were read.
    Set("ONr lokalu", QStringLiteral("99"));
    Set("OKod pocztowy", QString::fromUtf8(c.code));
    Set("OMiejscowość", QString::fromUtf8(c.town));
    Set("OPoczta", QString::fromUtf8(c.post));
    EXPECT_EQ(FormatAddress(*ds, QStringLiteral("O")), QString::fromUtf8(c.expected)) << c.expected;
  }
}

TEST_F(AddressTest, CodeAndMemoFieldsAndMasks) {
  const QStringList kinds{QStringLiteral("CIT"), QStringLiteral("VAT"), QStringLiteral("PIT"),
                          QStringLiteral("INNE")};
  Field &code = ds->fieldByName(QStringLiteral("Kod"));
  // A field without a value gives an empty text, not the first entry, although that entry has
  // index 0.
  EXPECT_EQ(FieldToEnumText(code, kinds, 3), QString());
  EnumTextToField(code, QStringLiteral("PIT"), kinds, 3);
  EXPECT_EQ(code.asInteger(), 2);
  EXPECT_EQ(FieldToEnumText(code, kinds, 3), QStringLiteral("PIT"));
  // A text that is not in the list leaves the stored 2 alone. The opposite case, a stored 7 with
  // no entry in the list, reads as the error text.
  EnumTextToField(code, QStringLiteral("ZUS"), kinds, 3);
  EXPECT_EQ(code.asInteger(), 2);
  code.setInteger(7);
  EXPECT_EQ(FieldToEnumText(code, kinds, 3), QStringLiteral("<błędna wartość>"));

  Field &memo = ds->fieldByName(QStringLiteral("Memo"));
  QStringList lines{QStringLiteral("Jan Kowalski"), QStringLiteral("  "), QStringLiteral("ul. Polna 3  ")};
  // Blank lines are dropped and trailing blanks cut before saving, and the caller's list is
  // changed too: three lines become two.
  SaveLinesToBlob(lines, memo);
  EXPECT_EQ(memo.asString(), QStringLiteral("Jan Kowalski\r\nul. Polna 3"));
  EXPECT_EQ(lines.size(), 2);
  QStringList blank{QStringLiteral(" ")};
  // A list with nothing but blanks leaves the field as it was, whereas SaveTextToBlob with an
  // empty text, used below, clears it to null.
  SaveLinesToBlob(blank, memo);
  EXPECT_EQ(memo.asString(), QStringLiteral("Jan Kowalski\r\nul. Polna 3"));
  EXPECT_EQ(MemoFieldToString(memo, true, QStringLiteral(" ")), QStringLiteral("Jan Kowalski ul. Polna 3"));
  // Lines are numbered from 1, and a number past the end gives an empty text.
  EXPECT_EQ(MemoFieldLine(memo, 2), QStringLiteral("ul. Polna 3"));
  EXPECT_EQ(MemoFieldLine(memo, 3), QString());
  EXPECT_EQ(MemoFieldToString(ds->fieldByName(QStringLiteral("OUlica")), false, {}), QString());
  SaveTextToBlob(QString(), memo);
  EXPECT_TRUE(memo.isNull());
  SaveTextToBlob(QStringLiteral("A\r\nB"), memo);
  EXPECT_EQ(memo.asString(), QStringLiteral("A\r\nB"));

  TableDef d;
  d.name = QStringLiteral("Daty.DB");
  d.fields = {{QStringLiteral("Data"), FieldType::Date, 0, false},
              {QStringLiteral("Czas"), FieldType::Time, 0, false},
              {QStringLiteral("Stempel"), FieldType::Timestamp, 0, false}};
  db->createTable(d);
  Dataset dates(db.get());
  dates.setTableName(d.name);
  dates.open();
  // The second dataset has no date field and must simply be passed over.
  SetDateFieldMasks({&dates, ds.get()});
  SetTimeFieldMasks({&dates});
  EXPECT_EQ(dates.fieldByName(QStringLiteral("Data")).editMask(), QStringLiteral("99/99/9999;1;_"));
  EXPECT_EQ(dates.fieldByName(QStringLiteral("Czas")).editMask(), QStringLiteral("!90:00;1;_"));
  // A timestamp is neither a date nor a time here, so both calls leave it without a mask.
  EXPECT_EQ(dates.fieldByName(QStringLiteral("Stempel")).editMask(), QString());
}

// The account field of a record against its check-digit field, filled as the data modules fill it.
TEST(AccountCheckOfARecord, LayoutsEmptyAndCheckDigitsInEachMode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Database db(dir.path(), true);
  TableDef d;
  d.name = QStringLiteral("Rachunki.DB");
  d.fields = {{QStringLiteral("Konto"), FieldType::Alpha, 50, false}};
  db.createTable(d);
  Dataset ds(&db);
  ds.setTableName(d.name);
  ds.addCalculatedField(QStringLiteral("Lk"), FieldType::Alpha, 2);
  // Lk is computed from Konto rather than stored, so each appended record brings its own check
  // digits. The handler is set before the dataset is opened.
  ds.onCalcFields = [](Dataset &t) {
    t.fieldByName(QStringLiteral("Lk"))
        .setString(NrbCheckDigits(t.fieldByName(QStringLiteral("Konto")).asString(), 1));
  };
  ds.open();

  enum Problem { None, Layout, CheckDigits };
  // Spacing decides which text applies. A grouped number with wrong digits, 99 or 95 instead of
  // 94, gets the message about check digits; an ungrouped one with its last digit changed gets the
  // general text naming both possible faults. A number written without check digits passes.
  struct Case {
    const char *account;
    Problem problem;
  } cases[] = {
      {"", None},
      {"94109015220000000052255177", None},
      {"94 1090 1522 0000 0000 5225 5177", None},
      {"94 10901522 00000000 52255177", None},
      {"10901522-1699986-128-00-0-999", None},
      {"1090 1522 0000 0000 5225 5177", None},
      {"99 1090 1522 0000 0000 5225 5177", CheckDigits},
      {"95 10901522 00000000 52255177", CheckDigits},
      {"94109015220000000052255178", Layout},
      {"konto", Layout},
  };
  const QString layoutStart =
      QStringLiteral("Nieprawidłowy numer rachunku bankowego lub zła liczba kontrolna");
  const QString digitsStart =
      QStringLiteral("Nieprawidłowy numer rachunku bankowego\r\n\r\nLiczba kontrolna");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.account);
    ds.append();
    ds.fieldByName(QStringLiteral("Konto")).setString(QString::fromUtf8(c.account));
    ds.post();
    const QString expected = c.problem == None ? QString() : c.problem == Layout ? layoutStart : digitsStart;

    ScriptedMessages user([](const QString &fault) { ADD_FAILURE() << fault.toStdString(); });
    ScopedUserMessages scope(&user);
    // The last argument is the mode: 0 shows a warning and returns its text, 1 raises an error
    // with that text, and 2 just returns it.
    const QString warned = CheckAccountNumberField(QStringLiteral("Konto"), QStringLiteral("Lk"), ds, 0);
    // For a valid account the expected start is empty and would match anything, so this check is
    // the one that counts there.
    EXPECT_EQ(warned.isEmpty(), c.problem == None);
    EXPECT_TRUE(warned.startsWith(expected));
    // Fatal on purpose, since shown()[0] below is valid only if a message was shown.
    ASSERT_EQ(user.count(MsgKind::Warning), c.problem == None ? 0 : 1);
    if (c.problem != None) {
      EXPECT_EQ(user.shown()[0].request.caption, QStringLiteral("Uwaga"));
      EXPECT_EQ(user.shown()[0].request.text, warned);
    }
    if (c.problem == None) {
      EXPECT_NO_THROW(CheckAccountNumberField(QStringLiteral("Konto"), QStringLiteral("Lk"), ds, 1));
    } else {
      try {
        CheckAccountNumberField(QStringLiteral("Konto"), QStringLiteral("Lk"), ds, 1);
        ADD_FAILURE() << "no exception";
      } catch (const Error &e) {
        EXPECT_EQ(e.text(), warned);
      }
    }
    // Any other mode tells nobody.
    EXPECT_EQ(CheckAccountNumberField(QStringLiteral("Konto"), QStringLiteral("Lk"), ds, 2), warned);
    // The count is still that of the mode 0 call, so modes 1 and 2 showed nothing.
    EXPECT_EQ(user.shown().size(), c.problem == None ? 0u : 1u);
  }
}

} // namespace
} // namespace dz::test
