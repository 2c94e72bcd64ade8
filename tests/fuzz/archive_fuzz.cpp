// Archive containers from disk or another machine: the header readers and a restore into a
// temporary folder, the restore's header check (every question answered Yes) and its staging over
// a live folder, the SPX information file, the bytes as a restored database, and the same bytes as
// a zip archive (SPK, SPX and their parts), whole and cut into two volumes, extracted with a
// password. Any bytes end in a typed error or in the archived
// files; nothing is written outside the target and nothing half-written stays. Most inputs get a
// correct checksum appended, so that the unpacking is reached. The same bytes as an encoded archive
// and as an encoded database are decoded against a live firm folder (and a sound encoded archive and
// database with the bytes as edits), with the rows matched by key: any bytes end in a typed error or
// a decoded folder, and the live data are never changed.
#include "data/schema_catalogue.h"
#include "foundation/archive_zpk.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "fuzz_support.h"
#include "maintenance/anonymiser.h"
#include "maintenance/archive_host.h"
#include "maintenance/archive_restore.h"
#include "maintenance/spx_restore.h"
#include "maintenance/sqx_archiver.h"
#include "support/quiet_archive_host.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/zip_archive.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

using namespace dz;

namespace {

// Every question answered Yes, so the checks run to their end.
class YesToAll : public UserMessages {
public:
  int Show(const MessageRequest &) override { return IdYes; }
  void Beep() override {}
};

// The least of a host a restore of a firm's folder needs.
class FolderHost : public test::QuietArchiveHost {
public:
  FolderHost() : QuietArchiveHost(QStringLiteral(";gmn.db;kod.ini;"), QStringLiteral(";1024x768.ini;")) {}
};

class Silent : public UserMessages {
public:
  int Show(const MessageRequest &) override { return IdNo; }
  void Beep() override {}
};

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The restore's own checks and staging: a refusal leaves the live folder as it was, and nothing of
// the run stays behind either way.
void RestoreChecks(const QString &container, const QByteArray &bytes) {
  static YesToAll yes;
  const ScopedUserMessages answers(&yes);
  for (int kind : {1, 2}) {
    HeaderCheck check;
    check.kind = kind;
    check.file = container;
    check.mode = kind == 1 ? HeaderCheckMode::File : HeaderCheckMode::Folder;
    check.currentFirmCount = 2;
    check.currentFirmName = QStringLiteral("Firma");
    check.askPassword = [](const ArchiveHeaderInfo &, QString &typed) {
      typed = QStringLiteral("hasło");
      return true;
    };
    try {
      (void)CheckArchiveHeader(check);
    } catch (const Error &) {
    } catch (const Abort &) {
    }
  }
  try {
    (void)ParseAinfo(bytes, QStringLiteral("RIzuvodiz"));
  } catch (const Error &) {
  }
  const QString dbFolder = fuzz::Scratch() + QStringLiteral("/baza");
  QDir().mkpath(dbFolder);
  fuzz::WriteFile(dbFolder + QStringLiteral("/dane.sqlite"), bytes);
  try {
    CheckRestoredDatabase(dbFolder + QStringLiteral("/dane.sqlite"));
  } catch (const Error &) {
  }

  const QString live = fuzz::Scratch() + QStringLiteral("/firma");
  QDir(live).removeRecursively();
  QDir().mkpath(live);
  fuzz::WriteFile(live + QStringLiteral("/NPRZELEW.INC"), "stary");
  FolderHost host;
  RestoreRequest r;
  r.kind = 2;
  r.folder = live;
  r.container = container;
  RestoreHooks hooks;
  // Tables of another kind are converted: here the conversion refuses, as a failed one would.
  hooks.convert = [](int, const QString &, const QString &) { throw Error(QStringLiteral("konwersja")); };
  bool restored = false;
  try {
    RestoreFolderFromZpk(host, r, hooks);
    restored = true;
  } catch (const Error &) {
  }
  const QStringList inside = QDir(live).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString &name : inside)
    if (name.startsWith(QLatin1Char('.')))
      std::abort(); // a staging folder left
  if (!restored && (inside != QStringList{QStringLiteral("NPRZELEW.INC")} ||
                    ReadAll(live + QStringLiteral("/NPRZELEW.INC")) != "stary"))
    std::abort(); // a refused restore changed the live folder
}

