/*
 * Fetches one http or https address into memory or into a sink, reporting failures in the result's
 * text. Get checks the address, sets up a fresh transfer and runs it; OnHeader watches the status
 * lines and redirects, and OnBody stores the bytes and enforces the size limit. Both callbacks
 * leave their findings in a shared Transfer, because libcurl itself sees only a broken-off write.
 * Get then picks the most telling cause from those flags.
 */
#include "platform/http_client.h"

#include <QIODevice>
#include <QUrl>
#include <curl/curl.h>

namespace dz {

namespace {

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
  CURL *easy = nullptr;

  // Runs at the first piece of body, when the headers are in and the length can be known; -1
  // stands for unknown. An answer without a body never begins, so it raises neither workBegin nor
  // workEnd.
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
  // Only a 3xx answer redirects; Location may also appear in others. The name "location:" takes 9
  // characters, so a longer line has a value after it.
  if (status >= 300 && status <= 399 && line.size() > 9 &&
      line.left(9).compare("location:", Qt::CaseInsensitive) == 0) {
    char *current = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &current);
    const QUrl base(QString::fromUtf8(current ? current : ""));
    // A relative target such as "/new" is resolved against the current address and so keeps its
    // host.
    const QUrl target = base.resolved(QUrl(QString::fromUtf8(line.mid(9).trimmed())));
    // Compared with the host first asked for, not with the previous hop. Only the host counts, so
    // a change of port passes.
    if (target.host().compare(t->host, Qt::CaseInsensitive) != 0) {
      // foreignHost also serves as the flag for this failure, so a target without a host stores
      // its whole text.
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
  // A server need not announce a length, so the bytes are counted here as well. The test comes
  // before storing, so neither sink nor body gets more than maxBody.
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

QString ErrorText(int code, const QUrl &url) {
  switch (code) {
  case CURLE_UNSUPPORTED_PROTOCOL:
    return QStringLiteral("Nieobsługiwany rodzaj adresu (dozwolone są tylko http i https)");
  case CURLE_URL_MALFORMAT:
    return QStringLiteral("Niepoprawny adres strony");
  default:
    return CurlErrorText(code, url.host());
  }
}

} // namespace

bool IsHttpAddress(const QString &url) {
  const QUrl u(url, QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !u.host().isEmpty();
}

HttpClient::HttpClient() = default;

HttpResult HttpClient::Get(const QString &url, const HttpEvents &events) const {
  HttpResult result;
  const QUrl parsed(url);
  if (!IsHttpAddress(url)) {
    result.errorText = ErrorText(CURLE_UNSUPPORTED_PROTOCOL, parsed);
    if (events.disconnected)
      events.disconnected();
    return result;
  }
  CurlTransfer transfer;
  if (!transfer.Easy()) {
    result.errorText = ErrorText(CURLE_OUT_OF_MEMORY, parsed);
    return result;
  }
  Transfer t;
  t.events = &events;
  t.maxBody = maxBody;
  t.sink = sink;
  t.easy = transfer.Easy();
  t.host = parsed.host();

  const QByteArray urlBytes = parsed.toEncoded();
  const QByteArray acceptHeader = "Accept: " + accept.toUtf8();
  const QByteArray agent = userAgent.toUtf8();
  curl_slist *headers = curl_slist_append(nullptr, acceptHeader.constData());
  // Frees the list on every way out of Get. libcurl does not copy it, so it must last until Run
  // has returned.
  struct SlistFree {
    curl_slist *l;
    ~SlistFree() { curl_slist_free_all(l); }
  } headersFree{headers};

  CURL *e = transfer.Easy();
  curl_easy_setopt(e, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_USERAGENT, agent.constData());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves https for plain http.
  const bool secure = parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  // Limits redirects only; the first request follows the protocol list above.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBody));
  transfer.SetTimeouts(connectTimeoutMs, transferTimeoutMs, lowSpeedBytes, lowSpeedSeconds);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

  transfer.SetProxy(proxy);

  const CurlTransfer::Outcome outcome = transfer.Run(events);
  result.aborted = outcome.aborted;
  const int code = outcome.code;
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // Raised after a failure too, so each workBegin gets its workEnd.
  if (t.began && events.workEnd)
    events.workEnd();
  if (events.disconnected)
    events.disconnected();

  result.status = int(status);
  result.statusLine = t.statusLine;
  // The order matters: a foreign redirect, a failed sink and an oversized body all reach libcurl
  // as a write error, so they are tested before the general code, whose text would hide the cause.
  if (result.aborted) {
    result.errorText = QStringLiteral("Pobieranie przerwane przez użytkownika");
  } else if (!t.foreignHost.isEmpty()) {
    result.errorText = QStringLiteral("Serwer %1 przekierował pobieranie na inny serwer (%2)")
                           .arg(parsed.host(), t.foreignHost);
  } else if (t.sinkFailed) {
    result.errorText =
        QStringLiteral("Błąd zapisu pobieranego pliku (") + sink->errorString() + QLatin1Char(')');
  } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    // The shift turns bytes into whole megabytes: 5242880 gives 5.
    result.errorText = QStringLiteral("Strona jest zbyt duża (ponad %1 MB)").arg(maxBody >> 20);
  } else if (code != CURLE_OK) {
    result.errorText = ErrorText(code, parsed);
  } else if (status < 200 || status > 299) {
    // The transfer itself worked, but the server answered with an error. The body is left out of
    // the result, though a sink has already received it.
    result.errorText = t.statusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : t.statusLine;
  } else {
    // With a sink the body here is empty, as OnBody wrote the bytes there.
    result.ok = true;
    result.body = std::move(t.body);
  }
  return result;
}

} // namespace dz
