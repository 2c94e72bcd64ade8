/*
 * Fetches files over HTTP for the program, with progress, cancelling and a choice between the
 * program's proxy settings and the system's. DownloadFile reports failures itself and returns
 * false, while GetFileOrRaise throws; both clear the abort flag and end in GetToFile, which runs
 * the transfer. During a transfer the pump event keeps the interface alive, so other commands can
 * arrive in the middle of one; running_ and the list of running downloaders exist for that.
 * SharedDownloader keeps one instance for the whole program and chooses its route once, when it is
 * created.
 */
#include "foundation/downloader.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "platform/error.h"
#include "platform/http_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace dz {

namespace {

QString General() {
  return QStringLiteral("Ogólne");
}

std::unique_ptr<HttpDownloader> g_shared;

// Not owning. An entry stands only while its downloader is inside GetToFile; the guard there adds
// and removes it.
std::vector<HttpDownloader *> g_running;
std::map<int, std::function<void(bool)>> g_watches;
int g_nextWatch = 1;

void TellWatches(bool running) {
  const auto watches = g_watches; // a watch may end another one
  for (const auto &[id, watch] : watches)
    if (watch)
      watch(running);
}

} // namespace

// ------------------------------------------------------------------------------ downloads at work

int RunningDownloads() {
  return int(g_running.size());
}

void AbortRunningDownloads() {
  // Works on a copy, because Abort informs a view, and what the view does may change the list.
  const std::vector<HttpDownloader *> running = g_running;
  for (HttpDownloader *d : running)
    d->Abort();
}

// A watch made while a transfer already runs is not told at once; it hears of the next change. Ids
// are not reused within a run of the program, so a watch erases only its own entry.
DownloadWatch::DownloadWatch(std::function<void(bool)> watch) : id_(g_nextWatch++) {
  g_watches[id_] = std::move(watch);
}

DownloadWatch::~DownloadWatch() {
  g_watches.erase(id_);
}

// ------------------------------------------------------------------------------ addresses

QString ServerAddressSetting(const Settings &settings, const QString &key, const QString &def) {
  QString text = settings.ReadProgramString(General(), key, def).trimmed();
  // An empty setting is a valid answer meaning no server, and it skips the checks below.
  if (text.isEmpty())
    return {};
  while (text.endsWith(QLatin1Char('/')))
    text.chop(1);
  const QUrl url(text, QUrl::StrictMode);
  // A port is allowed. A path, query, fragment or user name is refused, because the address serves
  // as a prefix for other addresses.
  const bool plain =
      url.path().isEmpty() && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
  if (!IsHttpAddress(text) || !plain)
    throw Error(QStringLiteral("Niepoprawny adres serwera w ustawieniach programu (klucz %1): %2\r"
                               "Adres musi mieć postać http://serwer lub https://serwer.")
                    .arg(key, text));
  return text;
}

QString NbpServerAddress(const Settings &settings) {
  return ServerAddressSetting(settings, QStringLiteral("AdresNBP"), QStringLiteral("https://www.nbp.pl"));
}

QString ServiceServerAddress(const Settings &settings) {
  return ServerAddressSetting(settings, QStringLiteral("AdresSerwisu"), QString());
}

// ------------------------------------------------------------------------------ the downloader

QString HttpDownloader::SystemRouteMarkerFile() {
  // Marker files of earlier versions lay on "c:\"; here they lie in the file system's root.
  return QDir::rootPath() + QStringLiteral("odczytie.txt");
}

HttpDownloader::HttpDownloader(const QString &markerFile, bool testRoute)
    : settings_(std::make_unique<Settings>()) {
  if (testRoute)
    ChooseRoute(markerFile);
}

HttpDownloader::~HttpDownloader() = default;

