/*
 * Runs one configured libcurl transfer at a time on the caller's thread, stepping a multi handle
 * in a loop and calling the caller's pump between the steps. The constructor prepares both
 * handles, a client sets its options on the easy handle, and Run attaches that handle, loops until
 * the transfer ends or is stopped, and detaches it again. The callbacks reach the state of the
 * current run through Impl. Failures come back as codes, which CurlErrorText turns into Polish
 * messages.
 */
#include "platform/curl_transfer.h"

#include <curl/curl.h>

#include <mutex>

namespace dz {

namespace {

// libcurl's global setup has to come before the first handle; call_once keeps two threads that
// build their first transfers together from running it twice.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct CurlTransfer::Impl {
  CURL *easy = nullptr;
  // Kept for the object's life: its connection cache lets an FTP session's commands share one
  // logged-in connection.
  CURLM *multi = nullptr;
  // Points at the caller's object, so it is set only while Run is working.
  const TransferEvents *events = nullptr;
  bool connectedSent = false;
  bool stopping = false;
  QByteArray proxyAddress, proxyUser, proxyPassword;

  // libcurl may call this before each request of one transfer, after a redirect for example, so
  // connectedSent lets only the first call in a Run report.
  static int OnConnected(void *user, char *, char *, int, int) {
    auto *d = static_cast<Impl *>(user);
    if (!d->connectedSent) {
      d->connectedSent = true;
      if (d->events && d->events->connected)
        d->events->connected();
    }
    return CURL_PREREQFUNC_OK;
  }
  // A stop goes through libcurl as a failed transfer: taken away in the middle, an upload's end
  // would be sent as if it were whole (a cut message delivered), and a polite goodbye would wait.
  static int OnProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Any value but 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<Impl *>(user)->stopping ? 1 : 0;
  }
};

CurlTransfer::CurlTransfer() : d_(std::make_unique<Impl>()) {
  GlobalInit();
  d_->easy = curl_easy_init();
  d_->multi = curl_multi_init();
  if (d_->easy) {
    curl_easy_setopt(d_->easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(d_->easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(d_->easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(d_->easy, CURLOPT_PREREQFUNCTION, &Impl::OnConnected);
    // Impl sits on the heap and the class cannot be copied, so this pointer stays good as long as
    // the handle.
    curl_easy_setopt(d_->easy, CURLOPT_PREREQDATA, d_.get());
    // The progress callback is called only with this switched to 0; OnProgress carries the stop
    // into libcurl.
    curl_easy_setopt(d_->easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(d_->easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(d_->easy, CURLOPT_XFERINFODATA, d_.get());
    SetProxy({});
    SetTimeouts(0, 0, 0, 0);
  }
}

CurlTransfer::~CurlTransfer() {
  // Closing the cache says goodbye to the servers (an FTP QUIT) before the handle goes.
  if (d_->multi)
    curl_multi_cleanup(d_->multi);
  if (d_->easy)
    curl_easy_cleanup(d_->easy);
}

CURL *CurlTransfer::Easy() const {
  return d_->easy;
}

void CurlTransfer::SetProxy(const HttpProxy &proxy) {
  CURL *e = d_->easy;
  if (!e)
    return;
  switch (proxy.kind) {
  case HttpProxy::Kind::None:
    // An empty proxy also keeps libcurl from taking one from the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    break;
  case HttpProxy::Kind::Given:
    d_->proxyAddress = proxy.host.trimmed().toUtf8();
    curl_easy_setopt(e, CURLOPT_PROXY, d_->proxyAddress.constData());
    curl_easy_setopt(e, CURLOPT_PROXYPORT, long(proxy.port));
    curl_easy_setopt(e, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    if (!proxy.user.isEmpty()) {
      d_->proxyUser = proxy.user.toUtf8();
      d_->proxyPassword = proxy.password.toUtf8();
      curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, d_->proxyUser.constData());
      curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, d_->proxyPassword.constData());
      curl_easy_setopt(e, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
    }
    break;
  case HttpProxy::Kind::System:
    curl_easy_setopt(e, CURLOPT_PROXY, nullptr); // libcurl reads http_proxy, https_proxy, no_proxy
    break;
  }
}

// A value that is not positive takes its default: four zeros give 30000 ms to connect, no limit on
// the whole transfer, and a time-out after 60 seconds below 10 bytes a second.
void CurlTransfer::SetTimeouts(int connectMs, int transferMs, int lowSpeedBytes, int lowSpeedSeconds) {
  CURL *e = d_->easy;
  if (!e)
    return;
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs > 0 ? connectMs : kDefaultConnectTimeoutMs));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(transferMs > 0 ? transferMs : 0));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT,
                   long(lowSpeedBytes > 0 ? lowSpeedBytes : kDefaultLowSpeedBytes));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                   long(lowSpeedSeconds > 0 ? lowSpeedSeconds : kDefaultLowSpeedSeconds));
}

