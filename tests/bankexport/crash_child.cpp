// Exports a firm's transfers and kills itself (SIGKILL) at the named point of the run: "row:N" after
// the Nth row, "written" before the files are put in place, "moved:N" after the Nth file moved,
// "renamed" when they are in place but the marks not committed, "marked" after the commit, "none"
// not at all. "meet:N" kills nothing: at "written" it leaves "<target>.meet" and waits until N such
// files stand in the target's folder, so that N runs mark at the same moment.
// Usage: crash_child <firm folder> <target> <point> [citibank | parts:<lines per part>]
#include "bankexport/export_options.h"
#include "bankexport/export_record.h"
#include "bankexport/export_run.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4 && argc != 5)
    return 2;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString target = QString::fromLocal8Bit(argv[2]);
  const QByteArray point = argv[3];
  const QByteArray kind = argc == 5 ? QByteArray(argv[4]) : QByteArray("citibank");
  int rows = 0, moved = 0;
  dz::SetBankExportProbe([&](const char *reached) {
    const QByteArray here(reached);
    if (here == "row")
      ++rows;
    if (here == "moved")
      ++moved;
    if ((here == "row" && point == "row:" + QByteArray::number(rows)) ||
        (here == "moved" && point == "moved:" + QByteArray::number(moved)) || here == point)
      std::raise(SIGKILL);
    if (here == "written" && point.startsWith("meet:")) {
      const QFileInfo info(target);
      QFile mark(target + QStringLiteral(".meet"));
      mark.open(QIODevice::WriteOnly);
      mark.close();
      const int expected = point.mid(5).toInt();
      for (int i = 0; i < 6000; ++i) {
        if (QDir(info.path()).entryList({QStringLiteral("*.meet")}, QDir::Files).size() >= expected)
          break;
        QThread::msleep(10);
      }
    }
  });
  try {
    dz::Database db(folder, false);
    dz::Dataset transfers(&db);
    transfers.setTableName(QStringLiteral("NPrzelew.DB"));
    transfers.setIndexName(QStringLiteral("Wg daty"));
    transfers.open();
    dz::BankExportRequest request;
    request.system = dz::SysCitibank;
    if (kind.startsWith("parts:")) {
      request.system = dz::SysBZWBK24;
      request.options.Set(QStringLiteral("LinesPerPart"), QString::fromLatin1(kind.mid(6)));
      request.options.Set(QStringLiteral("VersionNo"), QStringLiteral("3220106"));
    }
    request.target = target;
    request.transfersTable = true;
    dz::RunBankExport(transfers, request, {});
  } catch (const dz::Error &e) {
    std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
    return 1;
  }
  return 0;
}
