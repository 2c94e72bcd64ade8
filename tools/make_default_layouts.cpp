// Writes the default window layouts of one screen class into the folder named on the command line
// (the seed folder's BIN); run by the build once for each class. The program runs offscreen on a
// screen of the given size and dots per inch over a new database made from the seed, and each list
// window, opened once, writes its section as it does at its first show on a user's screen.
#include "app/default_layout_windows.h"
#include "app/global_instances.h"
#include "foundation/cond_messages.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/ui/application.h"
#include "lists/layout_storage.h"
#include "shell/default_layouts.h"
#include "shell/ui/program_entry.h"
#include "shell/ui/transfer_main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using namespace dz;

// Questions are answered "Tak" (the new database is made); anything else the run reports is printed
// and makes the build fail.
class BuildMessages : public UserMessages {
public:
  int Show(const MessageRequest &request) override {
    if (request.kind == MsgKind::Confirm)
      return request.buttons == MbOkCancel ? IdOk : IdYes;
    if (request.kind == MsgKind::Error || request.kind == MsgKind::DetailError) {
      std::fprintf(stderr, "%s\n", qPrintable(request.text + QLatin1Char(' ') + request.details));
      failed = true;
    }
    return IdOk;
  }
  void Beep() override {}
  bool failed = false;
};

// The conditional messages of the start (large fonts, free space) are acknowledged unseen.
class BuildCondWindow : public CondMessageWindow {
public:
  CondAnswer Show(int, const QString &, int) override { return {1, false}; }
};

bool WriteScreenConfig(const QString &path, int width, int height, int dpi) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  f.write(QStringLiteral(
              "{\"screens\": [{\"name\": \"ekran\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
              "\"logicalDpi\": %3, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
              .arg(width)
              .arg(height)
              .arg(dpi)
              .toUtf8());
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fprintf(stderr, "użycie: %s <folder seed> <folder wynikowy> <szerokość> <wysokość> <dpi>\n",
                 argv[0]);
    return 2;
  }
  const QString seed = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  const QString out = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]), dpi = std::atoi(argv[5]);
  QTemporaryDir work;
  if (!work.isValid() || width <= 0 || height <= 0 || dpi <= 0)
    return 2;
  // The run keeps everything of its own in the temporary folder: settings, temporary files, database.
  const QString config = work.filePath(QStringLiteral("ekran.json"));
  if (!WriteScreenConfig(config, width, height, dpi) || !QDir().mkpath(work.filePath(QStringLiteral("tmp"))))
    return 1;
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  // Large fonts as the earlier version knew them: the same pixels, the text drawn larger.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("HOME", work.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", work.filePath(QStringLiteral("config")).toLocal8Bit());
  qputenv("TMPDIR", work.filePath(QStringLiteral("tmp")).toLocal8Bit());
  qputenv("DZ_SEED_DIR", seed.toLocal8Bit());

  dz::Application app(argc, argv);
  BuildMessages messages;
  ScopedUserMessages shown(&messages);
  const ScreenMetrics screen = CurrentScreenMetrics();
  if (screen.width != width || screen.height != height || screen.at96Dpi != (dpi == 96)) {
    std::fprintf(stderr, "ekran %dx%d%s zamiast %dx%d\n", screen.width, screen.height,
                 screen.at96Dpi ? "" : " (duże czcionki)", width, height);
    return 1;
  }

  BuildCondWindow condWindow;
  QStringList failedWindows;
  std::vector<GlobalInstance> instances = DezozoreInstances();
  for (GlobalInstance &g : instances) {
    if (g.name != QLatin1String("PMainF"))
      continue;
    auto create = g.create;
    g.create = [create, &failedWindows, &condWindow]() -> QObject * {
      QObject *made = create();
      PMainF->SetCondMessageWindow(&condWindow);
      QObject::connect(PMainF, &TMainF::FirstIdleCompleted, PMainF, [&failedWindows] {
        failedWindows = WriteListWindowDefaults();
        QTimer::singleShot(0, PMainF, [] { PMainF->close(); });
      });
      return made;
    };
  }
  const QString database = work.filePath(QStringLiteral("baza"));
  const int rc = RunProgram({QStringLiteral("/DB:") + database}, instances);
  if (rc != 0 || messages.failed || !failedWindows.isEmpty()) {
    std::fprintf(stderr, "nie udało się zapisać domyślnych konfiguracji okien %s\n",
                 qPrintable(failedWindows.join(QStringLiteral(", "))));
    return 1;
  }

  if (!QDir().mkpath(out))
    return 1;
  for (const LayoutSet set : {LayoutSet::Kind1, LayoutSet::Kind2, LayoutSet::Query}) {
    const QString file = DefaultLayoutSetFile(set, screen);
    const auto made = FindPathNoCase(database + QStringLiteral("/BIN"), file);
    if (!made) {
      std::fprintf(stderr, "brak pliku %s\n", qPrintable(file));
      return 1;
    }
    const QString target = QDir(out).filePath(file);
    QFile::remove(target);
    if (!QFile::copy(*made, target)) {
      std::fprintf(stderr, "nie można zapisać %s\n", qPrintable(target));
      return 1;
    }
  }
  return 0;
}
