// The systems whose lines are fields of fixed width without separators: Bank Spółdzielczy (598
// characters, 606 with the leading date), BNP Paribas Bank (312), GBPZ (372, in code page 852, no
// ZUS transfers), Getin Bank (336) and Goniec (1113 with the payer's account, 1081 with the
// identifier). Widths count code-page-1250 bytes, one per character, before any byte table, so
// every line of a system has its length whatever the data.
//
// An amount wider than its field is refused rather than cut (cutting would drop its lowest digits),
// and so is a user's date pattern that gives more than the eight characters of its field.
#include "bankexport/line_builders.h"

#include "foundation/polish_text.h"

namespace dz {
namespace {

constexpr int kDateWidth = 8;

// Whether a user's date pattern fits the date field; the text of the refusal otherwise.
QString DatePatternRefusal(const QString &pattern, const QString &separator) {
  if (UserDateText(QDate(2011, 4, 28), pattern, separator).size() <= kDateWidth)
    return {};
  return QString::fromUtf8("Format daty daje więcej niż 8 znaków: ") + pattern;
}

// Fixed-width builders: a value in code page 1250 through the system's text rules (no change for
// these systems but line breaks and tabs) and the four title fields of Bank Spółdzielczy and Goniec.
class FixedWidthBuilder : public LineBuilder {
public:
  using LineBuilder::LineBuilder;

  // L(Value(text), n) appended without a text per value.
  void Left(QByteArray &out, QByteArrayView text, int n) const {
    const qsizetype start = out.size();
    AppendValue(out, text);
    Fit(out, start, n);
  }
  // The same for the pieces joined: these systems' rules change byte for byte, so each piece is
  // cleaned as it goes in.
  void Left(QByteArray &out, std::initializer_list<QByteArrayView> pieces, int n) const {
    const qsizetype start = out.size();
    for (QByteArrayView piece : pieces)
      AppendValue(out, piece);
    Fit(out, start, n);
  }
  // What was appended from `start` on cut or padded with blanks to n characters.
  static void Fit(QByteArray &out, qsizetype start, int n) {
    if (out.size() - start > n)
      out.truncate(start + n);
    else
      out.append(start + n - out.size(), ' ');
  }
  static void LeftDate(QByteArray &out, const UserDate &format, const QDate &date) {
    const qsizetype start = out.size();
    format.Append(out, date);
    Fit(out, start, kDateWidth);
  }

  void Titles35(QByteArray &out, const ExportRecord &r) const {
    switch (r.Kind) {
    case KindTax:
      Left(out, r.PayerNip, 35);
      Left(out, r.IdentifierType, 35);
      Left(out, {r.Year, " ", r.PeriodType, " ", r.PeriodNo}, 35);
      Left(out, {TrimView(r.Title1a), " ", TrimView(r.Title2a)}, 35);
      break;
    case KindZus:
      Left(out, r.PayerNip, 35);
      Left(out, {r.SupplementaryIdType, r.SupplementaryId}, 35);
      Left(out, {r.PaymentType, r.Declaration, r.DeclarationNo}, 35);
      Left(out, r.Title2b, 35);
      break;
    default:
      for (const QByteArray *text : {&r.Title1a, &r.Title1b, &r.Title2a, &r.Title2b})
        Left(out, *text, 35);
      break;
    }
  }
};

class BankSpoldzielczyBuilder : public FixedWidthBuilder {
public:
  explicit BankSpoldzielczyBuilder(const ExportOptions &o)
      : FixedWidthBuilder(SysBankSpoldzielczy), withDate_(o.Bool(QStringLiteral("TransferDate"))),
        pattern_(o.Text(QStringLiteral("DateFormat"))), separator_(o.Text(QStringLiteral("DateSeparator"))),
        date_(pattern_, separator_) {}

