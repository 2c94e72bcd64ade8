// The bank and tax-office library updates against a web server on loopback: the files are fetched
// from the service address of program.ini, checked whole, the questions answered by a script, and
// the registers compared row by row with what they held before.
#include "data/tdm_fixture.h"

#include "data/schema_catalogue.h"
#include "foundation/account_numbers.h"
#include "foundation/codepage.h"
#include "foundation/downloader.h"
#include "foundation/progress.h"
#include "foundation/system_helpers.h"
#include "imports/bank_library_update.h"
#include "imports/library_update.h"
#include "imports/tax_office_library_update.h"
#include "platform/error.h"
#include "support/http_server.h"

#include <QDir>
#include <QFile>

// Texts in the failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Conditional messages through the real store with a scripted window: each shown message takes the
// next answer (and whether its box was ticked); the texts are kept.
class ScriptedCondWindow : public CondMessageWindow {
public:
  CondAnswer Show(int number, const QString &text, int kind) override {
    shown.push_back({number, kind, text});
    // Calling front() on an empty deque is undefined, so an unplanned message is reported as a
    // test failure and given a fixed answer. The code under test can then run to its end.
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected conditional message " << number << ": " << text.toStdString();
      return {7, false};
    }
    const CondAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<CondAnswer> answers;
  std::vector<RecordingCondWindow::Shown> shown;
};

// Sends the shell's conditional messages through a real CondMessages store, so remembered answers
// work as in the program and only the window that would show them is scripted.
class CondShell : public TDMShell {
public:
  CondShell(Settings &settings, const QString &ownIni) : cond(settings, window, ownIni) {}
  int ShowCondMessage(int number, const QString &text, int storage, int kind) override {
    return cond.ShowCondMessage(number, text, storage, kind);
  }
  void ReenableCondMessage(int number, int storage) override { cond.ReenableCondMessage(number, storage); }
  // Declared before cond, which is built with a reference to it: members are constructed in this
  // order and destroyed in the reverse one, so the window outlives the store.
  ScriptedCondWindow window;
  CondMessages cond;
};

// A progress window whose Break is clicked at the given step (0: never).
class BreakingView : public ProgressView {
public:
  BreakingView(TProgress &p, int breakAt, QStringList &messages)
      : progress_(p), breakAt_(breakAt), messages_(messages) {}
  void ShowRun(const QString &caption, const QString &message, bool) override {
    messages_ << caption << message;
  }
  void SetMessage(const QString &m) override { messages_ << m; }
  void SetBar(int) override {}
  void SetPercent(const QString &) override {}
  void SetRemaining(const QString &) override {}
  void SetElapsed(const QString &) override {}
  void ProcessPendingEvents() override {
    // With breakAt_ at 0 the test stops before the increment and nothing is counted. Otherwise the
    // break is asked for once, at the call whose number equals breakAt_, and not again on later
    // calls.
    if (breakAt_ > 0 && ++events_ == breakAt_)
      progress_.RequestBreak();
  }
  void ProcessOwnEvent() override {}
  void HideWindow() override {}

private:
  TProgress &progress_;
  int breakAt_, events_ = 0;
  // Refers to the list in BreakingUi, so the texts can still be read after the view itself is
  // destroyed.
  QStringList &messages_;
};
class BreakingUi : public ProgressUi {
public:
  std::unique_ptr<ProgressView> CreateView(TProgress &p, int) override {
    // The view takes a copy of breakAt as it is now and counts from 0, so a test has to set
    // breakAt before it starts the update.
    return std::make_unique<BreakingView>(p, breakAt, messages);
  }
  bool CursorIsDefault() override { return true; }
  void SetBusyCursor(Cursor) override {}
  void RestoreDefaultCursor() override {}
  int breakAt = 0;
  QStringList messages;
};

// A valid account number in the bank of the given number.
QString AccountIn(const QString &bank, const QString &rest = QStringLiteral("0000000012345678")) {
  // The check digits are worked out over the bank number and the rest and put in front: 2 + 8 + 16
  // gives the 26 digits of a Polish account number.
  return NrbCheckDigits(bank + rest, 0) + bank + rest;
}

