/*
 * Builds the settings window for transfer printouts entirely in code and routes its buttons to
 * stored print parameters. A kind button loads that kind's common parameters into the one cfg_
 * object and passes it to the print options dialog for editing. Restoring defaults and resetting
 * users act at once after a question, while the checkbox is written only when ZamknijBtnClick
 * runs. The hooks let the main window and the transfer register read changed settings again, so
 * they are called after the settings are written.
 */
#include "printing/ui/set_przel_window.h"

#include "foundation/exception_handler.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/help_key.h"
#include "lists/ui/list_images.h"
#include "platform/error.h"
#include "printing/set_przel.h"
#include "printing/ui/print_ops_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

TSetPrzelF::TSetPrzelF(Settings &settings, SetPrzelHooks hooks, QWidget *parent)
    : QDialog(parent), settings_(settings), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("SetPrzelF"));
  setWindowTitle(QStringLiteral("Konfiguracja przelewów"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

  auto *group = new QGroupBox(QStringLiteral("Parametry wydruków"), this);
  group->setObjectName(QStringLiteral("ParametryBox"));
  auto kindButton = [group](const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, group);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  ZwyklyBtn = kindButton("ZwyklyBtn", QStringLiteral("Z&wykły"));
  PodatkiBtn = kindButton("PodatkiBtn", QStringLiteral("&Podatki"));
  ZusBtn = kindButton("ZusBtn", QStringLiteral("&ZUS"));
  auto *rule = new QFrame(group);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  DefaultBtn = new QToolButton(group);
  DefaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
  DefaultBtn->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  DefaultBtn->setToolTip(QStringLiteral("Przywróć domyślne parametry"));
  UserCanChange = new QCheckBox(QStringLiteral("Użytkownicy mogą zmieniać"), group);
  UserCanChange->setObjectName(QStringLiteral("UserCanChange"));
  UserCanChange->setToolTip(QStringLiteral("Zaznacz jeśli użytkownicy mogą samodzielnie zmieniać parametry"));
  UsersBtn = new QToolButton(group);
  UsersBtn->setObjectName(QStringLiteral("UsersBtn"));
  UsersBtn->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  UsersBtn->setToolTip(QStringLiteral("Ustaw takie parametry wszystkim użytkownikom"));
  auto *kinds = new QHBoxLayout;
  for (QPushButton *b : {ZwyklyBtn, PodatkiBtn, ZusBtn})
    kinds->addWidget(b);
  auto *below = new QHBoxLayout;
  below->addWidget(DefaultBtn);
  below->addWidget(UserCanChange, 1);
  below->addWidget(UsersBtn);
  auto *groupLayout = new QVBoxLayout(group);
  groupLayout->addLayout(kinds);
  groupLayout->addWidget(rule);
  groupLayout->addLayout(below);

  ZamknijBtn = new QPushButton(QStringLiteral("&Zamknij"), this);
  ZamknijBtn->setObjectName(QStringLiteral("ZamknijBtn"));
  ZamknijBtn->setIcon(ImlLForm().value(imgClose));
  // Enter closes through ZamknijBtnClick unless another push button has the focus. Escape and the
  // title bar's close button go through QDialog instead, and then the checkbox is not stored.
  ZamknijBtn->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ZamknijBtn);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // The dialog keeps to its layout's size hint, so it fits itself again when UsersBtn is shown or
  // hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(ZwyklyBtn, &QPushButton::clicked, this, [this] { KindBtnClick(0); });
  connect(PodatkiBtn, &QPushButton::clicked, this, [this] { KindBtnClick(1); });
  connect(ZusBtn, &QPushButton::clicked, this, [this] { KindBtnClick(2); });
  connect(DefaultBtn, &QToolButton::clicked, this, &TSetPrzelF::DefaultBtnClick);
  connect(UsersBtn, &QToolButton::clicked, this, &TSetPrzelF::UsersBtnClick);
  // clicked comes only from the user, not from setChecked; code that sets the box itself must call
  // UserCanChangeClick afterwards, as showEvent and DefaultBtnClick do.
  connect(UserCanChange, &QCheckBox::clicked, this, &TSetPrzelF::UserCanChangeClick);
  connect(ZamknijBtn, &QPushButton::clicked, this, &TSetPrzelF::ZamknijBtnClick);
}

