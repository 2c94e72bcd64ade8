/*
 * Moves form pictures left in BIN to the pictures folder and fills gaps there from a seed folder.
 * MoveFormPictures goes through the groups in order: it looks for a group's marker, selects files
 * by the mask, copies them and only then deletes the originals. A moved picture replaces one of
 * the same name, while AddMissingFormPictures leaves existing pictures as they are. Both gather
 * failure texts for the caller, and one failed group or file does not stop the next.
 */
#include "shell/form_picture_folder.h"

#include "foundation/files.h"
#include "foundation/paths.h"
#include "platform/error.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace dz {

// The masks overlap: "?_ZUS*.WMF" of the last group also fits files of the first two, so the order
// decides which group takes a file.
const QList<FormPictureGroup> &FormPictureGroups() {
  static const QList<FormPictureGroup> groups = {
      {QStringLiteral("3_ZUS_B.WMF"), QStringLiteral("3_??????.WMF")},
      {QStringLiteral("?_ZUS1??.WMF"), QStringLiteral("?_ZUS1??.WMF")},
      {QStringLiteral("0_POD_R.WMF"), QStringLiteral("?_POD*.WMF")},
      {QStringLiteral("0_ZUS2_B.WMF"), QStringLiteral("?_ZUS*.WMF")},
  };
  return groups;
}

namespace {

// The masks were written for the old file search, where the "?"s just before the extension's dot
// (or at the end) also take nothing: "3_??????.WMF" takes "3_ZUS_B.WMF", its own marker.
QRegularExpression MaskExpression(const QString &mask) {
  QString rx = QStringLiteral("\\A");
  for (qsizetype i = 0; i < mask.size(); ++i) {
    const QChar c = mask[i];
    if (c == QLatin1Char('*')) {
      rx += QStringLiteral(".*");
    } else if (c == QLatin1Char('?')) {
      qsizetype end = i;
      while (end < mask.size() && mask[end] == QLatin1Char('?'))
        ++end;
      const qsizetype run = end - i;
      const bool trailing = end == mask.size() || mask[end] == QLatin1Char('.');
      rx += trailing ? QStringLiteral(".{0,%1}").arg(run) : QStringLiteral(".{%1}").arg(run);
      // The loop's own step then lands on the first character after the run.
      i = end - 1;
    } else {
      rx += QRegularExpression::escape(QString(c));
    }
  }
  rx += QStringLiteral("\\z");
  return QRegularExpression(rx, QRegularExpression::CaseInsensitiveOption);
}

QStringList Matching(const QStringList &files, const QString &mask) {
  const QRegularExpression rx = MaskExpression(mask);
  QStringList found;
  for (const QString &file : files)
    if (rx.match(QFileInfo(file).fileName()).hasMatch())
      found << file;
  return found;
}

// Copies the files into the folder; a file already there under another letter case is replaced,
// not doubled.
void CopyGroup(const QStringList &files, const QString &imagesDir) {
  if (!MakePrivateFolder(imagesDir))
    ForceDirs(imagesDir);
  for (const QString &file : files) {
    const QString name = QFileInfo(file).fileName();
    // QFile::copy does not overwrite, so the old file has to go first.
    if (const std::optional<QString> old = FindPathNoCase(imagesDir, name))
      DeleteFileChecked(*old);
    // A QFile object is used rather than the static copy, so that errorString can give the reason
    // of a failure.
    QFile source(file);
    if (!source.copy(JoinPath(imagesDir, name)))
      throw Error(QStringLiteral("Błąd kopiowania pliku: %1").arg(name), source.errorString());
    ClosePathToOthers(JoinPath(imagesDir, name));
  }
}

} // namespace

QStringList MoveFormPictures(const QString &binDir, const QString &imagesDir) {
  QStringList failures;
  const std::optional<QString> bin = FindExistingPathNoCase(binDir);
  if (!bin || !QFileInfo(*bin).isDir())
    return failures;
  const QString images = ResolvePathNoCase(imagesDir);
  for (const FormPictureGroup &group : FormPictureGroups()) {
    // BIN is listed anew for each group, so files that an earlier group moved are not offered
    // again.
    const QStringList inBin = ListMask(JoinPath(*bin, QStringLiteral("*")));
    if (Matching(inBin, group.marker).isEmpty())
      continue;
    const QStringList files = Matching(inBin, group.mask);
    try {
      CopyGroup(files, images);
      for (const QString &file : files)
        DeleteFileChecked(file);
    } catch (const Error &e) {
      failures << e.text();
    }
  }
  return failures;
}

QStringList AddMissingFormPictures(const QString &seedDir, const QString &imagesDir) {
  QStringList failures;
  if (seedDir.isEmpty())
    return failures;
  const std::optional<QString> seedImages = FindPathNoCase(seedDir, QStringLiteral("IMAGES"));
  if (!seedImages || !QFileInfo(*seedImages).isDir())
    return failures;
  const QString images = ResolvePathNoCase(imagesDir);
  if (!MakePrivateFolder(images))
    return {QStringLiteral("Błąd utworzenia katalogu ") + NativePath(images)};
  for (const QFileInfo &f : QDir(*seedImages).entryInfoList(QDir::Files)) {
    // The lookup ignores letter case: a "logo.wmf" already there keeps "LOGO.WMF" from being added
    // beside it.
    if (FindPathNoCase(images, f.fileName()))
      continue;
    const QString target = JoinPath(images, f.fileName());
    if (QFile::copy(f.absoluteFilePath(), target))
      ClosePathToOthers(target);
    else
      failures << QStringLiteral("Błąd kopiowania zbioru ") + NativePath(f.absoluteFilePath());
  }
  return failures;
}

} // namespace dz
