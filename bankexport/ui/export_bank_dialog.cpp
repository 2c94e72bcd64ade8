/*
 * Lets the user set the target file and options of a bank export, then runs it. BuildControls
 * makes a control for each entry of ExportOptionSpecs and keeps it by name; FormShow shows and
 * fills those of the chosen system. Prepare must succeed before the dialog is shown, as it sets
 * the system index and the dataset that the handlers work on. StartBtnClick gathers the controls
 * into a request and runs the export inside the click handler, while its step hook keeps events
 * flowing and reports a break. Closing goes through done, which saves the file name and the
 * options.
 */
#include "bankexport/ui/export_bank_dialog.h"

#include "bankexport/export_record.h"
#include "bankexport/export_run.h"
#include "data/bank_systems.h"
#include "data/przdm.h"
#include "data/tdm.h"
#include "foundation/cond_messages.h"
#include "foundation/replace_question.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/help_key.h"
#include "lists/list_hooks.h"
#include "platform/error.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {
namespace {

const QColor kReadOnlyGrey(0xDF, 0xDF, 0xDF);

bool InGroup(const QString &name, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (name == QLatin1String(n))
      return true;
  return false;
}

} // namespace

// Only builds the controls; there is no dataset until Prepare. The settings and the shell are kept
// as references and must outlive the dialog.
TExportBankF::TExportBankF(Settings &settings, TDMShell &shell, QWidget *parent)
    : QDialog(parent), settings_(settings), shell_(shell) {
  setObjectName(QStringLiteral("ExportBankF"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  BuildControls();
}

void TExportBankF::BuildControls() {
  auto *main = new QVBoxLayout(this);
  main->addWidget(new QLabel(QStringLiteral("Plik docelowy"), this));
  auto *fileRow = new QHBoxLayout;
  edtFileName = new QLineEdit(this);
  edtFileName->setObjectName(QStringLiteral("edtFileName"));
  edtFileName->setMinimumWidth(360);
  auto *browse = new QToolButton(this);
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, &TExportBankF::ChooseFile);
  fileRow->addWidget(edtFileName);
  fileRow->addWidget(browse);
  main->addLayout(fileRow);

  // Both boxes are made before the loop, which puts rows into them, but join the main layout after
  // it, so they stand below the other options.
  grpDates = new QGroupBox(QStringLiteral("Daty"), this);
  auto *datesLayout = new QHBoxLayout(grpDates);
  grpOperations = new QGroupBox(QStringLiteral("Kod typu operacji"), this);
  auto *opsLayout = new QHBoxLayout(grpOperations);

  // control holds an option's value, container is what FormShow shows or hides. For a check box
  // and a radio group they are the same widget; a combo box or an edit shares a row with its
  // label, so both vanish together.
  for (const ExportOptionSpec &spec : ExportOptionSpecs()) {
    QWidget *control = nullptr;
    QWidget *container = nullptr;
    switch (spec.control) {
    case OptionControl::CheckBox: {
      auto *box = new QCheckBox(spec.caption, this);
      control = container = box;
      main->addWidget(box);
      break;
    }
    case OptionControl::RadioGroup: {
      auto *group = new QGroupBox(spec.caption, this);
      auto *layout = new QVBoxLayout(group);
      auto *buttons = new QButtonGroup(group);
      for (int i = 0; i < spec.items.size(); ++i) {
        auto *radio = new QRadioButton(spec.items[i], group);
        // The button's id is the item's index, so checkedId gives back the number that
        // SetOptionValue takes.
        buttons->addButton(radio, i);
        layout->addWidget(radio);
      }
      radios_.insert(spec.name, buttons);
      control = container = group;
      main->addWidget(group);
      break;
    }
    case OptionControl::ComboBox:
    case OptionControl::LineEdit: {
      auto *row = new QWidget(this);
      auto *layout = new QHBoxLayout(row);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(new QLabel(spec.caption, row));
      if (spec.control == OptionControl::ComboBox) {
        auto *combo = new QComboBox(row);
        combo->addItems(spec.items);
        control = combo;
      } else {
        auto *edit = new QLineEdit(row);
        if (spec.maxLength > 0)
          edit->setMaxLength(spec.maxLength);
        control = edit;
      }
      layout->addWidget(control);
      container = row;
      if (InGroup(spec.name, {"DateFormat", "DateSeparator"}))
        datesLayout->addWidget(row);
      else if (InGroup(spec.name, {"OperationOrdinary", "OperationTax", "OperationZus"}))
        opsLayout->addWidget(row);
      else
        main->addWidget(row);
      break;
    }
    }
    control->setObjectName(spec.name);
    if (!spec.hint.isEmpty())
      control->setToolTip(spec.hint);
    controls_.insert(spec.name, control);
    containers_.insert(spec.name, container);
  }
  main->addWidget(grpDates);
  main->addWidget(grpOperations);

  auto *progressRow = new QHBoxLayout;
  lblExport = new QLabel(QStringLiteral("Export:"), this);
  bar = new QProgressBar(this);
  bar->setRange(0, 100);
  progressRow->addWidget(lblExport);
  progressRow->addWidget(bar);
  main->addLayout(progressRow);

  auto *buttons = new QHBoxLayout;
  btnStart = new QPushButton(QStringLiteral("&Start"), this);
  btnBreak = new QPushButton(QStringLiteral("&Przerwij"), this);
  btnClose = new QPushButton(QStringLiteral("&Zakończ"), this);
  btnStart->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(btnStart);
  buttons->addWidget(btnBreak);
  buttons->addWidget(btnClose);
  main->addLayout(buttons);
  // Ties the dialog's size to its layout, so it shrinks or grows as FormShow changes which options
  // are visible.
  main->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnStart, &QPushButton::clicked, this, &TExportBankF::StartBtnClick);
  connect(btnBreak, &QPushButton::clicked, this, &TExportBankF::BreakBtnClick);
  // reject is virtual, so this reaches the override and the button does nothing during a run.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // The lookups from here on use their pointers directly: OnlyFirstPart and TransferDate must be
  // check boxes in ExportOptionSpecs, KB24Format and CitiSystem combo boxes.
  auto *onlyFirst = qobject_cast<QCheckBox *>(controls_.value(QStringLiteral("OnlyFirstPart")));
  connect(onlyFirst, &QCheckBox::clicked, this, &TExportBankF::OnlyFirstPartClick);
  onlyFirst->installEventFilter(this); // leaving the box applies the rule too
  auto *date = qobject_cast<QCheckBox *>(controls_.value(QStringLiteral("TransferDate")));
  connect(date, &QCheckBox::clicked, this, &TExportBankF::chkDataPrzelewuClick);
  // activated comes from the user's choice and not from setCurrentIndex, so loading the options
  // does not rewrite the saved file name.
  for (const char *name : {"KB24Format", "CitiSystem"}) {
    auto *combo = qobject_cast<QComboBox *>(controls_.value(QString::fromLatin1(name)));
    connect(combo, &QComboBox::activated, this, &TExportBankF::cmbKB24FChange);
  }
}

