// Encoded data for the service desk. Encoding takes the archives' snapshot of a data folder into
// the work folder ANONIM, replaces its texts by random ones table by table as the rule set says,
// and packs it into an APK container (and a zip "SPA" holding it); the live data are only read.
// Decoding unpacks such an archive into a staging folder and copies the real texts back from the
// live tables by key and field name; placing the decoded folder is the restore's install step.
#pragma once

#include "maintenance/archive_restore.h"
#include "platform/error.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace dz {

class ArchiveHost;
class Database;
class SqxWindow;

// Digits become random digits; line breaks, brackets, the double quote, "-", the blank and the
// apostrophe stay; everything else becomes a random letter "a" to "y". Same length.
QString RandomizeText(const QString &text, QRandomGenerator &random);

// The same shapes, drawn from a keyed hash of the value: within one object, equal values of one map
// get equal replacements and nothing is kept per value; the key is drawn from the system.
class ValueReplacements {
public:
  ValueReplacements();
  QString operator()(int map, const QString &text) const;

private:
  quint64 key_[2];
};

// What the encoding asks of its window; headless runs answer without one.
class AnonimView {
public:
  virtual ~AnonimView() = default;
  // Shows the window modally with the caption and the proposed archive file; false unless
  // "&Start" was pressed, with the file to write in `file`.
  virtual bool AskStart(const QString & /*caption*/, QString & /*file*/) { return false; }
  // Lets the window show the work going on (the label in bold).
  virtual void WorkStarted() {}
  // The archiver's window for the compression, or nullptr.
  virtual SqxWindow *Archiver() { return nullptr; }
};

// The names of an encoded archive of the kind (1 general data, 2 the firm n).
struct EncodedNames {
  QString container;  // "Bin.apk", "Dane<n>.apk"
  QString compressed; // "Bin.spa", "Dane<n>.spa"
};
EncodedNames EncodedNamesOf(int kind, int firmNo);

// The mechanism: the rule set, one table, the encoding run, the decoding of a staged archive.
class T_Anonim {
public:
  // Creates (or empties) the work folder WorkDir/ANONIM; it goes with the object.
  explicit T_Anonim(ArchiveHost &host, AnonimView *view = nullptr);
  virtual ~T_Anonim();
  T_Anonim(const T_Anonim &) = delete;
  T_Anonim &operator=(const T_Anonim &) = delete;

  const QString &WorkFolder() const { return work_; }
  void SetView(AnonimView *view) { view_ = view; }

  // Kind 1 general data, 2 the current firm. Interactive: the window, the messages and the final
  // box; otherwise the SPA goes to WorkDir and failures reach the caller. Returns the SPA written
  // (empty when the user did not start).
  QString EncodeData(int kind, const QString &folder, bool interactive, bool skipPacking);

  // The decoding up to the install step: the header of the APK checked for the kind (raising the
  // refusal's text), the APK unpacked into `staging` and its tables given back their texts from
  // the live database of `fullFolder`. A row whose key is gone from the live data stays encoded.
  void DecodeIntoStaging(int kind, const QString &apkPath, const QString &fullFolder, const QString &staging);
  // The tables of an unpacked folder given back their texts from the live database of `fullFolder`;
  // the folder's database passes the restore's check first, as any file from outside.
  void DecodeStagedTables(const QString &staging, const QString &fullFolder);

  // The decoding into the live folder (kind 1 general data, 2 the current firm): `file` the chosen
  // APK or SPA, empty for the received APK in WorkDir. Checks and asks, decodes in a staging folder
  // and installs through the restore's install step, so the folder is wholly old or wholly new.
  // Shows its refusals and outcome in message boxes; true when the decoded data are in place. The
  // tables are closed once and reopened once whatever happens.
  bool DecodeArchive(int kind, const QString &folder, const QString &file, const RestoreHooks &hooks,
                     SqxWindow *window);

  // The rule set cleared and filled again, as every run does first.
  void ResetRules();
  // One table of `work` (mode 0 encode, 1 decode against `full`).
  void ProcessTable(int mode, Database &work, Database *full, const QString &table);

  // Reports a row that could not be written ("Błąd kodowania: ..."); the run goes on. Defaults
  // to an error box.
  std::function<void(const QString &message)> RowFailure;

  QRandomGenerator &Random() { return random_; }

protected:
  // The rule set: names each between ";" in lower case.
  struct Rules {
    QString special, limited;
    std::map<QString, QStringList> fields;   // limited table -> fields handled
    std::map<QString, QStringList> excluded; // fully handled table -> fields never handled
    std::map<QString, QStringList> cleared;  // table -> fields emptied
  };
  virtual void DefineTables(Rules &) {}
  virtual void ProcessSpecialTable(int, Database &, Database *, const QString &) {}

  // The key of a table: "@I", or a one-field integer primary index; empty when none.
  static QString KeyField(Database &db, const QString &table);
  void ReportRow(int mode, const QString &table, const QString &key, const QVariant &value,
                 const QString &message);
  // Copies the string and memo fields by name from the live row of the same key.
  void DecodeRows(Database &work, Database &full, const QString &table, const QStringList &fields);

  Rules rules_;
  ArchiveHost &host_;
  AnonimView *view_;
  QString work_;
  QRandomGenerator random_;
};

// This program's rules: the transfers table (equal names and titles replaced alike), the firm's
// four names, the bank accounts' "Konto", and the users' names and passwords.
class TAnonim : public T_Anonim {
public:
  using T_Anonim::T_Anonim;

protected:
  void DefineTables(Rules &rules) override;
  void ProcessSpecialTable(int mode, Database &work, Database *full, const QString &table) override;
  void ProcessTransfers(int mode, Database &work, Database *full, const QString &table);
};

// The refusal of an archive of another version family: shown as it stands, in a box of its own.
class EncodedVersionRefusal : public Error {
public:
  using Error::Error;
};

// The header checks of an encoded archive for the kind: program, version family, data kind.
// Raises the refusal's text; a version of another family is refused with the "tylko w programie"
// text as well.
void CheckEncodedHeader(int kind, const QString &apkPath);

} // namespace dz
