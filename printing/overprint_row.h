// One transfer row as the transfer-order printouts read it: the stored values cut to the widths the
// forms hold (never padded, except the tax year, which always shows two characters), the amount
// exact, the row's kind, whether its date falls under the social-insurance accounts of 1 April 2004
// and that account's digits. The overprint and the full print fill their forms from it alike.
#pragma once

#include "foundation/money.h"

#include <QDate>
#include <QString>

namespace dz {

class Dataset;

struct TOverprintRow {
  QString Lk;         // 2
  QString NrBanku;    // 8
  QString NrRachOdb;  // 44
  QString WP;         // 1: "P" transfer order, "W" cash payment
  QString Waluta;     // 3
  Money Kwota;        // as stored, four decimals
  QString NrRachZlec; // 52
  bool Zus = false;
  QString NazwaOdb1, NazwaOdb2;   // 54 each
  QString NazwaZlec1, NazwaZlec2; // 54 each
  QString Tytulem1, Tytulem2;     // 54 each
  QDate Data;
  QString NrRachZus;         // 2: the older social-insurance account code
  QString TypIdentUzup;      // 1
  QString TypWplaty;         // 1
  QString Zlk;               // 2
  QString NipPlatnika;       // 10
  QString IdentUzup;         // 14
  QString Deklaracja;        // 6
  QString NrDeklaracji;      // 2
  QString KontoOdb;          // 15: the payee's ledger account
  bool Tax = false;          // "Rodzaj" 1
  QString TypIdentyfikatora; // 1
  QString Rok;               // 2, "5" shown as "05", nothing as "0"
  QString NrOkresu;          // 4
  QString TypOkresu;         // 1
  bool NewZus = false;       // dated on or after 1 April 2004
  QString ZusNrb;            // 26 digits of the social-insurance account; only with NewZus
  bool Zus2010 = false;      // dated on or after 1 January 2010 (full print's newest ZUS form)
};

// The day the social-insurance payments moved to their 26-digit accounts.
inline const QDate kNewZusDate{2004, 4, 1};
// The day the social-insurance form changed again.
inline const QDate kZus2010Date{2010, 1, 1};

// The current row of a transfer table (the fields of NPrzelew.DB and the module's calculated
// "Konto odbiorcy" and "Nr rachunku bankowego ZUS").
TOverprintRow ReadRow(const Dataset &transfers);

} // namespace dz
