/*
 * Runs an FTP session over one libcurl handle. Each public operation fills a Run with a URL,
 * flags, commands and the place for its data; Perform puts these on the handle and drives the
 * transfer, while the callbacks store the server's replies in the Run for the caller to judge. The
 * current folder lives here as a list of names and goes into each URL, so moving about needs no
 * commands of our own. Connect has to come first, since Perform throws without a handle, and a
 * stop through the pump drops handle and folder, so a new Connect must follow it.
 */
#include "platform/ftp_client.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <cctype>

namespace dz {

namespace {

// A listing longer than this is no answer of a folder the program uses.
constexpr qsizetype kMaxListingBytes = 4 * 1024 * 1024;

// Recognises a reply by its three-digit code: "550 No such file" is a refusal, "226 Done" is not,
// and neither is text shorter than three characters.
bool IsRefusal(const QByteArray &reply) {
  return reply.size() >= 3 && (reply[0] == '4' || reply[0] == '5') && std::isdigit(uchar(reply[1])) &&
         std::isdigit(uchar(reply[2]));
}

// One name of the current folder: a line break would end our command early and let the rest
// pass as a command of its own, a slash would reach another folder.
bool IsPlainName(const QString &name) {
  // The dot names contain no forbidden character, yet they mean a folder rather than an entry in
  // it, so they need a test of their own.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
      return false;
  return true;
}

// Called first by the methods that take a name, so a bad one throws before a local file is opened
// or a command is sent.
void CheckName(const QString &name) {
  if (!IsPlainName(name))
    throw Error(QStringLiteral("Niepoprawna nazwa pliku lub katalogu na serwerze FTP: ") + name);
}

// Turns a libcurl code into the reason shown to the user; codes without an FTP meaning of their
// own fall through to CurlErrorText.
QString FtpErrorText(int code, const QString &host) {
  // These say more than the server's line: "AUTH not understood" means no TLS at all.
  if (code == CURLE_USE_SSL_FAILED || code == CURLE_LOGIN_DENIED)
    return code == CURLE_USE_SSL_FAILED
               ? QStringLiteral("Serwer ") + host +
                     QStringLiteral(" nie oferuje szyfrowanego połączenia (AUTH TLS)")
               : CurlErrorText(code, host);
  switch (CURLcode(code)) {
  // CURLE_OK can arrive here too: Command fails with it when the transfer went through but the
  // reply's first digit was not an accepted one and no reason was given.
  case CURLE_OK:
  case CURLE_QUOTE_ERROR:
    return QStringLiteral("Serwer ") + host + QStringLiteral(" nie wykonał polecenia");
  case CURLE_REMOTE_ACCESS_DENIED:
    return QStringLiteral("Serwer ") + host + QStringLiteral(" odmówił dostępu do katalogu");
  case CURLE_REMOTE_FILE_NOT_FOUND:
  case CURLE_FTP_COULDNT_RETR_FILE:
    return QStringLiteral("Brak pliku na serwerze ") + host;
  case CURLE_UPLOAD_FAILED:
    return QStringLiteral("Serwer ") + host + QStringLiteral(" nie przyjął pliku");
  // Failures of passive mode (the PASV replies) and of active mode (PORT, accept) share one text,
  // because the cure is the same: try the other mode.
  case CURLE_FTP_WEIRD_PASV_REPLY:
  case CURLE_FTP_WEIRD_227_FORMAT:
  case CURLE_FTP_CANT_GET_HOST:
  case CURLE_FTP_PORT_FAILED:
  case CURLE_FTP_ACCEPT_FAILED:
  case CURLE_FTP_ACCEPT_TIMEOUT:
    return QStringLiteral("Nie można otworzyć połączenia danych z serwerem ") + host +
           QStringLiteral(" (spróbuj zmienić tryb pasywny FTP)");
  default:
    return CurlErrorText(code, host);
  }
}

} // namespace

FtpAddress ParseFtpAddress(const QString &text, int defaultPort) {
  FtpAddress a;
  QString rest = text.trimmed();
  const int scheme = rest.indexOf(QLatin1String("://"));
  if (scheme >= 0) {
    if (rest.left(scheme).compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0)
      return a;
    a.plain = true;
    rest = rest.mid(scheme + 3);
    if (rest.endsWith(QLatin1Char('/')))
      rest.chop(1);
  }
  a.port = defaultPort > 0 ? defaultPort : 21;
  // The last colon splits off the port. "box:" fails because an empty number does not convert, and
  // an IPv6 address fails because a colon stays in the host part.
  const int colon = rest.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0) {
    bool ok = false;
    const int port = rest.mid(colon + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
      return a;
    a.port = port;
    rest = rest.left(colon);
  }
  if (rest.isEmpty())
    return a;
  // This also turns away a path or a login, as "/" and "@" are not among the allowed characters.
  for (QChar c : rest)
    if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')))
      return a;
  a.host = rest;
  a.valid = true;
  return a;
}

// Turns the raw listing into names, dropping a line it cannot use instead of failing. "dir/a.txt",
// ".", and the empty piece after the final line break together yield just "a.txt".
QStringList ParseNameList(const QByteArray &listing) {
  QStringList names;
  const QList<QByteArray> lines = listing.left(kMaxListingBytes).split('\n');
  for (QByteArray line : lines) {
    // Splitting at LF leaves the CR of a CR LF pair, and IsPlainName would refuse the whole name
    // for that control character.
    if (line.endsWith('\r'))
      line.chop(1);
    QString name = QString::fromUtf8(line);
    // The folder part has to go before the check, since IsPlainName refuses a slash.
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
      name = name.mid(slash + 1);
    if (!IsPlainName(name))
      continue;
    names << name;
    if (names.size() >= kMaxListedNames)
      break;
  }
  return names;
}

// The state of one Perform call. The caller fills the upper fields, the libcurl callbacks receive
// the Run as their user pointer and fill the rest, and the caller reads the outcome from it.
struct FtpClient::Run {
  QByteArray url;
  // When true, no data connection is used: libcurl just goes to the URL's folder and then sends
  // the commands.
  bool nobody = true;
  bool listOnly = false;
  QStringList commands; // after the folder is reached
  // An operation sets at most one of sink, buffer and source. A buffer takes precedence over a
  // sink in OnWrite, and a source turns the run into an upload.
  QIODevice *sink = nullptr;
  QByteArray *buffer = nullptr;
  QIODevice *source = nullptr;
  int64_t sourceSize = 0;
  int64_t done = 0;
  // Tells a failed read or write of the local file from trouble with the server, so that Get and
  // Put blame the right side.
  bool localFailure = false;
  bool listingTooLong = false;
  const TransferEvents *events = nullptr;
  QByteArray lastReply;
  // Kept apart from lastReply because a later, successful reply would otherwise hide the refusal
  // that explains the failure.
  QByteArray lastRefusal;
  QList<QByteArray> replies; // every reply's final line, in order

