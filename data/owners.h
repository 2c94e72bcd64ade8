// The code lists of the owners' table (Owners.DB) and the small rules that need no table: the texts
// of the coded fields, the address options and the sex read from a first name. The rules bound to
// the table are the central data module's (owners.cpp). The voivodeships are the firms' list
// (VoivodeshipNames, data/firm_rules.h).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace dz {

class Field;

const QStringList &OwnerKindNames();       // "Rodzaj"
const QStringList &DocumentKindNames();    // "Rodzaj dokumentu"
const QStringList &PensionRightNames();    // "Prawo do emer-renty"
const QStringList &DisabilityGroupNames(); // "Grupa inwalidzka"
const QStringList &TaxLimitNames();        // "Ograniczenie_podatku"
const QStringList &SexNames();             // "Plec"

// A coded field of Owners.DB and its list; null for a field that is not coded by a list.
const QStringList *OwnerCodeList(const QString &fieldName);

// The text of a coded field of Owners.DB by its name, and a typed text into it (a text not in the
// list changes nothing); also for a one-field table whose field has the same name.
QString OwnerCodeText(const Field &field);
void SetOwnerCodeText(Field &field, const QString &text);

// "@ZOps" and "@KOps" share one code space: 0 and 2 show "0", 1 and 3 show "1", 4 shows "2",
// anything else nothing. Typed: "@ZOps" takes "0" as 0 and "1" as 1; "@KOps" "0" as 2, "1" as 3 and
// "2" as 4; another text changes nothing.
QString AddressOptionText(const QVariant &code);
std::optional<int> ResidenceOptionCode(const QString &text);
std::optional<int> CorrespondenceOptionCode(const QString &text);

// The sex of a first name: 0 "kobieta" when it ends in "a" (any case), else 1; none for an empty name.
std::optional<int> SexOfFirstName(const QString &firstName);

// The 14 fields of one address set, without prefix, in the order they are copied.
const QStringList &OwnerAddressFields();

} // namespace dz
