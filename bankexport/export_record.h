// The export record: one transfer row prepared for the line builders of the bank systems. A row is
// read once (TransferRow, the stored values), then filled into the record with the titles and names
// cut into pieces at the system's lengths, the bank names from the banks register, the account
// numbers in the forms the formats want and the payee's address split into street, postal code and
// city. The shared text rules live here too: the four title slots of the three transfer kinds and
// the cleaning of a value by the chosen system's separator rules.
#pragma once

#include "data/transfer_fields.h"
#include "foundation/money.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace dz {

// List indexes of the systems (BankSystemNames order).
enum BankSystem : int {
  SysBGZ = 0,
  SysBankSpoldzielczy = 1,
  SysBNPParibas = 2,
  SysBZWBK24 = 3,
  SysCitibank = 4,
  SysDBDirect = 5,
  SysDefCOM = 6,
  SysEIntegrum = 7,
  SysGBPZ = 8,
  SysGetin = 9,
  SysGoniec = 10,
  SysHeuthesBaset = 11,
  SysKB24 = 12,
  SysMinibank24 = 13,
  SysMulticash = 14,
  SysNetbank = 15,
  SysVeririvKB = 16,
  SysSezamBPH = 17,
  SysVideoTEL = 18,
  SysZorbaPKOBP = 19,
};

// The stored values of one transfer row that the export reads, as a caller or a test gives them.
struct TransferRow {
  qint64 id = 0; // "@I"
  QString wp;
  bool exported = false;
  int kind = 0;
  QDate date;
  Money amount;
  QString currency;
  QString title1, title2;
  QString payerName1, payerName2;
  QString payerAccount; // "Nr rachunku zleceniodawcy"
  QString zlk;
  QString payeeName1, payeeName2;
  QString bankNo;       // "Nr banku"
  QString payeeAccount; // "Nr rachunku odbiorcy"
  QString lk;
  bool zus = false;
  QString zusAccount; // "Nr rachunku ZUS"
  QString payerNip;
  QString supplementaryIdType, supplementaryId, paymentType, declaration, declarationNo;
  QString identifierType;
  int year = 0;
  QString periodType, periodNo;
};

// The same row as the run reads it: each text already in record bytes (below), in buffers that the
// next row reuses.
struct RowBytes {
  qint64 id = 0;
  QByteArray wp;
  bool exported = false;
  int kind = 0;
  QDate date;
  Money amount;
  QByteArray currency;
  QByteArray title1, title2;
  QByteArray payerName1, payerName2;
  QByteArray payerAccount;
  QByteArray zlk;
  QByteArray payeeName1, payeeName2;
  QByteArray bankNo;
  QByteArray payeeAccount;
  QByteArray lk;
  bool zus = false;
  QByteArray zusAccount;
  QByteArray payerNip;
  QByteArray supplementaryIdType, supplementaryId, paymentType, declaration, declarationNo;
  QByteArray identifierType;
  int year = 0;
  QByteArray periodType, periodNo;
};

// The text columns of a transfer row that the export reads: the column, where a caller's row and
// the run's row keep it. The run selects exactly these (and the typed ones of TransferColumns).
struct TextColumn {
  const QString *name;
  QString TransferRow::*text;
  QByteArray RowBytes::*bytes;
};
const std::vector<TextColumn> &TransferTextColumns();

// How many leading bytes of [p, end) are plain ASCII, found eight at a time (a word that holds any
// other byte ends the count): a Polish text is mostly ASCII, which the code-page maps leave alone.
inline qsizetype AsciiWords(const char *p, const char *end) {
  const char *const start = p;
  while (end - p >= 8) {
    quint64 w;
    std::memcpy(&w, p, 8);
    if (w & 0x8080808080808080ULL)
      break;
    p += 8;
  }
  return p - start;
}

