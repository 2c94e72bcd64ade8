// What the service desk's server sends back: any bytes read as a folder's name list and as the
// desk's answer text. No name may reach another folder or carry a control character.
#include "maintenance/service_exchange.h"
#include "platform/ftp_client.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QStringList names = ParseNameList(input);
  if (names.size() > kMaxListedNames)
    std::abort();
  for (const QString &name : names) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
      std::abort();
    for (QChar c : name)
      if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
        std::abort();
  }
  for (const QString &line : AnswerLines(input))
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
      std::abort();
  return 0;
}
