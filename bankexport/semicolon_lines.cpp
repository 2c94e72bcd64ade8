// The systems with fields separated by semicolons (KB24 also by TAB): BGŻ, DB-Direct (quoted text
// fields, two layouts, plain letters), e-Integrum, Heuthes-Baset (with a package header from the
// dataset's first row), KB24 (a field count by kind) and Zorba PKO BP (ISO 8859-2 letters).
#include "bankexport/line_builders.h"

#include "foundation/polish_text.h"

namespace dz {
namespace {

// Writes the fields in a fixed order, each followed by a semicolon except the date, which ends the
// record bare. AppendLine adds no line break.
class BGZBuilder : public LineBuilder {
public:
  BGZBuilder() : LineBuilder(SysBGZ) {}
  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    for (const QByteArray *value : {&r.PayeeBankNo, &r.PayeeAccount}) {
      AppendValue(out, *value);
      out += ';';
    }
    AppendAmount(out, r.Amount, ',');
    out += ';';
    for (const QByteArray *value :
         {&r.PayeeName1a, &r.PayeeName1b, &r.PayeeName2a, &r.PayeeName2b, &r.PayerBankNo, &r.PayerAccount}) {
      AppendValue(out, *value);
      out += ';';
    }
    for (int slot = 1; slot <= 4; ++slot) {
      AppendTitleSlot(out, r, slot);
      out += ';';
    }
    out += "PLN;";
    AppendDate(out, r.Date, "DD/MM/YYYY");
  }
};

// The Internet option picks the layout: it shortens the run of empty fields before the payer's
// account and adds four fields at the end. The Individual option fills a field that is there
// anyway, so the field count stays the same.
class DBDirectBuilder : public LineBuilder {
public:
  explicit DBDirectBuilder(const ExportOptions &o)
      : LineBuilder(SysDBDirect), internet_(o.Bool(QStringLiteral("Internet"))),
        individual_(o.Bool(QStringLiteral("Individual"))), clean_(CleanTableOf(SysDBDirect)) {}

  void AppendLine(const ExportRecord &r, const LineContext &context, QByteArray &out) override {
    // Straight into the file's buffer; the Polish letters go in place at the end.
    const qsizetype start = out.size();
    {
      LineWriter w(out);
      const CleanTable &t = clean_;
      // A negative max means no limit. The quotes and the semicolon are written outside PutClean,
      // so a limit such as the 9 for PayeeName2b leaves them whole.
      auto quoted = [&](QByteArrayView value, qsizetype max = -1) {
        w.Put('"');
        if (max >= 0)
          w.PutClean(t, value, max);
        else
          w.PutClean(t, value);
        w.Put("\";");
      };
      w.PutDate(r.Date, "DD.MM.YYYY");
      w.Put(';');
      w.PutAmount(r.Amount, '.');
      w.Put(";\"PLN\";");
      quoted(r.PayeeName1a);
      quoted(r.PayeeName1b);
      quoted(r.PayeeName2a);
      quoted(r.PayeeName2b, 9);
      w.Put("\"PL\";");
      quoted(r.PayeeAccount);
      w.Put("\"\";");
      // With the empty field just written this makes 1 + 4 = 5 empty fields for the Internet
      // layout and 1 + 7 = 8 for the other.
      for (int i = internet_ ? 4 : 7; i > 0; --i)
        w.Put("\"\";");
      quoted(r.PayerAccount);
      // The currency and the first title slot are joined by a comma, not a semicolon.
      w.Put("\"PLN\",");
      for (int slot = 1; slot <= 4; ++slot) {
        // The slot's pieces cleaned one after another: the rules change byte for byte.
        QByteArrayView pieces[5];
        // n tells how many of the five places were filled; with n = 0 the slot still gives an
        // empty pair of quotes, so the columns after it stay in place.
        const int n = TitleSlotPieces(r, slot, pieces);
        w.Put('"');
        for (int i = 0; i < n; ++i)
          w.PutClean(t, pieces[i]);
        w.Put("\";");
      }
      if (individual_) {
        w.Put('"');
        w.PutDecimal(context.rowCounter);
        w.Put("\";");
      } else {
        w.Put("\"\";");
      }
      if (internet_)
        w.Put("\"\";0;\"\";\"\";");
    }
    // Mapping starts at this line's first byte, as out may already hold earlier lines that must
    // not be mapped again.
    MapBytesFrom(out, start, StripPolishLetterChar);
  }

private:
  bool internet_, individual_;
  const CleanTable &clean_;
};

// PayeeName1a goes out twice, as the first and the third field, and the amount closes the record
// without a semicolon.
class EIntegrumBuilder : public LineBuilder {
public:
  EIntegrumBuilder() : LineBuilder(SysEIntegrum) {}
  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    for (const QByteArray *value :
         {&r.PayeeName1a, &r.PayeeAccount, &r.PayeeName1a, &r.PayeeName1b, &r.PayeeName2a, &r.PayeeName2b}) {
      AppendValue(out, *value);
      out += ';';
    }
    // The title is cleaned as one value: its rules look at the value's first byte.
    title_.clear();
    for (const QByteArray *piece : {&r.Title1a, &r.Title1b, &r.Title2a, &r.Title2b}) {
      // The test compares addresses, not contents, so a blank goes before every piece but the
      // first even when pieces are empty: "A", "", "B", "" become "A  B " before cleaning.
      if (piece != &r.Title1a)
        title_ += ' ';
      title_ += *piece;
    }
    AppendValue(out, title_);
    out += ';';
    AppendAmount(out, r.Amount, '.');
  }

private:
  QByteArray title_;
};

