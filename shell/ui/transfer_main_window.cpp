#include "shell/ui/transfer_main_window.h"

#include "data/seed_set.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "platform/error.h"

#include <QDir>

namespace dz {

TPMainF *PMainF = nullptr;

TPMainF::TPMainF(QWidget *parent) : TMainF(parent) {
  setObjectName(QStringLiteral("PMainF"));
  Vars().ClosingDate = QDate();
}

void TPMainF::SetCurrentUser(int userNo) {
  TMainF::SetCurrentUser(userNo);
  ProgramVars &v = Vars();
  // Without a stored date (or with one that is no date) the closing date stays as it is.
  const QString stored =
      settings().ReadUserString(QStringLiteral("Daty"), QStringLiteral("mainCloseDate"), 1, {});
  if (!stored.isEmpty()) {
    try {
      v.ClosingDate = StrToDateDMY(stored);
    } catch (const Error &) {
    }
  }
  const UserGroupInfo group = Data().GroupOf(v.UserNo);
  const QDate today = QDate::currentDate();
  // The lag only ever moves the closing date forward: a period once closed stays closed.
  if (!group.mayClose && v.CloseDateLag > 0 && (v.ClosingDate.isNull() || today > v.ClosingDate)) {
    const QDate lagged = today.addDays(-v.CloseDateLag);
    if (v.ClosingDate.isNull() || lagged > v.ClosingDate)
      v.ClosingDate = lagged;
  }
}

void TPMainF::BeforeSessionOpen() {
  const QString seed = SeedDirectory();
  const QString bin = ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN"));
  if (!seed.isEmpty() && QFileInfo(bin).isDir())
    InstallDefaultProgramIni(seed, bin);
}

} // namespace dz
