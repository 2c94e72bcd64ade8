// One HTTP GET into memory over libcurl: the program's HTTP client. Only http and https addresses
// are fetched; a redirect is followed only on the same host and never from https down to http.
// Certificates are always checked, and the body is held whole in memory up to a bound. Every GET
// has a time limit to connect and ends when the server stalls (see the limits below). The caller chooses the
// proxy: none, a given one, or the system's (the http_proxy/https_proxy/no_proxy environment). While the
// transfer runs the client calls the caller's pump every 50 ms or sooner, so that the user
// interface stays alive and can ask for the transfer to stop (platform/curl_transfer.h drives it).
#pragma once

#include "platform/curl_transfer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class QIODevice;

namespace dz {

// What the client reports while it works (workBegin: the size the server announced for the body,
// -1 when it announced none; work: the bytes received).
using HttpEvents = TransferEvents;

struct HttpResult {
  bool ok = false;      // a 2xx answer received whole
  int status = 0;       // the HTTP status, 0 when no answer came
  QString statusLine;   // "HTTP/1.1 404 Not Found", as the server sent it
  QString errorText;    // Polish text of the failure (the status line for an HTTP error status)
  bool aborted = false; // stopped through the pump
  QByteArray body;
};

class HttpClient {
public:
  static constexpr int kPumpIntervalMs = CurlTransfer::kPumpIntervalMs;
  static constexpr int64_t kDefaultMaxBody = int64_t(64) << 20;

  HttpClient();

  QString accept = QStringLiteral("text/html, */*");
  QString userAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
  HttpProxy proxy;
  int64_t maxBody = kDefaultMaxBody;
  static constexpr int kDefaultConnectTimeoutMs = CurlTransfer::kDefaultConnectTimeoutMs;
  static constexpr int kDefaultLowSpeedBytes = CurlTransfer::kDefaultLowSpeedBytes;
  static constexpr int kDefaultLowSpeedSeconds = CurlTransfer::kDefaultLowSpeedSeconds;

  // Time limits in milliseconds: to connect (0 takes the default; a server that never completes
  // the connection would hold the program otherwise), and for the whole transfer (0: none).
  int connectTimeoutMs = kDefaultConnectTimeoutMs;
  int transferTimeoutMs = 0;
  // A transfer slower than lowSpeedBytes a second for lowSpeedSeconds ends with a time-out: a
  // server that accepts and never answers, or trickles a byte now and then.
  int lowSpeedBytes = kDefaultLowSpeedBytes;
  int lowSpeedSeconds = kDefaultLowSpeedSeconds;
  // When set, the body is written there as it arrives instead of being held in memory (the
  // result's body stays empty); a failed write ends the transfer.
  QIODevice *sink = nullptr;

  // One GET; never throws for a network or HTTP failure (see HttpResult).
  HttpResult Get(const QString &url, const HttpEvents &events = {}) const;
};

// Whether the text is an absolute http or https address with a host.
bool IsHttpAddress(const QString &url);

} // namespace dz
