/*
 * Prints an HTML page on a dot-matrix printer as raw bytes. PrintHtmlInTextMode reads the user's
 * settings, loads the driver they name, has RenderPinText make the bytes and sends them to the
 * current printer as one job. Nothing reaches the printer before the whole page is rendered, so a
 * failure on the way leaves no half-printed document.
 */
#include "documents/pin_print.h"

#include "data/pin_drivers.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/ztable.h"
#include "platform/printers.h"
#include "platform/raw_print.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace dz {

PinCodeSet LoadPinDriver(const QString &name, TDM *dm) {
  ZTable table;
  SetUpPinDriversTable(table);
  OpenPinDrivers(table, dm);
  bool found = false;
  for (table.first(); !table.eof(); table.next()) {
    if (table.fieldByName(QStringLiteral("Nazwa")).asString() == name) {
      found = true;
      break;
    }
  }
  if (!found)
    throw EPrint2Narrow(QStringLiteral("Brak sterownika drukarki o nazwie ") + name);
  // A null height becomes 0 and is refused with the other values outside 1-255; the height is
  // later sent to the printer as a single byte.
  const Field &heightField = table.fieldByName(QStringLiteral("Wysokosc"));
  const int height = heightField.isNull() ? 0 : heightField.asInteger();
  if (height < 1 || height > 255)
    throw EPrint2Narrow(QStringLiteral("Sterownik drukarki %1 nie ma poprawnej wysokości wiersza "
                                       "(od 1 do 255). Popraw ją w sterownikach drukarek.")
                            .arg(name));
  // The built-in codes come first and the nine columns below replace their own entries; the
  // others, such as line end and form feed, stay built-in. An empty column also replaces its
  // entry, leaving that code empty.
  PinCodeSet set = DefaultPinCodes(height);
  const std::pair<const char *, int> fields[] = {{"Inicjalizacja", kPinInit},
                                                 {"Elite", kPinElite},
                                                 {"CondenseON", kPinCondensedOn},
                                                 {"BoldON", kPinBoldOn},
                                                 {"BoldOFF", kPinBoldOff},
                                                 {"SzerokiON", kPinWideOn},
                                                 {"SzerokiOFF", kPinWideOff},
                                                 {"CondenseOFF", kPinCondensedOff},
                                                 {"Pica", kPinPica}};
  for (const auto &[field, code] : fields)
    set.codes[size_t(code)] = ReadPinCode(table.fieldByName(QString::fromLatin1(field)).asString());
  return set;
}

bool PrintHtmlInTextMode(const QString &fileName, const QString &documentName, const QString &header,
                         bool showDocumentName, const PinPrintContext &context) {
  const bool diag = QFile::exists(RootMarkerFile(QStringLiteral("pindiag.txt")));
  auto checkpoint = [&](int n) {
    if (!diag)
      return;
    // Padded to three digits: checkpoint 6 is shown as "006".
    const QString text = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    if (context.ShowCheckpoint)
      context.ShowCheckpoint(text);
    else
      WarningMsg(text);
  };
  checkpoint(0);
  PinTextJob job;
  if (context.settings != nullptr)
    job.settings = ReadPinPrintSettings(*context.settings);
  checkpoint(1);
  job.codes = LoadPinDriver(job.settings.driver, context.dm);
  checkpoint(2);
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Error(PinConversionErrorText(), file.errorString());
  job.html = file.readAll();
  job.header = header;
  job.documentName = documentName;
  job.showDocumentName = showDocumentName;
  job.footer = context.footer;
  job.thousandSeparator = context.thousandSeparator;
  checkpoint(6);
  const QByteArray bytes = RenderPinText(job);
  checkpoint(8);
  // The copy is an aid only: when it cannot be opened or written, printing goes on without a
  // message.
  if (context.diagnostics && !context.privateFolder.isEmpty()) {
    QSaveFile copy(QDir(context.privateFolder).filePath(QStringLiteral("PinDruk.txt")));
    if (copy.open(QIODevice::WriteOnly)) {
      copy.write(bytes);
      copy.commit();
    }
  }
  const QStringList printers = AvailablePrinters();
  const int current = CurrentPrinterIndex(printers);
  // The bytes are printer commands and not a drawn page, so the PDF entry is refused before the
  // job is sent.
  if (IsPdfPrinter(printers, current))
    throw EPrint2Narrow(QStringLiteral("Wydruku w trybie znakowym nie można zapisać do pliku PDF. "
                                       "Wybierz drukarkę igłową."));
  checkpoint(9);
  const qint64 written = SendRawJob(printers.value(current), documentName, bytes);
  checkpoint(10);
  checkpoint(13);
  // A job accepted only in part counts as failed.
  return written == bytes.size();
}

} // namespace dz
