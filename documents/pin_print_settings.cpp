/*
 * Reads and writes the text-mode print settings in the user's ini file. Reading starts from the
 * struct's defaults and replaces what the file holds; writing puts its keys in within a single
 * Update. Without a user file, reading gives the defaults and writing does nothing.
 */
#include "documents/pin_print_settings.h"

#include "foundation/ini_file.h"
#include "foundation/settings.h"

namespace dz {

namespace {

const QString kSection = QStringLiteral("Wydruki");

} // namespace

// The order is part of the stored format: codePage is an index into this list, and the renderer's
// Convert switches on the same numbers.
QStringList PinCodePageNames() {
  return {QStringLiteral("Latin2"), QStringLiteral("Mazovia"), QStringLiteral("Bez polskich liter")};
}

PinPrintSettings ReadPinPrintSettings(const Settings &settings) {
  PinPrintSettings s;
  const IniFile *file = settings.UserIni();
  if (file == nullptr)
    return s;
  const IniDocument doc = file->Read();
  // A missing key and a text that is no number both give the default.
  auto integer = [&](const char *key, int def) {
    const auto v = doc.Value(kSection, QString::fromLatin1(key));
    return v ? ini::ParseInteger(*v).value_or(def) : def;
  };
  s.width = integer("PinPrtWidth", s.width);
  s.height = integer("PinPrtHeight", s.height);
  // Only a missing key gives the default name; an empty value is kept as it is.
  s.driver = doc.Value(kSection, QStringLiteral("PinPrtStandardDrv")).value_or(s.driver);
  s.leftMargin = integer("LMargin", s.leftMargin);
  s.codePage = integer("CodePage", s.codePage);
  s.extraFeed = integer("WysuwKoncowy", s.extraFeed);
  // Flags are stored as numbers, and anything but 0 means true.
  s.fillPage = integer("DopelniajDoStr", s.fillPage ? 1 : 0) != 0;
  s.noSeparatorLines = integer("PoziomeLinie", s.noSeparatorLines ? 1 : 0) != 0;
  s.continuous = integer("DopelniajDoStr2", s.continuous ? 1 : 0) != 0;
  return s;
}

void WritePinPrintSettings(Settings &settings, const PinPrintSettings &values) {
  IniFile *file = settings.UserIni();
  if (file == nullptr)
    return;
  file->Update([&](IniDocument &doc) {
    auto set = [&](const char *key, const QString &value) {
      doc.SetValue(kSection, QString::fromLatin1(key), value);
    };
    set("PinPrtWidth", QString::number(values.width));
    set("PinPrtHeight", QString::number(values.height));
    set("PinPrtStandardDrv", values.driver);
    set("LMargin", QString::number(values.leftMargin));
    set("CodePage", QString::number(values.codePage));
    set("WysuwKoncowy", QString::number(values.extraFeed));
    set("DopelniajDoStr", values.fillPage ? QStringLiteral("1") : QStringLiteral("0"));
    set("PoziomeLinie", values.noSeparatorLines ? QStringLiteral("1") : QStringLiteral("0"));
  });
}

} // namespace dz
