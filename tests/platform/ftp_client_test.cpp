// The FTP session against a real server on loopback: one login for a whole exchange, TLS unless the
// address says "ftp://", the commands of the service exchange, refusals that keep the session, and
// a stop in the middle of a throttled upload.
#include "platform/ftp_client.h"

#include "support/ftp_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz {
namespace {

using test::LocalFtpServer;

// A file that cannot be opened reads as empty, so a missing file shows up as a mismatch wherever
// the expected bytes are not empty.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here returns from this helper only; the calling test goes on and fails at its
// later checks. The QFile destructor closes the file, so the data is on disk before the client or
// server looks at it.
void WriteAll(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Fills every field a test relies on, so a test that wants something else (wrong password, active
// mode) must change it after this call and before Connect.
void Configure(FtpClient &c, const LocalFtpServer &server, bool tls = true) {
  c.host = QStringLiteral("127.0.0.1");
  c.port = server.Port();
  c.plain = !tls;
  c.user = LocalFtpServer::kUser;
  c.password = LocalFtpServer::kPassword;
  if (tls)
    c.caFile = server.CaFile();
  c.connectTimeoutMs = 5000;
  c.lowSpeedSeconds = 10;
}

// Matches by prefix, so "USER " counts logins whatever the name, and "PASS" does not take in
// "PASV".
int Count(const QStringList &commands, const QString &prefix) {
  int n = 0;
  for (const QString &c : commands)
    n += c.startsWith(prefix) ? 1 : 0;
  return n;
}

// The steps share one session and depend on their order: each works in the folder and transfer
// type left by the one before, and the server's log at the end shows what was really sent.
TEST(FtpClient, WholeExchangeRunsOnOneEncryptedLogin) {
  LocalFtpServer server;
  ASSERT_TRUE(server.Start());
  QTemporaryDir local;
  // The length is given because the text holds a NUL: 6 letters, CR, LF, NUL and 0xFF make 10
  // bytes, repeated to 50,000. A text conversion or a string cut at the NUL would change them.
  QByteArray data("binary\r\n\0\xff", 10);
  data = data.repeated(5000);
  WriteAll(local.filePath("up.bin"), data);

  FtpClient c;
  Configure(c, server);
  int connected = 0, disconnected = 0, ends = 0;
  int64_t announced = 0, lastDone = 0;
  c.events.connected = [&] { ++connected; };
  c.events.disconnected = [&] { ++disconnected; };
  c.events.workBegin = [&](int64_t total) { announced = total; };
  c.events.work = [&](int64_t done) { lastDone = done; };
  c.events.workEnd = [&] { ++ends; };

  c.Connect();
  c.ChangeDir("service");
  c.SetType(FtpClient::Type::Ascii);
  // The folder does not exist yet. The refused change must not enter the tracked path, or
  // CurrentDir below would hold ABCDEFGH twice.
  EXPECT_THROW(c.ChangeDir("ABCDEFGH"), Error);
  c.MakeDir("ABCDEFGH");
  // The test server allows no mode changes: the refusal is only a reply.
  EXPECT_TRUE(c.Site("CHMOD 000 ABCDEFGH").startsWith("5"));
  c.ChangeDir("ABCDEFGH");
  EXPECT_EQ(c.CurrentDir(), "service/ABCDEFGH");
  c.SetType(FtpClient::Type::Binary);
  c.Put(local.filePath("up.bin"), "Bin.spa");
  // Checked before Get, which reports through the same callbacks and would overwrite both values.
  EXPECT_EQ(announced, data.size());
  EXPECT_EQ(lastDone, data.size());
  EXPECT_EQ(ReadAll(server.Service() + "/ABCDEFGH/Bin.spa"), data);
  EXPECT_EQ(c.ListNames(), QStringList{"Bin.spa"});
  EXPECT_EQ(c.Size("Bin.spa"), data.size());
  c.SetType(FtpClient::Type::Ascii); // the test server tells no size in ASCII
  EXPECT_EQ(c.Size("Bin.spa"), -1);
  c.SetType(FtpClient::Type::Binary);
  // A missing file gives the same -1 as a size the server will not tell, so -1 alone does not
  // prove absence.
  EXPECT_EQ(c.Size("brak.txt"), -1);
  c.Get("Bin.spa", local.filePath("down.bin"));
  EXPECT_EQ(ReadAll(local.filePath("down.bin")), data);
  // A name that would smuggle a second command is refused before anything is sent.
  EXPECT_THROW(c.Delete("x\r\nDELE Bin.spa"), Error);
  // Also shows that the refused name above deleted nothing, since deleting a missing file throws.
  c.Delete("Bin.spa");
  EXPECT_TRUE(c.ListNames().isEmpty());
  c.Quit();
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(disconnected, 1);
  // One for Put and one for Get; listings, sizes and deletions report no work.
  EXPECT_EQ(ends, 2);

  const QStringList log = server.Commands();
  EXPECT_EQ(Count(log, "USER "), 1) << log.join('|').toStdString();
  // TLS must be asked for before USER, or the name and password would travel in the clear.
  EXPECT_TRUE(log.first().startsWith("AUTH")) << log.join('|').toStdString();
  EXPECT_EQ(Count(log, "PROT P"), 1);
  EXPECT_EQ(Count(log, "SITE CHMOD 000 ABCDEFGH"), 1);
  EXPECT_EQ(log.last(), "QUIT");
}

// A folder whose listing passes the client's bound is refused saying so, not as a connection error.
TEST(FtpClient, AListingOverItsLimitIsNamed) {
  LocalFtpServer server;
  ASSERT_TRUE(server.Start());
  const QString folder = server.Service() + "/DUZO";
  ASSERT_TRUE(QDir().mkpath(folder));
  // 4 MB of names: 17 000 names of 250 characters.
  const QString stem(240, QLatin1Char('x'));
  // Zero padding keeps each name at 240 + 6 = 246 characters. With CR LF that is 248 bytes,
  // 4,216,000 in all, which passes 4 MB even when counted as 4,194,304.
  for (int i = 0; i < 17000; ++i)
    WriteAll(folder + "/" + stem + QString::number(i).rightJustified(6, QLatin1Char('0')), "");
  FtpClient c;
  Configure(c, server);
  c.Connect();
  c.ChangeDir("service");
  c.ChangeDir("DUZO");
  try {
    c.ListNames();
    FAIL() << "listed";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith("Lista plików katalogu service/DUZO na serwerze "))
        << e.text().toStdString();
    EXPECT_TRUE(e.text().endsWith(" jest zbyt długa (ponad 4 MB)")) << e.text().toStdString();
  }
}

TEST(FtpClient, FailedDownloadKeepsTheLocalFileAndTheSession) {
  LocalFtpServer server;
  ASSERT_TRUE(server.Start());
  QTemporaryDir local;
  WriteAll(local.filePath("opis.txt"), "stary opis");
  FtpClient c;
  Configure(c, server);
  c.Connect();
  c.ChangeDir("service");
  try {
    c.Get("r_opis.txt", local.filePath("opis.txt"));
    FAIL() << "downloaded a missing file";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "Brak pliku na serwerze 127.0.0.1");
    EXPECT_TRUE(e.detail().startsWith("550")) << e.detail().toStdString();
  }
  EXPECT_EQ(ReadAll(local.filePath("opis.txt")), "stary opis");
  // A partial download left beside the original would appear here as a second name.
  EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{"opis.txt"});
  EXPECT_TRUE(c.ListNames().isEmpty());
  // The listing above succeeded on the first login, not through a silent reconnect.
  EXPECT_EQ(Count(server.Commands(), "USER "), 1);
}