class HeuthesBasetBuilder : public LineBuilder {
public:
  HeuthesBasetBuilder() : LineBuilder(SysHeuthesBaset) {}

  // With no first record the values stay empty, but each key is still written, so the header keeps
  // its eight lines ending in CR LF.
  QByteArray Header(const ExportRecord *first, const LineContext &context) override {
    QByteArray bankNo, bankName, name1, name2, account;
    if (first) {
      // Only a bank number of exactly 8 bytes is used; any other length leaves both NB and NRB
      // empty. If context.banks is null or has no name for the number, NB stays empty but NRB is
      // still given.
      if (first->PayerBankNo.size() == 8) {
        bankNo = first->PayerBankNo;
        if (const QByteArray *name = context.banks ? context.banks->ExactBytes(bankNo) : nullptr)
          bankName = *name;
      }
      name1 = first->PayerName1Full;
      name2 = first->PayerName2Full;
      account = first->PayerAccount;
    }
    QByteArray out = Clean(QString::fromUtf8("GRYFBANK PAKIET ZLECEŃ")) + "\r\n";
    out += "NB=" + Clean(bankName) + "\r\n";
    out += "NRB=" + Clean(bankNo) + "\r\n";
    out += "NF=" + Clean(name1) + "\r\n";
    out += "AF=" + Clean(name2) + "\r\n";
    out += "NKF=" + Clean(account) + "\r\n";
    out += "LT=\r\nST=\r\n";
    return out;
  }

  void AppendLine(const ExportRecord &r, const LineContext &context, QByteArray &out) override {
    out += QByteArray::number(context.rowCounter);
    out += ";\"";
    AppendValue(out, r.PayeeName1a);
    out += '|';
    AppendValue(out, r.PayeeName1b);
    out += '|';
    AppendValue(out, r.PayeeName2a);
    out += "\";;";
    AppendValue(out, r.PayeeAccount);
    out += ';';
    AppendAmount(out, r.Amount, '.');
    out += ";;\"";
    for (int slot = 1; slot <= 4; ++slot) {
      // Bars go between slots, so there are three of them even when slots are empty.
      if (slot > 1)
        out += '|';
      AppendTitleSlot(out, r, slot);
    }
    out += "\";";
    out += "\"\";ZLP;;\"\";;";
  }
};

// Without the payer's account a tax transfer has 18 fields, a ZUS one 16 and the rest 6; the
// option adds one in front. The separator is a semicolon for KB24Format 1 and a TAB for any other
// index.
class KB24Builder : public LineBuilder {
public:
  explicit KB24Builder(const ExportOptions &o)
      : LineBuilder(SysKB24), separator_(o.Index(QStringLiteral("KB24Format")) == 1 ? ';' : '\t'),
        payerAccount_(o.Bool(QStringLiteral("KB24PayerAccount"))) {}

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    // This field brings its own separator, because the first put below writes none.
    if (payerAccount_) {
      AppendValue(out, r.PayerAccount);
      out += separator_;
    }
    // Fields joined by the separator, none after the last; the rules change byte for byte, so a
    // value of several pieces is cleaned piece by piece.
    bool first = true;
    // An empty list still counts as a field: empty(1) at the start of a line writes nothing itself
    // but makes the next put begin with a separator. max counts bytes after cleaning, measured
    // from at; a negative one means no cut.
    auto put = [&](std::initializer_list<QByteArrayView> pieces, qsizetype max = -1) {
      if (!first)
        out += separator_;
      first = false;
      const qsizetype at = out.size();
      for (QByteArrayView piece : pieces)
        AppendValue(out, piece);
      if (max >= 0 && out.size() - at > max)
        out.truncate(at + max);
    };
    auto empty = [&](int n) {
      for (int i = 0; i < n; ++i)
        put({});
    };
    // The views in the lists below point into this array, so it must live until the switch is
    // done.
    const QByteArray amount = AmountText(r.Amount, '.');
    switch (r.Kind) {
    case KindTax:
      empty(1);
      put({amount});
      put({"PLN"});
      put({r.PayeeName1Full}, 35);
      put({r.PayeeName2Full});
      put({r.PayeeAccount});
      empty(1);
      put({r.PayerNip});
      empty(4);
      put({r.IdentifierType});
      put({TrimView(r.Title1a)}, 6);
      // Three pieces of one field, with nothing between them: 24, M and 05 give 24M05.
      put({r.Year, r.PeriodType, r.PeriodNo});
      empty(2);
      put({"N"});
      break;
    case KindZus:
      empty(1);
      put({amount});
      put({"PLN"});
      empty(3);
      put({r.PayerNip});
      put({r.SupplementaryId});
      put({r.PaymentType});
      put({CharRange(r.Declaration, 1, 2), "/", CharRange(r.Declaration, 3, 6)});
      put({r.DeclarationNo});
      put({r.PayeeAccount});
      put({r.SupplementaryIdType});
      empty(2);
      put({TrimView(r.Title2a)});
      break;
    default:
      put({r.Title1Full, " ", r.Title2Full});
      put({amount});
      put({"PLN"});
      put({r.PayeeName1Full}, 35);
      put({r.PayeeName2Full});
      put({r.PayeeAccount});
      break;
    }
  }

