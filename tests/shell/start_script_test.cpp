// The start command of the README as a new user runs it (tools/start.sh, which tools/run.sh ends
// in), with a stand-in program that writes down its arguments: without a folder it names no
// "/DB:" and leaves the program its remembered folder, ~/DEzozore for a new user; a folder given
// is passed on unchecked and nothing is made on the way.
#include "foundation/ini_file.h"
#include "support/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/patience.h"

namespace {

using namespace dz;

class StartScript : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString home, config, program, out;

  void SetUp() override {
    home = root.filePath("home");
    config = root.filePath("config");
    QDir().mkpath(home);
    program = root.filePath("program.sh");
    out = root.filePath("args.txt");
    test::Put(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ARGS_OUT\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // The script's exit code; the program's arguments come back in `args`.
  int Start(const QStringList &arguments, QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("ARGS_OUT", out);
    p.setProcessEnvironment(env);
    const QString script =
        QDir(qEnvironmentVariable("DZ_TEST_DATA") + "/../../tools").absoluteFilePath("start.sh");
    p.start("bash", QStringList{script, program} + arguments);
    EXPECT_TRUE(p.waitForFinished(dz::test::kPatienceMs));
    EXPECT_TRUE(p.readAllStandardError().isEmpty());
    args = QString::fromUtf8(test::Get(out)).split('\n', Qt::SkipEmptyParts);
    QFile::remove(out);
    return p.exitCode();
  }
  QString RememberedFolder() {
    return IniFile(config + "/DEzozore/DEzozore.ini")
        .ReadString(QStringLiteral("Katalog główny"), QStringLiteral("Katalog"), QString());
  }
};

TEST_F(StartScript, NewUserStartsOnTheRememberedFolderWithoutDB) {
  QStringList args;
  EXPECT_EQ(Start({}, args), 0);
  EXPECT_TRUE(args.isEmpty()) << qPrintable(args.join(' '));
  EXPECT_EQ(RememberedFolder(), home + "/DEzozore");
  EXPECT_FALSE(QFileInfo::exists(home + "/DEzozore")) << "the program makes the database, not the script";
  EXPECT_EQ(QFile::permissions(config + "/DEzozore") & (QFile::ReadOther | QFile::ReadGroup), 0);

  // A folder the program remembers (another one chosen since) is left as it is.
  IniFile(config + "/DEzozore/DEzozore.ini")
      .WriteString(QStringLiteral("Katalog główny"), QStringLiteral("Katalog"), root.filePath("inna"));
  EXPECT_EQ(Start({}, args), 0);
  EXPECT_TRUE(args.isEmpty());
  EXPECT_EQ(RememberedFolder(), root.filePath("inna"));
}

TEST_F(StartScript, AGivenPathGoesToTheProgramUnchecked) {
  const QString file = root.filePath("plik.txt");
  test::Put(file, "x");
  QStringList args;
  for (const QString &path : {file, file + "/baza", root.filePath("nowa/baza")}) {
    EXPECT_EQ(Start({path}, args), 0);
    EXPECT_EQ(args, QStringList{"/DB:" + path});
  }
  EXPECT_FALSE(QFileInfo::exists(root.filePath("nowa")));
  EXPECT_FALSE(QFileInfo::exists(config + "/DEzozore/DEzozore.ini"));
}

} // namespace