// The reason comes in Polish; the server's own (English) words only as the detail.
TEST(FtpClient, RefusalsGiveAPolishReasonAndTheServersWordsAsDetail) {
  LocalFtpServer server;
  ASSERT_TRUE(server.Start());
  FtpClient c;
  Configure(c, server);
  c.Connect();
  c.ChangeDir("service");
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *text;
  } cases[] = {
      {"missing folder", [&] { c.ChangeDir("brak"); }, "Na serwerze 127.0.0.1 nie ma folderu service/brak"},
      {"missing file", [&] { c.Delete("brak.txt"); }, "Serwer 127.0.0.1 nie usunął pliku brak.txt"},
  };
  // Both cases run on the same client, so the second also proves that the first refusal left the
  // session usable.
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    try {
      k.run();
      ADD_FAILURE() << "done";
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), QString::fromUtf8(k.text));
      EXPECT_TRUE(e.detail().startsWith("550 ")) << e.detail().toStdString();
    }
  }
  EXPECT_EQ(c.CurrentDir(), "service");
  EXPECT_TRUE(c.ListNames().isEmpty());
}

TEST(FtpClient, RefusedConnectionsSayWhy) {
  // Two servers, because one case needs a server that offers no TLS while the others need one that
  // does.
  LocalFtpServer tls, plain;
  ASSERT_TRUE(tls.Start());
  ASSERT_TRUE(plain.Start(false));
  struct Case {
    const char *name;
    LocalFtpServer *server;
    bool tls;
    std::function<void(FtpClient &)> change;
    const char *text;
  } cases[] = {
      {"wrong password", &tls, true, [](FtpClient &c) { c.password = "zle"; }, "odrzucił nazwę"},
      {"untrusted certificate", &tls, true, [](FtpClient &c) { c.caFile.clear(); }, "certyfikatu"},
      {"no TLS offered", &plain, true, [&](FtpClient &c) { c.caFile = tls.CaFile(); }, "szyfrowanego"},
      {"plain to a TLS server", &tls, false, [](FtpClient &) {}, "odrzucił"},
      {"nobody listening", &tls, true, [](FtpClient &c) { c.port = 1; }, "Nie można połączyć"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    FtpClient c;
    Configure(c, *k.server, k.tls);
    // Applied after Configure, which would otherwise overwrite the changed field.
    k.change(c);
    try {
      c.Connect();
      ADD_FAILURE() << "connected";
    } catch (const Error &e) {
      EXPECT_TRUE(e.text().contains(QString::fromUtf8(k.text))) << e.text().toStdString();
    }
    EXPECT_FALSE(c.Connected());
  }
  // The refused plain login never sent the password.
  EXPECT_EQ(Count(tls.Commands(), "PASS"), 1);
}

TEST(FtpClient, ActiveModeOnAPlainServer) {
  LocalFtpServer server;
  ASSERT_TRUE(server.Start(false));
  QTemporaryDir local;
  WriteAll(local.filePath("a.txt"), "abc\r\n");
  FtpClient c;
  Configure(c, server, false);
  c.passive = false;
  c.Connect();
  c.ChangeDir("service");
  c.Put(local.filePath("a.txt"), "opis.txt");
  EXPECT_EQ(c.ListNames(), QStringList{"opis.txt"});
  c.Get("opis.txt", local.filePath("b.txt"));
  EXPECT_EQ(ReadAll(local.filePath("b.txt")), "abc\r\n");
  const QStringList log = server.Commands();
  // Either command announces the client's listening port, so the test accepts both; what matters
  // is that no passive command was sent.
  EXPECT_GT(Count(log, "EPRT") + Count(log, "PORT"), 0);
  EXPECT_EQ(Count(log, "PASV") + Count(log, "EPSV"), 0);
}

TEST(FtpClient, StopEndsAThrottledUploadAtOnce) {
  LocalFtpServer server;
  ASSERT_TRUE(server.Start(true, 20000));
  QTemporaryDir local;
  WriteAll(local.filePath("big.bin"), QByteArray(2 * 1024 * 1024, 'x'));
  FtpClient c;
  Configure(c, server);
  bool stop = false;
  int disconnected = 0;
  // Waits for the first bytes to go out, so the stop falls inside the transfer, and stays set even
  // if a later report says 0.
  c.events.work = [&](int64_t done) { stop = stop || done > 0; };
  c.events.pump = [&] { return stop; };
  c.events.disconnected = [&] { ++disconnected; };
  c.Connect();
  c.ChangeDir("service");
  QElapsedTimer t;
  t.start();
  EXPECT_THROW(c.Put(local.filePath("big.bin"), "Bin.spk"), FtpAborted);
  EXPECT_LT(t.elapsed(), 45000);
  EXPECT_FALSE(c.Connected());
  // The stop itself closes the session and reports it once, without a Quit.
  EXPECT_EQ(disconnected, 1);
}

TEST(FtpClient, AddressesAndListings) {
  struct {
    const char *text;
    bool valid, plain;
    const char *host;
    int port;
  } addresses[] = {
      {"serwis.example.pl", true, false, "serwis.example.pl", 21},
      {" serwis.example.pl:2121 ", true, false, "serwis.example.pl", 2121},
      {"ftp://127.0.0.1:3000/", true, true, "127.0.0.1", 3000},
      {"FTP://host", true, true, "host", 21},
      {"ftps://host", false, false, "", 21},
      {"http://host", false, false, "", 21},
      {"ftp://host/katalog", false, true, "", 21},
      {"user@host", false, false, "", 21},
      {"host:0", false, false, "", 21},
      {"", false, false, "", 21},
  };
  for (const auto &a : addresses) {
    SCOPED_TRACE(a.text);
    const FtpAddress got = ParseFtpAddress(QString::fromUtf8(a.text));
    EXPECT_EQ(got.valid, a.valid);
    // For a refused address only the valid flag is compared; the other columns of those rows are
    // not checked.
    if (a.valid) {
      EXPECT_EQ(got.plain, a.plain);
      EXPECT_EQ(got.host, QString::fromUtf8(a.host));
      EXPECT_EQ(got.port, a.port);
    }
  }
  // Folder prefixes are cut off, while ".", "..", empty lines and a name with a control character
  // are dropped. Lines may end in CR LF or LF, and the last needs no ending.
  EXPECT_EQ(ParseNameList("r_opis.txt\r\nservice/ABC/r_Bin.spa\n.\n..\n\r\nzły\x01plik\nr_Dane1.zpk"),
            (QStringList{"r_opis.txt", "r_Bin.spa", "r_Dane1.zpk"}));
  // Three times the limit of lines "a": the list is cut at the limit rather than refused, and
  // equal names are not merged, or the size would be 1.
  EXPECT_EQ(ParseNameList(QByteArray(3 * kMaxListedNames, '\n').replace("\n", "a\n")).size(),
            kMaxListedNames);
}

} // namespace
} // namespace dz
