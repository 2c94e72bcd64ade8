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
  static void Q(QByteArray &out, const QByteArray &value) {
    out += '"';
    out += value;
    out += "\" ";
  }

  static QByteArray Joined(const QByteArray &x, const QByteArray &y, const QByteArray &z, int n) {
    return CollapseLineBreaks(x.left(n) + kLineBreakBytes + y.left(n) + kLineBreakBytes + z.left(n));
  }

  void AppendLine(const ExportRecord &r, const LineContext &context, QByteArray &out) override {
    const QByteArray amount = "1 " + AmountText(r.Amount, '.') + ' ';
    const QByteArray firmAccount = FirmAccountAsStored(r.PayerAccount, context.firm).left(35);
    const QByteArray payerNames = Clean(Joined(r.PayerName1a, r.PayerName1b, r.PayerName2a, 34));
    if (r.Kind == KindZus) {
      static const QByteArray nbp =
          ToRecordBytes(QString::fromUtf8("NBP Główny Oddział Walutowo-Dewiz.  w Warszawie"));
      Q(out, Clean(nbp));
      Q(out, "ZUS");
      Q(out, Clean(r.PayeeAccount.left(35)));
      out += amount;
      Q(out, Clean(r.PayerBankName.left(35)));
      Q(out, payerNames);
      Q(out, Clean(firmAccount));
      Q(out, Clean(r.PayerNip + kLineBreakBytes + r.SupplementaryIdType + r.SupplementaryId +
                   kLineBreakBytes + r.PaymentType + r.Declaration + r.DeclarationNo));
      Q(out, "PLN");
      Q(out, "ZUS");
      Q(out, "ZUS");
      Q(out, "N");
      out += "\"\"";
      return;
    }
    const QByteArray payeeNames = Clean(Joined(r.PayeeName1a, r.PayeeName1b, r.PayeeName2a, 34));
    Q(out, Clean(r.PayeeBankName.left(35)));
    Q(out, payeeNames);
    Q(out, Clean(r.PayeeAccount.left(35)));
    out += amount;
    Q(out, Clean(r.PayerBankName.left(35)));
    Q(out, payerNames);
    Q(out, Clean(firmAccount));
    if (r.Kind == KindTax)
      Q(out, Clean(r.PayerNip + ' ' + r.IdentifierType + kLineBreakBytes + r.Year + r.PeriodType +
                   r.PeriodNo + kLineBreakBytes + TrimText(r.Title1a) + ' ' + TrimText(r.Title2a)));
    else
      Q(out, Clean(Joined(r.Title1a, r.Title1b, r.Title2a, 35)));
    Q(out, "PLN");
    Q(out, Clean(r.PayeeName1a.left(35)));
    Q(out, payeeNames);
    Q(out, OwnTransferFlag(r, context.firm));
    out += "\"\"";
  }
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
  const QByteArray twice = kLineBreakBytes + kLineBreakBytes;
  for (qsizetype at = t.indexOf(twice); at >= 0; at = t.indexOf(twice))
    t.remove(at, 3);
  if (t.endsWith(kLineBreakBytes))
    t.chop(3);
  return t;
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
  const QByteArray name1 = firm ? FirmBytesOf(*firm).name1Cut : QByteArray();
  const QByteArray name2 = firm ? FirmBytesOf(*firm).name2Cut : QByteArray();
  const bool own = r.PayeeName1Full == name1 && r.PayeeName2Full == name2 && r.PayerName1Full == name1 &&
                   r.PayerName2Full == name2 && r.PayeeBankNo == r.PayerBankNo;
  return own ? "T" : "N";
}

std::unique_ptr<LineBuilder> MakeVideoTELBuilder(const ExportOptions &) {
  return std::make_unique<VideoTELBuilder>();
}

std::unique_ptr<LineBuilder> MakeVeririvKBBuilder(const ExportOptions &) {
  return std::make_unique<VeririvKBBuilder>();
}

} // namespace dz
