/*
 * Reads a downloaded library file into numbered lines and supplies the messages, the step size and
 * the break check for importing them. ReadLibraryFile guards the opening and the size, then hands
 * the bytes to LibraryLines; the failures are raised as Error.
 */
#include "lists/library_update.h"

#include "foundation/codepage.h"
#include "foundation/downloader.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dz {

namespace {

constexpr qint64 kMaxLibraryBytes = 16 * 1024 * 1024;
} // namespace

QString LibraryFileUrl(const Settings &settings, const QString &fileName) {
  return ServiceServerAddress(settings) + QStringLiteral("/Service/Biblioteki/") + fileName;
}

std::vector<LibraryLine> ReadLibraryFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku ") + QDir::toNativeSeparators(path),
                f.errorString());
  // Checked before readAll, so an oversized file is never loaded into memory.
  if (f.size() > kMaxLibraryBytes)
    throw Error(QStringLiteral("Plik ") + QFileInfo(path).fileName() +
                QStringLiteral(" jest zbyt duży, by był biblioteką."));
  return LibraryLines(f.readAll());
}

std::vector<LibraryLine> LibraryLines(const QByteArray &bytes) {
  const QString text = FromCp1250(bytes);
  std::vector<LibraryLine> lines;
  int number = 0;
  for (QString line : text.split(QLatin1Char('\n'))) {
    // Blank lines are counted too, so the number matches what a text editor shows.
    ++number;
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    lines.push_back({number, line});
  }
  // The line end after the last line opens no line of its own.
  if (!lines.empty() && lines.back().text.isEmpty())
    lines.pop_back();
  return lines;
}

QString LibraryLineMessage(const QString &problem, const QString &fileName, const LibraryLine &line) {
  QString shown = line.text;
  // Cut to keep the message box readable.
  if (shown.size() > 120)
    shown = shown.left(120) + QStringLiteral("…");
  return problem + QStringLiteral("\r\rPlik ") + fileName + QStringLiteral(", wiersz ") +
         QString::number(line.number) + QStringLiteral(":\r") + shown;
}

int LibraryStepEvery(int lines) {
  // Never 0, so it can serve as a divisor: 13 lines give 1, 29 give 2, 140 give 10.
  return lines < 14 ? 1 : lines / 14;
}

void CheckLibraryBreak() {
  if (ProgressBreakRequested())
    throw Error(QStringLiteral("Import przerwany przez użytkownika"));
}

} // namespace dz