// Decides between the program's proxy settings and the system's by fetching one small page. The
// program's settings are tried first; only if they fail is the system route tried, and it is kept
// only if it works. Each early return leaves the route undecided by the test.
void HttpDownloader::ChooseRoute(const QString &markerFile) {
  if (!IsInternetConnected()) {
    ErrorMsg(QStringLiteral("Brak połączenia z internetem!"));
    return;
  }
  // The marker file forces the system route without any transfer.
  if (QFileInfo::exists(markerFile)) {
    systemRoute_ = true;
    return;
  }
  QString url;
  try {
    url = NbpServerAddress(*settings_) + QLatin1String(kNbpIndexPath);
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return;
  }
  const QString checkFile = JoinPath(Vars().WorkDir, QStringLiteral("checkfile"));
  // DownloadFile returns false for an abort as well as for a failure, so the flag is needed to
  // avoid a second try after the user has stopped the first.
  if (DownloadFile(url, checkFile, true) || aborted_)
    return;
  HttpProxy system;
  system.kind = HttpProxy::Kind::System;
  try {
    // Called directly because DownloadFile would choose the proxy by systemRoute_, which is set
    // only after this attempt succeeds.
    GetToFile(url, checkFile, system);
    systemRoute_ = true;
  } catch (const dz::Abort &) {
    // Stopped by the user: no verdict on the route.
  } catch (const std::exception &) {
    ErrorMsg(QStringLiteral("Brak komunikacji z internetem poprzez HTTP. Sprawdź ustawienia połączenia HTTP "
                            "(np. ustawienia serwera proxy w systemie)"));
  }
}

HttpProxy HttpDownloader::ProgramProxy() const {
  const QString section = QStringLiteral("HProxy");
  HttpProxy proxy;
  // With the switch off the other keys are not read and the default proxy value is returned.
  if (!settings_->ReadProgramBool(section, QStringLiteral("Use"), false))
    return proxy;
  proxy.kind = HttpProxy::Kind::Given;
  proxy.host = settings_->ReadProgramString(section, QStringLiteral("Host"), QString());
  proxy.port = settings_->ReadProgramInteger(section, QStringLiteral("Port"), 8080);
  proxy.user = settings_->ReadProgramString(section, QStringLiteral("Account"), QString());
  proxy.password = settings_->ReadProgramSecret(section, QStringLiteral("Password"));
  return proxy;
}

void HttpDownloader::Changed() {
  if (view_)
    view_->StatusChanged(status_);
}

void HttpDownloader::SetStateText(const QString &text) {
  status_.state = text;
  Changed();
}

// Only a request: the transfer ends when its pump next returns the flag. With no transfer running
// the flag has no lasting effect, as DownloadFile and GetFileOrRaise clear it when they start.
void HttpDownloader::Abort() {
  aborted_ = true;
  if (running_) {
    status_.state = QStringLiteral("Przerwany");
    status_.percent.clear();
    Changed();
  }
}

