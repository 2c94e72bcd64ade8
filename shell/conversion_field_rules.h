// How the conversion of data from an older version carries a row of an old table into the new one:
// the value of a field both tables have, and the default of a field the old table lacks. The
// conversion engine calls these through the main window, both tables positioned on the row.
#pragma once

namespace dz {

class Dataset;

// Carries the old field at oldPos into the new field at newPos. BANKACC.DB's old text "DOMYŚLNY"
// becomes the Boolean (true for "X"); the two stamp fields "@F6DataCzas" and "@F7DataCzas" never
// stop the conversion; any other value that cannot be stored raises its error followed by
// "\rPlik <old table>, rekord @I=<id>, pole: <field>".
void CopyUpgradeFieldValue(Dataset &newTable, Dataset &oldTable, int oldPos, int newPos);

// Sets the default of the new field at newPos that the old table lacks; true when one was set
// (the engine fills a required field itself otherwise). A right of RIGHTS.DB takes what a new
// database gives the group of the same name (the administrators' every right), none for others.
bool DefaultForNewField(Dataset &newTable, Dataset &oldTable, int newPos);

} // namespace dz
