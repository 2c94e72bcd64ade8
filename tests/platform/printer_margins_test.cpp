#include "platform/error.h"
#include "platform/printer_margins.h"
#include "support/cups_test_server.h"
#include "support/file_helpers.h"
#include "support/fixed_printer_margins.h"
#include "platform/printers.h"

#include <gtest/gtest.h>

using namespace dz;
using namespace dz::test;

// A queue of the private print server whose driver description declares an imageable area 5 mm in
// from every edge reports 5 mm on each side, in inches; "Plik PDF" reaches the whole sheet.
TEST(PrinterMargins, ReadFromTheQueuesDriverDescription) {
  CupsTestServer server;
  ASSERT_TRUE(server.Start()) << server.error().toStdString();
  ASSERT_TRUE(server.AddQueue(QStringLiteral("piec_mm"), CupsTestServer::A4Ppd(14.17)))
      << server.error().toStdString();
  ASSERT_TRUE(server.AddQueue(QStringLiteral("bez_marginesu"), CupsTestServer::A4Ppd(0)))
      << server.error().toStdString();

  const PrinterMargins m = SystemPrinterMargins().UnprintableMargins(QStringLiteral("piec_mm"));
  const double fiveMm = 14.17 / 72;
  EXPECT_NEAR(m.left, fiveMm, 1e-3);
  EXPECT_NEAR(m.top, fiveMm, 1e-3);
  EXPECT_NEAR(m.right, fiveMm, 1e-3);
  EXPECT_NEAR(m.bottom, fiveMm, 1e-3);
  EXPECT_EQ(QueueUnprintableMargins(QStringLiteral("bez_marginesu")), PrinterMargins{});
  EXPECT_EQ(QueueUnprintableMargins(QStringLiteral("Plik PDF")), PrinterMargins{});
  EXPECT_EQ(ErrorText([] { QueueUnprintableMargins(QStringLiteral("nieznana")); }),
            QStringLiteral("Nie znaleziono drukarki: nieznana"));
}

// 25.375 mm to the inch, rounded to whole millimetres: 5 mm declared reads as 5, 0.2 in as 5
// (5.075), 0.22 in as 6 (5.58); measuring the chosen printer makes it the current one.
TEST(PrinterMargins, EdgesInWholeMillimetresAndTheMeasuredPrinterBecomesCurrent) {
  EXPECT_EQ(EdgeMillimetres(0), 0);
  EXPECT_EQ(EdgeMillimetres(14.17 / 72), 5);
  EXPECT_EQ(EdgeMillimetres(0.2), 5);
  EXPECT_EQ(EdgeMillimetres(0.22), 6);

  FixedPrinterMargins source;
  source.margins.insert(QStringLiteral("biuro"), PrinterMargins{0.1, 0.2, 0.3, 0.4});
  const QStringList printers{QStringLiteral("biuro"), QStringLiteral("Plik PDF")};
  EXPECT_EQ(MeasureChosenPrinter(source, printers, 0), (PrinterMargins{0.1, 0.2, 0.3, 0.4}));
  EXPECT_EQ(CurrentPrinterIndex(printers), 0);
  EXPECT_EQ(MeasureChosenPrinter(source, printers, 1), PrinterMargins{});
  EXPECT_EQ(CurrentPrinterIndex(printers), 1);
  ResetCurrentPrinter();
}
