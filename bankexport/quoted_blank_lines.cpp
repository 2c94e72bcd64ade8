// The systems whose fields stand between double quotes, separated by single blanks: VideoTEL (with
// "???" between the lines of a multi-line text, the firm's account as stored and the own-transfer
// flag) and Veririv KB (eight fields, each followed by a blank).
#include "bankexport/line_builders.h"

#include "foundation/polish_text.h"

namespace dz {
namespace {

const QString kLineBreak = QStringLiteral("???");
const QByteArray kLineBreakBytes = "???";

class VideoTELBuilder : public LineBuilder {
public:
  VideoTELBuilder() : LineBuilder(SysVideoTEL) {}

  // Q(x): the value between double quotes and a blank.
  static void Q(QByteArray &out, QByteArrayView value) {
    out += '"';
    out += value;
    out += "\" ";
  }
  // The same with the value through the system's text rules.
  void QClean(QByteArray &out, QByteArrayView value) const {
    out += '"';
    AppendValue(out, value);
    out += "\" ";
  }

  // The pieces one after another in the reused buffer.
  void Pieces(std::initializer_list<QByteArrayView> pieces) {
    join_.clear();
    for (QByteArrayView p : pieces)
      join_ += p;
  }

  // Three lines of at most n bytes joined by "???", empty lines dropped, cleaned; built in `into`.
  const QByteArray &Joined(QByteArray &into, QByteArrayView x, QByteArrayView y, QByteArrayView z,
                           qsizetype n) {
    join_.clear();
    join_ += HeadView(x, n);
    join_ += kLineBreakBytes;
    join_ += HeadView(y, n);
    join_ += kLineBreakBytes;
    join_ += HeadView(z, n);
    CollapseLineBreaksInPlace(join_);
    into.clear();
    AppendValue(into, join_);
    return into;
  }

  void AppendLine(const ExportRecord &r, const LineContext &context, QByteArray &out) override {
    // The payer side is the firm's on nearly every row: made again only when it changes.
    if (!payerKnown_ || r.PayerAccount != payerAccount_ || r.PayerName1a != payerName1a_ ||
        r.PayerName1b != payerName1b_ || r.PayerName2a != payerName2a_ || context.firm != payerFirm_) {
      payerAccount_ = r.PayerAccount;
      payerName1a_ = r.PayerName1a;
      payerName1b_ = r.PayerName1b;
      payerName2a_ = r.PayerName2a;
      payerFirm_ = context.firm;
      firmAccount_ = FirmAccountAsStored(r.PayerAccount, context.firm);
      Joined(payerNames_, r.PayerName1a, r.PayerName1b, r.PayerName2a, 34);
      payerKnown_ = true;
    }
    const QByteArray &firmAccount = firmAccount_;
    auto amount = [&] {
      out += "1 ";
      AppendAmount(out, r.Amount, '.');
      out += ' ';
    };
    if (r.Kind == KindZus) {
      static const QByteArray nbp =
          ToRecordBytes(QString::fromUtf8("NBP Główny Oddział Walutowo-Dewiz.  w Warszawie"));
      QClean(out, nbp);
      Q(out, "ZUS");
      QClean(out, HeadView(r.PayeeAccount, 35));
      amount();
      QClean(out, HeadView(r.PayerBankName, 35));
      Q(out, payerNames_);
      QClean(out, HeadView(firmAccount, 35));
      Pieces({r.PayerNip, kLineBreakBytes, r.SupplementaryIdType, r.SupplementaryId, kLineBreakBytes,
              r.PaymentType, r.Declaration, r.DeclarationNo});
      QClean(out, join_);
      Q(out, "PLN");
      Q(out, "ZUS");
      Q(out, "ZUS");
      Q(out, "N");
      out += "\"\"";
      return;
    }
    Joined(payeeNames_, r.PayeeName1a, r.PayeeName1b, r.PayeeName2a, 34);
    QClean(out, HeadView(r.PayeeBankName, 35));
    Q(out, payeeNames_);
    QClean(out, HeadView(r.PayeeAccount, 35));
    amount();
    QClean(out, HeadView(r.PayerBankName, 35));
    Q(out, payerNames_);
    QClean(out, HeadView(firmAccount, 35));
    if (r.Kind == KindTax) {
      Pieces({r.PayerNip, " ", r.IdentifierType, kLineBreakBytes, r.Year, r.PeriodType, r.PeriodNo,
              kLineBreakBytes, TrimView(r.Title1a), " ", TrimView(r.Title2a)});
      QClean(out, join_);
    } else {
      Q(out, Joined(title_, r.Title1a, r.Title1b, r.Title2a, 35));
    }
    Q(out, "PLN");
    QClean(out, HeadView(r.PayeeName1a, 35));
    Q(out, payeeNames_);
    Q(out, OwnTransferFlag(r, context.firm));
    out += "\"\"";
  }

private:
  QByteArray join_, payerNames_, payeeNames_, title_;
  bool payerKnown_ = false;
  const ExportFirm *payerFirm_ = nullptr;
  QByteArray payerAccount_, payerName1a_, payerName1b_, payerName2a_, firmAccount_;
};

class VeririvKBBuilder : public LineBuilder {
public:
  VeririvKBBuilder() : LineBuilder(SysVeririvKB) {}