bool TExportBankF::Prepare(int index, Dataset &dataset) {
  // When no hook is set the export is allowed; when one is set it must grant NA_EI. A refusal
  // leaves the earlier system and dataset as they were.
  const auto &right = ListHooks().groupRight;
  if (right && !right(QStringLiteral("NA_EI"))) {
    ErrorMsg(kExportNoRightText, false);
    return false;
  }
  // These must be set before FormShow, which loads by index_; clearing saved_ lets FormClose write
  // once more for this opening.
  index_ = index;
  dataset_ = &dataset;
  saved_ = false;
  FormShow();
  return true;
}

void TExportBankF::Execute(int index, Dataset &dataset) {
  if (!Prepare(index, dataset))
    return;
  exec();
}

void TExportBankF::FormShow() {
  breakFlag_ = false;
  btnBreak->setEnabled(false);
  btnStart->setFocus();
  bar->hide();
  lblExport->hide();
  const QStringList &names = BankSystemNames();
  const QString name = index_ >= 0 && index_ < names.size() ? names[index_] : QString();
  setWindowTitle(QStringLiteral("Eksport danych do systemu \"") + name + QLatin1Char('"'));

  // Everything is hidden first, since the dialog may last have served another system.
  for (QWidget *w : containers_)
    w->hide();
  grpDates->hide();
  grpOperations->hide();
  // Checked before loading: a system that lists CommonFile gets its stored value below, while for
  // the others the hidden box stays checked and CurrentOptions reads it so.
  qobject_cast<QCheckBox *>(controls_.value(QStringLiteral("CommonFile")))->setChecked(true);

  edtFileName->setText(LoadTargetName(settings_, index_, Vars().MainDir));
  const ExportOptions options = LoadExportOptions(settings_, index_);
  for (const ExportOptionSpec &spec : ExportOptionSpecs()) {
    if (std::find(spec.systems.begin(), spec.systems.end(), index_) == spec.systems.end())
      continue;
    containers_.value(spec.name)->show();
    SetOptionValue(spec.name, spec.type == OptionType::Bool    ? QVariant(options.Bool(spec.name))
                              : spec.type == OptionType::Index ? QVariant(options.Index(spec.name))
                                                               : QVariant(options.Text(spec.name)));
  }
  if (index_ == SysBankSpoldzielczy || index_ == SysGoniec)
    grpDates->show();
  if (index_ == SysMinibank24)
    grpOperations->show();
  // setChecked does not emit clicked, so the read-only state has to be set here after loading.
  if (index_ == SysBankSpoldzielczy)
    chkDataPrzelewuClick();
}

