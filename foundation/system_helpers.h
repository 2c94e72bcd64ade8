// Small routines the windows and the data modules share: the shift state carried with forwarded
// keys, fitting a picture into a box, version comparison, the postal code in an address line,
// the auto-increment counter in a legacy table file, the internet connection, and the reversible
// scrambling of short stored texts.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

namespace dz {

// The members of a shift state, as the key messages of edit controls carry them.
enum ShiftFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
};
using ShiftState = unsigned;

// Shift is bit 1, Alt bit 6, Ctrl and the left, right and middle buttons bits 2 to 5; a double
// click is dropped. WordToShiftState is the exact inverse for the six members kept.
uint8_t ShiftStateToWord(ShiftState state);
ShiftState WordToShiftState(uint8_t word);

// The picture's size scaled down, proportions kept, to the box's width and then its height;
// never enlarged. A picture without size gives the box's height (with the picture's width).
QSize FitImageSize(QSize picture, int boxWidth, int boxHeight);

// -1, 0 or 1: both split at "." into at most four parts of digits; a fifth part raises.
int CompareVersions(const QString &a, const QString &b);

// 1-based position of the first "dd-ddd" postal code followed by a blank or the text's end; 0 if none.
int FindPostalCode(const QString &text);

// The auto-increment counter of a legacy table file (4 bytes little-endian at offset 73).
// A file that cannot be opened is reported ("Błąd otwarcia zbioru: ...") and reads 0.
int32_t ReadParadoxAutoInc(const QString &file);
void WriteParadoxAutoInc(const QString &file, int32_t value);

// Internet connection: whether the system has a route out (tests replace the probe).
using InternetProbe = std::function<bool()>;
void SetInternetProbe(InternetProbe probe);
bool IsInternetConnected();
// Raises "Brak dostępu do internetu" when not connected.
void RequireInternet();
// There is no dial-up to start here: true when connected.
bool ConnectInternet();
// A 32-bit process on a 64-bit Windows; never the case here.
bool IsWow64();

// Reversible scrambling of short stored texts. The text is taken in code page 1250; each byte
// moves within 1..255 by an amount depending only on its position and the text's length (a zero
// byte stays). The scrambled text holds one character per byte (U+0001..U+00FF).
QString ScrambleString(const QString &text);
QString UnscrambleString(const QString &text);
QByteArray ScrambleBytes(const QByteArray &bytes);
QByteArray UnscrambleBytes(const QByteArray &bytes);

} // namespace dz
