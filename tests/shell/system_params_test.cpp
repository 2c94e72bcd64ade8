// "Środowisko": every control over fixture ini files, the exact keys OK writes, the shade
// arithmetic, the Print.ini choices, the refusal of a bad number with nothing written, the
// passwords kept out of the shared files, what acts at once, and the dot-matrix settings window.
#include "data/database_folder.h"
#include "foundation/codepage.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/print_shades.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/user_log.h"
#include "foundation/user_secrets.h"
#include "shell/system_params.h"
#include "shell/ui/pin_print_settings_window.h"
#include "shell/ui/system_params_window.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dz;

namespace {

// Gives each test a temporary database folder with user 2 logged in, and records what the window
// asks of its host. The program variables and the HTML palette are process-wide, so they are reset
// on both sides of a test; otherwise one test's settings would leak into the next.
class SystemParamsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    savedXdg = qgetenv("XDG_CONFIG_HOME");
    // Redirected before the settings are opened, so that files kept under the user's configuration
    // folder land in a temporary one and not in the home of whoever runs the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    PrepareDatabaseFolder(root.path(), {});
    Vars().MainDir = root.path();
    Vars().UserNo = 2;
    settings.OpenUserFiles(2);
    SetHtmlPalette(DefaultShadePalette());
  }
  void TearDown() override {
    // The log and the databases are closed here, while the folder still exists: the QTemporaryDir
    // members delete their folders only when the fixture is destroyed, after TearDown.
    CloseDiagLog();
    CloseFolderDatabases();
    SetHtmlPalette(DefaultShadePalette());
    ResetProgramVars();
    qputenv("XDG_CONFIG_HOME", savedXdg);
  }
  QString Bin(const QString &name) const {
    return ResolvePathNoCase(root.path(), QStringLiteral("BIN/") + name);
  }
  // Builds a new IniFile at each call, so a check made after OK does not lean on an object opened
  // before it.
  IniFile Program() const { return IniFile(Bin(QStringLiteral("program.ini"))); }
  IniFile User() const { return IniFile(Bin(QStringLiteral("user2.ini"))); }
  QByteArray Bytes(const QString &name) const {
    QFile f(Bin(name));
    // A file that cannot be opened reads as empty, so a comparison of bytes alone does not tell a
    // missing file from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The host's calls, recorded.
  ParamSysHost Host() {
    ParamSysHost h;
    h.applyEnterKey = [this](bool on) { enterApplied.push_back(on); };
    h.updateCaption = [this] { ++captions; };
    h.reenableMessages = [this] { ++reenabled; };
    // Copied when Host() is called, so a test must set eInvoices before it builds the window.
    h.eInvoices = eInvoices;
    return h;
  }
  // Runs the dialog; the action gets it once shown.
  int Exec(TParamSysF &w, const std::function<void()> &action) {
    // The zero timer fires only once exec() runs its event loop, which is how the action reaches
    // an open dialog. The action has to close the dialog, by OK, a key or reject(), or exec() does
    // not return.
    QTimer::singleShot(0, &w, action);
    return w.exec();
  }

  QTemporaryDir root;
  QTemporaryDir config;
  QByteArray savedXdg;
  Settings settings;
  // Keeps the value of each call, so one comparison checks both how often the host was called and
  // with what.
  std::vector<bool> enterApplied;
  int captions = 0;
  int reenabled = 0;
  bool eInvoices = false;
};

void Press(QWidget *w, int key) {
  // sendEvent delivers straight to the widget and returns after it is handled, so neither keyboard
  // focus nor a turn of the event loop is needed.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
}

QColor PanelColour(const QFrame *panel) {
  // Reads the colour from the palette, so the panel need not have been painted.
  return panel->palette().color(QPalette::Window);
}

} // namespace

