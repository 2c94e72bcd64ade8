// The transfers module: its tables, the defaults and checks of a transfer, the coded fields' texts,
// the working period and the account pieces of a transfer.
#include "data/przdm.h"

#include "data/dictionary_rules.h"
#include "data/kdm.h"
#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/account_numbers.h"
#include "foundation/dates.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "foundation/zbuffer.h"
#include "platform/error.h"

#include <QHash>

#include <algorithm>

namespace dz {

// Null while there is no module. ~TPrzDM resets it only when it still points at the object being
// destroyed, so a newer module set in the meantime is kept.
TPrzDM *PrzDM = nullptr;

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kI = QStringLiteral("@I");
const QString kNoun = QStringLiteral("tej pozycji");
const QString kDates = QStringLiteral("Daty");

Field &F(const Dataset &ds, const QString &name) {
  return ds.fieldByName(name);
}

// True for "a" to "z" only; capitals do not count, which is what AsciiUpper needs to leave them
// alone.
bool AsciiLetter(QChar c) {
  return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

// Changes only the letters a-z: "vat-7" becomes "VAT-7", and Polish letters stay as typed. That is
// enough for FormSymbolMatches, whose symbols are plain ASCII.
QString AsciiUpper(const QString &text) {
  QString out = text;
  for (QChar &c : out)
    if (AsciiLetter(c))
      c = QChar(c.unicode() - 'a' + 'A');
  return out;
}

} // namespace

// ------------------------------------------------------------------------ rules as functions

const QStringList &TransferKindNames() {
  static const QStringList names = {U("Zwykły"), U("Podatki"), U("ZUS")};
  return names;
}

// Runs parallel to ZusAccountNames: the same position holds the code and its text, so "UZ" at 1 is
// shown as the second name. Both lists must be changed together, since ZusAccountText and
// SetZusAccountText go from one to the other by index alone.
const QStringList &ZusAccountCodes() {
  static const QStringList codes = {"US", "UZ", "FP", "FE"};
  return codes;
}

const QStringList &ZusAccountNames() {
  static const QStringList names = {U("Ubezpieczenie społeczne"), U("Ubezpieczenie zdrowotne"),
                                    U("FP i FGŚP"), U("FEP")};
  return names;
}

// Knows the groups 16 and 17; another number gives an empty list, not an error. The lists are
// static, so the returned reference stays valid after the call.
const QStringList &TitleGroupTexts(int group) {
  static const QStringList forms = {"PIT", "VAT", "CIT", "AKC", "GL", "KP",
                                    "PPE", "PN",  "SD",  "PCC", "OS", "INNE"};
  static const QStringList payments = {U("DEC.RYCZAŁT"), U("TYT.WYK.POD.DOCH."), U("POD.OD POS.PSÓW")};
  static const QStringList none;
  return group == 16 ? forms : group == 17 ? payments : none;
}

// Accepts the letter codes as well as the older "51" to "53"; an unknown code gives an empty
// string, which NPrzelewTCalcFields takes to mean that there is no account to show.
QString ZusAccountOf(const QString &code) {
  static const QHash<QString, QString> accounts = {
      {"US", "83101010230000261395100000"}, {"UZ", "78101010230000261395200000"},
      {"FP", "73101010230000261395300000"}, {"FE", "68101010230000261395400000"},
      {"51", "10101023-26-139-51"},         {"52", "10101023-26-139-52"},
      {"53", "10101023-26-139-53"}};
  return accounts.value(code);
}

namespace {
// The day from which the social-insurance accounts and declaration periods took their new form.
const QDate kNewZusAccounts(2004, 4, 1);
} // namespace

// The change falls on the first day itself: 31 March 2004 still gives "51", 1 April 2004 gives
// "US".
QString DefaultZusCode(const QDate &workingDate) {
  return workingDate < kNewZusAccounts ? QStringLiteral("51") : QStringLiteral("US");
}

// The order of year and month turns round with the same date: March 2004 gives "200403", April
// 2004 gives "042004". The result is six digits in both forms, so its length does not tell them
// apart.
QString DefaultDeclarationPeriod(const QDate &workingDate) {
  if (workingDate < kNewZusAccounts)
    return QStringLiteral("%1%2")
        .arg(workingDate.year(), 4, 10, QLatin1Char('0'))
        .arg(workingDate.month(), 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1%2")
      .arg(workingDate.month(), 2, 10, QLatin1Char('0'))
      .arg(workingDate.year(), 4, 10, QLatin1Char('0'));
}

// A tax is paid for the month before the working date, and in January that crosses into the
// previous year: 15 January 2024 gives year 23 and month "12". The year is kept without its
// century, so January 2000 gives 99 and "12".
TaxPeriod DefaultTaxPeriod(const QDate &workingDate) {
  int year = workingDate.year();
  int month = workingDate.month() - 1;
  if (month < 1) {
    month = 12;
    --year;
  }
  return {year >= 2000 ? year - 2000 : year - 1900, QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'))};
}

// Searches for the symbols anywhere in the title, so "VAT-7" agrees with kind 1 and not with kind
// 2. Each symbol found must agree: a title with both "CIT" and "VAT" fits no kind. A title with
// none of them is accepted only for kind 3.
bool FormSymbolMatches(const QString &title, int accountKind) {
  struct Symbol {
    const char *text;
    int kind;
  };
  static const Symbol symbols[] = {{"CIT", 0}, {"VAT", 1}, {"AKC", 1}, {"PIT", 2}};
  const QString t = AsciiUpper(title);
  bool named = false;
  for (const Symbol &s : symbols) {
    if (!t.contains(QLatin1String(s.text)))
      continue;
    named = true;
    if (s.kind != accountKind)
      return false;
  }
  return named || accountKind == 3;
}

// Positions are counted from 1, and one past the end counts as no digit. A separator after the
// fourth digit is dropped: "1234-56789012" becomes "123456789012". After that the text needs 8
// digits and a ninth character that is a digit, "-" or a space. The caller's text is changed only
// when the result is true.
bool CheckOrdererBankNumber(QString &account) {
  QString a = account;
  auto digit = [&a](int position) { return position <= a.size() && IsDigitChar(a[position - 1]); };
  auto digits = [&digit](int from, int to) {
    for (int i = from; i <= to; ++i)
      if (!digit(i))
        return false;
    return true;
  };
  // The length test asks for 9 characters before the removal and again after it: "1234-5678"
  // shrinks to 8 and is refused below.
  if (a.size() >= 9 && digits(1, 4) && !digit(5) && digits(6, 9))
    a.remove(4, 1);
  // A number of 8 digits alone has no ninth character to show where the bank number ends.
  if (a.size() < 9 || !digits(1, 8))
    return false;
  const QChar ninth = a[8];
  if (!IsDigitChar(ninth) && ninth != QLatin1Char('-') && ninth != QLatin1Char(' '))
    return false;
  account = a;
  return true;
}

QString FirstLine(const QString &text) {
  return text.left(kTransferLineLength);
}

// Cuts by length and not at words; whatever lies beyond two lines is dropped. A text that fits the
// first line gives an empty second part.
std::pair<QString, QString> SplitTitle(const QString &text) {
  return {text.left(kTransferLineLength), text.mid(kTransferLineLength, kTransferLineLength)};
}

QString TaxDefaultsSection() {
  return QStringLiteral("Veririv");
}

// RememberTaxTransfer writes through this list, while TaxTransferDefaults reads the same keys by
// their literal names. Renaming a key in one place alone would make the remembered value disappear
// from new transfers.
const std::vector<TaxDefaultKey> &TaxDefaultKeys() {
  static const std::vector<TaxDefaultKey> keys = {
      {QStringLiteral("PodatkiUs1"), tf::PayeeName1},
      {QStringLiteral("PodatkiUs2"), tf::PayeeName2},
      {QStringLiteral("PodatkiLk"), tf::Lk},
      {QStringLiteral("PodatkiNrBanku"), tf::BankNo},
      {QStringLiteral("PodatkiNrRachunku"), tf::PayeeAccount},
      {QStringLiteral("PodatkiRRach"), tf::AccountKind},
      {QStringLiteral("PodatkiSymbol"), tf::Title1},
      {QStringLiteral("PodatkiIdentyfikacja"), tf::Title2},
  };
  return keys;
}

// An empty result means that the register is shown without a range; a null date inside a range
// means that this side is open. Codes up to PeriodWholeYear use the dates as given, PeriodRange
// completes them, and another code gives no range.
std::optional<DateRange> RegisterPeriodRange(int periodCode, const QDate &begin, const QDate &end,
                                             const QDate &today) {
  if (periodCode <= PeriodWholeYear)
    return DateRange{begin, end};
  if (periodCode != PeriodRange)
    return std::nullopt;
  if (begin.isNull() && end.isNull())
    return std::nullopt;
  // A range with only a beginning is closed a hundred years after today, so transfers dated ahead
  // are still included.
  if (end.isNull())
    return DateRange{begin, today.addYears(100)};
  return DateRange{begin, end};
}

// Year 0 means that no period is chosen, and then the dates are not looked at. Otherwise both ends
// belong to the period and a null end does not limit it: 31 January lies within 1-31 January.
bool DateInPeriod(const QDate &date, int year, const QDate &begin, const QDate &end) {
  if (year == 0)
    return true;
  return (begin.isNull() || begin <= date) && (end.isNull() || date <= end);
}

// Speaks of the current date when the date asked about is the working date, and names the date
// field otherwise. It only builds the text; CheckDateInPeriod asks and acts.
QString PeriodQuestion(const QDate &date, const QDate &workingDate, const QDate &begin, const QDate &end) {
  return (date == workingDate ? U("Bieżąca data") : tf::Date) + QStringLiteral(" (") + FormatDateDMY(date) +
         U(") nie należy do wybranego okresu (") + FormatDateDMY(begin) + QStringLiteral(" - ") +
         FormatDateDMY(end) + U("). Dostosować okres?");
}

QString TransferKindText(const Field &field) {
  return FieldToEnumText(field, TransferKindNames(), 2);
}
void SetTransferKindText(Field &field, const QString &text) {
  EnumTextToField(field, text, TransferKindNames(), 2);
}

// A code outside the list, such as the older "51", is shown as it is. SetZusAccountText stores an
// unknown text unchanged in the same way, so such a code survives being shown and written back.
QString ZusAccountText(const Field &field) {
  const QString code = field.asString();
  const qsizetype i = ZusAccountCodes().indexOf(code);
  return i >= 0 ? ZusAccountNames().at(i) : code;
}
void SetZusAccountText(Field &field, const QString &text) {
  const qsizetype i = ZusAccountNames().indexOf(text);
  field.setString(i >= 0 ? ZusAccountCodes().at(i) : text);
}

QString ExportedText(const Field &field) {
  return field.asBoolean() ? QStringLiteral("X") : QString();
}
// Only a capital "X" sets the mark; any other text, "x" included, clears it.
void SetExportedText(Field &field, const QString &text) {
  field.setBoolean(text == QLatin1String("X"));
}

// ------------------------------------------------------------------------ the module

T_PrzDM::T_PrzDM(TDM &dm, T_KDM &kdm, Settings &settings, PrzDMShell &shell, TableProfile profile)
    : dm_(dm), kdm_(kdm), settings_(settings), shell_(shell) {
  SetUpTable(TrescT, "TrescT", "Tresc.DB", "BIBLIOTEKA");
  // Ordered by "Wg daty" because ApplyPeriodRange puts its date range on that index.
  SetUpTable(NPrzelewT, "NPrzelewT", "NPrzelew.DB", "PRZELEWY");
  NPrzelewT.BeforePostConfirmation = true;
  NPrzelewT.setIndexName(QStringLiteral("Wg daty"));
  TmpT.setName(QStringLiteral("_TmpT"));
  AddComponent(TmpT);

  TrescT.beforeOpen = [this](Dataset &) { TrescTBeforeOpen(); };
  TrescT.afterOpen = [this](Dataset &) { TrescTAfterOpen(); };
  TrescT.declareField(QStringLiteral("Nazwa")).setDisplayWidth(255).onChange = [this](Field &) {
    TrescTNAZWAChange();
  };

  NPrzelewT.beforeOpen = [this](Dataset &) { NPrzelewTBeforeOpen(); };
  NPrzelewT.afterOpen = [this](Dataset &) { NPrzelewTAfterOpen(); };
  NPrzelewT.beforeInsert = [this](Dataset &) { NPrzelewTBeforeInsert(); };
  NPrzelewT.onNewRecord = [this](Dataset &) { NPrzelewTNewRecord(); };
  NPrzelewT.beforeEdit = [this](Dataset &) { NPrzelewTBeforeEdit(); };
  NPrzelewT.beforePost = [this](Dataset &) { NPrzelewTBeforePost(); };
  NPrzelewT.beforeDelete = [this](Dataset &) { NPrzelewTBeforeDelete(); };
  NPrzelewT.onCalcFields = [this](Dataset &) { NPrzelewTCalcFields(); };
  DeclareTransferFields();

  // PDMCreate
  ImportMode = false;
  // A new default account of the firm changes what new transfers take: the register shows it.
  dm_.DefaultAccountPosted = [this] {
    // Refreshes only a register that is shown in a window and is merely being browsed; a row in
    // the middle of an insert or edit must not be disturbed.
    if (NPrzelewT.isOpen() && NPrzelewT.OwnerWindow && NPrzelewT.state() == DatasetState::Browse)
      NPrzelewT.RefreshKeepPosition();
  };
  // With the converter's profile the rows go in as they are: without beforePost there are no
  // checks, no completed fields and no questions to the user. This must come after the handler was
  // set above, or the assignment would bring it back.
  if (profile == TableProfile::Converter) {
    TrescT.Profile = NPrzelewT.Profile = profile;
    NPrzelewT.beforePost = nullptr;
  }
}

T_PrzDM::~T_PrzDM() {
  // The callback holds a pointer to this object, so it is removed before anything else; an account
  // posted later would otherwise call into a destroyed module.
  dm_.DefaultAccountPosted = nullptr;
  // An exception leaving a destructor would end the program, so a failing close is swallowed.
  try {
    CloseTables();
  } catch (const std::exception &) {
  }
}

TPrzDM::~TPrzDM() {
  if (PrzDM == this)
    PrzDM = nullptr;
}

void T_PrzDM::DeclareTransferFields() {
  ZTable &t = NPrzelewT;
  // The declarations come before the open. The order inside the method counts too: the change
  // handler of the payer's account is bound at the end through fieldByName, which needs the field
  // declared here.
  t.declareField(tf::PayerAccount).setDisplayLabel(QStringLiteral("Nr rach.zleceniod.")).setDisplayWidth(52);
  t.declareField(tf::Zus).setDisplayLabel(QStringLiteral("@Zus"));
  t.declareField(tf::PayeeName1).setDisplayLabel(QStringLiteral("Nazwa odbiorcy"));
  t.declareField(tf::PayerName1).setDisplayLabel(QStringLiteral("Nazwa zleceniod.1"));
  t.declareField(tf::PayerName2).setDisplayLabel(QStringLiteral("Nazwa zleceniod.2"));
  t.declareField(tf::Title1).setDisplayLabel(U("Tytułem"));
  t.declareField(tf::ZLk).setDisplayLabel(QStringLiteral("Lk rach.zleceniod."));
  t.declareField(tf::SupplementaryId).setDisplayLabel(U("Identyfikator uzup."));
  t.declareField(tf::PayeeAccount).setDisplayLabel(QStringLiteral("Nr rach.odbiorcy"));
  t.declareField(tf::Year).setDisplayFormat(QStringLiteral("00"));

  // The recipient's columns are set by the calculation, from a contractor or from a tax office.
  t.addCalculatedField(tf::PayeeAccountShort, FieldType::Alpha, 15);
  t.addCalculatedField(tf::Payee, FieldType::Alpha, 30);
  t.addLookupField(tf::Payer, FieldType::Alpha, 30, {&kdm_.KontrT, tf::PayerId, kI, QStringLiteral("Skrot")});
  // A contractor's tax number; a tax office keeps none.
  t.addCalculatedField(tf::PayeeNip, FieldType::Alpha, 13);
  t.addCalculatedField(tf::ZusAccount, FieldType::Alpha, 32)
      .setDisplayLabel(QStringLiteral("Nr rach.ZUS"))
      .setDisplayWidth(32);

  // These three fields are stored as codes and shown as texts; the functions bound here convert in
  // both directions, so code that needs the code must read the value and not the shown text.
  Field &rodzaj = t.declareField(tf::Kind);
  rodzaj.onGetText = TransferKindText;
  rodzaj.onSetText = SetTransferKindText;
  Field &zusCode = t.declareField(tf::ZusCode);
  zusCode.onGetText = ZusAccountText;
  zusCode.onSetText = SetZusAccountText;
  Field &exported = t.declareField(tf::Exported);
  exported.onGetText = ExportedText;
  exported.onSetText = SetExportedText;

  // The account pieces tell the owning window to renew its check-digit and bank hints.
  auto tell = [this](std::initializer_list<int> messages) {
    // The messages are copied into a vector because the array behind an initializer list is gone
    // once the call ends, while the handler lives as long as the field. The check digits belong to
    // three accounts on screen and therefore send three messages.
    return [this, list = std::vector<int>(messages)](Field &) {
      for (int m : list)
        NPrzelewT.Notify(m);
    };
  };
  t.declareField(tf::Lk).onChange =
      tell({UM_RECIPIENTACCOUNTCHANGED, UM_ZUSACCOUNTCHANGED, UM_TAXACCOUNTCHANGED});
  t.declareField(tf::BankNo).onChange = tell({UM_RECIPIENTACCOUNTCHANGED, UM_TAXACCOUNTCHANGED});
  t.declareField(tf::PayeeAccount).onChange = tell({UM_RECIPIENTACCOUNTCHANGED, UM_TAXACCOUNTCHANGED});
  zusCode.onChange = tell({UM_ZUSACCOUNTCHANGED});
  t.declareField(tf::ZLk).onChange = tell({UM_ORDERERACCOUNTCHANGED});
  t.fieldByName(tf::PayerAccount).onChange = tell({UM_ORDERERACCOUNTCHANGED});
}

// "@IRodzajRachunku" may be missing from an older file, where it is a calculated field: it is not
// declared, and its handlers are bound to whichever field the open made.
void T_PrzDM::BindAccountKindField() {
  // Bound after the open, as NPrzelewTBeforeOpen may have removed the field or added a calculated
  // one, and a handler set earlier would be on the wrong object.
  Field *kind = NPrzelewT.findField(tf::AccountKind);
  if (!kind)
    return;
  kind->onGetText = TaxAccountKindText;
  kind->onSetText = SetTaxAccountKindText;
  kind->onChange = [this](Field &) { NPrzelewTIRodzajRachunkuChange(); };
}

void T_PrzDM::CloseTables() {
  for (Dataset *ds : Components())
    if (ds->isOpen())
      ds->close();
}

// ------------------------------------------------------------------------ opening

void T_PrzDM::TrescTBeforeOpen() {
  // Without a chosen firm there is no folder to point the table at, so its setting is left alone.
  if (!Vars().FirmDir.isEmpty())
    TrescT.SetTableFolder();
}

void T_PrzDM::TrescTAfterOpen() {
  SeedTransferTitles();
}

void T_PrzDM::TrescTNAZWAChange() {
  // Copies the name into an empty description only, so a description already written is not lost
  // when the name changes.
  Field &opis = F(TrescT, QStringLiteral("Opis"));
  if (opis.asString().isEmpty())
    opis.setValue(F(TrescT, QStringLiteral("Nazwa")).value());
}

void T_PrzDM::NPrzelewTBeforeOpen() {
  Database *db = NPrzelewT.database();
  if (!db)
    return;
  // Looks into the file before the open to learn whether it has the account kind column, and makes
  // the field fit. Example: after a firm whose older file lacks the column, a calculated field is
  // left over; a file that has the column needs it removed, or the stored values would stay
  // hidden.
  bool stored = false;
  try {
    stored = db->tableDef(NPrzelewT.tableName()).findField(tf::AccountKind) != nullptr;
  } catch (const std::exception &) {
    // A missing table surfaces at the real open.
    return;
  }
  const Field *kind = NPrzelewT.findField(tf::AccountKind);
  if (stored) {
    if (kind && kind->kind() != FieldKind::Data)
      NPrzelewT.removeField(tf::AccountKind);
  } else if (!kind) {
    // Stands in for the missing column, so code that asks for the field by name, such as
    // RememberTaxTransfer, finds one in either kind of file.
    NPrzelewT.addCalculatedField(tf::AccountKind, FieldType::Short);
  }
}

void T_PrzDM::NPrzelewTAfterOpen() {
  // The field must be bound before the data is upgraded, and the tables that the row calculation
  // and the defaults read are opened in between. UpgradeData comes last, when these are ready.
  BindAccountKindField();
  kdm_.KontrT.EnsureOpen();
  TrescT.EnsureOpen();
  dm_.FirmT.EnsureOpen();
  dm_.BankAccT.EnsureOpen();
  // The tax offices name the recipients of tax transfers; without them those columns stay empty.
  try {
    dm_.UrzSkarbT.EnsureOpen();
  } catch (const Abort &) {
    // Abort is passed on before the general handler can swallow it: it stops the whole operation
    // and is not a missing table.
    throw;
  } catch (const std::exception &) {
  }
  UpgradeData();
}

// ------------------------------------------------------------------------ the working period

void T_PrzDM::ApplyPeriodRange() {
  // Puts the working period on the register while keeping the user's row. The position is noted
  // first, the controls are switched off so that windows do not follow the steps between, and the
  // position is looked for again at the end. On a closed table nothing happens.
  ZTable &t = NPrzelewT;
  if (!t.isOpen())
    return;
  const ProgramVars &v = Vars();
  ZTablesCurrentIde *remembered = TablesCurrentIde();
  if (remembered)
    remembered->Store(t);
  const int current = t.CurrentId();
  t.disableControls();
  try {
    // A new range replaces the old one on the same index: the whole register is not read between.
    const QString index = QStringLiteral("Wg daty");
    // The old range is dropped only when the index changes or no new range follows; the test must
    // therefore come before setIndexName.
    if (t.indexName().compare(index, Qt::CaseInsensitive) != 0 ||
        !RegisterPeriodRange(v.mainCurMonth, v.mainBeginDate, v.mainEndDate))
      t.cancelRange();
    t.setIndexName(index);
    if (const auto range = RegisterPeriodRange(v.mainCurMonth, v.mainBeginDate, v.mainEndDate)) {
      // An open side is passed as an empty list, since a list holding a null date would be a bound
      // of its own.
      const QVariantList from = range->from.isNull() ? QVariantList() : QVariantList{range->from};
      const QVariantList to = range->to.isNull() ? QVariantList() : QVariantList{range->to};
      t.setRange(from, to);
    }
  } catch (...) {
    // The controls must be switched on again on this path too, or the windows would stay frozen
    // after an error.
    t.enableControls();
    throw;
  }
  t.enableControls();
  // The remembered positions are preferred; without them the row is sought by its identifier.
  // Under a new range that row may not be there, and 0 means that there was none to return to.
  if (remembered)
    remembered->Restore(t);
  else if (current != 0)
    t.locate(tf::Id, current);
}

// Offers to move the working period to the month of the date; a refusal throws Abort, which stops
// the insert that asked. An accepted 15 February 2024 gives the period 1-29 February 2024.
void T_PrzDM::CheckDateInPeriod(const QDate &date) {
  ProgramVars &v = Vars();
  if (DateInPeriod(date, v.mainCurYear, v.mainBeginDate, v.mainEndDate))
    return;
  if (ConfirmMsg(PeriodQuestion(date, v.mainCurDate, v.mainBeginDate, v.mainEndDate), MbYesNo) != IdYes)
    throw Abort();
  v.mainCurMonth = date.month();
  v.mainCurYear = date.year();
  v.mainBeginDate = QDate(date.year(), date.month(), 1);
  v.mainEndDate = QDate(date.year(), date.month(), DaysInMonth(date.year(), date.month()));
  // The new period is saved before the shell is told, so whatever reacts to the message already
  // finds the program variables and the settings in agreement.
  settings_.WriteUserInteger(kDates, QStringLiteral("mainCurMonth"), 1, v.mainCurMonth);
  settings_.WriteUserInteger(kDates, QStringLiteral("mainCurYear"), 1, v.mainCurYear);
  settings_.WriteUserDate(kDates, QStringLiteral("mainBeginDate"), 1, v.mainBeginDate);
  settings_.WriteUserDate(kDates, QStringLiteral("mainEndDate"), 1, v.mainEndDate);
  shell_.WorkingDateChanged();
}

// ------------------------------------------------------------------------ a new transfer

void T_PrzDM::NPrzelewTBeforeInsert() {
  // The check can put a question to the user, so it is limited to a table that has a window;
  // inserts made by code go through without it.
  if (NPrzelewT.OwnerWindow)
    CheckDateInPeriod(Vars().mainCurDate);
}

// Puts the firm on both sides of the transfer, as payer and as payee. This is only a starting
// point: TakePayee, TakePayer and TakeTaxOffice replace the names on their side. Names are cut to
// NameLineLength, and the tax number keeps its digits only.
void T_PrzDM::FillFirmDefaults() {
  ZTable &t = NPrzelewT;
  const int width = Vars().NameLineLength;
  QVariant name1, name2, nip, regon;
  dm_.ReadFirmField(QStringLiteral("Nazwa 1"), name1);
  dm_.ReadFirmField(QStringLiteral("Nazwa 2"), name2);
  dm_.ReadFirmField(QStringLiteral("NIP"), nip);
  dm_.ReadFirmField(QStringLiteral("REGON"), regon);
  F(t, tf::PayeeName1).setString(name1.toString().left(width));
  F(t, tf::PayerName1).setString(name1.toString().left(width));
  F(t, tf::PayeeName2).setString(name2.toString().left(width));
  F(t, tf::PayerName2).setString(name2.toString().left(width));
  F(t, tf::PayerNip).setString(DigitsOnly(nip.toString()));
  F(t, tf::SupplementaryId).setString(regon.toString());
}

void T_PrzDM::FillDefaultAccount() {
  // Under a firm row hold (an import's transaction) the firm's accounts cannot change: look once.
  DefaultAccountRead &read = defaultAccountRead_;
  // The answer may be reused only while the same hold lasts and the same firm is current. A hold
  // of 0 means that the accounts may change at any moment, so each new transfer then searches
  // again.
  const quint64 hold = TDM::FirmRowHold::Current();
  const int firmNo = Vars().FirmNo;
  if (hold == 0 || read.hold != hold || read.firmNo != firmNo) {
    ZTable &accounts = dm_.BankAccT;
    accounts.EnsureOpen();
    const bool found = accounts.RefreshAndLocate(U("Domyślny"), {true});
    // A search without result is remembered as well; otherwise a firm without a default account
    // would be searched again for each imported row.
    read = {hold, firmNo, found, found ? F(accounts, QStringLiteral("Konto")).asString() : QString()};
  }
  if (!read.found)
    return;
  // As with the names, the default account is written to both sides, each in its own split.
  // Without a default account the method has returned above and the pieces stay untouched.
  SetRecipientAccount(read.account, NPrzelewT);
  SetOrdererAccount(read.account, NPrzelewT);
}

void T_PrzDM::NPrzelewTNewRecord() {
  ZTable &t = NPrzelewT;
  const QDate today = Vars().mainCurDate;
  const quint64 hold = TDM::FirmRowHold::Current();
  const int firmNo = Vars().FirmNo;
  // The short way is only for an import that holds the firm's row. A pasted row takes the full way
  // because FillNewTransfer treats it differently, and its result would be a wrong pattern for the
  // others.
  if (!ImportMode || hold == 0 || t.PastePending) {
    FillNewTransfer(today);
    return;
  }
  // An import's rows: what the firm and the day give is the same for each.
  ImportRowDefaults &d = importRowDefaults_;
  // The date is part of the key because the declaration and tax periods follow from it; an import
  // that moves to another working date builds the pattern anew.
  if (d.hold == hold && d.firmNo == firmNo && d.today == today) {
    t.setChangedValues(d.values);
    return;
  }
  // Must be taken before the row is filled: the difference to the state afterwards is what can be
  // reused. If field 0 held 17 before, and afterwards field 0 holds 17 and field 3 "PLN", only
  // field 3 goes into the pattern.
  const Dataset::StoredValues before = t.changedValues();
  FillNewTransfer(today);
  Dataset::StoredValues made = t.changedValues();
  // Only what this step set: the identifier and stamps the table gave stay each row's own.
  made.erase(std::remove_if(made.begin(), made.end(),
                            [&before](const std::pair<int, QVariant> &m) {
                              // Compares field and value together, so a field that the table had
                              // set and this step changed counts as set here.
                              return std::find(before.begin(), before.end(), m) != before.end();
                            }),
             made.end());
  d = {hold, firmNo, today, std::move(made)};
}

// A pasted row gets only today's date and a cleared export mark: the copy must count as not yet
// exported, and the rest comes from the row it was copied from.
void T_PrzDM::FillNewTransfer(const QDate &today) {
  ZTable &t = NPrzelewT;
  F(t, tf::Date).setDate(today);
  F(t, tf::Exported).setBoolean(false);
  if (t.PastePending)
    return;
  FillFirmDefaults();
  F(t, tf::WP).setString(QStringLiteral("P"));
  F(t, tf::Currency).setString(QStringLiteral("PLN"));
  F(t, tf::Amount).setMoneyUnits(0);
  F(t, tf::Zus).setBoolean(false);
  F(t, tf::ZusCode).setString(DefaultZusCode(today));
  FillDefaultAccount();
  F(t, tf::PaymentType).setString(QStringLiteral("S"));
  F(t, tf::DeclarationNo).setString(QStringLiteral("01"));
  F(t, tf::Declaration).setString(DefaultDeclarationPeriod(today));
  F(t, tf::SupplementaryIdType).setString(QStringLiteral("R"));
  F(t, tf::IdType).setString(QStringLiteral("N"));
  F(t, tf::PeriodType).setString(QStringLiteral("M"));
  const TaxPeriod period = DefaultTaxPeriod(today);
  F(t, tf::Year).setInteger(period.year);
  F(t, tf::PeriodNo).setString(period.month);
  // The change handler of this field does nothing as long as no payee is chosen, so the default
  // account written above is not replaced.
  if (Field *kind = t.findField(tf::AccountKind))
    kind->setInteger(0);
}

// ------------------------------------------------------------------------ a transfer a user enters

void T_PrzDM::NewTransferDefaults(TransferKind kind) {
  // To be called on a row already in insert, after the general defaults, since it overwrites some
  // of them. The kind and the ZUS flag are set together because later code asks sometimes for the
  // one and sometimes for the other. A pasted row takes the kind but keeps its other contents.
  ZTable &t = NPrzelewT;
  F(t, tf::Kind).setInteger(kind);
  F(t, tf::Zus).setBoolean(kind == KindZus);
  if (t.PastePending)
    return;
  if (kind == KindTax)
    TaxTransferDefaults();
  else if (kind == KindZus)
    ZusTransferDefaults();
}

void T_PrzDM::TaxTransferDefaults() {
  ZTable &t = NPrzelewT;
  const QString section = TaxDefaultsSection();
  auto read = [&](const char *key) { return settings_.ReadUserString(section, U(key), 1, QString()); };
  const QString us1 = read("PodatkiUs1"), us2 = read("PodatkiUs2");
  ZTable &offices = dm_.UrzSkarbT;
  bool found = false;
  if (!us1.isEmpty()) {
    offices.EnsureOpen();
    // The office is sought by both name lines as they were remembered. If its name has changed
    // since, it is not found and the remembered texts are used instead.
    found = offices.locate(QStringLiteral("Nazwa 1;Nazwa 2"), {us1, us2});
  }
  if (found) {
    // With the office found, its account is worked out afresh from the remembered kind, so a new
    // account number in the register reaches the transfer; the remembered number is used only in
    // the other branch.
    TakeTaxOffice(settings_.ReadUserInteger(section, QStringLiteral("PodatkiRRach"), 1, 0));
  } else {
    F(t, tf::PayeeName1).setString(us1);
    F(t, tf::PayeeName2).setString(us2);
    F(t, tf::Lk).setString(read("PodatkiLk"));
    F(t, tf::BankNo).setString(read("PodatkiNrBanku"));
    F(t, tf::PayeeAccount).setString(read("PodatkiNrRachunku"));
  }
  F(t, tf::Title1).setString(read("PodatkiSymbol"));
  F(t, tf::Title2).setString(read("PodatkiIdentyfikacja"));
}

void T_PrzDM::ZusTransferDefaults() {
  ZTable &t = NPrzelewT;
  QString shortName;
  // A firm name that cannot be read leaves both payer lines empty, which ProblemLines later
  // reports, and does not stop the new transfer.
  try {
    QVariant v;
    dm_.ReadFirmField(QStringLiteral("Nazwa"), v);
    shortName = v.toString();
  } catch (const Error &) {
  }
  F(t, tf::PayerName1).setString(shortName.left(kTransferLineLength));
  F(t, tf::PayerName2).setString(shortName.mid(kTransferLineLength, kTransferLineLength));
  // With no check digits of its own, the recipient's number is passed over by CheckDigitLines;
  // NormaliseRow writes bank and account at the post.
  F(t, tf::Lk).setString(QString());
  F(t, tf::IdType).setString(QStringLiteral("1"));
}

void T_PrzDM::RememberTaxTransfer() {
  ZTable &t = NPrzelewT;
  // Must be called while the row is still being inserted, so before the post; a later edit of a
  // tax transfer does not change the remembered values.
  if (t.state() != DatasetState::Insert || F(t, tf::Kind).asInteger() != KindTax)
    return;
  const QString section = TaxDefaultsSection();
  for (const TaxDefaultKey &k : TaxDefaultKeys()) {
    const Field &f = F(t, k.field);
    if (k.field == tf::AccountKind)
      settings_.WriteUserInteger(section, k.key, 1, f.isNull() ? 0 : f.asInteger());
    else
      settings_.WriteUserString(section, k.key, 1, f.asString());
  }
}

std::optional<T_PrzDM::ContractorChoice> T_PrzDM::ChosenContractor(int id) {
  ZTable &contractors = kdm_.KontrT;
  contractors.EnsureOpen();
  const QVariantList v =
      contractors.lookup(kI, {id}, QStringLiteral("Nazwa 1;Nazwa 2;BankKonto;Nip")).toList();
  // Four columns were asked for, so any other length means that the contractor was not found.
  if (v.size() != 4)
    return std::nullopt;
  return ContractorChoice{id, v[0].toString(), v[1].toString(), v[2].toString(), v[3].toString()};
}

void T_PrzDM::TakePayee(const ContractorChoice &contractor) {
  ZTable &t = NPrzelewT;
  F(t, tf::PayeeId).setInteger(contractor.id);
  // The payee is a contractor now, whatever it was before.
  F(t, tf::IsContractor).setBoolean(true);
  F(t, tf::PayeeName1).setString(FirstLine(contractor.name1));
  F(t, tf::PayeeName2).setString(FirstLine(contractor.name2));
  SetRecipientAccount(contractor.account, t);
}

// The counterpart of TakePayee, which also carries over the tax number. The identifier type turns
// to "N" only for a tax transfer, and only when digits are left in that number; otherwise the type
// chosen before stays.
void T_PrzDM::TakePayer(const ContractorChoice &contractor) {
  ZTable &t = NPrzelewT;
  F(t, tf::PayerId).setInteger(contractor.id);
  F(t, tf::PayerName1).setString(FirstLine(contractor.name1));
  F(t, tf::PayerName2).setString(FirstLine(contractor.name2));
  SetOrdererAccount(contractor.account, t);
  F(t, tf::PayerNip).setString(DigitsOnly(contractor.nip));
  if (F(t, tf::Kind).asInteger() == KindTax && !F(t, tf::PayerNip).asString().isEmpty())
    F(t, tf::IdType).setString(QStringLiteral("N"));
}

// Reads the office from the row UrzSkarbT stands on, so the caller must have located it first. The
// identifier and the cleared contractor flag are written before the account kind, because the
// handler of that field decides by them whether it has an office at all.
void T_PrzDM::TakeTaxOffice(int accountKind) {
  ZTable &t = NPrzelewT;
  const ZTable &offices = dm_.UrzSkarbT;
  F(t, tf::PayeeId).setInteger(F(offices, kI).asInteger());
  F(t, tf::IsContractor).setBoolean(false);
  F(t, tf::PayeeName1).setString(FirstLine(F(offices, QStringLiteral("Nazwa 1")).asString()));
  F(t, tf::PayeeName2).setString(FirstLine(F(offices, QStringLiteral("Nazwa 2")).asString()));
  F(t, tf::AccountKind).setInteger(accountKind);
  SetRecipientAccount(TaxAccountOfKind(accountKind), t);
}

QString T_PrzDM::TaxAccountOfKind(int accountKind) {
  // The office's own account goes first. Example: kind 1 with an empty account falls back to the
  // firm's micro-account, while kind 3 returns the empty text.
  const QString office = dm_.TaxOfficeAccount(accountKind);
  // Kinds 0-2 are CIT, VAT and PIT; "INNE" taxes still go to the office's own accounts.
  if (!office.trimmed().isEmpty() || accountKind < 0 || accountKind > 2)
    return office;
  return FirmTaxMicroAccount();
}

// Built from the firm's tax number. If that cannot be read, or yields no account, the result is
// empty and not an error, and the recipient's pieces are then set from an empty number.
QString T_PrzDM::FirmTaxMicroAccount() {
  QVariant nip;
  try {
    dm_.ReadFirmField(QStringLiteral("NIP"), nip);
  } catch (const Error &) {
    return {};
  }
  const QString account = TaxMicroAccount(nip.toString());
  return account.isEmpty() ? account : dz::FormatAccountNumber(account);
}

void T_PrzDM::TakeTitle(const QString &text) {
  const auto [first, second] = SplitTitle(text);
  F(NPrzelewT, tf::Title1).setString(first);
  F(NPrzelewT, tf::Title2).setString(second);
}

// ------------------------------------------------------------------------ checks

void T_PrzDM::NPrzelewTBeforeEdit() {
  // Tests the date the row has before the change, while NPrzelewTBeforePost tests the one it has
  // afterwards. Together they keep a transfer from being moved out of a closed period as well as
  // into one.
  const QDate date = F(NPrzelewT, tf::Date).asDate();
  if (date.isValid())
    CheckClosedPeriod(ClosedPeriodChange, kNoun, false, date);
}

void T_PrzDM::NPrzelewTBeforeDelete() {
  const QDate date = F(NPrzelewT, tf::Date).asDate();
  if (date.isValid())
    CheckClosedPeriod(ClosedPeriodDelete, kNoun, false, date);
}

// Collects the faults that forbid storing the row; ProblemLines collects those the user may
// accept. It also writes: a payer account with a separator after its fourth digit is put back
// without it. An empty payer account gives two lines, one for the missing number and one for the
// bank.
QStringList T_PrzDM::RefusalLines() {
  ZTable &t = NPrzelewT;
  QStringList lines;
  const bool zus = F(t, tf::Zus).asBoolean();
  const bool fromAccount = F(t, tf::WP).asString() == QLatin1String("P");
  if (zus && F(t, tf::ZusCode).asString().isEmpty())
    lines << U("Nieokreślony numer rachunku ZUS");
  if (fromAccount && F(t, tf::PayerAccount).asString().isEmpty())
    lines << U("Nieokreślony numer rachunku zleceniodawcy");
  // Counts digits only, so separators in the bank number do no harm. A ZUS transfer is exempt, as
  // NormaliseRow fills in its bank afterwards.
  if (!zus && DigitsOnly(F(t, tf::BankNo).asString()).size() != 8)
    lines << U("Nieprawidłowy nr banku odbiorcy");
  if (fromAccount) {
    QString account = F(t, tf::PayerAccount).asString();
    if (!CheckOrdererBankNumber(account))
      lines << U("Nieprawidłowy nr banku zleceniodawcy");
    else if (account != F(t, tf::PayerAccount).asString())
      F(t, tf::PayerAccount).setString(account);
  }
  return lines;
}

QStringList T_PrzDM::ProblemLines() {
  ZTable &t = NPrzelewT;
  QStringList lines;
  const bool zus = F(t, tf::Zus).asBoolean();
  auto empty = [&t](const QString &name) { return F(t, name).asString().isEmpty(); };
  if (!zus && (empty(tf::BankNo) || empty(tf::PayeeAccount)))
    lines << U("Nieokreślony numer rachunku odbiorcy");
  if (!zus && empty(tf::PayeeName1))
    lines << U("Nieokreślona nazwa odbiorcy");
  if (empty(tf::PayerName1))
    lines << U("Nieokreślona nazwa zleceniodawcy");
  if (F(t, tf::Amount).asMoneyUnits() == 0)
    lines << U("Nieokreślona kwota");
  // Each kind has its own required fields. A tax transfer needs the most, and its symbol is also
  // compared with the kind of account; a ZUS transfer adds only the payer's tax number.
  switch (F(t, tf::Kind).asInteger()) {
  case KindOrdinary:
    if (empty(tf::Title1))
      lines << U("Nieokreślony tytuł");
    break;
  case KindTax: {
    if (empty(tf::PayerNip))
      lines << U("Nieokreślony NIP");
    if (F(t, tf::Year).isNull())
      lines << U("Nieokreślony rok");
    if (empty(tf::PeriodNo))
      lines << U("Nieokreślony numer okresu");
    if (empty(tf::Title1))
      lines << U("Nieokreślony symbol formularza lub płatności");
    const Field *kind = t.findField(tf::AccountKind);
    if (!FormSymbolMatches(F(t, tf::Title1).asString(), kind ? kind->asInteger() : 0))
      lines << U("Wybrany rodzaj rachunku nie zgadza się z symbolem formularza");
    break;
  }
  case KindZus:
    if (empty(tf::PayerNip))
      lines << U("Nieokreślony NIP płatnika");
    break;
  default:
    break;
  }
  return lines;
}

// Completes the row just before it is stored. For a ZUS transfer the recipient, the account and
// the title are derived from other fields and replace whatever was typed: code "51" gives the
// account "26-139-51" and the payee "ZUS/51".
void T_PrzDM::NormaliseRow() {
  ZTable &t = NPrzelewT;
  // Each field found once: every imported row passes here.
  Field &date = F(t, tf::Date);
  if (date.isNull())
    date.setDate(Vars().mainCurDate);
  Field &currencyField = F(t, tf::Currency);
  const QString currency = currencyField.asString().toUpper();
  currencyField.setString(currency.isEmpty() ? QStringLiteral("PLN") : currency);
  if (!F(t, tf::Zus).asBoolean())
    return;
  const QString code = F(t, tf::ZusCode).asString();
  currencyField.setString(QStringLiteral("PLN"));
  F(t, tf::BankNo).setString(QStringLiteral("10101023"));
  F(t, tf::PayeeAccount).setString(QStringLiteral("26-139-") + code);
  F(t, tf::PayeeName1).setString(QStringLiteral("ZUS/") + code);
  F(t, tf::PayeeName2).clear();
  // Joins period, number and payer with slashes, for example "042004/01/" followed by the payer's
  // name, so those three fields must be final by now.
  F(t, tf::Title1)
      .setString(F(t, tf::Declaration).asString() + QLatin1Char('/') + F(t, tf::DeclarationNo).asString() +
                 QLatin1Char('/') + F(t, tf::PayerName1).asString());
}

QStringList T_PrzDM::CheckDigitLines() {
  ZTable &t = NPrzelewT;
  QStringList lines;
  const QString lk = F(t, tf::Lk).asString();
  // A transfer without check digits is accepted silently; only digits that are present and wrong
  // are reported. They are recalculated from the whole number with the entered digits in front.
  if (!lk.isEmpty()) {
    // The number made at its full length at once.
    const QString bank = F(t, tf::BankNo).asString(), account = F(t, tf::PayeeAccount).asString();
    QString number;
    number.reserve(lk.size() + bank.size() + account.size());
    number.append(lk).append(bank).append(account);
    if (lk != NrbCheckDigits(number, 1))
      lines << U("Nieprawidłowa liczba kontrolna dla rachunku odbiorcy");
  }
  const QString zlk = F(t, tf::ZLk).asString();
  // The payer's digits matter only when the transfer comes from an account, the same condition as
  // in RefusalLines.
  if (F(t, tf::WP).asString() == QLatin1String("P") && !zlk.isEmpty() &&
      zlk != NrbCheckDigits(zlk + F(t, tf::PayerAccount).asString(), 1))
    lines << U("Nieprawidłowa liczba kontrolna dla rachunku zleceniodawcy");
  return lines;
}

void T_PrzDM::ReportProblems(const QStringList &lines) {
  if (lines.isEmpty())
    return;
  const QString text = lines.join(QStringLiteral("\r\n"));
  // In a window the user gets a warning and the row is stored all the same. Without one, a series
  // of transfers is being made, so the user decides whether to go on, and a refusal ends the
  // series through Abort.
  if (NPrzelewT.OwnerWindow) {
    WarningMsg(text, QStringLiteral("Uwaga"));
    return;
  }
  const QString question = QStringLiteral("Problem z przelewem dla ") +
                           UpperCasePL(F(NPrzelewT, tf::PayeeName1).asString()) + QStringLiteral(":\r\n") +
                           text +
                           U("\r\n\r\nUtworzyć ten przelew i kontynuować tworzenie kolejnych przelewów?");
  if (ConfirmMsg(question, MbYesNo) != IdYes)
    throw Abort();
}

void T_PrzDM::NPrzelewTBeforePost() {
  ZTable &t = NPrzelewT;
  // A transfer without a date takes the working date below: that is the date to check.
  QDate date = F(t, tf::Date).asDate();
  if (!date.isValid())
    date = Vars().mainCurDate;
  // The closed period comes first, as nothing else about the row matters if its date is locked.
  CheckClosedPeriod(ClosedPeriodApprove, kNoun, false, date);
  QStringList refusals;
  // An import skips the refusals and the field-by-field problems, but the closed period, the
  // negative amount and the check digits are tested for its rows too.
  if (!ImportMode)
    refusals = RefusalLines();
  // An order for a negative amount is never valid, whoever makes it.
  if (F(t, tf::Amount).asMoneyUnits() < 0)
    refusals << U("Kwota przelewu nie może być ujemna");
  if (!refusals.isEmpty())
    throw Error(refusals.join(QStringLiteral("\r\n")));
  QStringList problems;
  if (!ImportMode)
    problems = ProblemLines();
  // Runs after the checks of what was entered and before the check digits, which need the final
  // bank and account. Nothing has been written to the table yet, so the Abort of ReportProblems
  // can still prevent the post.
  NormaliseRow();
  problems += CheckDigitLines();
  ReportProblems(problems);
}

// ------------------------------------------------------------------------ calculated fields

void T_PrzDM::RecipientFromRegisters() {
  ZTable &t = NPrzelewT;
  Field &name = F(t, tf::Payee);
  Field &account = F(t, tf::PayeeAccountShort);
  Field &nip = F(t, tf::PayeeNip);
  // Cleared first, so every early return below leaves empty columns and not those of the previous
  // row.
  name.clear();
  account.clear();
  nip.clear();
  const Field &id = F(t, tf::PayeeId);
  if (id.isNull())
    return;
  try {
    QVariant found;
    // Contractors and tax offices number their rows separately, so the same identifier can exist
    // in both; the flag decides which register is asked. A register that is closed is not opened
    // from here.
    if (F(t, tf::IsContractor).asBoolean()) {
      if (!kdm_.KontrT.isOpen())
        return;
      found = kdm_.KontrT.lookup(kI, {id.value()}, QStringLiteral("Skrot;Konto brutto Wn;Nip"));
    } else {
      ZTable &offices = dm_.UrzSkarbT;
      if (!offices.isOpen())
        return;
      found = offices.lookup(kI, {id.value()}, QStringLiteral("Nazwa;Konto brutto Wn"));
    }
    const QVariantList values = found.toList();
    // Three values come from a contractor and two from an office, which is why the tax number is
    // set only for a size of 3. Fewer than two mean that the row was not found.
    if (values.size() >= 2) {
      name.setValue(values[0]);
      account.setValue(values[1]);
    }
    if (values.size() == 3)
      nip.setValue(values[2]);
  } catch (const Abort &) {
    throw;
  } catch (const std::exception &) {
    // The recipient's columns stay empty.
  }
}

void T_PrzDM::NPrzelewTCalcFields() {
  ZTable &t = NPrzelewT;
  // The row number "Lp" is the table's own calculated column, counted per screen by the list window.
  QString zus;
  // The test for an empty kind keeps the ZUS account away from a row whose kind is not yet chosen.
  if (F(t, tf::Kind).asInteger() == KindZus && !F(t, tf::Kind).isNull()) {
    const QString account = ZusAccountOf(F(t, tf::ZusCode).asString());
    if (!account.isEmpty())
      zus = FormatAccountNumber(account);
  }
  F(t, tf::ZusAccount).setString(zus);
  RecipientFromRegisters();
}

void T_PrzDM::NPrzelewTIRodzajRachunkuChange() {
  ZTable &t = NPrzelewT;
  // Gives the chosen office's account for the new kind. It leaves the recipient alone when there
  // is no payee, when the payee is a contractor, or when the office is no longer in the register.
  const Field &id = F(t, tf::PayeeId);
  // Only a tax office has accounts by kind: a contractor's number is no office's.
  if (id.isNull() || id.asInteger() == 0 || F(t, tf::IsContractor).asBoolean())
    return;
  const Field *kind = t.findField(tf::AccountKind);
  if (!kind)
    return;
  ZTable &offices = dm_.UrzSkarbT;
  offices.EnsureOpen();
  if (!offices.locate(kI, id.value()))
    return;
  SetRecipientAccount(TaxAccountOfKind(kind->asInteger()), t);
}

// ------------------------------------------------------------------------ account pieces

void T_PrzDM::SetRecipientAccount(const QString &account, Dataset &dataset) {
  // The place where a full number becomes the three stored pieces; setting them fires the handlers
  // that renew the window's hints. An empty number is split as well and replaces the old pieces,
  // so no part of a former account remains.
  const RecipientAccountParts p = SplitRecipientAccount(account, Vars().RecipientAccountLength);
  F(dataset, tf::Lk).setString(p.lk);
  F(dataset, tf::BankNo).setString(p.bankNumber);
  F(dataset, tf::PayeeAccount).setString(p.account);
}

// The payer's number has two pieces, because the bank number stays at the beginning of the
// account. That is why CheckOrdererBankNumber looks for it there.
void T_PrzDM::SetOrdererAccount(const QString &account, Dataset &dataset) {
  const OrdererAccountParts p = SplitOrdererAccount(account, Vars().OrdererAccountLength);
  F(dataset, tf::ZLk).setString(p.zlk);
  F(dataset, tf::PayerAccount).setString(p.account);
}

bool T_PrzDM::FormatOrdererAccount(Dataset &dataset, QString &text) {
  return GroupAccountForPrint(F(dataset, tf::ZLk).asString() + F(dataset, tf::PayerAccount).asString(), text);
}

bool T_PrzDM::FormatRecipientAccount(Dataset &dataset, QString &text) {
  // For ZUS the number comes from the calculated column, not from the stored pieces. That column
  // is filled by the kind while this line asks for the flag, so the two must agree, as
  // NewTransferDefaults sets them.
  const QString source = F(dataset, tf::Zus).asBoolean()
                             ? F(dataset, tf::ZusAccount).asString()
                             : F(dataset, tf::Lk).asString() + F(dataset, tf::BankNo).asString() +
                                   F(dataset, tf::PayeeAccount).asString();
  return GroupAccountForPrint(source, text);
}

int T_PrzDM::OrdererAccountWithCheckDigits(Dataset &dataset, QString &withCheckDigits, QString &plain) {
  // The prefix is needed: without it the name would find this method itself, which takes a dataset
  // and not texts.
  return dz::OrdererAccountWithCheckDigits(F(dataset, tf::PayerAccount).asString(), withCheckDigits, plain);
}

int T_PrzDM::RecipientAccountWithCheckDigits(Dataset &dataset, QString &withCheckDigits, QString &plain) {
  return dz::RecipientAccountWithCheckDigits(F(dataset, tf::BankNo).asString(),
                                             F(dataset, tf::PayeeAccount).asString(), withCheckDigits, plain);
}

QString T_PrzDM::FormatAccountNumber(const QString &text) {
  // Without the prefix this would call itself without end, since both functions have the same name
  // and parameter.
  return dz::FormatAccountNumber(text);
}

} // namespace dz
