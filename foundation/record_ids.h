// The counter files that give new rows their "@I". Several program copies on a network insert into
// the same tables, so each table keeps the last identifier given out in a small file beside it,
// <NAME>.INC (4 bytes, little-endian, signed), which a copy holds under an exclusive advisory lock
// only for the moment of drawing. A copy always takes the database's write lock first and the
// counter's lock second, so two copies never wait on each other.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace dz {

inline constexpr int kCounterTries = 50;
inline constexpr int kCounterPauseMs = 100;
inline constexpr int kConverterCounterTries = 10;

// "NPrzelew.DB" -> "NPRZELEW.INC": the name in Polish upper case, its first ".DB" removed, cut to
// 8 characters; "DEFAULT.INC" when nothing is left.
QString CounterFileName(const QString &tableFileName);

// The identifier after `counter` (nullopt: a new, empty counter file) for a table whose greatest
// "@I" is maxI. A counter behind the table jumps to maxI plus the user's number, so two users who
// catch up at the same moment do not draw the same value. Never 0 or below, never maxI or below.
// Raises when the 32-bit range is used up.
int32_t NextRecordId(std::optional<int32_t> counter, int64_t maxI, int userNo);

QByteArray CounterBytes(int32_t value);
// nullopt for an empty file; raises for a file of 1 to 3 bytes.
std::optional<int32_t> CounterFromBytes(const QByteArray &bytes, const QString &path);

// Draws the next identifier from <folder>/<NAME>.INC (created when missing): locks it, tried
// `tries` times `pauseMs` apart, reads it, writes the new value back to disk and unlocks it. The
// caller holds the database's write lock for the table. Raises dz::Error with nothing written
// when the file stays locked or cannot be read or written.
int32_t DrawCounterId(const QString &folder, const QString &tableFileName, int64_t maxI, int userNo,
                      int tries = kCounterTries, int pauseMs = kCounterPauseMs);

// The same for `count` rows inserted together: the first of `count` consecutive identifiers, the
// counter left at the last, so the file is locked and written once for the lot. Identifiers the
// caller does not use are never given out again.
int32_t DrawCounterIds(const QString &folder, const QString &tableFileName, int64_t maxI, int userNo,
                       int count, int tries = kCounterTries, int pauseMs = kCounterPauseMs);

} // namespace dz
