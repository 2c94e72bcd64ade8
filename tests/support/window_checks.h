// What a person sees of a window, checked offscreen: the Alt keys a window offers (each letter
// once, every menu item with one), and texts shown whole (a label, button, group title, tab or
// column title as wide as its text at the window's font, no label covered by a neighbour, a combo
// as wide as its longest item, a control not cut or covered, the window within the screen).
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTableView>
#include <QWidget>

#include <map>

namespace dz::test {

inline QString ShownText(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(u'&');
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

inline QString WhoIs(const QWidget *w, const QString &text) {
  return QStringLiteral("%1 %2 \"%3\"")
      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), ShownText(text));
}

// The Alt letter of a text ("" when it has none).
inline QString AltLetter(const QString &text) {
  const QKeySequence k = QKeySequence::mnemonic(text);
  return k.isEmpty() ? QString() : k.toString(QKeySequence::PortableText).toUpper();
}

// The Alt letters the window offers now (what is shown of it), with their owners; a letter owned
// twice is a clash. Hidden pages and panels are not counted: their keys do not work.
inline QStringList AcceleratorClashes(QWidget *window) {
  std::map<QString, QStringList> owners;
  auto note = [&](const QWidget *w, const QString &text) {
    const QString letter = AltLetter(text);
    if (!letter.isEmpty())
      owners[letter] << WhoIs(w, text);
  };
  const auto shown = [window](const QWidget *w) { return w == window || w->isVisibleTo(window); };
  for (QWidget *w : window->findChildren<QWidget *>()) {
    if (!shown(w) || w->window() != window)
      continue;
    if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
      note(l, l->text());
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
      note(b, b->text());
    else if (auto *g = qobject_cast<QGroupBox *>(w))
      note(g, g->title());
    else if (auto *t = qobject_cast<QTabBar *>(w))
      for (int i = 0; i < t->count(); ++i)
        if (t->isTabVisible(i))
          note(t, t->tabText(i));
  }
  if (auto *bar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly); bar && shown(bar))
    for (QAction *a : bar->actions())
      if (a->isVisible() && !a->isSeparator())
        owners[AltLetter(a->text())] << QStringLiteral("menu \"%1\"").arg(ShownText(a->text()));
  owners.erase(QString());
  QStringList clashes;
  for (const auto &[letter, who] : owners)
    if (who.size() > 1)
      clashes << QStringLiteral("Alt+%1: %2").arg(letter, who.join(QStringLiteral(", ")));
  return clashes;
}

// Menu items (the bar's and every menu's, through submenus) without an Alt letter or sharing one
// with another item of the same menu.
inline QStringList MenuKeyFaults(const QList<QAction *> &items, const QString &path) {
  QStringList faults;
  std::map<QString, QStringList> owners;
  for (QAction *a : items) {
    if (a->isSeparator() || !a->isVisible() || a->text().isEmpty())
      continue;
    const QString here = path + QStringLiteral(" > ") + ShownText(a->text());
    const QString letter = AltLetter(a->text());
    if (letter.isEmpty())
      faults << here + QStringLiteral(": no Alt letter");
    else
      owners[letter] << here;
    if (QMenu *sub = a->menu())
      faults << MenuKeyFaults(sub->actions(), here);
  }
  for (const auto &[letter, who] : owners)
    if (who.size() > 1)
      faults << QStringLiteral("Alt+%1 twice: %2").arg(letter, who.join(QStringLiteral(", ")));
  return faults;
}

