// The downloader against real web servers on loopback: files stored whole or not at all, the
// error boxes, silence, the proxy of program.ini and the system's, the route chosen at creation,
// the progress figures, the break, servers that never answer or trickle (time limits, the progress
// window's break, commands told while a transfer runs), redirects to other hosts, the server
// addresses of the settings and NextField.
#include "foundation/downloader.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "platform/error.h"
#include "support/file_helpers.h"
#include "support/http_server.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace dz;
using dz::test::Get;
using dz::test::LocalHttpServer;
using dz::test::Put;

namespace {

// Records what the window would show.
class RecordingView : public DownloadView {
public:
  void StatusChanged(const DownloadStatus &s) override {
    bars.push_back(s.bar);
    percents << s.percent;
    states << s.state;
  }
  void Disconnected() override { ++disconnects; }
  void ProcessEvents() override {
    if (onEvents)
      onEvents();
  }
  std::vector<int> bars;
  QStringList percents, states;
  int disconnects = 0;
  std::function<void()> onEvents;
};

// A loopback port that never answers: with queue 0 and one connection waiting in it, a further
// connection is never completed (full: true); otherwise connections are taken and never served.
class DeafPort {
public:
  explicit DeafPort(bool full) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(fd_, full ? 0 : 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    if (full) {
      filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
      ::connect(filler_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
  }
  ~DeafPort() {
    for (int fd : {filler_, fd_})
      if (fd >= 0)
        ::close(fd);
  }
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  int Port() const { return port_; }

private:
  int fd_ = -1;
  int filler_ = -1;
  int port_ = 0;
};

// A progress window of the tests: counts its looks at the events, runs the test's hook there and
// takes the Break click at the n-th look (never with 0).
class HookedProgressUi : public ProgressUi {
public:
  class View : public ProgressView {
  public:
    View(HookedProgressUi &ui, TProgress &p) : ui_(ui), progress_(p) {}
    void ShowRun(const QString &caption, const QString &message, bool breakEnabled) override {
      ui_.captions << caption;
      ui_.messages << message;
      ui_.breakEnabled = breakEnabled;
    }
    void SetMessage(const QString &) override {}
    void SetBar(int position) override { ui_.bars.push_back(position); }
    void SetPercent(const QString &) override {}
    void SetRemaining(const QString &) override {}
    void SetElapsed(const QString &) override {}
    void ProcessPendingEvents() override {
      ++ui_.looks;
      if (ui_.hook)
        ui_.hook();
      if (ui_.breakAt > 0 && ui_.looks == ui_.breakAt)
        progress_.RequestBreak();
    }
    void ProcessOwnEvent() override {}
    void HideWindow() override {}

  private:
    HookedProgressUi &ui_;
    TProgress &progress_;
  };

  explicit HookedProgressUi(int at) : breakAt(at) {
    previous_ = SetProgressUi(this);
    Vars().ProgressEnabled = true;
  }
  ~HookedProgressUi() override {
    ResetProgress();
    Vars().ProgressEnabled = false;
    SetProgressUi(previous_);
  }
  std::unique_ptr<ProgressView> CreateView(TProgress &p, int) override {
    return std::make_unique<View>(*this, p);
  }
  bool CursorIsDefault() override { return false; }
  void SetBusyCursor(Cursor) override {}
  void RestoreDefaultCursor() override {}

  int breakAt;
  int looks = 0;
  bool breakEnabled = false;
  QStringList captions, messages;
  std::vector<int> bars;
  std::function<void()> hook;

private:
  ProgressUi *previous_ = nullptr;
};

class EnvVar {
public:
  EnvVar(const char *name, const QByteArray &value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    qputenv(name, value);
  }
  ~EnvVar() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

private:
  const char *name_;
  bool had_;
  QByteArray old_;
};

class DownloaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir(root.path()).mkpath("baza/BIN"));
    ASSERT_TRUE(QDir(root.path()).mkpath("work"));
    ASSERT_TRUE(QDir(root.path()).mkpath("www/Kursy"));
    Vars().MainDir = root.filePath("baza");
    Vars().WorkDir = root.filePath("work");
    xdg_ = std::make_unique<EnvVar>("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
    SetInternetProbe([] { return true; });
    Put(root.filePath("www/Kursy/KursyA.html"), "<html>kursy</html>\n");
    Put(root.filePath("www/plik.txt"), "zawartość pliku\n");
    ASSERT_TRUE(server.Start(root.filePath("www")));
    settings.WriteProgramString("Ogólne", "AdresNBP", server.Base());
  }
  void TearDown() override {
    SetInternetProbe(nullptr);
    xdg_.reset();
    ResetProgramVars();
  }
  QString Work(const QString &name) const { return QDir(root.filePath("work")).filePath(name); }
  // A downloader without the marker file, made after the route's test page is in place.
  std::unique_ptr<HttpDownloader> Make() {
    return std::make_unique<HttpDownloader>(root.filePath("brak.txt"));
  }

