// The main window's "Zestawienia SQL": the SQL reports window with the user's rights, the preview
// of its list printout and the user's settings for its exports.
#pragma once

namespace dz {

// Sets the main window's factory of the window; called before the main window is made.
void InstallZestSqlWindow();

} // namespace dz
