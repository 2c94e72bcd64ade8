// Desktop programs the system starts for the user (a calculator): found on PATH and started on
// their own, in a session of their own, without any descriptor of this process (its database and
// record-lock files), so that they neither hold our locks nor end with us.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

// Starts the first of the programs found on PATH, without arguments; its full path, or empty when
// none was found or could be started.
QString StartFirstDetachedProgram(const QStringList &programs);

} // namespace dz