  QTemporaryDir root;
  std::unique_ptr<EnvVar> xdg_;
  Settings settings;
  LocalHttpServer server;
};

} // namespace

TEST_F(DownloaderTest, StoresTheBodyAndReportsProgress) {
  ScriptedUser user;
  auto d = Make();
  EXPECT_FALSE(d->SystemRoute());
  // The route was tested on the central bank's index page.
  EXPECT_EQ(server.Requests(), QStringList({"/Kursy/KursyA.html"}));
  RecordingView view;
  d->SetView(&view);
  Put(Work("plik.txt"), "stary");
  ASSERT_TRUE(d->DownloadFile(server.Base() + "/plik.txt", Work("plik.txt"), false));
  EXPECT_EQ(Get(Work("plik.txt")), QByteArray("zawartość pliku\n"));
  EXPECT_EQ(server.Requests().last(), "/plik.txt");
  EXPECT_TRUE(view.states.contains("Połączony"));
  EXPECT_TRUE(view.percents.contains("OK"));
  EXPECT_EQ(view.states.last(), "Rozłączony");
  EXPECT_EQ(view.bars.back(), 0);
  EXPECT_EQ(view.disconnects, 1);
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(QDir(root.filePath("work")).entryList(QDir::Files), QStringList({"checkfile", "plik.txt"}));
}

TEST_F(DownloaderTest, AnHttpErrorShowsTheBoxAndLeavesNoFile) {
  ScriptedUser user;
  auto d = Make();
  Put(Work("brak.csv"), "stary plik");
  const QString url = server.Base() + "/brak.csv";
  EXPECT_FALSE(d->DownloadFile(url, Work("brak.csv"), false));
  ASSERT_EQ(user.shown().size(), 1u);
  const MessageRequest &box = user.shown()[0].request;
  EXPECT_EQ(box.kind, MsgKind::Error);
  EXPECT_EQ(box.caption, "Błąd");
  EXPECT_TRUE(box.text.startsWith("Przerwano pobieranie danych ze strony " + url + "\r\n"))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.contains("\r\nw menu Ustawienia - Parametry systemu - Internet - HTTP\r\nKod błędu:"));
  EXPECT_TRUE(box.text.endsWith("404 File not found")) << box.text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Work("brak.csv")));

  // Silent: the same failure without a box.
  user.Clear();
  EXPECT_FALSE(d->DownloadFile(url, Work("brak.csv"), true));
  EXPECT_TRUE(user.shown().empty());
  // A server that does not answer at all.
  EXPECT_FALSE(d->DownloadFile("http://127.0.0.1:1/plik.txt", Work("x"), true));
  EXPECT_FALSE(d->DownloadFile("ftp://127.0.0.1/plik.txt", Work("x"), true));
  EXPECT_TRUE(user.shown().empty());
}

