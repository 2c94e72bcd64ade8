#include "platform/error.h"
#include "platform/printer_margins.h"
#include "support/cups_test_server.h"
#include "support/file_helpers.h"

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
