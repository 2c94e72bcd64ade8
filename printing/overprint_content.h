// What an overprint puts onto a bank's pre-printed transfer-order form: the labels of the large part
// (a grid of character boxes beside whole-line fields) and of the small parts of the upright and the
// narrow layouts, each with its home position in millimetres from its part's origin, its text and
// whether it prints. The texts follow the form's fill rules: manual mode, tax and social-insurance
// payments fill the boxes one character each, machine mode writes whole lines. Every width counts
// characters, so a Polish letter fills one box.
#pragma once

#include "printing/overprint_row.h"
#include "printing/page_items.h"

#include <vector>

namespace dz {

class TPrintPrzelCfg;

struct OverprintLabel {
  QString name; // the form's label name ("Nazwa_odb1", "Kwota", "_NrRachO", …)
  QRectF home;  // mm from the part's origin; the width of an auto-sized label is its design width
  TextStyle style;
  QString text;
  bool prints = false; // the label's print rule; a label that does not print leaves its place empty
  int gridPlace = 0;   // full print: column × 10 + row of the form's character grid; 0 for none
};

// The labels of one part, in the form's order.
struct OverprintPart {
  std::vector<OverprintLabel> labels;
  const OverprintLabel *Find(const QString &name) const;
  // The text the label puts on paper: empty when it does not print or is missing.
  QString Printed(const QString &name) const;
};

// The print dialog's answers the content depends on, and the firm's books.
struct OverprintOptions {
  bool omitDate = false;
  bool omitAmount = false;
  bool omitPayerAccount = false;
  bool fullBooks = false; // the current firm keeps full books ("Ksiegowosc" 4)
};

// The switches of the part a band prints.
struct PartSwitches {
  bool on = true;      // the part prints at all
  bool date = false;   // its date switch (Date1 … Date4)
  bool ledger = false; // its ledger-account switch (Konto1 … Konto4)
};

// Where the line labels of the large part may reach: the right end of its widest line.
inline constexpr double kLargePartRightMm = 141.82;

// A text of exactly `width` characters: cut, or padded with blanks (printf's "%-w.ws").
QString FixedWidth(const QString &text, int width);

// The amount text of a pattern: the pattern's text before its first "N", the amount rounded to
// grosze with two decimals and a decimal comma, the pattern's text after that "N". Raises dz::Error
// "Kwota <amount> nie mieści się w polu kwoty formularza" when the text up to the amount's last
// digit is longer than the field's `width` characters: the form would show a wrong amount.
QString OverprintAmountText(const QString &pattern, const Money &amount, int width);

// The texts the overprint and full print fill alike.
QString TransferDateText(const QDate &date); // DD-MM-YYYY, empty for no date
// Lk + NrBanku + NrRachOdb, as checked against the account-number rule.
QString PayeeFullNumber(const TOverprintRow &row);
// The payee's account in boxes: check digits (2), bank (8) and the account (accountWidth for a ZUS
// payment, else 24), the social-insurance accounts filled in.
struct PayeeAccountBoxTexts {
  QString lk, bank, account;
};
PayeeAccountBoxTexts PayeeAccountBoxes(const TOverprintRow &row, int accountWidth);
// An older payee account on its line: bank number, "-", account.
QString OlderPayeeAccountText(const TOverprintRow &row);
// The payer's account in the 27 boxes of manual mode.
QString ManualPayerAccountBoxes(const TOverprintRow &row);
// The title rows of box mode: the identifiers of a ZUS or tax payment, else the two title lines.
void BoxTitleLines(const TOverprintRow &row, QString &line1, QString &line2);

// The large part (identical in all three layouts).
OverprintPart LargePartContent(const TOverprintRow &row, const TPrintPrzelCfg &cfg,
                               const OverprintOptions &options, const PartSwitches &part);

// The small part at the left of an order in the upright layout (Arial 9, wrapped).
OverprintPart UprightSmallPartContent(const TOverprintRow &row, const TPrintPrzelCfg &cfg,
                                      const OverprintOptions &options, const PartSwitches &part);

// One of the two narrow parts of the landscape layout with small parts: the first one's labels begin
// with "_", the second's with "__"; the lines sit where the narrow-part options put them, in their
// font.
OverprintPart NarrowPartContent(const TOverprintRow &row, const TPrintPrzelCfg &cfg,
                                const OverprintOptions &options, const PartSwitches &part, bool second);

// The small parts' payee account: a valid number in groups, anything else as composed from its
// pieces.
QString SmallPartAccountText(const TOverprintRow &row);

} // namespace dz
