#include "maintenance/sqx_archiver.h"

#include "foundation/files.h"
#include "platform/error.h"
#include "platform/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace dz {

namespace {

const QString kBroken = QStringLiteral("Archiwizacja przerwana przez użytkownika");

QString FolderOfPath(const QString &path) {
  return QFileInfo(path).path();
}

// The hidden name a volume is written under beside its place until the whole archive is complete.
QString PartName(const QString &folder, const QString &finalName) {
  return ZipHiddenVolume(QDir(folder).filePath(finalName));
}

QString Percent(int64_t done, int64_t total) {
  if (total <= 0)
    return QStringLiteral("0%");
  return QString::number(int(std::lround(double(done) * 100.0 / double(total)))) + QLatin1Char('%');
}

bool LooksLikeZip(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QByteArray head = f.read(4);
  return head == QByteArray("PK\x03\x04", 4) || head == QByteArray("PK\x05\x06", 4);
}

} // namespace

QString SqxLabel(int reason, int kind, const QString &name) {
  const QString plain = QFileInfo(name).fileName();
  switch (reason) {
  case 5:
    return (kind == 1 ? QStringLiteral("Kompresja ") : QStringLiteral("Re-kompresja ")) + plain;
  case 6:
    if (kind == 2)
      return QStringLiteral("Dekompresja ") + plain;
    if (kind == 11)
      return QStringLiteral("Testowanie ") + plain;
    return QStringLiteral("Tymczasowa dekompresja ") + plain;
  case 11:
    return QStringLiteral("Deleting ") + plain;
  default:
    return {};
  }
}

QString SqxCaption(const QString &caption, const QString &suffix) {
  return suffix.isEmpty() ? caption : caption + QLatin1Char(' ') + suffix;
}

QStringList VolumeSizeTexts() {
  return {QStringLiteral("Bez limitu"), QStringLiteral("360 KB"),  QStringLiteral("720 KB"),
          QStringLiteral("1200 KB"),    QStringLiteral("1440 KB"), QStringLiteral("2 MB"),
          QStringLiteral("5 MB"),       QStringLiteral("10 MB"),   QStringLiteral("30 MB"),
          QStringLiteral("100 MB"),     QStringLiteral("120 MB"),  QStringLiteral("250 MB"),
          QStringLiteral("650 MB"),     QStringLiteral("700 MB")};
}

int64_t VolumeBytes(int index) {
  static const int64_t kb[] = {0,     360,   720,    1200,   1440,   2048,   5120,
                               10240, 30720, 102400, 122880, 256000, 665600, 716800};
  if (index <= 0 || index >= int(std::size(kb)))
    return 0;
  return kb[index] * 1024;
}

SqxArchiver::SqxArchiver(SqxWindow *window) : window_(window ? window : &silent_) {}

std::vector<ArchiveItem> SqxArchiver::MaskItems(const QString &mask) const {
  std::vector<ArchiveItem> items;
  const QString extensions = ExcludedExtensions.toLower();
  const QString names = ExcludedNames.toLower();
  for (const QString &path : ListMask(mask)) {
    const QString name = QFileInfo(path).fileName();
    const QString lower = name.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && extensions.contains(QLatin1Char(';') + lower.mid(dot) + QLatin1Char(';')))
      continue;
    if (names.contains(QLatin1Char(';') + lower + QLatin1Char(';')))
      continue;
    items.push_back({path, name});
  }
  return items;
}

void SqxArchiver::CompressToArchive(const std::vector<ArchiveItem> &items, const QString &archive, bool show,
                                    const QString &suffix) {
  Write(items, archive, show, SqxCaption(QStringLiteral("Kompresja archiwum"), suffix), 0);
}

void SqxArchiver::CompressToVolumes(const std::vector<ArchiveItem> &items, const QString &archive, bool show,
                                    int volumeIndex) {
  Write(items, archive, show, QStringLiteral("Kompresja archiwum"), volumeIndex);
}

