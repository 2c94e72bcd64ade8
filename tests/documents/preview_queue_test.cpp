// Printing from the preview on a queue of a private print server: without "Drukuj jako jeden
// dokument" every page is its own job, with it the pages go as one.
#include "documents/ui/browse_window.h"
#include "documents/ui/print_dialog.h"

#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/printers.h"
#include "support/cups_test_server.h"
#include "support/scripted_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/patience.h"

namespace {

using namespace dz;
using dz::test::CupsTestServer;

// The jobs the queue has finished.
int CompletedJobs(const CupsTestServer &server, const QString &queue) {
  QProcess p;
  p.start("lpstat", {"-h", server.address(), "-W", "completed", "-o", queue});
  p.waitForFinished(dz::test::kPatienceMs);
  // One line of output is one finished job. Empty parts are dropped, so the final newline adds
  // nothing and no output at all counts as 0.
  return int(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size());
}

// Asks again every 200 ms until at least the wanted number has finished or the patience runs out.
// It returns the last count either way, so a timeout shows up as a smaller number in the caller's
// comparison.
int WaitForJobs(const CupsTestServer &server, const QString &queue, int wanted) {
  QElapsedTimer clock;
  clock.start();
  int jobs = 0;
  while ((jobs = CompletedJobs(server, queue)) < wanted && clock.elapsed() < dz::test::kPatienceMs)
    QThread::msleep(200);
  return jobs;
}

TEST(PreviewQueueTest, PagesGoAsOneJobOrAJobEach) {
  CupsTestServer server;
  ASSERT_TRUE(server.Start()) << server.error().toStdString();
  ASSERT_TRUE(server.AddQueue("kolejka", CupsTestServer::A4Ppd(0))) << server.error().toStdString();
  QTemporaryDir dir;
  ResetProgramVars();
  Vars().WorkDir = dir.path();
  ScriptedUser user;
  TBrowseF w(nullptr);
  w.FirmName = [] { return QStringLiteral("Firma"); };
  for (int p = 1; p <= 2; ++p) {
    QFile f(dir.filePath(QStringLiteral("_zest0001%1.htm").arg(p)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToCp1250(QStringLiteral("<HTML><BODY>Strona pliku %1</BODY></HTML>").arg(p)));
  }
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  w.ShowDocument(761, 2, dir.filePath("_zest00011.htm"), 0);
  const QStringList printers = AvailablePrinters();
  // The queue has to be first in the list, because index 0 is what gets selected below.
  ASSERT_EQ(printers.indexOf("kolejka"), 0);
  SetCurrentPrinter(printers, 0);

  // Captured by reference, so the same dialog hook serves both printouts.
  bool oneJob = false;
  w.ShowPrintDialog = [&](TStronyF &d) {
    EXPECT_EQ(d.cmbPrinter->currentText(), "kolejka");
    d.chkAsOneDoc->setChecked(oneJob);
    return d.OKBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  w.DrukujClick();
  // Two page files of one short page each, printed separately: 2 jobs.
  EXPECT_EQ(WaitForJobs(server, "kolejka", 2), 2);
  EXPECT_FALSE(server.WaitForJob("kolejka").isEmpty());

  oneJob = true;
  w.DrukujClick();
  // The count includes the first printout's jobs: 2 + 1 = 3.
  EXPECT_EQ(WaitForJobs(server, "kolejka", 3), 3);
  // The wait above ends as soon as the third job is done. Pages sent separately would make a
  // fourth, perhaps a little later, so the count is taken again after a pause.
  QThread::msleep(500);
  EXPECT_EQ(CompletedJobs(server, "kolejka"), 3);
  w.hide();
}

} // namespace
