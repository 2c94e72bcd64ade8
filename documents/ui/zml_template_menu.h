// A print-menu item of a template document: either it prints itself, or it holds one sub-item per
// template variant offered in menus (TZMLObjF::FillTemplateMenu, defined here with the menus).
#pragma once

#include <functional>

class QAction;

namespace dz {

class TZMLObjF;

// Makes `onClick` the item's one click handler, replacing the one a former call gave.
void SetItemClick(QAction *item, std::function<void()> onClick);
// The item of document `number` prepared for printing through `print`: by the registry's variant
// menu when the templates are loaded, else as a plain item.
void PrepareDocumentItem(TZMLObjF *registry, QAction *item, int number, std::function<void()> print);

} // namespace dz
