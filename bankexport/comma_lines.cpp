// The comma-separated systems: Multicash/Eliksir (quoted text fields, its own account forms and a
// choice of code page for the whole line), Netbank (always 79 fields) and Minibank24 (text fields
// between bars and a control sum over the fields).
#include "bankexport/line_builders.h"

#include "foundation/account_numbers.h"
#include "foundation/polish_text.h"

#include <charconv>

namespace dz {
namespace {

class MulticashBuilder : public LineBuilder {
public:
  explicit MulticashBuilder(const ExportOptions &o)
      : LineBuilder(SysMulticash), onlyFirstPart_(o.Bool(QStringLiteral("OnlyFirstPart"))),
        bre_(o.Bool(QStringLiteral("BRE"))), ibre_(o.Bool(QStringLiteral("IBRE"))),
        investBank_(o.Bool(QStringLiteral("InvestBank"))), bise_(o.Bool(QStringLiteral("BISE"))),
        payeeRepeat_(o.Bool(QStringLiteral("PayeeRepeatBankNo"))),
        payerRepeat_(o.Bool(QStringLiteral("PayerRepeatBankNo"))),
        withoutCheckDigits_(o.Bool(QStringLiteral("PayerWithoutCheckDigits"))),
        declarationYearFirst_(o.Bool(QStringLiteral("ZusDeclarationYYYYMM"))),
        letters_(o.Has(QStringLiteral("PolishLetters")) ? o.Index(QStringLiteral("PolishLetters")) : 1) {}

  bool AmountAsGrosze() const override { return true; }

  // The bank of the line's fourth field.
  QByteArray PayerBankKey(const ExportRecord &r) const override {
    return investBank_ ? QByteArray("16800007") : r.PayerBankNo;
  }

  // The value without its blanks, then cleaned, appended.
  void AppendWithoutBlanks(QByteArray &out, QByteArrayView a) const {
    scratch_.resize(0);
    for (char ch : a)
      if (ch != ' ')
        scratch_ += ch;
    AppendValue(out, scratch_);
  }

  QByteArrayView PayeeAccount(const ExportRecord &r) const {
    QByteArrayView a;
    if (onlyFirstPart_)
      a = r.PayeeAccountRest;
    else if (payeeRepeat_ || r.PayeeNrbValid)
      a = r.PayeeAccount;
    else
      a = r.PayeeAccountRest;
    return HeadView(a, 34);
  }

  QByteArrayView PayerAccount(const ExportRecord &r) const {
    const QByteArrayView rest = r.PayerAccountRest, account = r.PayerAccount;
    if (onlyFirstPart_) {
      const qsizetype dash = rest.indexOf('-');
      return HeadView(dash < 0 ? rest : rest.first(dash), 10);
    }
    if (!payerRepeat_ && !r.PayerPiecesNrbValid)
      return HeadView(rest, 34);
    return withoutCheckDigits_ ? account.sliced(std::min<qsizetype>(2, account.size())) : account;
  }

  void Names(QByteArray &out, const QByteArray &n1a, const QByteArray &n1b, const QByteArray &n2a,
             const QByteArray &n2b) const {
    AppendValue(out, n1a);
    out += '|';
    if (!bre_) {
      AppendValue(out, n1b);
      out += '|';
    }
    AppendValue(out, n2a);
    out += '|';
    AppendValue(out, n2b);
    if (bre_)
      out += '|';
  }

  // The pieces joined, then cleaned as one value (a sign in front of the whole gets its blank).
  void AppendJoined(QByteArray &out, std::initializer_list<QByteArrayView> pieces) const {
    scratch_.resize(0);
    for (QByteArrayView piece : pieces)
      scratch_ += piece;
    AppendValue(out, scratch_);
  }