private:
  char separator_;
  bool payerAccount_;
};

// A line is put together in the file's buffer first and then converted there as a whole. Here the
// last field, too, ends in a semicolon.
class ZorbaBuilder : public LineBuilder {
public:
  ZorbaBuilder() : LineBuilder(SysZorbaPKOBP) {}

  // The title's pieces cleaned one after another (the rules change byte for byte), cut to 35.
  void AppendTitle(QByteArray &out, const ExportRecord &r) const {
    const qsizetype at = out.size();
    auto pieces = [&](std::initializer_list<QByteArrayView> list) {
      for (QByteArrayView piece : list)
        AppendValue(out, piece);
    };
    switch (r.Kind) {
    case KindTax:
      pieces({r.PayerNip, " ", r.IdentifierType, " ", r.Year, r.PeriodType, r.PeriodNo, " ",
              TrimView(r.Title1a), " ", TrimView(r.Title2a)});
      break;
    case KindZus:
      // Title2b stands last, so a title that is too long loses it first.
      pieces({r.PayerNip, "/", r.SupplementaryIdType, r.SupplementaryId, "/", r.PaymentType, r.Declaration,
              r.DeclarationNo, "/", TrimView(r.Title2b)});
      break;
    default:
      // The blanks between the pieces stay even when a piece is empty, and they count towards the
      // 35: a Title1a of 33 bytes with the rest empty makes 36 and loses the last blank.
      pieces({TrimView(r.Title1a), " ", TrimView(r.Title1b), " ", TrimView(r.Title2a), " ",
              TrimView(r.Title2b)});
      break;
    }
    if (out.size() - at > 35)
      out.truncate(at + 35);
  }

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    // Straight into the file's buffer; its code page and blanks are made there in place.
    const qsizetype start = out.size();
    AppendValue(out, r.PayeeAccount);
    out += ';';
    AppendAmount(out, r.Amount, '.');
    out += ';';
    AppendCut(out, TrimView(r.PayeeName1a), 35);
    out += ';';
    AppendCut(out, TrimView(r.PayeeName1b), 35);
    out += ';';
    AppendCut(out, r.PayeeName2a, 35);
    out += ';';
    AppendTitle(out, r);
    out += ';';
    // Runs once, after the last value, and from start only: a second pass would take converted
    // bytes for Cp1250 ones, and the lines before this one are done.
    MapBytesFrom(out, start, Cp1250ToIso88592Char);
    CollapseBlanksFrom(out, start);
  }
};

} // namespace

// The classes above are local to this source, so these functions hand them out as LineBuilder.
// They share one signature, and the builders without options ignore the argument.
std::unique_ptr<LineBuilder> MakeBGZBuilder(const ExportOptions &) {
  return std::make_unique<BGZBuilder>();
}

std::unique_ptr<LineBuilder> MakeDBDirectBuilder(const ExportOptions &options) {
  return std::make_unique<DBDirectBuilder>(options);
}

std::unique_ptr<LineBuilder> MakeEIntegrumBuilder(const ExportOptions &) {
  return std::make_unique<EIntegrumBuilder>();
}

std::unique_ptr<LineBuilder> MakeHeuthesBasetBuilder(const ExportOptions &) {
  return std::make_unique<HeuthesBasetBuilder>();
}

std::unique_ptr<LineBuilder> MakeKB24Builder(const ExportOptions &options) {
  return std::make_unique<KB24Builder>(options);
}

std::unique_ptr<LineBuilder> MakeZorbaBuilder(const ExportOptions &) {
  return std::make_unique<ZorbaBuilder>();
}

} // namespace dz
