// The SMTP client and the MIME builder against a real mail server on loopback: a message with a
// login over STARTTLS read back by Python's parser, the refusals told by the server's own line
// (554 after DATA, a wrong password), no login sent where TLS is not offered, the pump's stop
// against a server that never answers, and header texts that cannot add a header.
#include "platform/error.h"
#include "platform/mail_message.h"
#include "platform/smtp_client.h"
#include "support/smtp_server.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace dz;
using dz::test::LocalSmtpServer;

namespace {

// Takes port and CA file from the server, so start the server before calling this. With login
// false, the login fields of the client keep their defaults.
SmtpClient ClientFor(const LocalSmtpServer &server, bool login = true) {
  SmtpClient c;
  c.host = QStringLiteral("127.0.0.1");
  c.port = server.Port();
  c.caFile = server.CaFile();
  if (login) {
    c.authLogin = true;
    c.user = LocalSmtpServer::kUser;
    c.password = LocalSmtpServer::kPassword;
  }
  return c;
}

// A message with two attachments; only the recipients vary between tests. The body is given as ISO
// 8859-2 bytes, and its first literal is split after \xB1 because a hex escape takes in every hex
// digit that follows, here the "c" of "czniku".
MailMessage Message(const QStringList &to) {
  MailMessage m;
  m.subject = QStringLiteral("Zestawienie za marzec");
  m.fromAddress = QStringLiteral("biuro@firma.pl");
  m.fromName = QStringLiteral("Biuro rachunkowe");
  m.to = to;
  // "Zażółć" in ISO 8859-2.
  m.body = QByteArray("W za\xB3\xB1"
                      "czniku: zestawienie\nZa\xBF\xF3\xB3\xE6\n");
  // The second attachment is 3000 bytes without a line break, longer than an SMTP line may be, so
  // it arrives whole only if it is encoded for transfer.
  m.attachments = {{QStringLiteral("strona1.htm"), QByteArray("<html>1</html>")},
                   {QStringLiteral("strona2.htm"), QByteArray(3000, 'x')}};
  return m;
}

class SmtpClientTest : public ::testing::Test {
protected:
  // A fatal failure here makes GoogleTest skip the test body. Each test gets its own fixture
  // object, so its own server.
  void SetUp() override { ASSERT_TRUE(server.Start()); }
  LocalSmtpServer server;
};

TEST_F(SmtpClientTest, SendsOverStartTlsWithLoginAndTheServerReadsEveryPart) {
  const QByteArray data = BuildMailMessage(Message({"a@x.pl", "b@y.pl"}));
  std::vector<int64_t> work;
  // -2 is no possible size, so a workBegin that never fires cannot pass for a real announcement.
  int64_t announced = -2;
  bool connected = false, ended = false, disconnected = false;
  TransferEvents events;
  events.connected = [&] { connected = true; };
  events.workBegin = [&](int64_t n) { announced = n; };
  events.work = [&](int64_t n) { work.push_back(n); };
  events.workEnd = [&] { ended = true; };
  events.disconnected = [&] { disconnected = true; };
  const SmtpResult r = ClientFor(server).Send("biuro@firma.pl", {"a@x.pl", "b@y.pl"}, data, events);
  ASSERT_TRUE(r.ok) << r.errorText.toStdString();
  EXPECT_TRUE(connected && ended && disconnected);
  EXPECT_EQ(announced, data.size());
  // Must stop the test here, as back() on an empty vector is undefined. The last value reported
  // equals the full size, so work carries a running total.
  ASSERT_FALSE(work.empty());
  EXPECT_EQ(work.back(), data.size());

  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonObject m = messages[0].toObject();
  // These are the envelope's recipients, in the order passed to Send.
  EXPECT_EQ(m["rcpt"].toArray(), QJsonArray({"a@x.pl", "b@y.pl"}));
  EXPECT_EQ(m["mailFrom"].toString(), "biuro@firma.pl");
  EXPECT_EQ(m["subject"].toString(), "Zestawienie za marzec");
  EXPECT_EQ(m["from"].toString(), "\"Biuro rachunkowe\" <biuro@firma.pl>");
  const QJsonArray parts = m["parts"].toArray();
  // The body text comes first, then the two attachments in the order they were added.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0].toObject()["charset"].toString(), "iso-8859-2");
  // The body's bare \n line ends come back as \r\n.
  EXPECT_EQ(parts[0].toObject()["text"].toString(),
            QStringLiteral("W załączniku: zestawienie\r\nZażółć\r\n"));
  EXPECT_EQ(parts[1].toObject()["filename"].toString(), "strona1.htm");
  EXPECT_EQ(parts[1].toObject()["text"].toString(), "<html>1</html>");
  EXPECT_EQ(parts[2].toObject()["filename"].toString(), "strona2.htm");
  EXPECT_EQ(parts[2].toObject()["size"].toInt(), 3000);
}

// Each refusal is the server's line, never counted as sent, and the message is not stored.
TEST_F(SmtpClientTest, RefusalsAreTheServersLineAndNeverSuccess) {
  struct Case {
    const char *name;
    QString password;
    QString recipient;
    QString expectedStart;
  } cases[] = {
      {"554 after DATA", LocalSmtpServer::kPassword, "odmowa@x.pl", "554 5.7.1 Message refused"},
      {"wrong password", "zle", "a@x.pl", "535"},
  };
  // Both cases use the fixture's one server, so the count after the loop covers them together.
  for (const Case &c : cases) {
    SmtpClient client = ClientFor(server);
    client.password = c.password;
    bool ended = false;
    TransferEvents events;
    events.workEnd = [&] { ended = true; };
    const SmtpResult r =
        client.Send("biuro@firma.pl", {c.recipient}, BuildMailMessage(Message({c.recipient})), events);
    EXPECT_FALSE(r.ok) << c.name;
    // After a 554 the data has already gone out, yet workEnd must stay silent: it marks an
    // accepted message, not the last byte sent.
    EXPECT_FALSE(ended) << c.name;
    EXPECT_TRUE(r.errorText.startsWith(c.expectedStart)) << c.name << ": " << r.errorText.toStdString();
  }
  EXPECT_EQ(server.MessageCount(), 0);
}

// Not a fixture test, because it needs a server started with false.
TEST(SmtpClientPlain, ALoginIsNeverSentWhereTlsIsNotOffered) {
  LocalSmtpServer plain;
  ASSERT_TRUE(plain.Start(false));
  SmtpClient client = ClientFor(plain);
  const SmtpResult r = client.Send("biuro@firma.pl", {"a@x.pl"}, BuildMailMessage(Message({"a@x.pl"})));
  EXPECT_FALSE(r.ok);
  // This text is the client's own, unlike the refusals above, which quote the server.
  EXPECT_EQ(r.errorText, QStringLiteral("Serwer 127.0.0.1 nie oferuje szyfrowanego połączenia (STARTTLS)"));
  EXPECT_EQ(plain.MessageCount(), 0);
  // Without a login the same server takes the message in clear.
  const SmtpResult open =
      ClientFor(plain, false).Send("biuro@firma.pl", {"a@x.pl"}, BuildMailMessage(Message({"a@x.pl"})));
  EXPECT_TRUE(open.ok) << open.errorText.toStdString();
  EXPECT_EQ(plain.MessageCount(), 1);
}

TEST_F(SmtpClientTest, ThePumpStopsAServerThatNeverAnswers) {
  QElapsedTimer clock;
  clock.start();
  int pumps = 0;
  TransferEvents events;
  // Returning true asks Send to give up; that happens on the 41st call.
  events.pump = [&] { return ++pumps > 40; }; // about two seconds
  const SmtpResult r = ClientFor(server).Send("biuro@firma.pl", {"cisza@x.pl"},
                                              BuildMailMessage(Message({"cisza@x.pl"})), events);
  // aborted tells a stop by the pump from a refusal by the server.
  EXPECT_TRUE(r.aborted);
  EXPECT_FALSE(r.ok);
  EXPECT_LT(clock.elapsed(), 45000); // the server timeout would take a minute
}

// CR and LF in header texts each become a blank, so "Faktura\r\nBcc" turns into "Faktura", two
// blanks and "Bcc" on the same line. Addresses are not repaired this way but refused with an
// Error.
TEST(MailMessage, HeaderTextsCannotAddHeadersAndAddressesMustBePlain) {
  MailMessage m = Message({"a@x.pl"});
  m.subject = QStringLiteral("Faktura\r\nBcc: ukryty@z.pl");
  m.fromName = QStringLiteral("Jan\nBcc: ukryty@z.pl");
  m.attachments = {{QStringLiteral("a\"\r\nBcc: ukryty@z.pl.htm"), QByteArray("x")}};
  const QByteArray data = BuildMailMessage(m);
  // Splitting at \n alone also catches a line begun by a bare LF, as in the sender's name.
  for (const QByteArray &line : data.split('\n'))
    EXPECT_FALSE(line.startsWith("Bcc")) << line.toStdString();
  EXPECT_TRUE(data.contains("Subject: Faktura  Bcc: ukryty@z.pl\r\n"));

  for (const char *badText :
       {"a@x.pl\r\nBcc: b@y.pl", "Jan <a@x.pl>", " a@x.pl", "a@@x.pl", "ax.pl", "a@x.pl,b@y.pl"}) {
    const QString bad = QString::fromLatin1(badText);
    EXPECT_FALSE(IsPlainMailAddress(bad)) << bad.toStdString();
    MailMessage withBad = Message({bad});
    EXPECT_THROW(BuildMailMessage(withBad), Error) << bad.toStdString();
  }
  // Dots, a plus and a hyphen are legal, so the check must not be tightened to letters and digits.
  EXPECT_TRUE(IsPlainMailAddress("jan.kowalski+biuro@firma-x.com.pl"));
}

} // namespace
