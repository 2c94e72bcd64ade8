// The dictionaries shipped with the program (bank sort codes, tax offices, postal codes,
// countries): read from the CSV files of the seed set into rows of the dictionary tables
// PreBank, PreUS, PreKOD and PreKRAJ, whose fields are those of BANK.DB, URZSKARB.DB, KOD.DB
// and KRAJ.DB.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace dz {

// One row as plain data: field name -> value (texts and integers).
using RowData = QVariantMap;

enum class Dictionary { Banks, TaxOffices, PostCodes, Countries };

QString DictionaryCsvName(Dictionary d);     // "banki_numery_rozliczeniowe.csv" …
QString DictionaryTableName(Dictionary d);   // "PreBank.db", "PreUS.db", "PreKOD.db", "PreKRAJ.db"
QString DictionaryTargetTable(Dictionary d); // "BANK.DB", "URZSKARB.DB", "KOD.DB", "KRAJ.DB"

// Reads a UTF-8 CSV file (comma-separated, RFC 4180 quoting, header row first). A missing or
// unreadable file and a broken quote raise dz::Error with a Polish text naming the file.
std::vector<QStringList> ReadCsvFile(const QString &path);

// The rows of a dictionary, numbered from 1 in "@I" in file order. Raises dz::Error when the
// file lacks a column the dictionary needs.
std::vector<RowData> LoadDictionary(Dictionary d, const QString &csvPath);

// The voivodeship of a name as the dictionaries write it ("zachodniopomorskie" and
// "zachodnio-pomorskie" alike): its index 0 … 15, -1 for an unknown name.
int VoivodeshipIndex(const QString &name);

} // namespace dz
