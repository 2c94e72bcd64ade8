/*
 * Runs the payroll import from a modal dialog and keeps the user's choices in the settings.
 * Showing the dialog loads them through FormShow, and done() stores them through FormClose. The
 * import runs in the interface thread: its progress callback handles pending events, which lets
 * the break button set BreakRequested, and the callback then returns false. Meanwhile running_
 * blocks a second start and the closing of the dialog.
 */
#include "imports/ui/payroll_import_dialog.h"

#include "data/przdm.h"
#include "foundation/exception_handler.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/help_key.h"
#include "imports/payroll_import.h"
#include "lists/list_hooks.h"
#include "platform/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace dz {

namespace {

const QString kSection = QStringLiteral("Veririv");
const QString kFileKey = QStringLiteral("ImportFromVyq");
const QString kWithoutZlecKey = QStringLiteral("ImportFromVyqWithoutZlec");
const QString kHighlightKey = QStringLiteral("ImportFromVyqHighlight");

QPushButton *Button(QWidget *parent, const char *name, const QString &caption) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  // Push buttons in a dialog are auto-default otherwise, and Enter in the file field would press
  // one of them.
  b->setAutoDefault(false);
  return b;
}

} // namespace

TImpVyqF::TImpVyqF(T_PrzDM &przdm, Settings &settings, QWidget *parent)
    : QDialog(parent), przdm_(przdm), settings_(settings) {
  setObjectName(QStringLiteral("ImpVyqF"));
  setWindowTitle(QStringLiteral("Import z programu glimorPłace"));
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  FileLabel = new QLabel(QStringLiteral("Plik z danymi:"), this);
  FileEdit = new QLineEdit(this);
  FileEdit->setObjectName(QStringLiteral("FileEdit"));
  FileEdit->setMinimumWidth(320);
  FileLabel->setBuddy(FileEdit);
  FileBtn = new QToolButton(this);
  FileBtn->setObjectName(QStringLiteral("FileBtn"));
  FileBtn->setText(QStringLiteral("..."));
  FileBtn->setToolTip(QStringLiteral("Wybierz plik"));
  connect(FileBtn, &QToolButton::clicked, this, [this] { FileBtnClick(); });
  WithoutZlecCheck = new QCheckBox(QStringLiteral("Domyślne dane i nr rachunku zleceniodawcy"), this);
  WithoutZlecCheck->setObjectName(QStringLiteral("WithoutZlecCheck"));
  HighlightCheck = new QCheckBox(QStringLiteral("Podświetl zaimportowane pozycje"), this);
  HighlightCheck->setObjectName(QStringLiteral("HighlightCheck"));
  ProgressLabel = new QLabel(QStringLiteral("Import:"), this);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);

  StartBtn = Button(this, "StartBtn", QStringLiteral("&Start"));
  BreakBtn = Button(this, "BreakBtn", QStringLiteral("&Przerwij"));
  CloseBtn = Button(this, "CloseBtn", QStringLiteral("&Zakończ"));
  MarkCancelButton(CloseBtn);
  connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  connect(BreakBtn, &QPushButton::clicked, this, [this] { BreakBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto *grid = new QGridLayout;
  grid->addWidget(FileLabel, 0, 0);
  grid->addWidget(FileEdit, 0, 1);
  grid->addWidget(FileBtn, 0, 2);
  grid->addWidget(WithoutZlecCheck, 1, 1, 1, 2);
  grid->addWidget(HighlightCheck, 2, 1, 1, 2);
  grid->addWidget(ProgressLabel, 3, 0);
  grid->addWidget(ProgressBar, 3, 1, 1, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(StartBtn);
  buttons->addWidget(BreakBtn);
  buttons->addWidget(CloseBtn);
  auto *main = new QVBoxLayout(this);
  main->addLayout(grid);
  main->addLayout(buttons);
  // Room for the progress row whether it shows or not.
  setFixedSize(sizeHint());
}

void TImpVyqF::FormShow() {
  BreakRequested = false;
  ShowRunning(false);
  // FormClose stores the field as shown, quotes included, so they come off before a new pair is
  // added; otherwise each opening would add another. An empty name stays without quotes.
  const QString file = StripOuterQuotes(settings_.ReadUserString(kSection, kFileKey, 1, QString()));
  FileEdit->setText(file.isEmpty() ? QString() : QLatin1Char('"') + file + QLatin1Char('"'));
  WithoutZlecCheck->setChecked(settings_.ReadUserBool(kSection, kWithoutZlecKey, 1, true));
  HighlightCheck->setChecked(settings_.ReadUserBool(kSection, kHighlightKey, 1, true));
  StartBtn->setFocus();
}

void TImpVyqF::FormClose() {
  settings_.WriteUserString(kSection, kFileKey, 1, FileEdit->text());
  settings_.WriteUserBool(kSection, kWithoutZlecKey, 1, WithoutZlecCheck->isChecked());
  settings_.WriteUserBool(kSection, kHighlightKey, 1, HighlightCheck->isChecked());
}

// The field holds a quoted name, so both the import and the file picker take it from here and not
// from the field.
QString TImpVyqF::FileName() const {
  return StripOuterQuotes(FileEdit->text().trimmed());
}

void TImpVyqF::FileBtnClick() {
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz plik"), FileName(),
                                                    QStringLiteral("Wszystkie pliki (*)"));
  if (!file.isEmpty())
    FileEdit->setText(QLatin1Char('"') + file + QLatin1Char('"'));
}

// The one place that changes running_, keeping it in step with the buttons and the progress row.
// The bar returns to 0 at the start and at the end.
void TImpVyqF::ShowRunning(bool running) {
  running_ = running;
  StartBtn->setEnabled(!running);
  BreakBtn->setEnabled(running);
  ProgressLabel->setVisible(running);
  ProgressBar->setVisible(running);
  ProgressBar->setValue(0);
}

void TImpVyqF::StartBtnClick() {
  // Events are handled during an import, so this method could be entered again; a nested import
  // must not start.
  if (running_)
    return;
  BreakRequested = false;
  bool done = false;
  {
    // Limited to this block, so the wait cursor is gone before the success message waits for the
    // user.
    HourglassCursor hourglass;
    ShowRunning(true);
    // Read once before the import, so clicking the boxes during the run does not change it
    // halfway.
    const PayrollImportOptions options{WithoutZlecCheck->isChecked(), HighlightCheck->isChecked()};
    try {
      ImportPayrollFile(przdm_, FileName(), options, [this](int lines, int total) {
        // One pending event, so that "&Przerwij" can be pressed.
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (BreakRequested)
          return false;
        // A total of 0 would mean dividing by zero. Otherwise 37 lines of 120 give 30.83, shown as
        // 31.
        if (total > 0)
          ProgressBar->setValue(int(std::lround(lines * 100.0 / total)));
        return true;
      });
      done = true;
    } catch (...) {
      // The run is ended before the error is reported, so the dialog is usable again. It stays
      // open afterwards, since `done` is still false.
      ShowRunning(false);
      ReportException(this);
    }
    // Must come before accept(): while running_ is set, done() returns at once and the dialog
    // would not close.
    ShowRunning(false);
  }
  if (!done)
    return;
  InfoMsg(QStringLiteral("OK. Import zakończony pomyślnie"), QStringLiteral("Import"));
  accept();
}

// Both accept() and reject() lead here, so the choices are stored also when the user leaves
// without importing.
void TImpVyqF::done(int result) {
  // Not while an import runs: "&Przerwij" ends it first.
  if (running_)
    return;
  FormClose();
  QDialog::done(result);
}

void TImpVyqF::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window; reloading then would overwrite what the user has entered.
  if (!event->spontaneous())
    FormShow();
}

void TImpVyqF::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, ListHelp(kHelpContext)))
    return;
  // Goes through reject() to done(), so Escape has no effect during an import.
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void RunPayrollImportDialog(T_PrzDM &przdm, Settings &settings, QWidget *parent) {
  TImpVyqF dialog(przdm, settings, parent);
  dialog.exec();
}

} // namespace dz
