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
    // Straight into the buffer: each value cleaned (a bar in it dropped), then cut where a field is.
    auto put = [&](QByteArrayView value, qsizetype max = -1) {
      AppendCut(out, value, max);
      out += '|';
    };
    auto literal = [&](QByteArrayView value) {
      out += value;
      out += '|';
    };
    auto amount = [&] {
      AppendAmount(out, r.Amount, ',');
      out += '|';
    };
    auto date = [&] {
      AppendDate(out, r.Date, "DD-MM-YYYY");
      out += '|';
    };
    auto payerName = [&] {
      scratch_.resize(0);
      scratch_ += r.PayerName1a;
      scratch_ += r.PayerName1b;
      put(TrimView(scratch_), 50);
    };
    switch (r.Kind) {
    case KindZus:
      literal("2");
      put(r.PayerAccount);
      put(r.PayeeAccount);
      amount();
      date();
      payerName();
      put(r.PayerNip);
      put(r.SupplementaryIdType);
      put(r.SupplementaryId);
      put(r.PaymentType);
      AppendValue(out, CharRange(r.Declaration, 3, 6));
      put(CharRange(r.Declaration, 1, 2));
      put(r.DeclarationNo);
      put(TrimView(r.Title2a), 15);
      return;
    case KindTax:
      literal("3");
      break;
    default:
      literal("1");
      break;
    }
    for (const QByteArray *value :
         {&r.PayerAccount, &r.PayeeAccount, &r.AddressLine1, &r.AddressLine2, &r.City, &r.PostalCode})
      put(*value);
    amount();
    if (r.Kind == KindTax) {
      date();
      payerName();
      for (const QByteArray *value : {&r.IdentifierType, &r.PayerNip, &r.Year, &r.PeriodType, &r.PeriodNo})
        put(*value);
      put(TrimView(r.Title1a), 6);
      put(TrimView(r.Title2a), 20);
      return;
    }
    literal(elixir_ ? "1" : "2");
    scratch_.resize(0);
    for (const QByteArray *piece : {&r.Title1a, &r.Title1b, &r.Title2a, &r.Title2b}) {
      if (piece != &r.Title1a)
        scratch_ += ' ';
      scratch_ += TrimView(*piece);
    }
    put(TrimView(scratch_));
    date();
  }

private:
  QByteArray scratch_;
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
    AppendAmount(out, r.Amount, '.');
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
  QByteArrayView street, city;
};
StreetAndCity SplitAtPostalCode(QByteArrayView text) {
  const qsizetype p = PostalCodeAt(text);
  if (p <= 0)
    return {};
  return {TrimView(text.first(p - 1)), TrimView(text.sliced(p - 1))};
}

class SezamBPHBuilder : public LineBuilder {
public:
  explicit SezamBPHBuilder(const ExportOptions &o)
      : LineBuilder(SysSezamBPH), sorbnet_(o.Bool(QStringLiteral("Sorbnet"))) {}

  // The system's rules change byte for byte, so pieces cleaned one by one make the joined value.
  void AppendLine(const ExportRecord &r, const LineContext &context, QByteArray &out) override {
    auto put = [&](std::initializer_list<QByteArrayView> pieces) {
      for (QByteArrayView piece : pieces)
        AppendValue(out, piece);
      out += '|';
    };
    auto literal = [&](const char *value) {
      out += value;
      out += '|';
    };
    auto payerName = [&] { put({r.PayerName1a, " ", r.PayerName1b}); };
    const QByteArray noFirm;
    const StreetAndCity payer = SplitAtPostalCode(
        r.Kind == KindZus ? QByteArrayView(context.firm ? FirmBytesOf(*context.firm).name2 : noFirm)
                          : QByteArrayView(r.PayerName2Full));
    const StreetAndCity payee = SplitAtPostalCode(r.PayeeName2Full);
    literal(r.Kind == KindTax ? "U" : r.Kind == KindZus ? "Z" : "R");
    const qsizetype title = out.size();
    for (const QByteArray *piece : {&r.Title1a, &r.Title1b, &r.Title2a, &r.Title2b})
      AppendValue(out, *piece);
    out.truncate(std::min(out.size(), title + 140));
    out += '|';
    put({FirmClientNumber(r.PayerAccount, context.firm)});
    put({r.PayerAccount});
    literal("|");
    AppendAmount(out, r.Amount, '.');
    out += '|';
    put({r.Currency});
    AppendDate(out, r.Date, "DD-MM-YYYY");
    out += '|';
    payerName();
    put({payer.street});
    put({payer.city});
    put({r.PayeeAccount});
    put({r.PayeeName1a, " ", r.PayeeName1b});
    put({payee.street});
    put({payee.city});
    literal("|N||");
    if (sorbnet_)
      literal("N");
    // The kind's own tail, its fields joined by bars with none after the last.
    const qsizetype tail = out.size();
    if (r.Kind == KindTax) {
      put({r.IdentifierType});
      put({DigitsOf(r.PayerNip)});
      put({r.Title1a});
      put({r.Title2a});
      put({r.PeriodType});
      put({r.PeriodNo});
      put({r.Year});
    } else if (r.Kind == KindZus) {
      payerName();
      put({DigitsOf(r.PayerNip)});
      put({r.SupplementaryIdType});
      put({DigitsOf(r.SupplementaryId)});
      put({r.PaymentType});
      put({r.Declaration});
      put({r.DeclarationNo});
      put({r.Title1b});
    }
    if (out.size() > tail)
      out.chop(1);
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
