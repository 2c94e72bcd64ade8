/*
 * Builds ready-made report definitions in memory and maps a list's owner name to the number of its
 * set. ReportSetOfOwner gives 6, 8 or 0, and ReportSetTemplates turns that number into a fresh
 * vector of filled TZestawienie values. A template starts from CommonStart, directly or through
 * TransferTemplate, and then gets its own columns, groupings and header. Nothing is shared between
 * calls, so a caller may change what it receives.
 */
#include "reports/report_sets.h"

#include "foundation/polish_text.h"

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Every template starts empty and then gets the common start before its own values.
TZestawienie CommonStart() {
  TZestawienie t;
  t.Grupowanie = QStringLiteral("S");
  t.GFSummary = {true, true, true};
  t.OrientacjaPapieru = QStringLiteral("pionowa");
  t.TotalSummary = true;
  t.ForceNewPage = false;
  return t;
}

TZestawienie TransferTemplate(const char *name, const char *headerTail) {
  TZestawienie t = CommonStart();
  t.Nazwa = U(name);
  // The prefix opens an RTF group that it doesn't close. The final unescaped brace of headerTail
  // closes it, while the escaped braces around OKRES and FILTR are literal text that stays in the
  // header as placeholders.
  t.Naglowek = ReportHeaderPrefix() + U(headerTail);
  t.Ramka = true;
  t.TotalSummary = true;
  t.Czcionka = QStringLiteral("Arial");
  t.Rozmiar = 7;
  return t;
}

} // namespace

QString ReportHeaderPrefix() {
  return QStringLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238{\\*\\fname "
                        "Arial;}Arial CE;}}{\\colortbl ;\\red0\\green0\\blue0;}\\viewkind4\\uc1\\pard\\cf1"
                        "\\lang1045\\f0\\fs20 \\par ");
}

std::vector<TZestawienie> ReportSetTemplates(int setNumber) {
  std::vector<TZestawienie> out;
  if (setNumber == 8) {
    TZestawienie t0 = TransferTemplate(
        "Odbiorcy sumarycznie", "SUMARYCZNIE PRZELEWY DLA ODBIORCÓW za \\b\\{OKRES\\}\\par\\{FILTR\\} }");
    t0.Wiersz[0] = QStringLiteral("Nazwa odbiorcy");
    // Suma_Kwota is the name of an aggregated column. Its prefix belongs to the "S" that
    // CommonStart puts in Grupowanie, as ReportAggregateOf pairs them, so the two must change
    // together.
    t0.AktywneKolumny = QStringLiteral("\"Nazwa odbiorcy\",\"Suma_Kwota\"");
    out.push_back(t0);

    TZestawienie t1 =
        TransferTemplate("Przelewy z podziałem na odbiorców",
                         "PRZELEWY Z PODZIAŁEM NA ODBIORCÓW za \\b\\{OKRES\\}\\par\\{FILTR\\} }");
    t1.ZPodzialemNa[0] = QStringLiteral("Nazwa odbiorcy");
    t1.AktywneKolumny = U("\"Nazwa odbiorcy\",\"Data\",\"WP\",\"Kwota\",\"Tytułem\"");
    out.push_back(t1);

    TZestawienie t2 =
        TransferTemplate("Przelewy z podziałem na zleceniodawców",
                         "PRZELEWY Z PODZIAŁEM NA ZLECENIODAWCÓW za \\b\\{OKRES\\}\\par\\{FILTR\\} }");
    t2.ZPodzialemNa[0] = QStringLiteral("Nazwa zleceniod.1");
    t2.ZPodzialemNa[1] = QStringLiteral("Nr rach.zleceniod.");
    t2.AktywneKolumny = U("\"Nazwa zleceniod.1\",\"Nr rach.zleceniod.\",\"Data\",\"WP\",\"Nazwa "
                          "odbiorcy\",\"Kwota\",\"Tytułem\"");
    out.push_back(t2);

    TZestawienie t3 =
        TransferTemplate("Zleceniodawcy sumarycznie",
                         "SUMARYCZNIE PRZELEWY OD ZLECENIODAWCÓW za \\b\\{OKRES\\}\\par\\{FILTR\\} }");
    t3.Wiersz[0] = QStringLiteral("Nazwa zleceniod.1");
    t3.Wiersz[1] = QStringLiteral("Nr rach.zleceniod.");
    t3.ZPodzialemNa[0] = QStringLiteral("Nazwa zleceniod.1");
    t3.AktywneKolumny = QStringLiteral("\"Nazwa zleceniod.1\",\"Nr rach.zleceniod.\",\"Suma_Kwota\"");
    out.push_back(t3);
  } else if (setNumber == 6) {
    // The contractor table labels its short name "Skrót": the template names that column, so the
    // installed report has it.
    TZestawienie t = CommonStart();
    t.Nazwa = U("Lista kontrahentów");
    t.Naglowek = ReportHeaderPrefix() + U("LISTA KONTRAHENTÓW\\par\\{FILTR\\} }");
    t.Uporzadkowanie[0] = U("Skrót");
    t.AktywneKolumny = U("\"Skrót\",\"Dane\",\"Nip\",\"Tel1\",\"Uwagi\"");
    // Overrides the true from CommonStart, as the columns of this list hold no amount.
    t.TotalSummary = false;
    t.Ramka = true;
    t.Czcionka = QStringLiteral("Arial");
    t.Rozmiar = 7;
    out.push_back(t);
  }
  return out;
}

int ReportSetOfOwner(const QString &ownerName) {
  // The whole name must match, extension included: "Kontrah.db" gives 6, but "Kontrah" alone gives
  // 0, for which ReportSetTemplates returns an empty vector.
  const QString name = UpperCasePL(ownerName);
  if (name == QLatin1String("KONTRAH.DB"))
    return 6;
  if (name == QLatin1String("NPRZELEW.DB"))
    return 8;
  return 0;
}

} // namespace dz