TEST_F(SystemParamsTest, EveryControlShowsItsKey) {
  // The values written below mostly differ from the built-in ones that the defaults test expects,
  // so a control that ignored its key would show. Warning and Confirmation are left out on
  // purpose.
  IniFile user = User();
  user.WriteString("EnterKey", "Active", "0");
  user.WriteString("Dźwięki", "Error", "0");
  user.WriteString("Dźwięki", "Information", "0");
  user.WriteString("eDeklaracja", "PodpisDLL", "/opt/modul.so");
  for (auto [key, value] : {std::pair{"Host", "poczta.example"},
                            {"Port", "587"},
                            {"Name", "Jan Kowalski"},
                            {"Email", "jan@example.pl"},
                            {"User", "konto"},
                            {"Password", "stare"},
                            {"Auth", "1"},
                            {"ZT", "0"}})
    user.WriteString("SMTP", key, value);
  user.WriteString("FTP", "NewVersion", "0");
  user.WriteString("ZTP", "Klient", "1");
  user.WriteString("ZTP", "Message", "1");
  IniFile program = Program();
  program.WriteString("Wydruki HTML", "Wydruki", "2");
  program.WriteString("Wydruki HTML", "DataICzasWStopce", "1");
  program.WriteString("Wydruki HTML", "EditorExe", "/usr/bin/edytor");
  program.WriteString("ZUS", "PPExe", "/opt/pp/pp");
  program.WriteString("ZUS", "PPDir", "/srv/pp");
  program.WriteString("eFaktury", "eFakturyDir", "/srv/efaktury");
  program.WriteString("FTP", "Passive", "0");
  program.WriteString("Proxy", "Use", "1");
  program.WriteString("Proxy", "Host", "proxy.example");
  program.WriteString("Proxy", "Port", "3128");
  program.WriteString("HProxy", "Use", "0");
  program.WriteString("HProxy", "Host", "hproxy.example");
  program.WriteString("HProxy", "Port", "8081");
  program.WriteString("HProxy", "Account", "hkonto");
  program.WriteString("HProxy", "Password", "hstare");
  for (auto [key, value] : {std::pair{"ArchRemain", "1"},
                            {"ArchDays", "14"},
                            {"Database", "1"},
                            {"Raport", "1"},
                            {"OpenTimeOut", "250"}})
    program.WriteString("Zaawansowane", key, value);
  // The shades are set in memory, not in program.ini; the window is expected to show the current
  // palette.
  SetHtmlPalette({"#FF0000", "#ececec", "#dcdcdc", "#bcbcbc", "#000000"});
  Vars().DiagnosticsOn = true;
  eInvoices = true;

  TParamSysF w(settings, Host());
  w.FormShow();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Środowisko"));
  EXPECT_EQ(w.PageControl->count(), 7);
  EXPECT_EQ(w.PageControl->tabText(0), QStringLiteral("&Nawigacja"));
  EXPECT_EQ(w.PageControl->currentIndex(), 0);
  EXPECT_EQ(w.grpEnter->ItemIndex(), 0);
  EXPECT_FALSE(w.Error->isChecked());
  EXPECT_TRUE(w.Warning->isChecked()); // a missing key shows ticked
  EXPECT_FALSE(w.Information->isChecked());
  EXPECT_TRUE(w.Confirmation->isChecked());
  EXPECT_EQ(PanelColour(w.Panels[0]), QColor(255, 0, 0));
  // A bar stands at the mean of the three components: (255 + 0 + 0) / 3 = 85, and 0xEC three times
  // gives 236.
  EXPECT_EQ(w.ScrollBars[0]->value(), 85);
  EXPECT_EQ(w.ScrollBars[1]->value(), 236);
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), 2);
  EXPECT_TRUE(w.DataICzasWStopce->isChecked());
  // isHidden() is true only for a control hidden explicitly; isVisible() would be false for
  // controls on pages not in front or in a window not yet shown.
  EXPECT_TRUE(w.DontUseImages->isHidden());
  EXPECT_EQ(w.PPFileName->text(), "/opt/pp/pp");
  EXPECT_EQ(w.EdFileName->text(), "/usr/bin/edytor");
  EXPECT_EQ(w.PPDirectory->text(), "/srv/pp");
  EXPECT_EQ(w.PodpisDLL->text(), "/opt/modul.so");
  EXPECT_EQ(w.EFakturyDir->text(), "/srv/efaktury");
  EXPECT_FALSE(w.EFakturyDir->isHidden());
  EXPECT_EQ(w.SMTPHost->text(), "poczta.example");
  EXPECT_EQ(w.SMTPPort->text(), "587");
  EXPECT_EQ(w.SMTPName->text(), "Jan Kowalski");
  EXPECT_EQ(w.SMTPEmail->text(), "jan@example.pl");
  EXPECT_EQ(w.SMTPUser->text(), "konto");
  EXPECT_EQ(w.SMTPPassword->text(), "stare"); // an older file's clear text, until OK moves it
  EXPECT_EQ(w.SMTPPassword->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(w.Authentication->isChecked());
  EXPECT_FALSE(w.chkZENTOR->isChecked());
  EXPECT_FALSE(w.SMTPHost->isReadOnly());
  EXPECT_FALSE(w.FTPPassive->isChecked());
  EXPECT_TRUE(w.UseProxy->isChecked());
  EXPECT_EQ(w.ProxyHost->text(), "proxy.example");
  EXPECT_EQ(w.ProxyPort->text(), "3128");
  EXPECT_TRUE(w.ProxyHost->isEnabled());
  // HProxy has its own "Use" = 0 here, so the ticked FTP proxy is not copied over it.
  EXPECT_FALSE(w.HUseProxy->isChecked());
  EXPECT_FALSE(w.HProxyHost->isEnabled());
  EXPECT_EQ(w.HProxyHost->text(), "hproxy.example");
  EXPECT_EQ(w.HProxyPort->text(), "8081");
  EXPECT_EQ(w.HProxyAccount->text(), "hkonto");
  EXPECT_EQ(w.HProxyPassword->text(), "hstare");
  EXPECT_FALSE(w.CheckForNew->isChecked());
  EXPECT_EQ(w.RadioGroup2->ItemIndex(), 1);
  EXPECT_TRUE(w.CheckBox1->isChecked());
  EXPECT_TRUE(w.chkDiagnostics->isChecked());
  EXPECT_FALSE(w.chkArchRemain->isChecked()); // "ArchRemain" = 1: no reminder
  EXPECT_TRUE(w.edtArchiveDays->isHidden());
  // The hidden field is still loaded, so the stored number of days is not lost while the reminder
  // is off.
  EXPECT_EQ(w.edtArchiveDays->value(), 14);
  EXPECT_TRUE(w.chkDatabase->isChecked());
  EXPECT_TRUE(w.chkLocalShare->isHidden());
  EXPECT_TRUE(w.chkRaport->isChecked());
  EXPECT_EQ(w.Edit1->text(), "250");
}

