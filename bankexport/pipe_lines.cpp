// The systems whose fields are separated by bars: BZWBK24 (a version line first, 11, 17 or 13 fields
// by kind each followed by "|", the file cut into numbered parts), defCOM (ordinary transfers only,
// in the Mazovia code page, with the payees written to "kontrahenci.txt" afterwards) and Sezam BPH
// (a record type letter per kind and the kind's own tail).
//
// Values that the formats take as they stand still go through the system's text rules: a bar or a
// line break inside one would otherwise shift every field after it.
#include "bankexport/line_builders.h"

#include "foundation/polish_text.h"
#include "foundation/system_helpers.h"

namespace dz {
namespace {

class BZWBK24Builder : public LineBuilder {
public:
  explicit BZWBK24Builder(const ExportOptions &o)
      : LineBuilder(SysBZWBK24), elixir_(o.Bool(QStringLiteral("Elixir"))),
        version_(o.Text(QStringLiteral("VersionNo"))),
        perPart_(PartSize(o.Text(QStringLiteral("LinesPerPart")))) {}

  // The digits of the box read as a number; no digit: the file is not cut.
  static int PartSize(const QString &text) {
    const QString digits = DigitsOnly(text);
    if (digits.isEmpty())
      return -1;
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    return ok && n < std::numeric_limits<int>::max() ? int(n) : std::numeric_limits<int>::max();
  }

  int LinesPerPart() const override { return perPart_; }

  QByteArray Header(const ExportRecord *, const LineContext &) override { return Clean(version_); }

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    auto field = [&out](const QByteArray &value) {
      out += value;
      out += '|';
    };
    const QByteArray amount = AmountText(r.Amount, ',');
    const QByteArray date = DatePattern(r.Date, "DD-MM-YYYY");
    const QByteArray payerName = Clean(TrimText(r.PayerName1a + r.PayerName1b)).left(50);
    switch (r.Kind) {
    case KindZus:
      field("2");
      field(Clean(r.PayerAccount));
      field(Clean(r.PayeeAccount));
      field(amount);
      field(date);
      field(payerName);
      field(Clean(r.PayerNip));
      field(Clean(r.SupplementaryIdType));
      field(Clean(r.SupplementaryId));
      field(Clean(r.PaymentType));
      field(Clean(CharRange(r.Declaration, 3, 6) + CharRange(r.Declaration, 1, 2)));
      field(Clean(r.DeclarationNo));
      field(Clean(TrimText(r.Title2a)).left(15));
      return;
    case KindTax:
      field("3");
      break;
    default:
      field("1");
      break;
    }
    field(Clean(r.PayerAccount));
    field(Clean(r.PayeeAccount));
    field(Clean(r.AddressLine1));
    field(Clean(r.AddressLine2));
    field(Clean(r.City));
    field(Clean(r.PostalCode));
    field(amount);
    if (r.Kind == KindTax) {
      field(date);
      field(payerName);
      field(Clean(r.IdentifierType));
      field(Clean(r.PayerNip));
      field(Clean(r.Year));
      field(Clean(r.PeriodType));
      field(Clean(r.PeriodNo));
      field(Clean(TrimText(r.Title1a)).left(6));
      field(Clean(TrimText(r.Title2a)).left(20));
      return;
    }
    field(elixir_ ? "1" : "2");
    const char blank = ' ';
    field(Clean(TrimText(TrimText(r.Title1a) + blank + TrimText(r.Title1b) + blank + TrimText(r.Title2a) +
                         blank + TrimText(r.Title2b))));
    field(date);
  }

private:
  bool elixir_;
  QString version_;
  int perPart_;
};

class DefComBuilder : public LineBuilder {
public:
  DefComBuilder() : LineBuilder(SysDefCOM) {}

  bool Takes(int kind) const override { return kind == KindOrdinary; }

  QByteArray Header(const ExportRecord *, const LineContext &) override { return "Zlecenia|MAZOVIA"; }

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    const qsizetype start = out.size();
    AppendDate(out, r.Date, "MM/DD/YY");
    out += '|';
    out += AmountText(r.Amount, '.');
    out += '|';
    AppendValue(out, r.PayerAccountRep);
    out += '|';
    AppendValue(out, r.PayeeAccountRep);
    out += '|';
    AppendValue(out, r.Title1a);
    out += " |";
    AppendValue(out, r.Title1b);
    out += " |";
    MapBytesFrom(out, start, Cp1250ToMazoviaChar);
  }

