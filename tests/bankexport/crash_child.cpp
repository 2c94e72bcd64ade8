// Exports a firm's transfers to Citibank and kills itself (SIGKILL) at the named point of the run:
// "row:N" after the Nth row, "written" before the target is replaced, "renamed" after it,
// "marked" after the marks are committed, "none" not at all.
// Usage: crash_child <firm folder> <target> <point>
#include "bankexport/export_record.h"
#include "bankexport/export_run.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4)
    return 2;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QByteArray point = argv[3];
  int rows = 0;
  dz::SetBankExportProbe([&](const char *reached) {
    const QByteArray here(reached);
    if (here == "row")
      ++rows;
    if ((here == "row" && point == "row:" + QByteArray::number(rows)) || here == point)
      std::raise(SIGKILL);
  });
  try {
    dz::Database db(folder, false);
    dz::Dataset transfers(&db);
    transfers.setTableName(QStringLiteral("NPrzelew.DB"));
    transfers.setIndexName(QStringLiteral("Wg daty"));
    transfers.open();
    dz::BankExportRequest request;
    request.system = dz::SysCitibank;
    request.target = QString::fromLocal8Bit(argv[2]);
    dz::RunBankExport(transfers, request, {});
  } catch (const dz::Error &e) {
    std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
    return 1;
  }
  return 0;
}