// Acts by the control's class. A radio group's control is a plain group box, which fails the three
// casts and so falls through to radios_. An unknown name or an index without a button changes
// nothing.
void TExportBankF::SetOptionValue(const QString &name, const QVariant &value) {
  QWidget *w = controls_.value(name);
  if (auto *box = qobject_cast<QCheckBox *>(w))
    box->setChecked(value.toBool());
  else if (auto *combo = qobject_cast<QComboBox *>(w))
    combo->setCurrentIndex(value.toInt());
  else if (auto *edit = qobject_cast<QLineEdit *>(w))
    edit->setText(value.toString());
  else if (QButtonGroup *group = radios_.value(name))
    if (QAbstractButton *b = group->button(value.toInt()))
      b->setChecked(true);
}

// Gives a bool for a check box, an index for a combo box or radio group and text for an edit; a
// group with no button checked gives -1 and an unknown name an invalid QVariant.
QVariant TExportBankF::OptionValue(const QString &name) const {
  QWidget *w = controls_.value(name);
  if (auto *box = qobject_cast<QCheckBox *>(w))
    return box->isChecked();
  if (auto *combo = qobject_cast<QComboBox *>(w))
    return combo->currentIndex();
  if (auto *edit = qobject_cast<QLineEdit *>(w))
    return edit->text();
  if (QButtonGroup *group = radios_.value(name))
    return group->checkedId();
  return {};
}

// Reads the controls of all specs, hidden ones included, not just those of the current system.
ExportOptions TExportBankF::CurrentOptions() const {
  ExportOptions options;
  for (const ExportOptionSpec &spec : ExportOptionSpecs())
    options.Set(spec.name, OptionValue(spec.name));
  return options;
}

// Does nothing before a successful Prepare or after the first call for an opening. saved_ is set
// before the writes, so a write that throws is not tried again.
void TExportBankF::FormClose() {
  if (saved_ || !dataset_)
    return;
  saved_ = true;
  settings_.WriteUserString(kExportSection, TargetKeyOf(index_), 1, edtFileName->text());
  SaveExportOptions(settings_, index_, CurrentOptions());
}

// accept and reject both end here, which makes it the one place that saves. An Error while saving
// is shown as a message and the dialog still closes.
void TExportBankF::done(int result) {
  try {
    FormClose();
  } catch (const Error &e) {
    ErrorMsg(e.text());
  }
  QDialog::done(result);
}

void TExportBankF::reject() {
  // A run ends by itself; Esc and the close box wait for it.
  if (!running_)
    QDialog::reject();
}

void TExportBankF::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, kHelpContext))
    return;
  QDialog::keyPressEvent(event);
}

bool TExportBankF::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusOut && watched == controls_.value(QStringLiteral("OnlyFirstPart")))
    OnlyFirstPartClick();
  return QDialog::eventFilter(watched, event);
}

// The two boxes are only disabled; their checks stay and are still read by OptionValue.
void TExportBankF::OnlyFirstPartClick() {
  const bool on = qobject_cast<QCheckBox *>(controls_.value(QStringLiteral("OnlyFirstPart")))->isChecked();
  controls_.value(QStringLiteral("PayeeRepeatBankNo"))->setEnabled(!on);
  controls_.value(QStringLiteral("PayerRepeatBankNo"))->setEnabled(!on);
}

