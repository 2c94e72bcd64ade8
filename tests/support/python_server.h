// Starts one of the tests' python servers (tests/support/<script>) on a free loopback port: the
// server prints "PORT <n>" when it listens. The system's python first: another python3 on PATH may
// lack the servers' packages.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include "support/patience.h"

namespace dz::test {

inline QString SupportScript(const QString &name) {
  return QDir(qEnvironmentVariable("DZ_TEST_DATA") + QStringLiteral("/../support")).filePath(name);
}

inline QString SystemPython() {
  const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
  return python.isEmpty() ? QStandardPaths::findExecutable("python3") : python;
}

// The port the server listens on; 0 when it did not start.
inline int StartPythonServer(QProcess &process, const QString &script, const QStringList &args) {
  process.setProgram(SystemPython());
  process.setArguments(QStringList{SupportScript(script)} + args);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start();
  if (!process.waitForStarted(dz::test::kPatienceMs))
    return 0;
  int port = 0;
  QElapsedTimer clock;
  clock.start();
  while (port == 0 && process.state() == QProcess::Running && clock.elapsed() < kPatienceMs) {
    if (!process.canReadLine())
      process.waitForReadyRead(100);
    while (process.canReadLine()) {
      const QByteArray line = process.readLine().trimmed();
      if (line.startsWith("PORT "))
        port = line.mid(5).toInt();
    }
  }
  return port;
}

inline void StopPythonServer(QProcess &process) {
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(5000);
  }
}

} // namespace dz::test
