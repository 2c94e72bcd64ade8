#include "lists/ui/properties_dialog.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "foundation/ztable.h"
#include "lists/list_hooks.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_images.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace dz {

namespace {

QPointer<TStatusDlg> &TheDialog() {
  static QPointer<TStatusDlg> dialog;
  return dialog;
}

void ClearField(Field *f) {
  if (!f)
    return;
  Dataset &ds = f->dataset();
  if (ds.state() == DatasetState::Browse)
    ds.edit();
  f->clear();
}

// Whether Enter may move the focus onto the control.
bool EnterStop(QWidget *w, QWidget *defaultBtn) {
  return w != defaultBtn && qobject_cast<QAbstractButton *>(w) == nullptr &&
         qobject_cast<QTabWidget *>(w) == nullptr;
}

} // namespace

TStatusDlg *TStatusDlg::Current() {
  return TheDialog();
}

TStatusDlg::TStatusDlg(TLForm *owner) : QDialog(owner), owner_(owner) {
  setObjectName(QStringLiteral("StatusDlg"));
  setWindowTitle(QStringLiteral("Właściwości"));
  setWindowIcon(ImlLForm().value(imgProperties));
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(ScaleToScreen(36));
  DefaultBtn = new QPushButton(QStringLiteral("Do&myślne"), BottomPanel);
  DefaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
  OKBtn = new QPushButton(QStringLiteral("OK"), BottomPanel);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  CancelBtn = new QPushButton(QStringLiteral("Powrót"), BottomPanel);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  for (QPushButton *b : {DefaultBtn, OKBtn, CancelBtn}) {
    b->setFixedSize(ScaleToScreen(75), ScaleToScreen(25));
    b->setAutoDefault(false);
  }
  OKBtn->setDefault(!(owner_ && owner_->EnterMoves));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(DefaultBtn, &QPushButton::clicked, this, &TStatusDlg::DefaultBtnClick);
  TheDialog() = this;
}

PanelFit FitAroundPanel(QWidget *panel, int bottomHeight, int okWidth, int cancelWidth) {
  PanelFit f;
  if (panel) {
    if (panel->layout()) {
      panel->layout()->activate();
      panel->resize(panel->sizeHint());
      panel->layout()->setGeometry(QRect(QPoint(0, 0), panel->sizeHint()));
    }
    for (QWidget *c : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
      if (c->isHidden())
        continue;
      f.right = std::max(f.right, c->x() + c->width());
      f.bottom = std::max(f.bottom, c->y() + c->height());
    }
  }
  const int gap = ScaleToScreen(7);
  f.panel = QRect(ScaleToScreen(5), ScaleToScreen(5), f.right + gap, f.bottom + gap);
  f.width = std::max(ScaleToScreen(291), f.right + ScaleToScreen(26));
  f.height = gap + f.panel.height() + bottomHeight;
  f.okLeft = f.width - ScaleToScreen(15) - okWidth - cancelWidth;
  f.cancelLeft = f.width - ScaleToScreen(10) - cancelWidth;
  return f;
}

int TStatusDlg::Execute() {
  QWidget *panel = owner_ ? owner_->UPanel : nullptr;
  const PanelFit fit = FitAroundPanel(panel, BottomPanel->height(), OKBtn->width(), CancelBtn->width());
  if (fit.right == 0 || fit.bottom == 0) {
    const QString name = owner_ && owner_->Table() ? owner_->Table()->OutTableName() : QString();
    InfoMsg(QStringLiteral("Okno ") + name +
            QStringLiteral(" nie posiada żadnych właściwości do ustawienia"));
    return NotShown;
  }
  Panel->setGeometry(fit.panel);
  if (panel)
    panel->resize(fit.panel.size());
  setFixedSize(fit.width, fit.height);
  BottomPanel->setGeometry(0, fit.height - BottomPanel->height(), fit.width, BottomPanel->height());
  const int top = (BottomPanel->height() - OKBtn->height()) / 2;
  DefaultBtn->move(ScaleToScreen(8), top);
  OKBtn->move(fit.okLeft, top);
  CancelBtn->move(fit.cancelLeft, top);
  for (QWidget *c : Panel->findChildren<QWidget *>())
    c->installEventFilter(this);
  if (owner_)
    move(owner_->geometry().center() - rect().center());
  // The first control of the panel that takes the focus.
  for (QWidget *c : Panel->findChildren<QWidget *>())
    if (c->isVisibleTo(Panel) && c->isEnabled() && c->focusPolicy() != Qt::NoFocus) {
      c->setFocus();
      break;
    }
  return exec();
}

void TStatusDlg::DefaultBtnClick() {
  if (ConfirmMsg(QStringLiteral("Na pewno przywrócić domyślne ustawienia parametrów?"), MbYesNo) != IdYes)
    return;
  if (owner_) {
    if (ListHooks().clearWindowSettings)
      ListHooks().clearWindowSettings(owner_->IniSection);
    owner_->LoadPeriod();
    owner_->BeforeCallStatus();
    owner_->AfterCallStatus();
    owner_->ApplyFilter(false);
  }
  reject();
}

void TStatusDlg::keyPressEvent(QKeyEvent *event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_PageDown && mods == Qt::AltModifier) {
    OKBtn->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TStatusDlg::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if (key->key() == Qt::Key_PageDown && mods == Qt::AltModifier) {
    OKBtn->click();
    return true;
  }
  if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) && mods == Qt::NoModifier) {
    // Clears the choice of a combo box; never the ordering's.
    if (auto *lookup = qobject_cast<ZDBLookupComboBox *>(watched)) {
      if (lookup->tag() != 1 && lookup->tag() != 2 && lookup->dataSource())
        ClearField(lookup->dataSource()->findField(lookup->keyFieldName()));
      return true;
    }
    if (auto *dbCombo = qobject_cast<ZDBComboBox *>(watched)) {
      ClearField(dbCombo->field());
      return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(watched); combo && !combo->isEditable()) {
      if (combo->objectName() != QLatin1String("IndexCombo"))
        combo->setCurrentIndex(-1);
      return true;
    }
  }
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && owner_ && owner_->EnterMoves) {
    auto *from = qobject_cast<QWidget *>(watched);
    QWidget *w = from ? from->nextInFocusChain() : nullptr;
    while (w && w != from) {
      if (w->isVisible() && w->isEnabled() && w->focusPolicy() & Qt::TabFocus && EnterStop(w, DefaultBtn) &&
          isAncestorOf(w))
        break;
      w = w->nextInFocusChain();
    }
    if (w && w != from)
      w->setFocus(Qt::TabFocusReason);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace dz