CurlTransfer::Outcome CurlTransfer::Run(const TransferEvents &events) {
  Outcome out;
  CURLM *multi = d_->multi;
  if (!d_->easy || !multi) {
    // Nothing was attached yet, so there is nothing to undo and no event is reported.
    out.code = CURLE_OUT_OF_MEMORY;
    return out;
  }
  d_->events = &events;
  d_->connectedSent = false;
  curl_multi_add_handle(multi, d_->easy);
  d_->stopping = false;
  int running = 1;
  int stopPolls = 0;
  CURLcode code = CURLE_OK;
  while (running) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_RECV_ERROR;
      break;
    }
    if (!running)
      break;
    // Network activity ends the wait early, so the pump can be called more often than every 50 ms.
    curl_multi_poll(multi, nullptr, 0, kPumpIntervalMs, nullptr);
    // At 50 ms a poll at most, the 40 polls allowed after a stop take no more than about 2
    // seconds.
    if (d_->stopping) {
      // libcurl ends the transfer at its next progress check; a server that never answers the
      // goodbye is given a second. Should it still run, it is taken away.
      if (++stopPolls > 40)
        break;
    } else if (events.pump && events.pump()) {
      // From here the pump is not asked again; the next perform lets OnProgress fail the transfer.
      out.aborted = true;
      d_->stopping = true;
      curl_easy_setopt(d_->easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, 1L);
    }
  }
  bool done = false;
  int left = 0;
  // The messages are read before the handle is removed, because libcurl does not keep them valid
  // after that.
  while (CURLMsg *msg = curl_multi_info_read(multi, &left))
    if (msg->msg == CURLMSG_DONE) {
      code = msg->data.result;
      done = true;
    }
  // A transfer that finished whole before the stop took effect counts as done.
  if (out.aborted && done && code == CURLE_OK)
    out.aborted = false;
  curl_multi_remove_handle(multi, d_->easy);
  d_->events = nullptr;
  // A transfer taken away unfinished leaves the code at CURLE_OK with aborted true, so a caller
  // has to look at aborted first.
  out.code = int(code);
  return out;
}

// Meant for failures only: a code without its own text, CURLE_OK included, ends in the default, so
// 42 gives "Błąd połączenia (kod 42)".
QString CurlErrorText(int code, const QString &host) {
  switch (CURLcode(code)) {
  case CURLE_UNSUPPORTED_PROTOCOL:
    return QStringLiteral("Nieobsługiwany rodzaj adresu");
  case CURLE_URL_MALFORMAT:
    return QStringLiteral("Niepoprawny adres serwera");
  case CURLE_COULDNT_RESOLVE_PROXY:
    return QStringLiteral("Nie znaleziono serwera proxy");
  case CURLE_COULDNT_RESOLVE_HOST:
    return QStringLiteral("Nie znaleziono serwera ") + host;
  case CURLE_COULDNT_CONNECT:
    return QStringLiteral("Nie można połączyć się z serwerem ") + host;
  case CURLE_OPERATION_TIMEDOUT:
    return QStringLiteral("Przekroczony czas oczekiwania na odpowiedź serwera");
  case CURLE_PEER_FAILED_VERIFICATION:
    return QStringLiteral("Nie można potwierdzić certyfikatu serwera ") + host;
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
    return QStringLiteral("Błąd bezpiecznego połączenia z serwerem ") + host;
  case CURLE_USE_SSL_FAILED:
    return QStringLiteral("Serwer ") + host +
           QStringLiteral(" nie oferuje szyfrowanego połączenia (STARTTLS)");
  case CURLE_LOGIN_DENIED:
    return QStringLiteral("Serwer ") + host + QStringLiteral(" odrzucił nazwę użytkownika lub hasło");
  case CURLE_GOT_NOTHING:
    return QStringLiteral("Serwer zamknął połączenie bez odpowiedzi");
  case CURLE_WEIRD_SERVER_REPLY:
    return QStringLiteral("Nieoczekiwana odpowiedź serwera ") + host;
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
  case CURLE_PARTIAL_FILE:
    return QStringLiteral("Połączenie zostało przerwane w trakcie przesyłania danych");
  case CURLE_TOO_MANY_REDIRECTS:
    return QStringLiteral("Zbyt wiele przekierowań");
  case CURLE_OUT_OF_MEMORY:
    return QStringLiteral("Brak pamięci");
  default:
    return QStringLiteral("Błąd połączenia (kod %1)").arg(code);
  }
}

} // namespace dz