TEST_F(DownloaderTest, WithoutAConnectionNothingIsTriedAndNothingSaid) {
  ScriptedUser user;
  auto d = Make();
  SetInternetProbe([] { return false; });
  server.ClearLog();
  EXPECT_FALSE(d->DownloadFile(server.Base() + "/plik.txt", Work("plik.txt"), false));
  EXPECT_TRUE(user.shown().empty());
  EXPECT_TRUE(server.Requests().isEmpty());
  // Made without a connection: the box, and the own route.
  auto none = Make();
  ASSERT_EQ(user.texts(), QStringList({"Brak połączenia z internetem!"}));
  EXPECT_FALSE(none->SystemRoute());
}

TEST_F(DownloaderTest, TheProxyOfTheSettingsIsReadOnEveryCall) {
  ScriptedUser user;
  LocalHttpServer proxy;
  ASSERT_TRUE(proxy.Start(root.filePath("www"), true));
  auto d = Make();
  settings.WriteProgramBool("HProxy", "Use", true);
  settings.WriteProgramString("HProxy", "Host", "127.0.0.1");
  settings.WriteProgramInteger("HProxy", "Port", proxy.Port());
  settings.WriteProgramString("HProxy", "Account", "jan");
  settings.WriteProgramSecret("HProxy", "Password", "tajne");
  const QString url = server.Base() + "/plik.txt";
  server.ClearLog();
  ASSERT_TRUE(d->DownloadFile(url, Work("plik.txt"), false));
  EXPECT_EQ(Get(Work("plik.txt")), ("przez proxy: " + url).toUtf8());
  EXPECT_EQ(proxy.Requests(), QStringList({url}));
  EXPECT_EQ(proxy.ProxyAuthorizations(), QStringList({"Basic " + QByteArray("jan:tajne").toBase64()}));
  EXPECT_TRUE(server.Requests().isEmpty());

  // "Use" off: straight to the server, nothing left of the proxy of the call before.
  settings.WriteProgramBool("HProxy", "Use", false);
  ASSERT_TRUE(d->DownloadFile(url, Work("plik.txt"), false));
  EXPECT_EQ(Get(Work("plik.txt")), QByteArray("zawartość pliku\n"));
  EXPECT_EQ(proxy.Requests().size(), 1);
  EXPECT_EQ(server.Requests(), QStringList({"/plik.txt"}));
}

