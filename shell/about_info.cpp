/*
 * Builds the Polish texts of the about box: fixed contact details, and the dates of the program
 * file and the manual taken from their last change on disk. Both dates go through one helper, so
 * they read alike.
 */
#include "shell/about_info.h"

#include "foundation/files.h"
#include "foundation/paths.h"

#include <QFileInfo>

namespace dz {

namespace {

// Gives for example "z dnia 28-04-2011 godz.09:05"; without an AM/PM mark in the format, hh runs
// from 00 to 23.
QString WhenText(const QDateTime &when) {
  return QStringLiteral("z dnia ") + AboutDateText(when.date()) + QStringLiteral(" godz.") +
         when.time().toString(QStringLiteral("hh:mm"));
}

} // namespace

const MakerDetails &Maker() {
  static const MakerDetails maker{
      QStringLiteral("GLIMOR Sp. z o.o."),   QStringLiteral("ul. Zbożowa 14, 30-002 Kraków"),
      QStringLiteral("tel. (12) 633 48 10"), QStringLiteral("fax (12) 633 48 11"),
      QStringLiteral("glimor@glimor.pl"),
  };
  return maker;
}

QString AboutDateText(const QDate &date) {
  return date.toString(QStringLiteral("dd-MM-yyyy"));
}

QString ProgramFileDateText(const QString &programFile) {
  const QFileInfo info(programFile);
  return QStringLiteral("program: ") + GetFileVersion(programFile) + QLatin1Char(' ') +
         WhenText(info.lastModified());
}

QString ManualDateText(const QString &manualFile) {
  const std::optional<QString> found = FindExistingPathNoCase(manualFile);
  // Without a match the given path is kept, so a missing file, like a folder, fails isFile below
  // and shows "?".
  const QFileInfo info(found.value_or(manualFile));
  if (!info.isFile())
    return QStringLiteral("instrukcja obsługi: ?");
  QDateTime when = info.lastModified();
  when.setTime(QTime(when.time().hour(), when.time().minute(), 0));
  return QStringLiteral("instrukcja obsługi: ") + WhenText(when);
}

QString MakerMailLink() {
  return QStringLiteral("mailto:") + Maker().email;
}

} // namespace dz
