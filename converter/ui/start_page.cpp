// The converter's start page and switch list.
#include "converter/ui/start_page.h"

#include "converter/converter_run.h"
#include "converter/start_checks.h"
#include "converter/ui/dos_conversion_pages.h"
#include "converter/ui/migrat_pages.h"
#include "converter/ui/wizard_page.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace dz {

namespace {

// Starts the converter: it either shows the list of command-line switches and ends, or builds the
// wizard and runs the event loop from the start page. On its first showing the start page reads
// the arguments into the switches, fills the shared folders and company number, and runs the start
// checks. A failed check leaves its message in the page, and the next button then repeats it
// instead of going on. The other pages work from the same switches, so the start page has to be
// shown before them.
const QString kWarningAll = QStringLiteral(
    "Konwersja danych jest równoznaczna z bezpowrotnym skasowaniem aktualnych danych WSZYSTKICH FIRM!");
const QString kWarning =
    QStringLiteral("Konwersja danych jest równoznaczna z bezpowrotnym skasowaniem aktualnych danych!");

QLabel *RedLabel(const QString &text) {
  auto *label = new QLabel(text);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  return label;
}

// The new page takes over the warning label through its layout. The caller may keep the pointer to
// change the text later, as the Windows tab does, but must not delete it.
QWidget *TabPage(const QString &text, QLabel *warning) {
  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  auto *label = new QLabel(text);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  layout->addWidget(warning);
  return page;
}

// Subtracts the window's own centre from that of the free screen area. With a free area of 1920 by
// 1080 at 0,0 the centre is 959,539; a window of 520 by 300 has its centre at 259,149, so it moves
// to 700,390. A window without a screen stays where it is.
void CentreOnScreen(QWidget &w) {
  if (QScreen *screen = w.screen())
    w.move(screen->availableGeometry().center() - w.rect().center());
}

} // namespace

// True means the page may close. With the question on, only "Yes" closes it; "No" and "Cancel"
// both keep it open.
bool ConverterPageCloseQuery(bool ask) {
  if (!ask)
    return true;
  return ConfirmMsg(QStringLiteral("Zakończyć MIGRATER przed zakończeniem konwersji danych?"),
                    MbYesNoCancel) == IdYes;
}

TSwitchesF::TSwitchesF(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Migrater"));
  const QStringList intro{
      QStringLiteral(
          "Program MIGRATER służy do przenoszenia danych z programów GLIMOR pracujących w środowisku "
          "DOS lub z innych wersji programów pracujących w środowisku WINDOWS."),
      QString(),
      QStringLiteral("Nie należy uruchamiać programu samodzielnie."),
      QStringLiteral(
          "Program powinien zostać wywołany przez program, który będzie pracował na przeniesionych danych."),
      QString(),
      QStringLiteral("Program MIGRAT musi być wywołany z odpowiednimi przełącznikami:")};
  const QStringList switches{
      QStringLiteral("/M - katalog bazy danych"),
      QStringLiteral("/D - podkatalog bazy danych z danymi wybranej firmy"),
      QStringLiteral("/V - wersja programu wywołującego migrater"),
      QStringLiteral("/P - nazwa programu wywołującego migrater "),
      QStringLiteral("/S - środowisko DOS/WINDOWS"),
      QStringLiteral("/N - nontemplate DB files"),
      QStringLiteral("/AM - konwersja starego archiwum: BIN-dane ogólne / DANE-konkretna firma"),
      QStringLiteral("/AA - przy konwersji archiwum danych - katalog z rozpakowanym archiwum"),
      QStringLiteral("/AT - przy konwersji archiwum danych - katalog docelowy")};
  // Lines() gives the introduction followed by the switches, from the same two lists that fill the
  // labels below, so the returned text and the dialog cannot drift apart.
  lines_ = intro + switches;
  auto *layout = new QVBoxLayout(this);
  auto *text = new QLabel(intro.join(QLatin1Char('\n')));
  text->setWordWrap(true);
  layout->addWidget(text);
  auto *group = new QGroupBox(QStringLiteral("Aktywne przełączniki"));
  auto *groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(new QLabel(switches.join(QLatin1Char('\n'))));
  layout->addWidget(group);
  auto *ok = new QPushButton(QStringLiteral("OK"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignCenter);
  resize(560, sizeHint().height());
}

QStringList TSwitchesF::Lines() const {
  return lines_;
}

TMigrat0F::TMigrat0F(const QStringList &arguments, const QString &version, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), arguments_(arguments),
      version_(version) {
  setWindowTitle(QStringLiteral("Migrater"));
  auto *layout = new QVBoxLayout(this);
  pages_ = new QTabWidget;
  pages_->addTab(
      TabPage(QStringLiteral("Program MIGRATER wykonuje konwersję danych z programów serii GLIMOR. . .  "
                             "dla DOS \ndo formatu akceptowanego przez programy \nserii ZT. . . dla WINDOWS"),
              RedLabel(kWarning)),
      QStringLiteral("DOS"));
  // Kept in a member because the text depends on the switches, which are not read yet; FormShow
  // sets the final wording.
  windowsWarning_ = RedLabel(kWarningAll);
  pages_->addTab(
      TabPage(QStringLiteral("MIGRATER wykonuje konwersję danych z wcześniejszych wersji do formatu "
                             "akceptowanego przez aktualną wersję.\n\nPrzed rozpoczęciem konwersji "
                             "zamknij wcześniejszą wersję programu."),
              windowsWarning_),
      QStringLiteral("WINDOWS"));
  layout->addWidget(pages_);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  next_ = new QPushButton(QStringLiteral("&Dalej >>"));
  close_ = new QPushButton(QStringLiteral("&Zakończ"));
  buttons->addWidget(next_);
  buttons->addWidget(close_);
  next_->setDefault(true);
  layout->addLayout(buttons);
  connect(next_, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { close(); });
  resize(520, 300);
}

void TMigrat0F::keyPressEvent(QKeyEvent *event) {
  // The base class gets only the keys that did not press the default button.
  if (!PressDefaultButton(this, event, next_))
    QWidget::keyPressEvent(event);
}

void TMigrat0F::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The arguments are read and checked once. Coming back from the program page shows the window
  // again without a second check and without moving it from where the user put it.
  if (shown_)
    return;
  shown_ = true;
  CentreOnScreen(*this);
  FormShow();
}