TSetPrzelF::~TSetPrzelF() = default;

void TSetPrzelF::showEvent(QShowEvent *event) {
  // Made at the first showing and kept for later ones. KindBtnClick repeats the test, so it also
  // works before the window was ever shown.
  if (!cfg_)
    cfg_ = std::make_unique<TPrintPrzelCfg>(settings_);
  TPrintOpsF::Instance(settings_);
  // Read again at each showing, so a tick left unsaved last time does not come back.
  UserCanChange->setChecked(UsersMayChangePrintParameters(settings_));
  UserCanChangeClick();
  QDialog::showEvent(event);
}

void TSetPrzelF::UserCanChangeClick() {
  UsersBtn->setVisible(UserCanChange->isChecked());
}

void TSetPrzelF::KindBtnClick(int kind) {
  try {
    if (!cfg_)
      cfg_ = std::make_unique<TPrintPrzelCfg>(settings_);
    // Loaded afresh on every click because the three kinds share cfg_: after "&ZUS" it holds kind
    // 2, and "Z&wykły" then replaces that with kind 0.
    cfg_->Load(kind, TPrintPrzelCfg::kBaseSection, false);
    TPrintOpsF::Instance(settings_)->EditConfig(kind, *cfg_);
  } catch (...) {
    ReportException(this);
  }
}

void TSetPrzelF::DefaultBtnClick() {
  if (ConfirmMsg(QStringLiteral("Na pewno przywrócić domyślne ustawienia parametrów?"), MbYesNo) != IdYes)
    return;
  try {
    // The erase comes before the hook so that the main window reads the settings as they are
    // afterwards; if the erase throws, the hook is not called.
    EraseCommonPrintParameters(settings_);
    if (hooks_.reloadProgramChoices)
      hooks_.reloadProgramChoices();
  } catch (...) {
    ReportException(this);
  }
  // Runs after a failure too: the box then shows what the settings really hold, not what the user
  // last ticked.
  UserCanChange->setChecked(UsersMayChangePrintParameters(settings_));
  UserCanChangeClick();
}

void TSetPrzelF::UsersBtnClick() {
  if (ConfirmMsg(QStringLiteral("Na pewno ustawić takie parametry wszystkim użytkownikom?"), MbYesNo) !=
      IdYes)
    return;
  // Both hooks are needed; with either one absent, the confirmed command ends here and changes
  // nothing.
  if (hooks_.users == nullptr || !hooks_.clearWindowSettings)
    return;
  try {
    // The section cleared for a user is the same kBaseSection that KindBtnClick edits.
    ForEachUser(*hooks_.users, Vars().UserNo,
                [this](int userNo) { hooks_.clearWindowSettings(TPrintPrzelCfg::kBaseSection, userNo); });
  } catch (...) {
    ReportException(this);
  }
}

void TSetPrzelF::ZamknijBtnClick() {
  try {
    // The flag is stored before the register is told to read its choices, otherwise it would read
    // the old one. If the hook throws, the flag is already written although the window stays open.
    SetUsersMayChangePrintParameters(settings_, UserCanChange->isChecked());
    if (hooks_.transferChoicesChanged)
      hooks_.transferChoicesChanged();
  } catch (...) {
    // The window stays open with the choice the user made.
    ReportException(this);
    return;
  }
  accept();
}

void TSetPrzelF::keyPressEvent(QKeyEvent *event) {
  // A key taken as a help request stops here; the rest, such as Escape and Enter, keep their usual
  // dialog meaning.
  if (HelpKey(event, this, kHelpContext))
    return;
  QDialog::keyPressEvent(event);
}

} // namespace dz