// A user and a database without any of the keys: the built-in defaults, and the HTTP proxy copying
// the FTP proxy as just read.
TEST_F(SystemParamsTest, DefaultsAndTheHttpProxyCopyingTheFtpProxy) {
  // Only the FTP proxy is stored. The HTTP proxy takes its "Use" and "Host" from it, but not the
  // port: with no key, FTP shows 21 and HTTP 8080.
  Program().WriteString("Proxy", "Use", "1");
  Program().WriteString("Proxy", "Host", "proxy.example");
  TParamSysF w(settings, Host());
  w.FormShow();
  EXPECT_EQ(w.grpEnter->ItemIndex(), 1);
  for (QCheckBox *box : {w.Error, w.Warning, w.Information, w.Confirmation})
    EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(w.PPFileName->text(), QString());
  EXPECT_EQ(w.PPDirectory->text(), QString());
  EXPECT_EQ(w.PodpisDLL->text(), DefaultSigningModule());
  EXPECT_TRUE(DefaultSigningModule().endsWith("p11-kit-proxy.so"));
  EXPECT_EQ(QDir::fromNativeSeparators(w.EFakturyDir->text()), root.path() + "/EFAKTURY");
  EXPECT_TRUE(w.EFakturyDir->isHidden()); // the firm keeps no e-invoices
  EXPECT_EQ(w.SMTPPort->text(), "25");
  EXPECT_EQ(w.SMTPEmail->text(), "@");
  EXPECT_TRUE(w.chkZENTOR->isChecked());
  // Follows from the ticked "Serwer ZENTOR" box: while it is on, the mail server fields are
  // read-only and authentication is disabled.
  EXPECT_TRUE(w.SMTPHost->isReadOnly());
  EXPECT_FALSE(w.Authentication->isEnabled());
  EXPECT_TRUE(w.FTPPassive->isChecked());
  EXPECT_EQ(w.ProxyPort->text(), "21");
  EXPECT_TRUE(w.HUseProxy->isChecked());
  EXPECT_EQ(w.HProxyHost->text(), "proxy.example");
  EXPECT_EQ(w.HProxyPort->text(), "8080");
  EXPECT_TRUE(w.CheckForNew->isChecked());
  EXPECT_EQ(w.RadioGroup2->ItemIndex(), 0);
  EXPECT_FALSE(w.chkDiagnostics->isChecked());
  EXPECT_TRUE(w.chkArchRemain->isChecked());
  EXPECT_FALSE(w.edtArchiveDays->isHidden());
  EXPECT_EQ(w.edtArchiveDays->value(), 7);
  EXPECT_EQ(w.Edit1->text(), "100");
  // Unticking "Serwer ZENTOR" makes the mail fields editable.
  w.chkZENTOR->click();
  EXPECT_FALSE(w.SMTPHost->isReadOnly());
  EXPECT_TRUE(w.Authentication->isEnabled());
}

