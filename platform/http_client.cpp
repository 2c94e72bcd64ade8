#include "platform/http_client.h"

#include <QIODevice>
#include <QUrl>
#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace dz {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const HttpEvents *events = nullptr;
  int64_t maxBody = 0;
  QByteArray body;
  QIODevice *sink = nullptr;
  int64_t received = 0;
  bool sinkFailed = false;
  QString statusLine;
  bool tooLarge = false;
  QString foreignHost; // a redirect that would leave the address's host
  QString host;        // the host of the address asked for
  bool began = false;
  bool connectedSent = false;
  CURL *easy = nullptr;

  void Begin() {
    if (began)
      return;
    began = true;
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (events->workBegin)
      events->workBegin(length < 0 ? -1 : int64_t(length));
  }
};

size_t OnHeader(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  const size_t n = size * count;
  const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
  // Each answer (also an interim or a redirect) begins with its status line; the last one counts.
  if (line.startsWith("HTTP/"))
    t->statusLine = QString::fromLatin1(line);
  // The addresses of the program name their servers; a redirect elsewhere is not followed.
  const int status = t->statusLine.section(QLatin1Char(' '), 1, 1).toInt();
  if (status >= 300 && status <= 399 && line.size() > 9 &&
      line.left(9).compare("location:", Qt::CaseInsensitive) == 0) {
    char *current = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &current);
    const QUrl base(QString::fromUtf8(current ? current : ""));
    const QUrl target = base.resolved(QUrl(QString::fromUtf8(line.mid(9).trimmed())));
    if (target.host().compare(t->host, Qt::CaseInsensitive) != 0) {
      t->foreignHost = target.host().isEmpty() ? target.toString() : target.host();
      return 0; // ends the transfer
    }
  }
  return n;
}

size_t OnBody(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  const size_t n = size * count;
  t->Begin();
  if (t->received + int64_t(n) > t->maxBody) {
    t->tooLarge = true;
    return 0; // ends the transfer with a write error
  }
  if (t->sink) {
    if (t->sink->write(data, qint64(n)) != qint64(n)) {
      t->sinkFailed = true;
      return 0;
    }
  } else {
    t->body.append(data, qsizetype(n));
  }
  t->received += int64_t(n);
  if (t->events->work)
    t->events->work(t->received);
  return n;
}

int OnConnected(void *user, char *, char *, int, int) {
  auto *t = static_cast<Transfer *>(user);
  if (!t->connectedSent) {
    t->connectedSent = true;
    if (t->events->connected)
      t->events->connected();
  }
  return CURL_PREREQFUNC_OK;
}

QString CurlText(CURLcode code, const QUrl &url) {
  switch (code) {
  case CURLE_UNSUPPORTED_PROTOCOL:
    return QStringLiteral("Nieobsługiwany rodzaj adresu (dozwolone są tylko http i https)");
  case CURLE_URL_MALFORMAT:
    return QStringLiteral("Niepoprawny adres strony");
  case CURLE_COULDNT_RESOLVE_PROXY:
    return QStringLiteral("Nie znaleziono serwera proxy");
  case CURLE_COULDNT_RESOLVE_HOST:
    return QStringLiteral("Nie znaleziono serwera ") + url.host();
  case CURLE_COULDNT_CONNECT:
    return QStringLiteral("Nie można połączyć się z serwerem ") + url.host();
  case CURLE_OPERATION_TIMEDOUT:
    return QStringLiteral("Przekroczony czas oczekiwania na odpowiedź serwera");
  case CURLE_PEER_FAILED_VERIFICATION:
    return QStringLiteral("Nie można potwierdzić certyfikatu serwera ") + url.host();
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
    return QStringLiteral("Błąd bezpiecznego połączenia z serwerem ") + url.host();
  case CURLE_GOT_NOTHING:
    return QStringLiteral("Serwer zamknął połączenie bez odpowiedzi");
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
  case CURLE_PARTIAL_FILE:
    return QStringLiteral("Połączenie zostało przerwane w trakcie przesyłania danych");
  case CURLE_TOO_MANY_REDIRECTS:
    return QStringLiteral("Zbyt wiele przekierowań");
  case CURLE_OUT_OF_MEMORY:
    return QStringLiteral("Brak pamięci");
  default:
    return QStringLiteral("Błąd połączenia HTTP (kod %1)").arg(int(code));
  }
}

struct EasyDeleter {
  void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
  void operator()(CURLM *m) const { curl_multi_cleanup(m); }
};

} // namespace