// Runs one transfer to its end and returns only when the whole file is in place; otherwise it
// throws, dz::Abort for a stop by the user and Error for the rest. Clearing aborted_ and removing
// an old target are left to the caller.
void HttpDownloader::GetToFile(const QString &url, const QString &fileName, const HttpProxy &proxy,
                               int connectTimeoutMs, int transferTimeoutMs) {
  HttpClient client;
  client.proxy = proxy;
  // Zero or less selects the common limit; the transfer timeout is passed on as given.
  client.connectTimeoutMs = connectTimeoutMs > 0 ? connectTimeoutMs : Limits.connectTimeoutMs;
  client.transferTimeoutMs = transferTimeoutMs;
  client.lowSpeedBytes = Limits.lowSpeedBytes;
  client.lowSpeedSeconds = Limits.lowSpeedSeconds;
  // The body goes straight into a file beside the target, renamed over it only when it came whole.
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly))
    throw Error(QStringLiteral("Błąd zapisu pliku: ") + QDir::toNativeSeparators(fileName) +
                QStringLiteral(" (") + out.errorString() + QStringLiteral(")"));
  client.sink = &out;
  HttpEvents events;
  events.connected = [this] { SetStateText(QStringLiteral("Połączony")); };
  events.workBegin = [this](int64_t announced) {
    status_.bar = 0;
    status_.percent.clear();
    // Zero stands for a length the server did not announce.
    status_.announced = announced > 0 ? announced : 0;
    Changed();
  };
  // Without the downloader's own window the transfer shows the progress window (a second-level one
  // inside a run that has a window of its own), and its break stops the transfer.
  std::optional<ProgressRun> run;
  if (!view_ && !ProgressPump())
    run.emplace(0, 100, QStringLiteral("Pobieranie danych z internetu"), false,
                QStringLiteral("Pobieranie danych z serwera ") + QUrl(url).host());
  TProgress *const window = run ? CurrentProgress() : nullptr;
  events.work = [this, window](int64_t received) {
    // 300 of 1200 bytes give 25. With no announced length the bar rests at 50, and the clamp holds
    // it at 100 if more arrives than was announced.
    status_.bar =
        status_.announced > 0 ? int(std::lround(double(received) / double(status_.announced) * 100.0)) : 50;
    status_.bar = std::clamp(status_.bar, 0, 100);
    status_.percent = QString::number(status_.bar) + QLatin1Char('%');
    Changed();
    // Another run may have put its own window on top meanwhile; only the window opened by this
    // transfer is moved.
    if (window != nullptr && window == CurrentProgress())
      window->SetPosition(status_.bar);
  };
  events.workEnd = [this] {
    // Keeps "OK" and a full bar from replacing the state that Abort has set.
    if (aborted_)
      return;
    status_.bar = 100;
    status_.percent = QStringLiteral("OK");
    Changed();
  };
  events.disconnected = [this] {
    status_.state = aborted_ ? QStringLiteral("Przerwany") : QStringLiteral("Rozłączony");
    status_.percent.clear();
    status_.bar = 0;
    Changed();
    if (view_)
      view_->Disconnected();
  };
  events.pump = [this] {
    if (view_) {
      view_->ProcessEvents();
    } else {
      // Events are processed here only when no progress window has done it, and only if an
      // application object exists.
      if (!ProgressPump() && QCoreApplication::instance())
        QCoreApplication::processEvents();
      if (ProgressBreakRequested())
        Abort();
    }
    return aborted_;
  };

  // Its destructor also runs when the transfer throws, so running_ and the list are put right on
  // each way out. Watches are told only when the first transfer starts and the last one ends: two
  // overlapping downloads give one true and one false.
  struct Running {
    HttpDownloader *self;
    explicit Running(HttpDownloader *d) : self(d) {
      self->running_ = true;
      g_running.push_back(self);
      if (g_running.size() == 1)
        TellWatches(true);
    }
    ~Running() {
      self->running_ = false;
      std::erase(g_running, self);
      if (g_running.empty())
        TellWatches(false);
    }
  } running(this);
  HttpResult result = client.Get(url, events);
  if (!result.ok) {
    // The unfinished file is discarded, and nothing is renamed over the target.
    out.cancelWriting();
    if (result.aborted)
      throw dz::Abort();
    throw Error(result.errorText);
  }
  if (!out.commit())
    throw Error(QStringLiteral("Błąd zapisu pliku: ") + QDir::toNativeSeparators(fileName) +
                QStringLiteral(" (") + out.errorString() + QStringLiteral(")"));
}

