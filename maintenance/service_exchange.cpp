/*
 * Exchanges data with the service desk over FTP. ConfigureServiceClient fills in the client first;
 * SendToService and ReceiveFromService then connect by themselves. Sending has the archives made,
 * enters or creates a folder on the server and returns its name, which the caller must keep,
 * because receiving looks for the answer in that same folder. Answer files carry the prefix "r_"
 * and are deleted from the server once fetched. Failures while preparing and a missing answer have
 * exception types of their own, so a caller can tell them from connection errors.
 */
#include "maintenance/service_exchange.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "maintenance/anonymiser.h"
#include "maintenance/zpk_archive.h"
#include "platform/ftp_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace dz {

namespace {

const QString kFtp = QStringLiteral("FTP");

void Status(const SendHooks &h, const QString &text) {
  if (h.status)
    h.status(text);
}

void Status(const ReceiveHooks &h, const QString &text) {
  if (h.status)
    h.status(text);
}

// Called just before each download, so that the listener knows the size before the transfer
// starts.
void AskSize(FtpClient &client, const ReceiveHooks &hooks, const QString &name) {
  const int64_t size = client.Size(name);
  if (hooks.sizeAsked)
    hooks.sizeAsked(size);
}

// Raises the preparation error, as it is used only before the connection is made.
void RemoveIfThere(const QString &path) {
  if (QFileInfo::exists(path) && !QFile::remove(path))
    throw SendPreparationError(QStringLiteral("Nie można usunąć pliku ") + path);
}

} // namespace

// One value for the whole process, changed through the returned reference. It has to be set before
// ConfigureServiceClient, which assigns it to the client.
QString &ServiceExtraCaFile() {
  static QString file;
  return file;
}

// The host and the user are checked before any field of the client is written. A bad proxy address
// is found later, when some fields are already set, so a client must not be used after this
// raises.
void ConfigureServiceClient(FtpClient &client, const Settings &settings) {
  const QString hostText = settings.ReadProgramString(kFtp, QStringLiteral("Host"), QString()).trimmed();
  if (hostText.isEmpty())
    throw Error(QStringLiteral("Nieokreślony serwer FTP serwisu (program.ini, sekcja [FTP], klucz Host)"));
  const FtpAddress service = ParseFtpAddress(hostText);
  if (!service.valid)
    throw Error(
        QStringLiteral("Niepoprawny adres serwera FTP serwisu (program.ini, sekcja [FTP], klucz Host)"));
  const QString user = settings.ReadProgramString(kFtp, QStringLiteral("User"), QString()).trimmed();
  if (user.isEmpty())
    throw Error(
        QStringLiteral("Nieokreślony użytkownik FTP serwisu (program.ini, sekcja [FTP], klucz User)"));
  client.plain = service.plain;
  client.password = settings.ReadProgramSecret(kFtp, QStringLiteral("Password"));
  client.passive = settings.ReadProgramBool(kFtp, QStringLiteral("Passive"), true);
  client.caFile = ServiceExtraCaFile();
  if (settings.ReadProgramBool(QStringLiteral("Proxy"), QStringLiteral("Use"), false)) {
    const QString proxyText =
        settings.ReadProgramString(QStringLiteral("Proxy"), QStringLiteral("Host"), QString());
    const FtpAddress proxy = ParseFtpAddress(
        proxyText, settings.ReadProgramInteger(QStringLiteral("Proxy"), QStringLiteral("Port"), 21));
    if (!proxy.valid)
      throw Error(
          QStringLiteral("Niepoprawny adres serwera proxy (program.ini, sekcja [Proxy], klucz Host)"));
    client.host = proxy.host;
    client.port = proxy.port;
    client.user = user + QLatin1Char('@') + service.host;
  } else {
    client.host = service.host;
    client.port = service.port;
    client.user = user;
  }
}

// Returns the first complaint, or an empty text when the form may be sent. A description that
// differs from the initial one only by blanks at its ends counts as not filled in.
QString CheckSendForm(const QString &description, const QString &initialDescription, const QString &name,
                      const QString &phone) {
  if (description.trimmed() == initialDescription.trimmed())
    return QStringLiteral("Nieokreślony OPIS PROBLEMU");
  if (name.trimmed().isEmpty())
    return QStringLiteral("Nieokreślone IMIĘ I NAZWISKO osoby wysyłającej dane");
  if (phone.trimmed().isEmpty())
    return QStringLiteral("Nieokreślony TELEFON kontaktowy");
  return {};
}