TEST_F(DownloaderTest, TheSystemRouteTakesTheEnvironmentsProxyInsteadOfTheSettings) {
  ScriptedUser user;
  LocalHttpServer proxy;
  ASSERT_TRUE(proxy.Start(root.filePath("www"), true));
  EnvVar httpProxy("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()).toUtf8());
  EnvVar noProxy("no_proxy", "");
  EnvVar noProxyUpper("NO_PROXY", "");
  // The settings' proxy leads nowhere.
  settings.WriteProgramBool("HProxy", "Use", true);
  settings.WriteProgramString("HProxy", "Host", "127.0.0.1");
  settings.WriteProgramInteger("HProxy", "Port", 1);

  // The marker file: the system route at once, without a test.
  Put(root.filePath("odczytie.txt"), "");
  HttpDownloader marked(root.filePath("odczytie.txt"));
  EXPECT_TRUE(marked.SystemRoute());
  EXPECT_TRUE(proxy.Requests().isEmpty());
  const QString url = server.Base() + "/plik.txt";
  ASSERT_TRUE(marked.DownloadFile(url, Work("plik.txt"), false));
  EXPECT_EQ(Get(Work("plik.txt")), ("przez proxy: " + url).toUtf8());

  // Without it: the own client fails the test, the system's route passes it and stays.
  proxy.ClearLog();
  auto tested = Make();
  EXPECT_TRUE(tested->SystemRoute());
  EXPECT_EQ(proxy.Requests(), QStringList({server.Base() + "/Kursy/KursyA.html"}));
  EXPECT_TRUE(user.shown().empty());

  // Both fail: the box, and the own route stays.
  proxy.Stop();
  auto failing = Make();
  EXPECT_FALSE(failing->SystemRoute());
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_TRUE(user.texts()[0].startsWith("Brak komunikacji z internetem poprzez HTTP."));
  // A failed download of the system route has its own box.
  user.Clear();
  EXPECT_FALSE(marked.DownloadFile(url, Work("plik.txt"), false));
  EXPECT_EQ(user.texts(), QStringList({"(Ustawienia systemu) Nieudane pobieranie danych ze strony: " + url}));
}

TEST_F(DownloaderTest, ABodyOfUnknownSizeShowsHalfTheBarUntilItEnds) {
  ScriptedUser user;
  Put(root.filePath("www/duzy.bin"), QByteArray(200000, 'x'));
  auto d = Make();
  RecordingView view;
  d->SetView(&view);
  ASSERT_TRUE(d->DownloadFile(server.Base() + "/bezrozmiaru/duzy.bin", Work("duzy.bin"), false));
  EXPECT_EQ(Get(Work("duzy.bin")).size(), 200000);
  // Every step of the transfer at 50, then 100 and "OK", then the disconnection's 0.
  const auto ok = std::find(view.percents.begin(), view.percents.end(), "OK") - view.percents.begin();
  ASSERT_LT(ok, view.percents.size());
  EXPECT_EQ(view.bars[ok], 100);
  for (qsizetype i = 0; i < ok; ++i) {
    if (view.percents[i].endsWith('%')) {
      EXPECT_EQ(view.bars[i], 50) << i;
    }
  }
  EXPECT_TRUE(view.percents.contains("50%"));

  // An announced size: the share received.
  view = RecordingView();
  ASSERT_TRUE(d->DownloadFile(server.Base() + "/duzy.bin", Work("duzy.bin"), false));
  EXPECT_TRUE(view.percents.contains("100%"));
}

TEST_F(DownloaderTest, TheBreakEndsARunningTransfer) {
  ScriptedUser user;
  Put(root.filePath("www/wolny.bin"), QByteArray(4000, 'x'));
  auto d = Make();
  RecordingView view;
  int rounds = 0;
  view.onEvents = [&] {
    if (++rounds == 5)
      d->Abort();
  };
  d->SetView(&view);
  const QString url = server.Base() + "/wolno/wolny.bin";
  EXPECT_FALSE(d->DownloadFile(url, Work("wolny.bin"), false));
  EXPECT_TRUE(d->Aborted());
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_TRUE(user.texts()[0].endsWith("Kod błędu:Pobieranie przerwane przez użytkownika"));
  EXPECT_FALSE(QFileInfo::exists(Work("wolny.bin")));
  EXPECT_EQ(view.states.last(), "Przerwany");
  EXPECT_FALSE(view.percents.contains("OK"));
}

TEST_F(DownloaderTest, AServerThatNeverAnswersOrTricklesEndsWithinTheTimeLimits) {
  ScriptedUser user;
  auto d = Make();
  d->Limits = {1000, 10, 2}; // 1 s to connect; under 10 bytes a second for 2 s
  DeafPort full(true), deaf(false);
  ASSERT_NE(full.Port(), 0);
  ASSERT_NE(deaf.Port(), 0);
  const QString cases[] = {
      full.Base() + "/plik.txt",            // the connection is never completed
      deaf.Base() + "/plik.txt",            // connected, and not a byte comes back
      server.Base() + "/cisza/plik.txt",    // the request taken, never answered
      server.Base() + "/kroplami/plik.txt", // a byte every 2 s
  };
  for (const QString &url : cases) {
    RecordingView view;
    QElapsedTimer clock;
    clock.start();
    bool rescued = false;
    // Only a guard of the test: a transfer still running after 28 s (the default connection limit
    // is 30 s) is stopped here.
    view.onEvents = [&] {
      if (clock.elapsed() > 28000 && !rescued) {
        rescued = true;
        d->Abort();
      }
    };
    d->SetView(&view);
    user.Clear();
    EXPECT_FALSE(d->DownloadFile(url, Work("plik.txt"), false)) << url.toStdString();
    EXPECT_FALSE(rescued) << url.toStdString();
    EXPECT_LT(clock.elapsed(), 28000) << url.toStdString();
    ASSERT_EQ(user.texts().size(), 1u);
    EXPECT_TRUE(user.texts()[0].contains("Kod błędu:Przekroczony czas oczekiwania na odpowiedź serwera"))
        << user.texts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Work("plik.txt")));
    d->SetView(nullptr);
  }
}

