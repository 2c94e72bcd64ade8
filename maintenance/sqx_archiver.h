// The program's archiver: the three operations of its archive window (compress into one archive,
// compress into volumes, extract) over zip archives. SPK and the SPX archive with its parts are
// such zips; a password encrypts every entry with AES-256. The window itself is a view the user
// interface installs (SqxWindow); headless runs show nothing and refuse every volume prompt.
//
// Nothing here is silent: a failure raises with its Polish text and leaves no partial output.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace dz {

// What the archive window shows and asks.
class SqxWindow {
public:
  virtual ~SqxWindow() = default;
  virtual void ShowWindow(const QString & /*caption*/) {}
  virtual void SetLabel(const QString & /*text*/) {}
  // The bar's position and maximum, and the percent text beside it.
  virtual void SetBar(int /*position*/, int /*maximum*/, const QString & /*percent*/) {}
  virtual void CloseWindow() {}
  // Lets pending window messages run.
  virtual void ProcessEvents() {}
  // Writing volumes: the folder for volume n (from 1 after the archive file) when `folder` has too
  // little free space. Empty: the user cancelled.
  virtual QString AskVolumeFolder(const QString & /*folder*/, int /*volume*/) { return {}; }
  // Reading: the folder holding a missing volume (number from 2, the path looked for). Empty: cancel.
  virtual QString AskMissingVolume(int /*volume*/, const QString & /*path*/) { return {}; }
};

// One file of an archive: its path on disk and its entry name (a plain name).
struct ArchiveItem {
  QString path;
  QString name;
};

// The archive window's label texts. Kind: 1 compressing a new file (else re-compressing) for a
// compressed file (reason 5); 2 extracting, 11 testing, else a temporary extraction for an extracted
// file (reason 6); reason 11 a deleted file.
QString SqxLabel(int reason, int kind, const QString &name);
// The caption with its suffix ("Kompresja archiwum 2/3").
QString SqxCaption(const QString &caption, const QString &suffix);
// The volume sizes of the SPX window's list in bytes (KB = 1024); index 0 "Bez limitu" is 0.
int64_t VolumeBytes(int index);
QStringList VolumeSizeTexts();

class SqxArchiver {
public:
  explicit SqxArchiver(SqxWindow *window = nullptr);

  // Extensions and names that a folder mask leaves out (";.exe;" and ";<name>;" lists, lower case).
  QString ExcludedExtensions =
      QStringLiteral(";.exe;.ex_;.chm;.dll;.bmp;.ico;.sqx;.png;._xe;.gif;.htm;.pdf;");
  QString ExcludedNames;
  // The bar counts files instead of the percent.
  bool FileCountMode = false;
  // Every next-volume request is refused.
  bool NoNextVolume = false;
  // Not empty: every entry encrypted with AES-256 (and needed to read it back).
  QString Password;

  // The plain files of a folder mask ("folder/*.*") less the excluded extensions and names.
  std::vector<ArchiveItem> MaskItems(const QString &mask) const;

  // Writes the files into a new archive (an existing one is replaced only when the new one is
  // complete). Raises on any failure, with nothing left behind.
  void CompressToArchive(const std::vector<ArchiveItem> &items, const QString &archive, bool show,
                         const QString &suffix = {});
  // The same cut into volumes of the indexed size: the file, then <base>.001, <base>.002 ... Each
  // volume is written beside its place and the target and its old volumes are replaced only when
  // every volume is complete. A volume's folder without the space it needs asks the window for
  // another (Cancel raises "Archiwizacja przerwana przez użytkownika"). A full disk raises "Brak
  // miejsca w folderze docelowym (<archive>)", other write failures "Błąd archiwizacji nr <n>".
  void CompressToVolumes(const std::vector<ArchiveItem> &items, const QString &archive, bool show,
                         int volumeIndex);
  // Extracts the entries matching the name (a mask with "*", or a part of the entry's name, any
  // letter case) into the folder and returns their names. Archives of other formats raise
  // "Nieznany format archiwum: ..."; hostile entries refuse the whole archive, writing nothing.
  QStringList ExtractArchive(const QString &archive, const QString &target, bool show, const QString &name,
                             const QString &suffix = {});

  // The volume files the last CompressToVolumes wrote, the archive file first.
  const QStringList &WrittenVolumes() const { return volumes_; }

private:
  void Write(const std::vector<ArchiveItem> &items, const QString &archive, bool show, const QString &caption,
             int volumeIndex);

  SqxWindow *window_;
  SqxWindow silent_;
  QStringList volumes_;
};

} // namespace dz