  void AppendTitles(QByteArray &out, const ExportRecord &r) const {
    switch (r.Kind) {
    case KindTax:
      out += "/TI/";
      AppendJoined(out, {r.IdentifierType, r.PayerNip});
      out += "|/OKR/";
      AppendJoined(out, {r.Year, r.PeriodType, r.PeriodNo});
      out += "/SFP/";
      AppendValue(out, TrimView(r.Title1a));
      out += "|/TXT/";
      AppendValue(out, TrimView(r.Title2a));
      out += '|';
      return;
    case KindZus: {
      AppendValue(out, r.PayerNip);
      out += '|';
      AppendJoined(out, {r.SupplementaryIdType, r.SupplementaryId});
      out += '|';
      if (declarationYearFirst_)
        AppendJoined(out, {r.PaymentType, CharRange(r.Declaration, 3, 6), CharRange(r.Declaration, 1, 2),
                           r.DeclarationNo});
      else
        AppendJoined(out, {r.PaymentType, r.Declaration, r.DeclarationNo});
      out += '|';
      AppendValue(out, r.Title2b);
      return;
    }
    default:
      for (const QByteArray *piece : {&r.Title1a, &r.Title1b, &r.Title2a, &r.Title2b}) {
        if (piece != &r.Title1a)
          out += '|';
        AppendValue(out, *piece);
      }
      return;
    }
  }

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    // The line goes straight into the file's buffer; its code page is made there in place.
    QByteArray &line = out;
    const qsizetype start = out.size();
    auto quoted = [&line](const QByteArray &v) {
      line += '"';
      line += v;
      line += '"';
    };
    const QByteArray payerBank = investBank_ ? QByteArray("16800007") : Clean(r.PayerBankNo);
    if (!bise_)
      line += r.Kind == KindZus ? "120" : "110";
    line += ',';
    AppendDate(line, r.Date, "YYYYMMDD");
    line += ',';
    line += GroszeText(r.Amount);
    line += ',';
    line += payerBank;
    line += ',';
    if (bise_)
      AppendValue(line, r.PayeeBankNo);
    else
      line += '0';
    line += ",\"";
    AppendWithoutBlanks(line, PayerAccount(r));
    line += "\",\"";
    AppendWithoutBlanks(line, PayeeAccount(r));
    line += "\",\"";
    Names(line, r.PayerName1a, r.PayerName1b, r.PayerName2a, r.PayerName2b);
    line += "\",\"";
    Names(line, r.PayeeName1a, r.PayeeName1b, r.PayeeName2a, r.PayeeName2b);
    line += "\",";
    line += bise_ ? payerBank : QByteArray("0");
    line += ',';
    AppendValue(line, r.PayeeBankNo);
    line += ',';
    line += '"';
    AppendTitles(line, r);
    line += '"';
    line += ",\"\",\"\",";
    quoted(bise_ ? QByteArray() : r.Kind == KindTax ? QByteArray("71") : QByteArray("51"));
    if (ibre_ || bise_) {
      line += ',';
      quoted(ibre_ && !bise_ ? QByteArray("REF:") : QByteArray());
    }
    switch (letters_) {
    case 0:
      MapBytesFrom(out, start, StripPolishLetterChar);
      break;
    case 2:
      break;
    case 3:
      MapBytesFrom(out, start, Cp1250ToIso88592Char);
      break;
    default:
      MapBytesFrom(out, start, Cp1250ToCp852Char);
      break;
    }
  }

private:
  mutable QByteArray scratch_;
  bool onlyFirstPart_, bre_, ibre_, investBank_, bise_, payeeRepeat_, payerRepeat_, withoutCheckDigits_,
      declarationYearFirst_;
  int letters_;
};

class NetbankBuilder : public LineBuilder {
public:
  explicit NetbankBuilder(const ExportOptions &o)
      : LineBuilder(SysNetbank), extraPayeeData_(o.Bool(QStringLiteral("PayeeExtraData"))) {}

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    // Views of the values; each is cleaned as it goes into the line (the literals, the amount and
    // the date have nothing the rules change).
    QByteArrayView f[80]; // fields 1 … 79
    amount_.resize(0);
    AppendAmount(amount_, r.Amount, '.');
    date_.resize(0);
    AppendDate(date_, r.Date, "YYYYMMDD");
    f[3] = r.PayerAccount;
    f[4] = r.PayeeAccount;
    f[5] = amount_;
    f[6] = "111";
    f[7] = date_;
    f[8] = f[9] = "1";
    switch (r.Kind) {
    case KindTax:
      Compose({r.PayerNip, " ", r.IdentifierType, " ", r.Year, r.PeriodType, r.PeriodNo});
      f[12] = composite_;
      f[13] = TrimView(r.Title1a);
      f[14] = TrimView(r.Title2a);
      break;
    case KindZus:
      Compose({r.PayerNip, "/", r.SupplementaryIdType, r.SupplementaryId, "/", r.PaymentType, r.Declaration,
               r.DeclarationNo, "/", TrimView(r.Title2b)});
      f[12] = composite_;
      break;
    default:
      f[12] = TrimView(r.Title1a);
      f[13] = TrimView(r.Title1b);
      f[14] = TrimView(r.Title2a);
      f[15] = TrimView(r.Title2b);
      break;
    }
    if (extraPayeeData_) {
      f[37] = HeadView(r.PayeeName1a, 20);
      f[38] = r.PayeeName1a;
    }
    f[41] = f[43] = r.PayeeBankNo;
    f[45] = "111";
    f[47] = "0";
    f[48] = "1";
    f[49] = "0";
    f[50] = HeadView(r.PayeeName1a, 20);
    f[51] = r.PayeeName1a;
    f[52] = r.PayeeName1b;
    f[53] = r.PayeeName2a;
    f[54] = r.PayeeName2b;
    f[66] = f[68] = r.PayerBankNo;
    f[70] = "111";
    f[72] = f[73] = f[74] = "1";
    f[75] = HeadView(r.PayerName1a, 20);
    f[76] = r.PayerName1a;
    f[77] = r.PayerName1b;
    f[78] = r.PayerName2a;
    f[79] = r.PayerName2b;
    const qsizetype start = out.size();
    for (int i = 1; i <= 79; ++i) {
      if (i > 1)
        out += ',';
      AppendValue(out, f[i]);
    }
    CollapseBlanksFrom(out, start);
  }

private:
  // The pieces joined in the buffer the next row reuses.
  void Compose(std::initializer_list<QByteArrayView> pieces) {
    composite_.resize(0);
    for (QByteArrayView piece : pieces)
      composite_ += piece;
  }