using FuzzHost = FolderHost;

// A live firm folder with transfers and contractors, and a sound encoded archive of it (without
// its checksum) and its encoded database.
struct Decoding {
  QString live, apk, db;
  QByteArray liveBytes, apkBody, dbBytes;
  FuzzHost host;
};

Decoding &Fixture() {
  static Decoding d = [] {
    Decoding f;
    const QString base = fuzz::Scratch() + QStringLiteral("/dekod");
    f.live = base + QStringLiteral("/DANE.1");
    QDir().mkpath(f.live);
    Vars().WorkDir = base + QStringLiteral("/work");
    QDir().mkpath(Vars().WorkDir);
    Vars().FirmNo = 1;
    Vars().ProductPrefix = QStringLiteral("RIzuvodiz");
    Vars().ProgramVersion = QStringLiteral("4.01");
    {
      Database db(f.live, true);
      CreateMissingTables(db, TableFolder::Firm);
      for (int i = 1; i <= 4; ++i)
        db.exec(
            QStringLiteral("INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Nazwa odbiorcy 1\", \"Tytułem 1\", "
                           "\"Rodzaj\") VALUES (?, ?, ?, ?)"),
            {i, QStringLiteral("Jan Kowalski %1").arg(i % 2), QStringLiteral("Faktura %1").arg(i), i % 2});
      db.exec(QStringLiteral("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\") VALUES (1, '(ABC)', "
                             "'Firma\r\nul. Długa 1')"));
    }
    CloseFolderDatabases();
    QString spa;
    {
      TAnonim anonim(f.host);
      spa = anonim.EncodeData(2, f.live, false, true);
    }
    const QString out = base + QStringLiteral("/wzor");
    QDir().mkpath(out);
    const QStringList names = SqxArchiver().ExtractArchive(spa, out, false, QStringLiteral("*.apk"));
    if (names.isEmpty())
      std::abort();
    f.apkBody = ReadAll(out + QLatin1Char('/') + names.first());
    f.apkBody.chop(8); // the checksum, appended again after the edits
    int64_t counter = 0;
    UnpackArchive(out + QLatin1Char('/') + names.first(), out + QStringLiteral("/dane"), nullptr, counter);
    f.dbBytes = ReadAll(out + QStringLiteral("/dane/") + Database::fileName());
    f.liveBytes = ReadAll(f.live + QLatin1Char('/') + Database::fileName());
    f.apk = base + QStringLiteral("/Dane1.apk");
    f.db = base + QStringLiteral("/baza");
    return f;
  }();
  return d;
}

// The input as edits of a sound file: pairs of a 16-bit offset and a byte, XORed in.
QByteArray Edited(QByteArray bytes, const uint8_t *data, size_t size) {
  if (bytes.isEmpty())
    return bytes;
  for (size_t i = 0; i + 2 < size; i += 3) {
    const qsizetype at = qsizetype((size_t(data[i]) << 8 | data[i + 1]) % size_t(bytes.size()));
    bytes[at] = char(uint8_t(bytes[at]) ^ data[i + 2]);
  }
  return bytes;
}

