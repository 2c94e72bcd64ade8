// The scripted user of the tests: installed for the scope of a test, answering questions from its
// queue; an unexpected question or an answer left unused fails the running test.
#pragma once

#include "foundation/scripted_messages.h"

#include <gtest/gtest.h>

namespace dz {

class ScriptedUser : public ScriptedMessages {
public:
  ScriptedUser()
      : ScriptedMessages([](const QString &message) { ADD_FAILURE() << message.toStdString(); }),
        scope_(this) {}

private:
  ScopedUserMessages scope_;
};

} // namespace dz
