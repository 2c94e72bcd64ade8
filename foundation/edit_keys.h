// What the data-aware edit controls do with a key: which keys they swallow, which they leave to
// their own handling, and which they forward to the window that owns them (UM_KEYFORWARD), so that a
// window acts on its function keys wherever the focus stands. Plain rules over Qt key codes and
// our shift state, decided before any widget sees the key; the widgets in foundation/ui/ only carry
// out the plan.
#pragma once

#include "foundation/system_helpers.h"

#include <QtCore/qnamespace.h>
#include <cstdint>

namespace dz {

// The window that owns data-aware controls receives their forwarded keys (UM_KEYFORWARD) through
// this: the key (a Qt key code) and the shift word of ShiftStateToWord. The call is synchronous: the control
// goes on only after the window has handled the key.
class KeyForwardReceiver {
public:
  virtual ~KeyForwardReceiver() = default;
  virtual void KeyForwarded(int key, uint8_t shiftWord) = 0;
};

// Only the keyboard members of a shift state (Shift, Alt, Ctrl), for the "alone" tests.
inline ShiftState KeyboardShift(ShiftState s) {
  return s & (ssShift | ssAlt | ssCtrl);
}
// The shift state of Qt keyboard modifiers (mouse buttons are added by the caller).
ShiftState ShiftFromModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers ModifiersFromShift(ShiftState shift);

bool IsLetterKey(int key);   // A-Z
bool IsDigitKey(int key);    // 0-9, on the main block or the numeric pad
bool IsFunctionKey(int key); // F1-F12

// The plan for one key of an edit control. None of the three steps: the key is swallowed (the
// silent abort: it goes nowhere).
struct KeyPlan {
  bool forwardFirst = false; // forwarded before the control's own handling
  bool inherited = false;    // the control's own handling
  bool forwardAfter = false; // forwarded after it
  bool setEnter = false;     // ZDBDate: Enter was pressed
  bool clearEnter = false;   // ZDBDate: any other key
  bool swallowed() const { return !forwardFirst && !inherited && !forwardAfter; }
  bool forwarded() const { return forwardFirst || forwardAfter; }
};

// ZDBEdit and ZDateEdit: their own handling, then forwarded.
KeyPlan DBEditKeyPlan(int key, ShiftState shift);
KeyPlan DateEditKeyPlan(int key, ShiftState shift);
// ZDBComboBox: Ctrl+letter and the function keys are swallowed, and Page Down while its dataset
// browses; Esc with the list open only closes the list.
KeyPlan DBComboBoxKeyPlan(int key, ShiftState shift, bool datasetBrowsing, bool listOpen);
// ZDBDate: Enter sets its Enter flag and goes nowhere; any other key is forwarded first, then
// Page Down is swallowed and the rest handled by the control.
KeyPlan DBDateKeyPlan(int key, ShiftState shift);

// ZDBLookupComboBox.
struct LookupKeyPlan {
  enum class Before {
    Keep,        // the key goes to the control's own handling as it came
    OpenList,    // turned into Alt+Down or Alt+Up: the control's own handling opens the list
    CloseAccept, // F4: the list closes accepting the selection, and nothing else happens
  };
  enum class After {
    Nothing,
    Forward,               // to the owning window
    ClearChoice,           // Shift+Esc with the library on and the list open
    CallLibrary,           // with libraryKey
    ForwardAndCloseAccept, // a library key the list does not take: forwarded, list closed accepting
  };
  Before before = Before::Keep;
  bool inherited = true;
  After after = After::Nothing;
  int libraryKey = 0; // 0 for F2, else the key code of Insert, F6 or F7
};
// listOpen: the list's state when the key came; kartoteka: the library switch; ownerIsForm:
// the control has an owning window to forward to.
LookupKeyPlan DBLookupKeyPlan(int key, ShiftState shift, bool listOpen, bool kartoteka, bool ownerIsForm);

} // namespace dz