// Record bytes: a text in code page 1250, one byte per UTF-16 unit as the line's widths count it.
// A character the code page cannot hold is kExoticByte (kExoticSpace for a blank of another
// script) until the system's text rules make it '?': so a '?' of the user never looks like it,
// and trimming treats such a blank as a blank.
inline constexpr char kExoticByte = char(0x83);
inline constexpr char kExoticSpace = char(0x81);
void AppendRecordBytes(QByteArray &out, QStringView text);
QByteArray ToRecordBytes(QStringView text);
// UTF-8 (as stored) into record bytes, replacing `out`'s contents and keeping its buffer.
void SetRecordBytesFromUtf8(QByteArray &out, const char *utf8, qsizetype size);
void ToRowBytes(const TransferRow &row, RowBytes &out);
// Blanks off both ends, as the text's own characters count blanks.
QByteArray TrimText(QByteArrayView text);
QByteArrayView TrimView(QByteArrayView text);
// The first n bytes of a value, or all of it when shorter.
QByteArrayView HeadView(QByteArrayView text, qsizetype n);
// Characters from … to (counted from 1) of record bytes; empty beyond the end.
QByteArrayView CharsView(QByteArrayView text, qsizetype from, qsizetype to);
QByteArray CharRange(const QByteArray &text, int from, int to);
// The digits only.
QByteArray DigitsOf(QByteArrayView text);
// `n` in decimal as "%d" writes it, into `out`; returns its length.
int DecimalInto(char (&out)[16], int n);
// 1-based place of a postal code "DD-DDD" followed by a blank or the end; 0: none.
qsizetype PostalCodeAt(QByteArrayView text);
// Whether the pieces joined make a valid NRB (the foundation's rule, without joining them).
bool IsValidNrbOf(std::initializer_list<QByteArrayView> pieces);

// The bank names the record looks up, read once per run from the banks register. Banks are added
// in the register's order, so where several numbers match a key the first one wins, as a locate
// on the register would find it.
class BankNames {
public:
  void Add(const QString &bankNo, const QString &name);
  // The first bank whose number begins with `key` (the partial-key match), or nothing.
  const QString *ByPrefix(const QString &key) const;
  const QString *Exact(const QString &bankNo) const;
  // The same in record bytes, for keys of record bytes.
  const QByteArray *ByPrefixBytes(const QByteArray &key) const;
  const QByteArray *ExactBytes(const QByteArray &bankNo) const;

private:
  QHash<QString, QString> exact_;
  QHash<QString, QString> prefix_;
  QHash<QByteArray, QByteArray> exactBytes_, prefixBytes_;
  mutable QByteArray found_;
};

// The dialog's options the record's account forms read.
struct RecordOptions {
  bool payeeRepeatBankNo = false; // "Nr rachunku odbiorcy z powtórzonym numerem banku"
  bool payerRepeatBankNo = false; // "Nr rachunku zleceniodawcy z powtórzonym numerem banku"
};

// The record in record bytes; a run keeps one and refills it for each row, reusing its buffers.
struct ExportRecord {
  int Kind = 0;
  Money Amount;
  QByteArray Title1a, Title1b, Title2a, Title2b, Title1Full, Title2Full;
  QDate Date;
  QByteArray PayerBankName, PayerBankNo, PayerAccountRest, PayerAccountRaw, PayerAccount, PayerIban;
  QByteArray PayerName1a, PayerName1b, PayerName2a, PayerName2b;
  QByteArray PayerCheckDigits, PayerAccountRep, PayerName1Full, PayerName2Full;
  QByteArray PayeeBankName, PayeeBankNo, PayeeAccountRest, PayeeBankAndAccount, PayeeAccount, PayeeIban;
  QByteArray PayeeName1a, PayeeName1b, PayeeName2a, PayeeName2b;
  QByteArray PayeeCheckDigits, PayeeAccountRep, Currency, PayerNip, PayeeName1Full, PayeeName2Full;
  QByteArray PostalCode, AddressLine1, AddressLine2, City;
  QByteArray SupplementaryIdType, SupplementaryId, PaymentType, Declaration, DeclarationNo;
  QByteArray IdentifierType, Year, PeriodType, PeriodNo;
  // Whether the payee's check digits, bank number and rest make a valid NRB, and the same of the
  // payer's check digits, bank number and rest (both asked for by the lines of some systems).
  bool PayeeNrbValid = false;
  bool PayerPiecesNrbValid = false;
};

// Cut lengths of title pieces (b) and name pieces (c) per system.
struct CutLengths {
  int title = 35;
  int name = 35;
};
CutLengths CutLengthsOf(int system);

