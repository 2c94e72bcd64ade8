// The transfers module: defaults of a new transfer, the period question and the period range, the
// checks before a transfer is stored, the closed period, the coded fields' texts, the calculated
// fields and the messages to the owning window.
#include "foundation/dates.h"
#include "foundation/zbuffer.h"
#include "platform/error.h"
#include "przdm_fixture.h"

namespace dz::test {
namespace {

// Tests the transfer rules in two layers: first as plain functions given dates and texts, then
// through TPrzDM working on the fixture's database. The module tests reach the table through
// Prz(), which builds the module and opens the table when needed, then insert, set fields, post
// and read back the row, the messages shown or the exception. Vars() carries the working date, the
// period and the closing date, so a test sets these before the step that reads them. An owning
// window on the table changes how questions and warnings are put, and a test chooses it through
// OwnerWindow.
TEST(TransferRules, DefaultsFollowTheWorkingDate) {
  struct Case {
    QDate date;
    const char *zus, *declaration;
    int rok;
    const char *month;
  };
  // The first two rows sit on either side of 1 April 2004, when the code turns from "51" to "US"
  // and the declaration from year-month "200403" to month-year "042004". The tax period is the
  // month before the date, with a two-digit year: 10 January 2011 gives year 10 and month "12",
  // and 15 January 2000 gives 99 and "12".
  const Case cases[] = {
      {QDate(2004, 3, 31), "51", "200403", 4, "02"},  {QDate(2004, 4, 1), "US", "042004", 4, "03"},
      {QDate(2011, 1, 10), "US", "012011", 10, "12"}, {QDate(2000, 1, 15), "51", "200001", 99, "12"},
      {QDate(1999, 5, 5), "51", "199905", 99, "04"},  {QDate(2011, 12, 31), "US", "122011", 11, "11"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(DefaultZusCode(c.date), QString::fromLatin1(c.zus));
    EXPECT_EQ(DefaultDeclarationPeriod(c.date), QString::fromLatin1(c.declaration));
    const TaxPeriod p = DefaultTaxPeriod(c.date);
    EXPECT_EQ(p.year, c.rok);
    EXPECT_EQ(p.month, QString::fromLatin1(c.month));
  }
}

TEST(TransferRules, FormSymbolAndOrdererBankNumber) {
  struct Symbol {
    const char *title;
    int kind;
    bool matches;
  };
  // Kinds 0, 1 and 2 stand for CIT, VAT and PIT, and 3 for a title with none of their symbols, the
  // empty one included. "AKC-4" counts as VAT, letter case is ignored, and "ćvat" shows that the
  // symbol need not start the title. A title naming both VAT and CIT does not match kind 1.
  const Symbol symbols[] = {{"CIT-8", 0, true},  {"cit-8", 1, false},  {"vat-7", 0, false},
                            {"vat-7", 1, true},  {"AKC-4", 1, true},   {"akc", 2, false},
                            {"PIT-4R", 2, true}, {"PIT-4R", 3, false}, {"PPE", 3, true},
                            {"PPE", 0, false},   {"", 3, true},        {"VAT i CIT", 1, false},
                            {"ćvat", 1, true}};
  for (const Symbol &s : symbols)
    EXPECT_EQ(FormSymbolMatches(u(s.title), s.kind), s.matches) << s.title << " " << s.kind;

  struct Bank {
    const char *account;
    bool ok;
    const char *stored;
  };
  // An accepted number has eight bank digits and something after them, so "12345678" alone is
  // refused. One separator after the fourth digit is tolerated and taken out: "1234 5678-0000"
  // becomes "12345678-0000", while later separators stay as typed.
  const Bank banks[] = {
      {"1234-5678 0000 1111 2222 3333", true, "12345678 0000 1111 2222 3333"},
      {"1234 5678-0000", true, "12345678-0000"},
      {"12345678-0000", true, "12345678-0000"},
      {"123456780000", true, "123456780000"},
      {"1234567X 0000 1111", false, nullptr},
      {"12345678/0000", false, nullptr},
      {"12345678", false, nullptr},
      {"1234", false, nullptr},
      {"", false, nullptr},
  };
  for (const Bank &b : banks) {
    QString account = u(b.account);
    EXPECT_EQ(CheckOrdererBankNumber(account), b.ok) << b.account;
    // The function rewrites its argument in place, so a refused number must come back exactly as
    // it was given.
    EXPECT_EQ(account, b.ok ? u(b.stored) : u(b.account)) << b.account;
  }
}

TEST(TransferRules, PeriodRangeAndQuestion) {
  const QDate today(2011, 5, 20), begin(2011, 3, 1), end(2011, 3, 31);
  // Code 3 is a month and 13 a whole year, and both use the dates given. Code 14 is a free range
  // whose ends may be missing, and 15 sets no limit even when dates are there.
  EXPECT_EQ(RegisterPeriodRange(3, begin, end, today), (DateRange{begin, end}));
  EXPECT_EQ(RegisterPeriodRange(13, QDate(2011, 1, 1), QDate(2011, 12, 31), today),
            (DateRange{QDate(2011, 1, 1), QDate(2011, 12, 31)}));
  EXPECT_EQ(RegisterPeriodRange(14, begin, end, today), (DateRange{begin, end}));
  EXPECT_EQ(RegisterPeriodRange(14, QDate(), end, today), (DateRange{QDate(), end}));
  // A missing end is replaced by the same day a hundred years after today: 20 May 2011 gives 20
  // May 2111. A missing beginning stays a null date, and with both missing there is no range at
  // all.
  EXPECT_EQ(RegisterPeriodRange(14, begin, QDate(), today), (DateRange{begin, QDate(2111, 5, 20)}));
  EXPECT_EQ(RegisterPeriodRange(14, QDate(), QDate(), today), std::nullopt);
  EXPECT_EQ(RegisterPeriodRange(15, begin, end, today), std::nullopt);

  // The last day still belongs to the period. A year of 0 or a missing end date lets any date
  // through, as the two calls with April 2020 show.
  EXPECT_TRUE(DateInPeriod(QDate(2011, 3, 31), 2011, begin, end));
  EXPECT_FALSE(DateInPeriod(QDate(2011, 4, 1), 2011, begin, end));
  EXPECT_TRUE(DateInPeriod(QDate(2020, 4, 1), 0, begin, end));
  EXPECT_TRUE(DateInPeriod(QDate(2020, 4, 1), 2011, begin, QDate()));
  // The first argument is the date asked about and the second the working date. When they are
  // equal the text opens with "Bieżąca data", otherwise with plain "Data", as the next check
  // shows.
  EXPECT_EQ(PeriodQuestion(QDate(2011, 4, 2), QDate(2011, 4, 2), begin, end),
            u("Bieżąca data (02-04-2011) nie należy do wybranego okresu (01-03-2011 - 31-03-2011). "
              "Dostosować okres?"));
  EXPECT_TRUE(
      PeriodQuestion(QDate(2011, 4, 2), QDate(2011, 4, 3), begin, end).startsWith(u("Data (02-04-2011)")));
}

// ------------------------------------------------------------------------ the module

TEST_F(PrzdmTest, NewTransferTakesTheFirmAndItsDefaultAccount) {
  ZTable &t = Prz();
  t.insert();
  EXPECT_EQ(P("Data").asDate(), QDate(2011, 3, 15));
  // Names are cut to 54 characters. Here the cut falls just after the blank that follows "Która",
  // so the expected text ends with that blank.
  const QString name1 = u("Przedsiębiorstwo Handlowo-Usługowe Wielka Nazwa Która Się Nie Mieści").left(54);
  EXPECT_EQ(P("Nazwa odbiorcy 1").asString(), name1);
  EXPECT_EQ(P("Nazwa zleceniodawcy 1").asString(), name1);
  EXPECT_EQ(P("Nazwa odbiorcy 2").asString(), u("ul. Długa 5"));
  EXPECT_EQ(P("Nazwa zleceniodawcy 2").asString(), u("ul. Długa 5"));
  EXPECT_EQ(P("NIP płatnika").asString(), u("5250001234"));
  EXPECT_EQ(P("Identyfikator uzupełn.").asString(), u("012345678"));
  // The firm's account "94 1090 1522 0000 0000 5225 5177" is split in two ways. The recipient side
  // has three fields: 94, the bank number 10901522 and the rest. The orderer side has two: 94 in
  // "ZLk", and the bank number together with the rest in one field.
  EXPECT_EQ(P("Lk").asString(), u("94"));
  EXPECT_EQ(P("Nr banku").asString(), u("10901522"));
  EXPECT_EQ(P("Nr rachunku odbiorcy").asString(), u("0000 0000 5225 5177"));
  EXPECT_EQ(P("ZLk").asString(), u("94"));
  EXPECT_EQ(P("Nr rachunku zleceniodawcy").asString(), u("10901522 0000 0000 5225 5177"));
  const std::pair<const char *, const char *> texts[] = {{"WP", "P"},
                                                         {"Waluta", "PLN"},
                                                         {"Nr rachunku ZUS", "US"},
                                                         {"Typ wpłaty", "S"},
                                                         {"Numer deklaracji", "01"},
                                                         {"Deklaracja", "032011"},
                                                         {"Typ ident.uzupełn.", "R"},
                                                         {"Typ identyfikatora", "N"},
                                                         {"Typ okresu", "M"},
                                                         {"Nr okresu", "02"}};
  for (const auto &[field, value] : texts)
    EXPECT_EQ(Prz().fieldByName(u(field)).value().toString(), u(value)) << field;
  EXPECT_EQ(P("Kwota").asMoneyUnits(), 0);
  // The flag has to be stored as false and not left null; asBoolean() alone might not tell the two
  // apart.
  EXPECT_FALSE(P("Zus").isNull());
  EXPECT_FALSE(P("Zus").asBoolean());
  // The working date is 15 March 2011, so the tax period is February: year 11 here and "02" in "Nr
  // okresu" above.
  EXPECT_EQ(P("Rok").asInteger(), 11);
  EXPECT_EQ(P("@IRodzajRachunku").asInteger(), 0);
  EXPECT_FALSE(P("Wyeksportowany").isNull());
  FillValid();
  t.post();
  EXPECT_EQ(Transfers(), 1);
  EXPECT_TRUE(user.shown().empty());
}

// The copied row differs from the defaults in each field checked, so a default written over a
// pasted value would show. The empty "Lk" matters most: it must stay empty and not be filled with
// the firm's 94.
TEST_F(PrzdmTest, PastedTransferKeepsItsValuesButTheDateAndTheExportMark) {
  Post({{"Nazwa odbiorcy 1", u("Kowalski")},
        {"Wyeksportowany", true},
        {"Data", QDate(2011, 3, 2)},
        {"Deklaracja", u("999999")},
        {"Lk", QString()}});
  ZTable &t = Prz();
  t.Buffer()->CopyRecord();
  // The working date moves after copying, so the new row's 20 March can come neither from the
  // copied 2 March nor from the old working date.
  Vars().mainCurDate = QDate(2011, 3, 20);
  // The mark has to stand while insert() runs, because that is when the defaults are filled in; it
  // is taken off straight afterwards so that later inserts are ordinary ones.
  t.PastePending = true;
  t.insert();
  t.PastePending = false;
  EXPECT_EQ(P("Nazwa odbiorcy 1").asString(), u("Kowalski"));
  EXPECT_EQ(P("Deklaracja").asString(), u("999999"));
  EXPECT_EQ(P("Lk").asString(), QString());
  EXPECT_EQ(P("Data").asDate(), QDate(2011, 3, 20));
  EXPECT_FALSE(P("Wyeksportowany").asBoolean());
  t.post();
  EXPECT_EQ(Transfers(), 2);
}

TEST_F(PrzdmTest, PeriodQuestionMovesThePeriodAndStoresIt) {
  // The working date is 2 April while the period is still March, which is the mismatch that raises
  // the question.
  SetPeriod(QDate(2011, 4, 2), 3, 2011, QDate(2011, 3, 1), QDate(2011, 3, 31));
  ZTable &t = Prz();
  // From a batch (no owning window) nothing is asked.
  t.insert();
  t.cancel();
  EXPECT_TRUE(user.shown().empty());

  t.OwnerWindow = &window;
  user.Answer(IdNo, u("Bieżąca data (02-04-2011) nie należy do wybranego okresu (01-03-2011 - 31-03-2011)"));
  // Answering no gives up the insert: the table goes back to browsing, and neither the period nor
  // the count of renewals changes.
  EXPECT_THROW(t.insert(), Abort);
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(Vars().mainCurMonth, 3);
  EXPECT_EQ(pshell.renewals, 0);

  user.Answer(IdYes, u("Dostosować okres?"));
  t.insert();
  EXPECT_EQ(t.state(), DatasetState::Insert);
  t.cancel();
  // The new period is the month holding the working date, so 2 April gives code 4 with the range
  // from 1 to 30 April.
  EXPECT_EQ(Vars().mainCurMonth, 4);
  EXPECT_EQ(Vars().mainCurYear, 2011);
  EXPECT_EQ(Vars().mainBeginDate, QDate(2011, 4, 1));
  EXPECT_EQ(Vars().mainEndDate, QDate(2011, 4, 30));
  EXPECT_EQ(pshell.renewals, 1);
  const QString daty = QStringLiteral("Daty");
  EXPECT_EQ(settings.ReadUserInteger(daty, QStringLiteral("mainCurMonth"), 1, 0), 4);
  EXPECT_EQ(settings.ReadUserInteger(daty, QStringLiteral("mainCurYear"), 1, 0), 2011);
  // The period's ends are kept in the settings as text with the day first, not as date values.
  EXPECT_EQ(settings.ReadUserString(daty, QStringLiteral("mainBeginDate"), 1, {}), u("01-04-2011"));
  EXPECT_EQ(settings.ReadUserString(daty, QStringLiteral("mainEndDate"), 1, {}), u("30-04-2011"));

  // Inside the period nothing is asked.
  t.insert();
  t.cancel();
  // The count is still 1: the working date now lies inside April, so this insert neither asked nor
  // moved the period.
  EXPECT_EQ(pshell.renewals, 1);
  t.OwnerWindow = nullptr;
}

TEST_F(PrzdmTest, PeriodRangeLimitsTheRegisterAndKeepsTheCurrentRow) {
  // The dates lie on both edges of March 2011, one day past its end and in the neighbouring years,
  // so a range wrong by a day or a year changes the list. With no owning window, posting them
  // raises no period question.
  for (const QDate &d :
       {QDate(2010, 12, 31), QDate(2011, 3, 1), QDate(2011, 3, 31), QDate(2011, 4, 1), QDate(2012, 1, 1)})
    Post({{"Data", d}});
  ZTable &t = Prz();
  // Walks the table from its first row and so moves the current row. The check on keeping the
  // current row therefore has to locate its own row afterwards.
  auto dates = [&t] {
    QStringList out;
    for (t.first(); !t.eof(); t.next())
      out << t.fieldByName(u("Data")).asDate().toString(QStringLiteral("yyyy-MM-dd"));
    return out;
  };
  struct Case {
    int code;
    QDate begin, end;
    QStringList shown;
  };
  // Each row follows another on the same open table, so a range left over from the row before
  // would show. The last two must lift the limit: code 14 with no dates, and code 15 although it
  // is given the dates of March.
  const Case cases[] = {
      {3, QDate(2011, 3, 1), QDate(2011, 3, 31), {"2011-03-01", "2011-03-31"}},
      {13, QDate(2011, 1, 1), QDate(2011, 12, 31), {"2011-03-01", "2011-03-31", "2011-04-01"}},
      {14, QDate(2011, 3, 31), QDate(2011, 4, 1), {"2011-03-31", "2011-04-01"}},
      {14, QDate(), QDate(2011, 3, 1), {"2010-12-31", "2011-03-01"}},
      {14, QDate(2011, 4, 1), QDate(), {"2011-04-01", "2012-01-01"}},
      {14, QDate(), QDate(), {"2010-12-31", "2011-03-01", "2011-03-31", "2011-04-01", "2012-01-01"}},
      {15,
       QDate(2011, 3, 1),
       QDate(2011, 3, 31),
       {"2010-12-31", "2011-03-01", "2011-03-31", "2011-04-01", "2012-01-01"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    SetPeriod(QDate(2011, 3, 15), c.code, 2011, c.begin, c.end);
    Przdm().ApplyPeriodRange();
    EXPECT_EQ(t.indexName(), u("Wg daty"));
    EXPECT_EQ(dates(), c.shown);
  }
  // The row that was current stays current when the new period shows it.
  SetPeriod(QDate(2011, 3, 15), 13, 2011, QDate(2011, 1, 1), QDate(2011, 12, 31));
  Przdm().ApplyPeriodRange();
  // 31 March is the second row of the March range. Merely going back to the top after narrowing
  // the year to the month would land on 1 March and give another number.
  ASSERT_TRUE(t.locate(u("Data"), QDate(2011, 3, 31)));
  const int id = t.CurrentId();
  SetPeriod(QDate(2011, 3, 15), 3, 2011, QDate(2011, 3, 1), QDate(2011, 3, 31));
  Przdm().ApplyPeriodRange();
  EXPECT_EQ(t.CurrentId(), id);
  // A closed register is left alone.
  t.close();
  // Applying the range must not open the table as a side effect.
  Przdm().ApplyPeriodRange();
  EXPECT_FALSE(t.isOpen());
}

using Values = std::vector<std::pair<const char *, QVariant>>;

// One transfer and its expected outcome. The values are laid over the complete transfer of
// FillValid, so each case spells out just what it spoils. Refusal is the whole exception text and
// warnings are the lines of a single message, in order; a case has one or the other, or neither
// when the transfer is stored silently.
struct PostCase {
  const char *name;
  Values values;
  const char *refusal; // nullptr: stored
  QStringList warnings;
  bool importMode = false;
};

TEST_F(PrzdmTest, BeforePostRulesRefuseOrWarn) {
  const char *badOrdererBank = "Nieprawidłowy nr banku zleceniodawcy";
  // Refusals are gathered and reported together in a fixed order, one per line. An empty orderer
  // account gives two lines, since it also fails the bank number check. Import mode drops the
  // checks for missing data but still refuses a negative amount and still warns of wrong check
  // digits. An empty title on a tax transfer warns twice: it is missing, and it fits kind 3 and
  // not the default 0.
  const PostCase cases[] = {
      {"complete", {}, nullptr, {}},
      {"zus without code",
       {{"Zus", true}, {"Nr rachunku ZUS", QString()}},
       "Nieokreślony numer rachunku ZUS",
       {}},
      {"no orderer account",
       {{"Nr rachunku zleceniodawcy", QString()}},
       "Nieokreślony numer rachunku zleceniodawcy\r\nNieprawidłowy nr banku zleceniodawcy",
       {}},
      {"short recipient bank", {{"Nr banku", u("1090152")}}, "Nieprawidłowy nr banku odbiorcy", {}},
      {"letter in orderer bank",
       {{"Nr rachunku zleceniodawcy", u("1090152X 0000 0000 5225 5177")}},
       badOrdererBank,
       {}},
      {"orderer bank alone", {{"Nr rachunku zleceniodawcy", u("10901522")}}, badOrdererBank, {}},
      {"several refusals",
       {{"Nr banku", u("1090152")}, {"Nr rachunku zleceniodawcy", QString()}, {"Kwota", qint64(-10000)}},
       "Nieokreślony numer rachunku zleceniodawcy\r\nNieprawidłowy nr banku odbiorcy\r\n"
       "Nieprawidłowy nr banku zleceniodawcy\r\nKwota przelewu nie może być ujemna",
       {}},
      {"negative amount", {{"Kwota", qint64(-1)}}, "Kwota przelewu nie może być ujemna", {}},
      {"negative amount imported",
       {{"Kwota", qint64(-1)}, {"Nr banku", QString()}},
       "Kwota przelewu nie może być ujemna",
       {},
       true},
      {"cash payment needs no orderer account",
       {{"WP", u("W")}, {"Nr rachunku zleceniodawcy", QString()}, {"ZLk", u("11")}},
       nullptr,
       {}},
      {"imported without checks",
       {{"Nr banku", QString()}, {"Kwota", qint64(0)}, {"Lk", QString()}},
       nullptr,
       {},
       true},
      {"zero amount", {{"Kwota", qint64(0)}}, nullptr, {"Nieokreślona kwota"}},
      {"no title", {{"Tytułem 1", QString()}}, nullptr, {"Nieokreślony tytuł"}},
      {"no names",
       {{"Nazwa odbiorcy 1", QString()}, {"Nazwa zleceniodawcy 1", QString()}},
       nullptr,
       {"Nieokreślona nazwa odbiorcy", "Nieokreślona nazwa zleceniodawcy"}},
      {"no recipient account",
       {{"Nr rachunku odbiorcy", QString()}, {"Lk", QString()}},
       nullptr,
       {"Nieokreślony numer rachunku odbiorcy"}},
      {"tax transfer incomplete",
       {{"Rodzaj", 1},
        {"NIP płatnika", QString()},
        {"Rok", QVariant()},
        {"Nr okresu", QString()},
        {"Tytułem 1", QString()}},
       nullptr,
       {"Nieokreślony NIP", "Nieokreślony rok", "Nieokreślony numer okresu",
        "Nieokreślony symbol formularza lub płatności",
        "Wybrany rodzaj rachunku nie zgadza się z symbolem formularza"}},
      {"vat title on a cit account",
       {{"Rodzaj", 1}, {"Tytułem 1", u("vat-7")}, {"@IRodzajRachunku", 0}},
       nullptr,
       {"Wybrany rodzaj rachunku nie zgadza się z symbolem formularza"}},
      {"vat title on a vat account",
       {{"Rodzaj", 1}, {"Tytułem 1", u("vat-7")}, {"@IRodzajRachunku", 1}},
       nullptr,
       {}},
      {"no symbol needs INNE",
       {{"Rodzaj", 1}, {"Tytułem 1", u("PPE")}, {"@IRodzajRachunku", 0}},
       nullptr,
       {"Wybrany rodzaj rachunku nie zgadza się z symbolem formularza"}},
      {"no symbol on INNE", {{"Rodzaj", 1}, {"Tytułem 1", u("PPE")}, {"@IRodzajRachunku", 3}}, nullptr, {}},
      {"zus transfer without tax number",
       {{"Rodzaj", 2}, {"NIP płatnika", QString()}},
       nullptr,
       {"Nieokreślony NIP płatnika"}},
      {"wrong check digits",
       {{"Lk", u("95")}, {"ZLk", u("95")}},
       nullptr,
       {"Nieprawidłowa liczba kontrolna dla rachunku odbiorcy",
        "Nieprawidłowa liczba kontrolna dla rachunku zleceniodawcy"}},
      {"wrong check digits imported",
       {{"Lk", u("95")}, {"Kwota", qint64(0)}},
       nullptr,
       {"Nieprawidłowa liczba kontrolna dla rachunku odbiorcy"},
       true},
  };
  ZTable &t = Prz();
  // With an owning window the warnings are shown and the transfer is stored all the same. Without
  // one, the batch question would be asked instead.
  t.OwnerWindow = &window;
  for (const PostCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Messages from the case before are forgotten, so the counts below belong to this transfer
    // alone.
    user.Clear();
    const int before = Transfers();
    Przdm().ImportMode = c.importMode;
    t.insert();
    FillValid();
    for (const auto &[name, value] : c.values)
      t.fieldByName(u(name)).setValue(value);
    if (c.refusal) {
      try {
        t.post();
        ADD_FAILURE() << "stored";
      } catch (const Error &e) {
        EXPECT_EQ(e.text(), u(c.refusal));
      }
      // A refusal leaves the record open for correction. It reaches the caller as an exception and
      // shows no message of its own, which is why the list of shown messages must be empty.
      EXPECT_EQ(t.state(), DatasetState::Insert);
      // The refused record is still being inserted and has to be dropped before the next case
      // starts its own.
      t.cancel();
      EXPECT_EQ(Transfers(), before);
      EXPECT_TRUE(user.shown().empty());
      continue;
    }
    t.post();
    EXPECT_EQ(Transfers(), before + 1);
    if (c.warnings.isEmpty()) {
      EXPECT_TRUE(user.shown().empty()) << user.texts().join(" | ").toStdString();
    } else {
      // Several warnings share one message. The assertion stops the test before shown()[0] is read
      // from an empty list.
      ASSERT_EQ(user.shown().size(), 1u);
      EXPECT_EQ(user.shown()[0].request.kind, MsgKind::Warning);
      EXPECT_EQ(user.shown()[0].request.caption, u("Uwaga"));
      QStringList expected;
      for (const QString &w : c.warnings)
        expected << u(w.toUtf8().constData());
      EXPECT_EQ(user.shown()[0].request.text, expected.join(QStringLiteral("\r\n")));
    }
  }
  Przdm().ImportMode = false;
  t.OwnerWindow = nullptr;
}

// No owning window is set, so this is the batch path: a warning becomes a question naming the
// recipient in capitals, and the answer decides whether the transfer is stored.
TEST_F(PrzdmTest, BatchAsksPerTransferAndNoStoresNothing) {
  ZTable &t = Prz();
  t.insert();
  FillValid();
  P("Nazwa odbiorcy 1").setString(u("Łukasz Żak"));
  P("Kwota").setMoneyUnits(0);
  user.Answer(IdNo,
              u("Problem z przelewem dla ŁUKASZ ŻAK:\r\nNieokreślona kwota\r\n\r\nUtworzyć ten przelew i "
                "kontynuować tworzenie kolejnych przelewów?"));
  EXPECT_THROW(t.post(), Abort);
  // After no, the record is still being inserted with its values kept, so the same one can be
  // posted again and stored once the answer is yes.
  EXPECT_EQ(t.state(), DatasetState::Insert);
  EXPECT_EQ(Transfers(), 0);
  user.Answer(IdYes, u("Nieokreślona kwota"));
  t.post();
  EXPECT_EQ(Transfers(), 1);
}

// Checks what posting itself changes in a row. "ZLk" is emptied in the first transfer because 94
// belongs to the firm's own account; beside another number it would raise the check digit warning,
// and here that means a question.
TEST_F(PrzdmTest, StoredValuesAreNormalised) {
  // The orderer's bank number written with a separator after its fourth digit.
  Post({{"Nr rachunku zleceniodawcy", u("1234-5678 0000 1111 2222 3333")},
        {"ZLk", QString()},
        {"Waluta", u("eur")},
        {"Data", QVariant()}});
  EXPECT_EQ(P("Nr rachunku zleceniodawcy").asString(), u("12345678 0000 1111 2222 3333"));
  EXPECT_EQ(P("Waluta").asString(), u("EUR"));
  // The date was cleared before posting, and the working date of the fixture took its place.
  EXPECT_EQ(P("Data").asDate(), QDate(2011, 3, 15));
  Post({{"Waluta", QString()}});
  EXPECT_EQ(P("Waluta").asString(), u("PLN"));

  // The social-insurance recipient replaces what was typed.
  Post({{"Zus", true},
        {"Rodzaj", 2},
        {"Nr rachunku ZUS", u("US")},
        {"Waluta", u("EUR")},
        {"Lk", QString()},
        {"Nazwa odbiorcy 2", u("ktoś")},
        {"Nazwa zleceniodawcy 1", u("Firma")},
        {"Deklaracja", u("032011")}});
  EXPECT_TRUE(user.shown().empty()) << user.texts().join(" | ").toStdString();
  // The recipient's bank, account and name follow from the code "US". The typed second name is
  // dropped, and the typed EUR gives way to PLN.
  EXPECT_EQ(P("Nr banku").asString(), u("10101023"));
  EXPECT_EQ(P("Nr rachunku odbiorcy").asString(), u("26-139-US"));
  EXPECT_EQ(P("Nazwa odbiorcy 1").asString(), u("ZUS/US"));
  EXPECT_TRUE(P("Nazwa odbiorcy 2").asString().isEmpty());
  // The title is put together from the declaration period, the declaration number, here the
  // default "01", and the orderer's name.
  EXPECT_EQ(P("Tytułem 1").asString(), u("032011/01/Firma"));
  EXPECT_EQ(P("Waluta").asString(), u("PLN"));
  EXPECT_EQ(P("Nr rachunku bankowego ZUS").asString(), u("83 1010 1023 0000 2613 9510 0000"));
  QString printed;
  EXPECT_TRUE(Przdm().FormatRecipientAccount(Prz(), printed));
  EXPECT_EQ(printed, u("83 1010 1023 0000 2613 9510 0000"));
  EXPECT_TRUE(Przdm().FormatOrdererAccount(Prz(), printed));
  // The orderer's two fields are joined and grouped in fours after the check digits: "94" and
  // "10901522 0000…" print as "94 1090 1522 0000…".
  EXPECT_EQ(printed, u("94 1090 1522 0000 0000 5225 5177"));
  // The older codes keep their accounts; an unknown code has none.
  Prz().edit();
  P("Nr rachunku ZUS").setString(u("52"));
  Prz().post();
  // The code "52" gives the bank number and account joined by a hyphen, without check digits. "US"
  // gave a full number of 26 digits.
  EXPECT_EQ(P("Nr rachunku bankowego ZUS").asString(), u("10101023-26-139-52"));
  EXPECT_FALSE(Przdm().FormatRecipientAccount(Prz(), printed));
  // The text still held the orderer's account from the call before, so being empty shows that a
  // failed call clears it.
  EXPECT_TRUE(printed.isEmpty());
}

TEST_F(PrzdmTest, ClosedPeriodRefusesPostEditAndDelete) {
  // Stored while no closing date is set, because a transfer of 5 March could not be posted
  // afterwards.
  Post({{"Data", QDate(2011, 3, 5)}});
  const QDate closing(2011, 3, 10);
  Vars().ClosingDate = closing;
  ZTable &t = Prz();
  // Runs one operation and expects the closed-period text for that action, so a refusal given for
  // another reason fails the check too.
  auto refused = [&](auto &&operation, int action) {
    try {
      operation();
      ADD_FAILURE() << "allowed";
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), ClosedPeriodMessage(action, false, closing));
    }
  };
  refused([&] { t.edit(); }, ClosedPeriodChange);
  // The edit is refused at its start, so the table never leaves browsing and there is nothing to
  // cancel.
  EXPECT_EQ(t.state(), DatasetState::Browse);
  refused([&] { t.remove(); }, ClosedPeriodDelete);
  EXPECT_EQ(Transfers(), 1);
  t.insert();
  FillValid();
  // The closing day itself counts as closed: 10 March is refused, and 11 March, tried at the end,
  // is the first day let through.
  P("Data").setDate(closing);
  refused([&] { t.post(); }, ClosedPeriodApprove);
  // Without a date the working date is stored, and checked.
  P("Data").clear();
  Vars().mainCurDate = closing;
  refused([&] { t.post(); }, ClosedPeriodApprove);
  P("Data").setDate(closing.addDays(1));
  t.post();
  EXPECT_EQ(Transfers(), 2);
}

TEST_F(PrzdmTest, CodedFieldsShowTheirTexts) {
  ZTable &t = Prz();
  t.insert();
  struct Text {
    const char *field;
    QVariant stored;
    const char *shown;
  };
  // A number outside the list shows the error text, while null shows nothing. The codes of "Nr
  // rachunku ZUS" are treated differently: one without a text of its own, such as "53", is shown
  // as it is.
  const Text texts[] = {
      {"Rodzaj", 0, "Zwykły"},
      {"Rodzaj", 2, "ZUS"},
      {"Rodzaj", 7, "<błędna wartość>"},
      {"Rodzaj", QVariant(), ""},
      {"@IRodzajRachunku", 1, "VAT"},
      {"@IRodzajRachunku", 3, "INNE"},
      {"@IRodzajRachunku", 4, "<błędna wartość>"},
      {"Nr rachunku ZUS", u("FP"), "FP i FGŚP"},
      {"Nr rachunku ZUS", u("53"), "53"},
      {"Wyeksportowany", true, "X"},
      {"Wyeksportowany", false, ""},
  };
  for (const Text &x : texts) {
    Field &f = t.fieldByName(u(x.field));
    f.setValue(x.stored);
    EXPECT_EQ(f.displayText(), u(x.shown)) << x.field;
  }
  struct Typed {
    const char *field;
    const char *typed;
    QVariant stored;
  };
  // Both fields start at 0, so the 1 and the 2 expected below must come from the typed texts.
  P("Rodzaj").setInteger(0);
  P("@IRodzajRachunku").setInteger(0);
  // The rows run in order on one record. "Inny" and "pit" are typed over what the row before
  // stored and must end with that same value. For the export mark a small "x" does not count: it
  // turns the true just stored into false.
  const Typed typed[] = {
      {"Rodzaj", "Podatki", 1},
      {"Rodzaj", "Inny", 1},
      {"@IRodzajRachunku", "PIT", 2},
      {"@IRodzajRachunku", "pit", 2},
      {"Nr rachunku ZUS", "FEP", u("FE")},
      {"Nr rachunku ZUS", "51", u("51")},
      {"Wyeksportowany", "X", true},
      {"Wyeksportowany", "x", false},
  };
  for (const Typed &x : typed) {
    Field &f = t.fieldByName(u(x.field));
    f.setText(u(x.typed));
    EXPECT_EQ(f.value(), x.stored) << x.field << " " << x.typed;
  }
  t.cancel();
}

// Compares labels with stored field names. Several are shortened, and "Zus" is shown with a
// leading "@", so a label cannot be worked out from the field's name.
TEST_F(PrzdmTest, DisplayLabelsTheReportsRelyOn) {
  const std::pair<const char *, const char *> labels[] = {{"Nazwa odbiorcy 1", "Nazwa odbiorcy"},
                                                          {"Nazwa zleceniodawcy 1", "Nazwa zleceniod.1"},
                                                          {"Nazwa zleceniodawcy 2", "Nazwa zleceniod.2"},
                                                          {"Nr rachunku zleceniodawcy", "Nr rach.zleceniod."},
                                                          {"Tytułem 1", "Tytułem"},
                                                          {"ZLk", "Lk rach.zleceniod."},
                                                          {"Nr rachunku odbiorcy", "Nr rach.odbiorcy"},
                                                          {"Nr rachunku bankowego ZUS", "Nr rach.ZUS"},
                                                          {"Zus", "@Zus"},
                                                          {"Data", "Data"},
                                                          {"WP", "WP"},
                                                          {"Kwota", "Kwota"}};
  for (const auto &[field, label] : labels)
    EXPECT_EQ(Prz().fieldByName(u(field)).displayLabel(), u(label)) << field;
}

TEST_F(PrzdmTest, AccountChangesTellTheOwningWindow) {
  ZTable &t = Prz();
  t.insert();
  P("Lk").setString(u("11"));
  // Until a window owns the table, changing an account field sends it nothing.
  EXPECT_TRUE(window.messages.empty());
  t.OwnerWindow = &window;
  struct Case {
    const char *field;
    std::vector<int> messages;
  };
  // The recipient's three account fields send 0x424 and 0x427, and "Lk" adds 0x425, which is also
  // what the ZUS number sends by itself. The two orderer fields send 0x426 alone.
  const Case cases[] = {{"Lk", {0x424, 0x425, 0x427}},
                        {"Nr banku", {0x424, 0x427}},
                        {"Nr rachunku odbiorcy", {0x424, 0x427}},
                        {"Nr rachunku ZUS", {0x425}},
                        {"ZLk", {0x426}},
                        {"Nr rachunku zleceniodawcy", {0x426}}};
  for (const Case &c : cases) {
    // The window keeps adding to its list, so it is emptied before each field. accountMessages()
    // then leaves out whatever else the table sends.
    window.messages.clear();
    t.fieldByName(u(c.field)).setString(u("12"));
    EXPECT_EQ(window.accountMessages(), c.messages) << c.field;
  }
  t.cancel();
  t.OwnerWindow = nullptr;
}

// "@IOdbiorca" is a number in one of two tables: "@Kontrahent" decides whether it means a
// contractor of the firm or a tax office. The test changes that flag on one stored transfer and
// follows the columns and the account.
TEST_F(PrzdmTest, RecipientColumnsAndTheTaxOfficeAccount) {
  Firm(u("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"Nip\", \"Konto brutto Wn\") VALUES (7, "
         "'KOWALSKI', 'Jan Kowalski', "
         "'123-456-78-90', '201-7')"));
  Database &bin = Db(QStringLiteral("BIN"));
  bin.exec(u("INSERT INTO \"URZSKARB.DB\" (\"Nazwa\", \"CIT\", \"VAT\", \"Konto brutto Wn\") VALUES "
             "('Urząd Skarbowy Testowy', '10101010-11', '83 1010 1010 0000 1111 2222 3333', '220-1')"));
  // The office was added without a number, so the one the database gave it is read back for use as
  // the recipient.
  const QVariant office =
      bin.scalar(u("SELECT \"@I\" FROM \"URZSKARB.DB\" WHERE \"Nazwa\" = 'Urząd Skarbowy Testowy'"));

  Post({{"@Kontrahent", true}, {"@IOdbiorca", 7}, {"@IZleceniodawca", 7}});
  EXPECT_EQ(P("Odbiorca").asString(), u("KOWALSKI"));
  EXPECT_EQ(P("Konto odbiorcy").asString(), u("201-7"));
  EXPECT_EQ(P("Zleceniodawca").asString(), u("KOWALSKI"));
  EXPECT_EQ(P("Nip odbiorcy").asString(), u("123-456-78-90"));

  ZTable &t = Prz();
  t.edit();
  // A contractor's number takes no tax office's account.
  P("@IRodzajRachunku").setInteger(1);
  EXPECT_EQ(P("Nr banku").asString(), u("10901522"));
  P("@Kontrahent").setBoolean(false);
  P("@IOdbiorca").setValue(office);
  P("@IRodzajRachunku").setInteger(1);
  // The office's VAT account "83 1010 1010 0000 1111 2222 3333" is split into 83, 10101010 and the
  // rest, as the firm's own account is for a new transfer.
  EXPECT_EQ(P("Lk").asString(), u("83"));
  EXPECT_EQ(P("Nr banku").asString(), u("10101010"));
  EXPECT_EQ(P("Nr rachunku odbiorcy").asString(), u("0000 1111 2222 3333"));
  P("@IRodzajRachunku").setInteger(0);
  // The CIT account "10101010-11" has no check digits. The 83 left by the VAT account must be
  // cleared, or it would stand beside a number it does not belong to.
  EXPECT_EQ(P("Lk").asString(), QString());
  EXPECT_EQ(P("Nr banku").asString(), u("10101010"));
  EXPECT_EQ(P("Nr rachunku odbiorcy").asString(), u("11"));
  P("Rodzaj").setInteger(1);
  // Kind 0 is CIT, so this title agrees with the account chosen. A mismatch would raise a question
  // here, as the table has no owning window.
  P("Tytułem 1").setString(u("CIT-8"));
  t.post();
  EXPECT_EQ(P("Odbiorca").asString(), u("Urząd Skarbowy Testowy"));
  EXPECT_EQ(P("Konto odbiorcy").asString(), u("220-1"));
  // An unknown recipient leaves the columns empty.
  t.edit();
  P("@IOdbiorca").setInteger(999999);
  t.post();
  EXPECT_TRUE(P("Odbiorca").asString().isEmpty());
}

// CIT, VAT and PIT go to the taxpayer's micro-account: an office without an account for them offers
// the firm's own, worked out from its NIP; other taxes and a firm with a wrong NIP get nothing.
TEST_F(PrzdmTest, TaxOfficeWithoutAccountOffersTheFirmsMicroAccount) {
  Database &bin = Db(QStringLiteral("BIN"));
  bin.exec(u("INSERT INTO \"URZSKARB.DB\" (\"Nazwa\", \"Nazwa 1\", \"VAT\") VALUES "
             "('Urząd Bez Rachunków', 'Urząd Bez Rachunków', '83 1010 1010 0000 1111 2222 3333')"));
  const QVariant office =
      bin.scalar(u("SELECT \"@I\" FROM \"URZSKARB.DB\" WHERE \"Nazwa\" = 'Urząd Bez Rachunków'"));
  ZTable &offices = Dm().UrzSkarbT;
  offices.EnsureOpen();
  // TakeTaxOffice is given just the kind of tax; the office is the row on which this table stands,
  // so it has to be found first.
  ASSERT_TRUE(offices.locate(u("@I"), office));

  ZTable &t = Prz();
  t.insert();
  // The fixture's firm has a NIP whose check digit is wrong.
  Przdm().TakeTaxOffice(0);
  EXPECT_EQ(P("Nr banku").asString(), QString());
  EXPECT_EQ(P("Nr rachunku odbiorcy").asString(), QString());
  t.cancel();

  // The last digit of a NIP is the weighted sum of the first nine modulo 11. For 783191636 the sum
  // is 226, which leaves 6 and agrees. For the fixture's 525000123 it is 113, which leaves 3 where
  // the number has 4.
  bin.exec(u("UPDATE \"FIRM.DB\" SET \"NIP\" = '783-191-63-66' WHERE \"@I\" = 1"));
  struct Case {
    int kind;
    const char *lk, *bank, *account;
  };
  // The firm's own account is built round its NIP: bank 10100071, then 2222, the ten digits
  // 7831916366 and 00, with 56 in front as check digits. Kind 3 comes last, so its empty fields
  // must be cleared of the VAT account taken just before.
  const Case cases[] = {{0, "56", "10100071", "2222 7831 9163 6600"},
                        {2, "56", "10100071", "2222 7831 9163 6600"},
                        {1, "83", "10101010", "0000 1111 2222 3333"}, // the office's own VAT account
                        {3, "", "", ""}};
  t.insert();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    Przdm().TakeTaxOffice(c.kind);
    EXPECT_EQ(P("Lk").asString(), u(c.lk));
    EXPECT_EQ(P("Nr banku").asString(), u(c.bank));
    EXPECT_EQ(P("Nr rachunku odbiorcy").asString(), u(c.account));
  }
  // Changing the kind on the transfer follows the same rule.
  P("@IRodzajRachunku").setInteger(2);
  // Kind 3 had left the bank number empty, so this value comes from changing the field and not
  // from an earlier call.
  EXPECT_EQ(P("Nr banku").asString(), u("10100071"));
  t.cancel();
}

TEST_F(PrzdmTest, DefaultAccountPostedRefreshesTheOpenRegister) {
  ZTable &t = Prz();
  t.OwnerWindow = &window;
  // Building the module, which Prz() has just done, is what hooks this call into the shared data
  // module.
  ASSERT_TRUE(bool(Dm().DefaultAccountPosted));
  Firm(u("INSERT INTO \"NPrzelew.DB\" (\"Data\", \"Rodzaj\", \"@Kontrahent\") VALUES ('2011-03-03', 0, 1)"));
  // The row was written by SQL past the open table, which therefore still shows none. It appears
  // once the call has refreshed the register; its date, 3 March, lies inside the period.
  EXPECT_TRUE(t.isEmpty());
  Dm().DefaultAccountPosted();
  EXPECT_FALSE(t.isEmpty());
  t.OwnerWindow = nullptr;
  przdm.reset();
  // Destroying the module must unhook the call, since the data module lives on and would otherwise
  // call into an object that is gone.
  EXPECT_FALSE(bool(Dm().DefaultAccountPosted));
}

} // namespace
} // namespace dz::test
