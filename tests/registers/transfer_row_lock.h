// Another program copy for the transfer register's tests: a process that holds one transfer row in
// edit until the holder goes out of scope.
#pragma once

#include "platform/db_dataset.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace dz::test {

// Holds the transfer row of that id in edit in a child process until destroyed.
class RowLockHolder {
public:
  RowLockHolder(const QString &folder, qint64 id) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_ = fork();
    if (pid_ == 0) {
      char result = 'E';
      try {
        Database db(folder, false, QStringLiteral("ANNA"));
        Dataset ds(&db);
        ds.setTableName(QStringLiteral("NPrzelew.DB"));
        ds.open();
        if (ds.locate(QStringLiteral("@I"), id)) {
          ds.edit();
          result = 'L';
        }
        if (write(fds[1], &result, 1) != 1)
          _exit(1);
        for (;;)
          pause();
      } catch (...) {
      }
      if (write(fds[1], &result, 1) != 1)
        _exit(1);
      _exit(1);
    }
    close(fds[1]);
    char c = 0;
    EXPECT_EQ(read(fds[0], &c, 1), 1);
    EXPECT_EQ(c, 'L');
    close(fds[0]);
  }
  ~RowLockHolder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

private:
  pid_t pid_ = -1;
};

} // namespace dz::test
