// What the about box tells: the maker's details and the texts of the program file's and the
// manual's versions. Dates are the program's own "DD-MM-YYYY" whatever the system's locale says.
#pragma once

#include <QDateTime>
#include <QString>

namespace dz {

// The maker as the about box names it; the web page is the one the program uses everywhere
// (TMainF::MakerWebPage).
struct MakerDetails {
  QString name;
  QString address;
  QString phone;
  QString fax;
  QString email;
};
const MakerDetails &Maker();

// "28-04-2011".
QString AboutDateText(const QDate &date);
// "program: <file version> z dnia <date> godz.<hh:mm>" of the program file's last change; the
// version is empty for a file that is not the running program.
QString ProgramFileDateText(const QString &programFile);
// "instrukcja obsługi: z dnia <date> godz.<hh:mm>" of the manual's last change (seconds dropped),
// or "instrukcja obsługi: ?" when it cannot be dated.
QString ManualDateText(const QString &manualFile);
// The address of a new message to the maker.
QString MakerMailLink();

} // namespace dz
