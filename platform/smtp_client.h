// Sending one ready message over SMTP, on the program's one transfer driver (curl_transfer.h).
// Whenever a login is given the connection must turn to TLS (STARTTLS) before the login is sent,
// so a password never travels in clear; without a login TLS is used when the server offers it.
// The login is AUTH LOGIN. The message counts as sent only after the server's final answer to
// it; a refusal is told by the server's own reply line.
#pragma once

#include "platform/curl_transfer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dz {

struct SmtpResult {
  bool ok = false;      // the server took the message (its final 250)
  bool aborted = false; // stopped through the pump
  QString replyLine;    // the server's last reply line, as written
  QString errorText;    // Polish text, or the server's reply line of a refusal
};

class SmtpClient {
public:
  QString host;
  int port = 25;
  // Sent with AUTH LOGIN when `authLogin` holds and the user is not empty.
  QString user;
  QString password;
  bool authLogin = false;
  // A further certificate authority to trust beside the system's (a PEM file); tests give theirs.
  QString caFile;
  int connectTimeoutMs = CurlTransfer::kDefaultConnectTimeoutMs;
  int lowSpeedBytes = CurlTransfer::kDefaultLowSpeedBytes;
  int lowSpeedSeconds = CurlTransfer::kDefaultLowSpeedSeconds;

  // Whether the login will be sent (and so TLS required).
  bool UsesLogin() const { return authLogin && !user.isEmpty(); }

  // Sends the message (CR LF lines, headers and body) from the address to the recipients (plain
  // addresses). The events' work counts the message's bytes sent; workEnd comes after the server
  // took it. Never throws for a network or server failure.
  SmtpResult Send(const QString &from, const QStringList &recipients, const QByteArray &message,
                  const TransferEvents &events = {}) const;
};

} // namespace dz
