// The key rules of the data-aware edit controls.
#include "foundation/edit_keys.h"

namespace dz {

// Modifiers other than these three, such as the numeric pad's flag, leave no trace in the result,
// so they can't upset the tests for a modifier pressed alone.
ShiftState ShiftFromModifiers(Qt::KeyboardModifiers modifiers) {
  ShiftState s = 0;
  if (modifiers & Qt::ShiftModifier)
    s |= ssShift;
  if (modifiers & Qt::ControlModifier)
    s |= ssCtrl;
  if (modifiers & Qt::AltModifier)
    s |= ssAlt;
  return s;
}

Qt::KeyboardModifiers ModifiersFromShift(ShiftState shift) {
  Qt::KeyboardModifiers m;
  if (shift & ssShift)
    m |= Qt::ShiftModifier;
  if (shift & ssCtrl)
    m |= Qt::ControlModifier;
  if (shift & ssAlt)
    m |= Qt::AltModifier;
  return m;
}

// Qt gives A to Z one unbroken range of codes, the same with or without Shift. Accented letters
// have codes outside it and don't count.
bool IsLetterKey(int key) {
  return key >= Qt::Key_A && key <= Qt::Key_Z;
}
bool IsDigitKey(int key) {
  return key >= Qt::Key_0 && key <= Qt::Key_9;
}
bool IsFunctionKey(int key) {
  return key >= Qt::Key_F1 && key <= Qt::Key_F12;
}

KeyPlan DBEditKeyPlan(int, ShiftState) {
  KeyPlan p;
  p.inherited = true;
  p.forwardAfter = true;
  return p;
}

KeyPlan DateEditKeyPlan(int key, ShiftState shift) {
  return DBEditKeyPlan(key, shift);
}

KeyPlan DBComboBoxKeyPlan(int key, ShiftState shift, bool datasetBrowsing, bool listOpen) {
  KeyPlan p;
  // Equality, not a bit test: Ctrl+A returns the empty plan and is swallowed, while Ctrl+Shift+A
  // goes on to the rules below.
  if (KeyboardShift(shift) == ssCtrl && IsLetterKey(key))
    return p;
  if (IsFunctionKey(key) || (key == Qt::Key_PageDown && datasetBrowsing))
    return p;
  p.inherited = true;
  p.forwardAfter = !(key == Qt::Key_Escape && listOpen);
  return p;
}

KeyPlan DBDateKeyPlan(int key, ShiftState) {
  KeyPlan p;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // swallowed() ignores the Enter flags and is true for this plan too, so setEnter has to be
    // read separately.
    p.setEnter = true;
    return p;
  }
  p.clearEnter = true;
  p.forwardFirst = true;
  p.inherited = key != Qt::Key_PageDown;
  return p;
}

// Works in two stages: first what happens to the key before the control's own handling, then what
// follows it. The second stage judges the list as the first leaves it. With a closed list, "A"
// gives OpenList, so open becomes true and the key isn't forwarded.
LookupKeyPlan DBLookupKeyPlan(int key, ShiftState shift, bool listOpen, bool kartoteka, bool ownerIsForm) {
  using Before = LookupKeyPlan::Before;
  using After = LookupKeyPlan::After;
  LookupKeyPlan p;
  const ShiftState kb = KeyboardShift(shift);
  const bool alt = kb & ssAlt;
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && !listOpen && !alt) {
    p.before = Before::OpenList;
  } else if (key == Qt::Key_F4) {
    p.before = Before::CloseAccept;
    p.inherited = false;
    return p;
  } else if ((IsLetterKey(key) || IsDigitKey(key)) && !listOpen && !alt) {
    p.before = Before::OpenList;
  }
  // The list as the rules after the control's own handling see it.
  const bool open = listOpen || p.before == Before::OpenList;

  if (key == Qt::Key_Escape) {
    // The control still handles the key, since inherited stays true; only the follow-up is
    // dropped.
    if (kb == ssAlt || kb == ssCtrl)
      return p;
    if ((kb & ssShift) && kartoteka && open)
      p.after = After::ClearChoice;
    else if (ownerIsForm && !open)
      p.after = After::Forward;
    return p;
  }
  if (key == Qt::Key_F2 || key == Qt::Key_Insert || key == Qt::Key_F6 || key == Qt::Key_F7) {
    // Only a single modifier stops the follow-up; Ctrl+Shift+F2 equals none of the three and goes
    // on.
    if (kb == ssAlt || kb == ssShift || kb == ssCtrl)
      return p;
    if (kartoteka && open) {
      p.after = After::CallLibrary;
      p.libraryKey = key == Qt::Key_F2 ? 0 : key;
    } else {
      p.after = After::ForwardAndCloseAccept;
    }
    return p;
  }
  if (ownerIsForm && !open)
    p.after = After::Forward;
  return p;
}

} // namespace dz