// Two firms, each with its own database, a library server on loopback and a data module whose
// shell has scripted conditional messages. A test fills the registers, serves a file, runs an
// update and compares the rows.
class LibraryUpdateTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    // Without the shipped dictionaries the registers hold only the rows of the test.
    QDir(Path("PREFILES")).removeRecursively();
    ASSERT_TRUE(QDir(root.path()).mkpath("work"));
    ASSERT_TRUE(QDir(root.path()).mkpath("www/Service/Biblioteki"));
    ASSERT_TRUE(QDir(root.path()).mkpath("www/Kursy"));
    Vars().WorkDir = Path("work");
    // The answer is fixed, so whether the machine has a connection does not matter to the tests.
    SetInternetProbe([] { return true; });
    ASSERT_TRUE(server.Start(Path("www")));
    // Both addresses are written after the server has started and point to it, so the updates ask
    // the local server for their files.
    settings.WriteProgramString(U("Ogólne"), "AdresNBP", server.Base());
    settings.WriteProgramString(U("Ogólne"), "AdresSerwisu", server.Base());
    QFile index(Path("www/Kursy/KursyA.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html></html>\n");
    index.close();
    downloader = std::make_unique<HttpDownloader>(Path("brak.txt"));
    shell2 = std::make_unique<CondShell>(settings, Path("own.ini"));
    dm = std::make_unique<TDM>(settings, *shell2);
    // The old progress interface is kept for TearDown. This one is a member of the fixture, and a
    // pointer to it left behind would dangle after the test.
    previousUi = SetProgressUi(&progressUi);
    Vars().ProgressEnabled = true;
    AddFirm(11, "DANE.11");
    AddFirm(12, "DANE.12");
  }
  void TearDown() override {
    SetProgressUi(previousUi);
    // dm was built on *shell2 and goes first, while the shell still exists.
    dm.reset();
    downloader.reset();
    SetInternetProbe(nullptr);
    TdmTest::TearDown();
  }

  Database &Bin() { return Db("BIN"); }
  // Adds the firm's row and makes its folder and database, with the two tables in which the tests
  // make a bank or an office used by a firm: KONTRAH.DB for banks, NPrzelew.DB for offices.
  void AddFirm(int id, const QString &folder) {
    Bin().exec("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (?, ?, ?)",
               {id, QStringLiteral("Firma %1").arg(id), folder});
    ASSERT_TRUE(QDir(root.path()).mkpath(folder));
    { Database made(Path(folder), true); }
    // The object in the block above only creates the database file and is gone at its closing
    // brace; the work is done on the fixture's own connection.
    Database &db = Db(folder);
    for (const char *t : {"KONTRAH.DB", "NPrzelew.DB"})
      if (!db.tableExists(QString::fromLatin1(t)))
        db.createTable(FindCatalogueTable(QString::fromLatin1(t))->def);
  }
  // Returns the id by last_insert_rowid(), which holds for the latest insert on this connection,
  // so nothing may be inserted between the two statements. "@UC" starts at 0; a test that wants
  // the bank counted as used sets it to 1.
  qint64 AddBank(const QString &number, const QString &name) {
    Bin().exec("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\", \"@UC\") VALUES (?, ?, 0)", {name, number});
    return Bin().scalar("SELECT last_insert_rowid()").toLongLong();
  }
  qint64 AddOffice(const QString &name, const QString &code, const QVariant &defaultKind) {
    // An empty code is stored as NULL, which makes an office that can be found by its name but not
    // by a code.
    Bin().exec(
        U("INSERT INTO \"URZSKARB.DB\" (\"Nazwa\", \"Kod\", \"Domyślny\", \"@UC\") VALUES (?, ?, ?, 0)"),
        {name, code.isEmpty() ? QVariant() : QVariant(code), defaultKind});
    return Bin().scalar("SELECT last_insert_rowid()").toLongLong();
  }
  // The library file on the server, written in code page 1250.
  void Serve(const QString &file, const QString &text) {
    QFile f(Path("www/Service/Biblioteki/" + file));
    // WriteOnly empties an existing file, so serving the same name again replaces the library and
    // does not add to it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToCp1250(text));
  }
  // One string for each row, the cells joined with "|". A NULL becomes an empty cell, so it looks
  // the same as an empty text in the comparisons.
  QStringList Rows(const QString &sql) {
    QStringList rows;
    Statement st = Bin().prepare(sql);
    while (st.step()) {
      QStringList cells;
      for (int c = 0; c < st.columnCount(); ++c)
        cells << st.column(c).toString();
      rows << cells.join('|');
    }
    return rows;
  }
  QStringList Banks() {
    // Ordered by bank number and not by id, so the expected lists follow the numbers whatever the
    // order of the inserts.
    return Rows("SELECT \"@I\", \"Nr banku\", \"Nazwa\" FROM \"BANK.DB\" ORDER BY \"Nr banku\"");
  }
  QStringList Offices() {
    return Rows(
        U("SELECT \"@I\", \"Kod\", \"Nazwa\", \"Nazwa 1\", \"Nazwa 2\", \"Kierunkowy\", \"Centrala\", "
          "\"Bezpośredni\", \"Fax\", \"CIT\", \"VAT\", \"PIT\", \"INNE\", \"Domyślny\", \"@IBank\" "
          "FROM \"URZSKARB.DB\" ORDER BY \"@I\""));
  }
  // Both registers in one list, taken before and after an update that must leave no trace.
  QStringList Everything() { return Banks() + QStringList{"--"} + Offices(); }
  // Runs an update; the text of the error it ended with, empty when none.
  template <class Update> QString RunUpdate() {
    Update update(*dm);
    // The return type is spelled out because a lambda without it would return the downloader by
    // value and not the fixture's own.
    update.Downloader = [this]() -> HttpDownloader & { return *downloader; };
    try {
      update.Run();
    } catch (const Error &e) {
      // An Error is an expected outcome and its text goes back to the test; the handler below
      // turns any other standard exception into a test failure.
      return e.text();
    } catch (const std::exception &e) {
      ADD_FAILURE() << e.what();
      return QString::fromUtf8(e.what());
    }
    return {};
  }
  QString RunBanks() {
    // The opening question is answered here, so further answers a test queues beforehand would be
    // taken before this one.
    user.Answer(IdYes, U("Czy chcesz zaktualizować bibliotekę banków?"));
    return RunUpdate<BankLibraryUpdate>();
  }
  QString RunOffices() {
    user.Answer(IdYes, U("Czy chcesz zaktualizować bibliotekę urzędów skarbowych?"));
    return RunUpdate<TaxOfficeLibraryUpdate>();
  }
  // The numbers of all messages shown since the test began. The list is not emptied between two
  // updates, so a second run adds to the first.
  std::vector<int> CondNumbers() const {
    std::vector<int> out;
    for (const auto &s : shell2->window.shown)
      out.push_back(s.number);
    return out;
  }

  LocalHttpServer server;
  std::unique_ptr<HttpDownloader> downloader;
  std::unique_ptr<CondShell> shell2;
  BreakingUi progressUi;
  ProgressUi *previousUi = nullptr;
};