bool HttpDownloader::DownloadFile(const QString &url, const QString &fileName, bool silent) {
  if (!ConnectInternet())
    return false;
  // One transfer at a time per instance: a command that reached it while one runs gets nothing.
  if (running_) {
    if (!silent)
      InfoMsg(QStringLiteral("Trwa pobieranie danych z internetu. Zaczekaj na jego koniec."));
    return false;
  }
  HourglassCursor cursor(ProgressUi::Cursor::AppStart);
  // Cleared only after the test for a running transfer; earlier, a refused second call would
  // cancel the abort asked of the first.
  aborted_ = false;
  HttpProxy proxy;
  if (systemRoute_)
    proxy.kind = HttpProxy::Kind::System;
  else
    proxy = ProgramProxy();
  // Tells a failure to delete the old file from a failed transfer, so that the message about the
  // system route is shown only for the latter.
  bool fetching = false;
  QString reason;
  try {
    // The old file goes first, so after a failed download no earlier copy can be taken for the new
    // one.
    if (QFileInfo::exists(fileName))
      DeleteFileChecked(fileName);
    fetching = true;
    GetToFile(url, fileName, proxy);
    return true;
  } catch (const dz::Abort &) {
    reason = QStringLiteral("Pobieranie przerwane przez użytkownika");
  } catch (const Error &e) {
    reason = e.text();
  }
  // The caller then has just the return value; the reason is dropped.
  if (silent)
    return false;
  if (systemRoute_ && fetching)
    ErrorMsg(QStringLiteral("(Ustawienia systemu) Nieudane pobieranie danych ze strony: ") + url);
  else
    ErrorMsg(QStringLiteral("Przerwano pobieranie danych ze strony ") + url + QStringLiteral("\r\n") +
             QStringLiteral("Sprawdź czy masz połączenie z internetem.") + QStringLiteral("\r\n") +
             QStringLiteral("Jeżeli używasz serwera proxy sprawdź poprawność ustawień") +
             QStringLiteral("\r\n") +
             QStringLiteral("w menu Ustawienia - Parametry systemu - Internet - HTTP") +
             QStringLiteral("\r\n") + QStringLiteral("Kod błędu:") + reason);
  return false;
}

// Uses the program's proxy settings even when the system route was chosen, and shows no message:
// errors and the user's abort both reach the caller as exceptions.
void HttpDownloader::GetFileOrRaise(const QString &url, const QString &fileName, int connectTimeoutMs,
                                    int transferTimeoutMs) {
  if (running_)
    throw Error(QStringLiteral("Trwa pobieranie danych z internetu. Zaczekaj na jego koniec."));
  aborted_ = false;
  if (QFileInfo::exists(fileName))
    DeleteFileChecked(fileName);
  GetToFile(url, fileName, ProgramProxy(), connectTimeoutMs, transferTimeoutMs);
}

// Cuts the first field off the line, so repeated calls walk through it. "A;b ;c " gives "A", "b "
// and "c": only the last field is trimmed. An exhausted line keeps giving empty fields, so the
// caller has to know how many to read.
QString HttpDownloader::NextField(QString &line) {
  const qsizetype p = line.indexOf(QLatin1Char(';'));
  if (p >= 0) {
    const QString field = line.left(p);
    // The separator is removed with its field, so two in a row give an empty field.
    line.remove(0, p + 1);
    return field;
  }
  // Trimmed of blanks and control characters, as the library readers expect.
  qsizetype from = 0, to = line.size();
  while (from < to && line[from].unicode() <= 0x20)
    ++from;
  while (to > from && line[to - 1].unicode() <= 0x20)
    --to;
  const QString field = line.mid(from, to - from);
  line.clear();
  return field;
}

HttpDownloader &SharedDownloader() {
  if (!g_shared) {
    // Kept before its route test, so a caller that comes while the test runs finds it and starts
    // no second one.
    g_shared = std::make_unique<HttpDownloader>(HttpDownloader::SystemRouteMarkerFile(), false);
    g_shared->ChooseRoute(HttpDownloader::SystemRouteMarkerFile());
  }
  return *g_shared;
}

bool SharedDownloaderExists() {
  // Asks without creating, unlike SharedDownloader, which would also start the route test.
  return bool(g_shared);
}

void FreeSharedDownloader() {
  // A later SharedDownloader call builds a new instance and tests the route again.
  g_shared.reset();
}

} // namespace dz