TEST_F(SystemParamsTest, OkWritesTheExactKeysOfEveryPage) {
  // Taken before the window opens; "-" stands for a missing key, so the later comparison also
  // holds if the key was absent and must stay absent.
  const QString localShare = Program().ReadString("Zaawansowane", "LocalShareNew", "-");
  TParamSysF w(settings, Host());
  ASSERT_EQ(Exec(w,
                 [&w] {
                   w.grpEnter->SetItemIndex(0);
                   w.Warning->setChecked(false);
                   w.RadioGroup1->SetItemIndex(0);
                   w.DataICzasWStopce->setChecked(true);
                   w.PPFileName->setText("/opt/pp/pp");
                   w.EdFileName->setText("/usr/bin/edytor");
                   w.PPDirectory->setText("/srv/pp");
                   w.PodpisDLL->setText("/opt/modul.so");
                   w.EFakturyDir->setText("/srv/efaktury");
                   // click() also emits clicked(), which setChecked() does not, so handlers tied
                   // to that signal run as they would for a user. It flips the box, so the result
                   // depends on the default: this one starts ticked and ends unticked.
                   w.chkZENTOR->click();
                   w.SMTPHost->setText("poczta.example");
                   w.SMTPPort->setText("587");
                   w.SMTPName->setText("Jan Kowalski");
                   w.SMTPEmail->setText("jan@example.pl");
                   w.SMTPUser->setText("konto");
                   w.SMTPPassword->setText("tajne-smtp");
                   w.Authentication->setChecked(true);
                   w.FTPPassive->setChecked(false);
                   w.UseProxy->click();
                   w.ProxyHost->setText("proxy.example");
                   w.ProxyPort->setText("3128");
                   w.HUseProxy->click();
                   w.HProxyHost->setText("hproxy.example");
                   w.HProxyPort->setText("8081");
                   w.HProxyAccount->setText("hkonto");
                   w.HProxyPassword->setText("tajne-http");
                   w.CheckForNew->setChecked(false);
                   w.RadioGroup2->SetItemIndex(1);
                   w.CheckBox1->setChecked(true);
                   // The reminder is ticked by default, so this turns it off; the key has the
                   // opposite sense and is expected as ArchRemain = 1.
                   w.chkArchRemain->click();
                   w.edtArchiveDays->setValue(30);
                   w.chkDatabase->setChecked(true);
                   w.chkRaport->setChecked(true);
                   w.Edit1->setText("250");
                   w.OKBtn->click();
                 }),
            QDialog::Accepted);

  struct Key {
    bool user;
    const char *section, *key, *value;
  };
  // Each row names the file, section, key and exact text expected after OK. The shades were not
  // touched, yet they are written too, and in upper case, although the default palette holds
  // "#ececec" in lower case.
  const Key keys[] = {
      {true, "EnterKey", "Active", "0"},
      {true, "Dźwięki", "Error", "1"},
      {true, "Dźwięki", "Warning", "0"},
      {true, "Dźwięki", "Information", "1"},
      {true, "Dźwięki", "Confirmation", "1"},
      {false, "Wydruki HTML", "White", "#FFFFFF"},
      {false, "Wydruki HTML", "LightGrey", "#ECECEC"},
      {false, "Wydruki HTML", "Grey", "#DCDCDC"},
      {false, "Wydruki HTML", "DarkGrey", "#BCBCBC"},
      {false, "Wydruki HTML", "Black", "#000000"},
      {false, "Wydruki HTML", "Wydruki", "0"},
      {false, "Wydruki HTML", "DataICzasWStopce", "1"},
      {false, "Wydruki HTML", "NieUzywajObrazkow", "0"},
      {false, "ZUS", "PPExe", "/opt/pp/pp"},
      {false, "Wydruki HTML", "EditorExe", "/usr/bin/edytor"},
      {false, "ZUS", "PPDir", "/srv/pp"},
      {true, "SMTP", "Host", "poczta.example"},
      {true, "SMTP", "Port", "587"},
      {true, "SMTP", "Name", "Jan Kowalski"},
      {true, "SMTP", "Email", "jan@example.pl"},
      {true, "SMTP", "User", "konto"},
      {true, "eDeklaracja", "PodpisDLL", "/opt/modul.so"},
      {false, "eFaktury", "eFakturyDir", "/srv/efaktury"},
      {true, "SMTP", "Auth", "1"},
      {true, "SMTP", "ZT", "0"},
      {false, "FTP", "Passive", "0"},
      {false, "Proxy", "Use", "1"},
      {false, "Proxy", "Host", "proxy.example"},
      {false, "Proxy", "Port", "3128"},
      {false, "HProxy", "Use", "1"},
      {false, "HProxy", "Host", "hproxy.example"},
      {false, "HProxy", "Port", "8081"},
      {false, "HProxy", "Account", "hkonto"},
      {true, "ZTP", "Klient", "1"},
      {true, "ZTP", "Message", "1"},
      {false, "Zaawansowane", "OpenTimeOut", "250"},
      {true, "FTP", "NewVersion", "0"},
      {false, "Zaawansowane", "ArchRemain", "1"},
      {false, "Zaawansowane", "ArchDays", "30"},
      {false, "Zaawansowane", "Database", "1"},
      {false, "Zaawansowane", "Raport", "1"},
  };
  for (const Key &k : keys) {
    const IniFile file = k.user ? User() : Program();
    // The default "-" makes a missing key differ from an empty one. Section names hold Polish
    // letters, hence the conversion from UTF-8.
    EXPECT_EQ(file.ReadString(QString::fromUtf8(k.section), QString::fromUtf8(k.key), "-"),
              QString::fromUtf8(k.value))
        << (k.user ? "user2.ini " : "program.ini ") << k.section << "/" << k.key;
  }
  // The engine's LocalShare has no meaning here: its key is left as it was.
  EXPECT_EQ(Program().ReadString("Zaawansowane", "LocalShareNew", "-"), localShare);
  // Neither password is in a shared file; both are the user's own.
  EXPECT_FALSE(User().ValueExists("SMTP", "Password"));
  EXPECT_FALSE(Program().ValueExists("HProxy", "Password"));
  // Searches the raw file for the start both passwords share, so a clear-text copy under some
  // other key would be found too.
  EXPECT_FALSE(Bytes("user2.ini").contains("tajne"));
  EXPECT_FALSE(Bytes("program.ini").contains("tajne"));
  // The two passwords are read back by different routes: the mail password as a secret of the
  // user, the proxy password as one of the program.
  EXPECT_EQ(ReadUserSecret(settings, "SMTP", "Password"), "tajne-smtp");
  EXPECT_EQ(settings.ReadProgramSecret("HProxy", "Password"), "tajne-http");
  EXPECT_FALSE(SecretsFilePath().startsWith(root.path()));

  // What acts at once.
  EXPECT_EQ(enterApplied, std::vector<bool>{false});
  EXPECT_TRUE(Vars().SoundOnError);
  EXPECT_FALSE(Vars().SoundOnWarning);
  // The text "250" typed into the field takes effect at once as a pause in milliseconds, without a
  // restart.
  EXPECT_EQ(Vars().OpenRetryPauseMs, 250);
  EXPECT_EQ(captions, 1);
}

