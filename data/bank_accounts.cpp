// The central data module's rules of the firms' bank accounts (BANKACC.DB): every firm has at least
// the account "Główny"; the defaults of a new account; the check before a post; one default account
// per firm and currency, the others cleared inside the post's own transaction so that two users
// saving default accounts at once still leave one; the bank of the account number; the texts of the
// e-banking system and the currency; the searches that recognise the firm's own accounts.
#include "data/bank_accounts.h"

#include "data/transfer_fields.h"

#include "data/bank_systems.h"
#include "data/currency_codes.h"
#include "data/dictionary_rules.h"
#include "data/tdm.h"
#include "foundation/account_numbers.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "platform/db_errors.h"
#include "platform/db_sql_translate.h"
#include "platform/error.h"

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

Field &F(const Dataset &ds, const char *name) {
  return ds.fieldByName(U(name));
}

const char *const kDefault = "Domyślny";

// The stored table behind a dataset, quoted for SQL on its connection.
QString StoredTable(Database &db, const QString &tableName) {
  const auto ref = db.resolveTable(tableName);
  if (!ref)
    throw TableMissingError(tableName);
  return QuoteIdentifier(ref->schema) + QLatin1Char('.') + QuoteIdentifier(ref->name);
}

// The firm's stored accounts, whatever the view's filter shows.
int FirmAccountCount(ZTable &t, const QVariant &firm) {
  Database &db = *t.database();
  return db
      .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"@IFirma\" IS ?")
                  .arg(StoredTable(db, t.tableName())),
              {firm})
      .toInt();
}

} // namespace

QString StandardAccountTemplate() {
  return QStringLiteral("Standard [%1.zml]").arg(751, 4, 10, QLatin1Char('0'));
}

bool LayoutDividesIntoUsers(const QString &layout) {
  return layout.contains(QLatin1String("$U"));
}

QString AccountNumberingMissingFields(int year, int month, int first, const QString &layout) {
  QString lines;
  if (year == 0)
    lines += QStringLiteral("- W roku\r");
  if (month == 0)
    lines += QStringLiteral("- W miesiącu\r");
  if (first == 0)
    lines += QStringLiteral("- Pierwszy\r");
  if (layout.isEmpty())
    lines += QStringLiteral("- Układ\r");
  return lines;
}

QString MissingFieldsMessage(const QString &outTableName, const QString &lines) {
  return QStringLiteral("Nieokreślone pola w oknie ") + outTableName + QStringLiteral(":\r") + lines;
}

// ------------------------------------------------------------------------ the current firm

void TDM::PlaceFirmOnCurrent() {
  // An open firm cursor is the master as it stands (the firm register may show another firm); a
  // closed one is opened on the firm of the run.
  if (FirmT.isOpen() || Vars().FirmNo <= 0 || Vars().MainDir.isEmpty())
    return;
  FirmT.EnsureOpen();
  // A firm that is gone leaves the master closed: no other firm's rows show in its place.
  if (!FirmT.locate(QStringLiteral("@I"), Vars().FirmNo))
    FirmT.close();
}

int TDM::CurrentFirmId() {
  if (FirmT.isOpen() && !FirmT.isEmpty())
    return FirmT.fieldByName(QStringLiteral("@I")).asInteger();
  return Vars().FirmNo;
}

// ------------------------------------------------------------------------ wiring

