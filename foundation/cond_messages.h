// Conditional messages: numbered warnings and questions that the user may silence with the check
// box "Nie pokazuj &więcej tego komunikatu". A silenced message is not shown again; the answer given
// when it was silenced is returned in its place until it is switched back on.
//
// Each caller picks the storage of its message: 0 is the program's own ini (shared by every user of
// the installation), 1 the current user's user<N>.ini. Both hold section "Komunikaty" with the show
// switch under the number ("7", default true) and the remembered answer under "_" and the number
// ("_7", default 6). With storage 1 and no user logged on the message is not shown and answers 0.
#pragma once

#include <QString>

namespace dz {

class Settings;

// Kinds of the window and the results its buttons give.
enum : int {
  CondWarning = 0,  // "Uwaga", "&OK" (1)
  CondQuestion = 1, // "Potwierdzenie", "&Tak" (6, default), "&Nie" (7)
  CondChoice = 2,   // "Uwaga", "Twórz" (1), "Usuń" (6), "Ignoruj" (7)
};
enum : int {
  CondStorageProgram = 0,
  CondStorageUser = 1,
};
// The result of closing the window with its close box.
inline constexpr int CondClosedResult = 2;

struct CondAnswer {
  int result = CondClosedResult;
  bool silenced = false; // the check box was ticked when the window closed
};

// What shows a conditional message: the window in the program, a script in tests.
class CondMessageWindow {
public:
  virtual ~CondMessageWindow() = default;
  virtual CondAnswer Show(int number, const QString &text, int kind) = 0;
};

class CondMessages {
public:
  // ownIniPath: the program's own ini (ProgramOwnIniPath() in the program).
  CondMessages(Settings &settings, CondMessageWindow &window, QString ownIniPath);

  // The window's result, or the remembered answer when the message is silenced. Errors writing the
  // silenced state reach the caller.
  int ShowCondMessage(int number, const QString &text, int storage, int kind);
  // Switches the message back on; the remembered answer stays.
  void ReenableCondMessage(int number, int storage);
  // "Przywróć warunkowe komunikaty": erases "Komunikaty" from the user's user<N>.ini and from the
  // program's own ini, then tells the user so.
  void ReenableAll();

private:
  bool ReadShow(int number, int storage) const;
  int ReadAnswer(int number, int storage) const;
  void WriteShow(int number, int storage, bool show);
  void WriteAnswer(int number, int storage, int answer);

  Settings &settings_;
  CondMessageWindow &window_;
  QString ownIniPath_;
};

} // namespace dz
