// The one driver of the program's network transfers over libcurl (HTTP, FTP, SMTP): a multi handle
// polled every 50 ms on the caller's thread, calling the caller's pump between polls so that the
// user interface stays alive and can stop the transfer. The protocol clients configure the easy
// handle, the driver runs it, sets up the proxy and gives the Polish texts of libcurl's failures.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

typedef void CURL;

namespace dz {

struct HttpProxy {
  enum class Kind {
    None,   // straight to the server, whatever the environment says
    Given,  // host and port below
    System, // the environment's proxy settings
  };
  Kind kind = Kind::None;
  QString host;
  int port = 8080;
  QString user;
  QString password;
};

// What a client reports while it works; every member may be left empty.
struct TransferEvents {
  std::function<void()> connected;
  // The size of what is to be moved (-1 when it is not known).
  std::function<void(int64_t announced)> workBegin;
  // The bytes moved so far.
  std::function<void(int64_t done)> work;
  std::function<void()> workEnd;
  std::function<void()> disconnected;
  // Lets the user interface run; answers true when the transfer is to stop.
  std::function<bool()> pump;
};

class CurlTransfer {
public:
  static constexpr int kPumpIntervalMs = 50;
  static constexpr int kDefaultConnectTimeoutMs = 30000;
  static constexpr int kDefaultLowSpeedBytes = 10;
  static constexpr int kDefaultLowSpeedSeconds = 60;

  CurlTransfer();
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer &) = delete;
  CurlTransfer &operator=(const CurlTransfer &) = delete;

  // The easy handle to configure; null when libcurl could not make one.
  CURL *Easy() const;
  // The proxy of the transfer (its texts are kept for the handle's life).
  void SetProxy(const HttpProxy &proxy);
  // To connect (0: the default); for the whole transfer (0: none); a transfer slower than the given
  // bytes a second for the given seconds ends with a time-out (0: the defaults).
  void SetTimeouts(int connectMs, int transferMs, int lowSpeedBytes, int lowSpeedSeconds);

  struct Outcome {
    int code = 0;         // libcurl's CURLcode
    bool aborted = false; // stopped through the pump
  };
  // Runs the configured transfer to its end, reporting `connected` once the connection is ready for
  // the request and calling `pump` between polls. The caller reports the work and the disconnection.
  // Runs on one object share its connections: a later run reuses a connection an earlier one left.
  Outcome Run(const TransferEvents &events);

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// The Polish text of a libcurl failure with the server's host.
QString CurlErrorText(int code, const QString &host);

} // namespace dz
