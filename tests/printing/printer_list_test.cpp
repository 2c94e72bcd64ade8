// The printer list against a private print server holding two queues: both queues in the server's
// order, then "Plik PDF"; the server's default queue is the application's current printer, which the
// print dialog shows and leaves as it is.
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/printers.h"
#include "printing/ui/print_range_dialog.h"
#include "support/cups_test_server.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

class PrinterListTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    server = new CupsTestServer;
    started = CupsTestServer::Available() && server->Start() && server->AddQueue(QStringLiteral("Pierwsza")) &&
              server->AddQueue(QStringLiteral("Druga")) && server->SetDefault(QStringLiteral("Druga"));
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(started) << "the private print server did not start";
    ResetProgramVars();
    ResetCurrentPrinter();
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    SetCurrentUserNo(1);
    settings.OpenUserFiles(1);
  }
  void TearDown() override {
    ResetCurrentPrinter();
    ResetProgramVars();
  }

  static CupsTestServer *server;
  static bool started;
  QTemporaryDir db;
  Settings settings;
};

CupsTestServer *PrinterListTest::server = nullptr;
bool PrinterListTest::started = false;

TEST_F(PrinterListTest, QueuesThenPdfWithTheServersDefaultCurrent) {
  const QStringList printers = AvailablePrinters();
  ASSERT_EQ(printers.size(), 3) << qPrintable(printers.join(", "));
  EXPECT_TRUE(printers.mid(0, 2) == QStringList({"Druga", "Pierwsza"}) ||
              printers.mid(0, 2) == QStringList({"Pierwsza", "Druga"}))
      << qPrintable(printers.join(", "));
  EXPECT_EQ(printers.last(), "Plik PDF");
  EXPECT_EQ(printers.at(CurrentPrinterIndex(printers)), "Druga");
  EXPECT_EQ(CurrentPrinterName(), "Druga");
  EXPECT_FALSE(IsPdfPrinter(printers, 0));
  EXPECT_TRUE(IsPdfPrinter(printers, 2));

  // Another current printer is kept by name, the PDF entry by its place.
  const int first = int(printers.indexOf("Pierwsza"));
  SetCurrentPrinter(printers, first);
  EXPECT_EQ(CurrentPrinterIndex(printers), first);
  SetCurrentPrinter(printers, 2);
  EXPECT_EQ(CurrentPrinterIndex(printers), 2);
  EXPECT_EQ(CurrentPrinterName(), "Plik PDF");
  SetCurrentPrinter(printers, 7);
  EXPECT_EQ(CurrentPrinterIndex(printers), 2);
  // A queue that went away gives way to the default.
  SetCurrentPrinter({"Zniknela", "Plik PDF"}, 0);
  EXPECT_EQ(CurrentPrinterName(), "Druga");
}

TEST_F(PrinterListTest, DialogListsBothQueuesAndPdfAndLeavesTheCurrentPrinter) {
  TPrnRangeF dialog(settings);
  QStringList shown;
  QTimer::singleShot(0, &dialog, [&] {
    for (int i = 0; i < dialog.ComboBox1->count(); ++i)
      shown << dialog.ComboBox1->itemText(i);
    EXPECT_EQ(dialog.ComboBox1->currentText(), "Druga");
    dialog.ComboBox1->setCurrentIndex(int(shown.indexOf("Pierwsza")));
    dialog.PrintBtn->click();
  });
  dialog.Execute(ModeTransfers);
  ASSERT_EQ(shown.size(), 3);
  EXPECT_TRUE(shown.contains("Druga"));
  EXPECT_TRUE(shown.contains("Pierwsza"));
  EXPECT_EQ(shown.last(), "Plik PDF");
  EXPECT_EQ(dialog.Outcome, OutcomePrint);
  EXPECT_EQ(dialog.PrinterIndex, shown.indexOf("Pierwsza"));
  EXPECT_EQ(CurrentPrinterName(), "Druga");
}

} // namespace
} // namespace dz::test
