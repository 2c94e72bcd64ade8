// The central data module's rules of the firms' places of business (ADRMPD.DB): a firm has one
// default address, and the one-line form of that address is the firm's "MiejsceDzialalnosci". The
// other addresses' marks are cleared and the firm's address is written inside the transaction of the
// address's post, so a failure leaves both as they were and two users cannot leave two defaults.
#include "data/bank_accounts.h"
#include "data/firm_rules.h"
#include "data/tdm.h"
#include "foundation/folder_databases.h"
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

// Turns a table name such as FIRM.DB into the quoted schema and stored name that a plain SQL
// statement needs. A name that resolves to no table raises TableMissingError before a statement is
// built.
QString StoredTable(Database &db, const QString &tableName) {
  const auto ref = db.resolveTable(tableName);
  if (!ref)
    throw TableMissingError(tableName);
  return QuoteIdentifier(ref->schema) + QLatin1Char('.') + QuoteIdentifier(ref->name);
}

const char *const kFirmAddress = "MiejsceDzialalnosci";

} // namespace

// Binds the rules to the table's events. A post passes three of them: tblADRMPDBeforePost checks
// the row and notes in PendingAddressFirm whether the firm's address must change, WithinPost
// writes to the other rows, and tblADRMPDAfterPost brings the open firm table up to date.
void TDM::InstallAddressHandlers() {
  ZTable &t = tblADRMPD;
  AppendHandler(t.beforeOpen, [this](Dataset &) {
    PlaceFirmOnCurrent();
    try {
      tblKraj.EnsureOpen();
    } catch (const Error &) {
      // The country's name stays empty.
    }
  });
  AppendHandler(t.onNewRecord, [this](Dataset &) { tblADRMPDNewRecord(); });
  AppendHandler(t.beforePost, [this](Dataset &) { tblADRMPDBeforePost(); });
  AppendHandler(t.afterPost, [this](Dataset &) { tblADRMPDAfterPost(); });
  AppendHandler(t.afterDelete, [this](Dataset &) { tblADRMPDAfterDelete(); });
  t.WithinPost = [this](ZTable &table, qint64 rowid) {
    if (!table.fieldByName(QStringLiteral("Domyslny")).asBoolean())
      return;
    // The other marks go even when the firm's address line is unchanged; the firm's row is written
    // just when the before-post step asked for it.
    ClearOtherDefaultAddresses(table, rowid);
    if (PendingAddressFirm <= 0)
      return;
    // The field's size comes from the table's definition, so the line can be cut to fit without
    // FirmT being open.
    Database &db = *table.database();
    const int size =
        db.tableDef(db.resolveTable(QStringLiteral("FIRM.DB"))->name).findField(U(kFirmAddress))->size;
    db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"@I\" = ?")
                .arg(StoredTable(db, QStringLiteral("FIRM.DB")), QuoteIdentifier(U(kFirmAddress))),
            {FormatAddress(table, QString()).left(size), PendingAddressFirm});
  };
  Field &voivodeship = t.declareField(U("Województwo"));
  voivodeship.onGetText = [](const Field &f) { return tblADRMPDWojewodztwoGetText(f); };
  voivodeship.onSetText = [](Field &f, const QString &text) { tblADRMPDWojewodztwoSetText(f, text); };
  t.declareField(QStringLiteral("Domyslny")).setDisplayLabel(U("Domyślny"));
  t.declareField(QStringLiteral("Wazny_od")).setDisplayLabel(U("Ważny od"));
  t.declareField(QStringLiteral("Adres_nietypowy")).setDisplayLabel(QStringLiteral("Adres nietypowy"));
}

void TDM::tblADRMPDNewRecord() {
  ZTable &t = tblADRMPD;
  // A firm already set in the new row is kept.
  if (F(t, "@IFirma").isNull())
    F(t, "@IFirma").setInteger(CurrentFirmId());
  F(t, "Aktywny").setBoolean(true);
  // The firm's first address starts as its default, later ones start unmarked.
  F(t, "Domyslny").setBoolean(!FirmHasDefaultAddress(FirmT, t, 0));
  try {
    tblKraj.EnsureOpen();
    const QVariant poland =
        tblKraj.RefreshAndLookup(QStringLiteral("Nazwa"), {QStringLiteral("Polska")}, QStringLiteral("@I"));
    if (!poland.isNull())
      F(t, "@IKraj").setValue(poland);
  } catch (const Error &) {
    // Without the countries the address starts without one.
  }
}