  QByteArray composite_, amount_, date_;
  bool extraPayeeData_;
};

class Minibank24Builder : public LineBuilder {
public:
  explicit Minibank24Builder(const ExportOptions &o) : LineBuilder(SysMinibank24) {
    auto code = [&o](const char *name, const char *def) {
      const QString n = QString::fromLatin1(name);
      return o.Has(n) ? o.Text(n) : QString::fromLatin1(def);
    };
    // Cleaned once: the same for every row.
    codes_[KindOrdinary] = Clean(code("OperationOrdinary", "2"));
    codes_[KindTax] = Clean(code("OperationTax", "16"));
    codes_[KindZus] = Clean(code("OperationZus", "3"));
  }

  // The title's pieces, cleaned one after another (the rules change byte for byte and leave the
  // literals and the separator byte as they are).
  void Title(LineWriter &w, const ExportRecord &r) const {
    auto cleaned = [&](std::initializer_list<QByteArrayView> pieces) {
      for (QByteArrayView piece : pieces)
        w.PutClean(clean_, piece);
    };
    switch (r.Kind) {
    case KindTax:
      cleaned({"/TI/", r.IdentifierType, r.PayerNip, "/OKR/", r.Year, r.PeriodType, r.PeriodNo, "/SFP/",
                TrimView(r.Title1a), "/TXT/", TrimView(r.Title2a)});
      return;
    case KindZus: {
      const char separator = char(254);
      const QByteArrayView sep(&separator, 1);
      cleaned({r.PayerNip, sep, r.SupplementaryIdType, r.SupplementaryId, sep, r.PaymentType,
               CharsView(r.Declaration, 3, 6), CharsView(r.Declaration, 1, 2), r.DeclarationNo});
      if (!TrimView(r.Title2a).isEmpty())
        cleaned({sep, TrimView(r.Title2a)});
      return;
    }
    default:
      cleaned({TrimView(r.Title1a), " ", TrimView(r.Title1b), " ", TrimView(r.Title2a), " ",
               TrimView(r.Title2b)});
      return;
    }
  }

