// The central data module's rules of the owners (Owners.DB): the defaults of a new owner, the coded
// fields shown as texts, the sex from the first name, the bank of the owner's account, the copying
// of one address set into another, and the counts that may not be negative.
#include "data/owners.h"

#include "data/dictionary_rules.h"
#include "data/firm_rules.h"
#include "data/tdm.h"
#include "foundation/account_numbers.h"
#include "foundation/table_helpers.h"
#include "platform/error.h"

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

Field &F(const Dataset &ds, const char *name) {
  return ds.fieldByName(U(name));
}

QStringList List(std::initializer_list<const char *> items) {
  QStringList out;
  for (const char *i : items)
    out << U(i);
  return out;
}

} // namespace

// The position in the list is the stored code: 0 "współwłaściciel", 1 "właściciel", 2 "osoba
// współpracująca". OwnerTNewRecord and OwnerTRodzajChange use these numbers directly, so a new
// text may go only at the end and the existing ones may not move. The same holds for the lists
// below.
const QStringList &OwnerKindNames() {
  static const QStringList l = List({"współwłaściciel", "właściciel", "osoba współpracująca"});
  return l;
}
const QStringList &DocumentKindNames() {
  static const QStringList l = List({"dowód osobisty", "paszport"});
  return l;
}
const QStringList &PensionRightNames() {
  static const QStringList l = List({"brak", "prawo do renty", "prawo do emerytury"});
  return l;
}
const QStringList &DisabilityGroupNames() {
  static const QStringList l = List({"brak", "znaczny", "umiarkowany", "lekki"});
  return l;
}
const QStringList &TaxLimitNames() {
  static const QStringList l = List({"Stawka 1", "Stawka 2", "Bez ograniczenia"});
  return l;
}
// Must agree with SexOfFirstName, which returns 0 for "kobieta" and 1 for "mężczyzna".
const QStringList &SexNames() {
  static const QStringList l = List({"kobieta", "mężczyzna"});
  return l;
}

// The entries are functions, so a list is built only when its field is first asked for. Names are
// compared whole, in any case. A field added here also needs its name in the loop of
// InstallOwnerHandlers, or the table does not show its texts.
const QStringList *OwnerCodeList(const QString &fieldName) {
  static const std::pair<const char *, const QStringList &(*)()> lists[] = {
      {"Rodzaj", &OwnerKindNames},
      {"Rodzaj dokumentu", &DocumentKindNames},
      {"Prawo do emer-renty", &PensionRightNames},
      {"Grupa inwalidzka", &DisabilityGroupNames},
      {"Województwo", &VoivodeshipNames},
      {"Z Województwo", &VoivodeshipNames},
      {"K Województwo", &VoivodeshipNames},
      {"Ograniczenie_podatku", &TaxLimitNames},
      {"Plec", &SexNames}};
  for (const auto &[name, list] : lists)
    if (U(name).compare(fieldName, Qt::CaseInsensitive) == 0)
      return &list();
  return nullptr;
}

// The last argument is the highest valid code: a list of 3 texts gives 2.
QString OwnerCodeText(const Field &field) {
  const QStringList *list = OwnerCodeList(field.name());
  return list ? FieldToEnumText(field, *list, static_cast<int>(list->size()) - 1) : field.asString();
}

void SetOwnerCodeText(Field &field, const QString &text) {
  if (const QStringList *list = OwnerCodeList(field.name()))
    EnumTextToField(field, text, *list, static_cast<int>(list->size()) - 1);
}

QString AddressOptionText(const QVariant &code) {
  // Without this test an empty field would read as 0 and show "0", as if an option had been
  // chosen.
  if (code.isNull() || !code.isValid())
    return {};
  switch (code.toInt()) {
  case 0:
  case 2:
    return QStringLiteral("0");
  case 1:
  case 3:
    return QStringLiteral("1");
  case 4:
    return QStringLiteral("2");
  default:
    return {};
  }
}

std::optional<int> ResidenceOptionCode(const QString &text) {
  if (text == QLatin1String("0"))
    return 0;
  if (text == QLatin1String("1"))
    return 1;
  return std::nullopt;
}

// The codes are shifted by 2 against the residence ones so that both fit one space: a typed "1" is
// stored as 3, and AddressOptionText shows 3 as "1" again.
std::optional<int> CorrespondenceOptionCode(const QString &text) {
  if (text == QLatin1String("0"))
    return 2;
  if (text == QLatin1String("1"))
    return 3;
  if (text == QLatin1String("2"))
    return 4;
  return std::nullopt;
}

// Looks at the last letter only, so "ANNA" gives 0 and "Jan" 1, while a man's name such as "Kuba"
// also gives 0. It is a first guess, which OwnerTImiChange writes only into an empty field.
std::optional<int> SexOfFirstName(const QString &firstName) {
  if (firstName.isEmpty())
    return std::nullopt;
  return firstName.back().toLower() == QLatin1Char('a') ? 0 : 1;
}

