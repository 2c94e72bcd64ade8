// Text-mode printing from the preview on the private print server: the page's printer text arrives
// in the raw queue byte for byte, a refused job is reported as "Błąd wydruku", the driver is looked
// up by name (a missing one and one without a line height are named), and the print run's text
// mode sends the page instead of laying it out.
#include "data/database_folder.h"
#include "data/pin_drivers.h"
#include "documents/pin_print.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/print_dialog.h"
#include "foundation/codepage.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ztable.h"
#include "platform/printers.h"
#include "platform/raw_print.h"
#include "support/cups_test_server.h"
#include "support/scripted_user.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/patience.h"

namespace {

using namespace dz;

// Shared by all tests of the suite. It stays null when there is no print server or it did not
// start, and SetUp then skips each test.
test::CupsTestServer *server = nullptr;

class PinPrintTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // A machine without the print server's programs is no failure: the server stays null and the
    // tests are skipped.
    if (!test::CupsTestServer::Available())
      return;
    server = new test::CupsTestServer;
    if (!server->Start() || !server->AddQueue(QStringLiteral("igla")) ||
        !server->SetDefault(QStringLiteral("igla"))) {
      // A server that is there but cannot be set up is a failure, reported once for the suite.
      // Setting the pointer back to null keeps the tests from using a half-started server.
      ADD_FAILURE() << server->error().toStdString();
      delete server;
      server = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (server == nullptr)
      GTEST_SKIP() << "no print server";
    ResetProgramVars();
    ResetCurrentPrinter();
    PrepareDatabaseFolder(root.path(), {});
    Vars().MainDir = root.path();
    QDir(root.path()).mkpath(QStringLiteral("work"));
    Vars().WorkDir = root.filePath(QStringLiteral("work"));
    Vars().UserNo = 1;
    settings.OpenUserFiles(1);
    // The queue is shared, so the file of an earlier job is removed; otherwise WaitForJob could
    // hand a test the bytes of the one before it.
    QFile::remove(server->JobFile(QStringLiteral("igla")));
  }
  // GoogleTest calls this even when SetUp skipped the test, so each step here has to cope with
  // nothing having been opened.
  void TearDown() override {
    settings.CloseUserFiles();
    CloseFolderDatabases();
    ResetProgramVars();
  }
  // Writes the page in code page 1250 under the fixed title "Wezwanie", which the print run's test
  // expects as the document name. The file is closed, and so flushed, when f goes out of scope on
  // return.
  QString WritePage(const QString &body) {
    const QString path = QDir(Vars().WorkDir).filePath(QStringLiteral("_zest00011.htm"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToCp1250(QStringLiteral("<HTML><HEAD><TITLE>Wezwanie</TITLE></HEAD><BODY>") + body +
                     QStringLiteral("</BODY></HTML>")));
    return path;
  }
  // The bytes the renderer makes of the page with the defaults and EPSON.
  QByteArray Expected(const QString &file, const QString &title, const QString &header,
                      const QString &footer) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Settings not set here keep the job's defaults. The bytes come from the same renderer as the
    // printed ones, so these tests check what is passed to it and how the result travels, not the
    // layout.
    PinTextJob job;
    job.html = f.readAll();
    job.codes = DefaultPinCodes();
    job.documentName = title;
    job.header = header;
    job.footer = footer;
    return RenderPinText(job);
  }
  // Makes the queue refuse new jobs or take them again. The queue serves the whole suite, so a
  // test that closes it must open it again.
  void Reject(bool reject) {
    QProcess p;
    p.start(reject ? QStringLiteral("cupsreject") : QStringLiteral("cupsaccept"),
            {QStringLiteral("-h"), server->address(), QStringLiteral("igla")});
    ASSERT_TRUE(p.waitForFinished(dz::test::kPatienceMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  }

  QTemporaryDir root;
  Settings settings;
  ScriptedUser user;
};

TEST_F(PinPrintTest, ThePagesPrinterTextArrivesInTheRawQueueByteForByte) {
  const QString page =
      WritePage(QString::fromUtf8("Zażółć gęślą jaźń<BR><TABLE><TR><TD>a</TD><TD>b</TD></TR></TABLE>"));
  PinPrintContext context;
  context.settings = &settings;
  context.footer = QStringLiteral("Stopka");
  ASSERT_TRUE(PrintHtmlInTextMode(page, QStringLiteral("Wezwanie"), QStringLiteral("FIRMA"), false, context));
  // The exact comparison shows that the queue is raw: any conversion on the way would change the
  // escape codes or the Polish letters.
  const QByteArray job = server->WaitForJob(QStringLiteral("igla"));
  EXPECT_EQ(job,
            Expected(page, QStringLiteral("Wezwanie"), QStringLiteral("FIRMA"), QStringLiteral("Stopka")));
}

TEST_F(PinPrintTest, TheDriverIsFoundByNameOrNamedInTheFailure) {
  // EPSON of the built-in rows gives the built-in codes.
  EXPECT_EQ(LoadPinDriver(QStringLiteral("IBM"), nullptr).codes[kPinInit], QByteArray("\x0f"));
  try {
    // An unknown name must throw; the FAIL after it is reached only if some driver was returned
    // instead.
    LoadPinDriver(QStringLiteral("XYZ"), nullptr);
    FAIL();
  } catch (const EPrint2Narrow &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Brak sterownika drukarki o nazwie XYZ"));
  }
  // A row of an older table without a line height.
  ZTable table;
  SetUpPinDriversTable(table);
  OpenPinDrivers(table);
  // The hook that runs before a row is posted is taken off, so that the row can be stored without
  // its line height.
  table.beforePost = nullptr;
  table.append();
  table.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("STARA"));
  // The field is made null, which is not the same as a height of zero.
  table.fieldByName(QStringLiteral("Wysokosc")).clear();
  table.post();
  // The table is closed before LoadPinDriver looks for the row by name.
  table.close();
  try {
    LoadPinDriver(QStringLiteral("STARA"), nullptr);
    FAIL();
  } catch (const EPrint2Narrow &e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("STARA"))) << e.text().toStdString();
  }
}