// DateFormat and DateSeparator can be edited only while TransferDate is checked; for other systems
// the call leaves them untouched.
void TExportBankF::chkDataPrzelewuClick() {
  if (index_ != SysBankSpoldzielczy)
    return;
  const bool on = qobject_cast<QCheckBox *>(controls_.value(QStringLiteral("TransferDate")))->isChecked();
  for (const char *name : {"DateFormat", "DateSeparator"})
    SetEditReadOnly(qobject_cast<QLineEdit *>(controls_.value(QString::fromLatin1(name))), !on,
                    kReadOnlyGrey);
}

void TExportBankF::cmbKB24FChange() {
  // The KB24 list decides the extension for both lists; hidden, it stands at its first item.
  const int item = qobject_cast<QComboBox *>(controls_.value(QStringLiteral("KB24Format")))->currentIndex();
  // The quotes come off first so that the extension changes inside the path, and go back on around
  // the result.
  const QString path = StripOuterQuotes(edtFileName->text());
  edtFileName->setText(QLatin1Char('"') + WithFormatExtension(path, item) + QLatin1Char('"'));
}

void TExportBankF::ChooseFile() {
  const QString chosen = QFileDialog::getSaveFileName(
      this, QStringLiteral("Wybierz plik"), StripOuterQuotes(edtFileName->text()),
      QStringLiteral("Pliki PLI (*.pli);;Pliki TXT (*.txt);;Pliki IMP (*.imp);;Wszystkie pliki (*)"),
      nullptr, QFileDialog::DontConfirmOverwrite); // Start asks, in Polish
  if (!chosen.isEmpty())
    edtFileName->setText(QLatin1Char('"') + chosen + QLatin1Char('"'));
}

// Only raises the flag; the step hook finds it when the run next calls in. FormShow clears it,
// which is enough because a run ends by closing the dialog.
void TExportBankF::BreakBtnClick() {
  breakFlag_ = true;
}

void TExportBankF::StartBtnClick() {
  // The step hook processes events during a run, so a second start could arrive here; running_
  // turns it away.
  if (!dataset_ || running_)
    return;
  BankExportRequest request;
  request.system = index_;
  request.target = StripOuterQuotes(edtFileName->text().trimmed());
  // The file of an earlier export holds transfers already marked exported, found in no other file.
  if (!ConfirmReplaceFile(request.target)) {
    edtFileName->setFocus();
    return;
  }
  request.options = CurrentOptions();
  // True only when the dataset is the very object PrzDM->NPrzelewT, compared by address; a null
  // PrzDM gives false.
  request.transfersTable = PrzDM && dataset_ == &PrzDM->NPrzelewT;
  request.highlightBit = Vars().UserBit;
  request.firmNo = Vars().FirmNo;

  BankExportHooks hooks;
  hooks.reenableExportedBefore = [this] {
    shell_.ReenableCondMessage(kExportedBeforeMessage, CondStorageUser);
  };
  hooks.askExportedBefore = [this](const QString &text) {
    return shell_.ShowCondMessage(kExportedBeforeMessage, text, CondStorageUser, CondQuestion);
  };
  // Events are processed first, so that a click on Przerwij waiting in the queue sets breakFlag_
  // before it is tested. Returning false asks the run to stop; the bar is touched only when the
  // percentage has changed.
  hooks.step = [this](int percent) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (breakFlag_)
      return false;
    if (bar->value() != percent)
      bar->setValue(percent);
    return true;
  };
  hooks.label = [this](const QString &text) { lblExport->setText(text); };

  QString errorText;
  BankExportResult result;
  // From here until it is cleared, reject and a second start are refused. There is no return in
  // between, and both catches turn an exception into text, so the cleanup below still runs.
  running_ = true;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  btnStart->setEnabled(false);
  btnBreak->setEnabled(true);
  bar->setValue(0);
  bar->show();
  lblExport->show();
  try {
    result = RunBankExport(*dataset_, request, hooks);
  } catch (const Error &e) {
    errorText = e.text();
  } catch (const std::exception &e) {
    errorText = QString::fromLocal8Bit(e.what());
  }
  QApplication::restoreOverrideCursor();
  // The run is over before its message: nothing is left to break while it shows.
  bar->hide();
  lblExport->hide();
  btnStart->setEnabled(true);
  btnBreak->setEnabled(false);
  running_ = false;
  if (errorText.isEmpty())
    InfoMsg(BankExportSuccessText(result), kExportCaption);
  else
    InfoMsg(kExportFailedText + QStringLiteral("\r\n\r\n") + errorText, kExportCaption);
  // Ends in done, which saves the options; unlike reject, accept does not look at running_.
  accept();
}

} // namespace dz