DescriptionHeader CurrentDescriptionHeader(const QString &name, const QString &phone) {
  DescriptionHeader h;
  const ProgramVars &v = Vars();
  h.program = v.ProductPrefix + QStringLiteral(" v.") + v.ProgramVersion + QStringLiteral(" (") +
              FileVersionAndDate(QCoreApplication::applicationFilePath()) + QLatin1Char(')');
  h.system = QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
  h.asked = QDateTime::currentDateTime();
  h.name = name.trimmed();
  h.phone = phone.trimmed();
  return h;
}

QByteArray DescriptionFile(const DescriptionHeader &h, const QString &description) {
  QStringList lines;
  // The empty last element makes a blank line between the header and the description.
  lines << QStringLiteral("Program: ") + h.program << QStringLiteral("System operacyjny: ") + h.system
        << QStringLiteral("Data zapytania: ") + h.asked.toString(QStringLiteral("dd-MM-yyyy")) +
               QStringLiteral(" Czas: ") + h.asked.toString(QStringLiteral("hh:mm:ss"))
        << QStringLiteral("Imię i nazwisko: ") + h.name << QStringLiteral("Telefon: ") + h.phone << QString();
  QString text = description;
  // The pairs must be replaced before the single CR: the other way round "a\r\nb" would become
  // "a", an empty line and "b". The join below then ends every line with CR LF, whatever the
  // user's text had.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  lines << text.split(QLatin1Char('\n'));
  return ToCp1250(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
}

QStringList AnswerLines(const QByteArray &file) {
  QString text = FromCp1250(file);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Only one line end is dropped, so that the split does not add an empty last line; further blank
  // lines at the end stay. An empty file gives an empty list, where split alone would give one
  // empty line.
  if (text.endsWith(QLatin1Char('\n')))
    text.chop(1);
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// ---- sending

QStringList PreparedArchivePaths(int kind, int firmNo) {
  // The places where the preparation of an archive may leave its file: both plain forms in
  // ARCHIWUM of the general or firm folder, the encoded one in the work folder. SendToService
  // clears all three, whichever form is wanted now.
  const ProgramVars &v = Vars();
  const QString folder = kind == 1 ? JoinPath(v.MainDir, QStringLiteral("BIN")) : v.FirmDir;
  const QString archive = JoinPath(folder, QStringLiteral("ARCHIWUM"));
  const ZpkNames zpk = ZpkNamesOf(kind, firmNo);
  return {JoinPath(archive, zpk.container), JoinPath(archive, zpk.compressed),
          JoinPath(v.WorkDir, EncodedNamesOf(kind, firmNo).compressed)};
}

QString UploadName(int kind, int firmNo, bool encoded, bool compress) {
  // An encoded archive has just one name here; the compress flag matters only for the plain ones.
  if (encoded)
    return EncodedNamesOf(kind, firmNo).compressed;
  const ZpkNames zpk = ZpkNamesOf(kind, firmNo);
  return compress ? zpk.compressed : zpk.container;
}

QString SendToService(FtpClient &client, const SendRequest &request, const SendHooks &hooks) {
  // Encoded archives are always compressed.
  const bool compress = request.encoded || request.compress;
  QString general, firm;
  try {
    // Kind 1 is the general data, kind 2 the firm's; each is made only when the request asks for
    // it.
    for (int kind : {1, 2}) {
      if (!(kind == 1 ? request.general : request.firm))
        continue;
      // Old archives go first, so a file found after the preparation was made by it and is not
      // left from an earlier sending.
      for (const QString &old : PreparedArchivePaths(kind, request.firmNo))
        RemoveIfThere(old);
      // Without a hook the path is empty, and the check below raises just as for an archive that
      // was not made.
      const QString made = hooks.prepare ? hooks.prepare(kind, request.encoded, compress) : QString();
      if (made.isEmpty() || !QFileInfo(made).isFile())
        throw SendPreparationError(QStringLiteral("Brak przygotowanego archiwum ") +
                                   UploadName(kind, request.firmNo, request.encoded, compress));
      (kind == 1 ? general : firm) = made;
    }
  } catch (const SendPreparationError &) {
    // Handlers are tried in order, so these two come before the one for Error, which could
    // otherwise wrap them again. A user's Abort and other Errors leave as SendPreparationError,
    // which tells the caller that nothing has been sent yet.
    throw;
  } catch (const FtpAborted &) {
    throw;
  } catch (const Error &e) {
    throw SendPreparationError(e.text(), e.detail());
  } catch (const Abort &) {
    throw SendPreparationError(QStringLiteral("Przerwano przez użytkownika"));
  }

  Status(hooks, QStringLiteral("Łączenie z serwerem"));
  // A name from an earlier sending is used again; without one a new random name is made.
  const QString folder = request.folder.trimmed().isEmpty() ? RandomLetters() : request.folder.trimmed();
  client.Connect();
  client.ChangeDir(kServiceFolder);
  Status(hooks, QStringLiteral("Sprawdzanie katalogu serwisowego"));
  client.SetType(FtpClient::Type::Ascii);
  // An Error on entering is taken to mean that the folder does not exist yet. A user's stop is
  // passed on first, since it must not lead to creating a folder. If creating fails as well, that
  // error goes up to the caller.
  try {
    client.ChangeDir(folder);
  } catch (const FtpAborted &) {
    throw;
  } catch (const Error &) {
    client.MakeDir(folder);
    client.Site(QStringLiteral("CHMOD 000 ") + folder);
    client.ChangeDir(folder);
  }
  // Archives need the binary type: in ASCII the line-end bytes may be changed on the way, which
  // would damage them. The description goes the same way, as its bytes are to arrive as they are
  // on disk.
  client.SetType(FtpClient::Type::Binary);
  if (!general.isEmpty()) {
    Status(hooks, QStringLiteral("Wysyłanie danych ogólnych"));
    client.Put(general, UploadName(1, request.firmNo, request.encoded, compress));
  }
  if (!firm.isEmpty()) {
    Status(hooks, QStringLiteral("Wysyłanie danych firmy"));
    client.Put(firm, UploadName(2, request.firmNo, request.encoded, compress));
  }
  Status(hooks, QStringLiteral("Wysyłanie opisu"));
  // Nothing here writes this file: the caller must have put it in the work folder before sending.
  // It goes after the archives, so an exception from their upload leaves it unsent.
  client.Put(JoinPath(Vars().WorkDir, QStringLiteral("opis.txt")), QStringLiteral("opis.txt"));
  return folder;
}

// ---- receiving

QList<AnswerArchive> AnswerArchives(int firmNo) {
  const QString firm = QStringLiteral("Dane") + QString::number(firmNo);
  QList<AnswerArchive> list;
  // The last field is the ending of the archive that unpacking yields; it is empty for kinds used
  // as they are downloaded.
  const struct {
    AnswerKind kind;
    const char *ext;
    const char *extracted;
  } kinds[] = {{AnswerKind::Zpk, ".zpk", ""},
               {AnswerKind::Apk, ".apk", ""},
               {AnswerKind::Spk, ".spk", ".zpk"},
               {AnswerKind::Spa, ".spa", ".apk"}};
  // Gives eight entries, four kinds for general and firm data each. For firm 3 and Spk:
  // "r_Dane3.spk" on the server, "Dane3.spk" locally and "Dane3.zpk" after unpacking.
  for (const auto &k : kinds)
    for (bool general : {true, false}) {
      const QString base = general ? QStringLiteral("Bin") : firm;
      const QString extracted = *k.extracted ? base + QString::fromLatin1(k.extracted) : QString();
      list.append({k.kind, general, QStringLiteral("r_") + base + QString::fromLatin1(k.ext),
                   base + QString::fromLatin1(k.ext), extracted});
    }
  return list;
}

bool ReceivedAnswer::Has(AnswerKind kind, bool general) const {
  // The kind is the one downloaded: an Spk that was unpacked to a ".zpk" is still found only as
  // Spk.
  for (const AnswerArchive &a : archives)
    if (a.kind == kind && a.general == general)
      return true;
  return false;
}

ReceivedAnswer ReceiveFromService(FtpClient &client, const QString &folderText, int firmNo,
                                  const QString &workDir, const ReceiveHooks &hooks) {
  const QString folder = folderText.trimmed();
  if (folder.isEmpty())
    throw Error(QStringLiteral(
        "Nieokreślony katalog FTP. Aby pobrać dane z serwisu, trzeba je najpierw tam wysłać."));
  Status(hooks, QStringLiteral("Łączenie z serwerem"));
  client.Connect();
  client.ChangeDir(kServiceFolder);
  Status(hooks, QStringLiteral("Sprawdzanie czy jest odpowiedź serwisu"));
  client.SetType(FtpClient::Type::Ascii);
  try {
    client.ChangeDir(folder);
  } catch (const FtpAborted &) {
    throw;
  } catch (const Error &e) {
    // An Error on entering means that there is no folder to answer in; the server's own text is
    // kept as the detail.
    throw ServiceAnswerMissing(QStringLiteral("Brak katalogu serwisowego"), e.text());
  }
  Status(hooks, QStringLiteral("Otrzymywanie listy plików"));
  const QStringList names = client.ListNames();
  ReceivedAnswer answer;
  // The names are compared exactly, letter case included.
  answer.description = names.contains(QStringLiteral("r_opis.txt"));
  QList<AnswerArchive> present;
  for (const AnswerArchive &a : AnswerArchives(firmNo))
    if (names.contains(a.serverName))
      present << a;
  // Either part alone is an answer: a description without archives, or archives without a
  // description.
  if (!answer.description && present.isEmpty())
    throw ServiceAnswerMissing(QStringLiteral("Brak odpowiedzi serwisu. Spróbuj później"));

  if (answer.description) {
    Status(hooks, QStringLiteral("Pobieranie odpowiedzi"));
    const QString local = JoinPath(workDir, QStringLiteral("opis.txt"));
    AskSize(client, hooks, QStringLiteral("r_opis.txt"));
    client.Get(QStringLiteral("r_opis.txt"), local);
    QFile f(local);
    if (!f.open(QIODevice::ReadOnly))
      throw Error(QStringLiteral("Nie można odczytać pliku ") + local, f.errorString());
    // An answer is a page of text; more is no answer of the desk.
    answer.answer = AnswerLines(f.read(1024 * 1024));
  }
  client.SetType(FtpClient::Type::Binary);
  for (const AnswerArchive &a : present) {
    const bool encoded = a.kind == AnswerKind::Apk;
    Status(hooks, encoded ? (a.general ? QStringLiteral("Pobieranie zakodowanych danych ogólnych")
                                       : QStringLiteral("Pobieranie zakodowanych danych firmy"))
                          : (a.general ? QStringLiteral("Pobieranie danych ogólnych")
                                       : QStringLiteral("Pobieranie danych firmy")));
    const QString local = JoinPath(workDir, a.localName);
    AskSize(client, hooks, a.serverName);
    client.Get(a.serverName, local);
    // Comes after the download, so an exception from Get leaves the server's copy in place. If the
    // unpacking below raises, the downloaded file stays in workDir but does not get into the
    // answer.
    client.Delete(a.serverName);
    if (!a.extracted.isEmpty()) {
      // A file with the name of the unpacked archive has to go first, so that what lies there
      // afterwards comes from this answer.
      const QString twin = JoinPath(workDir, a.extracted);
      if (QFileInfo::exists(twin) && !QFile::remove(twin))
        throw Error(QStringLiteral("Nie można usunąć pliku ") + twin);
      if (!hooks.extract)
        throw Error(QStringLiteral("Brak programu rozpakowującego archiwum ") + a.localName);
      hooks.extract(local, a.extracted, workDir);
    }
    answer.archives << a;
  }
  // The description is deleted last: when an archive above fails, it is still on the server and
  // the next attempt finds an answer, even if some archives have already been fetched and deleted.
  if (answer.description)
    client.Delete(QStringLiteral("r_opis.txt"));
  return answer;
}

} // namespace dz
