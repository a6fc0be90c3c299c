/*
 * Checks ScanIncludes, which reads a source file, follows its include lines through nested headers
 * and stores the resulting paths in the entry's m_includes. The fixture lays out project, include
 * and tool folders in a temporary folder; a test writes files there, builds a CSrcInfo for the
 * source, scans it and compares the list. The return value tells whether the list changed, so some
 * tests scan an entry twice or give it an earlier list. The order of the paths matters, as it
 * shows how the files were walked.
 */
#include "ide/core/include_scanner.h"

#include <gtest/gtest.h>

#include "ide/core/ide_paths.h"
#include "testing/temp_folder.h"

namespace ide {
namespace {

// A project folder "proj" with its sources, an include folder beside it and
// a tool folder with its own include folder.
class IncludeScannerTest : public ::testing::Test {
 protected:
  IncludeScannerTest() {
    CreateFolderPath(Proj());
    CreateFolderPath(Path("inc"));
    CreateFolderPath(Path("tool/include"));
    settings_.project_folder = Proj();
    // The include path is left unset here; a test that needs one sets it before scanning.
    settings_.tool_folder = Path("tool");
  }

  std::string Path(const std::string& rel) const { return temp_.Path() + "/" + rel; }
  std::string Proj() const { return Path("proj"); }
  std::string Write(const std::string& rel, const std::string& text) {
    return temp_.Write(rel, text);
  }
  // The type decides whether an entry is scanned at all: these tests use 2 for .c sources and 1
  // for .S sources.
  CSrcInfo Entry(const std::string& rel, int type = 2) {
    CSrcInfo entry;
    entry.m_nType = type;
    entry.m_strPath = Path(rel);
    return entry;
  }