void TDM::InstallAccountHandlers() {
  ZTable &t = BankAccT;
  AppendHandler(t.beforeOpen, [this](Dataset &) { BankAccTBeforeOpen(); });
  AppendHandler(t.afterOpen, [this](Dataset &) { BankAccTAfterOpen(); });
  AppendHandler(t.onNewRecord, [this](Dataset &) { BankAccTNewRecord(); });
  AppendHandler(t.beforePost, [this](Dataset &) { BankAccTBeforePost(); });
  AppendHandler(t.afterPost, [this](Dataset &) { BankAccTAfterPost(); });
  t.WithinPost = [this](ZTable &table, qint64 rowid) {
    if (table.fieldByName(U(kDefault)).asBoolean())
      ClearOtherDefaultAccounts(rowid);
  };
  t.onCalcFields = [this](Dataset &ds) { BankAccTCalcFields(ds); };

  t.declareField(QStringLiteral("Konto"))
      .setDisplayLabel(QStringLiteral("@Konto"))
      .setDisplayWidth(50)
      .onChange = [this](Field &f) { BankAccTKontoChange(f); };
  t.declareField(QStringLiteral("@IBank")).onChange = [this](Field &f) { BankAccTIBankChange(f); };
  Field &system = t.declareField(QStringLiteral("@System"));
  system.onGetText = [](const Field &f) { return BankAccTSystemGetText(f); };
  system.onSetText = [](Field &f, const QString &text) { BankAccTSystemSetText(f, text); };
  t.declareField(QStringLiteral("@ZbiorczeWyplatyPowyzej")).onValidate = [](Field &f, const QVariant &v) {
    BankAccTZbiorczeWyplatyPowyzejValidate(f, v);
  };
  t.declareField(QStringLiteral("PozwolNaLuki")).setDisplayLabel(U("Pozwól na luki"));

  const QString name = QStringLiteral("Nazwa"), id = QStringLiteral("@I"), bank = QStringLiteral("@IBank");
  t.addLookupField(QStringLiteral("Bank"), FieldType::Alpha, 40, LookupSpec{&BankT, bank, id, name});
  t.addLookupField(QStringLiteral("LBank"), FieldType::Alpha, 30, LookupSpec{&BankT, bank, id, name});
  t.addCalculatedField(QStringLiteral("Lk"), FieldType::Alpha, 2);
  // The book-keeping columns belong to the book-keeping programs; here they only show.
  t.addCalculatedField(QStringLiteral("KontoFK"), FieldType::Alpha, 70)
      .setDisplayLabel(QStringLiteral("@KontoFK"));
  t.addCalculatedField(QStringLiteral("Rejestr"), FieldType::Alpha, 30)
      .setDisplayLabel(QStringLiteral("@Rejestr"));
  Field &currency = t.addLookupField(
      QStringLiteral("Waluta"), FieldType::Short, 0,
      LookupSpec{&tblWalutyLookup, QStringLiteral("@IWaluta"), id, QStringLiteral("NAZWA_NUM")});
  currency.onGetText = [](const Field &f) { return BankAccTWalutaGetText(f); };
  currency.onSetText = [](Field &f, const QString &text) { BankAccTWalutaSetText(f, text); };
  t.addCalculatedField(QStringLiteral("@Konto"), FieldType::Alpha, 52)
      .setDisplayLabel(QStringLiteral("Konto"));
}

// ------------------------------------------------------------------------ open

void TDM::BankAccTBeforeOpen() {
  PlaceFirmOnCurrent();
  tblWalutyLookup.close();
  try {
    Database &db = FolderDatabase(CommonFolder());
    if (db.resolveTable(tblWalutyLookup.tableName())) {
      tblWalutyLookup.setDatabase(&db);
      tblWalutyLookup.open();
    }
  } catch (const Error &) {
    // Without the currencies the accounts open with "Waluta" empty.
  }
}

void TDM::BankAccTAfterOpen() {
  // Labels of the columns an older file may lack until its upgrade.
  const std::pair<const char *, const char *> labels[] = {{"KontoMoznaZmieniac", "Konto można zmieniać"},
                                                          {"DivideIntoUsers", "@DivideIntoUsers"}};
  for (const auto &[field, label] : labels)
    if (Field *f = BankAccT.findField(U(field)))
      f->setDisplayLabel(U(label));
  BankT.EnsureOpen();
  if (!FirmT.isOpen() || FirmT.isEmpty())
    return;
  ZTable &t = BankAccT;
  const int accounts = FirmAccountCount(t, FirmT.fieldByName(QStringLiteral("@I")).value());
  if (accounts == 0) {
    // Every firm has its first account; the check before a post is not for it.
    t.insert();
    try {
      F(t, "Nazwa").setString(U("Główny"));
      ZTable::FlagGuard quiet(t, ZTable::FlagGuard::Post, true);
      PostChecked(t);
    } catch (...) {
      if (t.state() == DatasetState::Insert)
        t.cancel();
      throw;
    }
  } else if (accounts == 1 && !t.isEmpty() && !F(t, kDefault).asBoolean()) {
    ZTable::SilentGuard silent(t);
    EditWithRetry(t);
    try {
      F(t, kDefault).setBoolean(true);
      PostChecked(t);
    } catch (...) {
      if (t.state() == DatasetState::Edit)
        t.cancel();
      throw;
    }
  }
}

// ------------------------------------------------------------------------ new record and post

