// Rich text of report headers and footers (stored texts and files opened in the editor): any bytes
// are refused with the typed error or read into runs, shown in a QTextDocument and written back,
// without a crash, a hang or a read past an end; what was written reads again.
#include "documents/rtf_reader.h"
#include "documents/rtf_writer.h"
#include "platform/error.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Fonts of a text document need a GUI application (offscreen in tools/fuzz.sh).
  static int argc = 1;
  static char name[] = "fuzz_rtf";
  static char *argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  RtfDocument rtf;
  try {
    rtf = ReadRtf(input);
  } catch (const Error &) {
    return 0;
  }
  QTextDocument document;
  RtfToTextDocument(rtf, document);
  const QByteArray written = WriteRtf(document);
  try {
    (void)ReadRtf(written);
  } catch (const Error &) {
    std::abort(); // our own output must always read
  }
  return 0;
}