void SqxArchiver::Write(const std::vector<ArchiveItem> &items, const QString &archive, bool show,
                        const QString &caption, int volumeIndex) {
  volumes_.clear();
  if (show)
    window_->ShowWindow(caption);
  int64_t totalBytes = 0;
  for (const ArchiveItem &item : items) {
    if (!ZipPlainName(item.name))
      throw Error(QStringLiteral("Błąd archiwizacji (niedozwolona nazwa zbioru: %1)").arg(item.name));
    totalBytes += QFileInfo(item.path).size();
  }
  const int64_t volumeBytes = VolumeBytes(volumeIndex);
  // A replacement of this archive that a kill cut off is finished first: its hidden volumes may be
  // the only complete archive there is, and this run's would overwrite them.
  ZipFinishReplacement(archive);
  // The final place of each volume and the hidden name it is written under meanwhile.
  QStringList finals{archive};
  QStringList parts{PartName(FolderOfPath(archive), QFileInfo(archive).fileName())};
  int64_t inputDone = 0;
  auto removeParts = [&] {
    for (const QString &p : parts)
      QFile::remove(p);
  };

  ZipWriteOptions options;
  options.passphrase = Password;
  options.volumeBytes = volumeBytes;
  options.nextVolume = [&](int volume) -> QString {
    QString folder = FolderOfPath(finals.last());
    // What the rest may still take: at most a whole volume.
    const int64_t needed =
        std::min<int64_t>(volumeBytes, std::max<int64_t>(totalBytes - inputDone, 0) + 65536);
    for (;;) {
      const std::optional<int64_t> free = CurrentDiskInfo().FreeBytes(folder);
      if (!free || *free >= needed)
        break;
      const QString chosen = NoNextVolume ? QString() : window_->AskVolumeFolder(folder, volume);
      if (chosen.isEmpty())
        throw Error(kBroken);
      folder = chosen;
    }
    const QString finalPath = QDir(folder).filePath(QFileInfo(ZipVolumeName(archive, volume)).fileName());
    QFile::remove(PartName(folder, QFileInfo(finalPath).fileName()));
    finals << finalPath;
    parts << PartName(folder, QFileInfo(finalPath).fileName());
    return parts.last();
  };
  try {
    ZipWriter zip(parts.first(), options);
    int done = 0;
    const int count = int(items.size());
    for (const ArchiveItem &item : items) {
      window_->SetLabel(SqxLabel(5, 1, item.name));
      window_->ProcessEvents();
      zip.Add(item.path, item.name);
      inputDone += QFileInfo(item.path).size();
      ++done;
      if (FileCountMode)
        window_->SetBar(done, count, Percent(done, count));
      else
        window_->SetBar(int(totalBytes > 0 ? inputDone * 100 / totalBytes : 100), 100,
                        Percent(inputDone, totalBytes));
      window_->ProcessEvents();
    }
    zip.Close();
  } catch (const ZipWriteError &e) {
    removeParts();
    if (e.diskFull())
      throw Error(QStringLiteral("Brak miejsca w folderze docelowym (") + QDir::toNativeSeparators(archive) +
                      QLatin1Char(')'),
                  e.detail());
    throw Error(QStringLiteral("Błąd archiwizacji nr ") +
                    QString::number(e.errorNumber() > 0 ? e.errorNumber() : -1),
                e.text() + QStringLiteral(": ") + e.detail());
  } catch (...) {
    removeParts();
    throw;
  }
  // Every volume is complete and on the disk: the new set takes the old one's place so that a kill
  // at any moment leaves one of the two whole.
  ZipPlaceVolumes(archive, finals);
  volumes_ = finals;
  window_->SetLabel(QString());
  if (show)
    window_->CloseWindow();
}

QStringList SqxArchiver::ExtractArchive(const QString &archive, const QString &target, bool show,
                                        const QString &name, const QString &suffix) {
  if (show)
    window_->ShowWindow(SqxCaption(QStringLiteral("Dekompresja archiwum"), suffix));
  if (!QFileInfo(archive).isFile())
    throw Error(QStringLiteral("Brak pliku archiwum %1").arg(QDir::toNativeSeparators(archive)));
  if (!LooksLikeZip(archive))
    throw Error(
        QStringLiteral("Nieznany format archiwum: ") + QFileInfo(archive).fileName() +
        QStringLiteral(". Archiwa SPK, SPA i SPX zapisane przez wcześniejsze wersje programu nie mogą być "
                       "odczytane; odtwórz dane z archiwum ZPK."));
  ZipExtractOptions options;
  options.passphrase = Password;
  if (name.contains(QLatin1Char('*'))) {
    const bool all = name == QLatin1String("*.*") || name == QLatin1String("*");
    const QRegularExpression rx(QRegularExpression::wildcardToRegularExpression(name),
                                QRegularExpression::CaseInsensitiveOption);
    options.select = [all, rx](const QString &entry) { return all || rx.match(entry).hasMatch(); };
  } else {
    options.select = [name](const QString &entry) { return entry.contains(name, Qt::CaseInsensitive); };
  }
  const int kind = show ? 2 : 0;
  options.onEntry = [this, kind](const QString &entry) {
    window_->SetLabel(SqxLabel(6, kind, entry));
    window_->ProcessEvents();
  };
  int missingVolume = 0;
  QString missingPath;
  // The first part of a set has exactly the size chosen for its parts; a file of another size that
  // does not end the archive is a single-file archive cut short, with no second part to ask for.
  bool cutShort = true;
  const int64_t firstSize = QFileInfo(archive).size();
  for (int i = 1; i < VolumeSizeTexts().size(); ++i)
    if (VolumeBytes(i) == firstSize)
      cutShort = false;
  options.missingVolume = [this, &missingVolume, &missingPath, cutShort](int volume,
                                                                         const QString &path) -> QString {
    missingVolume = volume;
    missingPath = path;
    if (volume == 2 && cutShort)
      return QString();
    return NoNextVolume ? QString() : window_->AskMissingVolume(volume, path);
  };
  QStringList names;
  try {
    names = ExtractZip(archive, target, options);
  } catch (const Abort &) {
    // A part that is not there (or a last part cut short, which looks for one more) is what stopped
    // the read, whether or not somebody was asked for it.
    if (missingVolume == 2 && cutShort)
      throw Error(QStringLiteral("Archiwum %1 jest uszkodzone: plik jest niepełny (ucięty przy zapisie lub "
                                 "kopiowaniu)")
                      .arg(QDir::toNativeSeparators(archive)));
    if (missingVolume > 0)
      throw Error(QStringLiteral("Archiwum %1 jest niepełne lub uszkodzone: brak jego części nr %2 (%3)")
                      .arg(QDir::toNativeSeparators(archive))
                      .arg(missingVolume)
                      .arg(QDir::toNativeSeparators(missingPath)));
    throw Error(QStringLiteral("Odczyt archiwum przerwany przez użytkownika"));
  }
  window_->SetLabel(QString());
  if (show)
    window_->CloseWindow();
  return names;
}

} // namespace dz
