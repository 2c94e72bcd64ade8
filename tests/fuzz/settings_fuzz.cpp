// Settings files from disk: any bytes read as a document, and a write of a new section keeps every
// byte that was there before it.
#include "foundation/ini_file.h"
#include "platform/error.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  IniDocument doc = IniDocument::ParseBytes(input);
  for (const QString &section : doc.Sections()) {
    for (const auto &[key, value] : doc.Values(section)) {
      (void)ini::ParseInteger(value);
      (void)ini::ParseDate(value);
      (void)ini::ParseFloat(value);
      (void)ini::SplitLines(value);
      if (doc.Value(section, key) != value)
        std::abort(); // the first value of a key is the one read
    }
    (void)doc.Keys(section);
  }
  if (doc.Bytes() != IniDocument::ParseBytes(doc.Bytes()).Bytes())
    std::abort();
  const QString added = QStringLiteral("Nowa sekcja ąę");
  if (!doc.SectionExists(added)) {
    doc.SetValue(added, QStringLiteral("Klucz"), QStringLiteral("wartość\r\nz dwóch linii"));
    if (!doc.Bytes().startsWith(input))
      std::abort(); // a line the write did not touch changed
    if (doc.Value(added, QStringLiteral("Klucz")) != QStringLiteral("wartość@$%z dwóch linii"))
      std::abort();
  }
  return 0;
}
