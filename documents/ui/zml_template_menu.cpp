#include "documents/ui/zml_template_menu.h"

#include "documents/zml_registry.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace dz {

namespace {

const char *const kClickContext = "zmlClick";

void DropItemClick(QAction *item) {
  for (QObject *child : item->children())
    if (child->objectName() == QLatin1String(kClickContext))
      delete child;
}

} // namespace

void SetItemClick(QAction *item, std::function<void()> onClick) {
  DropItemClick(item);
  if (!onClick)
    return;
  // The connection lives with a child of the item, so the next call can drop it.
  auto *context = new QObject(item);
  context->setObjectName(QLatin1String(kClickContext));
  QObject::connect(item, &QAction::triggered, context, [onClick = std::move(onClick)] { onClick(); });
}

void PrepareDocumentItem(TZMLObjF *registry, QAction *item, int number, std::function<void()> print) {
  if (registry == nullptr) {
    // Variants of a registry that was freed go with it.
    if (QMenu *menu = item->menu()) {
      item->setMenu(static_cast<QMenu *>(nullptr));
      menu->deleteLater();
    }
    SetItemClick(item, std::move(print));
    return;
  }
  registry->FillTemplateMenu(
      item, number, [print = std::move(print)](QAction *) { print(); }, number);
}

void TZMLObjF::RemoveVariantItems(QAction *owner) {
  variantItems_.erase(
      std::remove_if(variantItems_.begin(), variantItems_.end(),
                     [owner](const TpmiArrayItem &v) { return v.owner == owner || !v.owner; }),
      variantItems_.end());
  if (QMenu *menu = owner->menu()) {
    owner->setMenu(static_cast<QMenu *>(nullptr));
    menu->deleteLater();
  }
}

void TZMLObjF::FillTemplateMenu(QAction *item, int documentNumber, ClickHandler onClick, int tag) {
  RemoveVariantItems(item);
  DropItemClick(item);
  TZML *object = LastTemplate(documentNumber);
  const QList<MenuTemplate> offered = MenuTemplates(documentNumber);
  if (object == nullptr || offered.size() <= 1) {
    if (object != nullptr)
      object->SetChosenTemplate(object->ActiveTemplateFile());
    SetItemClick(item, [item, onClick] {
      if (onClick)
        onClick(item);
    });
    return;
  }
  auto *menu = new QMenu(qobject_cast<QWidget *>(item->parent()));
  QObject::connect(item, &QObject::destroyed, menu, &QObject::deleteLater);
  const qsizetype index = TemplateIndex(object);
  for (const MenuTemplate &t : offered) {
    QAction *sub = menu->addAction(t.description);
    sub->setData(tag);
    // Through the registry of the moment: a sub-item left from a freed one finds nothing.
    QObject::connect(sub, &QAction::triggered, sub, [sub] {
      if (ZMLObjF != nullptr)
        ZMLObjF->VariantItemClick(sub);
    });
    variantItems_.push_back(TpmiArrayItem{sub, item, onClick, int(index), t.file});
  }
  // The active template comes first (MenuTemplates put it there), then the separator.
  menu->insertSeparator(menu->actions().value(1));
  item->setMenu(menu);
}

void TZMLObjF::VariantItemClick(QAction *sender) {
  for (const TpmiArrayItem &v : variantItems_) {
    if (v.item != sender)
      continue;
    if (v.templateIndex >= 0 && size_t(v.templateIndex) < templates_.size())
      templates_[size_t(v.templateIndex)]->SetChosenTemplate(v.file);
    // A copy: the handler may fill the menu again.
    const ClickHandler handler = v.handler;
    if (handler)
      handler(sender);
    return;
  }
}

} // namespace dz
