/*
 * Finds the list and query windows by trying dynamic_cast on each top-level widget; the two
 * interfaces are not QObject classes, so qobject_cast could not find them.
 */
#include "lists/ui/list_window.h"

#include <QApplication>
#include <QWidget>

namespace dz {

QList<ListWindow *> ListWindows() {
  QList<ListWindow *> found;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *l = dynamic_cast<ListWindow *>(w))
      found << l;
  return found;
}

QList<QueryWindow *> QueryWindows() {
  QList<QueryWindow *> found;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *q = dynamic_cast<QueryWindow *>(w))
      found << q;
  return found;
}

} // namespace dz