// CopyAddressFields puts "Z " or "K " before these names. "Data" is listed although its value is
// not copied: a date is neither text nor integer there.
const QStringList &OwnerAddressFields() {
  static const QStringList l =
      List({"@IKraj", "Miejscowość", "Gmina", "Powiat", "Województwo", "Ulica", "Nr domu", "Nr lokalu_5",
            "Kod pocztowy", "Poczta", "Telefon", "Fax", "E-mail", "Data"});
  return l;
}

// ------------------------------------------------------------------------ wiring

void TDM::InstallOwnerHandlers() {
  ZTable &t = OwnerT;
  AppendHandler(t.beforeOpen, [this](Dataset &) { OwnerTBeforeOpen(); });
  AppendHandler(t.onNewRecord, [this](Dataset &) { OwnerTNewRecord(); });
  AppendHandler(t.beforePost, [this](Dataset &) { OwnerTBeforePost(); });
  t.onCalcFields = [this](Dataset &ds) { OwnerTCalcFields(ds); };
  // Labels are given after each open: an older file may lack some of the columns.
  AppendHandler(t.afterOpen, [](Dataset &ds) {
    // The field "Nr lokalu_5" gets the plain label, so the field really named "Nr lokalu" gets one
    // with "@" to keep the two apart.
    const std::pair<const char *, const char *> labels[] = {
        {"Nr lokalu_5", "Nr lokalu"},
        {"Z Nr lokalu_5", "Z Nr lokalu"},
        {"K Nr lokalu_5", "K Nr lokalu"},
        {"Kod tytulu ubezpieczenia", "Kod tytułu ubezpieczenia"},
        {"PStInd", "Podst.indyw."},
        {"Kwota_wolna", "Kwota wolna"},
        {"Ograniczenie_podatku", "Ogr.podatk."},
        {"Ilosc_skladek", "Ilość skł.społ."},
        {"Skl_wypadk_proc", "Skł.wypadk.%"},
        {"Ryczalt kwartalnie", "Ryczałt kwartalnie"},
        {"Ilosc_skladek_zdrow", "Ilość skł.zdrow."},
        {"Obnizone_podstawy_ERCW", "Obniż.podst.ERCW"},
        {"PIT5K", "Zaliczka kwart."},
        {"Z @IKraj", "@IZKraj"},
        {"K @IKraj", "@IKKraj"},
        {"Nr lokalu", "@Nrlokalu"},
        {"K Nr lokalu", "@KNrlokalu"},
        {"Z Nr lokalu", "@ZNrlokalu"}};
    for (const auto &[field, label] : labels)
      if (Field *f = ds.findField(U(field)))
        f->setDisplayLabel(U(label));
    if (Field *f = ds.findField(QStringLiteral("Kod tytulu ubezpieczenia")))
      f->setEditMask(QStringLiteral("9999-9-9;0;_"));
  });

  // These nine names repeat those of OwnerCodeList and must stay in step with it. The handlers
  // find the list by the field's name at each call, so one pair serves all of them.
  for (const char *name : {"Rodzaj", "Rodzaj dokumentu", "Prawo do emer-renty", "Grupa inwalidzka",
                           "Województwo", "Z Województwo", "K Województwo", "Ograniczenie_podatku", "Plec"}) {
    Field &f = t.declareField(U(name));
    f.onGetText = [](const Field &field) { return OwnerCodeText(field); };
    f.onSetText = [](Field &field, const QString &text) { SetOwnerCodeText(field, text); };
  }
  t.declareField(QStringLiteral("Rodzaj")).onChange = [this](Field &f) { OwnerTRodzajChange(f); };
  t.declareField(U("Imię")).onChange = [this](Field &f) { OwnerTImiChange(f); };
  t.declareField(QStringLiteral("Konto")).onChange = [this](Field &f) { OwnerTKontoChange(f); };
  t.declareField(QStringLiteral("@IBank")).onChange = [this](Field &f) { OwnerTIBankChange(f); };
  // Both options share the display function, because their codes lie in one space, but each needs
  // its own typing function: "0" is stored as 0 here and as 2 in "@KOps". Only "@ZOps" copies an
  // address when it changes.
  Field &residence = t.declareField(QStringLiteral("@ZOps"));
  residence.onChange = [this](Field &f) { OwnerTZOpsChange(f); };
  residence.onGetText = [](const Field &f) { return OwnerTZOpsGetText(f); };
  residence.onSetText = [](Field &f, const QString &text) { OwnerTZOpsSetText(f, text); };
  Field &correspondence = t.declareField(QStringLiteral("@KOps"));
  correspondence.onGetText = [](const Field &f) { return OwnerTZOpsGetText(f); };
  correspondence.onSetText = [](Field &f, const QString &text) { OwnerTKOpsSetText(f, text); };

  t.addCalculatedField(QStringLiteral("NazwiskoImie"), FieldType::Alpha, 50)
      .setDisplayLabel(U("Nazwisko i imię"));
  t.addCalculatedField(QStringLiteral("Lk"), FieldType::Alpha, 2);
  // Declared by the record layout and never computed.
  t.addCalculatedField(QStringLiteral("Uproszczony"), FieldType::Logical);
  const QString id = QStringLiteral("@I"), office = U("@IUrządSkarbowy");
  t.addLookupField(U("Urząd Skarbowy"), FieldType::Alpha, 25,
                   {&UrzSkarbT, office, id, QStringLiteral("Nazwa")});
  t.addLookupField(QStringLiteral("USNazwa1"), FieldType::Alpha, 54,
                   {&UrzSkarbT, office, id, QStringLiteral("Nazwa 1")});
  t.addLookupField(QStringLiteral("USNazwa2"), FieldType::Alpha, 54,
                   {&UrzSkarbT, office, id, QStringLiteral("Nazwa 2")});
  t.addLookupField(QStringLiteral("Bank"), FieldType::Alpha, 40,
                   {&BankT, QStringLiteral("@IBank"), id, QStringLiteral("Nazwa")});
  t.addLookupField(QStringLiteral("Kraj"), FieldType::Alpha, 20,
                   {&tblKraj, QStringLiteral("@IKraj"), id, QStringLiteral("Nazwa")});
  t.addLookupField(QStringLiteral("ZKrajKod"), FieldType::Alpha, 20,
                   {&tblKraj, QStringLiteral("@IKraj"), id, QStringLiteral("Kod")});
  t.addLookupField(QStringLiteral("Z Kraj"), FieldType::Alpha, 20,
                   {&tblKraj, QStringLiteral("Z @IKraj"), id, QStringLiteral("Nazwa")});
  t.addLookupField(QStringLiteral("K Kraj"), FieldType::Alpha, 20,
                   {&tblKraj, QStringLiteral("K @IKraj"), id, QStringLiteral("Nazwa")});
}