  QString ContractorsFileName() const override { return QStringLiteral("kontrahenci.txt"); }
  QByteArray ContractorsHeader() const override { return "Kontrahenci|MAZOVIA"; }

  void AppendContractorLine(const ExportRecord &r, const LineContext &context, QByteArray &out) override {
    const QByteArray *bank =
        r.PayeeBankNo.size() >= 8 && context.banks ? context.banks->ExactBytes(r.PayeeBankNo) : nullptr;
    const qsizetype start = out.size();
    for (const QByteArray *value :
         {&r.PayeeName1a, &r.PayeeName1b, &r.PayeeName2a, &r.PayeeName2b, &r.PayeeAccount}) {
      AppendValue(out, *value);
      out += " |";
    }
    if (bank)
      AppendValue(out, *bank);
    out += "| | | |";
    MapBytesFrom(out, start, Cp1250ToMazoviaChar);
  }
};

// Street and city of a second name line: split at the postal code, which stays with the city.
struct StreetAndCity {
  QByteArray street, city;
};
StreetAndCity SplitAtPostalCode(const QByteArray &text) {
  const qsizetype p = PostalCodeAt(text);
  if (p <= 0)
    return {};
  return {TrimText(QByteArrayView(text).first(p - 1)), TrimText(QByteArrayView(text).sliced(p - 1))};
}

class SezamBPHBuilder : public LineBuilder {
public:
  explicit SezamBPHBuilder(const ExportOptions &o)
      : LineBuilder(SysSezamBPH), sorbnet_(o.Bool(QStringLiteral("Sorbnet"))) {}

  void AppendLine(const ExportRecord &r, const LineContext &context, QByteArray &out) override {
    auto field = [&out](const QByteArray &value) {
      out += value;
      out += '|';
    };
    const char blank = ' ';
    const QByteArray payerName = Clean(r.PayerName1a + blank + r.PayerName1b);
    const StreetAndCity payer =
        SplitAtPostalCode(r.Kind == KindZus ? (context.firm ? FirmBytesOf(*context.firm).name2 : QByteArray())
                                            : r.PayerName2Full);
    const StreetAndCity payee = SplitAtPostalCode(r.PayeeName2Full);
    field(r.Kind == KindTax ? "U" : r.Kind == KindZus ? "Z" : "R");
    field(Clean(r.Title1a + r.Title1b + r.Title2a + r.Title2b).left(140));
    field(Clean(FirmClientNumber(r.PayerAccount, context.firm)));
    field(Clean(r.PayerAccount));
    field({});
    field({});
    field(AmountText(r.Amount, '.'));
    field(Clean(r.Currency));
    field(DatePattern(r.Date, "DD-MM-YYYY"));
    field(payerName);
    field(Clean(payer.street));
    field(Clean(payer.city));
    field(Clean(r.PayeeAccount));
    field(Clean(r.PayeeName1a + blank + r.PayeeName1b));
    field(Clean(payee.street));
    field(Clean(payee.city));
    field({});
    field("N");
    field({});
    field({});
    if (sorbnet_)
      field("N");
    QList<QByteArray> tail;
    if (r.Kind == KindTax)
      tail = {Clean(r.IdentifierType), Clean(DigitsOf(r.PayerNip)), Clean(r.Title1a), Clean(r.Title2a),
              Clean(r.PeriodType),     Clean(r.PeriodNo),           Clean(r.Year)};
    else if (r.Kind == KindZus)
      tail = {payerName,
              Clean(DigitsOf(r.PayerNip)),
              Clean(r.SupplementaryIdType),
              Clean(DigitsOf(r.SupplementaryId)),
              Clean(r.PaymentType),
              Clean(r.Declaration),
              Clean(r.DeclarationNo),
              Clean(r.Title1b)};
    out += tail.join('|');
  }

private:
  bool sorbnet_;
};

} // namespace

std::unique_ptr<LineBuilder> MakeBZWBK24Builder(const ExportOptions &options) {
  return std::make_unique<BZWBK24Builder>(options);
}

std::unique_ptr<LineBuilder> MakeDefComBuilder(const ExportOptions &) {
  return std::make_unique<DefComBuilder>();
}

std::unique_ptr<LineBuilder> MakeSezamBPHBuilder(const ExportOptions &options) {
  return std::make_unique<SezamBPHBuilder>(options);
}

} // namespace dz
