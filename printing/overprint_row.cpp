#include "printing/overprint_row.h"

#include "foundation/polish_text.h"
#include "platform/db_dataset.h"

namespace dz {

namespace {

QString Text(const Dataset &t, const char *name, int width) {
  const Field *f = t.findField(QString::fromUtf8(name));
  return f ? f->asString().left(width) : QString();
}

} // namespace

TOverprintRow ReadRow(const Dataset &t) {
  TOverprintRow r;
  r.Lk = Text(t, "Lk", 2);
  r.NrBanku = Text(t, "Nr banku", 8);
  r.NrRachOdb = Text(t, "Nr rachunku odbiorcy", 44);
  r.WP = Text(t, "WP", 1);
  r.Waluta = Text(t, "Waluta", 3);
  if (const Field *f = t.findField(QStringLiteral("Kwota")); f && !f->isNull())
    r.Kwota = Money::FromUnits(f->asMoneyUnits());
  r.NrRachZlec = Text(t, "Nr rachunku zleceniodawcy", 52);
  if (const Field *f = t.findField(QStringLiteral("Zus")))
    r.Zus = f->asBoolean();
  r.NazwaOdb1 = Text(t, "Nazwa odbiorcy 1", 54);
  r.NazwaOdb2 = Text(t, "Nazwa odbiorcy 2", 54);
  r.NazwaZlec1 = Text(t, "Nazwa zleceniodawcy 1", 54);
  r.NazwaZlec2 = Text(t, "Nazwa zleceniodawcy 2", 54);
  r.Tytulem1 = Text(t, "Tytułem 1", 54);
  r.Tytulem2 = Text(t, "Tytułem 2", 54);
  if (const Field *f = t.findField(QStringLiteral("Data")))
    r.Data = f->asDate();
  r.NrRachZus = Text(t, "Nr rachunku ZUS", 2);
  r.TypIdentUzup = Text(t, "Typ ident.uzupełn.", 1);
  r.TypWplaty = Text(t, "Typ wpłaty", 1);
  r.Zlk = Text(t, "ZLk", 2);
  r.NipPlatnika = Text(t, "NIP płatnika", 10);
  r.IdentUzup = Text(t, "Identyfikator uzupełn.", 14);
  r.Deklaracja = Text(t, "Deklaracja", 6);
  r.NrDeklaracji = Text(t, "Numer deklaracji", 2);
  r.KontoOdb = Text(t, "Konto odbiorcy", 15);
  if (const Field *f = t.findField(QStringLiteral("Rodzaj")))
    r.Tax = !f->isNull() && f->asInteger() == 1;
  r.TypIdentyfikatora = Text(t, "Typ identyfikatora", 1);
  r.Rok = Text(t, "Rok", 2);
  if (r.Rok.size() < 2)
    r.Rok.prepend(QLatin1Char('0'));
  r.NrOkresu = Text(t, "Nr okresu", 4);
  r.TypOkresu = Text(t, "Typ okresu", 1);
  r.NewZus = r.Data.isValid() && r.Data >= kNewZusDate;
  r.Zus2010 = r.Data.isValid() && r.Data >= kZus2010Date;
  if (r.NewZus)
    r.ZusNrb = DigitsOnly(Text(t, "Nr rachunku bankowego ZUS", 64)).left(26);
  return r;
}

} // namespace dz
