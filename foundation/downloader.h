// The program's one-file HTTP downloader: every caller asks for one address to be stored in one
// local file and learns whether that worked. The downloader picks the route once, when it is made
// (the program's own client with the proxy of program.ini, or the same client with the system's
// proxy environment), reports failures in error boxes unless told to stay silent, and keeps the
// progress figures that its window "Aktualizacja" shows (foundation/ui/update_window.h).
//
// The callers share one instance, made by the first one that needs it (SharedDownloader) and kept
// until the end of the run. Server addresses are settings of program.ini, section "Ogólne".
//
// No transfer can hold the program: every GET has a time limit to connect and ends when the server
// stalls, and a transfer without the downloader's own window shows the progress window, whose
// break stops it. The windows turn off their commands that start a download while one runs
// (WatchDownloads), and the main window's close stops a running one (AbortRunningDownloads).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace dz {

class Settings;
struct HttpProxy;

// ---- server addresses of program.ini ("Ogólne")

// "AdresNBP", the central bank's server; its public address when not set.
QString NbpServerAddress(const Settings &settings);
// "AdresSerwisu", the maker's service; empty when not set (no address is built in).
QString ServiceServerAddress(const Settings &settings);
// The address under the key: scheme, host and port, without a trailing "/". Only http and https
// addresses with a host and nothing after it are taken; any other text raises dz::Error.
QString ServerAddressSetting(const Settings &settings, const QString &key, const QString &def);

// The index page of the central bank's average rates, on its server.
inline constexpr const char *kNbpIndexPath = "/Kursy/KursyA.html";

// ---- what the window shows

struct DownloadStatus {
  int bar = 0;           // 0 to 100
  QString percent;       // the right-hand panel: "37%", "OK" or empty
  QString state;         // the connection panel: "Połączony", "Rozłączony" …
  int64_t announced = 0; // the size the server announced for the current body (0: none)
};

// The window, while it exists; the downloader tells it of every change at once.
class DownloadView {
public:
  virtual ~DownloadView() = default;
  virtual void StatusChanged(const DownloadStatus &status) = 0;
  // The transfer ended and the connection closed.
  virtual void Disconnected() {}
  // Lets the window's events run while a transfer blocks.
  virtual void ProcessEvents() {}
};

// The time limits of every GET (tests shorten them).
struct DownloadLimits {
  int connectTimeoutMs = 30000;
  // Slower than this many bytes a second for lowSpeedSeconds: the transfer ends with a time-out.
  int lowSpeedBytes = 10;
  int lowSpeedSeconds = 60;
};

class HttpDownloader {
public:
  // The marker file that sends every download through the system's proxy settings.
  static QString SystemRouteMarkerFile();

  // Chooses the route at once unless told not to (see ChooseRoute); markerFile: where to look for
  // the marker. The settings are read through accessors of its own, afresh for every download.
  explicit HttpDownloader(const QString &markerFile = SystemRouteMarkerFile(), bool testRoute = true);
  ~HttpDownloader();
  HttpDownloader(const HttpDownloader &) = delete;
  HttpDownloader &operator=(const HttpDownloader &) = delete;

  // Stores the body of a GET of url in fileName (a full path). The file appears only when the
  // whole answer arrived; an older file of that name is deleted first. With silent no box is shown.
  bool DownloadFile(const QString &url, const QString &fileName, bool silent);

  // The program update's GET (HttpGetToFile): the proxy only from program.ini "HProxy" (none when
  // its "Use" is off), the time limits in milliseconds (0: none). Raises dz::Error with the reason;
  // a transfer stopped by Abort raises dz::Abort. The file appears only when the whole body came.
  void GetFileOrRaise(const QString &url, const QString &fileName, int connectTimeoutMs = 0,
                      int transferTimeoutMs = 0);

  // The next ";"-separated field off the front of the line (untrimmed); without ";" the whole line
  // trimmed of blanks and control characters, and the line becomes empty.
  static QString NextField(QString &line);

  // Once per instance: without a connection only the box; the marker file switches the system's
  // route on; otherwise the central bank's index page is fetched, first by the own client and then
  // through the system's proxy settings, and the route that worked stays.
  void ChooseRoute(const QString &markerFile);

  DownloadLimits Limits;

  bool SystemRoute() const { return systemRoute_; }
  bool Running() const { return running_; }
  bool Aborted() const { return aborted_; }
  // "&Przerwij": a running transfer ends with a failure.
  void Abort();
  const DownloadStatus &Status() const { return status_; }
  void SetView(DownloadView *view) { view_ = view; }
  DownloadView *View() const { return view_; }
  // The connection state text alone (the window's own steps set it).
  void SetStateText(const QString &text);

private:
  // The GET into memory and, when it succeeded, into the file; raises dz::Error with the reason.
  void GetToFile(const QString &url, const QString &fileName, const HttpProxy &proxy,
                 int connectTimeoutMs = 0, int transferTimeoutMs = 0);
  HttpProxy ProgramProxy() const;
  void Changed();

  std::unique_ptr<Settings> settings_;
  bool systemRoute_ = false;
  bool aborted_ = false;
  bool running_ = false;
  DownloadStatus status_;
  DownloadView *view_ = nullptr;
};

// The shared instance: made (with its route test) by the first caller, then reused.
HttpDownloader &SharedDownloader();
// Whether it was made already.
bool SharedDownloaderExists();
// Frees it (end of the run, and tests).
void FreeSharedDownloader();

// ---- downloads at work

// How many transfers run now, over every instance.
int RunningDownloads();
// Stops every running transfer (as "&Przerwij" would): the program is being closed.
void AbortRunningDownloads();

// Told (true) when the first transfer begins and (false) when the last one ends, for as long as it
// lives: the windows turn off their commands that start a download meanwhile.
class DownloadWatch {
public:
  explicit DownloadWatch(std::function<void(bool running)> watch);
  ~DownloadWatch();
  DownloadWatch(const DownloadWatch &) = delete;
  DownloadWatch &operator=(const DownloadWatch &) = delete;

private:
  int id_;
};

} // namespace dz
