/*
 * Turns dictionary CSV text into rows ready for the register tables. LoadDictionary is the entry:
 * it has ReadCsvFile split the file into rows of cells, then hands them to the builder of the
 * dictionary asked for. A builder finds its columns by name in the header row, reads the cells
 * below it, and shortens, checks or de-duplicates them on the way into rows. The voivodeships skip
 * the file and come from a fixed list, whose order also yields the codes stored with postal codes.
 */
#include "data/dictionaries.h"

#include "platform/error.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The position gives the stored code, 2 × (index + 1), so a reordered or inserted name would
// change the meaning of codes already in the tables. The loops over this list run to a literal 16,
// so its length and those bounds must change together.
const char *const kVoivodeships[] = {
    "dolnośląskie",   "kujawsko-pomorskie",  "lubelskie",     "lubuskie",
    "łódzkie",        "małopolskie",         "mazowieckie",   "opolskie",
    "podkarpackie",   "podlaskie",           "pomorskie",     "śląskie",
    "świętokrzyskie", "warmińsko-mazurskie", "wielkopolskie", "zachodnio-pomorskie"};

QString FileText(const QString &path) {
  return QStringLiteral("\"%1\"").arg(path);
}

// Column positions of a header row; a missing column is a broken dictionary file.
class Columns {
public:
  // Header names are trimmed and lower-cased here, so the names the builders ask for must be
  // written in lower case. If a header repeats a name, the later column wins.
  Columns(const QStringList &header, const QString &path) : path_(path) {
    for (int i = 0; i < header.size(); ++i)
      pos_.insert(header[i].trimmed().toLower(), i);
  }
  // The builders look up their columns before the first data row, so a file with a wrong header
  // fails before it has produced anything.
  int operator()(const char *name) const {
    auto it = pos_.constFind(QString::fromLatin1(name));
    if (it == pos_.constEnd())
      throw Error(QStringLiteral("W pliku słownika %1 brak kolumny \"%2\"").arg(FileText(path_), U(name)));
    return *it;
  }

private:
  QString path_;
  QHash<QString, int> pos_;
};

// A row may have fewer cells than the header; a column beyond its end reads as empty text instead
// of indexing out of range.
QString Cell(const QStringList &row, int column) {
  return column < row.size() ? row[column].trimmed() : QString();
}

QString Squeeze(QString s) {
  return s.simplified();
}

// Shorter forms of the words that make bank names too long for the register's 40 characters.
QString ShortenBankName(QString s) {
  // The replacements run in this order, and a longer phrase must stand before the word it starts
  // with: with "Oddział" first, "Oddział Okręgowy" would end as "O. Okręgowy" and not as "O.O.".
  static const struct {
    const char *from;
    const char *to;
  } words[] = {{"Powszechna Kasa Oszczędności Bank Polski", "PKO BP"},
               {"Spółka Akcyjna", "S.A."},
               {"Bank Spółdzielczy", "BS"},
               {"Oddział Okręgowy", "O.O."},
               {"Oddział", "O."},
               {"z siedzibą w", "w"}};
  // Runs of spaces go first, or a phrase typed with two spaces between its words would not match.
  // "Bank Spółdzielczy  z siedzibą w Łodzi" becomes "BS w Łodzi".
  s = Squeeze(s);
  for (const auto &w : words)
    s.replace(U(w.from), U(w.to), Qt::CaseInsensitive);
  return s;
}

// Cut to a field's width at a word boundary where one is near, so names do not end mid-word.
QString FitTo(const QString &s, int width) {
  if (s.size() <= width)
    return s;
  // The search starts at index width itself, so a word that ends exactly at the limit is kept
  // whole.
  int cut = s.lastIndexOf(QLatin1Char(' '), width);
  // Covers both no space at all (-1) and one too far to the left. With width 40, a last space at
  // 37 cuts there, but one at 12 would lose too much text and the name is cut hard at 40.
  if (cut < width / 2)
    cut = width;
  return s.left(cut).trimmed();
}

// Relies on rows holding at least the header, which ReadCsvFile ensures. Repeated bank numbers are
// passed on as they come; MergeBanks drops them later.
std::vector<RowData> Banks(const std::vector<QStringList> &rows, const QString &path) {
  Columns c(rows.front(), path);
  const int code = c("numer_rozliczeniowy"), bank = c("nazwa_banku"), unit = c("nazwa_jednostki");
  std::vector<RowData> out;
  for (size_t i = 1; i < rows.size(); ++i) {
    const QStringList &r = rows[i];
    QString name = ShortenBankName(Cell(r, bank));
    QString branch = ShortenBankName(Cell(r, unit));
    if (!branch.isEmpty())
      name += QLatin1Char(' ') + branch;
    RowData row;
    row.insert(QStringLiteral("@I"), static_cast<int>(out.size() + 1));
    row.insert(QStringLiteral("Nazwa"), FitTo(name, 40));
    row.insert(QStringLiteral("Nr banku"), Cell(r, code));
    out.push_back(row);
  }
  return out;
}