TEST(LibraryLines, CommaListsAndTelephones) {
  // The text and each part are trimmed, but a comma stays with the part before it, and so does a
  // space in front of that comma: "1 ,". An empty text gives one empty part, and a comma at the
  // end gives an empty last part.
  EXPECT_EQ(SplitCommaList(" 1 , 2,3 "), QStringList({"1 ,", "2,", "3"}));
  EXPECT_EQ(SplitCommaList(""), QStringList({""}));
  EXPECT_EQ(SplitCommaList("1,"), QStringList({"1,", ""}));
  struct Case {
    const char *field, *direct, *switchboard;
  } cases[] = {
      {"22 111 11 11 (centrala), 22 222 22 22", "22 222 22 22\r\n", "22 111 11 11\r\n"},
      {"", "\r\n", ""},
      {"1 (Centrala), 2, 3 (centrala), 4", "2,\r\n4\r\n", "3\r\n1,\r\n"},
      {"5, 6", "5,\r\n6\r\n", ""},
  };
  // Numbers marked "(centrala)", in either case, go to the switchboard, each new one in front of
  // those before it. "1 (Centrala), 2, 3 (centrala), 4" gives 3 above 1 there and 2 above 4 among
  // the direct numbers. An empty field still leaves one line break in direct and nothing in
  // switchboard.
  for (const Case &c : cases) {
    const TaxOfficePhones p = SplitTaxOfficePhones(U(c.field));
    EXPECT_EQ(p.direct, U(c.direct)) << c.field;
    EXPECT_EQ(p.switchboard, U(c.switchboard)) << c.field;
  }
  EXPECT_EQ(FaxLines("7, 8"), "7,\r\n8\r\n");
  EXPECT_EQ(LibraryStepEvery(13), 1);
  EXPECT_EQ(LibraryStepEvery(29), 2);
}

