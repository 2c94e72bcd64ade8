#include "data/pin_drivers.h"

#include "foundation/table_helpers.h"
#include "foundation/ztable.h"

namespace dz {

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
}

void OpenPinDrivers(ZTable &table) {
  table.EnsureOpen();
  if (!table.isEmpty())
    return;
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
