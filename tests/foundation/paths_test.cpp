/*
 * Checks path building and the lookup of files whose spelling on disk differs in case from the one
 * asked for. Each lookup test builds a small folder tree in a temporary directory and compares
 * results with the spelling stored there. Find functions return nothing when an entry is missing,
 * while Resolve functions keep the part that exists and append the rest as given. Paths relative
 * to a root may not leave it, whereas whole paths may contain "..". One test changes the working
 * folder of the process and must put it back.
 */
#include "foundation/paths.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A database folder as older versions left it: mixed spelling of folders and files.
QString makeTree(const QTemporaryDir &tmp) {
  QDir root(tmp.path());
  root.mkpath(QStringLiteral("Bin"));
  root.mkpath(QStringLiteral("DANE.1/Export"));
  QFile f(root.filePath(QStringLiteral("Bin/Firm.db")));
  f.open(QIODevice::WriteOnly);
  f.close();
  // Just the path is returned, so the caller must keep its QTemporaryDir alive; its destructor
  // deletes the tree.
  return tmp.path();
}

} // namespace

TEST(Paths, BuildsWithNativeSeparator) {
  const QChar s = QDir::separator();
  // Both slash kinds become the native separator, so the expected text is built from
  // QDir::separator() to hold on each platform.
  EXPECT_EQ(dz::NativePath(QStringLiteral("a\\b/c")), QStringLiteral("a%1b%1c").arg(s));
  // A trailing separator on the base and a leading one on the addition merge into one.
  EXPECT_EQ(dz::JoinPath(QStringLiteral("/db/"), QStringLiteral("\\BIN\\program.ini")),
            QDir::toNativeSeparators(QStringLiteral("/db/BIN/program.ini")));
  EXPECT_EQ(dz::JoinPath(QStringLiteral("/db"), QStringLiteral("DANE.1")),
            QDir::toNativeSeparators(QStringLiteral("/db/DANE.1")));
  // An empty base adds no separator, since that would turn a relative path into an absolute one.
  EXPECT_EQ(dz::JoinPath(QString(), QStringLiteral("a/b")), QDir::toNativeSeparators(QStringLiteral("a/b")));
}

TEST(Paths, FindsExistingEntriesWhateverTheCase) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString root = makeTree(tmp);
  // Single dots are skipped. A ".." is refused even where the result would stay inside the root,
  // as in BIN/../DANE.1, and so is an absolute path.
  const struct {
    const char *relative;
    const char *found; // empty: not found
  } cases[] = {
      {"BIN", "Bin"},
      {"bin\\FIRM.DB", "Bin/Firm.db"},
      {"Bin/Firm.db", "Bin/Firm.db"},
      {"dane.1/EXPORT", "DANE.1/Export"},
      {"./BIN/./firm.DB", "Bin/Firm.db"},
      {"BIN/Firm.px", ""},
      {"TEMP", ""},
      {"../x", ""},
      {"BIN/../DANE.1", ""},
      {"/etc", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.relative);
    const auto found = dz::FindPathNoCase(root, QString::fromUtf8(c.relative));
    if (*c.found == 0) {
      EXPECT_FALSE(found.has_value());
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, dz::JoinPath(root, QString::fromUtf8(c.found)));
    }
  }
  // Here the root is part of the path, so the lookup starts from a whole path and not from a given
  // folder.
  const auto whole = dz::FindExistingPathNoCase(root + QStringLiteral("/BIN/FIRM.DB"));
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*whole, dz::JoinPath(root, QStringLiteral("Bin/Firm.db")));
  // A missing folder in the middle, or a missing root, gives no result and no exception.
  EXPECT_FALSE(dz::FindExistingPathNoCase(root + QStringLiteral("/nope/FIRM.DB")).has_value());
  EXPECT_FALSE(dz::FindPathNoCase(root + QStringLiteral("/missing"), QStringLiteral("x")).has_value());
}