bool IsHttpAddress(const QString &url) {
  const QUrl u(url, QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !u.host().isEmpty();
}

HttpClient::HttpClient() {
  GlobalInit();
}

HttpResult HttpClient::Get(const QString &url, const HttpEvents &events) const {
  HttpResult result;
  const QUrl parsed(url);
  if (!IsHttpAddress(url)) {
    result.errorText = CurlText(CURLE_UNSUPPORTED_PROTOCOL, parsed);
    if (events.disconnected)
      events.disconnected();
    return result;
  }
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) {
    result.errorText = CurlText(CURLE_OUT_OF_MEMORY, parsed);
    return result;
  }
  Transfer t;
  t.events = &events;
  t.maxBody = maxBody;
  t.sink = sink;
  t.easy = easy.get();
  t.host = parsed.host();

  const QByteArray urlBytes = parsed.toEncoded();
  const QByteArray acceptHeader = "Accept: " + accept.toUtf8();
  const QByteArray agent = userAgent.toUtf8();
  curl_slist *headers = curl_slist_append(nullptr, acceptHeader.constData());
  struct SlistFree {
    curl_slist *l;
    ~SlistFree() { curl_slist_free_all(l); }
  } headersFree{headers};

  CURL *e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_USERAGENT, agent.constData());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves https for plain http.
  const bool secure = parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBody));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   long(connectTimeoutMs > 0 ? connectTimeoutMs : kDefaultConnectTimeoutMs));
  if (transferTimeoutMs > 0)
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(transferTimeoutMs));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT,
                   long(lowSpeedBytes > 0 ? lowSpeedBytes : kDefaultLowSpeedBytes));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                   long(lowSpeedSeconds > 0 ? lowSpeedSeconds : kDefaultLowSpeedSeconds));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &OnConnected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);

  QByteArray proxyAddress, proxyUser, proxyPassword;
  switch (proxy.kind) {
  case HttpProxy::Kind::None:
    // An empty proxy also keeps libcurl from taking one from the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    break;
  case HttpProxy::Kind::Given:
    proxyAddress = proxy.host.trimmed().toUtf8();
    curl_easy_setopt(e, CURLOPT_PROXY, proxyAddress.constData());
    curl_easy_setopt(e, CURLOPT_PROXYPORT, long(proxy.port));
    curl_easy_setopt(e, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    if (!proxy.user.isEmpty()) {
      proxyUser = proxy.user.toUtf8();
      proxyPassword = proxy.password.toUtf8();
      curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxyUser.constData());
      curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
      curl_easy_setopt(e, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
    }
    break;
  case HttpProxy::Kind::System:
    break; // libcurl reads http_proxy, https_proxy and no_proxy itself
  }

  curl_multi_add_handle(multi.get(), e);
  int running = 1;
  CURLcode code = CURLE_OK;
  while (running) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      code = CURLE_RECV_ERROR;
      break;
    }
    if (!running)
      break;
    curl_multi_poll(multi.get(), nullptr, 0, kPumpIntervalMs, nullptr);
    if (events.pump && events.pump()) {
      result.aborted = true;
      break;
    }
  }
  if (!result.aborted) {
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi.get(), &left))
      if (msg->msg == CURLMSG_DONE)
        code = msg->data.result;
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(multi.get(), e);
  if (t.began && events.workEnd)
    events.workEnd();
  if (events.disconnected)
    events.disconnected();

  result.status = int(status);
  result.statusLine = t.statusLine;
  if (result.aborted) {
    result.errorText = QStringLiteral("Pobieranie przerwane przez użytkownika");
  } else if (!t.foreignHost.isEmpty()) {
    result.errorText = QStringLiteral("Serwer %1 przekierował pobieranie na inny serwer (%2)")
                           .arg(parsed.host(), t.foreignHost);
  } else if (t.sinkFailed) {
    result.errorText =
        QStringLiteral("Błąd zapisu pobieranego pliku (") + sink->errorString() + QLatin1Char(')');
  } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    result.errorText = QStringLiteral("Strona jest zbyt duża (ponad %1 MB)").arg(maxBody >> 20);
  } else if (code != CURLE_OK) {
    result.errorText = CurlText(code, parsed);
  } else if (status < 200 || status > 299) {
    result.errorText = t.statusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : t.statusLine;
  } else {
    result.ok = true;
    result.body = std::move(t.body);
  }
  return result;
}

} // namespace dz