TEST(LibraryLines, BankLinesAreCutAsTheServiceWritesThem) {
  const std::vector<BankLibraryEntry> e =
      ParseBankLibrary({{1, "x;10100000;Bank; z średnikiem "}, {2, ""}, {3, "y; 10200003"}, {4, "  "}});
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].number, "10100000");
  EXPECT_EQ(e[0].name, U("Bank; z średnikiem "));
  EXPECT_EQ(e[1].line, 3);
  EXPECT_EQ(e[1].number, "10200003");
  EXPECT_EQ(e[1].name, "");
  // One bad line refuses the whole library even after a good one. The four cases are a header,
  // seven digits, no semicolon at all and an empty number.
  for (const char *bad : {"Lp;Numer;Nazwa", "x;1010000;Siedem", "bez srednika", "x;;Pusty"}) {
    try {
      ParseBankLibrary({{1, "x;10100000;Dobry"}, {2, QString::fromUtf8(bad)}});
      ADD_FAILURE() << bad;
    } catch (const Error &err) {
      EXPECT_TRUE(err.text().startsWith(U("Nr banku musi się składać z ośmiu cyfr")))
          << err.text().toStdString();
      // The message names the line by its number in the file and quotes it unchanged, so the user
      // can find it.
      EXPECT_TRUE(err.text().contains(U("Plik banki.csv, wiersz 2:\r") + QString::fromUtf8(bad)))
          << err.text().toStdString();
    }
  }
}

TEST_F(LibraryUpdateTest, BanksAreRenamedOnAnswerAddedAndPurgedUnlessSomethingUsesThem) {
  // The five banks differ in what holds them: a firm's account, a tax office, nothing, a
  // contractor and the "@UC" count. Only the third may be purged.
  const qint64 byAccount = AddBank("10100000", "NBP stary");
  const qint64 byOffice = AddBank("10200003", "PKO stary");
  const qint64 unused = AddBank("10300005", U("Nieużywany"));
  const qint64 byContractor = AddBank("10500002", "Kontrahenta");
  const qint64 counted = AddBank("10600005", "Policzony");
  Bin().exec("UPDATE \"BANK.DB\" SET \"@UC\" = 1 WHERE \"@I\" = ?", {counted});
  Bin().exec("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"@IBank\") VALUES (1, 'Główny', ?)",
             {byAccount});
  AddOffice("US", "", 1);
  Bin().exec("UPDATE \"URZSKARB.DB\" SET \"@IBank\" = ?", {byOffice});
  // The contractor belongs to the second firm, not the current one.
  Db("DANE.12").exec("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"@IB\") VALUES (1, ?)", {byContractor});
  Serve("banki.csv", U("1;10100000;Narodowy Bank Polski\r\n2;10200003;PKO BP\r\n\r\n3;12400001;Nowy; bank "
                       "żółty\r\n4;10200003;PKO BP\r\n"));
  // The bank listed twice is asked about twice: a No holds for its line only.
  shell2->window.answers = {{IdYes, false}, {IdNo, false}, {IdNo, false}};
  // The new bank 12400001 is added without a question, so the four lines of the file need three
  // answers: Yes for 10100000 and No for both lines of 10200003.
  EXPECT_EQ(RunBanks(), "");
  EXPECT_EQ(CondNumbers(), std::vector<int>({507, 507, 507}));
  ASSERT_EQ(shell2->window.shown.size(), 3u);
  EXPECT_EQ(shell2->window.shown[0].text,
            U("Bank \"Narodowy Bank Polski\" o numerze 10100000 jest używany pod nazwą \"NBP stary\", użyć "
              "nowej nazwy?"));
  EXPECT_EQ(shell2->window.shown[0].kind, CondQuestion);
  const QString newId =
      Bin().scalar("SELECT \"@I\" FROM \"BANK.DB\" WHERE \"Nr banku\" = '12400001'").toString();
  // 10500002 and 10600005 are not in the file and still stay, since a contractor and the count
  // hold them. 10200003 keeps its old name after the two refusals.
  EXPECT_EQ(Banks(), QStringList({QStringLiteral("%1|10100000|Narodowy Bank Polski").arg(byAccount),
                                  QStringLiteral("%1|10200003|PKO stary").arg(byOffice),
                                  QStringLiteral("%1|10500002|Kontrahenta").arg(byContractor),
                                  QStringLiteral("%1|10600005|Policzony").arg(counted),
                                  newId + U("|12400001|Nowy; bank żółty")}));
  EXPECT_FALSE(Banks().join(' ').contains(QString::number(unused) + "|10300005"));
  EXPECT_TRUE(user.texts().contains(U("Poprawnie odczytano bibliotekę banków.")));
  EXPECT_TRUE(server.Requests().contains("/Service/Biblioteki/banki.csv"));
  EXPECT_TRUE(progressUi.messages.contains(U("Import biblioteki banków")));
  EXPECT_TRUE(progressUi.messages.contains(U("Wyszukiwanie nieużywanych banków - proszę czekać...")));
  EXPECT_TRUE(progressUi.messages.contains(U("Aktualizowanie biblioteki banków")));
}

