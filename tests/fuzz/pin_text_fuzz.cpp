// Dot-matrix text of a printout's page: any page bytes are laid out or refused with the renderer's
// typed errors, without a crash, a hang or a read past an end. The first byte varies the settings
// (code page, page breaks, separator lines, width) so that each path of the layout is reached.
#include "documents/pin_text.h"

#include <cstdint>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  PinTextJob job;
  const uint8_t mode = data[0];
  job.html = QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
  job.codes = DefaultPinCodes(1 + mode % 72);
  job.settings.codePage = mode & 3;
  job.settings.continuous = (mode & 4) == 0;
  job.settings.noSeparatorLines = (mode & 8) == 0;
  job.settings.width = (mode & 16) ? 40 : 150;
  job.settings.height = (mode & 32) ? 5 : 56;
  job.settings.leftMargin = (mode & 64) ? 3 : 0;
  job.settings.fillPage = (mode & 128) == 0;
  job.header = QStringLiteral("Nagłówek");
  job.documentName = QStringLiteral("Dokument");
  job.showDocumentName = (mode & 1) != 0;
  job.footer = QStringLiteral("Stopka");
  try {
    (void)RenderPinText(job);
  } catch (const Error &) {
  }
  return 0;
}
