// The record pages' controls made by one set of rules: the page's plain font, the standard
// control height, a caption as wide and high as its text with its control as buddy (so its Alt key
// moves the focus there), and each data control registered with the field it shows, so that the
// page binds all of them to its table in one call. A change to fonts, scaling or buddies is made
// here once. Positions are in pixels of the container, widths and heights in design units scaled
// to the screen.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QLabel;
class QTabWidget;
class QWidget;

namespace dz {

class Dataset;
class ZDBCheckBox;
class ZDBComboBox;
class ZDBDate;
class ZDBEdit;
class ZDBLookupComboBox;
class ZDBMemo;

// The record page's data controls, each with the field of the table it shows.
class FieldBindings {
public:
  void Add(QWidget *control, const QString &field) { items_.emplace_back(control, field); }
  // Every registered control shows its field of the dataset's current record.
  void Bind(Dataset *dataset) const;
  const std::vector<std::pair<QWidget *, QString>> &Items() const { return items_; }

private:
  std::vector<std::pair<QWidget *, QString>> items_;
};

class RecordPageBuilder {
public:
  // The page's font without the group box's bold; without bindings the controls are bound by hand.
  RecordPageBuilder(QWidget *on, const QFont &font, FieldBindings *bindings = nullptr);
  // The same rules for another container (a tab of the page).
  RecordPageBuilder On(QWidget *other) const { return RecordPageBuilder(other, font_, bindings_); }
  QWidget *Container() const { return on_; }
  const QFont &Font() const { return font_; }
  // The height of one control.
  int Height() const;

  // A caption beside the control whose top is at y (or above one, when y is the caption's own row).
  QLabel *Label(const QString &text, int x, int y, QWidget *buddy = nullptr) const;
  // The data controls; an empty field leaves the binding to the window.
  ZDBEdit *Edit(const QString &name, int x, int y, int width, const QString &field = {}) const;
  ZDBDate *Date(const QString &name, int x, int y, const QString &field = {}) const;
  ZDBComboBox *Combo(const QString &name, int x, int y, int width, const QStringList &items,
                     const QString &field = {}) const;
  ZDBCheckBox *Check(const QString &caption, const QString &name, int x, int y,
                     const QString &field = {}) const;
  ZDBMemo *Memo(const QString &name, int x, int y, int width, int height, const QString &field = {}) const;
  ZDBLookupComboBox *Lookup(const QString &name, int x, int y, int width) const;
  // A tab page of the tab widget.
  QWidget *Tab(QTabWidget *tabs, const QString &name, const QString &caption) const;

private:
  template <class W> W *Place(W *w, const QString &name, const QString &field) const;
  QWidget *on_;
  QFont font_;
  FieldBindings *bindings_;
};

} // namespace dz
