/*
 * Copies the current record of a transfer table into a plain row that the printouts can use
 * without going back to the table. Text fields pass through one helper that cuts them, while the
 * date settles which social-insurance flags hold and whether that account is read at all.
 */
#include "printing/overprint_row.h"

#include "data/transfer_fields.h"
#include "foundation/polish_text.h"
#include "platform/db_dataset.h"

namespace dz {

namespace {

// A column the table lacks yields an empty text; a value shorter than the width stays as it is.
QString Text(const Dataset &t, const QString &name, int width) {
  const Field *f = t.findField(name);
  return f ? f->asString().left(width) : QString();
}

} // namespace

TOverprintRow ReadRow(const Dataset &t) {
  TOverprintRow r;
  r.Lk = Text(t, tf::Lk, 2);
  r.NrBanku = Text(t, tf::BankNo, 8);
  r.NrRachOdb = Text(t, tf::PayeeAccount, 44);
  r.WP = Text(t, tf::WP, 1);
  r.Waluta = Text(t, tf::Currency, 3);
  // A null or absent amount leaves Kwota at its default.
  if (const Field *f = t.findField(tf::Amount); f && !f->isNull())
    r.Kwota = Money::FromUnits(f->asMoneyUnits());
  r.NrRachZlec = Text(t, tf::PayerAccount, 52);
  if (const Field *f = t.findField(tf::Zus))
    r.Zus = f->asBoolean();
  r.NazwaOdb1 = Text(t, tf::PayeeName1, 54);
  r.NazwaOdb2 = Text(t, tf::PayeeName2, 54);
  r.NazwaZlec1 = Text(t, tf::PayerName1, 54);
  r.NazwaZlec2 = Text(t, tf::PayerName2, 54);
  r.Tytulem1 = Text(t, tf::Title1, 54);
  r.Tytulem2 = Text(t, tf::Title2, 54);
  if (const Field *f = t.findField(tf::Date))
    r.Data = f->asDate();
  r.NrRachZus = Text(t, tf::ZusCode, 2);
  r.TypIdentUzup = Text(t, tf::SupplementaryIdType, 1);
  r.TypWplaty = Text(t, tf::PaymentType, 1);
  r.Zlk = Text(t, tf::ZLk, 2);
  r.NipPlatnika = Text(t, tf::PayerNip, 10);
  r.IdentUzup = Text(t, tf::SupplementaryId, 14);
  r.Deklaracja = Text(t, tf::Declaration, 6);
  r.NrDeklaracji = Text(t, tf::DeclarationNo, 2);
  r.KontoOdb = Text(t, tf::PayeeAccountShort, 15);
  if (const Field *f = t.findField(tf::Kind))
    r.Tax = !f->isNull() && f->asInteger() == KindTax;
  r.TypIdentyfikatora = Text(t, tf::IdType, 1);
  r.Rok = Text(t, tf::Year, 2);
  if (r.Rok.size() < 2)
    r.Rok.prepend(QLatin1Char('0'));
  r.NrOkresu = Text(t, tf::PeriodNo, 4);
  r.TypOkresu = Text(t, tf::PeriodType, 1);
  // A row without a valid date gets neither flag; as the second limit lies after the first,
  // Zus2010 implies NewZus.
  r.NewZus = r.Data.isValid() && r.Data >= kNewZusDate;
  r.Zus2010 = r.Data.isValid() && r.Data >= kZus2010Date;
  // Separators are dropped before the cut, so they use up none of the 26 places: 26 digits written
  // with 6 blanks take 32 characters and still come out whole.
  if (r.NewZus)
    r.ZusNrb = DigitsOnly(Text(t, tf::ZusAccount, 64)).left(26);
  return r;
}

} // namespace dz
