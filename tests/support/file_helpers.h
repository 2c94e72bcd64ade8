// Small file helpers of the tests: write, read back, and the Polish text of a failure.
#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace dz::test {

inline void Put(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

inline QByteArray Get(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString GetText(const QString &path) {
  return QString::fromUtf8(Get(path));
}

inline QString ErrorText(const std::function<void()> &action) {
  try {
    action();
  } catch (const Error &e) {
    return e.text();
  }
  return QStringLiteral("<no error>");
}

} // namespace dz::test
