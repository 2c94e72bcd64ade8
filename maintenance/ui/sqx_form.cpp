/*
 * Shows the archiver's progress and asks for volumes on its behalf, as the dialog behind the
 * SqxWindow interface. The progress window is modeless and has no loop of its own: it repaints
 * when ProcessEvents is called. The volume questions are modal prompts that return a path with
 * forward slashes, or an empty string on cancel. Both prompts share one base, which builds the
 * widgets and ties OK to the path edit.
 */
#include "maintenance/ui/sqx_form.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

TSQXForm::TSQXForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SQXForm"));
  setWindowTitle(QStringLiteral("Kompresja archiwum"));
  auto *layout = new QVBoxLayout(this);
  LabelProgress = new QLabel(this);
  LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
  LabelProgress->setMinimumWidth(360);
  LabelProgress->hide();
  auto *row = new QHBoxLayout;
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  ProgressBar->hide();
  lblProc = new QLabel(QStringLiteral("0%"), this);
  lblProc->setObjectName(QStringLiteral("lblProc"));
  row->addWidget(ProgressBar, 1);
  row->addWidget(lblProc);
  layout->addWidget(LabelProgress);
  layout->addLayout(row);
}

// show() doesn't block, so the caller carries on with its work at once; the events handled here
// let the window appear before that.
void TSQXForm::ShowWindow(const QString &caption) {
  setWindowTitle(caption);
  LabelProgress->show();
  ProgressBar->show();
  show();
  ProcessEvents();
}

void TSQXForm::SetLabel(const QString &text) {
  LabelProgress->setText(text);
}

// The maximum is at least 1, because Qt turns a range of 0 to 0 into a busy indicator. The
// position is capped, since QProgressBar ignores values beyond its range: 7 of 5 is shown as 5.
// The percent text is taken as given, not computed.
void TSQXForm::SetBar(int position, int maximum, const QString &percent) {
  ProgressBar->setRange(0, std::max(maximum, 1));
  ProgressBar->setValue(std::min(position, std::max(maximum, 1)));
  lblProc->setText(percent);
}

// Only hides, so the same object can be shown again by ShowWindow.
void TSQXForm::CloseWindow() {
  LabelProgress->hide();
  ProgressBar->hide();
  hide();
}

// Repaints without taking clicks or keys, which stay queued. User input therefore can't start
// another action in the middle of the archiver's work.
void TSQXForm::ProcessEvents() {
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The volume number is not used in the prompt. Cancel gives an empty string, and so does a path of
// blanks, because of the trimming.
QString TSQXForm::AskVolumeFolder(const QString &folder, int) {
  TFormNewDiskSave prompt(this);
  prompt.PathEdit->setText(QDir::toNativeSeparators(folder));
  if (prompt.exec() != QDialog::Accepted)
    return {};
  return QDir::fromNativeSeparators(prompt.PathEdit->text().trimmed());
}

QString TSQXForm::AskMissingVolume(int volume, const QString &path) {
  TFormNewDisk prompt(this);
  prompt.setWindowTitle(QStringLiteral("Włóż nową dyskietkę"));
  prompt.Label->setText(
      QStringLiteral("Włóż następną dyskietkę (#") + QString::number(volume) +
      QStringLiteral("). Jeśli plik ") + QFileInfo(path).fileName() +
      QStringLiteral("\nznajduje się gdzie indziej użyj \"Przeglądaj\" lub wpisz pełną ścieżkę."));
  // The label names the file, the edit gets just its folder: for /a/b/x.002 they show x.002 and
  // /a/b. The user may leave a folder or type a full file path, so the result can be either.
  prompt.PathEdit->setText(QDir::toNativeSeparators(QFileInfo(path).path()));
  if (prompt.exec() != QDialog::Accepted)
    return {};
  return QDir::fromNativeSeparators(prompt.PathEdit->text().trimmed());
}

TFormNewDiskBase::TFormNewDiskBase(const QString &caption, const QString &text, QWidget *parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  auto *layout = new QVBoxLayout(this);
  Label = new QLabel(text, this);
  layout->addWidget(Label);
  auto *pathRow = new QHBoxLayout;
  auto *pathLabel = new QLabel(QStringLiteral("Ścieżka:"), this);
  PathEdit = new QLineEdit(this);
  PathEdit->setObjectName(QStringLiteral("PathEdit"));
  pathLabel->setBuddy(PathEdit);
  pathRow->addWidget(pathLabel);
  pathRow->addWidget(PathEdit, 1);
  layout->addLayout(pathRow);
  auto *buttons = new QHBoxLayout;
  BrowseBtn = new QPushButton(QStringLiteral("Przeglądaj ..."), this);
  CancelBtn = new QPushButton(QStringLiteral("Anuluj"), this);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  // Matches the empty edit at the start. The callers' setText fires textChanged too, so a
  // prefilled path enables OK before the prompt appears.
  OKBtn->setEnabled(false);
  OKBtn->setDefault(true);
  buttons->addWidget(BrowseBtn);
  buttons->addStretch();
  buttons->addWidget(CancelBtn);
  buttons->addWidget(OKBtn);
  layout->addLayout(buttons);
  connect(PathEdit, &QLineEdit::textChanged, this,
          [this](const QString &t) { OKBtn->setEnabled(!t.isEmpty()); });
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(BrowseBtn, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Folder/drives"), PathEdit->text());
    // Cancelling the folder dialog yields an empty string; the path already entered is then kept.
    if (!chosen.isEmpty())
      PathEdit->setText(QDir::toNativeSeparators(chosen));
  });
}

TFormNewDisk::TFormNewDisk(QWidget *parent)
    : TFormNewDiskBase(QStringLiteral("Potrzebna następna dyskietka"),
                       QStringLiteral("Włóż następną dyskietkę. Jeśli plik\nznajduje się gdzie indziej użyj "
                                      "\"Przeglądaj\" lub wpisz pełną ścieżkę."),
                       parent) {
  setObjectName(QStringLiteral("FormNewDisk"));
}

TFormNewDiskSave::TFormNewDiskSave(QWidget *parent)
    : TFormNewDiskBase(
          QStringLiteral("Potrzebna następna dyskietka"),
          QStringLiteral("Potrzebna następna dyskietka. Jeśli chcesz zapisać\nwolumin gdzie indziej "
                         "naciśnij \"Przeglądaj\" lub wpisz pełną ścieżkę."),
          parent) {
  setObjectName(QStringLiteral("FormNewDiskSave"));
}

} // namespace dz