TEST_F(DownloaderTest, WithoutItsWindowATransferShowsTheProgressWindowWhoseBreakStopsIt) {
  ScriptedUser user;
  auto d = Make();
  std::vector<bool> told;
  DownloadWatch watch([&](bool running) { told.push_back(running); });
  HookedProgressUi ui(5);
  int runningSeen = 0;
  ui.hook = [&] { runningSeen = std::max(runningSeen, RunningDownloads()); };
  user.Answer(IdYes, "Przerwać operację?");
  EXPECT_FALSE(d->DownloadFile(server.Base() + "/cisza/plik.txt", Work("plik.txt"), false));
  EXPECT_TRUE(d->Aborted());
  EXPECT_EQ(ui.captions, QStringList{"Pobieranie danych z internetu"});
  EXPECT_EQ(ui.messages, QStringList{"Pobieranie danych z serwera 127.0.0.1 . . ."});
  EXPECT_TRUE(ui.breakEnabled);
  EXPECT_EQ(ui.looks, 5);
  EXPECT_EQ(runningSeen, 1);
  EXPECT_EQ(RunningDownloads(), 0);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  ASSERT_EQ(user.texts().size(), 2u);
  EXPECT_TRUE(user.texts()[1].endsWith("Kod błędu:Pobieranie przerwane przez użytkownika"));
  EXPECT_EQ(Vars().ProgressDepth, 0);

  // Inside a run that has a window of its own, that window carries the break: no second window.
  HookedProgressUi outer(3);
  user.Clear();
  user.Answer(IdYes, "Przerwać operację?");
  {
    ProgressRun run(1, 20, "Import biblioteki banków", false, "Łączenie z internetem - proszę czekać...");
    EXPECT_FALSE(d->DownloadFile(server.Base() + "/cisza/plik.txt", Work("plik.txt"), true));
    EXPECT_TRUE(ProgressBreakRequested());
  }
  EXPECT_EQ(outer.captions, QStringList{"Import biblioteki banków"});
  EXPECT_TRUE(d->Aborted());

  // The program's close stops every transfer at work.
  HookedProgressUi closing(0);
  closing.hook = [&] {
    if (closing.looks == 4)
      AbortRunningDownloads();
  };
  EXPECT_FALSE(d->DownloadFile(server.Base() + "/kroplami/plik.txt", Work("plik.txt"), true));
  EXPECT_TRUE(d->Aborted());
}

