#include "bankexport/export_record.h"

#include "data/przdm.h"
#include "foundation/account_numbers.h"
#include "foundation/codepage.h"
#include "foundation/polish_text.h"
#include "foundation/system_helpers.h"

#include <algorithm>
#include <cstring>

namespace dz {
namespace {

// Characters i … j (from 1) of a text; empty beyond its end.
QString Chars(const QString &s, int from, int to) {
  if (to < from || from > s.size())
    return {};
  return s.mid(from - 1, to - from + 1);
}

QString Cut(const QString &s, int n) {
  return s.size() > n ? s.left(n) : s;
}

struct Pieces {
  QString a, b;
};
Pieces Split(const QString &s, int n) {
  Pieces p{Chars(s, 1, n), {}};
  if (s.size() > n)
    p.b = Chars(s, n + 1, 2 * n);
  return p;
}

} // namespace

void BankNames::Add(const QString &bankNo, const QString &name) {
  if (!exact_.contains(bankNo))
    exact_.insert(bankNo, name);
  // The keys the record looks for have 8 characters, or 9 with the blank after the fourth digit.
  for (int n : {8, 9})
    if (bankNo.size() >= n && !prefix_.contains(bankNo.left(n)))
      prefix_.insert(bankNo.left(n), name);
}

const QString *BankNames::ByPrefix(const QString &key) const {
  if (key.isEmpty())
    return nullptr;
  if (key.size() == 8 || key.size() == 9) {
    auto it = prefix_.constFind(key);
    return it == prefix_.constEnd() ? nullptr : &*it;
  }
  // A shorter key (an account of few digits): the first stored number that begins with it.
  for (auto it = exact_.constBegin(); it != exact_.constEnd(); ++it)
    if (it.key().startsWith(key))
      return &*it;
  return nullptr;
}

const QString *BankNames::Exact(const QString &bankNo) const {
  auto it = exact_.constFind(bankNo);
  return it == exact_.constEnd() ? nullptr : &*it;
}

CutLengths CutLengthsOf(int system) {
  switch (system) {
  case SysBNPParibas:
    return {32, 32};
  case SysGBPZ:
    return {34, 34};
  case SysVideoTEL:
    return {35, 34};
  default:
    return {35, 35};
  }
}

BankNumberKeyPair BankNumberKeys(const QString &account) {
  const QString k = DigitsOnly(account).left(8);
  QString spaced = k;
  if (spaced.size() >= 4)
    spaced.insert(4, QLatin1Char(' '));
  return {k, spaced};
}

QString ExportZusAccount(const QString &code) {
  // The old codes 51 … 53 name no account the export can write.
  return ZusAccountCodes().contains(code) ? ZusAccountOf(code) : QString();
}

namespace {

// The forms with the validity of the joined number already known: a row checks each side once.
QString PayerAccountOf(const QString &c, const QString &r, bool valid) {
  if (valid || (!c.isEmpty() && !r.contains(QLatin1Char('-'))))
    return DigitsOnly(c + r);
  if (c.isEmpty())
    return r;
  return c + QLatin1Char('-') + r;
}

QString PayerAccountRepOf(const QString &c, const QString &r, const QString &bankNo, bool repeat,
                          bool valid) {
  if (repeat && valid)
    return bankNo + QLatin1Char('-') + DigitsOnly(c + r);
  return PayerAccountOf(c, r, valid);
}

QString PayeeAccountOf(const QString &l, const QString &b, const QString &a, const QString &bankAndAccount,
                       bool valid) {
  if (valid)
    return DigitsOnly(l + b + a);
  if (!l.isEmpty())
    return l + QLatin1Char('-') + bankAndAccount;
  return b + QLatin1Char('-') + a;
}

QString PayeeAccountRepOf(const QString &l, const QString &b, const QString &a, const QString &bankAndAccount,
                          bool repeat, bool valid) {
  if (repeat && valid)
    return b + QLatin1Char('-') + DigitsOnly(l + b + a);
  return PayeeAccountOf(l, b, a, bankAndAccount, valid);
}

} // namespace

QString PayerAccountForm(const QString &c, const QString &r) {
  return PayerAccountOf(c, r, IsValidNrb(c + r));
}

QString PayerAccountRepForm(const QString &c, const QString &r, const QString &bankNo, bool repeat) {
  return PayerAccountRepOf(c, r, bankNo, repeat, IsValidNrb(c + r));
}

QString PayerIbanForm(const QString &c, const QString &r) {
  if (c.isEmpty())
    return QStringLiteral("PL00") + r;
  const QString plain = RemoveSpaces(r);
  if (plain.size() == 24 && DigitsOnly(plain).size() == 24)
    return QStringLiteral("PL") + c + plain;
  return QStringLiteral("PL") + c + r;
}

QString PayeeAccountForm(const QString &l, const QString &b, const QString &a,
                         const QString &bankAndAccount) {
  return PayeeAccountOf(l, b, a, bankAndAccount, IsValidNrb(l + b + a));
}

QString PayeeAccountRepForm(const QString &l, const QString &b, const QString &a,
                            const QString &bankAndAccount, bool repeat) {
  return PayeeAccountRepOf(l, b, a, bankAndAccount, repeat, IsValidNrb(l + b + a));
}

PayeeAddress SplitPayeeAddress(const QString &name1, const QString &name2) {
  PayeeAddress out;
  QString rest1 = name1, rest2 = name2;
  if (const int p = FindPostalCode(name1); p > 0) {
    out.postalCode = name1.mid(p - 1, 6);
    rest1.remove(p - 1, 7);
  } else if (const int q = FindPostalCode(name2); q > 0) {
    out.postalCode = name2.mid(q - 1, 6);
    rest2.remove(q - 1, 7);
  } else {
    out.postalCode = QStringLiteral(".");
  }
  out.line1 = rest1.left(40);
  out.line2 = Chars(rest2, 1, 32);
  out.city = Chars(rest2, 33, 53);
  if (out.city.isEmpty())
    out.city = QStringLiteral(".");
  return out;
}

void FillExportRecord(const TransferRow &row, int system, const RecordOptions &options,
                      const BankNames *banks, ExportRecord &r) {
  r = ExportRecord{};
  const CutLengths cut = CutLengthsOf(system);
  const int b = cut.title, c = cut.name;
  const bool repeatable = system == SysBankSpoldzielczy || system == SysDefCOM || system == SysMulticash;

  r.Kind = row.kind;
  r.Date = row.date;
  r.Amount = row.amount;
  r.Currency = Cut(row.currency, 3);

  if (system == SysBNPParibas) {
    r.Title1a = Chars(row.title1, 1, b);
    if (const int p = int(row.title2.indexOf(QLatin1Char('['))) + 1; p > 0) {
      r.Title1b = Chars(row.title2, 1, std::min(p - 1, b));
      r.Title2a = Cut(row.title2.mid(p - 1), 35);
    } else {
      r.Title1b = Chars(row.title2, 1, b);
      r.Title2a = Chars(row.title2, b + 1, 2 * b);
    }
  } else {
    const Pieces t1 = Split(row.title1, b), t2 = Split(row.title2, b);
    r.Title1a = t1.a;
    r.Title1b = t1.b;
    r.Title2a = t2.a;
    r.Title2b = t2.b;
    r.Title1Full = Cut(row.title1, 54);
    r.Title2Full = Cut(row.title2, 54);
  }

  const BankNumberKeyPair keys = BankNumberKeys(row.payerAccount);
  if (banks) {
    const QString *name = banks->ByPrefix(keys.key);
    if (!name)
      name = banks->ByPrefix(keys.spaced);
    if (name)
      r.PayerBankName = Cut(*name, 35);
  }
  r.PayerBankNo = keys.key;
  r.PayerCheckDigits = Cut(row.zlk, 2);
  r.PayerAccountRaw = Cut(row.payerAccount, 54);
  const bool payerValid = IsValidNrb(r.PayerCheckDigits + r.PayerAccountRaw);
  // The digits alone are valid also when the account is written with hyphens.
  const QString s = DigitsOnly(row.zlk + row.payerAccount);
  const bool digitsValid = row.payerAccount.contains(QLatin1Char('-')) || row.zlk != r.PayerCheckDigits ||
                                   row.payerAccount != r.PayerAccountRaw
                               ? IsValidNrb(s)
                               : payerValid;
  r.PayerAccountRest = digitsValid ? Chars(s, 11, 26) : Chars(row.payerAccount, 10, 54).left(45);
  const bool payerRepeat = repeatable && options.payerRepeatBankNo;
  r.PayerAccount = Cut(PayerAccountOf(r.PayerCheckDigits, r.PayerAccountRaw, payerValid), 54);
  r.PayerIban = Cut(PayerIbanForm(r.PayerCheckDigits, r.PayerAccountRaw), 54);
  r.PayerAccountRep = Cut(
      PayerAccountRepOf(r.PayerCheckDigits, r.PayerAccountRaw, r.PayerBankNo, payerRepeat, payerValid), 54);

  const Pieces n1 = Split(row.payerName1, c), n2 = Split(row.payerName2, c);
  r.PayerName1a = n1.a;
  r.PayerName1b = n1.b;
  r.PayerName2a = n2.a;
  r.PayerName2b = n2.b;
  r.PayerName1Full = Cut(row.payerName1, 54);
  r.PayerName2Full = Cut(row.payerName2, 54);

  if (banks)
    if (const QString *name = banks->Exact(DigitsOnly(row.bankNo)))
      r.PayeeBankName = Cut(*name, 35);

  if (row.zus) {
    const QString zus = ExportZusAccount(row.zusAccount);
    r.PayeeBankNo = Chars(zus, 3, 10);
    r.PayeeAccountRest = Chars(zus, 11, 26);
    r.PayeeCheckDigits = Chars(zus, 1, 2);
  } else {
    r.PayeeBankNo = Cut(row.bankNo, 8);
    r.PayeeAccountRest = Cut(row.payeeAccount, 45);
    r.PayeeCheckDigits = Cut(row.lk, 2);
  }
  r.PayeeBankAndAccount = Cut(row.bankNo + QLatin1Char('-') + row.payeeAccount, 54);
  const bool payeeRepeat = repeatable && options.payeeRepeatBankNo;
  const bool payeeValid = IsValidNrb(r.PayeeCheckDigits + r.PayeeBankNo + r.PayeeAccountRest);
  r.PayeeAccount = Cut(PayeeAccountOf(r.PayeeCheckDigits, r.PayeeBankNo, r.PayeeAccountRest,
                                      r.PayeeBankAndAccount, payeeValid),
                       54);
  r.PayeeIban = Cut(QStringLiteral("PL") + r.PayeeAccount, 54);
  r.PayeeAccountRep = Cut(PayeeAccountRepOf(r.PayeeCheckDigits, r.PayeeBankNo, r.PayeeAccountRest,
                                            r.PayeeBankAndAccount, payeeRepeat, payeeValid),
                          54);

  const Pieces p1 = Split(row.payeeName1, c), p2 = Split(row.payeeName2, c);
  r.PayeeName1a = p1.a;
  r.PayeeName1b = p1.b;
  r.PayeeName2a = p2.a;
  r.PayeeName2b = p2.b;
  r.PayeeName1Full = Cut(row.payeeName1, 54);
  r.PayeeName2Full = Cut(row.payeeName2, 54);

  const PayeeAddress address = SplitPayeeAddress(row.payeeName1, row.payeeName2);
  r.PostalCode = address.postalCode;
  r.AddressLine1 = address.line1;
  r.AddressLine2 = address.line2;
  r.City = address.city;

  r.PayerNip = Cut(DigitsOnly(row.payerNip), 14);
  r.SupplementaryIdType = Cut(row.supplementaryIdType, 1);
  r.SupplementaryId = Cut(row.supplementaryId, 14);
  r.PaymentType = Cut(row.paymentType, 1);
  r.Declaration = Cut(row.declaration, 6);
  r.DeclarationNo = Cut(row.declarationNo, 2);
  r.IdentifierType = Cut(row.identifierType, 1);
  // At least two digits, then cut to two.
  r.Year = QString::asprintf("%.2d", row.year).left(2);
  r.PeriodType = Cut(row.periodType, 1);
  r.PeriodNo = Cut(row.periodNo, 4);
}

QString TitleSlot(const ExportRecord &r, int slot) {
  switch (r.Kind) {
  case KindTax:
    switch (slot) {
    case 1:
      return r.PayerNip;
    case 2:
      return r.IdentifierType;
    case 3:
      return r.Year + r.PeriodType + r.PeriodNo;
    default:
      return r.Title1a.trimmed() + QLatin1Char(' ') + r.Title2a.trimmed();
    }
  case KindZus:
    switch (slot) {
    case 1:
      return r.PayerNip;
    case 2:
      return r.SupplementaryIdType + QLatin1Char(' ') + r.SupplementaryId;
    case 3:
      return r.PaymentType + QLatin1Char(' ') + r.Declaration + QLatin1Char(' ') + r.DeclarationNo;
    default:
      return r.Title2b;
    }
  default:
    switch (slot) {
    case 1:
      return r.Title1a;
    case 2:
      return r.Title1b;
    case 3:
      return r.Title2a;
    default:
      return r.Title2b;
    }
  }
}

QByteArray CleanText(int system, const QByteArray &in) {
  QByteArray t = in;
  for (char &ch : t)
    if (ch == '\r' || ch == '\n' || ch == '\t')
      ch = ' ';
  auto replace = [&t](const char *from, char to) {
    for (char &ch : t)
      if (std::strchr(from, ch) && ch != '\0')
        ch = to;
  };
  switch (system) {
  case SysBGZ:
  case SysKB24:
  case SysZorbaPKOBP:
    replace(";", ',');
    break;
  case SysBZWBK24:
  case SysMinibank24:
    t.replace('|', QByteArray());
    break;
  case SysDBDirect:
  case SysHeuthesBaset:
    replace("\"", '\'');
    replace(";", ' ');
    break;
  case SysDefCOM:
    replace("|", '/');
    break;
  case SysEIntegrum:
    replace(";", ' ');
    break;
  case SysNetbank:
    replace("\"", '\'');
    replace(",", ' ');
    break;
  case SysVeririvKB:
  case SysVideoTEL:
    replace("\"", '\'');
    break;
  case SysSezamBPH:
    replace("|'\"<>&{}#%", ' ');
    break;
  case SysMulticash:
    if (t.startsWith(':') || t.startsWith('-'))
      t.prepend(' ');
    replace(",/\"|=><?\\", ' ');
    for (char &ch : t) {
      const auto u = static_cast<unsigned char>(ch);
      if (u > 127 && StripPolishLetterChar(u) == u)
        ch = 'X';
    }
    break;
  default:
    break;
  }
  return t;
}

QByteArray CleanValue(int system, const QString &text) {
  return CleanText(system, ToCp1250(text));
}

} // namespace dz
