// The shared frame of the conversion pages.
#include "converter/ui/conversion_page.h"

#include "converter/ui/search_page.h"
#include "foundation/messages.h"
#include "foundation/progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

// Builds the page and drives one conversion at a time on the GUI thread. ShowForFolder stores the
// request, PageShown resets buttons and bars, and StartBtnClick hands the derived page's Convert a
// host of callbacks that ask questions, fill labels and bars and report a break. A finished run
// ends the program; a run that was stopped, refused or failed leaves the page ready for another
// start.
ConversionPage::ConversionPage(const QString &title, const QStringList &parts, QWidget *parent)
    : ConverterWizardPage(parent) {
  auto *layout = new QVBoxLayout(this);
  auto *heading = new QLabel(title);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  heading->setWordWrap(true);
  layout->addWidget(heading);
  auto *run = new QHBoxLayout;
  start_ = AddButton(run, QStringLiteral("&Start"));
  break_button_ = AddButton(run, QStringLiteral("&Przerwij"));
  run->addStretch();
  layout->addLayout(run);
  for (const QString &part : parts) {
    auto *label = new QLabel(part);
    auto *bar = new QProgressBar;
    bar->setRange(0, 100);
    layout->addWidget(label);
    layout->addWidget(bar);
    labels_ << label;
    bars_ << bar;
  }
  layout->addStretch();
  AddNavigationRow(layout);
  next_->hide();
  connect(start_, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  connect(break_button_, &QPushButton::clicked, this, [this] { BreakBtnClick(); });
  connect(back_, &QPushButton::clicked, this, [this] { BackBtnClick(); });
  SetAskOnClose(true);
  resize(480, sizeHint().height());
}

void ConversionPage::ShowForFolder(const QString &folder, QWidget *returnPage,
                                   const ConversionOptions &options) {
  folder_ = folder;
  returnPage_ = returnPage;
  options_ = options;
  // The page may be shown again after BackBtnClick has switched the question off, so it is
  // switched on anew each time.
  SetAskOnClose(true);
  show();
}

void ConversionPage::PageShown() {
  break_ = false;
  SetIdle(start_);
  for (QProgressBar *bar : bars_)
    bar->setValue(0);
  SetProgramCaption();
}

void ConversionPage::SetIdle(QPushButton *focus) {
  start_->setEnabled(true);
  back_->setEnabled(true);
  close_->setEnabled(true);
  break_button_->setEnabled(false);
  focus->setFocus();
}

void ConversionPage::SetBusy() {
  start_->setEnabled(false);
  back_->setEnabled(false);
  close_->setEnabled(false);
  break_button_->setEnabled(true);
  break_button_->setFocus();
}

void ConversionPage::StartBtnClick() {
  ConversionOutcome outcome;
  {
    HourglassCursor working;
    break_ = false;
    SetBusy();
    for (QProgressBar *bar : bars_)
      bar->setValue(0);
    ConversionHost host;
    // Every question of a conversion asks whether to delete rows already there: Enter keeps them.
    host.Ask = [](const QString &question) { return ConfirmMsg(question, MbYesNoCancel | MbDefButton2); };
    host.Label = [this](int part, const QString &text) {
      // A part outside the page's list is ignored: on a page built with one part, part 1 has no
      // label or bar to change.
      if (part >= 0 && part < labels_.size())
        labels_[part]->setText(text);
    };
    host.Bar = [this](int part, int percent) {
      if (part >= 0 && part < bars_.size())
        bars_[part]->setValue(percent);
    };
    // The conversion blocks the event loop, so events are handled here; only then can a click on
    // the break button set break_ during a run. SetBusy has disabled the start button, so such a
    // click can't begin a second run inside the first.
    host.BreakRequested = [this] {
      QCoreApplication::processEvents();
      return break_;
    };
    try {
      outcome = Convert(host);
    } catch (const Abort &) {
    } catch (const Error &e) {
      SetIdle(close_);
      ErrorMsg(e.text());
    } catch (const std::exception &e) {
      SetIdle(close_);
      ErrorMsg(QString::fromUtf8(e.what()));
    }
    SetIdle(close_);
  }
  if (!outcome.done)
    return;
  InfoMsg(ConversionEndText(outcome), QStringLiteral("Migrater"));
  // Switched off before the program ends, so that closing the page asks nothing after a finished
  // conversion.
  SetAskOnClose(false);
  if (EndProgram)
    EndProgram();
  else
    QCoreApplication::quit();
}

void ConversionPage::BackBtnClick() {
  SetAskOnClose(false);
  hide();
  ShowConverterReturnPage(returnPage_);
}

void ConversionPage::closeEvent(QCloseEvent *event) {
  // The base class decides first whether the page may close. PageClosed runs only on an accepted
  // event, so a refused close leaves the page's tables as they are.
  ConverterWizardPage::closeEvent(event);
  if (event->isAccepted())
    PageClosed();
}

} // namespace dz
