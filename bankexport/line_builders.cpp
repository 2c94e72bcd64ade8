#include "bankexport/line_builders.h"

#include "foundation/codepage.h"
#include "foundation/polish_text.h"

namespace dz {

namespace {

// Most characters are plain ASCII: only the others go through the code-page table.
QByteArray ToCp1250Quick(const QString &text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  const QChar *in = text.constData();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = in[i].unicode();
    out[i] = c < 0x80 ? char(c) : ToCp1250(QString(in[i])).at(0);
  }
  return out;
}

} // namespace

void LineBuilder::AppendValue(QByteArray &out, const QString &text) const {
  out += CleanText(system_, ToCp1250Quick(text));
}

QByteArray LineBuilder::Clean(const QString &text) const {
  return CleanText(system_, ToCp1250Quick(text));
}

std::unique_ptr<LineBuilder> MakeLineBuilder(int system, const ExportOptions &options) {
  switch (system) {
  case SysBGZ:
    return MakeBGZBuilder(options);
  case SysCitibank:
    return MakeCitibankBuilder(options);
  case SysDBDirect:
    return MakeDBDirectBuilder(options);
  case SysEIntegrum:
    return MakeEIntegrumBuilder(options);
  case SysHeuthesBaset:
    return MakeHeuthesBasetBuilder(options);
  case SysKB24:
    return MakeKB24Builder(options);
  case SysMinibank24:
    return MakeMinibank24Builder(options);
  case SysMulticash:
    return MakeMulticashBuilder(options);
  case SysNetbank:
    return MakeNetbankBuilder(options);
  case SysVeririvKB:
    return MakeVeririvKBBuilder(options);
  case SysVideoTEL:
    return MakeVideoTELBuilder(options);
  case SysZorbaPKOBP:
    return MakeZorbaBuilder(options);
  case SysBZWBK24:
    return MakeBZWBK24Builder(options);
  case SysDefCOM:
    return MakeDefComBuilder(options);
  case SysSezamBPH:
    return MakeSezamBPHBuilder(options);
  case SysBankSpoldzielczy:
    return MakeBankSpoldzielczyBuilder(options);
  case SysBNPParibas:
    return MakeBNPParibasBuilder(options);
  case SysGBPZ:
    return MakeGBPZBuilder(options);
  case SysGetin:
    return MakeGetinBuilder(options);
  case SysGoniec:
    return MakeGoniecBuilder(options);
  default:
    return nullptr;
  }
}

QByteArray AmountText(const Money &amount, char separator) {
  return amount.Format(2, QLatin1Char(separator)).toLatin1();
}

QByteArray GroszeText(const Money &amount) {
  return QByteArray::number(static_cast<qlonglong>(amount.Abs().ToGrosze()));
}

QString CharRange(const QString &text, int from, int to) {
  return from > text.size() ? QString() : text.mid(from - 1, to - from + 1);
}

QByteArray TrimBlanks(const QByteArray &text) {
  qsizetype from = 0, to = text.size();
  while (from < to && text[from] == ' ')
    ++from;
  while (to > from && text[to - 1] == ' ')
    --to;
  return text.mid(from, to - from);
}

QByteArray CollapseBlanks(const QByteArray &text) {
  QByteArray out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' || !out.endsWith(' '))
      out += c;
  while (out.endsWith(' '))
    out.chop(1);
  return out;
}

QByteArray DatePattern(const QDate &date, const QString &pattern) {
  return UserDateText(date, pattern, QStringLiteral("/"));
}

QString FirmClientNumber(const QString &payerAccount, const ExportFirm *firm) {
  const QString digits = DigitsOnly(payerAccount);
  if (firm && !digits.isEmpty())
    for (qsizetype i = 0; i < firm->accounts.size(); ++i)
      if (DigitsOnly(firm->accounts[i]) == digits)
        return firm->clientNumbers.value(i);
  return {};
}

QByteArray UserDateText(const QDate &date, const QString &pattern, const QString &separator) {
  const QByteArray p = pattern.toLatin1();
  const QByteArray sep = ToCp1250Quick(separator.left(1));
  auto two = [](int n) { return QByteArray::number(n % 100).rightJustified(2, '0'); };
  QByteArray out;
  for (qsizetype i = 0; i < p.size();) {
    if (p.mid(i, 4) == "YYYY") {
      out += QByteArray::number(date.year()).rightJustified(4, '0');
      i += 4;
    } else if (p.mid(i, 2) == "YY") {
      out += two(date.year());
      i += 2;
    } else if (p.mid(i, 2) == "MM") {
      out += two(date.month());
      i += 2;
    } else if (p.mid(i, 2) == "DD") {
      out += two(date.day());
      i += 2;
    } else {
      if (p[i] == '/')
        out += sep;
      else if (pattern[i].unicode() < 0x80)
        out += p[i];
      else
        out += ToCp1250Quick(pattern.mid(i, 1));
      ++i;
    }
  }
  return out;
}

QByteArray FitAmount(const QByteArray &text, int width, const Money &amount) {
  if (text.size() > width)
    throw RowRefused(
        QStringLiteral("Kwota ") + amount.Format(2, QLatin1Char(',')) +
        QString::fromUtf8(" nie mieści się w polu kwoty pliku tego systemu (%1 znaków)").arg(width));
  return text;
}

} // namespace dz
