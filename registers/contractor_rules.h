// The rules of the contractors register that need no window: the name lines a new contractor takes
// from its full data, the memo lines written before a post, the addresses handed to the desktop's
// opener (only a web page or a plain e-mail address, never a file or a program), the address block
// of envelopes and labels with the question before printing contractors without an address, and
// the texts of the guarded delete of an address still in use.
#pragma once

#include "foundation/polish_text.h"

#include <QString>
#include <QStringList>

namespace dz {

class Dataset;
class Field;

// After "Dane" changed on a contractor being inserted or edited: an empty "Skrot" takes the first
// line, and when "Nazwa 1" is empty "Nazwa 1" and "Nazwa 2" take the first and second lines (an
// absent line gives an empty text). Nothing while the dataset browses.
void NamesFromContractorData(Dataset &contractors);

// The address the desktop opens for a stored "E-mail": "mailto:" and the address percent-encoded.
// Only a plain address passes: one "@" with text on both sides, no blanks and none of "?", "&",
// ",", ";" (they would add recipients, a body or attachments); else raises
// "Nieokreślony lub nieprawidłowy adres e-mail".
QString ContractorMailAddress(const QString &stored);
// The address the desktop opens for a stored "Www": http or https, a text without a scheme opened as
// http. Any other scheme, a text with "@", an address without a host or one that is not a valid web
// address raises "Nieokreślony lub nieprawidłowy adres www".
QString ContractorWebAddress(const QString &stored);
// Whether the grid's menu offers the two actions (the stored text may still be refused).
bool MailItemEnabled(const QString &stored);
bool WebItemEnabled(const QString &stored);

// The lines envelopes and labels print for the current contractor: "Dane do korespondencji" when
// not empty, else the name and address lines of the record page ("Nazwa 1", "Nazwa 2"), else
// "Dane" (which a new contractor only gets as a copy of "Skrot"). Empty lines are left out.
QStringList ContractorAddressLines(Dataset &dataset);
// Whether the lines hold more than a name: a line after the first, or a postal code.
bool HasStreetAndTown(const QStringList &lines);
// The address block of envelopes and labels: ContractorAddressLines, HTML-escaped, joined by
// "<BR>", inside <div class="adres"> … </div>.
void ContractorAddressBlock(Dataset &dataset, QString &text);

// Whether the current contractor's lines hold a street and town.
bool ContractorHasAddress(Dataset &contractors);
// The short names of the contractors about to be printed (every row, or the current one) whose
// lines have no street and town. The table is left on the row it stood on.
QStringList ContractorsWithoutAddress(Dataset &contractors, bool allRows);
// Before labels: when some contractors about to be printed have no street and town, the user is
// told which and asked whether to print anyway; returns whether to print.
bool ConfirmContractorAddresses(Dataset &contractors, bool allRows);
QString MissingAddressQuestion(const QStringList &shortNames);
// Before envelopes: the contractors without a street and town are named and the user is asked
// whether their envelopes are printed too. Returns true for "Tak" (or when there are none); after
// "Nie" only the contractors with an address (ContractorHasAddress) get envelopes, which for the
// current contractor alone means none.
bool ConfirmEnvelopesWithoutAddress(Dataset &contractors, bool allRows);
QString MissingAddressEnvelopesQuestion(const QStringList &shortNames);

// The message and details shown when an address of the history is still used by documents.
QString AddressInUseMessage();
QString AddressInUseDetails(int documents);

} // namespace dz
