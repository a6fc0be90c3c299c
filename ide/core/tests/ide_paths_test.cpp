/*
 * Checks the path helpers that let projects stored with Windows paths work on a file system with
 * forward slashes. Some helpers work on text alone and are tested with tables of made-up paths;
 * others look at the disk and get real files in a temporary folder. `NormalisePath` sets the
 * common form: forward slashes, no dot parts and no trailing separator except for the root. The
 * last tests cover moving a project: `SplitCommonTail` finds the differing prefixes, and
 * `ReplacePathPrefix` applies such prefixes to stored paths.
 */
#include "ide/core/ide_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "testing/temp_folder.h"

namespace ide {
namespace {

// Gives an empty text if the folder cannot be read, for instance because it was removed.
std::string CurrentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

// An empty text stays empty and does not become the current folder. In "/a//b/../c/" the empty
// part is dropped, ".." cancels "b", and the last separator goes, which leaves "/a/c". The base is
// used for relative texts only, as the last row shows.
TEST(IdePathsTest, NormalisePathTable) {
  struct Case {
    const char* text;
    const char* base;
    const char* want;
  } cases[] = {
      {"", "", ""},
      {"C:", "", "C:"},                      // a bare drive name stays
      {"C:\\", "", "C:"},                    // its root loses the separator
      {"C:\\A\\..\\B\\.\\x.c", "", "C:/B/x.c"},  // a stored Windows path keeps its drive
      {"C:\\A\\", "", "C:/A"},
      {"/", "", "/"},                        // the root keeps its one separator
      {"/a//b/../c/", "", "/a/c"},
      {"\\a\\b", "", "/a/b"},
      {"x.c", "/proj", "/proj/x.c"},
      {"..\\inc\\a.h", "/proj/src", "/proj/inc/a.h"},
      {"/abs/a.h", "/proj", "/abs/a.h"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalisePath(c.text, c.base), c.want) << c.text;
  // Without a base a relative text is resolved against the current folder.
  EXPECT_EQ(NormalisePath("sub/x.c"), CurrentFolder() + "/sub/x.c");
}

TEST(IdePathsTest, JoiningAndSplittingTable) {
  std::string drive = "C:";
  // `AppendPath` changes its first argument and also returns the result, so the caller's variable
  // is no longer the folder afterwards.
  EXPECT_EQ(AppendPath(drive, "x.c"), "C:/x.c");
  EXPECT_EQ(drive, "C:/x.c");
  std::string folder = "/p/q/";
  // The joined text is normalised too: ".." removes "q" and gives "/p/r".
  EXPECT_EQ(AppendPath(folder, "..\\r"), "/p/r");

  EXPECT_EQ(WithTrailingBackslash(""), "");
  EXPECT_EQ(WithTrailingBackslash("/a"), "/a/");
  EXPECT_EQ(WithTrailingBackslash("/a/"), "/a/");
  // Either kind of separator at the end counts, so no second one is added, but a missing one is
  // added as a forward slash.
  EXPECT_EQ(WithTrailingBackslash("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(DriveRootFix("C:"), "C:/");
  EXPECT_EQ(DriveRootFix("/a"), "/a");

  EXPECT_EQ(GetParentPath(""), "");
  EXPECT_EQ(GetParentPath("/a/b.c"), "/a");
  EXPECT_EQ(GetParentPath("/a"), "/");
  EXPECT_EQ(GetParentPath("C:\\a"), "C:");
  // A bare drive is its own parent, so code that climbs from parent to parent must stop when the
  // text no longer gets shorter.
  EXPECT_EQ(GetParentPath("C:"), "C:");

  EXPECT_EQ(GetLastComponent("/a/b.tar.gz"), "b.tar.gz");
  EXPECT_EQ(GetLastComponent("C:\\a\\b.c"), "b.c");
  EXPECT_EQ(GetLastComponent("C:"), "");
  EXPECT_EQ(GetLastComponent("/"), "");
  // Only the last extension is split off, and the extension keeps its dot. The paths do not exist,
  // which matters because an existing folder gives an empty title.
  EXPECT_EQ(GetFileTitleOf("/nowhere/b.tar.gz"), "b.tar");
  EXPECT_EQ(GetFileExtOf("/nowhere/b.tar.gz"), ".gz");
  EXPECT_EQ(GetFileExtOf("/nowhere/Makefile"), "");
  EXPECT_FALSE(GetModulePath().empty());
  EXPECT_EQ(GetModulePath().front(), '/');
}

// These helpers ask the disk whether the whole path is a folder. If it is, there is no file name;
// if it is a file or missing, the last part is taken as the name, so a file that is yet to be
// created works as well.
TEST(IdePathsTest, ExistenceDecidesFolderAndName) {
  testing_support::TempFolder temp;
  std::string file = temp.Write("a b.c", "x");
  std::string missing = temp.File("gone.c");
  const std::string& folder = temp.Path();

  EXPECT_EQ(GetFolderOf(""), "");
  EXPECT_EQ(GetFolderOf(file), folder);
  EXPECT_EQ(GetFolderOf(missing), folder);  // a missing file still gives its parent
  EXPECT_EQ(GetFolderOf(folder), folder);   // an existing folder is its own folder

  EXPECT_EQ(GetFileNameExt(file), "a b.c");
  EXPECT_EQ(GetFileNameExt(missing), "gone.c");
  EXPECT_EQ(GetFileNameExt(folder), "");
  EXPECT_EQ(GetFileTitleOf(folder), "");
  EXPECT_EQ(GetFileExtOf(folder), "");
  EXPECT_EQ(GetFileTitleOf(file), "a b");

  EXPECT_TRUE(IsExistingFile(file));
  EXPECT_FALSE(IsExistingFile(missing));
  EXPECT_FALSE(IsExistingFile(folder));
  EXPECT_FALSE(IsExistingFile(""));
}

// The result is an ordering as with `strcmp`, so 0 means the same path and must not be read as
// false. In both equal cases the untidy spelling is the second argument.
TEST(IdePathsTest, SamePathComparesWithTheNormalisedText) {
  EXPECT_EQ(SamePath("/a/b", "/a/x/../b/"), 0);
  EXPECT_EQ(SamePath("C:/a", "C:\\a\\"), 0);
  // Another case is another file here.
  EXPECT_NE(SamePath("/a/B", "/a/b"), 0);
  EXPECT_LT(SamePath("/a/a", "/a/b"), 0);
  EXPECT_GT(SamePath("/a/c", "/a/b"), 0);
}

TEST(IdePathsTest, CreateFolderPathMakesTheMissingFolders) {
  testing_support::TempFolder temp;
  std::string deep = temp.Path() + "/one/two\\three";
  EXPECT_TRUE(CreateFolderPath(deep));
  EXPECT_TRUE(IsExistingFolder(temp.Path() + "/one/two/three"));
  EXPECT_TRUE(CreateFolderPath(deep));  // already there
  // Below a file nothing can be made.
  std::string file = temp.Write("plain", "x");
  EXPECT_FALSE(CreateFolderPath(file + "/sub"));
  // A path that exists as a plain file is not a success: the caller needs a folder there.
  EXPECT_FALSE(CreateFolderPath(file));
  // A drive name has nothing to shrink to.
  EXPECT_FALSE(CreateFolderPath("Q:\\nothing\\here"));
}

TEST(IdePathsTest, CommandLinePathKeepsBlanksWithoutShortNames) {
  testing_support::TempFolder temp;
  std::string folder = temp.Path() + "/my dir";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  std::string file = temp.Write("my dir/a b.c", "x");
  EXPECT_EQ(CommandLinePath("/no/blanks/x.c"), "/no/blanks/x.c");
  EXPECT_EQ(CommandLinePath(folder), folder);
  EXPECT_EQ(CommandLinePath(file), file);
  EXPECT_EQ(CommandLinePath(folder + "/new one.c"), folder + "/new one.c");
  // The path must come back with its blanks, not with substitutes for them. This check relies on
  // the temporary folder's own path having no underscore.
  EXPECT_EQ(CommandLinePath(file).find('_'), std::string::npos);
}

// Whole path parts are compared from the end, and what is left in front is returned with a
// separator. "/p/x" and "/x" share "x", leaving "/p/" and "/". With nothing in common the prefixes
// are the full paths; for equal paths the result is false.
TEST(IdePathsTest, SplitCommonTailTable) {
  struct Case {
    const char* a;
    const char* b;
    bool result;
    const char* prefix_b;
    const char* prefix_a;
  } cases[] = {
      {"D:\\old\\proj\\src", "E:\\new\\proj\\src", true, "E:/new/", "D:/old/"},
      {"/old/proj/src", "/home/u/new/proj/src", true, "/home/u/new/", "/old/"},
      {"C:\\A\\Proj", "/home/u/Proj", true, "/home/u/", "C:/A/"},  // stored on Windows
      {"/a/x", "/a/x", false, "", ""},
      {"/a/x", "/b/y", true, "/b/y/", "/a/x/"},
      {"/p/x", "/x", true, "/", "/p/"},
  };
  for (const Case& c : cases) {
    // Filled beforehand to show that both outputs are overwritten, also when the result is false.
    // The prefix of the second path is passed first.
    std::string prefix_b = "junk", prefix_a = "junk";
    EXPECT_EQ(SplitCommonTail(c.a, c.b, prefix_b, prefix_a), c.result) << c.a;
    EXPECT_EQ(prefix_b, c.prefix_b) << c.a;
    EXPECT_EQ(prefix_a, c.prefix_a) << c.a;
  }
}

// The old path is kept in two cases: it does not start with the old prefix, or the file is there
// and missing at the new place. On false the path is left as it was.
TEST(IdePathsTest, ReplacePathPrefixMovesOnlyToFilesThatExist) {
  testing_support::TempFolder temp;
  std::string old_root = temp.Path() + "/old/";
  std::string new_root = temp.Path() + "/new/";
  ASSERT_TRUE(CreateFolderPath(old_root + "proj"));
  ASSERT_TRUE(CreateFolderPath(new_root + "proj"));
  temp.Write("old/proj/only_old.c", "x");
  temp.Write("old/proj/both.c", "x");
  temp.Write("new/proj/both.c", "x");

  // The moved copy is missing but the old file is there: keep the old path.
  std::string path = old_root + "proj/only_old.c";
  EXPECT_FALSE(ReplacePathPrefix(old_root, path, new_root));
  EXPECT_EQ(path, old_root + "proj/only_old.c");

  path = old_root + "proj/both.c";
  EXPECT_TRUE(ReplacePathPrefix(old_root, path, new_root));
  EXPECT_EQ(path, new_root + "proj/both.c");

  // A path missing in both places moves (it shows as missing either way).
  path = old_root + "proj/neither.c";
  EXPECT_TRUE(ReplacePathPrefix(old_root, path, new_root));
  EXPECT_EQ(path, new_root + "proj/neither.c");

  path = "/elsewhere/x.c";
  EXPECT_FALSE(ReplacePathPrefix(old_root, path, new_root));
  EXPECT_EQ(path, "/elsewhere/x.c");

  // A path stored on Windows is re-rooted to the folder it was copied to.
  path = "C:\\Work\\proj\\both.c";
  EXPECT_TRUE(ReplacePathPrefix("C:/Work/", path, new_root));
  EXPECT_EQ(path, new_root + "proj/both.c");
}

// Repeats are found even when they are not neighbours, and the order of the first ones stays. An
// empty entry is treated like any other, and "/A/" differs from "/a/", so seven entries become
// four.
TEST(IdePathsTest, RemoveDuplicatePathsKeepsTheFirst) {
  std::vector<std::string> list{"", "/a/", "/b/", "/a/", "", "/A/", "/b/"};
  RemoveDuplicatePaths(list);
  EXPECT_EQ(list, (std::vector<std::string>{"", "/a/", "/b/", "/A/"}));
}

}  // namespace
}  // namespace ide