void TDM::BankAccTNewRecord() {
  ZTable &t = BankAccT;
  if (F(t, "@IFirma").isNull())
    F(t, "@IFirma").setInteger(CurrentFirmId());
  const int accounts = FirmAccountCount(t, F(t, "@IFirma").value());
  const QDate today = Vars().mainCurDate.isValid() ? Vars().mainCurDate : QDate::currentDate();
  F(t, kDefault).setBoolean(accounts == 0);
  F(t, "@Wydruk").setString(QStringLiteral("0"));
  F(t, "@System").setString(QStringLiteral("0"));
  F(t, "@ZbiorczeWyplaty").setBoolean(false);
  F(t, "@CommonPrintOps").setBoolean(true);
  F(t, "@ZbiorczeWyplatyPowyzej").setInteger(1);
  if (Field *f = t.findField(U("@WypłatyBezAdresów")))
    f->setBoolean(false);
  F(t, "Wroku").setInteger(today.year());
  F(t, "Wmiesiacu").setInteger(1);
  F(t, "Pierwszy").setInteger(1);
  F(t, "Uklad").setString(QStringLiteral("#/RR"));
  F(t, "Aktywny").setBoolean(true);
  const int home = HomeCurrencyId ? HomeCurrencyId() : DefaultHomeCurrencyId();
  if (home > 0)
    F(t, "@IWaluta").setInteger(home);
  F(t, "PozwolNaLuki").setBoolean(false);
  if (Field *f = t.findField(QStringLiteral("KontoMoznaZmieniac")))
    f->setBoolean(false);
}

void TDM::BankAccTBeforePost() {
  ZTable &t = BankAccT;
  const bool inserting = t.state() == DatasetState::Insert;
  if (FirmT.isOpen() && !FirmT.isEmpty() && FirmT.findField(QStringLiteral("KasaWlaczona")) &&
      F(FirmT, "KasaWlaczona").asBoolean()) {
    const QString missing =
        AccountNumberingMissingFields(F(t, "Wroku").asInteger(), F(t, "Wmiesiacu").asInteger(),
                                      F(t, "Pierwszy").asInteger(), F(t, "Uklad").asString());
    if (!missing.isEmpty())
      throw Error(MissingFieldsMessage(t.OutTableName(), missing));
    QString names;
    OtherAccountsWithValue(t, QStringLiteral("Uklad"), names, inserting ? 0 : F(t, "@I").asInteger(),
                           F(t, "Uklad").asString());
    if (!names.isEmpty())
      WarningMsg(QStringLiteral("Zadany układ numeru raportu bankowego istnieje już w rachunkach: ") + names);
  }
  const int accounts = FirmAccountCount(t, F(t, "@IFirma").value());
  if (accounts == 0)
    F(t, kDefault).setBoolean(true);
  // Every account with a number is checked: only "Główny", posted without this step, goes unchecked.
  F(t, "Lk").setString(NrbCheckDigits(F(t, "Konto").asString(), 1));
  CheckAccountNumberField(QStringLiteral("Konto"), QStringLiteral("Lk"), t, 1);
  if (F(t, kDefault).asBoolean())
    F(t, "Aktywny").setBoolean(true);
  if (F(t, "@System").asString().isEmpty())
    F(t, "@System").setString(QStringLiteral("0"));
  DefaultAccountTemplate();
  if (Field *f = t.findField(QStringLiteral("DivideIntoUsers")))
    f->setBoolean(LayoutDividesIntoUsers(F(t, "Uklad").asString()));
}

void TDM::BankAccTAfterPost() {
  if (F(BankAccT, kDefault).asBoolean() && DefaultAccountPosted)
    DefaultAccountPosted();
}

void TDM::ClearOtherDefaultAccounts(qint64 keepRowId) {
  ZTable &t = BankAccT;
  Database &db = *t.database();
  // Runs inside the post's transaction, which holds the file's write lock until the commit.
  db.exec(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %2 = 1 AND \"@IFirma\" = ? AND \"@IWaluta\" IS ? AND "
                         "rowid <> ?")
              .arg(StoredTable(db, t.tableName()), QuoteIdentifier(U(kDefault))),
          {F(t, "@IFirma").value(), F(t, "@IWaluta").value(), keepRowId});
}

void TDM::OtherAccountsWithValue(ZTable &table, const QString &fieldName, QString &names, int skipId,
                                 const QString &value) {
  names.clear();
  Database *db = table.database() ? table.database() : &FolderDatabase(table.TableFolder());
  Query q(*db);
  // The value is a parameter: a quote typed into it neither breaks nor changes the query.
  q.setSql(QStringLiteral("SELECT A.'Nazwa' as NAZWA\nFROM \"%1\" A\nWHERE (A.'%2'=:value)\n"
                          "AND (A.'@I'<>:skip)\nAND(A.'@IFirma'=:firma)")
               .arg(table.tableName(), fieldName));
  q.bind(QStringLiteral("value"), value);
  q.bind(QStringLiteral("skip"), skipId);
  q.bind(QStringLiteral("firma"), CurrentFirmId());
  q.open();
  while (q.next())
    names += QStringLiteral("\r - ") + q.value(QStringLiteral("NAZWA")).toString();
}

void TDM::DefaultAccountTemplate() {
  Field &f = F(BankAccT, "Makieta");
  if (f.asString().isEmpty())
    f.setString(StandardAccountTemplate());
}