  void AppendLine(const ExportRecord &r, const LineContext &, QByteArray &out) override {
    auto field = [&out](const QByteArray &value) {
      out += '"';
      out += value;
      out += "\" ";
    };
    const bool zus = r.Kind == KindZus;
    field(Clean(r.PayerAccount.left(35)));
    field(Clean(r.PayeeAccount.left(35)));
    field(Clean(zus ? r.PayerName1a : r.PayeeName1a).left(35));
    field(Clean(zus ? r.PayerName2a : r.PayeeName2a).left(35));
    field(Clean(zus ? r.PayerName2b : r.PayeeName2b).left(35));
    field(AmountText(r.Amount, '.'));
    switch (r.Kind) {
    case KindTax:
      field(Clean((r.PayerNip + ' ' + r.IdentifierType + ' ' + r.Year + r.PeriodType + r.PeriodNo).left(70)));
      field(Clean((TrimText(r.Title1a) + ' ' + TrimText(r.Title2a)).left(70)));
      break;
    case KindZus:
      field(Clean(
          (QByteArray("#ZUS,") + r.PayerNip + ',' + r.SupplementaryIdType + r.SupplementaryId).left(70)));
      field(Clean((r.PaymentType + r.Declaration + r.DeclarationNo).left(70)));
      break;
    default:
      field(Clean(r.Title1a + r.Title1b).left(70));
      field(Clean(r.Title2a + r.Title2b).left(70));
      break;
    }
  }
};

} // namespace

QString CollapseLineBreaks(const QString &text) {
  QString t = text;
  const QString twice = kLineBreak + kLineBreak;
  for (qsizetype at = t.indexOf(twice); at >= 0; at = t.indexOf(twice))
    t.remove(at, 3);
  if (t.endsWith(kLineBreak))
    t.chop(3);
  return t;
}

QByteArray CollapseLineBreaks(const QByteArray &bytes) {
  QByteArray t = bytes;
  CollapseLineBreaksInPlace(t);
  return t;
}

void CollapseLineBreaksInPlace(QByteArray &t) {
  // Taking "???" out of every "??????" until none is left shortens each run of question marks
  // by threes while it is six or longer.
  char *d = t.data();
  const qsizetype n = t.size();
  qsizetype w = 0;
  for (qsizetype i = 0; i < n;) {
    if (d[i] != '?') {
      d[w++] = d[i++];
      continue;
    }
    qsizetype j = i;
    while (j < n && d[j] == '?')
      ++j;
    qsizetype run = j - i;
    if (run >= 6)
      run = (run - 6) % 3 + 3;
    for (qsizetype k = 0; k < run; ++k)
      d[w++] = '?';
    i = j;
  }
  t.truncate(w);
  if (t.endsWith(kLineBreakBytes))
    t.chop(3);
}

QByteArray FirmAccountAsStored(const QByteArray &payerAccount, const ExportFirm *firm) {
  // An account without digits names none of the firm's, not one stored without a number.
  if (firm) {
    const QByteArray digits = DigitsOf(payerAccount);
    if (!digits.isEmpty()) {
      const ExportFirmBytes &f = FirmBytesOf(*firm);
      for (size_t i = 0; i < f.accountDigits.size(); ++i)
        if (f.accountDigits[i] == digits)
          return f.accounts[i];
    }
  }
  return payerAccount;
}

QByteArray OwnTransferFlag(const ExportRecord &r, const ExportFirm *firm) {
  // Once per row: the firm looked up once, the flag without an allocation.
  const ExportFirmBytes *f = firm ? &FirmBytesOf(*firm) : nullptr;
  const QByteArrayView name1 = f ? QByteArrayView(f->name1Cut) : QByteArrayView();
  const QByteArrayView name2 = f ? QByteArrayView(f->name2Cut) : QByteArrayView();
  const bool own = r.PayeeName1Full == name1 && r.PayeeName2Full == name2 && r.PayerName1Full == name1 &&
                   r.PayerName2Full == name2 && r.PayeeBankNo == r.PayerBankNo;
  return own ? QByteArrayLiteral("T") : QByteArrayLiteral("N");
}

std::unique_ptr<LineBuilder> MakeVideoTELBuilder(const ExportOptions &) {
  return std::make_unique<VideoTELBuilder>();
}

std::unique_ptr<LineBuilder> MakeVeririvKBBuilder(const ExportOptions &) {
  return std::make_unique<VeririvKBBuilder>();
}

} // namespace dz
