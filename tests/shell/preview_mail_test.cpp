// The preview's "Wyślij jako e-mail" in the running program: a printout of two page files sent as
// HTML to two recipients through the user's own server (a real one on loopback, STARTTLS and a
// login), and the missing-server message when neither an own server nor the relay is set.
#include "main_window_fixture.h"

#include "documents/mail_sending.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/send_dialog.h"
#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "foundation/system_helpers.h"
#include "foundation/user_secrets.h"
#include "support/smtp_server.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

class PreviewMail : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    SetInternetProbe([] { return true; });
  }
  void TearDown() override {
    SetInternetProbe({});
    SetMailTrustedCa({});
    MainWindowRun::TearDown();
  }
  static void UseOwnServer(const LocalSmtpServer &server) {
    Settings &s = PMainF->settings();
    s.WriteUserBool("SMTP", "ZT", 1, false);
    s.WriteUserString("SMTP", "Host", 1, "127.0.0.1");
    s.WriteUserString("SMTP", "Port", 1, QString::number(server.Port()));
    s.WriteUserString("SMTP", "User", 1, LocalSmtpServer::kUser);
    s.WriteUserBool("SMTP", "Auth", 1, true);
    s.WriteUserString("SMTP", "Email", 1, "biuro@firma.pl");
    WriteUserSecret(s, "SMTP", "Password", LocalSmtpServer::kPassword);
  }
  // A printout of two page files in the preview.
  static void ShowPrintout() {
    for (int p = 1; p <= 2; ++p) {
      QFile f(QDir(Vars().WorkDir).filePath(QStringLiteral("_zest0001%1.htm").arg(p)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(ToCp1250(
          U("<HTML><HEAD><TITLE>Przelewy ą i ł</TITLE></HEAD>\r\n<BODY>Strona %1</BODY></HTML>\r\n").arg(p)));
    }
    BrowseF->SetPageDefaults(774, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
    BrowseF->ShowDocument(774, 2, QDir(Vars().WorkDir).filePath("_zest00011.htm"), 0);
  }
};

TEST_F(PreviewMail, APrintoutIsSentByMailFromThePreview) {
  LocalSmtpServer server;
  ASSERT_TRUE(server.Start());
  SetMailTrustedCa(server.CaFile());
  ScriptedUser user;
  const QString expectedBox = U("Wydruk został wysłany");
  bool enabled = false;
  modalAnswers.push_back([](QWidget *w) {
    auto *form = qobject_cast<TfrmSend *>(w);
    if (form == nullptr) {
      ADD_FAILURE() << "the mail form was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    form->Email->setText("a@x.pl;b@y.pl");
    form->btWyslij->click();
  });
  Run({}, [&] {
    UseOwnServer(server);
    ShowPrintout();
    enabled = BrowseF->SendBtn->isEnabled();
    BrowseF->SendBtn->trigger();
    BrowseF->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(modalsAnswered, 1);
  EXPECT_EQ(user.texts(), QStringList({expectedBox}));
  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonObject m = messages[0].toObject();
  EXPECT_EQ(m["rcpt"].toArray(), QJsonArray({"a@x.pl", "b@y.pl"}));
  EXPECT_EQ(m["subject"].toString(), "Przelewy a i l");
  const QJsonArray parts = m["parts"].toArray();
  ASSERT_EQ(parts.size(), 3);
  EXPECT_TRUE(
      parts[0].toObject()["text"].toString().contains(U("E-mail wysłany z programu RIZUVODIZ w.4.01, http")));
  EXPECT_EQ(parts[1].toObject()["filename"].toString(), "_zest00011.htm");
  EXPECT_EQ(parts[2].toObject()["filename"].toString(), "_zest00012.htm");
}

TEST_F(PreviewMail, AsPdfThePrintoutGoesAsOneProtectedPdf) {
  LocalSmtpServer server;
  ASSERT_TRUE(server.Start());
  SetMailTrustedCa(server.CaFile());
  ScriptedUser user;
  modalAnswers.push_back([](QWidget *w) {
    auto *form = qobject_cast<TfrmSend *>(w);
    if (form == nullptr) {
      ADD_FAILURE() << "the mail form was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    form->Email->setText("a@x.pl");
    form->cmbFormat->setCurrentIndex(1);
    form->btWyslij->click();
  });
  Run({}, [&] {
    UseOwnServer(server);
    ShowPrintout();
    BrowseF->SendBtn->trigger();
    BrowseF->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(user.texts(), QStringList({U("Wydruk został wysłany")}));
  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonArray parts = messages[0].toObject()["parts"].toArray();
  ASSERT_EQ(parts.size(), 2);
  const QJsonObject pdf = parts[1].toObject();
  EXPECT_TRUE(pdf["filename"].toString().endsWith(".pdf")) << pdf["filename"].toString().toStdString();
  EXPECT_TRUE(pdf["text"].toString().startsWith("%PDF-"));
  EXPECT_TRUE(pdf["text"].toString().contains("/Encrypt"));
}

TEST_F(PreviewMail, WithoutAServerTheCommandSaysWhereToSetItUp) {
  ScriptedUser user;
  const QString expectedBox = kMissingMailServer;
  Run({}, [&] {
    PMainF->settings().WriteUserBool("SMTP", "ZT", 1, false);
    ShowPrintout();
    BrowseF->SendBtn->trigger();
    BrowseF->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(modalsAnswered, 0);
  EXPECT_EQ(user.texts(), QStringList({expectedBox}));
}

} // namespace