TEST_F(LibraryUpdateTest, ARememberedAnswerHoldsForOneUpdateOnly) {
  const qint64 a = AddBank("10100000", "A stary");
  const qint64 b = AddBank("10200003", "B stary");
  // Both banks are given an account, so that a new name is asked about and neither is purged.
  Bin().exec(
      "INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"@IBank\") VALUES (1, 'R1', ?), (1, 'R2', ?)",
      {a, b});
  Serve("banki.csv", "1;10100000;A nowy\r\n2;10200003;B nowy\r\n");
  // Yes with "do not show again": the second bank takes the remembered Yes.
  shell2->window.answers = {{IdYes, true}};
  EXPECT_EQ(RunBanks(), "");
  // One message for two renamed banks: the second was answered from the store.
  EXPECT_EQ(CondNumbers(), std::vector<int>({507}));
  EXPECT_EQ(Banks(), QStringList({QStringLiteral("%1|10100000|A nowy").arg(a),
                                  QStringLiteral("%1|10200003|B nowy").arg(b)}));
  // The next update asks again.
  Serve("banki.csv", "1;10100000;A trzeci\r\n");
  shell2->window.answers = {{IdNo, false}};
  EXPECT_EQ(RunBanks(), "");
  // The second 507 comes from the second update, so the Yes remembered in the first did not carry
  // over. Its No leaves the name the first update had written.
  EXPECT_EQ(CondNumbers(), std::vector<int>({507, 507}));
  EXPECT_EQ(Banks().value(0), QStringLiteral("%1|10100000|A nowy").arg(a));
}

TEST_F(LibraryUpdateTest, ABrokenFileABreakOrARefusedDownloadChangesNothing) {
  // Nothing uses these rows, so a purge that was not held back or undone would show at once in the
  // comparison with before.
  AddBank("10100000", "Stary");
  AddBank("10300005", U("Nieużywany"));
  AddOffice("US Nieużywany", "0001", 0);
  const QString account = AccountIn("10100000");
  const QStringList before = Everything();
  const QString header = "Nazwa;Nazwa1;Nazwa2;Kier;Tel;Fax;CIT;VAT;PIT;X;INNE;;;;;;;;;Kod\r\n";
  auto office = [&](const QString &name, const QString &cit, const QString &code) {
    return name + ";Urząd;ul. Prosta 1;22;1, 2;3;" + cit + ";;;;;;;;;;;;;" + code + "\r\n";
  };
  struct Case {
    const char *what;
    QString file, text, expected;
    bool banks;
  } cases[] = {
      {"header line", "banki.csv", "Lp;Numer;Nazwa\r\n1;10100000;Bank\r\n", "wiersz 1", true},
      {"seven digits", "banki.csv", "1;10100000;Bank\r\n2;1020000;Siedem\r\n", "wiersz 2", true},
      {"short office line", "uskarb.csv", header + office("US A", account, "1471") + "US B;Urząd;1;2\r\n",
       "wiersz 3", false},
      {"invalid account", "uskarb.csv", header + office("US A", "99" + account.mid(2), "1471"), "wiersz 2",
       false},
      {"no short name", "uskarb.csv", header + office("", account, "1471"), "wiersz 2", false},
  };
  for (const Case &c : cases) {
    Serve(c.file, c.text);
    const QString error = c.banks ? RunBanks() : RunOffices();
    EXPECT_TRUE(error.contains(c.expected)) << c.what << ": " << error.toStdString();
    EXPECT_EQ(Everything(), before) << c.what;
    EXPECT_TRUE(shell2->window.shown.empty()) << c.what;
  }

  // Break in the progress window while the lines are written: the purge is undone too.
  Serve("banki.csv", "1;12400001;A\r\n2;12400002;B\r\n3;12400003;C\r\n4;12400004;D\r\n");
  // The break comes at the eighth time this run's progress view is asked to process events.
  progressUi.breakAt = 8;
  // Queued by hand and not through RunBanks, because the answer to the question about breaking off
  // has to come after the opening one.
  user.Answer(IdYes, U("Czy chcesz zaktualizować bibliotekę banków?"));
  user.Answer(IdYes, U("Przerwać operację?"));
  EXPECT_EQ(RunUpdate<BankLibraryUpdate>(), U("Import przerwany przez użytkownika"));
  EXPECT_EQ(Everything(), before);
  // Set back to 0, or the later runs of this test would be broken off too.
  progressUi.breakAt = 0;

  // The file is missing on the server, the server is gone, or there is no service address.
  QFile::remove(Path("www/Service/Biblioteki/banki.csv"));
  // A failed download is no Error: the update ends normally, so the returned text is empty, and
  // the user is told the address instead.
  EXPECT_EQ(RunBanks(), "");
  EXPECT_TRUE(user.texts().last().startsWith(U("Przerwano pobieranie danych ze strony ") + server.Base() +
                                             "/Service/Biblioteki/banki.csv"))
      << user.texts().last().toStdString();
  Serve("uskarb.csv", header);
  // The file is in place, so it is the stopped server alone that makes this download fail.
  server.Stop();
  EXPECT_EQ(RunOffices(), "");
  EXPECT_TRUE(user.texts().last().startsWith(U("Przerwano pobieranie danych ze strony ")))
      << user.texts().last().toStdString();
  settings.WriteProgramString(U("Ogólne"), "AdresSerwisu", "");
  EXPECT_EQ(RunBanks(), "");
  EXPECT_TRUE(user.texts().last().contains("/Service/Biblioteki/banki.csv"))
      << user.texts().last().toStdString();
  EXPECT_EQ(Everything(), before);
}