  // Receives downloaded bytes. Returning fewer than n makes libcurl end the transfer with a write
  // error; the flag set just before tells the caller why.
  static size_t OnWrite(char *data, size_t size, size_t count, void *user) {
    auto *r = static_cast<Run *>(user);
    const size_t n = size * count;
    if (r->buffer) {
      // Tested before appending, so the buffer never grows past the limit.
      if (r->buffer->size() + qsizetype(n) > kMaxListingBytes) {
        r->listingTooLong = true;
        return 0;
      }
      r->buffer->append(data, qsizetype(n));
    } else if (!r->sink || r->sink->write(data, qint64(n)) != qint64(n)) {
      r->localFailure = true;
      return 0;
    }
    r->done += int64_t(n);
    if (r->sink && r->events->work)
      r->events->work(r->done);
    return n;
  }
  // Feeds an upload from the source. A return of 0 tells libcurl the data has ended, so a read
  // error needs the separate abort value.
  static size_t OnRead(char *data, size_t size, size_t count, void *user) {
    auto *r = static_cast<Run *>(user);
    const qint64 n = r->source->read(data, qint64(size * count));
    if (n < 0) {
      r->localFailure = true;
      return CURL_READFUNC_ABORT;
    }
    r->done += n;
    if (n > 0 && r->events->work)
      r->events->work(r->done);
    return size_t(n);
  }
  // Only what the server says is kept: our own lines carry the password.
  static int OnDebug(CURL *, curl_infotype type, char *data, size_t size, void *user) {
    if (type != CURLINFO_HEADER_IN)
      return 0;
    auto *r = static_cast<Run *>(user);
    const QByteArray text = QByteArray(data, qsizetype(size)).trimmed();
    if (text.isEmpty())
      return 0;
    // When one piece of text holds several lines, only the last is kept: "230-Hello" followed by
    // "230 Ready" leaves "230 Ready".
    r->lastReply = text.split('\n').last().trimmed();
    r->replies << r->lastReply;
    if (IsRefusal(r->lastReply))
      r->lastRefusal = r->lastReply;
    return 0;
  }
};

FtpClient::FtpClient() = default;

FtpClient::~FtpClient() {
  // Quit calls the disconnected handler, which may throw; an exception leaving a destructor would
  // end the program.
  try {
    Quit();
  } catch (...) {
  }
}

// Looks at the handle alone: a connection the server has dropped still counts as connected until
// Quit or a stop.
bool FtpClient::Connected() const {
  return bool(transfer_);
}

QString FtpClient::CurrentDir() const {
  return dir_.join(QLatin1Char('/'));
}

// Each folder gets a trailing slash, which makes libcurl treat it as a folder. Folders "service"
// and "A B" with file "x.txt" end the URL in "/service/A%20B/x.txt", counted from the login
// folder.
QByteArray FtpClient::Url(const QStringList &dir, const QString &file) const {
  QByteArray url = "ftp://" + host.toUtf8() + ":" + QByteArray::number(port) + "/";
  for (const QString &d : dir)
    url += QUrl::toPercentEncoding(d) + "/";
  if (!file.isEmpty())
    url += QUrl::toPercentEncoding(file);
  return url;
}

// The handle keeps its options from one transfer to the next, so each run sets them all again.
// Otherwise the names-only flag of a listing would still be on for the next download.
void FtpClient::Prepare(Run &run) {
  CURL *e = transfer_->Easy();
  curl_easy_setopt(e, CURLOPT_URL, run.url.constData());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
  // CURLUSESSL_ALL demands TLS for both the control and the data connection; a server without it
  // fails the run instead of continuing in clear.
  curl_easy_setopt(e, CURLOPT_USE_SSL, long(plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
  // A null value selects passive mode; "-" selects active mode with the machine's default address.
  curl_easy_setopt(e, CURLOPT_FTPPORT, passive ? nullptr : "-");
  curl_easy_setopt(e, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, long(type_ == Type::Ascii));
  curl_easy_setopt(e, CURLOPT_NOBODY, long(run.nobody));
  curl_easy_setopt(e, CURLOPT_UPLOAD, long(run.source != nullptr));
  curl_easy_setopt(e, CURLOPT_DIRLISTONLY, long(run.listOnly));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Run::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &run);
  curl_easy_setopt(e, CURLOPT_READFUNCTION, &Run::OnRead);
  curl_easy_setopt(e, CURLOPT_READDATA, &run);
  curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(run.source ? run.sourceSize : -1));
  // libcurl calls the debug function only in verbose mode, and OnDebug is where the replies come
  // from. Without this line lastReply and replies stay empty.
  curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &Run::OnDebug);
  curl_easy_setopt(e, CURLOPT_DEBUGDATA, &run);
  // A stop sets a short wait for the server's answers; every command starts with the full one.
  curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                   long(lowSpeedSeconds > 0 ? lowSpeedSeconds : CurlTransfer::kDefaultLowSpeedSeconds));
}

