// The archive reminder asked when the program closes: which data have not been archived for
// "ArchDays" days (the general data of BIN, as program.ini remembers their last archive, and each
// firm of FIRM.DB) and the question built from them. The text is built from plain values so that
// it is tested without a database; the readers gather those values from program.ini and FIRM.DB.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace dz {

class Database;
class Settings;

// A firm as FIRM.DB stores its last archive.
struct FirmArchiveState {
  QString name;
  QDate lastDate; // null: never archived
  QString lastTime;
};

struct ArchiveReminderInput {
  // "Zaawansowane"/"ArchDays": the age in days from which data are listed.
  int archDays = 7;
  // "Ogólne"/"Ostatnia archiwizacja BIN" as stored; nullopt when the key is absent.
  std::optional<QString> generalArchive;
  std::vector<FirmArchiveState> firms; // in the order of their names
  QDate today;
};

// At most this many firms are named.
inline constexpr int kArchiveReminderFirmLines = 10;

// The lines of the general data: "" when archived recently enough.
QString GeneralArchiveLines(const ArchiveReminderInput &input);
// The lines of the firms: "" when every firm was archived recently enough.
QString FirmArchiveLines(const ArchiveReminderInput &input);
// The whole question, or "" when there is nothing to remind of.
QString ArchiveReminderQuestion(const ArchiveReminderInput &input);

// Whether the reminder is asked at all: not with the marker file, a broken database, the reminder
// switched off ("ArchRemain") or the firm a new database starts with.
bool ArchiveReminderWanted(const Settings &settings, bool databaseBroken, const QString &currentFirmName);
// The marker file that switches the reminder off on this machine.
QString ArchiveReminderMarkerFile();

// "ArchDays" and "Ostatnia archiwizacja BIN" of program.ini.
void ReadArchiveSettings(const Settings &settings, ArchiveReminderInput &input);
// The firms of the firm table in the common folder's database, ordered by name.
std::vector<FirmArchiveState> ReadFirmArchiveStates(Database &bin, const QString &firmTable);

} // namespace dz
