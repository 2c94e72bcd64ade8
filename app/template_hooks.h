// The document templates of the program: the registry the main window loads and frees, printing a
// template document into the preview (own documents from the main menu and the list windows, the
// contractor card), the template variants of their menu items, and the template manager of the
// main window.
#pragma once

namespace dz {

class TDM;
class TKDM;
class TPrzDM;

void InstallTemplateHooks(TDM &dm, TKDM &kdm, TPrzDM &przdm);
// Frees the registry too.
void RemoveTemplateHooks();

// Renders the document through the registry and shows it in the preview; nothing when the
// templates are not loaded or no template object has the number.
void PrintTemplateDocument(int number);

} // namespace dz
