// The converter wizard's folder page.
#include "converter/ui/folder_page.h"

#include "converter/source_folders.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

// Asks for the folder with the source data and passes it on only once it has been checked. The
// page is built once and its buttons call hooks that the owner sets, so it knows neither the page
// before nor the one after. The check reads the shared program variables, where the program page
// has already put the marker file to look for, so that page has to come first. Each way out turns
// the closing question off and hides the page, and the next showing turns the question on again.
TMigrat2F::TMigrat2F(const ConverterSwitches &switches, QWidget *parent)
    : ConverterWizardPage(parent), switches_(switches) {
  auto *layout = new QVBoxLayout(this);
  auto *text = new QLabel(QStringLiteral("Wybierz folder (katalog),\nw którym znajdują się źródłowe dane:"));
  layout->addWidget(text);
  auto *dirRow = new QHBoxLayout;
  dirEdit_ = new QLineEdit;
  dirEdit_->installEventFilter(this);
  browse_ = new QToolButton;
  browse_->setText(QStringLiteral("..."));
  browse_->setToolTip(QStringLiteral("Wybierz folder"));
  dirRow->addWidget(dirEdit_);
  dirRow->addWidget(browse_);
  layout->addLayout(dirRow);
  auto *searchRow = new QHBoxLayout;
  search_ = AddButton(searchRow, QStringLiteral("&Wyszukaj"));
  searchRow->addStretch();
  layout->addLayout(searchRow);
  layout->addStretch();
  AddNavigationRow(layout);
  connect(browse_, &QToolButton::clicked, this, [this] { BrowseBtnClick(); });
  connect(search_, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
  connect(back_, &QPushButton::clicked, this, [this] { BackBtnClick(); });
  connect(next_, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  resize(520, 220);
}

QString TMigrat2F::Folder() const {
  return dirEdit_->text();
}

void TMigrat2F::FormShow() {
  SetAskOnClose(true);
  SetProgramCaption();
  // Later showings keep what the user typed or picked, for example after coming back from the
  // search page.
  if (suggested_)
    return;
  suggested_ = true;
  dirEdit_->setText(SuggestedSourceFolder(Vars().MainDir, Vars().ProgramVersion));
}

bool TMigrat2F::eventFilter(QObject *watched, QEvent *event) {
  if (watched == dirEdit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Enter in the edit only moves the focus to the next button. Returning true consumes the key,
    // so it does not reach the edit or the base class's filter.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      next_->setFocus();
      return true;
    }
  }
  return ConverterWizardPage::eventFilter(watched, event);
}

void TMigrat2F::NextBtnClick() {
  const bool windows = switches_.sourceKind == QLatin1String("WINDOWS");
  const SourceFolderCheck check =
      CheckSourceFolder(Folder(), Vars().ConvSourceFile, windows, switches_.mainDir);
  if (check != SourceFolderCheck::Ok) {
    ErrorMsg(SourceFolderCheckText(check));
    return;
  }
  // The page stays up, with its closing question still on, when no hook is set or the hook answers
  // false. It hides only after another page has taken over.
  if (!ShowConversion || !ShowConversion(Folder(), this))
    return;
  SetAskOnClose(false);
  hide();
}

void TMigrat2F::SearchBtnClick() {
  if (!ShowSearchPage)
    return;
  SetAskOnClose(false);
  hide();
  ShowSearchPage();
}

void TMigrat2F::BackBtnClick() {
  if (!ShowPrevPage)
    return;
  SetAskOnClose(false);
  hide();
  ShowPrevPage();
}

void TMigrat2F::BrowseBtnClick() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, QStringLiteral("Wybierz folder"), QDir::fromNativeSeparators(Folder()),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // A cancelled dialog gives an empty string, and the typed folder then stays.
  if (!chosen.isEmpty())
    dirEdit_->setText(QDir::toNativeSeparators(chosen));
}

} // namespace dz
