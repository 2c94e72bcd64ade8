/*
 * Turns printer control codes between raw bytes and the decimal text a table row stores, and keeps
 * rows that printing could not use out of the table. SetUpPinDriversTable must run first, because
 * it names the table and installs the check that OpenPinDrivers relies on when it fills an empty
 * table. Each built-in driver goes through PinCodeText into the row and is then tested field by
 * field by PinDriverPostError. The list of code fields is shared by that check and the captions,
 * so a new code has to be added in several places here.
 */
#include "data/pin_drivers.h"

#include "data/tdm.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"
#include "platform/error.h"

#include <QHash>
#include <QRegularExpression>

namespace dz {

// The codes holding a zero byte are given with an explicit length of 3: built from the plain
// literal, the array would end before that byte and the code would lose its last value.
const std::vector<PinDriverCodes> &BuiltInPinDrivers() {
  static const std::vector<PinDriverCodes> drivers = {
      {QStringLiteral("EPSON"), QByteArray("\x1bP\x0f"), QByteArray("\x1bP"), QByteArray("\x1bM"),
       QByteArray("\x0f"), QByteArray(), QByteArray("\x1bG"), QByteArray("\x1bH"), QByteArray("\x1bW\x01", 3),
       QByteArray("\x1bW\x00", 3), 36},
      {QStringLiteral("IBM"), QByteArray("\x0f"), QByteArray("\x12"), QByteArray("\x1b:"), QByteArray("\x0f"),
       QByteArray("\x12"), QByteArray("\x1bG"), QByteArray("\x1bH"), QByteArray("\x1bW\x01", 3),
       QByteArray("\x1bW\x00", 3), 36},
  };
  return drivers;
}

// The cast to unsigned keeps bytes above 127 positive: 0xFF gives "255", where a signed char would
// give "-1", which PinDriverPostError refuses. An empty code gives an empty text, which it
// accepts.
QString PinCodeText(const QByteArray &code) {
  QStringList values;
  for (const char c : code)
    values << QString::number(static_cast<unsigned char>(c));
  return values.join(QLatin1Char(','));
}

void SetUpPinDriversTable(ZTable &table) {
  table.setName(QStringLiteral("tblPinDrivers"));
  table.setTableName(QStringLiteral("PINDRIV.DB"));
  table.SetOutTableName(QStringLiteral("STEROWNIKI DRUKAREK TXT"));
  table.Bin = true;
  table.BeforeDeleteConfirmation = true;
  table.BeforePostConfirmation = false;
  table.BeforeEditConfirmation = false;
  table.BeforeCancelConfirmation = false;
  table.setIndexName(QStringLiteral("Nazwa"));
  table.declareField(QStringLiteral("Wysokosc")).setDisplayLabel(QStringLiteral("Wysokość linii"));
  // A row the printouts cannot use is refused here: a height of 0 would leave the renderer without
  // a line spacing, and an entry that is no number would silently drop the bytes before it.
  // A new driver starts with the usual line spacing of 1/6 inch.
  table.onNewRecord = [](Dataset &d) { d.fieldByName(QStringLiteral("Wysokosc")).setInteger(36); };
  table.beforePost = [](Dataset &d) {
    // Works on a copy, so the shared list of code fields does not gain the height. The first field
    // with an error stops the post, and the height is tested before the codes.
    QStringList fields = PinDriverCodeFields();
    fields.prepend(QStringLiteral("Wysokosc"));
    for (const QString &f : fields) {
      const QString error = PinDriverPostError(f, d.fieldByName(f).asString());
      if (!error.isEmpty())
        throw Error(error);
    }
  };
}

// A code column missing from this list would be stored without a check. OpenPinDrivers writes the
// same columns from its own table of names, which has to follow.
const QStringList &PinDriverCodeFields() {
  static const QStringList fields = {
      QStringLiteral("Inicjalizacja"), QStringLiteral("Pica"),        QStringLiteral("Elite"),
      QStringLiteral("CondenseON"),    QStringLiteral("CondenseOFF"), QStringLiteral("BoldON"),
      QStringLiteral("BoldOFF"),       QStringLiteral("SzerokiON"),   QStringLiteral("SzerokiOFF")};
  return fields;
}

QString PinDriverFieldCaption(const QString &field) {
  static const QHash<QString, QString> captions = {
      {QStringLiteral("Inicjalizacja"), QStringLiteral("Sekwencja początkowa")},
      {QStringLiteral("Pica"), QStringLiteral("PICA")},
      {QStringLiteral("Elite"), QStringLiteral("ELITE")},
      {QStringLiteral("CondenseON"), QStringLiteral("Wąska (condensed) - Włącz")},
      {QStringLiteral("CondenseOFF"), QStringLiteral("Wąska (condensed) - Wyłącz")},
      {QStringLiteral("BoldON"), QStringLiteral("Pogrubiona (bold) - Włącz")},
      {QStringLiteral("BoldOFF"), QStringLiteral("Pogrubiona (bold) - Wyłącz")},
      {QStringLiteral("SzerokiON"), QStringLiteral("Podwójna szerokość - Włącz")},
      {QStringLiteral("SzerokiOFF"), QStringLiteral("Podwójna szerokość - Wyłącz")}};
  return captions.value(field, field);
}

QString PinDriverPostError(const QString &field, const QString &value) {
  if (field == QLatin1String("Wysokosc")) {
    bool ok = false;
    const int h = value.trimmed().toInt(&ok);
    if (!ok || h < 1 || h > 255)
      return QStringLiteral("Wysokość wiersza musi być liczbą od 1 do 255.");
    return {};
  }
  if (value.isEmpty())
    return {};
  // Both tests are needed. The pattern refuses "27,,15" and "abc" but lets "300" through, as it
  // has three digits; the loop refuses 300, yet alone it would read "abc" as 0 and accept it.
  static const QRegularExpression codes(QStringLiteral("^[0-9]{1,3}(,[0-9]{1,3})*$"));
  bool valid = codes.match(value).hasMatch();
  for (const QString &n : value.split(QLatin1Char(',')))
    valid = valid && n.toInt() <= 255;
  if (!valid)
    return QStringLiteral(
               "Pole „%1”: kod sterujący to liczby od 0 do 255 oddzielone przecinkami (np. 27,80,15).")
        .arg(PinDriverFieldCaption(field));
  return {};
}

void OpenPinDrivers(ZTable &table, TDM *dm) {
  // Only a closed table is created or given columns, and only with a data module; otherwise the
  // file must already be there for the open below.
  if (dm != nullptr && !table.isOpen()) {
    dm->EnsureCatalogueTable(table);
    dm->AddMissingCatalogueFields(table);
  }
  table.EnsureOpen();
  if (!table.isEmpty())
    return;
  // Each row takes the usual path of append and checked post, so a built-in driver that breaks the
  // rules stops here with the same error as a typed one. The height from the driver replaces the
  // 36 set for a new row.
  for (const PinDriverCodes &d : BuiltInPinDrivers()) {
    table.append();
    table.fieldByName(QStringLiteral("Nazwa")).setString(d.name);
    const std::pair<const char *, const QByteArray *> codes[] = {{"Inicjalizacja", &d.init},
                                                                 {"Pica", &d.pica},
                                                                 {"Elite", &d.elite},
                                                                 {"CondenseON", &d.condenseOn},
                                                                 {"CondenseOFF", &d.condenseOff},
                                                                 {"BoldON", &d.boldOn},
                                                                 {"BoldOFF", &d.boldOff},
                                                                 {"SzerokiON", &d.wideOn},
                                                                 {"SzerokiOFF", &d.wideOff}};
    for (const auto &[field, code] : codes)
      table.fieldByName(QString::fromLatin1(field)).setString(PinCodeText(*code));
    table.fieldByName(QStringLiteral("Wysokosc")).setInteger(d.lineHeight);
    PostChecked(table);
  }
  table.first();
}

// Walks the whole table and leaves it on its first row, so a caller that needs its former position
// must restore it.
QStringList PinDriverNames(ZTable &table) {
  QStringList names;
  table.first();
  while (!table.eof()) {
    names << table.fieldByName(QStringLiteral("Nazwa")).asString();
    table.next();
  }
  table.first();
  return names;
}

} // namespace dz