TEST_F(DownloaderTest, TheSharedRouteTestRunsOnceAndItsBreakEndsItWithoutABox) {
  ScriptedUser user;
  FreeSharedDownloader();
  DeafPort deaf(false);
  settings.WriteProgramString("Ogólne", "AdresNBP", deaf.Base());
  HookedProgressUi ui(6);
  HttpDownloader *nested = nullptr;
  // A command that needs the downloader while the route is tested gets the same one.
  ui.hook = [&] {
    if (ui.looks == 3)
      nested = &SharedDownloader();
  };
  user.Answer(IdYes, "Przerwać operację?");
  HttpDownloader &shared = SharedDownloader();
  EXPECT_EQ(nested, &shared);
  EXPECT_EQ(ui.captions.size(), 1);
  EXPECT_FALSE(shared.SystemRoute());
  // A download asked for while another runs on the same instance is refused at once.
  ui.hook = [&] {
    if (ui.looks == 8) {
      EXPECT_FALSE(shared.DownloadFile(server.Base() + "/plik.txt", Work("inny.txt"), true));
    }
  };
  ui.breakAt = 10;
  ui.looks = 0;
  user.Answer(IdYes, "Przerwać operację?");
  EXPECT_FALSE(shared.DownloadFile(deaf.Base() + "/plik.txt", Work("plik.txt"), true));
  EXPECT_FALSE(QFileInfo::exists(Work("inny.txt")));
  FreeSharedDownloader();
}

TEST_F(DownloaderTest, ARedirectIsFollowedOnTheSameHostOnly) {
  ScriptedUser user;
  auto d = Make();
  // The same server under another name is another host.
  const QString away = QStringLiteral("http://localhost:%1/plik.txt").arg(server.Port());
  const QString url = server.Base() + "/przekieruj?do=" + QString::fromLatin1(QUrl::toPercentEncoding(away));
  EXPECT_FALSE(d->DownloadFile(url, Work("plik.txt"), false));
  ASSERT_EQ(user.texts().size(), 1u);
  EXPECT_TRUE(user.texts()[0].endsWith(
      "Kod błędu:Serwer 127.0.0.1 przekierował pobieranie na inny serwer (localhost)"))
      << user.texts()[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(Work("plik.txt")));
  EXPECT_FALSE(server.Requests().contains("/plik.txt"));

  ASSERT_TRUE(d->DownloadFile(server.Base() + "/przekieruj?do=%2Fplik.txt", Work("plik.txt"), false));
  EXPECT_EQ(Get(Work("plik.txt")), QByteArray("zawartość pliku\n"));
}

TEST_F(DownloaderTest, ServerAddressesOfTheSettings) {
  Settings s;
  s.DeleteProgramKey("Ogólne", "AdresNBP");
  EXPECT_EQ(NbpServerAddress(s), "https://www.nbp.pl");
  EXPECT_EQ(ServiceServerAddress(s), "");
  const struct {
    const char *value;
    const char *taken; // nullptr: refused
  } cases[] = {
      {"http://127.0.0.1:8000", "http://127.0.0.1:8000"},
      {"https://serwis.example/", "https://serwis.example"},
      {"ftp://serwis.example", nullptr},
      {"file:///etc", nullptr},
      {"https://serwis.example/katalog", nullptr},
      {"https://jan:haslo@serwis.example", nullptr},
      {"serwis.example", nullptr},
  };
  for (const auto &c : cases) {
    s.WriteProgramString("Ogólne", "AdresSerwisu", QString::fromUtf8(c.value));
    if (c.taken) {
      EXPECT_EQ(ServiceServerAddress(s), QString::fromUtf8(c.taken)) << c.value;
    } else {
      EXPECT_THROW(ServiceServerAddress(s), Error) << c.value;
    }
  }
}

TEST(NextField, CutsFieldsOffTheFrontOfTheLine) {
  const struct {
    const char *line;
    QStringList fields;
  } cases[] = {
      {" a ;b b; c \t", {" a ", "b b", "c"}},
      {";x", {"", "x"}},
      {"  sama linia\r", {"sama linia"}},
      {"a;;b", {"a", "", "b"}},
      {"", {""}},
  };
  for (const auto &c : cases) {
    QString line = QString::fromUtf8(c.line);
    QStringList got;
    do
      got << HttpDownloader::NextField(line);
    while (!line.isEmpty());
    EXPECT_EQ(got, c.fields) << c.line;
    EXPECT_TRUE(line.isEmpty());
  }
}