// Shown again, the window finds what it wrote (the passwords from the secrets file).
TEST_F(SystemParamsTest, WrittenValuesReadBackTheSame) {
  // Starts from what is stored, so fields not changed below hold real values and the final
  // comparison covers the whole structure.
  SystemParams p = ReadSystemParams(settings);
  p.smtpPassword = "a";
  p.httpProxyPassword = "b";
  // Upper-case digits, because that is how shades are written; lower case would come back
  // different as text.
  p.shades = {"#FF8000", "#ECECEC", "#DCDCDC", "#BCBCBC", "#000000"};
  p.printShading = 2;
  p.archiveReminder = false;
  p.openTimeOut = "0";
  WriteSystemParams(settings, p);
  // The palette in memory is brought into line as well, since that is where the window's shades
  // came from in EveryControlShowsItsKey.
  SetHtmlPalette(p.shades);
  EXPECT_EQ(ReadSystemParams(settings), p);
}

TEST(ShadeArithmetic, TintsKeepTheirHueAndBlackBecomesGrey) {
  struct Case {
    Rgb colour;
    int level;
    Rgb expected;
  };
  // The factor is the new level over the colour's mean. For {200, 100, 0} the mean is 100, so
  // level 200 doubles each part to {400, 200, 0}, and 400 is cut to 255. Black has mean 0 and no
  // usable factor, hence the plain grey.
  const Case cases[] = {
      {{0, 0, 0}, 128, {128, 128, 128}},       // black: a grey of the bar's level
      {{200, 100, 0}, 50, {100, 50, 0}},       // level 100 to 50: each component halved
      {{200, 100, 0}, 200, {255, 200, 0}},     // scaled up: limited to 255, never a third digit
      {{236, 236, 236}, 220, {220, 220, 220}}, // a grey stays grey
      {{255, 255, 255}, 0, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    const Rgb got = ApplyShadeLevel(c.colour, c.level);
    EXPECT_EQ(got, c.expected) << c.colour.r << "," << c.colour.g << "," << c.colour.b << " to " << c.level;
  }
  EXPECT_EQ(ShadeLevel(Rgb{255, 0, 0}), 85);
  // The mean 2 / 3 is rounded to the nearest whole number, not cut down to 0.
  EXPECT_EQ(ShadeLevel(Rgb{1, 1, 0}), 1);
  // The second argument is a percentage change: 200 less 50% is 100, while 200 plus 100% would be
  // 400 and stops at 255.
  EXPECT_EQ(ScaleShadeLevel(200, -50), 100);
  EXPECT_EQ(ScaleShadeLevel(200, 100), 255);
  EXPECT_EQ(ScaleShadeLevel(255, -100), 255); // a bar at 255 stays
  EXPECT_EQ(ScaleShadeLevel(101, 1), 102);    // 102.01
  EXPECT_EQ(ShadeText(Rgb{255, 171, 0}), "#FFAB00");
  // Components out of range are limited before printing: 300 becomes FF, -5 becomes 00, and 16
  // keeps its leading digit as 10.
  EXPECT_EQ(ShadeText(Rgb{300, -5, 16}), "#FF0010");
  Rgb c;
  EXPECT_TRUE(ParseShade("#ffab00", c));
  EXPECT_EQ(c, (Rgb{255, 171, 0}));
  // Exactly '#' and six hex digits are accepted. The space and the plus sign are listed because
  // common number parsers let them through, and the last case because accepted text ends up in an
  // HTML attribute.
  for (const char *bad : {"ffab00", "#ffab0", "#ffab0g", "# fab00", "#+fab00", "#ffab00 >"})
    EXPECT_FALSE(ParseShade(bad, c)) << bad;
}

TEST_F(SystemParamsTest, TheBarsOfTheWindowMoveTheShades) {
  // #C86400 is (200, 100, 0), with mean 100, so moving the bar to 50 halves each component.
  SetHtmlPalette({"#C86400", "#ececec", "#dcdcdc", "#bcbcbc", "#000000"});
  TParamSysF w(settings, Host());
  w.FormShow();
  EXPECT_EQ(w.ScrollBars[0]->value(), 100);
  w.ScrollBars[0]->setValue(50);
  EXPECT_EQ(PanelColour(w.Panels[0]), QColor(100, 50, 0));
  w.ScrollBars[0]->setValue(100); // back up: the tint as it was
  EXPECT_EQ(PanelColour(w.Panels[0]), QColor(200, 100, 0));
  // The fifth shade is black, which has no hue to keep, so its bar produces a grey of the same
  // level.
  w.ScrollBars[4]->setValue(64);
  EXPECT_EQ(PanelColour(w.Panels[4]), QColor(64, 64, 64));

  // The common bar scales every bar below 255 from where they stood when it was entered.
  w.ScrollBar6Enter();
  w.ScrollBar6->setValue(-50);
  // 236 less 50% is 118, and the fifth bar, left at 64 above, goes to 32. The panels follow their
  // bars.
  EXPECT_EQ(w.ScrollBars[1]->value(), 118);
  EXPECT_EQ(PanelColour(w.Panels[1]), QColor(118, 118, 118));
  EXPECT_EQ(w.ScrollBars[4]->value(), 32);

  // "Ustaw" takes the chosen colour and its bar follows; a cancelled dialog changes nothing.
  w.ChooseColour = [](QColor &c) {
    // Stands in for the colour dialog: the choice is passed back through the reference, and the
    // return value tells whether it was accepted.
    c = QColor(30, 60, 90);
    return true;
  };
  w.SetButtons[2]->click();
  EXPECT_EQ(PanelColour(w.Panels[2]), QColor(30, 60, 90));
  // (30 + 60 + 90) / 3 = 60.
  EXPECT_EQ(w.ScrollBars[2]->value(), 60);
  w.ChooseColour = [](QColor &) { return false; };
  w.SetButtons[2]->click();
  EXPECT_EQ(PanelColour(w.Panels[2]), QColor(30, 60, 90));

  // "Domyślne" and OK: the five default shades in upper-case digits, and the preview's texts.
  w.Button6->click();
  // The common bar goes back to the middle, so its next move starts from the default shades. 0xBC
  // is 188, the level of the fourth bar.
  EXPECT_EQ(w.ScrollBar6->value(), 0);
  EXPECT_EQ(w.ScrollBars[3]->value(), 188);
  w.OKBtnClick();
  EXPECT_EQ(Program().ReadString("Wydruki HTML", "White", "-"), "#FFFFFF");
  EXPECT_EQ(Program().ReadString("Wydruki HTML", "LightGrey", "-"), "#ECECEC");
  EXPECT_EQ(Program().ReadString("Wydruki HTML", "Grey", "-"), "#DCDCDC");
  EXPECT_EQ(Program().ReadString("Wydruki HTML", "DarkGrey", "-"), "#BCBCBC");
  EXPECT_EQ(Program().ReadString("Wydruki HTML", "Black", "-"), "#000000");
  // OK also replaces the palette in memory, so pages built afterwards use the new shades without
  // reloading the file.
  EXPECT_EQ(HtmlPalette()[3], "#BCBCBC");
  EXPECT_EQ(ShadeAttrs()[0], " bgcolor=#FFFFFF ");
  EXPECT_EQ(ShadeAttrs()[4], " bgcolor=#000000 ");
  // There are more attributes than shades: index 5 repeats the dark grey of index 3. The spaces at
  // both ends let the text be put straight into a tag.
  EXPECT_EQ(ShadeAttrs()[5], " bgcolor=#BCBCBC ");
}

TEST_F(SystemParamsTest, ThePaletteLoadedAtTheChangeOfUserTakesOnlyColours) {
  Program().WriteString("Wydruki HTML", "White", "#FAFAFA");
  // Not a colour, so this entry must keep its default while the valid White next to it is still
  // taken. LightGrey has no key at all and keeps its default too.
  Program().WriteString("Wydruki HTML", "Grey", "red><script");
  LoadHtmlPalette(settings);
  EXPECT_EQ(HtmlPalette()[0], "#FAFAFA");
  EXPECT_EQ(HtmlPalette()[1], "#ececec");
  EXPECT_EQ(HtmlPalette()[2], "#dcdcdc");
  EXPECT_EQ(ShadeAttrs()[2], " bgcolor=#dcdcdc ");
}

TEST_F(SystemParamsTest, PrintIniChoices) {
  // Written in code page 1250, as the section name has Polish letters. The first section already
  // has both keys and the second has neither, so the choice must be able to change keys as well as
  // add them.
  const QByteArray fixture =
      ToCp1250(QStringLiteral("[Lista banków]\r\nfont=Arial\r\ndefaults=1\r\nnogreys=0\r\n"
                              "[Przelewy]\r\nbklightcell=1\r\n"));
  // A null pointer marks the choice that must leave the file alone, which is then compared byte
  // for byte.
  struct Case {
    int choice;
    const char *defaults, *nogreys;
  };
  for (const Case c : {Case{0, nullptr, nullptr}, Case{1, "1", "0"}, Case{2, "0", "1"}}) {
    QFile f(Bin("Print.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(fixture);
    // Closing flushes the fixture to disk before ApplyPrintShading opens the same file.
    f.close();
    ApplyPrintShading(root.path(), c.choice);
    if (c.defaults == nullptr) {
      EXPECT_EQ(Bytes("Print.ini"), fixture);
      continue;
    }
    const IniFile print(Bin("Print.ini"));
    for (const char *section : {"Lista banków", "Przelewy"}) {
      EXPECT_EQ(print.ReadString(QString::fromUtf8(section), "defaults", "-"), c.defaults)
          << c.choice << section;
      EXPECT_EQ(print.ReadString(QString::fromUtf8(section), "nogreys", "-"), c.nogreys)
          << c.choice << section;
    }
    // A key that has nothing to do with shading must survive the rewrite.
    EXPECT_EQ(print.ReadString("Lista banków", "font", "-"), "Arial");
  }
  // A database without Print.ini keeps none.
  ASSERT_TRUE(QFile::remove(Bin("Print.ini")));
  // Choice 2 does write when the file exists, so this shows that it does not create one.
  ApplyPrintShading(root.path(), 2);
  EXPECT_FALSE(QFileInfo::exists(Bin("Print.ini")));
}

TEST_F(SystemParamsTest, ABadNumberKeepsTheWindowOpenAndWritesNothing) {
  struct Case {
    std::function<QWidget *(TParamSysF &)> enter; // sets the bad value, gives the field
    const char *named;
  };
  const Case cases[] = {
      {[](TParamSysF &w) {
         // The mail fields are read-only until this box is unticked. The value then fails on the
         // letter after valid digits.
         w.chkZENTOR->click();
         w.SMTPPort->setText("25a");
         return w.SMTPPort;
       },
       "serwera poczty"},
      {[](TParamSysF &w) {
         // Port numbers end at 65535. The FTP proxy is not ticked in this case, so its port is
         // checked even when the proxy is not in use.
         w.ProxyPort->setText("70000");
         return w.ProxyPort;
       },
       "proxy FTP"},
      {[](TParamSysF &w) {
         w.HProxyPort->setText("");
         return w.HProxyPort;
       },
       "proxy HTTP"},
      {[](TParamSysF &w) {
         w.Edit1->setText("-1");
         return w.Edit1;
       },
       "Timeout próby otwarcia tabeli"},
  };
  // Both files are captured before the first case; each refused OK must leave them identical to
  // these bytes.
  const QByteArray program = Bytes("program.ini");
  const QByteArray user = Bytes("user2.ini");
  for (const Case &c : cases) {
    // A new one for each case, so the message counted below belongs to that case.
    ScriptedUser scripted;
    TParamSysF w(settings, Host());
    QWidget *field = nullptr;
    QWidget *focused = nullptr;
    bool stillOpen = false;
    Exec(w, [&] {
      // Two valid changes go along with the bad number. If writing began before the checks were
      // finished, one of them would turn up in a file.
      w.SMTPPassword->setText("tajne");
      w.Error->setChecked(false);
      field = c.enter(w);
      w.OKBtn->click();
      // Recorded while the dialog is still running; after reject() the window is closed whatever
      // OK did. That reject() is needed because a refused OK leaves exec() running.
      stillOpen = w.isVisible();
      focused = w.focusWidget();
      w.reject();
    });
    EXPECT_TRUE(stillOpen) << c.named;
    // ASSERT and not EXPECT, because the next lines index the first message.
    ASSERT_EQ(scripted.shown().size(), 1u) << c.named;
    EXPECT_EQ(scripted.shown()[0].request.kind, MsgKind::Error);
    EXPECT_TRUE(scripted.texts()[0].contains(QString::fromUtf8(c.named)))
        << scripted.texts()[0].toStdString();
    // The refusal must put the focus on the offending field, which lies on different pages in
    // different cases.
    EXPECT_EQ(focused, field) << c.named;
    EXPECT_EQ(Bytes("program.ini"), program) << c.named;
    EXPECT_EQ(Bytes("user2.ini"), user) << c.named;
    EXPECT_FALSE(QFileInfo::exists(SecretsFilePath())) << c.named;
    EXPECT_TRUE(enterApplied.empty());
    // 100 is the default pause: a refused OK must not change the running program either.
    EXPECT_EQ(Vars().OpenRetryPauseMs, 100);
  }
}

TEST_F(SystemParamsTest, DiagnosticModeReopensItsLog) {
  TParamSysF w(settings, Host());
  w.FormShow();
  w.chkDiagnostics->setChecked(true);
  w.OKBtnClick();
  EXPECT_TRUE(Vars().DiagnosticsOn);
  EXPECT_TRUE(Vars().DiagLogOpen);
  // The 2 in the name matches the user number set in SetUp.
  EXPECT_TRUE(QFileInfo::exists(Bin("diag2.txt")));
  // A second window must show the mode as on, and switching it off there has to close the log as
  // well as clear the flag.
  TParamSysF again(settings, Host());
  again.FormShow();
  EXPECT_TRUE(again.chkDiagnostics->isChecked());
  again.chkDiagnostics->setChecked(false);
  again.OKBtnClick();
  EXPECT_FALSE(Vars().DiagnosticsOn);
  EXPECT_FALSE(Vars().DiagLogOpen);
}

TEST_F(SystemParamsTest, KeysOfTheSoundBoxesAndTheOtherButtons) {
  {
    TParamSysF w(settings, Host());
    EXPECT_EQ(Exec(w,
                   [&w] {
                     w.Error->setChecked(false);
                     // Escape on a sound box cancels the whole dialog, so the box unticked just
                     // before must not reach the file.
                     Press(w.Error, Qt::Key_Escape);
                   }),
              QDialog::Rejected);
    EXPECT_FALSE(User().ValueExists("Dźwięki", "Error"));
  }
  {
    TParamSysF w(settings, Host());
    EXPECT_EQ(Exec(w,
                   [&w] {
                     w.Information->setChecked(false);
                     // Page Down on a sound box acts as OK: the dialog is accepted and the change
                     // is written. The key goes to a different box than the one changed.
                     Press(w.Confirmation, Qt::Key_PageDown);
                   }),
              QDialog::Accepted);
    EXPECT_EQ(User().ReadString("Dźwięki", "Information", "-"), "0");
  }
  TParamSysF w(settings, Host());
  w.FormShow();
  w.Button7->click();
  // The button only passes the request to the host; the counter shows that it did so once.
  EXPECT_EQ(reenabled, 1);
  EXPECT_EQ(w.OKBtn->toolTip(), "Zatwierdź wprowadzone zmiany");
  EXPECT_EQ(w.AnulujBtn->toolTip(), "Anuluj wprowadzone zmiany");
  EXPECT_TRUE(w.OKBtn->isDefault());
}

TEST_F(SystemParamsTest, TheDotMatrixButtonOpensItsWindow) {
  TParamSysF w(settings, Host());
  QString opened;
  QTimer poll;
  // The button's window is modal, so click() below does not return while it is open. The timer
  // keeps firing inside that inner loop and is what closes the window.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget *modal = QApplication::activeModalWidget();
    // The active modal widget may also be the outer dialog; the cast passes over it, and the next
    // tick tries again.
    if (auto *pin = qobject_cast<TfrmIglowo *>(modal)) {
      opened = pin->windowTitle();
      pin->reject();
    }
  });
  poll.start(10);
  Exec(w, [&w] {
    w.btnIglowo->click();
    // Reached only after the inner window has been closed. If the button opened nothing, the title
    // stays empty and the last check fails instead of hanging.
    w.reject();
  });
  EXPECT_EQ(opened, "Wydruki igłowe - tryb znakowy");
}
