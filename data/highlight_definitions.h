// The name of a saved highlight definition: the definition's own name followed by " (" + the
// author's user name + ")", within the column's width.
#pragma once

#include <QString>

namespace dz {

// The name unchanged when it holds the suffix already; else the name shortened as far as needed for
// the whole suffix to fit in `width` characters, with the suffix appended.
QString HighlightDefinitionName(const QString &name, const QString &userName, int width);

} // namespace dz
