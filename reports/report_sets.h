// The built-in report sets: the ready-made reports of the transfer register (set 8) and of the
// contractors' register (set 6), as templates held in memory. The engine installs a set into the
// definitions table the first time the reports of its list are opened and offers the templates for
// every new report of that list.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace dz {

// One report definition held in memory, with the values of the definition's fields.
struct TZestawienie {
  QString Nazwa, Naglowek, Stopka;
  bool DaneFirmy = false;
  std::array<QString, 9> Wiersz;
  std::array<QString, 3> ZPodzialemNa;
  QString Grupowanie;
  std::array<QString, 3> Uporzadkowanie;
  QString SQL, SelekcjaSQL, AktywneKolumny, Warunek1;
  std::array<bool, 6> Desc{};
  bool Ramka = false;
  QString OrientacjaPapieru;
  std::array<bool, 3> GFSummary{};
  bool TotalSummary = false, ForceNewPage = false;
  QString DefinicjeKolumn, Czcionka;
  int Rozmiar = 0;
  bool ReadOnly = false;
};

// The RTF start every built-in header shares.
QString ReportHeaderPrefix();
// The templates of a set in their order; empty for a number without a set.
std::vector<TZestawienie> ReportSetTemplates(int setNumber);
// The set a list's owner name installs: 6 "KONTRAH.DB", 8 "NPRZELEW.DB" (Polish upper case), else 0.
int ReportSetOfOwner(const QString &ownerName);

} // namespace dz
