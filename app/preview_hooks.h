// The print preview of the program: the window made in the program entry's order, and what it
// is tied to above and below it: the main window closes it and hands it the user's preview
// folder, and the contractors window prints its address labels into it.
#pragma once

#include <QObject>

namespace dz {

class TBrowseF;

// Makes BrowseF and installs its hooks; they go when it is freed.
QObject *NewBrowseF();

// The address labels of the window's table shown in the preview (the contractors window's
// "Naklejki adresowe").
void InstallAddressLabels(TBrowseF &preview);
void RemoveAddressLabels();

} // namespace dz