  QString OptionsRefusal() const override {
    return withDate_ ? DatePatternRefusal(pattern_, separator_) : QString();
  }

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    const QByteArray amount = FitAmount(AmountText(r.Amount, '.'), 23, r.Amount);
    if (withDate_)
      LeftDate(out, date_, r.Date);
    Left(out, r.PayerAccountRep, 140);
    out.append(15, ' ');
    Left(out, {r.PayeeName1a, " ", r.PayeeName1b, " ", r.PayeeName2a, " ", r.PayeeName2b}, 140);
    Titles35(out, r);
    out += amount;
    Fit(out, out.size() - amount.size(), 23);
    Left(out, r.PayeeAccountRep, 140);
  }

private:
  bool withDate_;
  QString pattern_, separator_;
  UserDate date_;
};

class BNPParibasBuilder : public FixedWidthBuilder {
public:
  BNPParibasBuilder() : FixedWidthBuilder(SysBNPParibas) {}

  bool AmountAsGrosze() const override { return true; }

  void AppendLine(const ExportRecord &r, const LineContext &context, QByteArray &out) override {
    const QByteArray grosze = FitAmount(GroszeText(r.Amount), 15, r.Amount);
    const QByteArray client = FirmClientNumber(r.PayerAccount, context.firm);
    Left(out, HeadView(client, 6), 6);
    Left(out, client.size() > 6 ? HeadView(QByteArrayView(client).sliced(6), 6) : QByteArrayView(), 6);
    Left(out, r.PayeeBankNo, 8);
    Left(out, r.PayeeBankName, 32);
    out.append(32, ' ');
    Left(out, r.PayeeAccount, 35);
    Left(out, r.PayeeName1a, 32);
    Left(out, r.PayeeName2a, 32);
    switch (r.Kind) {
    case KindTax:
      Left(out, {r.PayerNip, " ", r.IdentifierType, " ", r.Year, r.PeriodType, r.PeriodNo}, 32);
      Left(out, TrimView(r.Title1a), 32);
      Left(out, TrimView(r.Title2a), 32);
      break;
    case KindZus:
      Left(out,
           {r.PayerNip, "/", r.SupplementaryIdType, r.SupplementaryId, "/", r.PaymentType, r.Declaration,
            r.DeclarationNo, "/", TrimView(r.Title2b)},
           32);
      Left(out, r.Title1b, 32);
      Left(out, r.Title2a, 32);
      break;
    default:
      for (const QByteArray *text : {&r.Title1a, &r.Title1b, &r.Title2a})
        Left(out, *text, 32);
      break;
    }
    out.append(15 - grosze.size(), ' '); // FitAmount let no more than 15 through
    out += grosze;
    out.append(4 + 6 + 8, ' ');
  }
};

class GBPZBuilder : public FixedWidthBuilder {
public:
  GBPZBuilder() : FixedWidthBuilder(SysGBPZ) {}

  bool Takes(int kind) const override { return kind == KindOrdinary || kind == KindTax; }
  bool AmountAsGrosze() const override { return true; }

  // L(text, 34), or "." for a text that is empty after trimming.
  void PadField34(QByteArray &out, const QByteArray &text) const {
    Left(out, TrimView(text).isEmpty() ? QByteArrayView(".") : QByteArrayView(text), 34);
  }

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    // Grosze as a 64-bit number: 21 474 836,48 zł and more are written, not refused midway.
    const QByteArray grosze = FitAmount(GroszeText(r.Amount).rightJustified(12, '0'), 12, r.Amount);
    QByteArray line;
    line.reserve(372);
    line += ' ';
    Left(line, r.PayeeName1a, 34);
    Left(line, r.PayeeName1b, 34);
    Left(line, r.PayeeName2a, 34);
    PadField34(line, r.PayeeName2b);
    Left(line, r.PayeeBankName, 34);
    Left(line, r.PayeeBankNo, 8);
    line += '-';
    Left(line, r.PayeeAccountRest, 34);
    if (r.Kind == KindTax) {
      Left(line,
           {r.PayerNip, " ", r.IdentifierType, " ", r.Year, r.PeriodType, r.PeriodNo, " ",
            TrimView(r.Title1a), " ", TrimView(r.Title2a)},
           34);
      line.append(102, ' ');
    } else {
      Left(line, r.Title1a, 34);
      Left(line, r.Title1b, 34);
      Left(line, r.Title2a, 34);
      Left(line, r.Title2b, 34);
    }
    line += grosze;
    line += DatePattern(r.Date, "YYYY.MM.DD");
    out += Cp1250ToCp852(line);
  }
};

