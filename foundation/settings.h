// The accessors through which all code reads and writes the system's settings, so that nothing
// builds a settings path of its own. The main window exposes one Settings object; data modules are
// given it.
//
// Three families of files:
// - <MainDir>/BIN/program.ini, shared by every user and program copy of the database. Each call
//   opens the file afresh (no caching), so a read sees what any copy wrote last; MainDir too is
//   taken afresh from the program-wide variables at every call.
// - The current user's user<N>.ini (kind 1), user<N>_2.ini (kind 2) and userQ<N>.ini in the same BIN
//   folder, open while a user is logged on. Without them, or for another kind, writers do nothing
//   and readers answer empty, 0 or false.
// - The program's own ini (ProgramOwnIniPath) and its copy in the database's BIN folder
//   (DatabaseOwnIniPath), read directly by the start-up code and the conditional messages.
// Secrets (passwords of servers) are kept in a file only the user can read (SecretsFilePath),
// never in the shared files.
#pragma once

#include "foundation/ini_file.h"

#include <QDate>
#include <QString>
#include <memory>

namespace dz {

// <XDG configuration folder>/DEzozore/<IniName>: the program's folder is not writable, so the
// program's own ini lives in the user's configuration folder.
QString ProgramOwnIniPath();
// <MainDir>/BIN/<IniName>: per-user sections "Użytkownik_<n>" of the database.
QString DatabaseOwnIniPath();
// <XDG configuration folder>/DEzozore/secrets.ini, readable by its owner alone.
QString SecretsFilePath();
// <MainDir>/BIN/program.ini; empty while MainDir is empty.
QString ProgramIniPath();

// The "Firma_" sections and the section "Zestaw" of another database's program.ini in place of the
// document's own (Settings::MergeFirmSettings on the live file; a restore on the copy it places).
void MergeFirmSections(IniDocument &doc, const IniDocument &source);

class Settings {
public:
  Settings();
  ~Settings();
  Settings(const Settings &) = delete;
  Settings &operator=(const Settings &) = delete;

  // --- program.ini (every call opens the file afresh) ---
  // The default only when the key is absent: a key with an empty value gives the empty text.
  QString ReadProgramString(const QString &section, const QString &key, const QString &def) const;
  // A number, non-zero for true; a value that is not a number gives the default.
  bool ReadProgramBool(const QString &section, const QString &key, bool def) const;
  // Decimal or "0x" hexadecimal; a value that is not a number gives the default.
  int ReadProgramInteger(const QString &section, const QString &key, int def) const;
  // "dd-mm-yyyy"; a stored text that is no such date raises dz::Error.
  QDate ReadProgramDate(const QString &section, const QString &key, const QDate &def) const;
  // Never fails towards the caller: a write error is lost.
  void WriteProgramString(const QString &section, const QString &key, const QString &value);
  // "1"/"0"; a write error raises dz::Error.
  void WriteProgramBool(const QString &section, const QString &key, bool value);
  void WriteProgramInteger(const QString &section, const QString &key, int value);
  // Never fails towards the caller.
  void WriteProgramDate(const QString &section, const QString &key, const QDate &value);
  void DeleteProgramKey(const QString &section, const QString &key);
  void EraseProgramSection(const QString &section);
  // Mode 0: erases the section "Firma_<FirmNo>" (the digits of the name compared as a number);
  // mode 1: every section whose name begins with "Firma_".
  void EraseFirmSettings(int mode);
  // Takes the "Firma_" sections and the section "Zestaw" of another database's program.ini in
  // place of this one's, in one change of the file. A missing file changes nothing.
  void MergeFirmSettings(const QString &path);

  // --- secrets of program.ini's sections, kept per user and database outside the shared file ---
  // The user's own value; while there is none, a clear-text value an older program.ini still holds.
  QString ReadProgramSecret(const QString &section, const QString &key) const;
  // Stores the value for this user and removes any clear-text copy from program.ini.
  void WriteProgramSecret(const QString &section, const QString &key, const QString &value);

  // --- the current user's files ---
  // Opens user<N>.ini, user<N>_2.ini and userQ<N>.ini of <MainDir>/BIN (files appear at the first write).
  void OpenUserFiles(int userNo);
  void CloseUserFiles();
  IniFile *UserIni() const { return userIni_.get(); }
  IniFile *UserIni2() const { return userIni2_.get(); }
  IniFile *UserQueryIni() const { return userQueryIni_.get(); }

  // Kind 1 = user<N>.ini, 2 = user<N>_2.ini. Write errors raise dz::Error.
  QString ReadUserString(const QString &section, const QString &key, int kind, const QString &def) const;
  void WriteUserString(const QString &section, const QString &key, int kind, const QString &value);
  int ReadUserInteger(const QString &section, const QString &key, int kind, int def) const;
  void WriteUserInteger(const QString &section, const QString &key, int kind, int value);
  bool ReadUserBool(const QString &section, const QString &key, int kind, bool def) const;
  void WriteUserBool(const QString &section, const QString &key, int kind, bool value);
  // Without an open file: the default. A stored text that is no "dd-mm-yyyy" date raises dz::Error.
  QDate ReadUserDate(const QString &section, const QString &key, int kind, const QDate &def) const;
  void WriteUserDate(const QString &section, const QString &key, int kind, const QDate &value);
  // Multi-line text: CR LF stored as "@$%".
  QString ReadUserText(const QString &section, const QString &key, int kind, const QString &def) const;
  void WriteUserText(const QString &section, const QString &key, int kind, const QString &text);
  double ReadUserFloat(const QString &section, const QString &key, int kind, double def) const;
  void WriteUserFloat(const QString &section, const QString &key, int kind, double value);
  // From user<N>.ini only.
  void DeleteUserKey(const QString &section, const QString &key);

  // "Firma_" and the current firm's number: the firm's section of program.ini.
  const QString &FirmSection() const { return firmSection_; }
  void SetFirmSection(const QString &section) { firmSection_ = section; }

private:
  IniFile *UserFile(int kind) const;

  std::unique_ptr<IniFile> userIni_;
  std::unique_ptr<IniFile> userIni2_;
  std::unique_ptr<IniFile> userQueryIni_;
  QString firmSection_;
};

} // namespace dz