// Needs a file system that tells case apart, because both folders have to exist side by side.
TEST(Paths, ExactSpellingWinsOverOtherVariants) {
  QTemporaryDir tmp;
  QDir root(tmp.path());
  root.mkpath(QStringLiteral("bin"));
  root.mkpath(QStringLiteral("BIN"));
  EXPECT_EQ(*dz::FindPathNoCase(tmp.path(), QStringLiteral("bin")),
            dz::JoinPath(tmp.path(), QStringLiteral("bin")));
  EXPECT_EQ(*dz::FindPathNoCase(tmp.path(), QStringLiteral("BIN")),
            dz::JoinPath(tmp.path(), QStringLiteral("BIN")));
  // Neither spelt this way: the first in name order.
  EXPECT_EQ(*dz::FindPathNoCase(tmp.path(), QStringLiteral("Bin")),
            dz::JoinPath(tmp.path(), QStringLiteral("BIN")));
}

TEST(Paths, ResolveKeepsExistingSpellingAndAddsTheRest) {
  QTemporaryDir tmp;
  const QString root = makeTree(tmp);
  // The existing folder is returned as Bin, and the missing file name is added exactly as
  // requested. This is how a path for a new file is obtained without creating a second folder BIN.
  EXPECT_EQ(dz::ResolvePathNoCase(root, QStringLiteral("BIN\\program.ini")),
            dz::JoinPath(root, QStringLiteral("Bin/program.ini")));
  EXPECT_EQ(dz::ResolvePathNoCase(root, QStringLiteral("BIN/FIRM.DB")),
            dz::JoinPath(root, QStringLiteral("Bin/Firm.db")));
  // Export exists under DANE.1 but not directly under the root, so nothing matches and the whole
  // path keeps the requested spelling.
  EXPECT_EQ(dz::ResolvePathNoCase(root, QStringLiteral("EXPORT/1/a.txt")),
            dz::JoinPath(root, QStringLiteral("EXPORT/1/a.txt")));
  // Leaving the root throws here, while FindPathNoCase returns nothing for the same kind of path.
  EXPECT_THROW(dz::ResolvePathNoCase(root, QStringLiteral("..\\..\\etc\\passwd")), dz::Error);
}

TEST(Paths, WholePaths) {
  QTemporaryDir tmp;
  const QString root = makeTree(tmp);
  const QString firm = dz::JoinPath(root, QStringLiteral("Bin/Firm.db"));
  // In a whole path ".." is allowed and is resolved before the result is returned.
  EXPECT_EQ(dz::FindExistingPathNoCase(root + QStringLiteral("/DANE.1/../bin/firm.db")), firm);
  EXPECT_EQ(dz::ResolvePathNoCase(root + QStringLiteral("/BIN/FIRM.DB")), firm);
  EXPECT_EQ(dz::ResolvePathNoCase(root + QStringLiteral("/BIN/new.ini")),
            dz::JoinPath(root, QStringLiteral("Bin/new.ini")));
  EXPECT_EQ(dz::ResolvePathNoCase(root + QStringLiteral("/nope/x")),
            dz::JoinPath(root, QStringLiteral("nope/x")));
  EXPECT_FALSE(dz::FindExistingPathNoCase(QString()).has_value());

  // Relative to the working folder, returned relative again.
  const QString saved = QDir::currentPath();
  // The working folder belongs to the whole process, so it affects relative lookups until it is
  // restored below.
  ASSERT_TRUE(QDir::setCurrent(root));
  EXPECT_EQ(dz::FindExistingPathNoCase(QStringLiteral("bin/FIRM.db")),
            dz::NativePath(QStringLiteral("Bin/Firm.db")));
  EXPECT_EQ(dz::ResolvePathNoCase(QStringLiteral("BIN/x.ini")), dz::NativePath(QStringLiteral("Bin/x.ini")));
  ASSERT_TRUE(QDir::setCurrent(root + QStringLiteral("/DANE.1")));
  // The leading ".." stays in the result, and just the parts after it take the spelling on disk.
  EXPECT_EQ(dz::FindExistingPathNoCase(QStringLiteral("../BIN/firm.db")),
            dz::NativePath(QStringLiteral("../Bin/Firm.db")));
  // Restored before the temporary directory is removed, so that later tests do not run in a
  // deleted folder.
  QDir::setCurrent(saved);
}