// Carries out one run and returns libcurl's code for the caller to judge. It throws only for a
// missing connection or a stop.
int FtpClient::Perform(Run &run) {
  if (!transfer_)
    throw Error(QStringLiteral("Brak połączenia z serwerem FTP"));
  run.events = &events;
  Prepare(run);
  CURL *e = transfer_->Easy();
  curl_slist *post = nullptr;
  QList<QByteArray> texts;
  for (const QString &c : run.commands) {
    // "*": a refusal does not end the connection; the reply is judged here.
    texts << "*" + c.toUtf8();
    post = curl_slist_append(post, texts.last().constData());
  }
  curl_easy_setopt(e, CURLOPT_POSTQUOTE, post);
  // The driver gets the pump alone. The other events are raised by this class, so that connected
  // comes once for a login and not for each command.
  TransferEvents pumpOnly;
  pumpOnly.pump = events.pump;
  const CurlTransfer::Outcome outcome = transfer_->Run(pumpOnly);
  // libcurl stores the pointer to the list without copying it, so it is taken off the handle
  // before the list is freed.
  curl_easy_setopt(e, CURLOPT_POSTQUOTE, nullptr);
  curl_slist_free_all(post);
  if (!run.lastReply.isEmpty())
    lastReply_ = QString::fromUtf8(run.lastReply);
  // A data transfer makes libcurl set the type, and a listing goes in ASCII whatever the session's
  // type. Size depends on this record.
  if (outcome.code == CURLE_OK && !run.nobody)
    curlType_ = run.listOnly || type_ == Type::Ascii ? 'A' : 'I';
  // A failed local read also ends the run through a callback abort. It must not pass for a stop by
  // the user, so it goes back as a plain code.
  if (outcome.aborted && !run.localFailure) {
    // libcurl gives a stopped connection up; the session is over.
    transfer_.reset();
    dir_.clear();
    if (events.disconnected)
      events.disconnected();
    throw FtpAborted();
  }
  return outcome.code;
}

