// The maker's update service as the tests make it: a key pair of the test (trusted through the
// tests' build switch), update packages of the program's files with their manifest, signatures,
// and the "Service/<program>/4.0/" tree that a local web server serves.
#pragma once

#include "foundation/update_package.h"
#include "platform/signatures.h"
#include "platform/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace dz::test {

inline void PutFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

inline QByteArray FileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A key the tests trust while the object lives, and a second one nobody trusts.
class TestSigner {
public:
  TestSigner() : key(GenerateEd25519()), stranger(GenerateEd25519()) {
    TrustUpdateKeyForTests(key.publicKey);
  }
  ~TestSigner() { TrustUpdateKeyForTests({}); }
  TestSigner(const TestSigner &) = delete;
  TestSigner &operator=(const TestSigner &) = delete;

  // Writes "<file>.sig" for the file (with the stranger's key when asked).
  void Sign(const QString &file, bool byStranger = false) const {
    PutFile(SignatureFileOf(file), SignEd25519((byStranger ? stranger : key).privateKey, FileBytes(file)));
  }

  Ed25519KeyPair key;
  Ed25519KeyPair stranger;
};

// A package: the files (name, content; names ending "*" are executable) and the manifest.
inline void MakePackage(const QString &path, const std::map<QString, QByteArray> &files,
                        const QString &version, const QString &program = QStringLiteral("DEzozore"),
                        bool withManifest = true) {
  QTemporaryDir src;
  ZipWriter zip(path);
  if (withManifest) {
    PutFile(src.filePath("pakiet.txt"), (QStringLiteral("Program=") + program + QStringLiteral("\nWersja=") +
                                         version + QStringLiteral("\n"))
                                            .toUtf8());
    zip.Add(src.filePath("pakiet.txt"), "pakiet.txt");
  }
  for (const auto &[raw, content] : files) {
    const bool exec = raw.endsWith('*');
    const QString name = exec ? raw.chopped(1) : raw;
    const QString p = src.filePath("f/" + name);
    PutFile(p, content);
    if (exec)
      QFile::setPermissions(p, QFile::permissions(p) | QFile::ExeOwner | QFile::ExeUser);
    zip.Add(p, name);
  }
  zip.Close();
}

} // namespace dz::test
