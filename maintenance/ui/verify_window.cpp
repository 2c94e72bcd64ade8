/*
 * Lets the user choose what to verify, then runs the verification on the GUI thread with this
 * window as its progress and question interface. StartBtnClick collects the choice, switches to
 * the running state and calls RunVerification, which reports back through the Progress methods and
 * ConfirmRepair. The window stays responsive because ProgressStep handles events, and that is also
 * where a requested break takes effect. running_ blocks closing during a run, and success_ alone
 * decides whether the dialog ends as accepted.
 */
#include "maintenance/ui/verify_window.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/references.h"
#include "foundation/ui/help_key.h"
#include "foundation/user_log.h"
#include "maintenance/ui/sqx_form.h"
#include "platform/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace dz {

namespace {
// Heights before scaling, without and with the progress part; FitHeight may exceed them.
constexpr int kIdleHeight = 183;
constexpr int kRunningHeight = 309;

void DiagnosticDetail(const QString &detail) {
  if (detail.isEmpty())
    return;
  try {
    // A failure to write the log is swallowed, so it can't displace the error that StartBtnClick
    // is about to report.
    WriteDiag(QStringLiteral("Weryfikacja bazy danych: ") + detail);
  } catch (const Error &) {
  }
}
} // namespace

TVerifyDbF::TVerifyDbF(ArchiveHost &host, QWidget *parent) : QDialog(parent), host_(host) {
  setWindowTitle(QStringLiteral("Weryfikacja bazy danych"));
  auto *layout = new QVBoxLayout(this);
  auto *boxes = new QHBoxLayout;
  auto *kind = new QGroupBox(QStringLiteral("Rodzaj danych"), this);
  auto *kl = new QVBoxLayout(kind);
  DaneOgolne = new QCheckBox(QStringLiteral("Ogólne"), kind);
  DaneAktualnejFirmy = new QCheckBox(QStringLiteral("Aktualna firma"), kind);
  DaneWszystkichFirm = new QCheckBox(QStringLiteral("Wszystkie firmy"), kind);
  DaneOgolne->setChecked(true);
  DaneAktualnejFirmy->setChecked(true);
  kl->addWidget(DaneOgolne);
  kl->addWidget(DaneAktualnejFirmy);
  kl->addWidget(DaneWszystkichFirm);
  auto *scope = new QGroupBox(QStringLiteral("Zakres weryfikacji"), this);
  auto *sl = new QVBoxLayout(scope);
  VerifyDbBox = new QCheckBox(QStringLiteral("&Weryfikacja struktury plików i indeksów"), scope);
  VerifyDbBox->setChecked(true);
  RebuildRIBox = new QCheckBox(QStringLiteral("&Odbudowa powiązań relacyjnych"), scope);
  PassBox = new QCheckBox(QStringLiteral("Zabezpiecz bazę danych hasłem"), scope);
  sl->addWidget(VerifyDbBox);
  sl->addWidget(RebuildRIBox);
  sl->addWidget(PassBox);
  boxes->addWidget(kind);
  boxes->addWidget(scope);
  layout->addLayout(boxes);

  TitleLbl = new QLabel(VerifyTitle(), this);
  TitleLbl->setAlignment(Qt::AlignCenter);
  CurrentPlikLbl = new QLabel(QStringLiteral("Plik:"), this);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setTextVisible(false);
  lblProc = new QLabel(this);
  lblCzas = new QLabel(this);
  layout->addWidget(TitleLbl);
  layout->addWidget(CurrentPlikLbl);
  layout->addWidget(ProgressBar);
  auto *pl = new QHBoxLayout;
  pl->addWidget(lblProc);
  pl->addStretch();
  pl->addWidget(lblCzas);
  layout->addLayout(pl);

  auto *buttons = new QHBoxLayout;
  StartBtn = new QPushButton(QStringLiteral("&Start"), this);
  BreakBtn = new QPushButton(QStringLiteral("&Przerwij"), this);
  CloseBtn = new QPushButton(QStringLiteral("&Zakończ"), this);
  BreakBtn->setEnabled(false);
  buttons->addStretch();
  buttons->addWidget(StartBtn);
  buttons->addWidget(BreakBtn);
  buttons->addWidget(CloseBtn);
  layout->addLayout(buttons);

  connect(StartBtn, &QPushButton::clicked, this, &TVerifyDbF::StartBtnClick);
  connect(BreakBtn, &QPushButton::clicked, this, &TVerifyDbF::BreakBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(RebuildRIBox, &QCheckBox::toggled, this, [this] { ApplyRebuildRule(); });
  // "Aktualna firma" and "Wszystkie firmy" exclude each other.
  connect(DaneAktualnejFirmy, &QCheckBox::toggled, this, [this](bool on) {
    // Reacts only to ticking, so both boxes may be off together. inClick_ marks changes made by
    // code and keeps them from being treated as the user's choice.
    if (inClick_ || !on)
      return;
    inClick_ = true;
    DaneWszystkichFirm->setChecked(false);
    inClick_ = false;
  });
  connect(DaneWszystkichFirm, &QCheckBox::toggled, this, [this](bool on) {
    if (inClick_ || !on)
      return;
    inClick_ = true;
    DaneAktualnejFirmy->setChecked(false);
    inClick_ = false;
  });
  FitHeight(kIdleHeight);
}

TVerifyDbF::~TVerifyDbF() = default;

void TVerifyDbF::FitHeight(int pixels) {
  // The scaled height, or more when the system's fonts need it.
  layout()->activate();
  // Relies on the layout having just been activated, so the minimum is current. If the scaled
  // height is 183 and the layout needs 200, the window gets 200.
  setFixedHeight(std::max(ScaleToScreen(pixels), layout()->minimumSize().height()));
}

// Rebuilding relations covers the general data and all firms, so those boxes are forced and
// locked. inClick_ keeps the exclusion handlers out of it. Unticking the rebuild only unlocks the
// boxes; the forced ticks remain.
void TVerifyDbF::ApplyRebuildRule() {
  if (RebuildRIBox->isChecked()) {
    inClick_ = true;
    DaneOgolne->setChecked(true);
    DaneAktualnejFirmy->setChecked(false);
    DaneWszystkichFirm->setChecked(true);
    inClick_ = false;
  }
  for (QCheckBox *b : {DaneOgolne, DaneAktualnejFirmy, DaneWszystkichFirm})
    b->setEnabled(!RebuildRIBox->isChecked());
}

void TVerifyDbF::showEvent(QShowEvent *event) {
  PassBox->setEnabled(true);
  CurrentPlikLbl->clear();
  ProgressBar->hide();
  lblProc->clear();
  lblCzas->clear();
  // A window shown again must not carry over the success of its previous run, since done() reads
  // this flag.
  success_ = false;
  FitHeight(kIdleHeight);
  // Without connected tables the rebuild is not offered, and its tick is removed before
  // ApplyRebuildRule, which would otherwise lock the data boxes for a choice the user can't undo.
  RebuildRIBox->setEnabled(ConnectedTables() != nullptr);
  if (!RebuildRIBox->isEnabled())
    RebuildRIBox->setChecked(false);
  ApplyRebuildRule();
  QDialog::showEvent(event);
  StartBtn->setFocus();
}

// On the way back, all boxes are enabled first and then narrowed again by the table check and the
// rebuild rule; in the other order the loop would unlock what the rule had locked.
void TVerifyDbF::SetRunning(bool running) {
  running_ = running;
  FitHeight(running ? kRunningHeight : kIdleHeight);
  StartBtn->setEnabled(!running);
  CloseBtn->setEnabled(!running);
  BreakBtn->setEnabled(running);
  for (QCheckBox *b :
       {DaneOgolne, DaneAktualnejFirmy, DaneWszystkichFirm, VerifyDbBox, RebuildRIBox, PassBox})
    b->setEnabled(!running);
  if (!running) {
    ProgressBar->hide();
    RebuildRIBox->setEnabled(ConnectedTables() != nullptr);
    ApplyRebuildRule();
  }
}

void TVerifyDbF::StartBtnClick() {
  VerifyChoice c;
  c.general = DaneOgolne->isChecked();
  c.currentFirm = DaneAktualnejFirmy->isChecked();
  c.allFirms = DaneWszystkichFirm->isChecked();
  c.verifyDb = VerifyDbBox->isChecked();
  c.rebuildRI = RebuildRIBox->isChecked();
  c.protect = PassBox->isChecked();
  try {
    // Throws an Error for a choice it refuses. Nothing has been changed at this point, so the user
    // can correct the boxes and start again.
    CheckVerifyChoice(c);
  } catch (const Error &e) {
    ErrorMsg(e.text());
    return;
  }
  if (ConfirmMsg(QStringLiteral("Weryfikacja bazy danych może potrwać kilka minut. Kontynuować?"), MbYesNo) !=
      IdYes)
    return;
  if (ReenableTableMessage)
    ReenableTableMessage();
  SetRunning(true);
  CurrentPlikLbl->setText(QStringLiteral("Przygotowanie do weryfikacji bazy danych..."));
  BreakBtn->setFocus();
  // Exists for the length of one run; ArchiveWindow hands it to the verification.
  sqx_ = new TSQXForm(this);
  QString failure;
  VerifyOutcome o;
  bool failed = false;
  try {
    // Passing *this makes the window the receiver of progress and questions. An Abort ends the run
    // with no message from here, while an Error keeps its text for display after the cleanup.
    o = RunVerification(host_, Vars().MainDir, c, Vars().FirmNo, *this);
  } catch (const Abort &) {
    failed = true;
  } catch (const Error &e) {
    failed = true;
    failure = e.text();
    DiagnosticDetail(e.detail());
  } catch (const std::exception &e) {
    // The library's own words (English) stay in the diagnostics log.
    failed = true;
    failure =
        QStringLiteral("Weryfikacja bazy danych nie powiodła się z powodu błędu wewnętrznego programu.");
    DiagnosticDetail(QString::fromUtf8(e.what()));
  }
  // Deleted here, as its parent would keep it until this window is destroyed. The pointer is
  // cleared so that ArchiveWindow returns null between runs.
  delete sqx_;
  sqx_ = nullptr;
  // Has to come before done(), which ignores every call while running_ is set.
  SetRunning(false);
  // A refused outcome counts as a failure but carries no text, so no message is shown for it here.
  failed = failed || o.refused;
  if (!failed) {
    InfoMsg(FinalMessage(o));
    if (c.protect)
      InfoMsg(QStringLiteral("Pliki bazy danych są dostępne tylko dla właściciela i jego grupy."));
  }
  success_ = !failed;
  if (!failure.isEmpty())
    ErrorMsg(failure);
  done(success_ ? QDialog::Accepted : QDialog::Rejected);
}

// The result asked for is corrected by success_: after a successful run the dialog ends as
// accepted, and an accept without success becomes a rejection.
void TVerifyDbF::done(int result) {
  if (running_)
    return; // closes only between runs
  QDialog::done(success_ ? QDialog::Accepted : (result == QDialog::Accepted ? QDialog::Rejected : result));
}

// Resets the count, the clock and any pending break for a new pass. A maximum of 0 becomes 1,
// which also keeps AdvanceProgress from dividing by zero.
void TVerifyDbF::ProgressStart(int maximum) {
  ProgressBar->setMaximum(std::max(1, maximum));
  ProgressBar->setValue(0);
  ProgressBar->show();
  counter_ = 0;
  breakRequested_ = false;
  start_ = QDateTime::currentDateTime();
}

// Called between pieces of work. Events are handled first, so a break asked for since the last
// step is seen now. Yes throws an Error with the break text, No clears the request and the work
// goes on. An empty path changes only the title and does not count as a step.
void TVerifyDbF::ProgressStep(const QString &path, const QString &title) {
  QApplication::processEvents();
  if (breakRequested_) {
    if (ConfirmMsg(QStringLiteral("Przerwać weryfikację bazy danych?"), MbYesNo | MbDefButton2) == IdYes)
      throw Error(VerifyBreakText());
    breakRequested_ = false;
  }
  TitleLbl->setText(title);
  if (!path.isEmpty()) {
    CurrentPlikLbl->setText(QStringLiteral("Plik: ") +
                            ShortenMiddle(QDir::toNativeSeparators(path), 35));
    AdvanceProgress();
  }
}

void TVerifyDbF::AdvanceProgress() {
  ++counter_;
  const int max = ProgressBar->maximum();
  // Runs one ahead of the count. With a maximum of 10 the first step gives position 2 and 20%, the
  // ninth gives 10 and 100%, and the tenth is capped there.
  const int position = std::min(counter_ + 1, max);
  ProgressBar->setValue(position);
  lblProc->setText(QString::number(qRound(100.0 * position / max)) + QLatin1Char('%'));
  QString left = QStringLiteral("Pozostało czasu: ");
  if (position > 0) {
    const qint64 elapsed = start_.msecsTo(QDateTime::currentDateTime());
    // Assumes the remaining steps take as long as the average so far: at position 2 of 10 after
    // 4000 ms, 8 * 4000 / 2 is 16000 ms, shown as 00:00:16.
    const qint64 remaining = (max - position) * elapsed / position;
    // The remainder by one day keeps the value within int and the clock format; an estimate of 25
    // hours shows as 01:00:00.
    left += QTime(0, 0).addMSecs(static_cast<int>(remaining % 86400000)).toString(QStringLiteral("HH:mm:ss"));
  }
  lblCzas->setText(left);
}

bool TVerifyDbF::ConfirmRepair(const QString &question) {
  // The second button, No, is the default, so a stray Enter doesn't agree to a repair.
  return ConfirmMsg(question, MbYesNo | MbDefButton2) == IdYes;
}

// Dropped silently when no receiver is set.
void TVerifyDbF::TableCreatedMessage(const QString &text) {
  if (ShowTableMessage)
    ShowTableMessage(text);
}

SqxWindow *TVerifyDbF::ArchiveWindow() {
  return sqx_;
}

void TVerifyDbF::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, kVerifyHelpContext))
    return;
  // During a run Escape asks for a break instead of closing; the question appears at the next
  // ProgressStep.
  if (event->key() == Qt::Key_Escape && running_) {
    breakRequested_ = true;
    return;
  }
  QDialog::keyPressEvent(event);
}

} // namespace dz
