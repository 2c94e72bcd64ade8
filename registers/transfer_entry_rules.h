// The rules of entering a transfer without widgets: the lines of the firm data check before an
// insert and which lookup a key runs in which edit of the record page. The transfer's own rules
// (the defaults of a kind, the remembered tax transfer, the lines of names and titles) are the
// transfers module's (data/przdm.h).
#pragma once

#include <QString>
#include <QStringList>

#include <Qt>

namespace dz {

// ---- the firm data check

// What the check reads of the firm's bank accounts and the firm row.
struct FirmTransferData {
  bool anyAccount = false;     // BANKACC.DB has a row of the firm
  bool defaultAccount = false; // one of them is marked "Domyślny"
  QString defaultNumber;       // that account's "Konto"
  QString name1;               // the firm's "Nazwa 1"
};
// One line per missing item, in the order accounts, default account, its number, the names.
QStringList FirmDataProblems(const FirmTransferData &data);
// The question shown for the lines.
QString FirmDataQuestion(const QStringList &problems);

// ---- the key shortcuts of the record page

enum class TransferLookup {
  None,
  Payee,          // "..." after the payee names
  Payer,          // "..." after the payer names
  Title,          // the title library
  OwnPayee,       // the payee's account from the firm's own accounts
  OwnPayer,       // the payer's account from the firm's own accounts
  TaxOffice,      // the tax offices
  Symbol,         // form or payment symbol
  Identification, // liability identification
};

// The role an edit of the record page plays for the keys.
enum class TransferEditRole {
  Other,
  PayeeNames,      // ordinary payee names
  PayerNames,      // payer names of every panel, the newer ZUS account edit
  OrdinaryTitles,  // the ordinary panel's titles (also a double click)
  Titles,          // the ZUS panels' tax numbers, identifiers, declarations, the newer one's Tytułem 2
  BankNumber,      // "Nr banku" of the ordinary and the tax panel
  PayerAccount,    // the payer's account of the ordinary and the tax panel
  ZusPayerAccount, // the payer's account of both ZUS panels
  TaxOfficeNames,  // the tax office's names
  Symbol,          // "Tytułem 1" of the tax panel
  Identification,  // "Tytułem 2" of the tax panel
};

// Which own-account buttons show now.
struct OwnAccountButtons {
  bool payee = false;         // the ordinary panel's payee account from the firm's accounts
  bool ordinaryPayer = false; // the ordinary panel's payer account button
  bool oldZusPayer = false;   // the older ZUS panel's payer account button
};

// The lookup a key runs in an edit: Ctrl+Enter (Ctrl among the modifiers) or exactly Ctrl+Enter as
// the role asks, and for the own accounts only while their button shows.
TransferLookup ShortcutLookup(TransferEditRole role, int key, Qt::KeyboardModifiers modifiers,
                              const OwnAccountButtons &buttons);
// The lookup a double click runs in an edit.
TransferLookup DoubleClickLookup(TransferEditRole role);

} // namespace dz