// Gathers the missing fields first, so one message names both, then settles the default mark and
// decides whether the firm's row has to follow.
void TDM::tblADRMPDBeforePost() {
  ZTable &t = tblADRMPD;
  QString missing;
  if (F(t, "@IKraj").isNull())
    missing += QStringLiteral(" - Kraj\r");
  if (F(t, "Miejscowość").asString().isEmpty())
    missing += QStringLiteral(" - Miejscowość\r");
  if (!missing.isEmpty())
    throw Error(MissingFieldsMessage(t.OutTableName(), missing));
  // Cleared before the decision below, so a firm left over from an earlier post that failed is not
  // written by this one.
  PendingAddressFirm = -1;
  // The file keeps the country's name beside its identifier, as older versions read it.
  if (Field *name = t.findField(QStringLiteral("Kraj")); name && name->kind() == FieldKind::Data) {
    // With the countries closed or the identifier unknown, the name already in the row stays.
    const QVariant country = tblKraj.isOpen() ? tblKraj.lookup(QStringLiteral("@I"), {F(t, "@IKraj").value()},
                                                               QStringLiteral("Nazwa"))
                                              : QVariant();
    if (!country.isNull())
      name->setString(country.toString().left(name->size()));
  }
  if (F(t, "Domyslny").asBoolean()) {
    // A default address has to be active, so the mark brings Aktywny with it.
    F(t, "Aktywny").setBoolean(true);
    const int firm = F(t, "@IFirma").asInteger();
    const QString line = FormatAddress(t, QString());
    Database &db = *t.database();
    const QVariant stored =
        db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE \"@I\" = ?")
                      .arg(QuoteIdentifier(U(kFirmAddress)), StoredTable(db, QStringLiteral("FIRM.DB"))),
                  {firm});
    // A firm row open for editing carries its own copy of the address. It is compared as well,
    // since its later post could put an old line back over the new one.
    const bool firmEdited = FirmT.isOpen() && !FirmT.isEmpty() && FirmT.CurrentId() == firm &&
                            (FirmT.state() == DatasetState::Edit || FirmT.state() == DatasetState::Insert);
    if (stored.toString() != line || (firmEdited && F(FirmT, kFirmAddress).asString() != line))
      PendingAddressFirm = firm;
  } else if (!FirmHasDefaultAddress(FirmT, t,
                                    t.state() == DatasetState::Insert ? 0 : F(t, "@I").asInteger())) {
    // Reached when the mark is taken off the firm's one default address or when a first address is
    // added unmarked. An edited row is left out of the search by its @I, because its stored mark
    // is about to go; an inserted row is not stored yet, so 0 is passed.
    throw Error(QStringLiteral("Brak domyślnego adresu."));
  }
}

void TDM::tblADRMPDAfterPost() {
  // Taken over and cleared at once, so none of the returns below leaves a firm waiting for a later
  // post.
  const int firm = PendingAddressFirm;
  PendingAddressFirm = -1;
  if (firm <= 0 || !FirmT.isOpen() || FirmT.isEmpty())
    return;
  if (FirmT.state() == DatasetState::Edit || FirmT.state() == DatasetState::Insert) {
    // The firm row being edited stores the new address with its own post.
    if (FirmT.CurrentId() == firm)
      F(FirmT, kFirmAddress)
          .setString(FormatAddress(tblADRMPD, QString()).left(F(FirmT, kFirmAddress).size()));
    return;
  }
  // The firm row shows its new address; its details read again, so the address is found again.
  const int address = tblADRMPD.CurrentId();
  FirmT.RefreshKeepPosition();
  if (address > 0 && tblADRMPD.CurrentId() != address)
    tblADRMPD.locate(QStringLiteral("@I"), address);
}

// Restores the rule of one default after a delete: if the remaining rows have none, the first of
// them takes the mark. The change goes through an edit and a post, so the same rules that serve a
// user's change also update the firm's address.
void TDM::tblADRMPDAfterDelete() {
  ZTable &t = tblADRMPD;
  ZTable::DisableGuard detached(t, 2, QString());
  if (t.isEmpty() || FirmHasDefaultAddress(FirmT, t, 0))
    return;
  t.first();
  EditWithRetry(t);
  try {
    PendingAddressFirm = F(t, "@IFirma").asInteger();
    F(t, "Domyslny").setBoolean(true);
    PostChecked(t);
  } catch (...) {
    // A failed post must not leave the row in edit; the error still reaches the caller.
    if (t.state() == DatasetState::Edit)
      t.cancel();
    throw;
  }
}

// Showing and setting must use the same list and bound, or a name shown would be stored as a
// different number.
QString TDM::tblADRMPDWojewodztwoGetText(const Field &field) {
  return FieldToEnumText(field, VoivodeshipNames(), 15);
}

void TDM::tblADRMPDWojewodztwoSetText(Field &field, const QString &text) {
  EnumTextToField(field, text, VoivodeshipNames(), 15);
}

// Asks the stored rows, so an unsaved change in the open address table does not count. The firm is
// the current row of the given table or, when that is closed or empty, the program's FirmNo. A
// skipId of 0 leaves no row out.
bool TDM::FirmHasDefaultAddress(Dataset &firms, ZTable &addresses, int skipId) {
  const int firm = firms.isOpen() && !firms.isEmpty() ? firms.fieldByName(QStringLiteral("@I")).asInteger()
                                                      : Vars().FirmNo;
  Query q(FolderDatabase(CommonFolder()));
  QString sql =
      QStringLiteral("SELECT A.'@I'\nFROM \"%1\" AS A\nWHERE (A.'@IFirma'=:IFirma) AND (A.'Domyslny'=:Dom)")
          .arg(addresses.tableName());
  if (skipId > 0)
    sql += QStringLiteral(" AND (A.'@I'<>:I)");
  q.setSql(sql);
  q.bind(QStringLiteral("IFirma"), firm);
  q.bind(QStringLiteral("Dom"), true);
  if (skipId > 0)
    q.bind(QStringLiteral("I"), skipId);
  q.open();
  const bool found = q.next();
  q.close();
  return found;
}

// Clears the marks by one SQL statement, which leaves the address cursor on its row. The row being
// posted is spared by its rowid, and the firm is taken from that row.
void TDM::ClearOtherDefaultAddresses(ZTable &addresses, qint64 keepRowId) {
  Database &db = *addresses.database();
  db.exec(QStringLiteral(
              "UPDATE %1 SET \"Domyslny\" = 0 WHERE \"Domyslny\" = 1 AND \"@IFirma\" = ? AND rowid <> ?")
              .arg(StoredTable(db, addresses.tableName())),
          {addresses.fieldByName(QStringLiteral("@IFirma")).value(), keepRowId});
}

} // namespace dz
