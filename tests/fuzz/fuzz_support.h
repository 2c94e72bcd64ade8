// Shared by the fuzz targets: a private temporary folder for the whole run and file writing.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace dz::fuzz {

inline const QString &Scratch() {
  static QTemporaryDir dir;
  if (!dir.isValid())
    std::abort();
  static const QString path = dir.path();
  return path;
}

inline void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    std::abort();
  f.write(bytes);
}

} // namespace dz::fuzz
