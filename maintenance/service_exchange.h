// The exchange with the service desk over FTP, without its windows: the server and login taken from
// program.ini (the password a secret of the user), the problem description file, the send of the
// description with the prepared archives into the client's folder under "service", and the fetch of
// the desk's answer from that folder.
//
// Nothing is built in: without a host in program.ini the exchange stops with its Polish text. The
// session is encrypted unless the host says "ftp://".
#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace dz {

class FtpClient;
class Settings;

// The one folder of the exchange on the server, both ways.
inline const QString kServiceFolder = QStringLiteral("service");

// Sets the client's server, login and mode from program.ini "FTP" ("Host", "User", "Passive") and
// "Proxy" ("Use", "Host", "Port"), with the password the user's secret of "FTP"/"Password".
// Through the proxy the login is the service user + "@" + the service host. Raises when the host
// or the user is missing or the host is no address.
void ConfigureServiceClient(FtpClient &client, const Settings &settings);
// A certificate authority the exchange trusts beside the system's (tests give their server's).
QString &ServiceExtraCaFile();

// The form's checks: the first refusal's text, or empty when the form may go.
QString CheckSendForm(const QString &description, const QString &initialDescription, const QString &name,
                      const QString &phone);

struct DescriptionHeader {
  QString program; // "RIzuvodiz v.4.01 (...)"
  QString system;  // the system's name and kernel release
  QDateTime asked;
  QString name;
  QString phone;
};
// The header of the running program and system, now.
DescriptionHeader CurrentDescriptionHeader(const QString &name, const QString &phone);
// opis.txt: the header lines, an empty line and the description, in code page 1250 with CR LF.
QByteArray DescriptionFile(const DescriptionHeader &header, const QString &description);
// The desk's answer (r_opis.txt, code page 1250) as lines; line ends of any kind.
QStringList AnswerLines(const QByteArray &file);

// ---- sending
struct SendRequest {
  bool general = true;
  bool firm = true;
  bool encoded = false;
  bool compress = true;
  int firmNo = 1;
  QString folder; // "Ogólne"/"FTPDir"; empty: a new one is made
};
struct SendHooks {
  // Prepares the kind's archive (1 general, 2 firm) and answers the local file to upload; raises
  // when it could not be made.
  std::function<QString(int kind, bool encoded, bool compress)> prepare;
  std::function<void(const QString &)> status;
};
// The local archives a send of the kind leaves (ZPK and SPK in ARCHIWUM, the SPA in WorkDir).
QStringList PreparedArchivePaths(int kind, int firmNo);
// The file name on the server for the kind's prepared archive.
QString UploadName(int kind, int firmNo, bool encoded, bool compress);
// The previous archives go first and every archive is prepared before anything is sent: a failed
// preparation raises SendPreparationError and nothing is uploaded. Then the client's folder is
// found or made under "service" (made: "SITE CHMOD 000 <folder>", its reply not judged), the
// archives and opis.txt (of WorkDir) go up in binary. Answers the folder used.
class SendPreparationError : public Error {
public:
  using Error::Error;
};
QString SendToService(FtpClient &client, const SendRequest &request, const SendHooks &hooks);

// ---- receiving
// The answer files in the order they are fetched: r_Bin.zpk, r_Dane<n>.zpk, r_Bin.apk,
// r_Dane<n>.apk, r_Bin.spk, r_Dane<n>.spk, r_Bin.spa, r_Dane<n>.spa.
enum class AnswerKind { Zpk, Apk, Spk, Spa };
struct AnswerArchive {
  AnswerKind kind;
  bool general;
  QString serverName; // "r_Bin.spk"
  QString localName;  // "Bin.spk"
  QString extracted;  // "Bin.zpk" for spk and spa, empty otherwise
};
QList<AnswerArchive> AnswerArchives(int firmNo);

struct ReceivedAnswer {
  bool description = false;
  QStringList answer;            // the lines of r_opis.txt
  QList<AnswerArchive> archives; // fetched, in their order
  bool Has(AnswerKind kind, bool general) const;
};
struct ReceiveHooks {
  std::function<void(const QString &)> status;
  // Extracts the one entry of the compressed archive into the folder; raises when it is not there.
  std::function<void(const QString &archive, const QString &entry, const QString &folder)> extract;
  // The size the server gave before each download (-1: none).
  std::function<void(int64_t size)> sizeAsked;
};
// A stop the user has been told of in its own box ("Brak katalogu serwisowego", "Brak odpowiedzi
// serwisu. Spróbuj później").
class ServiceAnswerMissing : public Error {
public:
  using Error::Error;
};
// Fetches the answer of the folder into WorkDir: each file through a temporary file, deleted on
// the server only once whole here; r_opis.txt deleted last. Raises "Nieokreślony katalog FTP. ..."
// before connecting when the folder is empty.
ReceivedAnswer ReceiveFromService(FtpClient &client, const QString &folder, int firmNo,
                                  const QString &workDir, const ReceiveHooks &hooks);

} // namespace dz