std::vector<RowData> TaxOffices(const std::vector<QStringList> &rows, const QString &path) {
  Columns c(rows.front(), path);
  const int code = c("kod"), name = c("nazwa_zwykla");
  std::vector<RowData> out;
  for (size_t i = 1; i < rows.size(); ++i) {
    const QStringList &r = rows[i];
    QString full = Squeeze(Cell(r, name));
    // A name of up to 40 characters stays in full. For a longer one replace() edits `full` itself,
    // which is why "Nazwa 1" below starts again from the cell.
    QString shortName = full.size() <= 40 ? full : full.replace(U("Urząd Skarbowy"), QStringLiteral("US"));
    RowData row;
    row.insert(QStringLiteral("@I"), static_cast<int>(out.size() + 1));
    row.insert(QStringLiteral("Kod"), Cell(r, code));
    row.insert(QStringLiteral("Nazwa"), FitTo(shortName, 40));
    row.insert(QStringLiteral("Nazwa 1"), FitTo(Squeeze(Cell(r, name)), 54));
    // A new office pays by default to its VAT account, as a new row of the register does.
    row.insert(U("Domyślny"), 1);
    out.push_back(row);
  }
  return out;
}

std::vector<RowData> PostCodes(const std::vector<QStringList> &rows, const QString &path) {
  Columns c(rows.front(), path);
  const int code = c("kod"), place = c("miejscowosc"), voiv = c("wojewodztwo");
  std::vector<RowData> out;
  QSet<QString> seen;
  for (size_t i = 1; i < rows.size(); ++i) {
    const QStringList &r = rows[i];
    // An unknown voivodeship gives -1 and ends as a null "IWOJ", while the row is kept.
    // "mazowieckie" has index 6 and is stored as 14.
    const int v = VoivodeshipIndex(Cell(r, voiv));
    // The key holds the index and not the text, so both spellings of a voivodeship count as one.
    // It also holds the place before it is cut to 50 characters, so long names that differ only at
    // the end stay two rows.
    const QString key =
        Cell(r, code) + QLatin1Char('\t') + Cell(r, place) + QLatin1Char('\t') + QString::number(v);
    // The source keeps a code and place twice when they lie in two communes; the table has no commune.
    if (seen.contains(key))
      continue;
    seen.insert(key);
    RowData row;
    // Numbered by the rows kept and not by i, so skipped duplicates leave no gaps.
    row.insert(QStringLiteral("@I"), static_cast<int>(out.size() + 1));
    row.insert(QStringLiteral("Kod"), Cell(r, code));
    row.insert(QStringLiteral("Miasto"), FitTo(Cell(r, place), 50));
    // Stored as the statistical code: 2 × (index + 1).
    row.insert(QStringLiteral("IWOJ"), v >= 0 ? QVariant(2 * (v + 1)) : QVariant());
    out.push_back(row);
  }
  return out;
}

std::vector<RowData> Countries(const std::vector<QStringList> &rows, const QString &path) {
  Columns c(rows.front(), path);
  const int code = c("kod_alpha2"), name = c("nazwa_pl"), isoName = c("nazwa_pl_iso");
  std::vector<RowData> out;
  for (size_t i = 1; i < rows.size(); ++i) {
    const QStringList &r = rows[i];
    QString n = Cell(r, name);
    // The ISO name steps in only where the usual one is too long and the ISO one is present and
    // shorter. It may still exceed 40 characters, so FitTo is applied to either.
    if (n.size() > 40 && !Cell(r, isoName).isEmpty() && Cell(r, isoName).size() < n.size())
      n = Cell(r, isoName);
    RowData row;
    row.insert(QStringLiteral("@I"), static_cast<int>(out.size() + 1));
    row.insert(QStringLiteral("Nazwa"), FitTo(n, 40));
    row.insert(QStringLiteral("Kod"), Cell(r, code));
    out.push_back(row);
  }
  return out;
}

std::vector<RowData> Voivodeships() {
  std::vector<RowData> out;
  for (int i = 0; i < 16; ++i) {
    RowData row;
    row.insert(QStringLiteral("IWOJ"), 2 * (i + 1));
    row.insert(QStringLiteral("NWOJ"), U(kVoivodeships[i]));
    out.push_back(row);
  }
  return out;
}

// A commune code of six digits (WWPPGG), or 0 for anything else.
int CommuneCode(const QString &text) {
  static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
  return sixDigits.match(text).hasMatch() ? text.toInt() : 0;
}

