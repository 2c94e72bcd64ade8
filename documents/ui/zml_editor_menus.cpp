/*
 * Fills the drop-down menus from which pieces of the template language are picked. Every fill
 * starts by throwing away the action's previous menu, so calling it again replaces the list rather
 * than extending it. Data tags and loops follow one shared order of kinds, cut down to the kinds
 * the given object has. The caller's click handler receives the clicked action, whose text tells
 * what to insert.
 */
#include "documents/zml_editing.h"
#include "documents/zml_registry.h"

#include <QAction>
#include <QMenu>

namespace dz {

namespace {

// `item` must not be null here, although ClearMenu accepts that. QAction does not own its menu, so
// the item's parent widget does; with any other parent the menu has none and only ClearMenu frees
// it.
QMenu *FreshMenu(QAction *item) {
  TZMLObjF::ClearMenu(item);
  auto *menu = new QMenu(qobject_cast<QWidget *>(item->parent()));
  item->setMenu(menu);
  return menu;
}

// The action is also the connection's context, so the copied handler goes away with the menu.
QAction *AddItem(QMenu *menu, const QString &caption, const std::function<void(QAction *)> &onClick) {
  QAction *action = menu->addAction(caption);
  if (onClick)
    QObject::connect(action, &QAction::triggered, action, [action, onClick] { onClick(action); });
  return action;
}

QString KindName(int kind) {
  return QString::fromUtf8(TemplateDataKinds(kind).Name);
}

bool HasKind(TZML &object, int kind) {
  return kind >= 0 && kind < kTemplateDataKindCount && object.DataKinds().test(size_t(kind));
}

} // namespace

void TZML::FillTagMenu(QAction *item, const std::function<void(QAction *)> &onClick) const {
  QMenu *menu = FreshMenu(item);
  for (const TTag &tag : tags_)
    AddItem(menu, tag.Description.isEmpty() ? tag.Name : tag.Name + QStringLiteral(" - ") + tag.Description,
            onClick);
}

void TZML::ClearTagMenu(QAction *item) {
  TZMLObjF::ClearMenu(item);
}

void TZMLObjF::ClearMenu(QAction *item) {
  if (item == nullptr)
    return;
  if (QMenu *menu = item->menu()) {
    item->setMenu(static_cast<QMenu *>(nullptr));
    delete menu; // its sub-menus are its children
  }
}

void TZMLObjF::FillDataTagMenu(QAction *item, TZML &object, const ClickHandler &onClick) {
  QMenu *menu = FreshMenu(item);
  for (const int kind : TemplateKindMenuOrder()) {
    if (kind < 0) {
      menu->addSeparator();
      continue;
    }
    if (!HasKind(object, kind))
      continue;
    const QString prefix = QString::fromLatin1(TemplateDataKinds(kind).Prefix);
    QMenu *sub = menu->addMenu(QStringLiteral("(&") + prefix + QStringLiteral(") ") + KindName(kind));
    sub->menuAction()->setIcon(KindPicture(kind));
    // With prefix `AB` the part is `#AB_`; the match is case-sensitive and may lie anywhere in the
    // tag's name.
    const QString part = QLatin1Char('#') + prefix + QLatin1Char('_');
    for (const TTag &tag : commonTags_)
      if (tag.Name.contains(part))
        AddItem(sub, tag.Name, onClick);
  }
  menu->addSeparator();
  QAction *own = menu->addAction(QStringLiteral("&Inne"));
  object.FillTagMenu(own, onClick);
}

void TZMLObjF::FillControlTagMenu(QAction *item, const ClickHandler &onClick) {
  QMenu *menu = FreshMenu(item);
  for (const TTag &tag : controlTags_)
    AddItem(menu, tag.Name + QStringLiteral(" - ") + tag.Description, onClick);
}

// The order's negative separator entries fail HasKind, so this menu is one unbroken list.
void TZMLObjF::FillLoopMenu(QAction *item, TZML &object, const ClickHandler &onClick) {
  QMenu *menu = FreshMenu(item);
  for (const int kind : TemplateKindMenuOrder())
    if (HasKind(object, kind))
      AddItem(menu, KindName(kind), onClick)->setIcon(KindPicture(kind));
}

} // namespace dz
