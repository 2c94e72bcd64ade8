/*
 * Sends one message through libcurl, driven by CurlTransfer. Send sets the options and starts the
 * run; meanwhile libcurl calls OnRead for the next piece of the message and OnDebug with the
 * protocol traffic, both working on one Upload that lives on Send's stack. Afterwards Send turns
 * the outcome and the replies caught there into an SmtpResult.
 */
#include "platform/smtp_client.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>

namespace dz {

namespace {

// Points at Send's own arguments, so it is valid only during that call. Its counters are not
// reset, so each transfer needs a fresh one.
struct Upload {
  const QByteArray *message = nullptr;
  const TransferEvents *events = nullptr;
  int64_t sent = 0;
  bool began = false;
  QByteArray lastReply;
  QByteArray lastRefusal; // the QUIT at the end answers too, so a refusal is kept apart
};

// SMTP codes starting with 4 are temporary refusals and with 5 permanent ones: "550 No such user"
// counts, "250 OK" does not.
bool IsRefusal(const QByteArray &reply) {
  return reply.size() >= 3 && (reply[0] == '4' || reply[0] == '5') && std::isdigit(uchar(reply[1])) &&
         std::isdigit(uchar(reply[2]));
}

// Each call copies what fits and moves sent on; returning 0 tells libcurl that the message has
// ended. With 100000 bytes and a buffer of 65536 the calls return 65536, 34464 and 0.
size_t OnRead(char *buffer, size_t size, size_t count, void *user) {
  auto *u = static_cast<Upload *>(user);
  if (!u->began) {
    u->began = true;
    if (u->events->workBegin)
      u->events->workBegin(u->message->size());
  }
  const int64_t left = u->message->size() - u->sent;
  const size_t n = size_t(std::min<int64_t>(left, int64_t(size * count)));
  if (n > 0) {
    std::memcpy(buffer, u->message->constData() + u->sent, n);
    u->sent += int64_t(n);
    if (u->events->work)
      u->events->work(u->sent);
  }
  return n;
}

// Only what the server says is kept: the lines the program sends (the login among them) are not.
int OnDebug(CURL *, curl_infotype type, char *data, size_t size, void *user) {
  if (type == CURLINFO_HEADER_IN) {
    // The data is not null-terminated, hence the explicit size. It may hold several lines, of
    // which the last one is kept.
    const QByteArray text = QByteArray(data, qsizetype(size)).trimmed();
    if (!text.isEmpty()) {
      const QList<QByteArray> lines = text.split('\n');
      auto *u = static_cast<Upload *>(user);
      u->lastReply = lines.last().trimmed();
      if (IsRefusal(u->lastReply))
        u->lastRefusal = u->lastReply;
    }
  }
  return 0;
}

} // namespace

SmtpResult SmtpClient::Send(const QString &from, const QStringList &recipients, const QByteArray &message,
                            const TransferEvents &events) const {
  SmtpResult result;
  CurlTransfer transfer;
  CURL *e = transfer.Easy();
  if (!e) {
    result.errorText = CurlErrorText(CURLE_OUT_OF_MEMORY, host);
    return result;
  }
  Upload upload;
  upload.message = &message;
  upload.events = &events;

  // The host goes in as a host only: a text with a path or another scheme is no SMTP server.
  const QString bareHost = host.trimmed();
  // The result is used only at the run: the options are set either way, and a bad host ends as
  // CURLE_URL_MALFORMAT without a connection.
  const bool hostOk = !bareHost.isEmpty() && !bareHost.contains(QLatin1Char('/')) &&
                      !bareHost.contains(QLatin1Char('@')) && !bareHost.contains(QLatin1Char(' '));
  const QByteArray url = QStringLiteral("smtp://%1:%2").arg(bareHost).arg(port > 0 ? port : 25).toUtf8();
  const QByteArray fromBytes = "<" + from.toUtf8() + ">";
  curl_slist *rcpt = nullptr;
  for (const QString &r : recipients)
    rcpt = curl_slist_append(rcpt, ("<" + r.toUtf8() + ">").constData());
  // curl_slist_append copies each string, so the temporaries above may go, but libcurl does not
  // copy the list itself. It has to last until the run is over, and this frees it on leaving Send.
  struct SlistFree {
    curl_slist *l;
    ~SlistFree() { curl_slist_free_all(l); }
  } rcptFree{rcpt};
  const QByteArray userBytes = user.toUtf8(), passwordBytes = password.toUtf8(), ca = caFile.toUtf8();

  curl_easy_setopt(e, CURLOPT_URL, url.constData());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(e, CURLOPT_MAIL_FROM, fromBytes.constData());
  curl_easy_setopt(e, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
  // Knowing the size ahead lets libcurl announce it to a server that supports the SIZE extension.
  curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
  curl_easy_setopt(e, CURLOPT_READFUNCTION, &OnRead);
  curl_easy_setopt(e, CURLOPT_READDATA, &upload);
  // libcurl calls the debug function only in verbose mode, so without this line no reply would be
  // caught. The callback also takes the place of the usual trace on stderr.
  curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &OnDebug);
  curl_easy_setopt(e, CURLOPT_DEBUGDATA, &upload);
  if (!caFile.isEmpty())
    curl_easy_setopt(e, CURLOPT_CAINFO, ca.constData());
  if (UsesLogin()) {
    // ALL makes libcurl fail the transfer when TLS cannot be had, whereas TRY below carries on in
    // clear.
    curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(e, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(e, CURLOPT_PASSWORD, passwordBytes.constData());
    curl_easy_setopt(e, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  } else {
    curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  }
  transfer.SetTimeouts(connectTimeoutMs, 0, lowSpeedBytes, lowSpeedSeconds);
  // libcurl waits for the answer to the message's end outside the pump; this bounds that wait.
  curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                   long(lowSpeedSeconds > 0 ? lowSpeedSeconds : CurlTransfer::kDefaultLowSpeedSeconds));

  CurlTransfer::Outcome outcome;
  if (hostOk)
    outcome = transfer.Run(events);
  else
    outcome.code = CURLE_URL_MALFORMAT;
  result.aborted = outcome.aborted;
  // After "550 No such user" the QUIT may still bring "221 Bye"; the 550 line is the one reported.
  result.replyLine = QString::fromUtf8(upload.lastRefusal.isEmpty() ? upload.lastReply : upload.lastRefusal);
  // Tested before the code, so that the user's stop is not reported as a network failure.
  if (outcome.aborted) {
    result.errorText = QStringLiteral("Wysyłanie przerwane przez użytkownika");
  } else if (outcome.code != CURLE_OK) {
    // The server's own refusal says more than libcurl's general error; the latter serves when no
    // refusal came, as with a failed connection.
    result.errorText =
        !upload.lastRefusal.isEmpty() ? result.replyLine : CurlErrorText(outcome.code, bareHost);
  } else {
    result.ok = true;
    if (events.workEnd)
      events.workEnd();
  }
  // Called after success, failure and abort alike, and after workEnd; only the early return for a
  // missing handle skips it.
  if (events.disconnected)
    events.disconnected();
  return result;
}

} // namespace dz
