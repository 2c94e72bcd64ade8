// Rules of a contractor's names that the register's save and the converter's rows share.
#pragma once

#include <QString>
#include <utility>

namespace dz {

class T_KDM;

// "Nazwa 1" and "Nazwa 2" from the full data text joined into one line: its first 54 characters
// and the next 54, each trimmed.
std::pair<QString, QString> NamesFromDane(const QString &joined);
// Whether another row of the contractors' folder has the short name (the unique-name check's own
// query; the row being edited does not count).
bool ContractorSkrotTaken(T_KDM &kdm, const QString &skrot);

} // namespace dz
