// The record navigator bar: up to fourteen flat buttons bound to a dataset that move through,
// insert, delete, edit, post, cancel and refresh records, jump by a number of records and keep one
// mark. The owner may veto or take over each action before it runs (BeforeAction). The buttons'
// enabled states follow the dataset (navigator_rules.h).
#pragma once

#include "foundation/navigator_rules.h"

#include <QIcon>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace dz {

class TDBXNavigator;

class TNavButton : public QToolButton {
  Q_OBJECT
public:
  TNavButton(TDBXNavigator *navigator, TNavigateBtnX index);
  TNavigateBtnX index() const { return index_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  TDBXNavigator *navigator_;
  TNavigateBtnX index_;
};

class TDBXNavigator : public QWidget, public DatasetObserver {
  Q_OBJECT
public:
  explicit TDBXNavigator(QWidget *owner);
  ~TDBXNavigator() override;

  // The dataset must outlive the bar, or be unbound first.
  void setDataSource(Dataset *dataset);
  Dataset *dataSource() const { return dataset_; }

  NavButtonSet visibleButtons() const { return visible_; }
  void SetVisibleButtons(NavButtonSet set);
  NavButtonSet enabledButtons() const;
  // Enables exactly these buttons until the next change of the dataset's state.
  void SetEnabledButtons(NavButtonSet set);

  int Jump() const { return jump_; }
  void setJump(int n);
  bool Flat() const { return flat_; }
  void setFlat(bool flat);
  // Custom hints by button index; an empty line keeps the button's default hint.
  QStringList Hints() const { return hints_; }
  void setHints(const QStringList &hints);
  // The pictures of the buttons, and each button's index into them (-1: none).
  void setImages(const QList<QIcon> &images);
  int imageIndex(TNavigateBtnX b) const { return imageIndex_[b]; }
  void setImageIndex(TNavigateBtnX b, int index);
  // Aligned to its parent: the bar keeps its width and spreads the pixels left over.
  bool aligned() const { return aligned_; }
  void setAligned(bool a);

  bool ConfirmDelete = true;
  std::function<void(TDBXNavigator *sender, TNavigateBtnX button, bool &stopAction, bool &holdButton)>
      BeforeAction;
  std::function<void(TDBXNavigator *sender, TNavigateBtnX button)> OnClick;

  // Keeps the button pressed down; ReleaseButtons raises every pressed button.
  void HoldButton(TNavigateBtnX b);
  void ReleaseButtons();
  // A click of a button by its number, as the mouse or Space gives it.
  void BtnClick(TNavigateBtnX b);

  TNavButton *button(TNavigateBtnX b) const { return buttons_[b]; }
  int focusedButton() const { return focused_; }
  bool hasBookmark() const { return !bookmark_.isEmpty(); }

  void datasetEvent(Dataset &ds, DatasetEvent event, Field *field) override;

protected:
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void changeEvent(QEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void updateStates();
  void applyHints();
  void layoutButtons();
  void applyImage(TNavigateBtnX b);

  Dataset *dataset_ = nullptr;
  TNavButton *buttons_[kNavButtonCount] = {};
  NavButtonSet visible_ = kAllNavButtons;
  int jump_ = 50;
  bool flat_ = true;
  bool aligned_ = false;
  bool laying_ = false;
  QStringList hints_;
  QList<QIcon> images_;
  int imageIndex_[kNavButtonCount];
  int focused_ = 0;
  QByteArray bookmark_;
};

} // namespace dz
