// The launch of the data converter and the conversion inside the program: the switches they are
// given, where the converter program lies, the report-column conversion asked of data of old
// versions, and the work that follows a reception of data from the service desk.
//
// The switches themselves are the foundation's (foundation/converter_switches.h): the converter
// program reads them too.
#pragma once

#include "foundation/converter_switches.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace dz {

// The converter's program file: "migrat" in the running program's folder. It is installed with
// the program, never taken from the shared database folder, which others may write to.
QString ConverterProgramPath(const QString &programDir);

// Whether data of this version (the digits of the text, the first three taken) need the one-time
// conversion of their report columns: up to 3.30. A text without three digits says nothing: no.
bool ReportColumnsNeedConversion(const QString &dataVersion);

// ---- the work after a reception from the service desk
// What the receiving window reports after it closes.
struct ReceivedFiles {
  bool received = false;       // anything at all
  bool generalArchive = false; // r_Bin.zpk or r_Bin.spk
  bool firmArchive = false;    // r_Dane<n>.zpk or .spk
  bool generalEncoded = false; // r_Bin.apk or r_Bin.spa
  bool firmEncoded = false;    // r_Dane<n>.apk or .spa
  bool archiveFirst = false;   // "Zarchiwizuj dane przed odtworzeniem"
};

enum class ReceptionStep {
  ArchiveFirm,    // the current firm's data into an archive file (kind 2 over FirmDir)
  RestoreFirm,    // the received firm archive (kind 2, FirmDir, ".zpk")
  ArchiveGeneral, // the general data into an archive file (kind 1 over <MainDir>/BIN)
  RestoreGeneral, // the received general archive (kind 1, <MainDir>/BIN, ".zpk"), then the reopening
  DecodeFirm,     // the encoded firm data (kind 2 over FirmDir)
  DecodeGeneral,  // the encoded general data (kind 1 over <MainDir>/BIN), then the reopening
};

// The steps in their order: firm archive, general archive, encoded firm data, encoded general
// data, each preceded by its archiving when the check box was ticked. Nothing unless received.
std::vector<ReceptionStep> ReceptionPlan(const ReceivedFiles &files);

} // namespace dz
