// The start's clearing of what killed runs left, over an SPX archive in 2 MB volumes whose writer
// was killed before each of its renames while it replaced an older one, in the database folder and
// in BIN/ARCHIWUM: afterwards the folder holds one whole archive, the old or the new, under its
// visible names, with nothing hidden beside it.
#include "foundation/files.h"
#include "maintenance/dead_run_leftovers.h"
#include "maintenance/sqx_archiver.h"
#include "platform/error.h"
#include "platform/zip_archive.h"
#include "support/stop_at_rename.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace {

using namespace dz;

class RoomyDisk : public DiskInfo {
public:
  std::optional<int64_t> FreeBytes(const QString &) override { return std::nullopt; }
  QStringList RemovableRoots() override { return {}; }
};

QByteArray Noise(int size, quint32 seed) {
  QByteArray b(size, Qt::Uninitialized);
  QRandomGenerator gen(seed);
  for (char &c : b)
    c = char(gen.generate());
  return b;
}

QByteArray Read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class DeadRunLeftoversTest : public ::testing::Test {
protected:
  QTemporaryDir root, work;
  RoomyDisk disk;
  void SetUp() override { SetDiskInfo(&disk); }
  void TearDown() override { SetDiskInfo(nullptr); }
  QString W(const QString &name) const { return work.filePath(name); }
};

// The clearing runs on what the kill left once as the start finds it, and once with what a look
// taken before the list was written found (a run killed between the start's look and its clearing).
TEST_F(DeadRunLeftoversTest, AReplacementCutOffByAKillIsFinishedNotDestroyed) {
  struct Version {
    int size;
    const char *note;
  };
  struct Case {
    Version old, fresh;
  } cases[] = {{{3 * 1024 * 1024, "stare"}, {7 * 1024 * 1024, "nowe"}},
               {{7 * 1024 * 1024, "stare"}, {3 * 1024 * 1024, "nowe"}}};
  auto write = [&](const Version &v, const QString &archive) {
    const QString folder = W(QString::fromLatin1(v.note));
    Write(folder + "/a.bin", Noise(v.size, quint32(v.size)));
    Write(folder + "/b.txt", v.note);
    SqxArchiver sqx;
    sqx.CompressToVolumes({{folder + "/a.bin", "a.bin"}, {folder + "/b.txt", "b.txt"}}, archive, false, 5);
  };
  // Which version the archive holds, read back whole.
  auto holds = [&](const QString &archive) -> QString {
    QDir(W("back")).removeRecursively();
    try {
      SqxArchiver().ExtractArchive(archive, W("back"), false, "*.*");
    } catch (const Error &e) {
      return "błąd: " + e.text() + " " + e.detail();
    }
    const QByteArray note = Read(W("back/b.txt"));
    return Read(W("back/a.bin")) == Read(W(QString::fromUtf8(note) + "/a.bin")) ? QString::fromUtf8(note)
                                                                                : "inne dane";
  };
  for (const QString &place : {QString(), QStringLiteral("BIN/ARCHIWUM")}) {
    const QString folder = place.isEmpty() ? root.path() : root.filePath(place);
    const QString archive = folder + "/X.spx";
    for (const Case &c : cases) {
      for (const bool staleLook : {false, true}) {
        SCOPED_TRACE(place.toStdString() + " " + std::to_string(c.old.size) + " -> " +
                     std::to_string(c.fresh.size) + (staleLook ? " stale" : " fresh"));
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.filePath("BIN/ARCHIWUM"));
        write(c.old, archive);
        const QStringList oldFiles = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QDir(W("saved")).removeRecursively();
        QDir().mkpath(W("saved"));
        for (const QString &f : oldFiles)
          QFile::copy(folder + "/" + f, W("saved/" + f));
        for (int n = 1;; ++n) {
          SCOPED_TRACE(n);
          for (const QString &f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder + "/" + f);
          for (const QString &f : oldFiles)
            QFile::copy(W("saved/" + f), folder + "/" + f);
          const int code = WriteStoppingAtRename(n, [&] { write(c.fresh, archive); });
          ASSERT_TRUE(code == 0 || code == 9) << code;

          DeadRunLeftovers found;
          if (staleLook) {
            // Every hidden volume and list being written, as a look taken while the writer was still
            // at work saw them.
            for (const QString &f :
                 QDir(folder).entryList({".*.czesc", ".*.nowe.tmp"}, QDir::Files | QDir::Hidden))
              found.files << folder + "/" + f;
          } else {
            found = FindDeadRunLeftovers(root.path());
          }
          ClearDeadRunLeftovers(root.path(), found);

          const QString version = holds(archive);
          if (code == 0)
            EXPECT_EQ(version, "nowe");
          else
            EXPECT_TRUE(version == "stare" || version == "nowe") << version.toStdString();
          // One whole set under the visible names, nothing hidden left beside it.
          QStringList volumes;
          for (const QString &v : ZipVolumes(archive))
            volumes << QFileInfo(v).fileName();
          volumes.sort();
          EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' ').toStdString(),
                    volumes.join(' ').toStdString());
          EXPECT_TRUE(FindDeadRunLeftovers(root.path()).empty());
          if (code == 0)
            break;
          ASSERT_LT(n, 50);
        }
      }
    }
  }
}

} // namespace
