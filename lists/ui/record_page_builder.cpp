#include "lists/ui/record_page_builder.h"

#include "foundation/files.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ui/db_memo.h"
#include "foundation/ui/db_radio_group.h"
#include "foundation/ztable.h"

#include <QLabel>
#include <QTabWidget>

namespace dz {

void FieldBindings::Bind(Dataset *dataset) const {
  for (const auto &[w, field] : items_) {
    if (auto *e = qobject_cast<ZDBEdit *>(w))
      e->setDataSource(dataset, field);
    else if (auto *d = qobject_cast<ZDBDate *>(w))
      d->setDataSource(dataset, field);
    else if (auto *c = qobject_cast<ZDBComboBox *>(w))
      c->setDataSource(dataset, field);
    else if (auto *b = qobject_cast<ZDBCheckBox *>(w))
      b->setDataSource(dataset, field);
    else if (auto *m = qobject_cast<ZDBMemo *>(w))
      m->setDataSource(dataset, field);
    else if (auto *r = qobject_cast<ZDBRadioGroup *>(w))
      r->setDataSource(dataset, field);
  }
}

RecordPageBuilder::RecordPageBuilder(QWidget *on, const QFont &font, FieldBindings *bindings)
    : on_(on), font_(font), bindings_(bindings) {
  font_.setBold(false);
}

int RecordPageBuilder::Height() const {
  return ScaleToScreen(21);
}

template <class W> W *RecordPageBuilder::Place(W *w, const QString &name, const QString &field) const {
  w->setObjectName(name);
  w->setFont(font_);
  if (bindings_ != nullptr && !field.isEmpty())
    bindings_->Add(w, field);
  return w;
}

QLabel *RecordPageBuilder::Label(const QString &text, int x, int y, QWidget *buddy) const {
  auto *l = new QLabel(text, on_);
  l->setFont(font_);
  // Its text's own size: the default one runs into the row below.
  l->move(x, y + ScaleToScreen(3));
  l->adjustSize();
  if (buddy != nullptr)
    l->setBuddy(buddy);
  return l;
}

ZDBEdit *RecordPageBuilder::Edit(const QString &name, int x, int y, int width, const QString &field) const {
  auto *e = Place(new ZDBEdit(on_), name, field);
  e->setGeometry(x, y, ScaleToScreen(width), Height());
  return e;
}

ZDBDate *RecordPageBuilder::Date(const QString &name, int x, int y, const QString &field) const {
  auto *d = Place(new ZDBDate(on_), name, field);
  d->setGeometry(x, y, ScaleToScreen(100), Height());
  return d;
}

ZDBComboBox *RecordPageBuilder::Combo(const QString &name, int x, int y, int width, const QStringList &items,
                                      const QString &field) const {
  auto *c = Place(new ZDBComboBox(on_), name, field);
  if (!items.isEmpty())
    c->SetItemList(items);
  c->setGeometry(x, y, ScaleToScreen(width), Height());
  return c;
}

ZDBCheckBox *RecordPageBuilder::Check(const QString &caption, const QString &name, int x, int y,
                                      const QString &field) const {
  auto *c = Place(new ZDBCheckBox(caption, on_), name, field);
  c->move(x, y);
  c->adjustSize();
  return c;
}

ZDBMemo *RecordPageBuilder::Memo(const QString &name, int x, int y, int width, int height,
                                 const QString &field) const {
  auto *m = Place(new ZDBMemo(on_), name, field);
  m->setGeometry(x, y, ScaleToScreen(width), ScaleToScreen(height));
  return m;
}

ZDBLookupComboBox *RecordPageBuilder::Lookup(const QString &name, int x, int y, int width) const {
  auto *c = Place(new ZDBLookupComboBox(on_), name, QString());
  c->setGeometry(x, y, ScaleToScreen(width), Height());
  return c;
}

QWidget *RecordPageBuilder::Tab(QTabWidget *tabs, const QString &name, const QString &caption) const {
  auto *w = new QWidget;
  w->setObjectName(name);
  tabs->addTab(w, caption);
  return w;
}

} // namespace dz
