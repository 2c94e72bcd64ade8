// Helpers the windows use on their controls: the forwarding of a key to the control's owning
// window, the uniform read-only look, the combo boxes shown from their bound fields, finding the
// first control that can take the focus, and the standard buttons and places of dialogs.
#pragma once

#include "foundation/edit_keys.h"

#include <QColor>
#include <QPoint>

#include <optional>

class QAbstractButton;
class QAbstractItemView;
class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QToolButton;
class QWidget;

namespace dz {

class ZDBComboBox;
class ZDBDate;
class ZDBEdit;
class ZDBLookupComboBox;

// ---- Key forwarding (UM_KEYFORWARD)

// The window that owns the control is its nearest ancestor that either receives forwarded keys
// (KeyForwardReceiver) or, for a control bound to a ZTable, owns tables (TableOwner: the key comes
// as UM_KEYFORWARD with the key and the shift word). KeyOwnerOf gives the first kind only.
KeyForwardReceiver *KeyOwnerOf(const QWidget *control);
bool HasKeyOwner(const QWidget *control);
// The shift state of a key event's modifiers with the mouse buttons held now.
ShiftState CurrentShiftState(Qt::KeyboardModifiers modifiers);
// Hands the key to the owning window and returns after it was handled; false without an owner.
bool ForwardKey(const QWidget *control, int key, ShiftState shift);

// ---- Read-only look. Edits stay enabled when read-only, so that their text can still be selected
// and copied; the colour tells that they cannot be changed. Editable controls get the window
// colour (the palette's base colour).
void SetEditReadOnly(QLineEdit *edit, bool readOnly, const QColor &color);
void SetMemoReadOnly(QPlainTextEdit *memo, bool readOnly, const QColor &color);
void SetMemoReadOnly(QTextEdit *memo, bool readOnly, const QColor &color);
void SetDBEditReadOnly(ZDBEdit *edit, bool readOnly, const QColor &color);
void SetDBMemoReadOnly(QPlainTextEdit *memo, bool readOnly, const QColor &color);
void SetDBDateEditReadOnly(ZDBDate *edit, bool readOnly, const QColor &color);
void SetDBComboBoxReadOnly(ZDBComboBox *combo, bool readOnly, const QColor &color);
void SetDBLookupReadOnly(ZDBLookupComboBox *lookup, bool readOnly, const QColor &color);
// Lists are disabled when read-only.
void SetListBoxReadOnly(QAbstractItemView *list, bool readOnly, const QColor &color);
// A radio group: disabled and without tab stop when read-only.
void SetDBRadioGroupReadOnly(QGroupBox *group, bool readOnly);
void SetButtonReadOnly(QAbstractButton *button, bool readOnly);
void SetCheckBoxReadOnly(QCheckBox *box, bool readOnly);
void SetSpeedButtonReadOnly(QToolButton *button, bool readOnly);
// Whether Tab reaches the control.
bool IsTabStop(const QWidget *control);

// ---- Combo boxes and focus

// Every bound ZDBComboBox under the container shows the item its field gives; an error on one
// combo is ignored and the walk goes on.
void SyncDBComboBoxes(QWidget *container);

// The control and all its parents up to `window` are not hidden.
bool ParentsVisible(const QWidget *control, const QWidget *window);
// The preferred control when it is visible (with its parents up to the window), enabled and a tab
// stop; otherwise the first such control of the window's tab order. With `focus` it takes the
// focus. False when none was found or anything failed.
bool FocusFirstControl(bool focus, QWidget *window, QWidget *preferred = nullptr);

// ---- Dialogs

// A button that closes its window without taking what was typed: a field left for it checks
// nothing.
void MarkCancelButton(QAbstractButton *button);
bool IsCancelButton(const QWidget *widget);
// The standard buttons of a box get the system's captions ("&OK", "&Anuluj", "&Tak", "&Nie"); the
// one that rejects is marked as a cancel button.
void PolishStandardButtons(QDialogButtonBox *box);
// Places a window in the middle of the free area of its screen.
void CentreOnScreen(QWidget *window);

// ---- Captions shown whole

// The width a caption's text takes at the widget's font: its widest line, without the "&".
int CaptionTextWidth(const QWidget *widget, const QString &text);
// Record pages placed by coordinates (no Qt layout) get their captions' widths at the font Qt
// really uses: every label, check box and radio button as wide as its text, every fixed-list
// combo as wide as its longest item; a neighbour that would cover a text moves right, with what
// stands beside it in its row and the control under it; containers grow to hold what they hold.
// Containers with a Qt layout are left to it. Runs through the whole tree under the container.
void FitCaptions(QWidget *container);

// The width a window needs for its caption to show whole in its title bar (the title's text at the
// bold font window managers use, with room for the icon and the buttons).
int CaptionBarWidth(const QWidget *window);

// ---- Window places (the arithmetic in foundation/window_place.h)

// The frame a window has, or, before the window manager has framed it, the one seen on another
// window.
QMargins ExpectedFrameMargins(const QWidget *window);
// The place a window is stored by: its frame's top-left corner.
QPoint WindowPlace(const QWidget *window);
// The program's main window (a shown top-level main window other than the window itself), or none.
QWidget *MainWindowOf(const QWidget *window);
// Puts the window's frame's top-left corner at the place, the whole frame on the free area of its
// screen, whether or not the window was shown yet. Size the window first.
void PlaceWindow(QWidget *window, QPoint frameTopLeft);
// Places a window at its kept place; one with none (or only the design's corner 0,0) stands just
// below the main window, leaving its menu and toolbar in reach. Without a main window a kept place
// still stands and a window without one stays where it is.
void PlaceKeptOrBelowMain(QWidget *window, std::optional<QPoint> kept);
// From now on every framed window the program shows (a dialog placed by the toolkit over a main
// window that is a strip across the screen's top, a message box) comes whole onto the free area of
// its screen, its title bar visible. Maximised and frameless windows are left as they are.
void KeepWindowsOnScreen();
// Places a window centred on another one (the main window); when the other is too low to hold it
// (the main window is a strip across the top of the screen) it stands just below it. It never
// leaves the screen's free area.
void CentreOnWindow(QWidget *window, const QWidget *over);

} // namespace dz