void TMigrat0F::FormShow() {
  askOnClose_ = true;
  switches_ = ReadConverterArguments(arguments_);
  ProgramVars &v = Vars();
  // The folders are stored before the check, so they are set even when it fails; the company
  // number comes from the check and is set only when it passes.
  v.MainDir = switches_.mainDir;
  v.FirmDir = switches_.firmDir;
  const ConverterStartCheck check = CheckConverterStart(switches_, version_);
  if (!check.Passed()) {
    // The text is kept as well as shown, because a non-empty one is what blocks the next button.
    // The closing question is turned off, since no conversion can be started from here and the
    // user may simply leave.
    startError_ = check.message;
    askOnClose_ = false;
    ErrorMsg(startError_, true, QStringLiteral("Błąd"));
    return;
  }
  v.FirmNo = check.firmNo;
  setWindowTitle(v.ProductPrefix + QStringLiteral(" w.") + version_);
  // For an archive the warning does not speak of all companies; an ordinary conversion between
  // Windows versions names them all.
  windowsWarning_->setText(switches_.archiveKind != 0 ? kWarning : kWarningAll);
  const QString kind = UpperCasePL(switches_.sourceKind);
  pages_->setTabVisible(1, kind == QLatin1String("WINDOWS"));
  pages_->setTabVisible(0, kind == QLatin1String("DOS"));
  pages_->setCurrentIndex(switches_.sourceKind == QLatin1String("DOS") ? 0 : 1);
}

void TMigrat0F::NextBtnClick() {
  if (!startError_.isEmpty()) {
    ErrorMsg(startError_, true, QStringLiteral("Błąd"));
    return;
  }
  if (!ShowNextPage)
    return;
  // The closing question goes off and this page hides before the next one is shown, so only one
  // page of the wizard is visible at a time.
  askOnClose_ = false;
  hide();
  ShowNextPage();
}

void TMigrat0F::closeEvent(QCloseEvent *event) {
  if (ConverterPageCloseQuery(askOnClose_))
    event->accept();
  else
    event->ignore();
}

// Returns the exit code: 0 after the switch list, otherwise what the event loop returns. It needs
// an existing QApplication, as it creates windows and runs the loop but does not make the
// application itself.
int RunMigrat(const QStringList &arguments) {
  ProgramVars &v = Vars();
  QApplication::setApplicationDisplayName(QString());
  QApplication::setApplicationName(QStringLiteral("Migrater "));
  v.ProductPrefix = QStringLiteral("Migrater");
  if (ConverterWantsSwitchList(arguments)) {
    // The list is modal and is all that such a run does; neither the wizard nor the conversion
    // modules are created.
    TSwitchesF list;
    list.exec();
    return 0;
  }
  MigratPages wizard(arguments, v.ProgramVersion);
  // The conversion pages are built on an object of the modules, so the modules are declared first
  // and, being destroyed in reverse order, outlive them.
  ConverterModules modules;
  DosConversionPages conversions(modules.Kdm());
  // The hook captures the local objects by reference. That holds because the event loop runs
  // inside this function, so they exist for as long as a page can call it. It has to be set before
  // a hand-over, which otherwise answers false and leaves the asking page up.
  wizard.ShowConversionPage = [&](const ConversionRequest &request) { return conversions.Show(request); };
  wizard.Start().show();
  return QApplication::exec();
}

} // namespace dz
