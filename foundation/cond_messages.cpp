/*
 * Asks numbered messages through a window the caller supplies and remembers the ones the user
 * silenced. ShowCondMessage reads the show switch first: a silenced number gets its stored answer
 * with no window and no beep, any other goes to the window, and a ticked check box stores the
 * switch and the answer. The storage argument picks the place, the program's ini for
 * CondStorageProgram and the user's settings for any other value, so silencing, reading and
 * re-enabling a number must use the same one.
 */
#include "foundation/cond_messages.h"

#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"

namespace dz {

namespace {

const QString kSection = QStringLiteral("Komunikaty");
constexpr int kDefaultAnswer = 6;

QString ShowKey(int number) {
  return QString::number(number);
}
// Message 7 keeps its switch under "7" and its answer under "_7", so both fit in one section
// without colliding.
QString AnswerKey(int number) {
  return QLatin1Char('_') + QString::number(number);
}

} // namespace

CondMessages::CondMessages(Settings &settings, CondMessageWindow &window, QString ownIniPath)
    : settings_(settings), window_(window), ownIniPath_(std::move(ownIniPath)) {}

bool CondMessages::ReadShow(int number, int storage) const {
  if (storage == CondStorageProgram)
    return IniFile(ownIniPath_).ReadBool(kSection, ShowKey(number), true);
  return settings_.ReadUserBool(kSection, ShowKey(number), 1, true);
}

int CondMessages::ReadAnswer(int number, int storage) const {
  if (storage == CondStorageProgram)
    return IniFile(ownIniPath_).ReadInteger(kSection, AnswerKey(number), kDefaultAnswer);
  return settings_.ReadUserInteger(kSection, AnswerKey(number), 1, kDefaultAnswer);
}

void CondMessages::WriteShow(int number, int storage, bool show) {
  if (storage == CondStorageProgram)
    IniFile(ownIniPath_).WriteBool(kSection, ShowKey(number), show);
  else
    settings_.WriteUserBool(kSection, ShowKey(number), 1, show);
}

void CondMessages::WriteAnswer(int number, int storage, int answer) {
  if (storage == CondStorageProgram)
    IniFile(ownIniPath_).WriteInteger(kSection, AnswerKey(number), answer);
  else
    settings_.WriteUserInteger(kSection, AnswerKey(number), 1, answer);
}

int CondMessages::ShowCondMessage(int number, const QString &text, int storage, int kind) {
  // The stored answer is returned whatever the kind; a switch that is off with no answer beside it
  // gives 6, the Yes of a question.
  if (!ReadShow(number, storage))
    return ReadAnswer(number, storage);
  if (Vars().SoundOnWarning)
    if (UserMessages *m = CurrentUserMessages())
      m->Beep();
  const CondAnswer answer = window_.Show(number, text, kind);
  if (answer.silenced) {
    if (storage == CondStorageProgram) {
      // One change of the file for both keys.
      IniFile(ownIniPath_).Update([&](IniDocument &d) {
        d.SetValue(kSection, ShowKey(number), QStringLiteral("0"));
        d.SetValue(kSection, AnswerKey(number), QString::number(answer.result));
      });
    } else {
      WriteShow(number, storage, false);
      WriteAnswer(number, storage, answer.result);
    }
  }
  return answer.result;
}

void CondMessages::ReenableCondMessage(int number, int storage) {
  WriteShow(number, storage, true);
}

void CondMessages::ReenableAll() {
  // Without a user ini only the program's section is erased. Answers go together with switches, so
  // the defaults, shown and 6, apply again.
  if (IniFile *user = settings_.UserIni())
    user->EraseSection(kSection);
  IniFile(ownIniPath_).EraseSection(kSection);
  InfoMsg(QStringLiteral("OK. Wszystkie warunkowe komunikaty zostały przywrócone"));
}

} // namespace dz