// The downloader answered success and still no file lies in the work folder (taken away by
// someone else meanwhile): both updates say which file is missing and change nothing.
template <class Update> class FileGoneUpdate : public Update {
public:
  using Update::Update;

protected:
  // Sends no request. It removes whatever lies under the target name, so a file left from an
  // earlier run cannot hide the case, and then reports success.
  bool Download(HttpDownloader &, const QString &, const QString &file) override {
    QFile::remove(file);
    return true;
  }
};

TEST_F(LibraryUpdateTest, AFileMissingAfterTheDownloadIsReportedByBothUpdates) {
  AddBank("10100000", "Stary");
  AddOffice(U("US Nieużywany"), "0001", 0);
  const QStringList before = Everything();

  user.Answer(IdYes, U("Czy chcesz zaktualizować bibliotekę banków?"));
  EXPECT_EQ(RunUpdate<FileGoneUpdate<BankLibraryUpdate>>(), "");
  EXPECT_EQ(user.texts().last(), U("Brak pliku BANKI.CSV w podanej lokalizacji."));
  EXPECT_EQ(user.count(MsgKind::Warning), 1);

  user.Answer(IdYes, U("Czy chcesz zaktualizować bibliotekę urzędów skarbowych?"));
  EXPECT_EQ(RunUpdate<FileGoneUpdate<TaxOfficeLibraryUpdate>>(), "");
  EXPECT_EQ(user.texts().last(), U("Brak pliku USKARB.CSV w podanej lokalizacji."));
  // The count runs over the whole test, so 2 means one warning for each update.
  EXPECT_EQ(user.count(MsgKind::Warning), 2);

  EXPECT_EQ(Everything(), before);
  EXPECT_TRUE(shell2->window.shown.empty());
}

