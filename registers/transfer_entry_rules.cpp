/*
 * Turns plain facts about the firm and about an edit into a warning text or into the lookup to
 * run. The problem lines built from the firm data go to the question builder, which sets them
 * between a fixed opening and a closing question. Two further functions map an edit's role to a
 * lookup, one for a key press and one for a double click, and answer None where nothing is to run.
 * No state is kept, so a result depends on the arguments alone.
 */
#include "registers/transfer_entry_rules.h"

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

} // namespace

QStringList FirmDataProblems(const FirmTransferData &data) {
  QStringList lines;
  if (!data.anyAccount)
    lines << U("-nieokreślony rachunek bankowy");
  // The number is looked at only when a default account exists, so a missing default gives one
  // line, not two. A firm without accounts and without a default gets both account lines.
  if (!data.defaultAccount)
    lines << U("-nieokreślony rachunek domyślny");
  else if (data.defaultNumber.trimmed().isEmpty())
    lines << U("-nieokreślony numer konta w domyślnym rachunku firmy");
  // The literal is treated as a name not yet filled in, just like blank text.
  if (data.name1.trimmed().isEmpty() || data.name1 == U("Pełna nazwa i adres"))
    lines << U("-nieokreślona nazwa i adres firmy");
  return lines;
}

// An empty list still gives the whole question, so the caller has to test the list first.
QString FirmDataQuestion(const QStringList &problems) {
  QString text = U("Nie określiłeś danych własnej firmy niezbędnych do wystawienia przelewu:");
  for (const QString &line : problems)
    text += QStringLiteral("\r\n") + line;
  return text + U("\r\n\r\nChcesz teraz wprowadzić te dane?");
}

TransferLookup ShortcutLookup(TransferEditRole role, int key, Qt::KeyboardModifiers modifiers,
                              const OwnAccountButtons &buttons) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter)
    return TransferLookup::None;
  // The keypad's Enter carries its own flag; it is no modifier the user holds.
  const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
  const bool withCtrl = held.testFlag(Qt::ControlModifier);
  // Ctrl+Shift+Enter passes withCtrl but not this test, so it opens the payee lookup yet not the
  // tax offices.
  const bool exactlyCtrl = held == Qt::ControlModifier;
  switch (role) {
  case TransferEditRole::PayeeNames:
    return withCtrl ? TransferLookup::Payee : TransferLookup::None;
  case TransferEditRole::PayerNames:
    return withCtrl ? TransferLookup::Payer : TransferLookup::None;
  case TransferEditRole::OrdinaryTitles:
  case TransferEditRole::Titles:
    return withCtrl ? TransferLookup::Title : TransferLookup::None;
  case TransferEditRole::BankNumber:
    return exactlyCtrl && buttons.payee ? TransferLookup::OwnPayee : TransferLookup::None;
  case TransferEditRole::PayerAccount:
    return exactlyCtrl && buttons.ordinaryPayer ? TransferLookup::OwnPayer : TransferLookup::None;
  case TransferEditRole::ZusPayerAccount:
    return exactlyCtrl && buttons.oldZusPayer ? TransferLookup::OwnPayer : TransferLookup::None;
  case TransferEditRole::TaxOfficeNames:
    return exactlyCtrl ? TransferLookup::TaxOffice : TransferLookup::None;
  case TransferEditRole::Symbol:
    return exactlyCtrl ? TransferLookup::Symbol : TransferLookup::None;
  case TransferEditRole::Identification:
    return exactlyCtrl ? TransferLookup::Identification : TransferLookup::None;
  case TransferEditRole::Other:
    break;
  }
  return TransferLookup::None;
}

TransferLookup DoubleClickLookup(TransferEditRole role) {
  switch (role) {
  case TransferEditRole::OrdinaryTitles:
    return TransferLookup::Title;
  case TransferEditRole::Symbol:
    return TransferLookup::Symbol;
  case TransferEditRole::Identification:
    return TransferLookup::Identification;
  default:
    return TransferLookup::None;
  }
}

} // namespace dz