class GetinBuilder : public FixedWidthBuilder {
public:
  explicit GetinBuilder(const ExportOptions &o)
      : FixedWidthBuilder(SysGetin), kindLetter_("PES"[qBound(0, o.Index(QStringLiteral("GetinKind")), 2)]) {}

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    const QByteArray amount = FitAmount(AmountText(r.Amount, ','), 16, r.Amount);
    Left(out, r.PayerBankNo, 8);
    Left(out, r.PayerAccount, 34);
    Left(out, r.PayeeBankNo, 8);
    Left(out, r.PayeeAccount, 34);
    Left(out, r.PayeeName1Full, 54);
    Left(out, r.PayeeName2Full, 54);
    switch (r.Kind) {
    case KindTax:
      Left(out, {r.PayerNip, " ", r.IdentifierType}, 54);
      Left(out, {r.Year, " ", r.PeriodType, " ", r.PeriodNo}, 54);
      break;
    case KindZus:
      Left(out, r.PayerNip, 10);
      out += ' ';
      Left(out, r.SupplementaryIdType, 1);
      out += ' ';
      Left(out, r.SupplementaryId, 14);
      out.append(27, ' ');
      Left(out, r.PaymentType, 1);
      out += ' ';
      Left(out, r.Declaration, 6);
      out += ' ';
      Left(out, r.DeclarationNo, 2);
      out.append(43, ' ');
      break;
    default:
      Left(out, r.Title1Full, 54);
      Left(out, r.Title2Full, 54);
      break;
    }
    out += "000";
    out.append(16 - amount.size(), ' '); // FitAmount let no more than 16 through
    out += amount;
    out += r.Kind == KindOrdinary ? kindLetter_ : 'E';
    out.append(16, ' ');
  }

private:
  char kindLetter_;
};

class GoniecBuilder : public FixedWidthBuilder {
public:
  explicit GoniecBuilder(const ExportOptions &o)
      : FixedWidthBuilder(SysGoniec), pattern_(o.Text(QStringLiteral("DateFormat"))),
        separator_(o.Text(QStringLiteral("DateSeparator"))), date_(pattern_, separator_),
        fullPayerAccount_(o.Index(QStringLiteral("PayerAccountKind")) == 1) {}

  QString OptionsRefusal() const override { return DatePatternRefusal(pattern_, separator_); }

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    const QByteArray amount = FitAmount(AmountText(r.Amount, '.'), 15, r.Amount);
    out.append(10 + 11, ' ');
    Left(out, r.PayeeName1a, 35);
    Left(out, r.PayeeName1b, 35);
    Left(out, r.PayeeName2a, 35);
    Left(out, r.PayeeName2b, 35);
    Left(out, r.PayeeBankName, 35);
    out.append(3 * 35, ' ');
    Left(out, r.PayeeAccount, 34);
    out += amount;
    Fit(out, out.size() - amount.size(), 15);
    out += "PLN";
    LeftDate(out, date_, r.Date);
    Titles35(out, r);
    out.append(3 + 30 + 5 * 33, ' ');
    if (fullPayerAccount_)
      Left(out, r.PayerAccount, 34);
    else
      out += "01";
    out += "PZ";
    out.append(2 * 35 + 255 + 1 + 16 + 35 + 1, ' ');
  }

private:
  QString pattern_, separator_;
  UserDate date_;
  bool fullPayerAccount_;
};

} // namespace

std::unique_ptr<LineBuilder> MakeBankSpoldzielczyBuilder(const ExportOptions &options) {
  return std::make_unique<BankSpoldzielczyBuilder>(options);
}

std::unique_ptr<LineBuilder> MakeBNPParibasBuilder(const ExportOptions &) {
  return std::make_unique<BNPParibasBuilder>();
}

std::unique_ptr<LineBuilder> MakeGBPZBuilder(const ExportOptions &) {
  return std::make_unique<GBPZBuilder>();
}

std::unique_ptr<LineBuilder> MakeGetinBuilder(const ExportOptions &options) {
  return std::make_unique<GetinBuilder>(options);
}

std::unique_ptr<LineBuilder> MakeGoniecBuilder(const ExportOptions &options) {
  return std::make_unique<GoniecBuilder>(options);
}

} // namespace dz