void FuzzDecoding(const uint8_t *data, size_t size) {
  if (size == 0)
    return;
  Silent silent;
  ScopedUserMessages scope(&silent);
  Decoding &f = Fixture();
  const uint8_t mode = data[0] % 4;
  ++data;
  --size;
  const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString staging = f.db + QStringLiteral("/archiwum");
  QDir(f.db).removeRecursively();
  QDir().mkpath(staging);
  try {
    TAnonim anonim(f.host);
    anonim.RowFailure = [](const QString &) {};
    if (mode == 0 || mode == 1) {
      fuzz::WriteFile(f.apk, mode == 0 ? raw : Edited(f.apkBody, data, size));
      AppendFileChecksum(f.apk);
      anonim.DecodeIntoStaging(2, f.apk, f.live, staging);
    } else {
      fuzz::WriteFile(staging + QLatin1Char('/') + Database::fileName(),
                      mode == 2 ? raw : Edited(f.dbBytes, data, size));
      anonim.DecodeStagedTables(staging, f.live);
    }
  } catch (const Error &) {
  } catch (const Abort &) {
  }
  CloseFolderDatabases();
  if (ReadAll(f.live + QLatin1Char('/') + Database::fileName()) != f.liveBytes)
    std::abort(); // the live data changed
  const QStringList besides = QDir(f.db).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  if (besides != QStringList{QStringLiteral("archiwum")})
    std::abort(); // written outside the staging folder
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzDecoding(data, size);
  static const QString root = [] {
    const QString r = fuzz::Scratch() + QStringLiteral("/root");
    QDir().mkpath(r);
    QDir().mkpath(fuzz::Scratch() + QStringLiteral("/main"));
    Vars().MainDir = fuzz::Scratch() + QStringLiteral("/main"); // where a failed restore is logged
    Vars().ProductPrefix = QStringLiteral("RIzuvodiz");
    Vars().ProgramVersion = QStringLiteral("4.01");
    return r;
  }();
  const QString container = root + QStringLiteral("/ARCH.ZPK");
  const QString target = root + QStringLiteral("/cel");
  fuzz::WriteFile(container, QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
  if (size % 7 != 0)
    AppendFileChecksum(container);
  try {
    for (int code : {0, 1, 2, 3, 4, 5, 8, 9})
      (void)ReadArchiveHeaderValue(container, code);
    (void)ReadArchiveSize(container, 6);
    (void)ReadArchiveSize(container, 7);
    (void)ArchivePasswordMatches(container, QStringLiteral("hasło"));
  } catch (const Error &) {
  }
  bool restored = false;
  try {
    int64_t counter = 0;
    UnpackArchive(container, target, nullptr, counter);
    restored = true;
  } catch (const Error &) {
  }
  const QStringList there = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  if (there != QStringList{QStringLiteral("ARCH.ZPK"), QStringLiteral("cel")} &&
      there != QStringList{QStringLiteral("ARCH.ZPK")})
    std::abort(); // written outside the target
  const QStringList inside = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString &name : inside)
    if (name.startsWith(QLatin1String(".zpk-")) || (!restored && !inside.isEmpty()))
      std::abort(); // a staging folder left, or a refused archive that wrote something
  DeleteDirTree(target, root);
  QDir().rmdir(target);
  RestoreChecks(container, QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));

  // The same bytes as a zip, once whole and once as two volumes joined by the reader.
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QString zipRoot = fuzz::Scratch() + QStringLiteral("/zip");
  QDir(zipRoot).removeRecursively();
  QDir().mkpath(zipRoot);
  const QString zip = zipRoot + QStringLiteral("/ARCH.SPX");
  const QString into = zipRoot + QStringLiteral("/cel");
  for (int volumes : {1, 2}) {
    if (volumes == 1) {
      fuzz::WriteFile(zip, bytes);
    } else {
      const qsizetype half = bytes.size() / 2;
      fuzz::WriteFile(zip, bytes.left(half));
      fuzz::WriteFile(zipRoot + QStringLiteral("/ARCH.001"), bytes.mid(half));
    }
    QStringList written;
    bool extracted = false;
    try {
      ZipExtractOptions options;
      options.passphrase = QStringLiteral("hasło");
      options.maxBytes = int64_t(64) << 20;
      written = ExtractZip(zip, into, options);
      extracted = true;
    } catch (const Error &) {
    } catch (const Abort &) {
    }
    const QStringList landed = QDir(into).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : landed)
      if (name.startsWith(QLatin1Char('.')) || (!extracted && !landed.isEmpty()) || !ZipPlainName(name))
        std::abort(); // a staging folder left, a refused archive that wrote something, or a bad name
    const QStringList besides =
        QDir(zipRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : besides)
      if (name != QLatin1String("ARCH.SPX") && name != QLatin1String("ARCH.001") &&
          name != QLatin1String("cel"))
        std::abort(); // written outside the target
    QDir(into).removeRecursively();
  }
  return 0;
}