TEST_F(LibraryUpdateTest, TaxOfficesAreMatchedByCodeThenNameAndKeepTheirChoiceOfAccount) {
  const qint64 bank = AddBank("10100039", "NBP O/Okr. Warszawa");
  // The name differs from the file's "US Stare Miasto", so only the code 1471 can match this
  // office. The first firm's "@IUrzad" makes it used.
  const qint64 byCode = AddOffice("US Stare", "1471", 0);
  Bin().exec("UPDATE \"FIRM.DB\" SET \"@IUrzad\" = ? WHERE \"@I\" = 11", {byCode});
  // Has no code, so the line with code 1472 can reach it by its name only.
  const qint64 byName = AddOffice("US Nowe Miasto", "", 2);
  // Paid to by a transfer of the second firm.
  Db("DANE.12").exec("INSERT INTO \"NPrzelew.DB\" (\"@IOdbiorca\") VALUES (?)", {byName});
  const qint64 unused = AddOffice(U("US Nieużywany"), "0001", 1);
  // The four accounts are in the same bank and differ in their last digit and check digits, so a
  // number written into the wrong column shows. Their bank number is that of the bank added above,
  // whose id is expected in "@IBank".
  const QString cit = AccountIn("10100039", "2223000000000001"),
                vat = AccountIn("10100039", "2223000000000002"),
                pit = AccountIn("10100039", "2223000000000003"),
                other = AccountIn("10100039", "2223000000000004");
  // The code is followed by a space, which must not reach the register. The "x" stands between the
  // PIT account and the other one and is not stored.
  auto line = [&](const QString &name, const QString &phones, const QString &code) {
    return name + U(";Urząd Skarbowy ") + name + ";ul. Prosta 1;22;" + phones + ";22 333 33 33, 22 444;" +
           cit + ";" + vat + ";" + pit + ";x;" + other + ";;;;;;;;;" + code + " \r\n";
  };
  Serve("uskarb.csv", "Nazwa;...\r\n" +
                          line("US Stare Miasto", "22 111 11 11 (centrala), 22 222 22 22", "1471") +
                          line("US Nowe Miasto", "", "1472") + line(U("US Żoliborz"), "", "1473"));
  shell2->window.answers = {{IdYes, false}, {IdNo, false}};
  EXPECT_EQ(RunOffices(), "");
  // 507 asks about the office found by its code, 508 about the one found by its name; the new
  // office raises no question.
  EXPECT_EQ(CondNumbers(), std::vector<int>({507, 508}));
  ASSERT_EQ(shell2->window.shown.size(), 2u);
  EXPECT_EQ(shell2->window.shown[0].text,
            U("Urząd skarbowy \"US Stare\" o kodzie \"1471\" jest używany, aktualizować dane?"));
  EXPECT_EQ(shell2->window.shown[1].text,
            U("Urząd skarbowy o nazwie \"US Nowe Miasto\" jest używany, aktualizować dane?"));
  const QStringList rows = Offices();
  ASSERT_EQ(rows.size(), 3) << rows.join('\n').toStdString();
  const QString fax = "22 333 33 33,\r\n22 444\r\n";
  // Each arg() call fills the lowest numbers still open: the id takes %1, the five texts %2 to %6
  // and the bank %7. "Domyślny" is still 0, although the rest of the row comes from the file.
  EXPECT_EQ(rows[0], QStringLiteral("%1|1471|US Stare Miasto|Urząd Skarbowy US Stare Miasto|ul. Prosta 1|22|"
                                    "22 111 11 11\r\n|22 222 22 22\r\n|%2|%3|%4|%5|%6|0|%7")
                         .arg(byCode)
                         .arg(fax, cit, vat, pit, other)
                         .arg(bank));
  // After the No the row is as it was, without even the code 1472 from the file, and its
  // "Domyślny" is still 2.
  EXPECT_EQ(rows[1], QStringLiteral("%1||US Nowe Miasto|||||||||||2|").arg(byName));
  // The new office's id is not known beforehand, so the row is compared from its code on. It gets
  // 1 as "Domyślny", and its empty telephone field gives an empty switchboard and a single line
  // break.
  EXPECT_TRUE(rows[2].endsWith(U("|1473|US Żoliborz|Urząd Skarbowy US Żoliborz|ul. Prosta 1|22||\r\n|") +
                               fax + "|" + cit + "|" + vat + "|" + pit + "|" + other + "|1|" +
                               QString::number(bank)))
      << rows[2].toStdString();
  EXPECT_FALSE(rows.join(' ').startsWith(QString::number(unused) + "|"));
  EXPECT_TRUE(user.texts().contains(U("Import biblioteki urzędów skarbowych zakończony")));

  // A file of its header alone: only the purge, which takes the new office too (nothing uses it).
  AddOffice("US Inny", "0002", 1);
  Serve("uskarb.csv", "Nazwa;...\r\n");
  EXPECT_EQ(RunOffices(), "");
  // The two offices held by a firm and by a transfer stay although the file lists no office at
  // all; "US Inny" and "US Żoliborz" are gone.
  EXPECT_EQ(Offices(), rows.mid(0, 2));
  EXPECT_EQ(CondNumbers().size(), 2u);
}

} // namespace
