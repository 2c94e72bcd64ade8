// Smart-card tokens for the signing tests: SoftHSM2 with a private configuration in a temporary
// folder (SOFTHSM2_CONF points there while the object lives), each token with one imported RSA key
// and its self-signed certificate under the same id, PIN "1234".
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include "support/patience.h"

namespace dz::test {

class SoftHsmTokens {
public:
  static constexpr const char *kModule = "/usr/lib/softhsm/libsofthsm2.so";
  static constexpr const char *kPin = "1234";

  SoftHsmTokens() : previous_(qgetenv("SOFTHSM2_CONF")) {
    QDir(dir_.path()).mkpath("tokens");
    QFile f(dir_.filePath("softhsm2.conf"));
    if (f.open(QIODevice::WriteOnly))
      f.write(("directories.tokendir = " + dir_.filePath("tokens") +
               "\nobjectstore.backend = file\nlog.level = ERROR\n")
                  .toUtf8());
    qputenv("SOFTHSM2_CONF", dir_.filePath("softhsm2.conf").toUtf8());
  }
  ~SoftHsmTokens() {
    if (previous_.isEmpty())
      qunsetenv("SOFTHSM2_CONF");
    else
      qputenv("SOFTHSM2_CONF", previous_);
  }
  SoftHsmTokens(const SoftHsmTokens &) = delete;
  SoftHsmTokens &operator=(const SoftHsmTokens &) = delete;

  // A token with the key and certificate of `subject` ("/CN=.../O=..."); the first tool that fails
  // is described in the result, empty when all went well.
  QString Add(const QString &label, const QString &subject) {
    const QString key = dir_.filePath(label + ".key"), cert = dir_.filePath(label + ".der");
    const QList<QStringList> steps = {
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-outform", "DER",
         "-out", cert, "-subj", subject, "-days", "365"},
        {"softhsm2-util", "--init-token", "--free", "--label", label, "--pin", kPin, "--so-pin", "5678"},
        {"softhsm2-util", "--import", key, "--token", label, "--label", "klucz", "--id", "01", "--pin", kPin},
        {"pkcs11-tool", "--module", kModule, "--token-label", label, "--login", "--pin", kPin,
         "--write-object", cert, "--type", "cert", "--id", "01", "--label", "certyfikat"},
    };
    for (const QStringList &step : steps) {
      QProcess p;
      p.setProcessChannelMode(QProcess::MergedChannels);
      p.start(step.front(), step.mid(1));
      p.waitForFinished(dz::test::kPatienceMs);
      if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return step.join(' ') + ": " + QString::fromUtf8(p.readAll());
    }
    return {};
  }

private:
  QTemporaryDir dir_;
  QByteArray previous_;
};

} // namespace dz::test