  void AppendLine(const ExportRecord &r, const LineContext &context, QByteArray &out) override {
    LineWriter w(out);
    Minibank24Checksum sum;
    // A field: its comma and bars around the value `put` writes, which is then trimmed, its blanks
    // collapsed and its sum added where it stands.
    auto field = [&](bool barred, auto put, bool first = false) {
      if (!first)
        w.Put(',');
      if (barred)
        w.Put('|');
      const qsizetype from = w.End() - out.constData();
      put();
      // `out` may have moved while the value was written.
      w.SetEnd(sum.FoldIn(out.data() + from, w.End()));
      if (barred)
        w.Put('|');
    };
    auto plain = [&](QByteArrayView value) { return [&w, value] { w.Put(value); }; };
    auto cleaned = [&](std::initializer_list<QByteArrayView> pieces) {
      return [this, &w, pieces] {
        for (QByteArrayView piece : pieces)
          w.PutClean(clean_, piece);
      };
    };
    field(false, plain("0"), true);
    field(false, [&] { w.PutDecimal(context.rowCounter); });
    field(true, cleaned({r.PayerBankNo}));
    field(true, cleaned({r.PayerIban}));
    field(true, cleaned({r.PayeeBankNo}));
    field(true, cleaned({r.PayeeIban}));
    field(true, plain({}));
    field(true, [&] { Title(w, r); });
    // The sum takes the amount in whole złoty, the line shows it with two decimals.
    char number[24];
    sum.Add(QByteArrayView(
        number,
        std::to_chars(number, number + sizeof number, static_cast<qint64>(r.Amount.Rounded(0).WholeZloty())).ptr -
            number));
    w.Put(',');
    w.PutAmount(r.Amount, '.');
    field(true, plain("PLN"));
    field(true, cleaned({TrimView(r.PayeeName1a), " ", TrimView(r.PayeeName1b), " ", TrimView(r.PayeeName2a),
                         " ", TrimView(r.PayeeName2b)}));
    field(true, plain({}));
    field(true, plain({}));
    field(true, plain(r.Kind == KindTax ? "7" : r.Kind == KindZus ? "5" : "1"));
    field(false, plain(codes_[r.Kind >= 0 && r.Kind <= 2 ? r.Kind : 0]));
    field(true, [&] { w.PutDate(r.Date, "YYYY-MM-DD"); });
    field(true, plain({}));
    w.Put(',');
    w.Put(sum.Total());
  }

private:
  const CleanTable &clean_ = CleanTableOf(SysMinibank24);
  QByteArray codes_[3];
};

} // namespace

namespace {

// Blanks (only blanks) off both ends.
QByteArrayView WithoutEdgeBlanks(QByteArrayView value) {
  qsizetype from = 0, to = value.size();
  while (from < to && value[from] == ' ')
    ++from;
  while (to > from && value[to - 1] == ' ')
    --to;
  return value.sliced(from, to - from);
}

} // namespace

char *Minibank24Checksum::FoldIn(char *from, char *end) {
  // The value's blanks off both ends and each run of them made one, and its sum over what stays.
  ++count_;
  qint64 s = 0;
  char *o = from;
  for (const char *p = from; p < end; ++p) {
    if (*p == ' ' && (o == from || o[-1] == ' '))
      continue;
    *o++ = *p;
    s += static_cast<unsigned char>(*p);
  }
  if (o > from && o[-1] == ' ') {
    --o;
    s -= ' ';
  }
  total_ += quint64(s) << count_;
  return o;
}

void Minibank24Checksum::Add(QByteArrayView value) {
  Count(WithoutEdgeBlanks(value));
}

void Minibank24Checksum::Count(QByteArrayView trimmed) {
  // The sum of the bytes as the line holds them: each run of blanks counts as one.
  ++count_;
  qint64 s = 0;
  for (qsizetype i = 0; i < trimmed.size(); ++i)
    if (trimmed[i] != ' ' || trimmed[i - 1] != ' ') // i > 0 here: a trimmed value starts with no blank
      s += static_cast<unsigned char>(trimmed[i]);
  total_ += quint64(s) << count_;
}

QByteArray Minibank24Checksum::Reduce(quint64 total) {
  // Divided by tens while above ten digits, the fraction kept exactly, then rounded half up.
  constexpr quint64 kMax = 9999999999ULL;
  quint64 divisor = 1;
  while (total / divisor > kMax || (total / divisor == kMax && total % divisor != 0))
    divisor *= 10;
  quint64 q = total / divisor;
  if (divisor > 1 && 2 * (total % divisor) >= divisor)
    ++q;
  return QByteArray::number(q);
}

std::unique_ptr<LineBuilder> MakeMulticashBuilder(const ExportOptions &options) {
  return std::make_unique<MulticashBuilder>(options);
}

std::unique_ptr<LineBuilder> MakeNetbankBuilder(const ExportOptions &options) {
  return std::make_unique<NetbankBuilder>(options);
}

std::unique_ptr<LineBuilder> MakeMinibank24Builder(const ExportOptions &options) {
  return std::make_unique<Minibank24Builder>(options);
}

} // namespace dz