TEST_F(PinPrintTest, ThePreviewReportsARefusedJobAndAMissingDriver) {
  TBrowseF w(&settings);
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  w.ShowDocument(761, 0, WritePage(QStringLiteral("tekst<BR>")), 0);
  Reject(true);
  w.PrintInTextMode();
  // The queue is opened again before anything is checked, so a failed expectation cannot leave it
  // closed for the tests that follow.
  Reject(false);
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Błąd wydruku")});
  user.Clear();

  // Names a driver that does not exist in the user's settings. The window is already open, so the
  // next print shows that the name is read anew for each run.
  settings.UserIni()->Update([](IniDocument &doc) {
    doc.SetValue(QStringLiteral("Wydruki"), QStringLiteral("PinPrtStandardDrv"), "XYZ");
  });
  w.PrintInTextMode();
  // Exactly one message is expected: the missing driver is named, and "Błąd wydruku" does not
  // follow it.
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Brak sterownika drukarki o nazwie XYZ")});
  w.close();
}

TEST_F(PinPrintTest, ThePrintRunsTextModeSendsThePageInsteadOfLayingItOut) {
  TBrowseF w(&settings);
  // Only kind 0 gives a text, so the footer in the job proves that the print run asked for that
  // kind.
  w.PrintFooter = [](int kind) { return kind == 0 ? QStringLiteral("Stopka programu") : QString(); };
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  const QString page = WritePage(QStringLiteral("Wiersz pierwszy<BR>"));
  w.ShowDocument(761, 0, page, 0);
  // Text mode is switched on in the dialog itself, and OKBtnClick tells whether the dialog accepts
  // its fields.
  w.ShowPrintDialog = [](TStronyF &d) {
    d.chkPinPrinter->setChecked(true);
    return d.OKBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  w.DrukujClick();
  const QByteArray job = server->WaitForJob(QStringLiteral("igla"));
  // The document name comes from the page's TITLE and the header from the window; neither is
  // passed in by the test.
  EXPECT_EQ(job, Expected(page, QStringLiteral("Wezwanie"), w.HeaderText, QStringLiteral("Stopka programu")));
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join(QLatin1Char('|')).toStdString();
  w.close();
}

} // namespace
