#include "imports/payroll_import.h"

#include "data/przdm.h"
#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/bulk_insert.h"
#include "foundation/codepage.h"
#include "foundation/exception_handler.h"
#include "foundation/highlight_rules.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>

#include <vector>

namespace dz {

namespace {

// The width of a name line of a transfer.
constexpr int kNameLine = 54;

QString Joined(std::initializer_list<QStringView> parts) {
  // The trimmed parts measured first: the name is written at its full length at once.
  std::array<QStringView, 4> trimmed;
  qsizetype length = 0, count = 0;
  for (const QStringView p : parts) {
    trimmed[size_t(count)] = p.trimmed();
    length += (count > 0 ? 1 : 0) + trimmed[size_t(count)].size();
    ++count;
  }
  QString joined(length, Qt::Uninitialized);
  QChar *out = joined.data();
  for (qsizetype i = 0; i < count; ++i) {
    if (i > 0)
      *out++ = QLatin1Char(' ');
    const QStringView p = trimmed[size_t(i)];
    std::copy(p.begin(), p.end(), out);
    out += p.size();
  }
  // Two empty parts make no name of one blank.
  return std::move(joined).trimmed();
}

QString Concat(QStringView a, QStringView b) {
  QString both;
  both.reserve(a.size() + b.size());
  both += a;
  both += b;
  return both;
}

// Digits only, at least one.
bool AllDigits(QStringView text) {
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The payroll program writes the amount with a dot and at most grosze.
std::optional<Money> PayrollAmount(const QString &text) {
  // -?[0-9]+(\.[0-9]{1,2})?
  QStringView v(text);
  if (v.startsWith(u'-'))
    v = v.mid(1);
  const qsizetype point = v.indexOf(u'.');
  if (!AllDigits(point < 0 ? v : v.left(point)) ||
      (point >= 0 && (v.size() - point - 1 < 1 || v.size() - point - 1 > 2 || !AllDigits(v.mid(point + 1)))))
    return std::nullopt;
  return Money::TryParse(text);
}

// The largest amount a transfer takes: what its form writes in words, and far enough below the
// range of the sums that the register's and the export's totals of any file stay exact.
const Money kMaxPayrollAmount = Money::FromGrosze(99'999'999'999'999);

// Code page 852 to text by a table of its 256 characters, made once.
QString FromCp852(const QByteArray &line) {
  static const std::array<QChar, 256> chars = [] {
    std::array<QChar, 256> made;
    for (int b = 0; b < 256; ++b)
      made[size_t(b)] = FromCp1250(Cp852ToCp1250(QByteArray(1, char(b)))).at(0);
    return made;
  }();
  QString text(line.size(), Qt::Uninitialized);
  QChar *out = text.data();
  for (const char b : line)
    *out++ = chars[static_cast<unsigned char>(b)];
  return text;
}

// Whether a line is UTF-8 holding Polish letters: such a file was converted on its way and would
// otherwise be read as code page 852 into garbage. In code page 852 the bytes of these letters'
// UTF-8 form begin with frame-drawing characters, which no name or title holds.
bool IsPolishUtf8(const QByteArray &line) {
  static const QString polish = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
  // A byte that breaks the form of UTF-8 inside the line settles it without decoding: a code page
  // 852 line with Polish letters has such bytes at once.
  bool ascii = true;
  int continuations = 0;
  for (const char ch : line) {
    const uchar c = uchar(ch);
    if (continuations > 0) {
      if ((c & 0xC0) != 0x80)
        return false;
      --continuations;
      continue;
    }
    if (c < 0x80)
      continue;
    ascii = false;
    if ((c & 0xC0) == 0x80)
      return false;
    continuations = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
  }
  if (ascii)
    return false;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(line);
  if (utf8.hasError())
    return false;
  for (const QChar c : text)
    if (polish.contains(c))
      return true;
  return false;
}

// DDMMYYYY as a real date.
QDate PayrollDate(const QString &text) {
  if (text.size() != 8 || !AllDigits(text))
    return {};
  const QStringView v(text);
  return QDate(v.mid(4, 4).toInt(), v.mid(2, 2).toInt(), v.left(2).toInt());
}

// "PIT-4R za 01.2011" → "PIT4R": the first three characters and those from the fifth up to the
// first blank.
QString FormSymbol(const QString &title) {
  const qsizetype blank = title.indexOf(QLatin1Char(' '));
  const qsizetype length = blank < 0 ? title.size() : std::max<qsizetype>(0, blank - 4);
  return title.left(3) + title.mid(4, length);
}

// "US" and the upper-case rest of a tax office's name; the name unchanged when it names none.
QString TaxOfficeName(const QString &name) {
  const QString upper = UpperCasePL(name);
  for (const QString &office : {QStringLiteral("URZĄD SKARBOWY"), QStringLiteral("URZAD SKARBOWY")}) {
    const qsizetype at = upper.indexOf(office);
    if (at >= 0)
      return QStringLiteral("US") + upper.mid(at + office.size());
  }
  return name;
}

// Reads one line of at most kPayrollMaxLineBytes without its line end; false at the end of the
// file. A longer line comes back cut, with tooLong set, and the file stands after it.
bool NextLine(QFile &file, QByteArray &line, bool &tooLong) {
  tooLong = false;
  if (file.atEnd())
    return false;
  // Read into room of its own: a line read by the file allocates room for the longest line first.
  char room[kPayrollMaxLineBytes + 3];
  const qint64 got = file.readLine(room, sizeof room);
  line = QByteArray(room, static_cast<qsizetype>(std::max<qint64>(got, 0)));
  if (!line.endsWith('\n') && !file.atEnd()) {
    tooLong = true;
    while (!file.atEnd() && !file.readLine(1 << 16).endsWith('\n')) {
    }
  }
  while (line.endsWith('\n') || line.endsWith('\r'))
    line.chop(1);
  return true;
}

// Restores on every exit what the import switched for its run.
struct ImportSwitches {
  ImportSwitches(T_PrzDM &przdm) : przdm_(przdm), confirm_(przdm.NPrzelewT.BeforePostConfirmation) {
    przdm_.NPrzelewT.BeforePostConfirmation = false;
    przdm_.ImportMode = true;
  }
  ~ImportSwitches() {
    przdm_.ImportMode = false;
    przdm_.NPrzelewT.BeforePostConfirmation = confirm_;
  }
  ImportSwitches(const ImportSwitches &) = delete;
  ImportSwitches &operator=(const ImportSwitches &) = delete;

private:
  T_PrzDM &przdm_;
  bool confirm_;
};

} // namespace

QString PayrollZusMarker() {
  return QStringLiteral("10101023-26-139-");
}

PayrollFileMissing::PayrollFileMissing()
    : Error(QStringLiteral("Błąd. Import przerwany. Nie znaleziono pliku o podanej nazwie")) {}

QString PayrollLineError(const QString &cause) {
  return QStringLiteral("Zły format pliku z danymi lub inny błąd\r\n(") + cause + QLatin1Char(')');
}

QString PayrollBreakText() {
  return QStringLiteral("Import przerwany przez użytkownika");
}

QString PayrollNothingImportedText() {
  return QStringLiteral("Nie zaimportowano żadnego przelewu.");
}

bool IsBlankPayrollLine(const QByteArray &line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\x1a')
      return false;
  return true;
}

PayrollLine ReadPayrollLine(const QByteArray &cp852Line) {
  if (cp852Line.size() > kPayrollMaxLineBytes)
    return QStringLiteral("wiersz dłuższy niż %1 znaków").arg(kPayrollMaxLineBytes);
  const QString rest = IsPolishUtf8(cp852Line) ? QString::fromUtf8(cp852Line) : FromCp852(cp852Line);
  // The quotes counted and placed in one walk: field i is the text between quotes 2i + 1 and
  // 2i + 2, as cutting the fields off the line one after another gives it.
  std::array<qsizetype, 2 * kPayrollFieldCount> at;
  qsizetype quotes = 0;
  const QChar *const chars = rest.constData();
  for (qsizetype i = 0; i < rest.size(); ++i)
    if (chars[i] == u'"') {
      if (quotes < qsizetype(at.size()))
        at[size_t(quotes)] = i;
      ++quotes;
    }
  if (quotes % 2 != 0)
    return QStringLiteral("niezamknięty cudzysłów");
  if (quotes / 2 != kPayrollFieldCount)
    return QStringLiteral("pól: %1 zamiast %2").arg(quotes / 2).arg(kPayrollFieldCount);
  std::array<QStringView, kPayrollFieldCount> f;
  for (size_t i = 0; i < f.size(); ++i)
    f[i] = QStringView(rest).mid(at[2 * i] + 1, at[2 * i + 1] - at[2 * i] - 1);

  PayrollTransfer t;
  t.ordererName1 = f[0].trimmed().toString();
  t.payerNip = DigitsOnly(f[1].toString());
  if (!t.payerNip.isEmpty())
    t.ordererName1 = t.ordererName1.left(std::max<qsizetype>(0, kNameLine - t.payerNip.size() - 1));
  t.ordererName2 = Joined({f[5], f[6]});
  t.ordererAccount = Concat(f[7], f[8]).trimmed();
  t.recipientName1 = Joined({f[9], f[10], f[11]});
  t.recipientName2 = Joined({f[12], f[13]});

  const QStringView account1 = f[14].trimmed();
  if (account1 == PayrollZusMarker()) {
    t.kind = 2;
    t.zusCode = f[15].trimmed().toString();
  } else {
    t.recipientAccount = Concat(account1, f[15]).trimmed();
  }

  const QString amount = f[16].trimmed().toString();
  const std::optional<Money> money = PayrollAmount(amount);
  if (!money)
    return QStringLiteral("nieprawidłowa kwota \"%1\"").arg(amount);
  if (money->Abs() > kMaxPayrollAmount)
    return QStringLiteral("kwota \"%1\" przekracza %2").arg(amount, kMaxPayrollAmount.Format(2, u',', u' '));
  t.amount = *money;

  const QString field18 = f[17].trimmed().toString(), field19 = f[18].trimmed().toString();
  if (t.zus()) {
    t.paymentType = field18.left(1);
    t.declaration = field18.mid(2, 6);
    t.declarationNo = field18.mid(9, 2);
    t.supplementaryIdType = field19.left(1);
    t.supplementaryId = field19.mid(2);
  } else if (field18.startsWith(QLatin1String("PIT")) && field19.startsWith(QLatin1String("NIP"))) {
    t.kind = 1;
    t.payerNip = DigitsOnly(field19.mid(5, 13));
    t.title1 = FormSymbol(field18);
    // The period as "za MM.YYYY": the month and the year's last two digits.
    const qsizetype za = field18.indexOf(QLatin1String("za "));
    const QString year = za < 0 ? QString() : field18.mid(za + 8, 2);
    if (year.size() != 2 || !AllDigits(year))
      return QStringLiteral("brak okresu \"za MM.RRRR\" w tytule \"%1\"").arg(field18);
    t.periodNo = field18.mid(za + 3, 2);
    t.year = year.toInt();
    t.recipientName1 = TaxOfficeName(t.recipientName1);
  } else {
    t.title1 = field18;
    t.title2 = field19;
  }

  const QString date = f[19].trimmed().toString();
  t.date = PayrollDate(date);
  if (!t.date.isValid())
    return QStringLiteral("nieprawidłowa data \"%1\"").arg(date);
  // From April 2004 the declaration is written month first.
  if (t.zus() && t.date >= QDate(2004, 4, 1))
    t.declaration = t.declaration.mid(4, 2) + t.declaration.left(4);
  return t;
}

namespace {

// The transfer's fields a line fills, found by name once an import.
struct PayrollFields {
  explicit PayrollFields(ZTable &t)
      : zus(t.fieldByName(tf::Zus)), kind(t.fieldByName(tf::Kind)), payerNip(t.fieldByName(tf::PayerNip)),
        payerName1(t.fieldByName(tf::PayerName1)), payerName2(t.fieldByName(tf::PayerName2)),
        payeeName1(t.fieldByName(tf::PayeeName1)), payeeName2(t.fieldByName(tf::PayeeName2)),
        zusCode(t.fieldByName(tf::ZusCode)), lk(t.fieldByName(tf::Lk)),
        paymentType(t.fieldByName(tf::PaymentType)), declaration(t.fieldByName(tf::Declaration)),
        declarationNo(t.fieldByName(tf::DeclarationNo)),
        supplementaryIdType(t.fieldByName(tf::SupplementaryIdType)),
        supplementaryId(t.fieldByName(tf::SupplementaryId)), title1(t.fieldByName(tf::Title1)),
        title2(t.fieldByName(tf::Title2)), idType(t.fieldByName(tf::IdType)),
        periodType(t.fieldByName(tf::PeriodType)), periodNo(t.fieldByName(tf::PeriodNo)),
        year(t.fieldByName(tf::Year)), amount(t.fieldByName(tf::Amount)), date(t.fieldByName(tf::Date)),
        owner(t.HasP() ? &t.fieldByName(tf::Owner) : nullptr) {}
  Field &zus, &kind, &payerNip, &payerName1, &payerName2, &payeeName1, &payeeName2, &zusCode, &lk,
      &paymentType, &declaration, &declarationNo, &supplementaryIdType, &supplementaryId, &title1, &title2,
      &idType, &periodType, &periodNo, &year, &amount, &date;
  Field *owner;
};

void FillPayrollTransfer(T_PrzDM &przdm, const PayrollFields &f, const PayrollTransfer &line,
                         const PayrollImportOptions &options) {
  ZTable &t = przdm.NPrzelewT;
  f.zus.setValue(false);
  f.kind.setValue(0);
  if (!line.payerNip.isEmpty() || line.kind == 1)
    f.payerNip.setValue(line.payerNip);
  if (!options.defaultOrderer) {
    f.payerName1.setValue(line.ordererName1);
    f.payerName2.setValue(line.ordererName2);
    przdm.SetOrdererAccount(line.ordererAccount, t);
  }
  f.payeeName1.setValue(line.recipientName1);
  f.payeeName2.setValue(line.recipientName2);
  if (line.zus()) {
    f.zus.setValue(true);
    f.kind.setValue(2);
    f.zusCode.setValue(line.zusCode);
    f.lk.clear();
    if (options.defaultOrderer) {
      QVariant name;
      przdm.Dm().ReadFirmField(QStringLiteral("Nazwa"), name);
      const QString firm = name.toString();
      f.payerName1.setValue(firm.left(kNameLine));
      f.payerName2.setValue(firm.mid(kNameLine, kNameLine));
    }
    f.paymentType.setValue(line.paymentType);
    f.declaration.setValue(line.declaration);
    f.declarationNo.setValue(line.declarationNo);
    f.supplementaryIdType.setValue(line.supplementaryIdType);
    f.supplementaryId.setValue(line.supplementaryId);
  } else {
    przdm.SetRecipientAccount(line.recipientAccount, t);
    f.title1.setValue(line.title1);
    if (line.kind == 1) {
      f.kind.setValue(1);
      f.idType.setValue(QStringLiteral("N"));
      f.periodType.setValue(QStringLiteral("M"));
      f.periodNo.setValue(line.periodNo);
      f.year.setValue(line.year);
    } else {
      f.title2.setValue(line.title2);
    }
  }
  f.amount.setMoneyUnits(line.amount.units());
  f.date.setValue(line.date);
  if (options.highlight && f.owner) {
    f.owner->setInteger(static_cast<int32_t>(f.owner->asInt64() | HighlightBit(Vars().UserNo)));
    SetUserHighlightChar(t, false);
  }
}

} // namespace

void FillPayrollTransfer(T_PrzDM &przdm, const PayrollTransfer &line, const PayrollImportOptions &options) {
  FillPayrollTransfer(przdm, PayrollFields(przdm.NPrzelewT), line, options);
}

namespace {

// The rows the view may have shown are gone with the transaction.
void RefreshQuietly(ZTable &t) {
  try {
    t.refresh();
  } catch (const std::exception &) {
  }
}

} // namespace

int ImportPayrollFile(T_PrzDM &przdm, const QString &fileName, const PayrollImportOptions &options,
                      const PayrollStep &step) {
  QFile file(fileName);
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
    throw PayrollFileMissing();
  if (!file.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można otworzyć pliku %1").arg(QFileInfo(fileName).fileName()),
                file.errorString());
  int total = 0, transfers = 0;
  QByteArray line;
  bool tooLong = false;
  while (NextLine(file, line, tooLong)) {
    ++total;
    if (!IsBlankPayrollLine(line))
      ++transfers;
  }
  file.seek(0);

  ZTable &t = przdm.NPrzelewT;
  t.EnsureOpen();
  // A change left pending in the register is stored by its own rules first: inside the import it
  // would skip them and go with a rolled-back file.
  t.checkBrowseMode();
  ZTable::DisableGuard detach(t, 0);
  ImportSwitches switches(przdm);
  int made = 0;
  try {
    Database::Transaction tx(*t.database());
    // The firm's row and the view: read once, shown again once, while the transaction holds the
    // write lock. A table with its own order places each row by the one before: row by row.
    TDM::FirmRowHold firm;
    BulkIdBlock ids(t, transfers);
    const PayrollFields fields(t);
    std::optional<BulkInsert> bulk;
    if (!t.HasJ())
      bulk.emplace(t);
    for (int number = 1; NextLine(file, line, tooLong); ++number) {
      if (!IsBlankPayrollLine(line)) {
        const auto where = [number] { return QStringLiteral("wiersz %1: ").arg(number); };
        const PayrollLine read =
            tooLong ? PayrollLine(QStringLiteral("wiersz dłuższy niż %1 znaków").arg(kPayrollMaxLineBytes))
                    : ReadPayrollLine(line);
        if (const QString *reason = std::get_if<QString>(&read))
          throw Error(PayrollLineError(where() + *reason));
        try {
          t.insert();
          FillPayrollTransfer(przdm, fields, std::get<PayrollTransfer>(read), options);
          t.post();
        } catch (const Abort &) {
          // "Nie" to the module's question whether to go on.
          if (t.state() == DatasetState::Insert)
            t.cancel();
          throw Error(PayrollBreakText());
        } catch (const std::exception &e) {
          if (t.state() == DatasetState::Insert)
            t.cancel();
          throw Error(PayrollLineError(where() + ExceptionText(e)));
        }
        ++made;
      }
      if (step && !step(number, total))
        throw Error(PayrollBreakText());
    }
    tx.commit();
    if (bulk)
      bulk->finish();
  } catch (const Abort &) {
    RefreshQuietly(t);
    throw;
  } catch (const std::exception &e) {
    RefreshQuietly(t);
    // Lines before the failing one were posted inside the transaction too: the user must know that
    // none of them stayed, so that the corrected file is imported whole, never a part twice.
    const auto *error = dynamic_cast<const Error *>(&e);
    throw Error(ExceptionText(e) + QStringLiteral("\r\n") + PayrollNothingImportedText(),
                error != nullptr ? error->detail() : QString());
  }
  t.refresh();
  return made;
}

} // namespace dz