// ------------------------------------------------------------------------ fields

void TDM::BankAccTCalcFields(Dataset &dataset) {
  SetRowNumber(dataset);
  const QString account = F(dataset, "Konto").asString();
  F(dataset, "Lk").setString(NrbCheckDigits(account, 1));
  F(dataset, "@Konto").setString(account);
}

void TDM::BankAccTKontoChange(Field &field) {
  SetBankOfAccount(BankT, BankAccT, QStringLiteral("@IBank"), field.asString(), true, &InAccountBankRule);
  // The check digits follow the number while it is typed.
  BankAccTCalcFields(BankAccT);
}

void TDM::BankAccTIBankChange(Field &field) {
  (void)field;
  if (InAccountBankRule || !BankT.isOpen() || BankT.isEmpty())
    return;
  F(BankAccT, "Konto").setString(F(BankT, "Nr banku").asString());
}

QString TDM::BankAccTSystemGetText(const Field &field) {
  const int code = BankSystemCodeOf(field.asString());
  return code < 0 ? QString() : BankSystemNames().at(BankSystemCodeToIndex(code));
}

void TDM::BankAccTSystemSetText(Field &field, const QString &text) {
  const qsizetype index = BankSystemNames().indexOf(text);
  if (index >= 0)
    field.setString(QString(BankSystemCharacter(BankSystemIndexToCode(static_cast<int>(index)))));
}

QString TDM::BankAccTWalutaGetText(const Field &field) {
  return FieldToEnumText(field, CurrencyCodes(), kHighestCurrencyCode);
}

void TDM::BankAccTWalutaSetText(Field &field, const QString &text) {
  const auto code = EnumTextToField(text, CurrencyCodes(), kHighestCurrencyCode);
  if (!code)
    return;
  if (!field.isLookup()) {
    field.setInteger(*code);
    return;
  }
  // The account stores the currency row, found by its code.
  const LookupSpec &l = field.lookup();
  QVariant id;
  if (l.dataset && l.dataset->isOpen())
    id = l.dataset->lookup(l.resultField, {*code}, l.lookupKeyFields);
  if (id.isNull())
    throw Error(QStringLiteral("Waluty ") + text + QStringLiteral(" nie ma w tabeli walut"));
  field.dataset().fieldByName(l.keyFields).setValue(id);
}

void TDM::BankAccTZbiorczeWyplatyPowyzejValidate(Field &field, const QVariant &value) {
  (void)field;
  if (!value.isNull() && value.toLongLong() < 0)
    throw Error(QStringLiteral("Niedozwolona wartość"));
}

// ------------------------------------------------------------------------ searches

namespace {

// Walks the firm's accounts from the first; true on the first whose number has the digits.
bool WalkToAccount(ZTable &t, const QString &digits) {
  t.EnsureOpen();
  t.disableControls();
  struct ControlsBack {
    Dataset &ds;
    ~ControlsBack() { ds.enableControls(); }
  } back{t};
  // A transfer without an orderer's account names none of the firm's, not the one without a number.
  if (digits.isEmpty()) {
    t.last();
    t.next();
    return false;
  }
  for (t.first(); !t.eof(); t.next())
    if (DigitsOnly(F(t, "Konto").asString()) == digits)
      return true;
  return false;
}

} // namespace

bool TDM::FindOrdererAccount(Dataset &transfer, QString &account, QString &name) {
  const QString key = DigitsOnly(transfer.fieldByName(tf::ZLk).asString() +
                                 transfer.fieldByName(tf::PayerAccount).asString());
  if (!WalkToAccount(BankAccT, key))
    return false;
  account = F(BankAccT, "Konto").asString();
  name = F(BankAccT, "Nazwa").asString();
  return true;
}

QString TDM::BankName(const QString &bankNumber) const {
  try {
    Database &db = FolderDatabase(CommonFolder());
    BankNamesRead &read = bankNamesRead_;
    const Database::ChangeStamp stamp = db.changeStamp();
    if (!(stamp == read.stamp)) {
      read.names.clear();
      read.stamp = stamp;
    }
    if (auto it = read.names.constFind(bankNumber); it != read.names.constEnd())
      return *it;
    const QString name =
        db.scalar(QStringLiteral("SELECT \"Nazwa\" FROM \"BANK.DB\" WHERE \"Nr banku\" = ? LIMIT 1"),
                  {bankNumber})
            .toString();
    read.names.insert(bankNumber, name);
    return name;
  } catch (const std::exception &) {
    return {};
  }
}

bool TDM::IsFirmAccount(const QString &account) {
  return WalkToAccount(BankAccT, DigitsOnly(account));
}

} // namespace dz