// The width a text needs at the widget's font: its widest line.
inline int TextWidth(const QWidget *w, const QString &text) {
  int widest = 0;
  for (const QString &line : ShownText(text).split(u'\n'))
    widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

// Texts not shown whole in what is shown of the window.
inline QStringList CrampedTexts(QWidget *window) {
  QStringList faults;
  // Shown: visible and within its parent (a page may keep controls out of sight beyond its edge).
  const auto shown = [window](const QWidget *w) {
    return w->isVisibleTo(window) && w->window() == window &&
           (w->isWindow() || w->parentWidget()->rect().intersects(w->geometry()));
  };
  for (QWidget *w : window->findChildren<QWidget *>()) {
    if (!shown(w))
      continue;
    if (auto *l = qobject_cast<QLabel *>(w)) {
      if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText || !l->pixmap().isNull())
        continue;
      const int frame = 2 * l->frameWidth() + 2 * l->margin() + 2 * l->indent() * (l->indent() > 0);
      if (l->width() < TextWidth(l, l->text()) + frame)
        faults << WhoIs(l, l->text()) +
                      QStringLiteral(": %1 wide, its text %2").arg(l->width()).arg(TextWidth(l, l->text()));
      // A neighbour drawn over the text's part of the label.
      // The text's own rows, not the pixel row it may share with the control just under it.
      const QRect text =
          QRect(l->geometry().topLeft(), QSize(TextWidth(l, l->text()), l->height())).adjusted(0, 2, 0, -2);
      for (QObject *o : l->parentWidget()->children()) {
        auto *other = qobject_cast<QWidget *>(o);
        if (other == nullptr || other == l || !shown(other) || other->isWindow())
          continue;
        if (other->geometry().intersects(text) && l->parentWidget()->layout() == nullptr)
          faults << WhoIs(l, l->text()) + QStringLiteral(" covered by ") + WhoIs(other, QString());
      }
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
      int widest = 0;
      for (int i = 0; i < c->count(); ++i)
        widest = std::max(widest, c->fontMetrics().horizontalAdvance(c->itemText(i)));
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      opt.editable = c->isEditable();
      const int needs =
          c->style()
              ->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(widest, c->fontMetrics().height()), c)
              .width();
      if (c->width() < needs)
        faults << WhoIs(c, c->currentText()) +
                      QStringLiteral(": %1 wide, its items need %2").arg(c->width()).arg(needs);
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
      if (!b->text().isEmpty() && b->width() < b->sizeHint().width() && b->sizeHint().width() > 0 &&
          b->width() < TextWidth(b, b->text()))
        faults << WhoIs(b, b->text()) +
                      QStringLiteral(": %1 wide, its text %2").arg(b->width()).arg(TextWidth(b, b->text()));
    } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
      if (!g->title().isEmpty() && g->width() < TextWidth(g, g->title()) + 16)
        faults << WhoIs(g, g->title()) + QStringLiteral(": %1 wide").arg(g->width());
    } else if (auto *h = qobject_cast<QHeaderView *>(w); h && h->orientation() == Qt::Horizontal) {
      for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i) || h->model() == nullptr)
          continue;
        const QString title = h->model()->headerData(i, Qt::Horizontal).toString();
        QStyleOptionHeader opt;
        opt.initFrom(h);
        opt.text = title;
        opt.section = i;
        const int needs = h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).width();
        if (h->sectionSize(i) < needs)
          faults << QStringLiteral("column \"%1\": %2 wide, its title needs %3")
                        .arg(title)
                        .arg(h->sectionSize(i))
                        .arg(needs);
      }
    }
  }
  return faults;
}

// Why a control is not seen whole in its window ("" when it is): hidden, cut by a widget it stands
// in, or covered by a sibling drawn over it (of the control or of a widget it stands in).
inline QString NotSeenWhole(const QWidget *control) {
  const QWidget *window = control->window();
  if (!control->isVisibleTo(window))
    return QStringLiteral("hidden");
  QRect r = control->rect();
  for (const QWidget *w = control; w != window; w = w->parentWidget()) {
    const QWidget *parent = w->parentWidget();
    r.translate(w->pos());
    if (!parent->rect().contains(r))
      return QStringLiteral("cut by %1 %2")
          .arg(QString::fromLatin1(parent->metaObject()->className()), parent->objectName());
    // Children made later are drawn over the earlier ones.
    const QObjectList siblings = parent->children();
    for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(w)) + 1; i < siblings.size(); ++i) {
      auto *other = qobject_cast<QWidget *>(siblings[i]);
      if (other != nullptr && !other->isWindow() && other->isVisibleTo(window) &&
          other->geometry().intersects(r))
        return QStringLiteral("covered by %1 %2")
            .arg(QString::fromLatin1(other->metaObject()->className()), other->objectName());
    }
  }
  return QString();
}

// The window's frame outside the screen's area.
inline bool Outside(const QWidget *window, const QRect &screen) {
  return !screen.contains(window->frameGeometry());
}

} // namespace dz::test