void FtpClient::Fail(int code, const Run &run, const QString &reason) const {
  // The server's own words (often English) only as the detail under our reason.
  const QByteArray said = run.lastRefusal.isEmpty() ? run.lastReply : run.lastRefusal;
  throw Error(reason.isEmpty() ? FtpErrorText(code, host) : reason, QString::fromUtf8(said));
}

// User, password and caFile are read here, so a change to them takes effect at the next Connect.
// The transfer type chosen with SetType is kept from one session to the next.
void FtpClient::Connect() {
  Quit();
  transfer_ = std::make_unique<CurlTransfer>();
  CURL *e = transfer_->Easy();
  if (!e) {
    transfer_.reset();
    throw Error(CurlErrorText(CURLE_OUT_OF_MEMORY, host));
  }
  dir_.clear();
  curlType_ = 0;
  user_ = user.toUtf8();
  password_ = password.toUtf8();
  ca_ = caFile.toUtf8();
  curl_easy_setopt(e, CURLOPT_USERNAME, user_.constData());
  curl_easy_setopt(e, CURLOPT_PASSWORD, password_.constData());
  if (!caFile.isEmpty())
    curl_easy_setopt(e, CURLOPT_CAINFO, ca_.constData());
  transfer_->SetTimeouts(connectTimeoutMs, 0, lowSpeedBytes, lowSpeedSeconds);
  Run run;
  run.url = Url({});
  // A host that does not parse leaves this code in place, and Fail reports it without going to the
  // network.
  int code = CURLE_URL_MALFORMAT;
  if (ParseFtpAddress(host, port).valid)
    code = Perform(run);
  if (code != CURLE_OK) {
    // Dropped before Fail throws, so Connected is false after a failed login.
    transfer_.reset();
    Fail(code, run);
  }
  if (events.connected)
    events.connected();
}

// Sends no command of its own: running the deeper URL makes libcurl enter the folder. The name
// joins dir_ only after success, so a refusal leaves the current folder as it was.
void FtpClient::ChangeDir(const QString &name) {
  CheckName(name);
  Run run;
  run.url = Url(dir_ + QStringList{name});
  const int code = Perform(run);
  if (code != CURLE_OK) {
    const QString folder = (dir_ + QStringList{name}).join(QLatin1Char('/'));
    Fail(code, run,
         run.lastRefusal.startsWith("550")
             ? QStringLiteral("Na serwerze ") + host + QStringLiteral(" nie ma folderu ") + folder
             : QString());
  }
  dir_ << name;
}

// okCodes lists the accepted first digits of the final reply: "2" takes "257 Created" and rejects
// "550 Denied", and null takes whatever comes.
QString FtpClient::Command(const QString &command, const char *okCodes, const QString &reason) {
  Run run;
  run.url = Url(dir_);
  run.commands << command;
  const int code = Perform(run);
  // The caller's reason fits only when the server refused; a lost connection or a timeout gets the
  // text for its own code.
  if (code != CURLE_OK)
    Fail(code, run, IsRefusal(run.lastRefusal) ? reason : QString());
  if (okCodes && (run.lastReply.isEmpty() || !QByteArray(okCodes).contains(run.lastReply.at(0))))
    Fail(code, run, reason);
  return QString::fromUtf8(run.lastReply);
}

// Does not enter the new folder; that takes a ChangeDir.
void FtpClient::MakeDir(const QString &name) {
  CheckName(name);
  Command(QStringLiteral("MKD ") + name, "2",
          QStringLiteral("Serwer ") + host + QStringLiteral(" nie utworzył folderu ") + name);
}

// Control characters are refused because a line break would start a second command. Slashes are
// allowed here, unlike in names.
QString FtpClient::Site(const QString &command) {
  for (QChar c : command)
    if (c.unicode() < 0x20)
      throw Error(QStringLiteral("Niepoprawne polecenie dla serwera FTP"));
  return Command(QStringLiteral("SITE ") + command, nullptr);
}

void FtpClient::Delete(const QString &name) {
  CheckName(name);
  Command(QStringLiteral("DELE ") + name, "2",
          QStringLiteral("Serwer ") + host + QStringLiteral(" nie usunął pliku ") + name);
}