// ------------------------------------------------------------------------ events

void TDM::OwnerTBeforeOpen() {
  PlaceFirmOnCurrent();
  // The tables the lookups read; one that cannot open leaves its columns empty.
  for (ZTable *t : {&BankT, &UrzSkarbT, &tblKraj}) {
    try {
      t->EnsureOpen();
    } catch (const Error &) {
    }
  }
}

// The starting values are codes of the lists above: "Rodzaj" 1 is "właściciel",
// "Ograniczenie_podatku" 2 is "Bez ograniczenia". Options 0 and 2 both show "0".
void TDM::OwnerTNewRecord() {
  ZTable &t = OwnerT;
  if (F(t, "@IFirma").isNull())
    F(t, "@IFirma").setInteger(CurrentFirmId());
  F(t, "Prawo do emer-renty").setInteger(0);
  F(t, "RapInd").setInteger(0);
  F(t, "Przekr. E-R").setBoolean(false);
  for (const char *name : {"Ubezp. E.", "Ubezp. R.", "Ubezp. C.", "Ubezp. W.", "Ubezp. Z."})
    F(t, name).setBoolean(true);
  F(t, "PStInd").setBoolean(false);
  F(t, "Rodzaj").setInteger(1);
  F(t, "ZusDataZapl").setBoolean(true);
  F(t, "@ZOps").setInteger(0);
  F(t, "@KOps").setInteger(2);
  F(t, "PIT5L").setBoolean(false);
  F(t, "Kwota_wolna").setBoolean(true);
  F(t, "Ograniczenie_podatku").setInteger(2);
  F(t, "Ilosc_skladek").setInteger(1);
  F(t, "Ilosc_skladek_zdrow").setInteger(1);
  // The country is found by name and the identifier of its row is stored. Without that row the
  // field stays as it is, and the owner can still be added.
  try {
    tblKraj.EnsureOpen();
    const QVariant poland =
        tblKraj.RefreshAndLookup(QStringLiteral("Nazwa"), {QStringLiteral("Polska")}, QStringLiteral("@I"));
    if (!poland.isNull())
      F(t, "@IKraj").setValue(poland);
  } catch (const Error &) {
    // Without the countries a new owner starts without a country.
  }
  F(t, "Obnizone_podstawy_ERCW").setBoolean(false);
}

// An empty count stays empty, while -3 becomes 0: the row is corrected instead of the post being
// refused.
void TDM::OwnerTBeforePost() {
  for (const char *name : {"Ilosc_skladek_zdrow", "Ilosc_skladek"}) {
    Field &f = F(OwnerT, name);
    if (!f.isNull() && f.asInteger() < 0)
      f.setInteger(0);
  }
}

