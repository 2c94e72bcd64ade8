// The list window's highlight commands beyond the table layer's own: the highlighted-only view with
// its caption, and the user's highlights saved under a name and applied again (DEFPODSW.DB).
#include "foundation/ui/command_guards.h"
#include "lists/ui/lform.h"

#include "data/tdm.h"
#include "foundation/messages.h"
#include "lists/saved_highlights.h"
#include "lists/ui/highlight_definitions_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace dz {

namespace {

const QString kOnlyHighlighted = QStringLiteral(" - TYLKO PODŚWIETLONE");

// The definitions table, opened when needed, and the program's dialog over it.
TfrmPodswOdczyt *DefinitionsDialog() {
  // Without the data module there is no dialog, and both callers treat the null result like a
  // cancel. The table is opened before the dialog is attached to it.
  if (!DM)
    return nullptr;
  DM->DefPodswT.EnsureOpen();
  return TfrmPodswOdczyt::Instance(DM->DefPodswT);
}

} // namespace

void TLForm::ShowHighlighted(int mode) {
  if (!table_)
    return;
  // Mode 0 asks for highlighted rows alone and any other value for all rows. Asking for the view
  // already in force changes nothing.
  if ((mode == 0) == table_->HighlightedOnly)
    return;
  table_->HighlightedOnly = mode == 0;
  QString caption = windowTitle();
  // The suffix is removed first so that it cannot pile up: "Lista - TYLKO PODŚWIETLONE" becomes
  // "Lista" when CaptionBase is empty.
  if (caption.contains(kOnlyHighlighted))
    caption = CaptionBase.isEmpty() ? caption.left(caption.size() - kOnlyHighlighted.size()) : CaptionBase;
  // For a table where HasP is false the flag still changes, but the filter is left alone and no
  // suffix is added.
  if (table_->HasP()) {
    if (mode == 0) {
      Hourglass hourglass;
      caption = (CaptionBase.isEmpty() ? caption : CaptionBase) + kOnlyHighlighted;
      // The ordinary filter is composed first and "*" set after it; ShowRowCounts keeps the same
      // order.
      ApplyFilter(false);
      table_->SetFilter(QStringLiteral("*"));
    } else {
      table_->RestoreFilter();
      table_->refresh();
      hasLast_ = false;
    }
  }
  setWindowTitle(caption);
  UpdateButtons();
}

void TLForm::Zapiszbiecepodwietlenia1Click() {
  if (!table_ || !table_->isOpen())
    return;
  TfrmPodswOdczyt *dialog = DefinitionsDialog();
  if (!dialog || dialog->Execute(objectName(), true) != QDialog::Accepted)
    return;
  SaveHighlightDefinition(DM->DefPodswT, *table_, objectName(), dialog->eNazwa->text());
}

void TLForm::Odczytajzapisanepodwietlenia1Click() {
  if (!table_ || !table_->isOpen())
    return;
  TfrmPodswOdczyt *dialog = DefinitionsDialog();
  if (!dialog || dialog->Execute(objectName(), false) != QDialog::Accepted)
    return;
  // Finding the definition also places DefPodswT on its record, which ApplyHighlightDefinition
  // then reads.
  if (!dialog->LocateDefinition(objectName())) {
    ErrorMsg(QStringLiteral("Brak definicji o podanej nazwie"), true, QStringLiteral("Błąd"));
    return;
  }
  ApplyHighlightDefinition(dialog->cbDefinicja->currentText(), *table_);
}

void TLForm::ApplyHighlightDefinition(const QString &name, ZTable &dataset) {
  if (!DM)
    return;
  // The memo comes from the current record of DefPodswT; name does not select it, so the caller
  // must position the table first. Latin-1 turns each byte into one character, so no byte is lost
  // in the conversion.
  const QString memo = QString::fromLatin1(DM->DefPodswT.fieldByName(QStringLiteral("@Memo")).asBytes());
  ApplyHighlightMemo(dataset, memo, name);
  HideSums();
  UpdateButtons();
}

} // namespace dz
