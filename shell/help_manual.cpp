/*
 * Brings the shipped HTML manual into a database folder and turns a help context into an address
 * within a manual. ShippedManualFolder finds the source, and CopyShippedManual refreshes the copy
 * file by file, going by modification times. ReadHelpContexts and ParseHelpContexts build the
 * context table, HelpPlaceFor picks a place from it, and HelpPlaceUrl and HelpRedirectPage make
 * the address and the page that leads there. A folder counts as the shipped manual only when it
 * holds the contents page.
 */
#include "shell/help_manual.h"

#include "foundation/help.h"
#include "foundation/paths.h"
#include "platform/error.h"
#include "platform/private_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace dz {

namespace {

bool HoldsContents(const QString &folder) {
  // An empty path has to be refused first, as QDir would take it for the working folder.
  return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(kManualContentsPage)).isFile();
}

// Copies source over target through a file beside the target; the copy keeps the source's time, so
// the next opening finds them equal.
void ReplaceFile(const QString &source, const QString &target) {
  const QString part = target + QStringLiteral(".part");
  // QFile::copy fails when its target exists, so a part file left by a broken run would block
  // later copies.
  QFile::remove(part);
  if (!QFile::copy(source, part))
    throw Error(QStringLiteral("Błąd kopiowania zbioru ") + NativePath(source));
  {
    QFile f(part);
    // Without this the copy would carry the time of copying: a page dated 1 March and copied on 10
    // March would look newer than an update dated 5 March, which would then be passed over.
    // ReadWrite opens the file without emptying it.
    if (f.open(QIODevice::ReadWrite))
      f.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
  }
  ClosePathToOthers(part);
  // std::rename replaces an existing target, which QFile::rename would refuse to do. Access is set
  // before this step, so the file already has it when it appears under its final name.
  if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(part);
    throw Error(QStringLiteral("Błąd kopiowania zbioru ") + NativePath(source));
  }
}

void CopyIfNewer(const QString &source, const QString &folder, const QString &name) {
  const QString target = ResolvePathNoCase(folder, name);
  const QFileInfo there(target);
  // Whole seconds: some network folders keep no finer times.
  if (there.isFile() &&
      there.lastModified().toSecsSinceEpoch() >= QFileInfo(source).lastModified().toSecsSinceEpoch())
    return;
  ReplaceFile(source, target);
}

} // namespace

HelpContextTable ParseHelpContexts(const QString &text, QStringList *errors) {
  // For example, "120 druk.html#tabela" gives context 120, page "druk.html" and anchor "tabela".
  static const QRegularExpression line(
      QStringLiteral("^(\\d+)\\s+([A-Za-z0-9_.-]+\\.html)(?:#([A-Za-z0-9_-]+))?\\s*$"));
  HelpContextTable table;
  int number = 0;
  for (const QString &raw : text.split(QLatin1Char('\n'))) {
    ++number;
    const QString l = raw.trimmed();
    if (l.isEmpty() || l.startsWith(QLatin1Char(';')))
      continue;
    const QRegularExpressionMatch m = line.match(l);
    bool ok = m.hasMatch();
    // toInt clears ok for a number too large for int, so such a line is reported like an
    // unreadable one. Of two lines for one context the first is kept.
    const int context = ok ? m.captured(1).toInt(&ok) : 0;
    if (!ok || table.contains(context)) {
      if (errors != nullptr)
        errors->append(QStringLiteral("wiersz %1: %2").arg(number).arg(l));
      continue;
    }
    table.insert(context, HelpPlace{m.captured(2), m.captured(3)});
  }
  return table;
}

HelpContextTable ReadHelpContexts(const QString &file, QStringList *errors) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    if (errors != nullptr)
      errors->append(QStringLiteral("brak pliku ") + NativePath(file));
    return {};
  }
  // The table is small; a damaged one larger than any real table is not read at all.
  if (f.size() > 1024 * 1024)
    return {};
  return ParseHelpContexts(QString::fromUtf8(f.readAll()), errors);
}

HelpPlace HelpPlaceFor(const HelpContextTable &table, int command, int context) {
  if (command != HelpContents) {
    const auto it = table.constFind(context);
    if (it != table.constEnd())
      return *it;
  }
  return HelpPlace{kManualContentsPage, {}};
}

QString ShippedManualFolder() {
  QStringList candidates;
  const QString env = qEnvironmentVariable("DZ_HELP_DIR");
  if (!env.isEmpty())
    candidates << env;
  if (QCoreApplication::instance() != nullptr) {
    const QString app = QCoreApplication::applicationDirPath();
    candidates << JoinPath(app, QStringLiteral("help"))
               << JoinPath(app, QStringLiteral("../share/dezozore/help"));
  }
  for (const QString &c : candidates)
    if (HoldsContents(c))
      return QDir(c).absolutePath();
  return {};
}

QString DatabaseManualFolder(const QString &mainDir) {
  return ResolvePathNoCase(ResolvePathNoCase(mainDir, QStringLiteral("BIN")), QStringLiteral("pomoc"));
}

void CopyShippedManual(const QString &shippedFolder, const QString &binFolder, const QString &pdfName) {
  if (!HoldsContents(shippedFolder))
    return;
  const QString pages = ResolvePathNoCase(binFolder, QStringLiteral("pomoc"));
  if (!QFileInfo(pages).isDir() && !MakePrivateFolder(pages))
    throw Error(QStringLiteral("Nie można utworzyć katalogu ") + NativePath(pages));
  // Subfolders are not copied. An error ends the loop, but files already copied carry matching
  // times, so a later call passes over them.
  for (const QFileInfo &f : QDir(shippedFolder).entryInfoList(QDir::Files, QDir::Name)) {
    if (f.fileName() == kShippedManualPdf)
      CopyIfNewer(f.absoluteFilePath(), binFolder, pdfName);
    else
      CopyIfNewer(f.absoluteFilePath(), pages, f.fileName());
  }
}

QUrl HelpPlaceUrl(const QString &folder, const HelpPlace &place) {
  QUrl url = QUrl::fromLocalFile(QDir(QDir::fromNativeSeparators(folder)).absoluteFilePath(place.page));
  // The anchor is set apart from the path, because a "#" within a local path would be taken as
  // part of the file name.
  if (!place.anchor.isEmpty())
    url.setFragment(place.anchor);
  return url;
}

QString HelpRedirectPage(const QUrl &target) {
  // The full encoding turns a space into "%20"; the HTML escape then keeps a "&" in a folder name
  // from being misread inside the attributes.
  const QString address = target.toString(QUrl::FullyEncoded).toHtmlEscaped();
  return QStringLiteral("<!DOCTYPE html>\n<html lang=\"pl\">\n<head>\n<meta charset=\"utf-8\">\n"
                        "<meta http-equiv=\"refresh\" content=\"0; url=") +
         address + QStringLiteral("\">\n<title>Instrukcja obsługi</title>\n</head>\n<body>\n<p><a href=\"") +
         address + QStringLiteral("\">Instrukcja obsługi</a></p>\n</body>\n</html>\n");
}

} // namespace dz