void TDM::OwnerTCalcFields(Dataset &dataset) {
  SetRowNumber(dataset);
  F(dataset, "NazwiskoImie")
      .setString(F(dataset, "Nazwisko").asString() + QLatin1Char(' ') + F(dataset, "Imię").asString());
  F(dataset, "Lk").setString(NrbCheckDigits(F(dataset, "Konto").asString(), 1));
}

// Derives "RapInd" from the kind: 0 gives 0, while 1 and 2 give 1. An empty kind or another code
// leaves the earlier value.
void TDM::OwnerTRodzajChange(Field &field) {
  if (field.isNull())
    return;
  const int kind = field.asInteger();
  if (kind == 0)
    F(OwnerT, "RapInd").setInteger(0);
  else if (kind == 1 || kind == 2)
    F(OwnerT, "RapInd").setInteger(1);
}

// Fills the sex only while it is empty, so a choice already made survives a later correction of
// the first name.
void TDM::OwnerTImiChange(Field &field) {
  Field &sex = F(OwnerT, "Plec");
  if (!sex.isNull())
    return;
  if (const auto code = SexOfFirstName(field.asString()))
    sex.setInteger(*code);
}

void TDM::OwnerTKontoChange(Field &field) {
  // The flag goes in by address so that OwnerTIBankChange can tell a bank derived from the account
  // from one that was chosen. Without it the bank's number would overwrite the account just typed.
  SetBankOfAccount(BankT, OwnerT, QStringLiteral("@IBank"), field.asString(), true, &InAccountBankRule);
  F(OwnerT, "Lk").setString(NrbCheckDigits(field.asString(), 1));
}

void TDM::OwnerTIBankChange(Field &field) {
  (void)field;
  if (InAccountBankRule || !BankT.isOpen() || BankT.isEmpty())
    return;
  // The other direction: a chosen bank starts the account with its number. This reads the row
  // BankT stands on and does not search by the identifier, so BankT must already be on the chosen
  // bank.
  F(OwnerT, "Konto").setString(F(BankT, "Nr banku").asString());
}

// Only code 0 copies the main address into the "Z " fields; code 1 leaves what they hold, so a
// separate address can be kept there.
void TDM::OwnerTZOpsChange(Field &field) {
  if (!field.isNull() && field.asInteger() == 0)
    CopyAddressFields(field.dataset(), QString(), QStringLiteral("Z "));
}

QString TDM::OwnerTZOpsGetText(const Field &field) {
  return AddressOptionText(field.value());
}

void TDM::OwnerTZOpsSetText(Field &field, const QString &text) {
  if (const auto code = ResidenceOptionCode(text))
    field.setInteger(*code);
}

void TDM::OwnerTKOpsSetText(Field &field, const QString &text) {
  if (const auto code = CorrespondenceOptionCode(text))
    field.setInteger(*code);
}

// ------------------------------------------------------------------------ address copies

void TDM::CopyOwnerAddress(Dataset &dataset, int kind) {
  // The kinds are the address option codes: 0 copies the main address to "Z ", 2 the main one to
  // "K ", and 3 the "Z " one to "K ". Other codes, such as 1 and 4, copy nothing.
  switch (kind) {
  case 0:
    CopyAddressFields(dataset, QString(), QStringLiteral("Z "));
    break;
  case 2:
    CopyAddressFields(dataset, QString(), QStringLiteral("K "));
    break;
  case 3:
    CopyAddressFields(dataset, QStringLiteral("Z "), QStringLiteral("K "));
    break;
  default:
    break;
  }
}

// Pairs the fields by prefix and base name, so "Ulica" with target prefix "Z " goes to "Z Ulica".
// The target's type decides how a value is compared and written.
void TDM::CopyAddressFields(Dataset &dataset, const QString &sourcePrefix, const QString &targetPrefix) {
  for (const QString &name : OwnerAddressFields()) {
    Field *source = dataset.findField(sourcePrefix + name);
    Field *target = dataset.findField(targetPrefix + name);
    // A file may lack a column on one side; that field is skipped and the rest are still copied.
    if (!source || !target)
      continue;
    // Equal values are not written again, so an unchanged row is not marked as modified.
    if (IsTextType(target->type())) {
      const QString text = source->asString();
      if (target->asString() == text)
        continue;
      target->setString(text);
    } else if (IsIntegerType(target->type())) {
      const QVariant value = source->value();
      // Two empty values count as equal, but empty and 0 do not, so a source without a country
      // clears the target's country.
      if (target->isNull() == value.isNull() && (value.isNull() || target->asInt64() == source->asInt64()))
        continue;
      target->setValue(value);
    }
    // Dates stay where they are: each address keeps its own validity.
  }
}

} // namespace dz
