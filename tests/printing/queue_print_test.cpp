#include "platform/error.h"
#include "printing/ui/page_output.h"
#include "sample_pages.h"
#include "support/cups_test_server.h"

#include <QPrinterInfo>
#include <gtest/gtest.h>

using namespace dz;
using namespace dz::test;

namespace {

// One private print server for the program, with one queue that takes PDF as it is.
class QueuePrintTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    server = new CupsTestServer;
    started = server->Start() && server->AddQueue(QStringLiteral("biuro"), CupsTestServer::A4Ppd(14.17));
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(started) << server->error().toStdString(); }

  static CupsTestServer *server;
  static bool started;
};
CupsTestServer *QueuePrintTest::server = nullptr;
bool QueuePrintTest::started = false;

} // namespace

// The sample goes to the queue as one job: it arrives whole, A4, and the copies travel as the job's
// copy count.
TEST_F(QueuePrintTest, JobArrivesWithItsCopyCount) {
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(QStringLiteral("biuro")));
  QTemporaryDir dir;
  const SamplePrintout sample = MakeSamplePrintout(dir.path());
  PrintPages(sample.document, QStringLiteral("biuro"), 3);
  const QByteArray job = server->WaitForJob(QStringLiteral("biuro"));
  ASSERT_FALSE(job.isEmpty()) << server->ErrorLog().toStdString();
  const QString file = dir.filePath(QStringLiteral("zadanie.pdf"));
  Put(file, job);
  EXPECT_EQ(PdfPageCount(file), 2);
  EXPECT_TRUE(PdfInfo(file).contains(QStringLiteral("(A4)")));
  EXPECT_EQ(server->JobCopies(QStringLiteral("biuro")), 3);
  ExpectSampleWords(sample, PdfWords(file));
}

TEST_F(QueuePrintTest, UnknownQueueIsReported) {
  PageDocument doc;
  doc.pages.push_back(Page{});
  EXPECT_EQ(ErrorText([&] { PrintPages(doc, QStringLiteral("nieznana"), 1); }),
            QStringLiteral("Nie znaleziono drukarki: nieznana"));
}
