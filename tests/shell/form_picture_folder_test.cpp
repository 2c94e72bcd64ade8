// Pictures of the printed forms moved from BIN to IMAGES at the start; the generated pictures of
// the seed in a new database and the missing ones added at an opening.
#include "shell/form_picture_folder.h"

#include "printing/form_pictures.h"
#include "shell/database_root.h"
#include "support/scripted_user.h"

#include "support/file_helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;
using dz::test::Get;
using dz::test::Put;

class FormPictures : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString bin, images;
  void SetUp() override {
    bin = root.filePath("BIN");
    images = root.filePath("IMAGES");
    QDir().mkpath(bin);
    QDir().mkpath(images);
  }
  void Files(const QString &folder, const QStringList &names) {
    for (const QString &n : names)
      Put(QDir(folder).filePath(n), n.toLatin1());
  }
  QStringList In(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

struct GroupCase {
  const char *label;
  QStringList inBin;
  QStringList moved; // left in BIN: the rest
};

TEST_F(FormPictures, EachGroupMovesWithItsMarker) {
  const std::vector<GroupCase> cases = {
      // "?"s before the dot also take nothing: the marker goes with its group.
      {"zus b",
       {"3_ZUS_B.WMF", "3_ZUS_C1.WMF", "3_ABCDEF.WMF", "3_ABC.WMF", "3_ABCDEFG.WMF", "4_ABCDEF.WMF",
        "PROGRAM.INI"},
       {"3_ZUS_B.WMF", "3_ZUS_C1.WMF", "3_ABCDEF.WMF", "3_ABC.WMF"}},
      {"zus1 any match",
       {"7_ZUS1AB.WMF", "2_ZUS1.WMF", "2_ZUS2XY.WMF", "_ZUS1AB.WMF"},
       {"2_ZUS1.WMF", "7_ZUS1AB.WMF"}},
      {"pod",
       {"0_POD_R.WMF", "1_POD.WMF", "5_PODATEK.WMF", "5_ZUS.WMF"},
       {"0_POD_R.WMF", "1_POD.WMF", "5_PODATEK.WMF"}},
      {"zus2", {"0_ZUS2_B.WMF", "1_ZUSX.WMF", "1_POD.WMF"}, {"0_ZUS2_B.WMF", "1_ZUSX.WMF"}},
      {"no marker", {"1_POD.WMF", "1_ZUSX.WMF", "3_ABCDEF.WMF"}, {}},
      {"letter case", {"0_pod_r.wmf", "1_Pod.Wmf"}, {"0_pod_r.wmf", "1_Pod.Wmf"}},
  };
  for (const GroupCase &c : cases) {
    SCOPED_TRACE(c.label);
    QDir(bin).removeRecursively();
    QDir(images).removeRecursively();
    QDir().mkpath(bin);
    Files(bin, c.inBin);
    EXPECT_TRUE(MoveFormPictures(bin, images).isEmpty());
    QStringList left = c.inBin;
    for (const QString &m : c.moved)
      left.removeAll(m);
    left.sort();
    QStringList moved = c.moved;
    moved.sort();
    EXPECT_EQ(In(images), moved);
    EXPECT_EQ(In(bin), left);
    for (const QString &m : c.moved)
      EXPECT_EQ(Get(QDir(images).filePath(m)), m.toLatin1());
  }
}

TEST_F(FormPictures, ReplacesOlderPicturesAndMakesTheFolder) {
  QDir(images).removeRecursively();
  Files(bin, {"0_POD_R.WMF"});
  QDir().mkpath(root.filePath("images"));
  Put(root.filePath("images/0_pod_r.wmf"), "old");
  EXPECT_TRUE(MoveFormPictures(root.filePath("bin"), root.filePath("IMAGES")).isEmpty());
  EXPECT_EQ(In(root.filePath("images")), QStringList{"0_POD_R.WMF"});
  EXPECT_EQ(Get(root.filePath("images/0_POD_R.WMF")), "0_POD_R.WMF");
  EXPECT_TRUE(In(bin).isEmpty());
}

TEST_F(FormPictures, AFailedCopyKeepsTheGroupInBin) {
  Files(bin, {"0_POD_R.WMF", "1_POD.WMF", "3_ZUS_B.WMF"});
  // IMAGES is a file: nothing can be copied there.
  QDir(images).removeRecursively();
  Put(images, "not a folder");
  const QStringList failures = MoveFormPictures(bin, images);
  EXPECT_EQ(failures.size(), 2) << failures.join(" | ").toStdString();
  EXPECT_EQ(In(bin), (QStringList{"0_POD_R.WMF", "1_POD.WMF", "3_ZUS_B.WMF"}));
}

TEST_F(FormPictures, NoBinFolderIsNothingToDo) {
  EXPECT_TRUE(MoveFormPictures(root.filePath("nowhere"), images).isEmpty());
  EXPECT_TRUE(In(images).isEmpty());
}

} // namespace

namespace {

// The source seed with the generated pictures in its IMAGES, as the build lays it out.
QString SeedWithPictures(const QString &target) {
  const QString source = QDir(qEnvironmentVariable("DZ_TEST_DATA") + QStringLiteral("/../../data/seed")).absolutePath();
  QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString to = QDir(target).filePath(QDir(source).relativeFilePath(file));
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::copy(file, to);
  }
  WriteFormPictures(QDir(target).filePath(QStringLiteral("IMAGES")));
  return target;
}

TEST_F(FormPictures, NewDatabaseGetsThePicturesAndAnOpeningAddsTheMissingOnes) {
  dz::ScriptedUser user;
  const QString seed = SeedWithPictures(root.filePath("seed"));
  const QString db = root.filePath("nowa");
  CreateNewDatabase(db, seed);
  QStringList all = AllFormPictureFiles();
  all.sort();
  EXPECT_EQ(In(db + "/IMAGES"), all);

  // One deleted, one changed by the user, one kept in capitals by an older version.
  ASSERT_TRUE(QFile::remove(db + "/IMAGES/1_Kra_r.wmf"));
  Put(db + "/IMAGES/2_Pod_b.wmf", "moje");
  ASSERT_TRUE(QFile::rename(db + "/IMAGES/3_ZUS_b.wmf", db + "/IMAGES/3_ZUS_B.WMF"));
  EXPECT_TRUE(AddMissingFormPictures(seed, db + "/IMAGES").isEmpty());
  EXPECT_EQ(Get(db + "/IMAGES/1_Kra_r.wmf"), Get(seed + "/IMAGES/1_Kra_r.wmf"));
  EXPECT_EQ(Get(db + "/IMAGES/2_Pod_b.wmf"), "moje");
  EXPECT_EQ(In(db + "/IMAGES").size(), 91);

  // A folder without IMAGES gets it; a seed without pictures adds nothing.
  EXPECT_TRUE(AddMissingFormPictures(seed, root.filePath("stara/IMAGES")).isEmpty());
  EXPECT_EQ(In(root.filePath("stara/IMAGES")).size(), 91);
  EXPECT_TRUE(AddMissingFormPictures(root.filePath("pusty"), images).isEmpty());
  EXPECT_TRUE(In(images).isEmpty());
}

} // namespace