QStringList FtpClient::ListNames() {
  Run run;
  run.url = Url(dir_);
  run.nobody = false;
  run.listOnly = true;
  QByteArray listing;
  run.buffer = &listing;
  const int code = Perform(run);
  // Our own limit stopped the listing, not the connection.
  if (code != CURLE_OK && run.listingTooLong)
    throw Error(QStringLiteral("Lista plików katalogu %1 na serwerze %2 jest zbyt długa (ponad %3 MB)")
                    .arg(dir_.isEmpty() ? QStringLiteral("/") : CurrentDir(), host)
                    .arg(kMaxListingBytes / (1024 * 1024)));
  if (code != CURLE_OK)
    Fail(code, run);
  return ParseNameList(listing);
}

int64_t FtpClient::Size(const QString &name) {
  CheckName(name);
  // Asked as commands of our own (libcurl's own size query drops the connection after it), in the
  // session's type; the type libcurl last set is put back, as it sends TYPE only on a change.
  const char want = type_ == Type::Ascii ? 'A' : 'I';
  Run run;
  run.url = Url(dir_);
  run.commands << QStringLiteral("TYPE %1").arg(QLatin1Char(want)) << QStringLiteral("SIZE ") + name;
  // Example: after a listing libcurl last set 'A'; a binary session asks under TYPE I, so TYPE A
  // is sent last. With 0 libcurl has set no type yet and there is nothing to put back.
  if (curlType_ != 0 && curlType_ != want)
    run.commands << QStringLiteral("TYPE %1").arg(QLatin1Char(curlType_));
  const int code = Perform(run);
  if (code != CURLE_OK)
    Fail(code, run);
  // Counts from the end, as the number of replies before our commands varies. With 8 replies and 3
  // commands the index is 6, just before the closing TYPE; with 2 commands it is 7, the last.
  const qsizetype at = run.replies.size() - run.commands.size() + 1;
  const QByteArray reply = at >= 0 && at < run.replies.size() ? run.replies[at] : QByteArray();
  // "213 1024" gives 1024. Another code, a text that is no number or a negative one gives -1 and
  // does not throw.
  if (!reply.startsWith("213 "))
    return -1;
  bool ok = false;
  const qlonglong size = reply.mid(4).trimmed().toLongLong(&ok);
  return ok && size >= 0 ? int64_t(size) : -1;
}

void FtpClient::Get(const QString &name, const QString &localPath) {
  CheckName(name);
  QSaveFile file(localPath);
  if (!file.open(QIODevice::WriteOnly))
    throw Error(QStringLiteral("Nie można zapisać pliku ") + localPath, file.errorString());
  Run run;
  run.url = Url(dir_, name);
  run.nobody = false;
  run.sink = &file;
  // The size is not asked for beforehand, so -1 marks it as unknown. The matching workEnd comes
  // only after a successful download.
  if (events.workBegin)
    events.workBegin(-1);
  int code = CURLE_OK;
  try {
    code = Perform(run);
  } catch (...) {
    // Without commit the file already at localPath stays untouched, after a stop as well as after
    // an error.
    file.cancelWriting();
    throw;
  }
  if (code != CURLE_OK) {
    file.cancelWriting();
    if (run.localFailure)
      throw Error(QStringLiteral("Nie można zapisać pliku ") + localPath, file.errorString());
    Fail(code, run);
  }
  if (!file.commit())
    throw Error(QStringLiteral("Nie można zapisać pliku ") + localPath, file.errorString());
  if (events.workEnd)
    events.workEnd();
}

void FtpClient::Put(const QString &localPath, const QString &name) {
  CheckName(name);
  QFile file(localPath);
  if (!file.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku ") + localPath, file.errorString());
  Run run;
  run.url = Url(dir_, name);
  run.nobody = false;
  run.source = &file;
  // Announced to libcurl as the upload's length through CURLOPT_INFILESIZE_LARGE.
  run.sourceSize = file.size();
  if (events.workBegin)
    events.workBegin(run.sourceSize);
  const int code = Perform(run);
  if (code != CURLE_OK) {
    if (run.localFailure)
      throw Error(QStringLiteral("Nie można odczytać pliku ") + localPath, file.errorString());
    Fail(code, run);
  }
  if (events.workEnd)
    events.workEnd();
}

void FtpClient::Quit() {
  if (!transfer_)
    return;
  // The goodbye is not worth a long wait.
  curl_easy_setopt(transfer_->Easy(), CURLOPT_SERVER_RESPONSE_TIMEOUT, 5L);
  // Destroying the handle ends the session. The event follows it, so a handler that asks Connected
  // already gets false.
  transfer_.reset();
  dir_.clear();
  if (events.disconnected)
    events.disconnected();
}

} // namespace dz
