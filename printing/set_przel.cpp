/*
 * Keeps the users' permission and the common print parameters in program.ini, and walks the users
 * table for a caller's callback.
 */
#include "printing/set_przel.h"

#include "foundation/settings.h"
#include "foundation/ztable.h"
#include "printing/print_config.h"

namespace dz {

namespace {

const QString kUserCanChange = QStringLiteral("UserCanChange");

} // namespace

bool UsersMayChangePrintParameters(const Settings &settings) {
  return settings.ReadProgramBool(TPrintPrzelCfg::kBaseSection, kUserCanChange, false);
}

void SetUsersMayChangePrintParameters(Settings &settings, bool allowed) {
  settings.WriteProgramBool(TPrintPrzelCfg::kBaseSection, kUserCanChange, allowed);
}

void EraseCommonPrintParameters(Settings &settings) {
  for (const char *section : {"Veririv", "Przelew_ZUS", "Przelew_PIT"})
    settings.EraseProgramSection(QString::fromLatin1(section));
}

void ForEachUser(ZTable &users, int currentUserNo, const std::function<void(int userNo)> &each) {
  const bool wasOpen = users.isOpen();
  if (!wasOpen)
    users.EnsureOpen();
  // The table is left as it was found, also when a user's file cannot be changed.
  struct Restore {
    ZTable &users;
    bool wasOpen;
    int currentUserNo;
    // Runs during unwinding too, when an exception leaving a destructor would end the program;
    // hence the catch.
    ~Restore() {
      try {
        if (!wasOpen)
          users.close();
        else if (users.isOpen())
          users.locate(QStringLiteral("@I"), currentUserNo);
      } catch (...) {
      }
    }
  } restore{users, wasOpen, currentUserNo};
  // The walk goes on from the table's cursor, so `each` must not move or close this table. An
  // exception from it ends the walk, skips the remaining users and reaches the caller.
  for (users.first(); !users.eof(); users.next())
    each(users.fieldByName(QStringLiteral("@I")).asInteger());
}

} // namespace dz