std::vector<RowData> Communes(const std::vector<QStringList> &rows, const QString &path) {
  Columns c(rows.front(), path);
  const int code = c("teryt_gmina"), name = c("gmina");
  std::vector<RowData> out;
  QSet<int> seen;
  for (size_t i = 1; i < rows.size(); ++i) {
    const QStringList &r = rows[i];
    const int igmn = CommuneCode(Cell(r, code));
    // The file has a row per postal code, so a commune comes up many times; the first row with its
    // code supplies the name.
    if (igmn == 0 || seen.contains(igmn))
      continue;
    seen.insert(igmn);
    RowData row;
    row.insert(QStringLiteral("IGMN"), igmn);
    row.insert(QStringLiteral("IPOW"), igmn / 100);
    row.insert(QStringLiteral("NGMN"), FitTo(Squeeze(Cell(r, name)), 30));
    out.push_back(row);
  }
  return out;
}

std::vector<RowData> Places(const std::vector<QStringList> &rows, const QString &path) {
  Columns c(rows.front(), path);
  const int code = c("teryt_gmina"), place = c("miejscowosc");
  std::vector<RowData> out;
  QSet<QString> seen;
  for (size_t i = 1; i < rows.size(); ++i) {
    const QStringList &r = rows[i];
    const int igmn = CommuneCode(Cell(r, code));
    const QString name = Squeeze(Cell(r, place));
    // A place without its commune cannot be told from another place of that name.
    if (igmn == 0 || name.isEmpty())
      continue;
    // The name goes into the key uncut, so two places of one commune whose names agree in the
    // first 30 characters both stay.
    const QString key = QString::number(igmn) + QLatin1Char('\t') + name;
    if (seen.contains(key))
      continue;
    seen.insert(key);
    RowData row;
    row.insert(QStringLiteral("@I"), static_cast<int>(out.size() + 1));
    row.insert(QStringLiteral("IGMN"), igmn);
    row.insert(QStringLiteral("NMSC"), FitTo(name, 30));
    out.push_back(row);
  }
  return out;
}

std::vector<RowData> Counties(const std::vector<QStringList> &rows, const QString &path) {
  Columns c(rows.front(), path);
  const int code = c("kod_powiatu"), name = c("nazwa"), kind = c("nazwa_dod");
  static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
  std::vector<RowData> out;
  QSet<int> seen;
  for (size_t i = 1; i < rows.size(); ++i) {
    const QStringList &r = rows[i];
    // Rows whose code is not exactly four digits are not counties and are passed over without an
    // error.
    if (!fourDigits.match(Cell(r, code)).hasMatch())
      continue;
    const int ipow = Cell(r, code).toInt();
    if (seen.contains(ipow))
      continue;
    seen.insert(ipow);
    RowData row;
    row.insert(QStringLiteral("IPOW"), ipow);
    row.insert(QStringLiteral("IWOJ"), ipow / 100);
    row.insert(QStringLiteral("NPOW"), FitTo(Squeeze(Cell(r, name)), 30));
    // The match is case-sensitive, and whatever lacks the phrase, an empty cell included, becomes
    // "Z".
    row.insert(QStringLiteral("ZIGR"), Cell(r, kind).contains(QStringLiteral("na prawach powiatu"))
                                           ? QStringLiteral("G")
                                           : QStringLiteral("Z"));
    out.push_back(row);
  }
  return out;
}

} // namespace

// The empty name for the voivodeships is not opened by LoadDictionary, which returns their list
// before it reads a file.
QString DictionaryCsvName(Dictionary d) {
  switch (d) {
  case Dictionary::Banks:
    return QStringLiteral("banki_numery_rozliczeniowe.csv");
  case Dictionary::TaxOffices:
    return QStringLiteral("urzedy_skarbowe_kody.csv");
  case Dictionary::PostCodes:
  case Dictionary::Communes:
  case Dictionary::Places:
    return QStringLiteral("kody_pocztowe.csv");
  case Dictionary::Countries:
    return QStringLiteral("kraje_iso3166.csv");
  case Dictionary::Counties:
    return QStringLiteral("powiaty_terc.csv");
  case Dictionary::Voivodeships:
    break;
  }
  return {};
}

QString DictionaryTableName(Dictionary d) {
  switch (d) {
  case Dictionary::Banks:
    return QStringLiteral("PreBank.db");
  case Dictionary::TaxOffices:
    return QStringLiteral("PreUS.db");
  case Dictionary::PostCodes:
    return QStringLiteral("PreKOD.db");
  case Dictionary::Countries:
    return QStringLiteral("PreKRAJ.db");
  case Dictionary::Voivodeships:
    return QStringLiteral("PreWOJ.db");
  case Dictionary::Communes:
    return QStringLiteral("PreGMN.db");
  case Dictionary::Places:
    return QStringLiteral("PreMSC.db");
  case Dictionary::Counties:
    return QStringLiteral("PrePOW.db");
  }
  return {};
}