// K (the first 8 digits of the account) and K' (K with a blank after its fourth digit).
struct BankNumberKeyPair {
  QString key;
  QString spaced;
};
BankNumberKeyPair BankNumberKeys(const QString &account);

// The social-insurance account of one of the codes "US", "UZ", "FP", "FE"; empty for any other.
QString ExportZusAccount(const QString &code);
// The same in record bytes, without a text per row.
QByteArrayView ExportZusAccountBytes(QByteArrayView code);

// Fills the record from a row (every field is set). `banks` may be null (no names).
void FillExportRecord(const RowBytes &row, int system, const RecordOptions &options, const BankNames *banks,
                      ExportRecord &record);
void FillExportRecord(const TransferRow &row, int system, const RecordOptions &options,
                      const BankNames *banks, ExportRecord &record);

// The records of one run's rows, filled one after another (the same as FillExportRecord). The payer's
// side, the firm's on nearly every row, is worked out again only when the row's payer values differ
// from those of the record last filled.
class RecordFiller {
public:
  RecordFiller(int system, const RecordOptions &options, const BankNames *banks);
  void Fill(const RowBytes &row, ExportRecord &record);

private:
  void FillPayer(const RowBytes &row, ExportRecord &record);

  int system_;
  RecordOptions options_;
  const BankNames *banks_;
  const ExportRecord *last_ = nullptr;
  QByteArray zlk_, payerAccount_, payerName1_, payerName2_;
};

// The account forms, from their pieces.
QString PayerAccountForm(const QString &checkDigits, const QString &raw);
QString PayerAccountRepForm(const QString &checkDigits, const QString &raw, const QString &bankNo,
                            bool repeat);
QString PayerIbanForm(const QString &checkDigits, const QString &raw);
QString PayeeAccountForm(const QString &checkDigits, const QString &bankNo, const QString &rest,
                         const QString &bankAndAccount);
QString PayeeAccountRepForm(const QString &checkDigits, const QString &bankNo, const QString &rest,
                            const QString &bankAndAccount, bool repeat);

// The payee's address from the two name lines.
struct PayeeAddress {
  QString postalCode, line1, line2, city;
};
PayeeAddress SplitPayeeAddress(const QString &name1, const QString &name2);

// The four title slots of the record's kind (1 … 4).
QByteArray TitleSlot(const ExportRecord &record, int slot);
// The same as the pieces it is joined from, without a text of its own; returns their count.
int TitleSlotPieces(const ExportRecord &record, int slot, QByteArrayView (&pieces)[5]);

// A value of a line in code page 1250, cleaned by the system's separator rules; CR, LF and TAB
// become blanks for every system.
QByteArray CleanText(int system, const QByteArray &cp1250);
// Record bytes cleaned the same way, appended to `out`.
void AppendClean(int system, QByteArray &out, QByteArrayView bytes);
// What each byte becomes under a system's text rules, for a writer that cleans into room of its own.
struct CleanTable {
  static constexpr short kDrop = -1; // the byte goes
  std::array<short, 256> to{};
  std::array<char, 256> byte{}; // the same where no byte goes
  bool drops = false;
  bool guardLeadingSign = false; // Multicash: a value beginning with ':' or '-' gets a blank first
};
const CleanTable &CleanTableOf(int system);
// `in` cleaned into `o`, which has room for in.size() + 1 bytes; returns the end.
inline char *CleanInto(const CleanTable &t, char *o, QByteArrayView in) {
  if (in.isEmpty())
    return o;
  if (t.guardLeadingSign && (in[0] == ':' || in[0] == '-'))
    *o++ = ' ';
  if (!t.drops) {
    // Byte for byte, the length as it was.
    for (char ch : in)
      *o++ = t.byte[static_cast<unsigned char>(ch)];
    return o;
  }
  for (char ch : in) {
    const short to = t.to[static_cast<unsigned char>(ch)];
    if (to != CleanTable::kDrop)
      *o++ = char(to);
  }
  return o;
}
// The text turned into code page 1250 (a character it cannot hold becomes '?'), then cleaned.
QByteArray CleanValue(int system, const QString &text);

} // namespace dz
