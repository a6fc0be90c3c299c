#include "platform/path.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

using namespace platform;

namespace {

TEST(Path, SplitsIntoFolderNameAndExtension) {
  struct {
    const char* in;
    const char* folder;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/a/b/prog.elf", "/a/b/", "prog", ".elf"},
      {"C:\\Work\\x.tar.gz", "C:/Work/", "x.tar", ".gz"},
      {"name", "", "name", ""},
      {"dir/", "dir/", "", ""},
      {"dir.d/file", "dir.d/", "file", ""},
      {".hidden", "", "", ".hidden"},
  };
  for (const auto& c : cases) {
    PathParts p = SplitPath(c.in);
    EXPECT_EQ(p.folder, c.folder) << c.in;
    EXPECT_EQ(p.name, c.name) << c.in;
    EXPECT_EQ(p.ext, c.ext) << c.in;
  }
  EXPECT_EQ(ReplaceExtension("a/b.c", ".hex"), "a/b.hex");
  EXPECT_EQ(FolderOf("/x/y"), "/x");
  EXPECT_EQ(FolderOf("/y"), "/");
  EXPECT_EQ(FileNameOf("a\\b.c"), "b.c");
}

TEST(Path, JoinsAndNormalises) {
  EXPECT_EQ(JoinPath("a", "b"), "a/b");
  EXPECT_EQ(JoinPath("a/", "/abs"), "/abs");
  EXPECT_EQ(JoinPath("a\\", "b\\c"), "a/b/c");
  EXPECT_EQ(JoinPath("", "b"), "b");
  struct {
    const char* in;
    const char* want;
  } cases[] = {{"a//b/./c/../d", "a/b/d"}, {"\\x\\..\\..\\y", "/y"}, {"../a/..", ".."},
               {"./", "."},                {"/", "/"},               {"a/b/../../..", ".."}};
  for (const auto& c : cases) EXPECT_EQ(NormalisePath(c.in), c.want) << c.in;
  EXPECT_EQ(AbsolutePath("x/../y", "/base"), "/base/y");
}

// In the Japanese code page a double-byte character whose trail byte is
// 0x5C ("so", 0x83 0x5C) is part of a name, not a separator; in UTF-8 the
// same byte is a backslash.
TEST(Path, DoubleByteCharactersKeepTheirTrailByteWhereverAPathIsSplit) {
  const std::string so = "\x83\x5C";
  struct Case {
    int code_page;
    std::string in;
    std::string slashes, folder, name, normalised;
  };
  const Case cases[] = {
      {932, "src\\" + so + ".c", "src/" + so + ".c", "src/", so, "src/" + so + ".c"},
      {932, so + "\\" + so + "x\\..\\a.c", so + "/" + so + "x/../a.c", so + "/" + so + "x/../", "a",
       so + "/a.c"},
      {932, "\x81\x5C\x81\x5C", "\x81\x5C\x81\x5C", "", "\x81\x5C\x81\x5C", "\x81\x5C\x81\x5C"},
      {65001, "src\\" + so + ".c", "src/\x83/.c", "src/\x83/", "", "src/\x83/.c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    SetAnsiCodePage(c.code_page);
    EXPECT_EQ(ToSlashes(c.in), c.slashes);
    const PathParts parts = SplitPath(c.in);
    EXPECT_EQ(parts.folder, c.folder);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(NormalisePath(c.in), c.normalised);
    EXPECT_EQ(JoinPath("/base", c.in), "/base/" + c.slashes);
  }
  // A file of such a name is found by the path a user types for it.
  SetAnsiCodePage(932);
  testing_support::TempFolder t;
  t.Write(so + ".c", "text");
  std::string text;
  EXPECT_TRUE(ReadWholeFile(AbsolutePath(t.Path() + "\\" + so + ".c"), text));
  EXPECT_EQ(text, "text");
  SetAnsiCodePage(0);
}

TEST(Path, OptionPrefixRule) {
  testing_support::TempFolder t;
  t.Write("T", "");
  EXPECT_TRUE(IsOptionArgument("-T"));
  EXPECT_TRUE(IsOptionArgument("/T"));
  EXPECT_FALSE(IsOptionArgument("/usr/bin"));  // another '/' makes it a path
  EXPECT_FALSE(IsOptionArgument("T"));
  EXPECT_FALSE(IsOptionArgument(""));
  EXPECT_TRUE(IsOptionArgument("/Tmpq-nonexistent"));
}

TEST(Path, CaseInsensitiveLookUpIsReproducible) {
  testing_support::TempFolder t;
  t.Write("Chip.ZPD", "1");
  t.Write("chip.zpd", "2");
  t.Write("other.txt", "");
  EXPECT_EQ(FindFileNoCase(t.Path(), "chip.zpd"), t.File("chip.zpd"));  // exact wins
  EXPECT_EQ(FindFileNoCase(t.Path(), "CHIP.ZPD"), t.File("Chip.ZPD"));  // then sorted order
  EXPECT_EQ(FindFileNoCase(t.Path(), "OTHER.TXT"), t.File("other.txt"));
  EXPECT_FALSE(FindFileNoCase(t.Path(), "none"));
  EXPECT_FALSE(FindFileNoCase(t.Path(), "../x"));
  EXPECT_FALSE(FindFileNoCase(t.Path() + "/missing", "x"));
  EXPECT_EQ(ListFolder(t.Path()), (std::vector<std::string>{"Chip.ZPD", "chip.zpd", "other.txt"}));
}

TEST(Path, HasNoShortNames) {
  std::string out, err;
  EXPECT_FALSE(MakeShortPath("/a b/c", out, &err));
  EXPECT_EQ(err, "no short form");
  EXPECT_EQ(out, "/a b/c");
}

}  // namespace
