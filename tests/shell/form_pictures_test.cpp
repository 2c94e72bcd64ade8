// Pictures of the printed forms moved from BIN to IMAGES at the start.
#include "shell/form_pictures.h"

#include "support/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;
using dz::test::Get;
using dz::test::Put;

// Each test gets its own temporary root, so what one test moves or deletes can't reach the next.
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
  // The content of each file is its own name, so a later read shows whether a picture arrived
  // under the right name.
  void Files(const QString &folder, const QStringList &names) {
    for (const QString &n : names)
      Put(QDir(folder).filePath(n), n.toLatin1());
  }
  // A folder that doesn't exist lists as empty, so an empty list alone doesn't prove that the
  // folder is there.
  QStringList In(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

struct GroupCase {
  const char *label;
  QStringList inBin;
  QStringList moved; // left in BIN: the rest
};

TEST_F(FormPictures, EachGroupMovesWithItsMarker) {
  // In "zus b" the marker 3_ZUS_B.WMF takes names with up to six characters after "3_": 3_ABC and
  // 3_ABCDEF go, 3_ABCDEFG with seven stays, and so does 4_ABCDEF.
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
    // Both folders are emptied, or files left from the case before would show up in the lists.
    // IMAGES is not made again here, so the move has to make it.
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
  // Only a lower-case "images" is left, while the call asks for "bin" and "IMAGES": both folders
  // must be found whatever their letter case.
  QDir(images).removeRecursively();
  Files(bin, {"0_POD_R.WMF"});
  QDir().mkpath(root.filePath("images"));
  Put(root.filePath("images/0_pod_r.wmf"), "old");
  EXPECT_TRUE(MoveFormPictures(root.filePath("bin"), root.filePath("IMAGES")).isEmpty());
  // One name in the list means that the old 0_pod_r.wmf was replaced, not kept beside the new
  // file.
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
  // Three files but two failures: 1_POD.WMF goes with the marker 0_POD_R.WMF, so the count follows
  // the groups.
  EXPECT_EQ(failures.size(), 2) << failures.join(" | ").toStdString();
  EXPECT_EQ(In(bin), (QStringList{"0_POD_R.WMF", "1_POD.WMF", "3_ZUS_B.WMF"}));
}

TEST_F(FormPictures, NoBinFolderIsNothingToDo) {
  EXPECT_TRUE(MoveFormPictures(root.filePath("nowhere"), images).isEmpty());
  EXPECT_TRUE(In(images).isEmpty());
}

} // namespace
