// The export record's rules as tables: account forms, postal-code splits, pieces at each system's cut
// lengths, the BNP "[" split, the title slots per kind, the text cleaning of every system, and the
// Citibank block.
#include "bankexport/export_record.h"
#include "bankexport/line_builders.h"
#include "data/schema_catalogue.h"
#include "foundation/account_numbers.h"
#include "foundation/codepage.h"

#include <QSet>
#include <cstring>

#include <gtest/gtest.h>

namespace dz {
namespace {

// Checks how a transfer row becomes the bytes of an ExportRecord, before a system's line builder
// lays them out. Most tests change a few members of OrdinaryRow, pass it through Fill and read
// single members of the record; others call the helpers for accounts, addresses, amounts and dates
// directly. Several compare two ways to the same result, such as a reused RecordFiller with a
// fresh record, or byte functions with their text counterparts, so the two sides of such a pair
// must be changed together. The last test runs whole Citibank blocks through their builder.
QString u(const char *s) {
  return QString::fromUtf8(s);
}

// The amount has digits beyond the second decimal so that rounding shows: 1234.5678 must appear as
// 1234.57 in a line. The two accounts are valid with their check digits, and tests break them on
// purpose by changing zlk or lk.
TransferRow OrdinaryRow() {
  TransferRow r;
  r.wp = u("P");
  r.kind = KindOrdinary;
  r.date = QDate(2011, 4, 28);
  r.amount = Money::FromUnits(12345678); // 1234.5678
  r.currency = u("PLN");
  r.title1 = u("Faktura 1/2011");
  r.payerName1 = u("Firma");
  r.payerAccount = u("1090 1522 0000 0000 5225 5177");
  r.zlk = u("94");
  r.payeeName1 = u("Odbiorca");
  r.bankNo = u("10201026");
  r.payeeAccount = u("0000 1102 0012 3456");
  r.lk = u("45");
  return r;
}

// The register holds the number 10201026 twice, spaced and plain, under different names, so a test
// can tell by the name which key was found. The payee's lookup must give "PKO BP", the plain one.
ExportRecord Fill(const TransferRow &row, int system = SysCitibank, RecordOptions options = {}) {
  ExportRecord r;
  BankNames banks;
  banks.Add(u("1020 1026"), u("PKO BP spaced"));
  banks.Add(u("10901522"), u("Bank Zachodni"));
  banks.Add(u("10201026"), u("PKO BP"));
  FillExportRecord(row, system, options, &banks, r);
  return r;
}

TEST(ExportRecordTest, PayerAccountForms) {
  // In the last case the rest keeps its blanks, the leading one included, because the account is
  // not valid and the stored text after "1090 1522" is taken as it stands. The valid first case
  // gives the same sixteen digits without blanks. The bank number is "10901522" in all four.
  struct Case {
    const char *zlk, *account, *payerAccount, *rest;
  } cases[] = {
      // 24 digits after the check digits: the whole valid number, the rest after the bank number.
      {"94", "1090 1522 0000 0000 5225 5177", "94109015220000000052255177", "0000000052255177"},
      // The same account written with hyphens is not valid: check digits, a hyphen, the account.
      {"94", "10901522-0000-0000-5225-5177", "94-10901522-0000-0000-5225-5177", "0000000052255177"},
      // An old account: eight bank digits, a hyphen and the number, no check digits.
      {"", "10901522-123456789", "10901522-123456789", "123456789"},
      // Wrong check digits without hyphens: the digits together.
      {"00", "1090 1522 0000 0000 5225 5177", "00109015220000000052255177", " 0000 0000 5225 5177"},
  };
  for (const Case &c : cases) {
    TransferRow row = OrdinaryRow();
    row.zlk = u(c.zlk);
    row.payerAccount = u(c.account);
    const ExportRecord r = Fill(row);
    EXPECT_EQ(r.PayerAccount, u(c.payerAccount)) << c.account;
    EXPECT_EQ(r.PayerAccountRest, u(c.rest)) << c.account;
    EXPECT_EQ(r.PayerBankNo, u("10901522"));
  }
  // Empty check digits are filled with "00" in the IBAN form, so "10901522-1" becomes
  // "PL0010901522-1". The last argument of PayerAccountRepForm asks for the bank number to be
  // repeated in front, with a hyphen.
  EXPECT_EQ(PayerIbanForm(u("94"), u("1090 1522 0000 0000 5225 5177")), u("PL94109015220000000052255177"));
  EXPECT_EQ(PayerIbanForm(u(""), u("10901522-1")), u("PL0010901522-1"));
  EXPECT_EQ(PayerAccountRepForm(u("94"), u("1090 1522 0000 0000 5225 5177"), u("10901522"), true),
            u("10901522-94109015220000000052255177"));
}

TEST(ExportRecordTest, OneFillerForManyRowsFillsAsEachRowAlone) {
  // The payer's side kept from the row before must give way when any of its values changes.
  TransferRow other = OrdinaryRow();
  other.payerAccount = u("10901522-123456789");
  other.zlk = u("");
  TransferRow renamed = OrdinaryRow();
  renamed.payerName2 = u("ul. Długa 1");
  TransferRow wrongCheck = OrdinaryRow();
  wrongCheck.zlk = u("00");
  // The repeated first row lets the filler reuse what it kept. After each changed row the ordinary
  // one comes back, so values left over show in both directions. The changed rows differ in the
  // account and check digits, in the second name alone and in the check digits alone: a comparison
  // that left one of these out would fail here.
  const TransferRow rows[] = {OrdinaryRow(), OrdinaryRow(), other,      OrdinaryRow(),
                              renamed,       OrdinaryRow(), wrongCheck, OrdinaryRow()};
  BankNames banks;
  banks.Add(u("10901522"), u("Bank Zachodni"));
  const RecordOptions options{true, true};
  RecordFiller filler(SysMulticash, options, &banks);
  ExportRecord kept;
  for (const TransferRow &row : rows) {
    RowBytes bytes;
    ToRowBytes(row, bytes);
    filler.Fill(bytes, kept);
    // A fresh record filled without any history is the reference for the reused one.
    ExportRecord alone;
    FillExportRecord(row, SysMulticash, options, &banks, alone);
    for (const QByteArray ExportRecord::*field :
         {&ExportRecord::PayerBankName, &ExportRecord::PayerBankNo, &ExportRecord::PayerAccountRest,
          &ExportRecord::PayerAccountRaw, &ExportRecord::PayerAccount, &ExportRecord::PayerIban,
          &ExportRecord::PayerCheckDigits, &ExportRecord::PayerAccountRep, &ExportRecord::PayerName1a,
          &ExportRecord::PayerName2a, &ExportRecord::PayerName1Full, &ExportRecord::PayerName2Full})
      EXPECT_EQ(kept.*field, alone.*field) << row.payerAccount.toStdString();
    EXPECT_EQ(kept.PayerPiecesNrbValid, alone.PayerPiecesNrbValid);
    EXPECT_EQ(kept.PayeeNrbValid, alone.PayeeNrbValid);
  }
}

TEST(ExportRecordTest, PayeeAccountFormsAndZus) {
  ExportRecord r = Fill(OrdinaryRow());
  EXPECT_EQ(r.PayeeAccount, u("45102010260000110200123456"));
  EXPECT_EQ(r.PayeeIban, u("PL45102010260000110200123456"));
  EXPECT_EQ(r.PayeeBankAndAccount, u("10201026-0000 1102 0012 3456"));
  EXPECT_EQ(r.PayeeBankName, u("PKO BP"));
  EXPECT_EQ(r.PayerBankName, u("Bank Zachodni"));

  TransferRow bad = OrdinaryRow();
  // With wrong check digits the parts are joined by hyphens and keep the blanks of the stored
  // account. With none at all the leading part goes together with its hyphen, so the text starts
  // at the bank number.
  bad.lk = u("00");
  EXPECT_EQ(Fill(bad).PayeeAccount, u("00-10201026-0000 1102 0012 3456"));
  bad.lk.clear();
  EXPECT_EQ(Fill(bad).PayeeAccount, u("10201026-0000 1102 0012 3456"));

  // The repeated bank number only for the three systems that offer it.
  const RecordOptions repeat{true, true};
  EXPECT_EQ(Fill(OrdinaryRow(), SysMulticash, repeat).PayeeAccountRep,
            u("10201026-45102010260000110200123456"));
  EXPECT_EQ(Fill(OrdinaryRow(), SysCitibank, repeat).PayeeAccountRep, u("45102010260000110200123456"));

  TransferRow zus = OrdinaryRow();
  zus.kind = KindZus;
  zus.zus = true;
  zus.zusAccount = u("US");
  r = Fill(zus);
  EXPECT_EQ(r.PayeeBankNo, u("10101023"));
  EXPECT_EQ(r.PayeeCheckDigits, u("83"));
  EXPECT_EQ(r.PayeeAccount, u("83101010230000261395100000"));
  // "51" leads to no ZUS account here, and the bank number stays empty instead of falling back to
  // the row's own 10201026.
  zus.zusAccount = u("51");
  EXPECT_EQ(Fill(zus).PayeeBankNo, u(""));
}

TEST(ExportRecordTest, PayerBankNameBySpacedKey) {
  TransferRow row = OrdinaryRow();
  row.payerAccount = u("1020 1026 0000 1102 0012 3456");
  row.zlk = u("11");
  // No number starts with "10201026"… except the exact one; make a register without it.
  BankNames banks;
  banks.Add(u("1020 1026"), u("Spaced"));
  ExportRecord r;
  FillExportRecord(row, SysCitibank, {}, &banks, r);
  EXPECT_EQ(r.PayerBankName, u("Spaced"));
  // The key is made of the first eight digits, whatever they are, regrouped in fours: "11 1020
  // 1026" gives 11102010 and so "1110 2010". Check digits in front are not skipped, so a caller
  // has to pass the account without them to find its bank.
  EXPECT_EQ(BankNumberKeys(u("11 1020 1026")).spaced, u("1110 2010"));
}

TEST(ExportRecordTest, PostalCodeSplits) {
  // A "." stands for a missing code or city. A code inside a line goes with one blank, so that
  // "ul. Długa 5 00-950 Warszawa" keeps a single blank between its parts. The city is filled when
  // the second line is longer than 32 characters: the 39 digits give 32 in line2 and the seven
  // left over in city.
  struct Case {
    const char *name1, *name2, *code, *line1, *line2, *city;
  } cases[] = {
      {"ul. Długa 5 00-950 Warszawa", "", "00-950", "ul. Długa 5 Warszawa", "", "."},
      {"Jan Kowalski", "ul. Krótka 1 31-100 Kraków", "31-100", "Jan Kowalski", "ul. Krótka 1 Kraków", "."},
      {"Jan Kowalski", "Rynek 1", ".", "Jan Kowalski", "Rynek 1", "."},
      {"Jan Kowalski", "123456789012345678901234567890123456789", ".", "Jan Kowalski",
       "12345678901234567890123456789012", "3456789"},
      // A code glued to more digits is no code.
      {"00-9501 Warszawa", "", ".", "00-9501 Warszawa", "", "."},
      // A code at the end: only its six characters go.
      {"Jan Kowalski", "Kraków 31-100", "31-100", "Jan Kowalski", "Kraków ", "."},
  };
  for (const Case &c : cases) {
    const PayeeAddress a = SplitPayeeAddress(u(c.name1), u(c.name2));
    EXPECT_EQ(a.postalCode, u(c.code)) << c.name1;
    EXPECT_EQ(a.line1, u(c.line1)) << c.name1;
    EXPECT_EQ(a.line2, u(c.line2)) << c.name1;
    EXPECT_EQ(a.city, u(c.city)) << c.name1;
  }
  // The record splits its bytes as the text is split, also a line longer than any stored one.
  const QString longLine = QString(150, QLatin1Char('x')) + u(" 00-950 ") + QString(150, QLatin1Char('y'));
  for (const auto &[name1, name2] :
       std::initializer_list<std::pair<QString, QString>>{{u(cases[0].name1), u("")},
                                                          {u("Jan"), u(cases[1].name2)},
                                                          {u("Jan"), u(cases[5].name2)},
                                                          {u("Jan"), longLine},
                                                          {longLine, u("Rynek 1")}}) {
    TransferRow row = OrdinaryRow();
    row.payeeName1 = name1;
    row.payeeName2 = name2;
    const ExportRecord r = Fill(row);
    const PayeeAddress a = SplitPayeeAddress(name1, name2);
    EXPECT_EQ(r.PostalCode, ToRecordBytes(a.postalCode)) << name1.toStdString();
    EXPECT_EQ(r.AddressLine1, ToRecordBytes(a.line1)) << name1.toStdString();
    EXPECT_EQ(r.AddressLine2, ToRecordBytes(a.line2)) << name1.toStdString();
    EXPECT_EQ(r.City, ToRecordBytes(a.city)) << name1.toStdString();
  }
}

TEST(ExportRecordTest, YearOfTwoDigitsAtLeastCutToTwo) {
  // The year is padded to two digits and then cut to its first two characters: 7 gives "07", 2011
  // gives "20" and not "11", and -5 becomes "-05" and then "-0".
  for (const auto &[year, text] : std::initializer_list<std::pair<int, const char *>>{
           {0, "00"}, {7, "07"}, {11, "11"}, {2011, "20"}, {-5, "-0"}, {-12, "-1"}}) {
    TransferRow row = OrdinaryRow();
    row.year = year;
    EXPECT_EQ(Fill(row).Year, QByteArray(text)) << year;
  }
  char digits[16];
  // The smallest int is written as a difference because 2147483648 itself does not fit an int. It
  // has no positive counterpart, so plain negation inside DecimalInto would overflow. The function
  // returns the length, which is why the buffer needs no closing zero.
  EXPECT_EQ(QByteArray(digits, DecimalInto(digits, -2147483647 - 1)), QByteArray("-2147483648"));
  // A year below 1000 is padded to four digits. YY takes the last two of them, "87", unlike the
  // record's Year, which keeps the first two characters.
  EXPECT_EQ(DatePattern(QDate(987, 3, 4), "YYYY-MM-DD/YY"), QByteArray("0987-03-04/87"));
}

TEST(ExportRecordTest, PiecesAtEachSystemsCutLengths) {
  // Longer than any of the cuts, so that a second piece exists: at 35 the title gives pieces of 35
  // and 19 characters. In the cases, b is the cut of the title and c that of the payee's name;
  // they differ for VideoTEL. BNP Paribas is left out of the second-piece check because its
  // Title1b comes from the second title.
  const QString title = u("123456789012345678901234567890123456789012345678901234"); // 54
  struct Case {
    int system, b, c;
  } cases[] = {{SysCitibank, 35, 35}, {SysBNPParibas, 32, 32}, {SysGBPZ, 34, 34}, {SysVideoTEL, 35, 34}};
  for (const Case &c : cases) {
    TransferRow row = OrdinaryRow();
    row.title1 = title;
    row.payeeName1 = title;
    const ExportRecord r = Fill(row, c.system);
    EXPECT_EQ(r.Title1a, title.left(c.b)) << c.system;
    if (c.system != SysBNPParibas) {
      EXPECT_EQ(r.Title1b, title.mid(c.b)) << c.system;
      EXPECT_EQ(r.Title1Full, title);
    }
    EXPECT_EQ(r.PayeeName1a, title.left(c.c)) << c.system;
    EXPECT_EQ(r.PayeeName1b, title.mid(c.c, c.c)) << c.system;
  }
  // A title no longer than the cut has no second piece.
  TransferRow shortRow = OrdinaryRow();
  shortRow.title1 = title.left(35);
  EXPECT_EQ(Fill(shortRow).Title1b, u(""));
}

TEST(ExportRecordTest, BnpBracketSplit) {
  TransferRow row = OrdinaryRow();
  // The second title is split at the bracket: the text before it goes to Title1b with its blank,
  // and the bracket opens Title2a. Without a bracket the cut falls after 32 characters, so 40
  // letters give 32 and 8.
  row.title1 = u("Faktura");
  row.title2 = u("opis [kod 123]");
  ExportRecord r = Fill(row, SysBNPParibas);
  EXPECT_EQ(r.Title1a, u("Faktura"));
  EXPECT_EQ(r.Title1b, u("opis "));
  EXPECT_EQ(r.Title2a, u("[kod 123]"));
  EXPECT_EQ(r.Title1Full, u(""));
  row.title2 = QString(40, QLatin1Char('x'));
  r = Fill(row, SysBNPParibas);
  EXPECT_EQ(r.Title1b, QString(32, QLatin1Char('x')));
  EXPECT_EQ(r.Title2a, QString(8, QLatin1Char('x')));
}

TEST(ExportRecordTest, TitleSlotsPerKind) {
  TransferRow row = OrdinaryRow();
  row.title1 = u(" Faktura ");
  row.title2 = u("Druga");
  row.payerNip = u("525-000-12-34");
  row.identifierType = u("N");
  row.year = 5;
  row.periodType = u("M");
  row.periodNo = u("03");
  row.supplementaryIdType = u("P");
  row.supplementaryId = u("80010112345");
  row.paymentType = u("S");
  row.declaration = u("032011");
  row.declarationNo = u("01");
  // Ordinary titles go into slots 1 and 3 with their blanks kept. For a tax payment they are
  // trimmed and joined in slot 4, and slot 3 holds the period: year 5, "M" and "03" give "05M03".
  // The hyphens of the NIP are dropped in both other kinds.
  struct Case {
    int kind;
    const char *texts[4];
  } cases[] = {{KindOrdinary, {" Faktura ", "", "Druga", ""}},
               {KindTax, {"5250001234", "N", "05M03", "Faktura Druga"}},
               {KindZus, {"5250001234", "P 80010112345", "S 032011 01", ""}}};
  for (const Case &c : cases) {
    row.kind = c.kind;
    const ExportRecord r = Fill(row);
    for (int s = 1; s <= 4; ++s)
      EXPECT_EQ(TitleSlot(r, s), u(c.texts[s - 1])) << "kind " << c.kind << " slot " << s;
  }
}

TEST(ExportRecordTest, CleanTextPerSystem) {
  // One string holds the characters some system treats in its own way, so each row below shows all
  // its replacements at once. The tab becomes a blank in all twenty. For Multicash the opening
  // hyphen gets a blank in front and stays, and "€" turns into "X" because it is no Polish letter.
  const QString input = u("-a;b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r\tŁ€");
  struct Case {
    int system;
    const char *expected; // as code page 1250 shown in UTF-8
  } cases[] = {
      {SysBGZ, "-a,b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysBankSpoldzielczy, "-a;b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysBZWBK24, "-a;bc\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysCitibank, "-a;b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysBNPParibas, "-a;b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysGBPZ, "-a;b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysGetin, "-a;b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysGoniec, "-a;b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysDBDirect, "-a b|c'd,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysDefCOM, "-a;b/c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysEIntegrum, "-a b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysHeuthesBaset, "-a b|c'd,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysKB24, "-a,b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysMinibank24, "-a;bc\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysMulticash, " -a;b c d e f'g h i&j{k}l#m%n o p q:r ŁX"},
      {SysNetbank, "-a;b|c'd e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysVeririvKB, "-a;b|c'd,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysSezamBPH, "-a;b c d,e/f g h i j k l m n=o?p\\q:r Ł€"},
      {SysVideoTEL, "-a;b|c'd,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
      {SysZorbaPKOBP, "-a,b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q:r Ł€"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FromCp1250(CleanValue(c.system, input)), u(c.expected)) << c.system;
  // A character code page 1250 lacks becomes '?' first and is then cleaned as '?'.
  EXPECT_EQ(CleanValue(SysMulticash, u("a☺b")), QByteArray("a b"));
  // A leading hyphen, a comma and a slash.
  EXPECT_EQ(CleanValue(SysMulticash, u("-1,5/6")), QByteArray(" -1 5 6"));
  // The carriage return and the line feed are replaced one by one, so two blanks remain.
  EXPECT_EQ(CleanValue(SysCitibank, u("a\r\nb")), QByteArray("a  b"));
}

// The run reads each row straight into bytes of the record; a caller's row goes through texts. Both
// must give the same bytes, after the system's text rules and after trimming, for letters the code
// page has, characters it lacks (a blank of another script among them), surrogate pairs, broken
// UTF-8 and a byte-order mark.
TEST(RecordBytesTest, StoredTextGivesTheBytesItsTextWould) {
  const char *const texts[] = {"Zażółć gęślą jaźń ŁÓDŹ",
                               "a☺b",
                               "x😀y",
                               "\u00A0tytuł\u00A0",
                               "\u2003tytuł\u3000",
                               "\u0085x\u0085",
                               ":a;b|c\"d,e/f'g<h>i&j{k}l#m%n=o?p\\q",
                               "-1",
                               "tab\there\r\n",
                               "\xC3\x28 broken \xE2\x82",
                               "\xED\xA0\x80 lone surrogate",
                               "\xEF\xBB\xBFmark",
                               "€ 100 ‰ „cudzysłów”"};
  for (const char *utf8 : texts) {
    const QString text = QString::fromUtf8(utf8);
    // The old contents must be gone afterwards: the function replaces the bytes and does not
    // append to them.
    QByteArray bytes = "earlier contents";
    SetRecordBytesFromUtf8(bytes, utf8, qsizetype(std::strlen(utf8)));
    EXPECT_EQ(bytes, ToRecordBytes(text)) << utf8;
    for (int system = SysBGZ; system <= SysZorbaPKOBP; ++system) {
      EXPECT_EQ(CleanText(system, bytes), CleanValue(system, text)) << utf8 << " " << system;
      EXPECT_EQ(CleanText(system, TrimText(bytes)), CleanValue(system, text.trimmed()))
          << utf8 << " " << system;
    }
  }
}

TEST(RecordBytesTest, NrbCheckAsTheFoundationJudgesIt) {
  // An old account of eight bank digits and nine more. Its check digits are computed, so the list
  // can hold forms of it with the hyphen after the bank number, with the hyphen one digit too
  // early, and without one.
  const QString old = u("10901522123456789");
  const QString oldCheck = NrbCheckDigits(old, 0);
  const QString texts[] = {u("94109015220000000052255177"),
                           u("94 1090 1522 0000 0000 5225 5177"),
                           u("95109015220000000052255177"),
                           u("9410901522-0000000052255177"),
                           u("94-10901522-0000000052255177"),
                           oldCheck + old,
                           oldCheck + u("10901522-123456789"),
                           oldCheck + u("1090152-2123456789"),
                           u("1090152200000000522551771"),
                           u("83101010230000261395100000"),
                           u("83 1010 1023 0000 2613 9510 0000 0"),
                           u(""),
                           u("ab")};
  for (const QString &t : texts) {
    const QByteArray b = ToRecordBytes(t);
    EXPECT_EQ(IsValidNrbOf({b}), IsValidNrb(t)) << t.toStdString();
    // The same text cut into check digits, bank number and rest must be judged like the whole,
    // also where the cut separates a hyphen or blank from its neighbours. The short texts "" and
    // "ab" leave some of the pieces empty. IsValidNrb gives the expected answer, so no verdicts
    // are listed here.
    EXPECT_EQ(IsValidNrbOf({b.left(2), b.mid(2, 8), b.mid(10)}), IsValidNrb(t)) << t.toStdString();
  }
}

// Each column the export reads lands in its own member: a column paired with another's member, or
// a name the transfers table lacks, is caught here.
TEST(RecordBytesTest, EachTextColumnReachesItsOwnMember) {
  const CatalogueTable *table = FindCatalogueTable(u("NPrzelew.DB"));
  ASSERT_TRUE(table);
  TransferRow row;
  for (const TextColumn &c : TransferTextColumns()) {
    EXPECT_GE(table->def.fieldIndex(*c.name), 0) << c.name->toStdString();
    // Each member receives the name of its own column as its value. If two columns were paired
    // with each other's byte members, the names would come out exchanged in the comparison below.
    row.*c.text = *c.name;
  }
  RowBytes bytes;
  ToRowBytes(row, bytes);
  QSet<QString> names;
  for (const TextColumn &c : TransferTextColumns()) {
    EXPECT_EQ(bytes.*c.bytes, ToRecordBytes(*c.name)) << c.name->toStdString();
    names << *c.name;
  }
  // A name listed twice would make the set smaller than the list.
  EXPECT_EQ(names.size(), qsizetype(TransferTextColumns().size()));
  // Every text member of the row is read.
  EXPECT_EQ(TransferTextColumns().size(), size_t(23));
}

TEST(LineFormsTest, AmountTextIsTheMoneyFormat) {
  // Values at the edges of rounding and of the type: 50 units are half a grosz and round to 0.01,
  // while 49 give zero. 999950 is 99.995 and carries through all its digits to 100.00.
  // 21474836480000 is 2147483648 złoty, one more than a 32-bit int holds, and INT64_MIN cannot be
  // negated.
  const int64_t units[] = {0,
                           1,
                           49,
                           50,
                           -49,
                           -50,
                           12345678,
                           -12345678,
                           999949,
                           999950,
                           -999950,
                           1000000,
                           21474836480000,
                           INT64_MAX,
                           INT64_MIN,
                           INT64_MIN + 1};
  // Inside this loop u is the amount and hides the text helper of the same name.
  for (int64_t u : units)
    for (char separator : {',', '.'})
      EXPECT_EQ(AmountText(Money::FromUnits(u), separator),
                Money::FromUnits(u).Format(2, QLatin1Char(separator)).toLatin1())
          << u;
}

TEST(LineFormsTest, AmountsAndDates) {
  EXPECT_EQ(AmountText(Money::FromUnits(12345678), '.'), QByteArray("1234.57"));
  EXPECT_EQ(AmountText(Money::FromUnits(-12345), ','), QByteArray("-1,23"));
  EXPECT_EQ(AmountText(Money::FromUnits(50), '.'), QByteArray("0.01")); // half away from zero
  EXPECT_EQ(GroszeText(Money::FromUnits(12345678)), QByteArray("123457"));
  EXPECT_EQ(DatePattern(QDate(1999, 12, 31), u("DD/MM/YY")), QByteArray("31/12/99"));
  EXPECT_EQ(DatePattern(QDate(2011, 4, 28), u("YYYY-MM-DD")), QByteArray("2011-04-28"));
  // A user's pattern: "/" stands for the separator, nothing when the box is empty.
  const QDate d(2011, 4, 28);
  EXPECT_EQ(UserDateText(d, u("MM/DD/YY"), u("-")), QByteArray("04-28-11"));
  EXPECT_EQ(UserDateText(d, u("MM/DD/YY"), QString()), QByteArray("042811"));
  EXPECT_EQ(UserDateText(d, u("DD.MM.YYYY"), u("/")), QByteArray("28.04.2011"));
  // The separator must be put in after the pattern letters are read. Put in first, "M" would turn
  // the pattern into "YYYYMMM" and be taken for part of the month.
  EXPECT_EQ(UserDateText(d, u("YYYY/MM"), u("M")), QByteArray("2011M04"));
  EXPECT_EQ(UserDateText(QDate(2005, 1, 2), u("YY/DD"), u(".")), QByteArray("05.02"));
}

TEST(CitibankLinesTest, BlocksOfBothVariants) {
  ExportOptions options;
  const ExportRecord r = Fill(OrdinaryRow());
  // Splitting at the line feed leaves the carriage return on each line but the last: the closing
  // "-1" has no line end. The sixth line is the last ten digits of the payer's account, and "REF1"
  // stands in variant 0 alone.
  for (int variant : {0, 1}) {
    options.Set(u("CitiSystem"), variant);
    auto builder = MakeLineBuilder(SysCitibank, options);
    ASSERT_TRUE(builder);
    EXPECT_TRUE(builder->Takes(KindOrdinary));
    EXPECT_FALSE(builder->Takes(KindTax));
    EXPECT_FALSE(builder->Takes(KindZus));
    QByteArray out;
    builder->AppendLine(r, {}, out);
    const QList<QByteArray> lines = out.split('\n');
    ASSERT_EQ(lines.size(), variant == 0 ? 24 : 26);
    EXPECT_EQ(lines[3], variant == 0 ? QByteArray("REF1\r") : QByteArray("\r"));
    EXPECT_EQ(lines[5], QByteArray("0052255177\r"));
    EXPECT_EQ(lines.last(), QByteArray("-1"));
    EXPECT_TRUE(out.contains("\r\n7\r\n1234.57\r\n8\r\n28/04/11\r\n9\r\nFaktura 1/2011\r\n"));
  }
  // A value that reads "-1" would close the block: the row is refused.
  TransferRow row = OrdinaryRow();
  row.title1 = u("-1");
  // The options still hold variant 1 from the loop above, so the refusal is tested on that
  // variant. A title of "-1" would stand alone on its line, where it looks just like the closing
  // mark.
  auto builder = MakeLineBuilder(SysCitibank, options);
  QByteArray out;
  EXPECT_THROW(builder->AppendLine(Fill(row), {}, out), RowRefused);
  // Every list index has its builder; none beyond them.
  for (int system = SysBGZ; system <= SysZorbaPKOBP; ++system)
    EXPECT_TRUE(MakeLineBuilder(system, options)) << system;
  // The valid indexes run without a gap up to SysZorbaPKOBP, which the loops over all systems rely
  // on. Any other index gives a null builder, so a caller has to test the result.
  EXPECT_FALSE(MakeLineBuilder(20, options));
}

} // namespace
} // namespace dz