QString DictionaryTargetTable(Dictionary d) {
  switch (d) {
  case Dictionary::Banks:
    return QStringLiteral("BANK.DB");
  case Dictionary::TaxOffices:
    return QStringLiteral("URZSKARB.DB");
  case Dictionary::PostCodes:
    return QStringLiteral("KOD.DB");
  case Dictionary::Countries:
    return QStringLiteral("KRAJ.DB");
  case Dictionary::Voivodeships:
    return QStringLiteral("WOJ.DB");
  case Dictionary::Communes:
    return QStringLiteral("GMN.DB");
  case Dictionary::Places:
    return QStringLiteral("MSC.DB");
  case Dictionary::Counties:
    return QStringLiteral("POW.DB");
  }
  return {};
}

// Reads character by character with two flags: `quoted` while inside quotes, and `fieldStarted`
// once the field has had a character or an opening quote. The second flag tells an opening quote
// from one in the middle of plain text, which is kept as a character.
std::vector<QStringList> ReadCsvFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku słownika %1").arg(FileText(path)), f.errorString());
  const QString text = QString::fromUtf8(f.readAll());
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false, fieldStarted = false;
  // `line` counts line ends, including those inside quotes, while `rowLine` stays at the line
  // where the current row began.
  int line = 1, rowLine = 1;
  auto endField = [&] {
    row << field;
    field.clear();
    fieldStarted = false;
  };
  // The pending field is closed first, so a row has at least one cell, and a blank line shows up
  // as a single empty one.
  auto endRow = [&] {
    endField();
    // A blank line carries no row.
    if (!(row.size() == 1 && row[0].isEmpty()))
      rows.push_back(row);
    row.clear();
  };
  for (int i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (quoted) {
      if (ch == QLatin1Char('"')) {
        // A doubled quote stands for one quote character: "a ""b"" c" in quotes reads as a "b" c.
        // The second one is skipped so that it does not close the field.
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
          field += QLatin1Char('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // A line end inside quotes belongs to the field's text and does not end the row.
        if (ch == QLatin1Char('\n'))
          ++line;
        field += ch;
      }
      continue;
    }
    if (ch == QLatin1Char('"') && !fieldStarted) {
      quoted = true;
      fieldStarted = true;
    } else if (ch == QLatin1Char(',')) {
      endField();
    } else if (ch == QLatin1Char('\n')) {
      endRow();
      rowLine = ++line;
    } else if (ch == QLatin1Char('\r')) {
      // CR LF line ends read like LF ones.
    } else {
      field += ch;
      fieldStarted = true;
    }
  }
  // An unclosed quote swallows the rest of the file, so `line` is at the end by now; the row's
  // first line is the useful one to report.
  if (quoted)
    throw Error(
        QStringLiteral("Błędny format pliku słownika %1 (wiersz %2)").arg(FileText(path)).arg(rowLine),
        QStringLiteral("Niezamknięty cudzysłów"));
  // Takes in a last row without a line end. After "a," the row already has a cell, so the empty
  // second one is added too; after a final line end both tests fail and no extra row appears.
  if (fieldStarted || !row.isEmpty())
    endRow();
  // The builders read rows.front() without a check, so an empty file has to end here.
  if (rows.empty())
    throw Error(QStringLiteral("Plik słownika %1 jest pusty").arg(FileText(path)));
  return rows;
}

std::vector<RowData> LoadDictionary(Dictionary d, const QString &csvPath) {
  // Comes before any file access, so csvPath may be empty for this dictionary. For the others, a
  // file with only a header gives an empty result and no error.
  if (d == Dictionary::Voivodeships)
    return Voivodeships();
  const std::vector<QStringList> rows = ReadCsvFile(csvPath);
  switch (d) {
  case Dictionary::Banks:
    return Banks(rows, csvPath);
  case Dictionary::TaxOffices:
    return TaxOffices(rows, csvPath);
  case Dictionary::PostCodes:
    return PostCodes(rows, csvPath);
  case Dictionary::Countries:
    return Countries(rows, csvPath);
  case Dictionary::Communes:
    return Communes(rows, csvPath);
  case Dictionary::Places:
    return Places(rows, csvPath);
  case Dictionary::Counties:
    return Counties(rows, csvPath);
  case Dictionary::Voivodeships:
    break;
  }
  return {};
}

// Hyphens are taken out on both sides before comparing, so "zachodniopomorskie" finds index 15.
// Letter case and outer spaces do not matter, but Polish letters must be right; an empty name
// gives -1.
int VoivodeshipIndex(const QString &name) {
  QString n = name.trimmed().toLower();
  n.remove(QLatin1Char('-'));
  for (int i = 0; i < 16; ++i) {
    QString v = U(kVoivodeships[i]);
    v.remove(QLatin1Char('-'));
    if (v == n)
      return i;
  }
  return -1;
}

} // namespace dz