  testing_support::TempFolder temp_;
  IncludeScanSettings settings_;
};

TEST_F(IncludeScannerTest, FollowsAChainAndReportsNoChangeTheSecondTime) {
  Write("proj/main.c", "#include \"a.h\"\nint x;\n");
  // The upper-case directive and the CR before the line end must both be accepted, or the chain
  // stops before b.h.
  Write("proj/a.h", "#INCLUDE \"b.h\"\r\n");
  Write("proj/b.h", "/* end */\n");
  CSrcInfo entry = Entry("proj/main.c");
  EXPECT_TRUE(ScanIncludes(entry, settings_));
  EXPECT_EQ(entry.m_includes, (std::vector<std::string>{Path("proj/a.h"), Path("proj/b.h")}));
  // The files are the same, so the second scan arrives at the same list: it returns false and must
  // not append the paths again.
  EXPECT_FALSE(ScanIncludes(entry, settings_));
  EXPECT_EQ(entry.m_includes.size(), 2u);
}

TEST_F(IncludeScannerTest, LinesWithAngleBracketsNeverCount) {
  Write("proj/a.h", "");
  // A '<' or '>' anywhere on the line rules it out, even inside a comment after a quoted name. The
  // last line has no bracket but a blank after the '#', and it does not count either. Names that
  // are not found are recorded too, so an empty list means that no line was taken as an include.
  Write("proj/main.c",
        "#include <a.h>\n"
        "#include \"a.h\" /* <see> */\n"
        "if (a < b && c > d) x();\n"
        "# include \"a.h\"\n");
  CSrcInfo entry = Entry("proj/main.c");
  EXPECT_FALSE(ScanIncludes(entry, settings_));
  EXPECT_TRUE(entry.m_includes.empty());
}

TEST_F(IncludeScannerTest, SwappedLinesChangeTheOrder) {
  Write("proj/a.h", "");
  Write("proj/b.h", "");
  Write("proj/main.c", "#include \"a.h\"\n#include \"b.h\"\n");
  CSrcInfo entry = Entry("proj/main.c");
  ASSERT_TRUE(ScanIncludes(entry, settings_));
  Write("proj/main.c", "#include \"b.h\"\n#include \"a.h\"\n");
  // The headers are the same two, but the lists are compared in sequence, so a new order alone
  // counts as a change.
  EXPECT_TRUE(ScanIncludes(entry, settings_));
  EXPECT_EQ(entry.m_includes, (std::vector<std::string>{Path("proj/b.h"), Path("proj/a.h")}));
}

TEST_F(IncludeScannerTest, SearchOrderProjectSourceFolderThenIncludePath) {
  CreateFolderPath(Path("proj/src"));
  Write("proj/src/main.c",
        "#include \"same.h\"\n#include \"tool.h\"\n#include \"inc.h\"\n#include \"both.h\"\n");
  Write("proj/src/same.h", "");
  Write("inc/same.h", "");          // the source's folder comes first
  Write("tool/include/both.h", "");
  Write("inc/both.h", "");          // '@' element is listed first
  Write("tool/include/tool.h", "");
  Write("inc/inc.h", "");
  Write("proj/inc.h", "");          // the project folder comes before everything
  // An '@' element is relative to the tool folder, so @include means tool/include. tool.h is found
  // only through it, and both.h is found there before inc is tried.
  settings_.include_path = "@include;" + Path("inc") + ";";
  CSrcInfo entry = Entry("proj/src/main.c");
  EXPECT_TRUE(ScanIncludes(entry, settings_));
  // The list follows the order of the include lines, whichever folder each header came from.
  EXPECT_EQ(entry.m_includes,
            (std::vector<std::string>{Path("proj/src/same.h"), Path("tool/include/tool.h"),
                                      Path("proj/inc.h"), Path("tool/include/both.h")}));
}

TEST_F(IncludeScannerTest, TheCompilersOwnFoldersComeAfterTheIncludePath) {
  CreateFolderPath(Path("tool/KiwanInc/itron"));
  Write("proj/main.S",
        "#include \"TQ71F000.inc\"\n#include \"itron.h\"\n#include \"both.h\"\n");
  // KiwanInc and its itron folder are searched without being named in the settings. The first two
  // headers exist nowhere else, while both.h is also in inc and is taken from there.
  Write("tool/KiwanInc/TQ71F000.inc", "");
  Write("tool/KiwanInc/itron/itron.h", "");
  Write("tool/KiwanInc/both.h", "");
  Write("inc/both.h", "");  // the include path is searched first
  settings_.include_path = Path("inc");
  CSrcInfo entry = Entry("proj/main.S", 1);
  EXPECT_TRUE(ScanIncludes(entry, settings_));
  EXPECT_EQ(entry.m_includes,
            (std::vector<std::string>{Path("tool/KiwanInc/TQ71F000.inc"),
                                      Path("tool/KiwanInc/itron/itron.h"), Path("inc/both.h")}));
}

TEST_F(IncludeScannerTest, FoundFoldersJoinTheSearchAndCyclesEnd) {
  // a.h is only in inc/; it includes c.h, which only exists beside it, and
  // c.h includes a.h and the source again.
  Write("proj/main.c", "#include \"a.h\"\n");
  Write("inc/a.h", "#include \"c.h\"\n");
  // Both names lead back to files already visited. Each path is entered once, which ends the walk;
  // the source itself was not in the list yet, so it is added like a header.
  Write("inc/c.h", "#include \"a.h\"\n#include \"main.c\"\n");
  settings_.include_path = Path("inc");
  CSrcInfo entry = Entry("proj/main.c");
  EXPECT_TRUE(ScanIncludes(entry, settings_));
  EXPECT_EQ(entry.m_includes, (std::vector<std::string>{Path("inc/a.h"), Path("inc/c.h"),
                                                        Path("proj/main.c")}));
}

TEST_F(IncludeScannerTest, KnownIncludeFoldersAreSearchedAgain) {
  Write("proj/main.c", "#include \"x.h\"\n");
  Write("inc/x.h", "");
  CSrcInfo entry = Entry("proj/main.c");
  // The include path is unset, so x.h is found only because the folder of this earlier include is
  // searched. old.h itself drops out, as no line names it now.
  entry.m_includes = {Path("inc/old.h")};  // from an earlier scan
  EXPECT_TRUE(ScanIncludes(entry, settings_));
  EXPECT_EQ(entry.m_includes, (std::vector<std::string>{Path("inc/x.h")}));
}

TEST_F(IncludeScannerTest, MissingNamesAreRecordedInTheProjectFolder) {
  // Neither gone.h nor a bare header exists on disk; both are still listed, below the project
  // folder, instead of being dropped.
  Write("proj/main.c", "#include \"gone.h\"\n#include bare.h\n#include \"\"\n");
  CSrcInfo entry = Entry("proj/main.c");
  EXPECT_TRUE(ScanIncludes(entry, settings_));
  // A bare name is upper-cased by the tokenizer; an empty name is no file.
  EXPECT_EQ(entry.m_includes, (std::vector<std::string>{Path("proj/gone.h"), Path("proj/BARE.H")}));
}

TEST_F(IncludeScannerTest, BreadthPerFileThenDepthFirst) {
  Write("proj/main.c", "#include \"a.h\"\n#include \"b.h\"\n");
  Write("proj/a.h", "#include \"a1.h\"\n");
  Write("proj/a1.h", "#include \"b.h\"\n#include \"a2.h\"\n");
  Write("proj/b.h", "#include \"b1.h\"\n");
  CSrcInfo entry = Entry("proj/main.c");
  ScanIncludes(entry, settings_);
  std::vector<std::string> want;
  // The includes of main.c come first as a group: a.h, b.h. Then a.h is followed to the bottom,
  // adding a1.h and, from inside that, a2.h; b.h is already listed. Only after that is b.h
  // followed, which adds b1.h.
  for (const char* name : {"a.h", "b.h", "a1.h", "a2.h", "b1.h"}) want.push_back(Path("proj/") + name);
  EXPECT_EQ(entry.m_includes, want);
}

TEST_F(IncludeScannerTest, OneHeaderInTwoEntriesAndUnscannedTypes) {
  Write("proj/common.h", "");
  // The repeated line must give one list element, not two.
  Write("proj/one.c", "#include \"common.h\"\n#include \"common.h\"\n");
  Write("proj/two.S", "#include \"common.h\"\n");
  CSrcInfo one = Entry("proj/one.c"), two = Entry("proj/two.S", 1);
  EXPECT_TRUE(ScanIncludes(one, settings_));
  // What was found for one entry must not count as already seen for the next, or this list would
  // stay empty.
  EXPECT_TRUE(ScanIncludes(two, settings_));
  EXPECT_EQ(one.m_includes, (std::vector<std::string>{Path("proj/common.h")}));
  EXPECT_EQ(two.m_includes, one.m_includes);

  // one.c does contain an include, so a scan that ignored the type would return true and fill the
  // list.
  for (int type : {0, 4, 5, 6, 7, 9, 10}) {
    CSrcInfo other = Entry("proj/one.c", type);
    EXPECT_FALSE(ScanIncludes(other, settings_)) << type;
    EXPECT_TRUE(other.m_includes.empty());
  }
}

TEST_F(IncludeScannerTest, AnUnreadableSourceClearsNothingButReportsTheChange) {
  CSrcInfo entry = Entry("proj/missing.c");
  EXPECT_FALSE(ScanIncludes(entry, settings_));
  // A source that cannot be read gives an empty list. That equals the empty list of the first
  // scan, so it reported no change, but it differs from this stale one, so the next scan returns
  // true and the old path goes.
  entry.m_includes = {Path("proj/stale.h")};
  EXPECT_TRUE(ScanIncludes(entry, settings_));
  EXPECT_TRUE(entry.m_includes.empty());
}

TEST_F(IncludeScannerTest, TheListIsBounded) {
  std::string text;
  // None of these headers exists, but missing names are recorded as well, so without the limit the
  // list would be ten elements too long. Reaching the limit does not make the scan fail.
  for (size_t i = 0; i < kMaxIncludes + 10; ++i) text += "#include \"h" + std::to_string(i) + ".h\"\n";
  Write("proj/many.c", text);
  CSrcInfo entry = Entry("proj/many.c");
  EXPECT_TRUE(ScanIncludes(entry, settings_));
  EXPECT_EQ(entry.m_includes.size(), kMaxIncludes);
}

TEST(IncludeNamesTest, EmptyElementsOfTheIncludePathAreTheRoot) {
  testing_support::TempFolder temp;
  // "/" is searched for an absolute-looking relative name only through the
  // empty element; the trailing ';' adds nothing.
  std::string dir = temp.Path();
  // Dropping the first character removes the leading '/': for a folder /tmp/abc the line names
  // tmp/abc/root.h, which the root turns back into /tmp/abc/root.h.
  temp.Write("main.c", "#include \"" + dir.substr(1) + "/root.h\"\n");
  temp.Write("root.h", "");
  IncludeScanSettings settings;
  // A name that is not found is recorded below the project folder, so this path would show up in
  // the result if the search through the root failed.
  settings.project_folder = "/nonexistent-project";
  settings.include_path = "x;;";
  CSrcInfo entry;
  entry.m_nType = 2;
  entry.m_strPath = dir + "/main.c";
  EXPECT_TRUE(ScanIncludes(entry, settings));
  EXPECT_EQ(entry.m_includes, (std::vector<std::string>{dir + "/root.h"}));
}

}  // namespace
}  // namespace ide
