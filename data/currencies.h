// The currencies data module TdtmWaluty: the user's currencies (WALUTY.DB) and their exchange rates
// by date (WALPOZ.DB), both common to all firms, with their rules, the home currency that is
// created when the table opens, and the reading of the central bank's tables of average rates
// from its web server ("AdresNBP" of program.ini) through the shared downloader.
//
// Rates are read on demand: when a currency without any rate is posted while its rates are linked
// to it, the user is asked whether to fetch the current table. A downloaded table is outside input:
// it is read whole, with an XML reader, before anything changes, and imported in one transaction.
#pragma once

#include "data/data_module.h"
#include "foundation/ztable.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace dz {

class HttpDownloader;
class Settings;
class TDM;
class TDMShell;

// ---- the central bank's files

// One table of average rates as read from its file.
struct RateTableEntry {
  QString code;         // "kod_waluty" as the table writes it
  QString rateText;     // "kurs_sredni" as the table writes it
  qint64 rateUnits = 0; // the rate in 1/10000, rounded to the nearest
};
struct RateTable {
  QString number;   // "numer_tabeli"
  QString dateText; // "data_publikacji" as written (yyyy-mm-dd)
  QDate date;
  std::vector<RateTableEntry> entries;
};
// Reads a whole table; a file that is no such table raises dz::Error naming what is wrong. Each
// "kod_waluty" takes the "kurs_sredni" that follows it; the rate may have a decimal comma or dot.
RateTable ParseRateTable(const QByteArray &bytes);
// The table's name in the link of the index page ("a081z110428"); empty when no line has one.
QString FindRateTableName(const QByteArray &page);
// The names tried for the n-th working day of the year, dated d, in the order they are tried.
QStringList RateTableTrialNames(int n, const QDate &d);

// The files the downloads go to, in the work folder.
QString CurrentIndexFile(); // "tabNBP"
QString CurrentTableFile(); // "tabNBPKursy"
QString PeriodFile();       // "archNBP"

// The rate shown for a rate row: "0.0000" with a decimal comma.
QString FormatRate(double rate);

class TdtmWaluty : public DataModule {
public:
  // The module installs its home-currency search in the central data module.
  explicit TdtmWaluty(TDM &dm);
  ~TdtmWaluty() override;

  ZTable tblWaluty;    // WALUTY.DB "WALUTY", in BIN
  ZTable tblWalutyPoz; // WALPOZ.DB "KURSY WALUT", in BIN, index "IWaluta_Data"

  // The link of the rates to the current currency row ("srcWaluty"); set only while importing.
  void LinkRates();
  void UnlinkRates();
  bool RatesLinked() const;

  // Rates were posted or deleted since the currency row went into edit or insert.
  bool RatesChanged = false;

  // An older firm database holding both tables, while BIN holds neither, gives them to BIN.
  void MoveTablesToBin();
  // "@I" of the row with the code, -1 when none. Opens WALUTY.DB when needed.
  int CurrencyIdByCode(int code);
  // "@I" of the first rate row in index order when the home currency exists and there are rates.
  int HomeCurrencyRateId();
  // Sets HomeCurrencyId and HomeCurrencyRateRowId of the program-wide variables.
  void ReadHomeCurrency();

  bool DownloadCurrentRates(bool silent);
  bool ImportRateTable(const QString &fileName, bool silent = false);
  int DownloadRatesForPeriod(bool silent, const QDate &end, const QDate &start);
  int DownloadRatesForLastWorkingDay(bool silent);

  // The downloader; the shared one unless a test gives its own.
  std::function<HttpDownloader &()> Downloader;

private:
  void CurrencyAfterOpen();
  void CurrencyBeforePost();
  void CurrencyBeforeCancel();
  void CurrencyAfterPost();
  void CurrencyCalcFields();
  void RateBeforeChange(bool inserting);
  void RateNewRecord();
  void RateBeforePost();
  void RateCalcFields();
  void DeleteRatesOf(int currencyId);
  int CurrencyCodeOfRate();
  QString NbpAddress(bool silent, bool &ok);

  TDM &dm_;
  Settings &settings_;
  TDMShell &shell_;
  bool importing_ = false;
  bool inAfterPost_ = false;
};

} // namespace dz
