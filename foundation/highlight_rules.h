// The rules behind the per-user highlights of a row and the rights condition of a table, kept apart
// from the table class so that they can be checked case by case.
//
// A row is highlighted for user n when bit n-1 of "@P" is set; "@PS" repeats it as text, character n
// being '1' or '0'. "@P" is a 32-bit signed column, so only users 1..32 have a bit (user 32 owns the
// sign bit) and the mask is always handled in its sign-extended form.
#pragma once

#include "platform/db_filter.h"

#include <QString>
#include <cstdint>

namespace dz {

inline constexpr int kHighlightUsers = 32;
inline constexpr int kHighlightCharsLength = 33;

// Whether the user number has a highlight bit.
bool HasHighlightBit(int userNo);
// The user's bit as "@P" stores it. Raises the refusal text of HighlightUserRefusal() for a user
// without a bit.
int64_t HighlightBit(int userNo);
// "Podświetlanie pozycji jest dostępne tylko dla użytkowników o numerach od 1 do 32".
QString HighlightUserRefusal();
// Whether the user's bit is set in a stored "@P" value.
bool HighlightBitSet(int64_t mask, int userNo);
// The rows the user highlighted, as an SQL condition on "@P"; no row for a user without a bit.
SqlFragment HighlightedRowsCondition(int userNo);
// "@PS" padded with '0' to 33 characters, with '1' (on) or '0' (off) at the user's position.
QString WithUserHighlightChar(const QString &chars, int userNo, bool on);

// The rights condition of a table. The marker "[@I]<0" (the user may see no row) is turned into a
// condition this table can evaluate: itself with "@I", else "[@F7]<0" with "@F7", else "[@P]<0" with
// "@P". Without "@I" and "@F7" the text cannot express it safely ("@P" is negative for user 32's
// highlights): hideAll then tells the table to hide every row whatever the text says.
struct RightsCondition {
  QString text;
  bool hideAll = false;
};
RightsCondition MakeRightsCondition(const QString &rightsFilter, bool hasI, bool hasF7, bool hasP);

class ZTable;
// The current user's "@PS" of the table's current record with his character set ('1') or cleared
// ('0' with unhighlight), written into the record only while it is edited or inserted; empty for a
// table without "@PS" (foundation/ztable_highlights.cpp).
QString SetUserHighlightChar(ZTable &table, bool unhighlight);

} // namespace dz
