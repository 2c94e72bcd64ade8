// The dictionaries shipped with the program (bank sort codes, tax offices, postal codes,
// countries, and the voivodeships, counties, communes and places of address entry): read from the
// CSV files of the seed set into rows whose fields are those of BANK.DB, URZSKARB.DB, KOD.DB,
// KRAJ.DB, WOJ.DB, POW.DB, GMN.DB and MSC.DB. The communes and places come from the postal-code
// file, the counties from the official list of territorial units; the sixteen voivodeships are the
// program's own list and need no file.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace dz {

// One row as plain data: field name -> value (texts and integers).
using RowData = QVariantMap;

enum class Dictionary { Banks, TaxOffices, PostCodes, Countries, Voivodeships, Communes, Places, Counties };

// "banki_numery_rozliczeniowe.csv" …; the communes and places read "kody_pocztowe.csv", the
// counties "powiaty_terc.csv"; empty for the voivodeships.
QString DictionaryCsvName(Dictionary d);
// "PreBank.db", "PreUS.db", "PreKOD.db", "PreKRAJ.db", "PreWOJ.db", "PreGMN.db", "PreMSC.db",
// "PrePOW.db": the
// name whose ".ini" beside it in PREFILES holds the dictionary's version.
QString DictionaryTableName(Dictionary d);
// "BANK.DB", "URZSKARB.DB", "KOD.DB", "KRAJ.DB", "WOJ.DB", "GMN.DB", "MSC.DB", "POW.DB".
QString DictionaryTargetTable(Dictionary d);

// Reads a UTF-8 CSV file (comma-separated, RFC 4180 quoting, header row first). A missing or
// unreadable file and a broken quote raise dz::Error with a Polish text naming the file.
std::vector<QStringList> ReadCsvFile(const QString &path);

// The rows of a dictionary, numbered from 1 in "@I" in file order. Raises dz::Error when the
// file lacks a column the dictionary needs. The voivodeships read no file:
// - WOJ.DB: "IWOJ" 2 × (index + 1) and "NWOJ" for each name of the list, 2 "dolnośląskie" to 32;
// - GMN.DB: one row per commune code ("teryt_gmina", six digits WWPPGG) with its name; "IGMN" the
//   code, "IPOW" its district's four digits WWPP (whose first two are the voivodeship's "IWOJ");
// - MSC.DB: one row per place and commune code; rows without a commune code are left out;
// - POW.DB: one row per county code ("kod_powiatu", four digits WWPP): "IPOW" the code, "IWOJ"
//   its first two digits, "NPOW" the name, "ZIGR" "G" for a city with county rights (its
//   "nazwa_dod" names "na prawach powiatu") and "Z" for a land county.
std::vector<RowData> LoadDictionary(Dictionary d, const QString &csvPath);

// The version of the voivodeships' list built into the program.
inline constexpr int kVoivodeshipsVersion = 1;

// The voivodeship of a name as the dictionaries write it ("zachodniopomorskie" and
// "zachodnio-pomorskie" alike): its index 0 … 15, -1 for an unknown name.
int VoivodeshipIndex(const QString &name);

} // namespace dz
