// The database-folder search and the REZAVIVE.INI tool-folder lookup.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "glyph/chipdb/db_files.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

namespace {

using testing_support::TempFolder;

// Creates the missing parent folders first, so a test can name a deep path directly. A failed
// ASSERT leaves only this helper, not the calling test.
void Put(const TempFolder& t, const std::string& relative, const std::string& bytes = "x") {
  std::string path = t.File(relative);
  platform::MakeDirectories(path.substr(0, path.rfind('/')));
  ASSERT_TRUE(platform::AtomicWriteFile(path, bytes));
}

TEST(MatchesPatternNoCase, Wildcards) {
  EXPECT_TRUE(chipdb::MatchesPatternNoCase("panel.zcd", "*.ZCD"));
  EXPECT_TRUE(chipdb::MatchesPatternNoCase("A.ZCD", "*.zcd"));
  // The pattern has to cover the whole name; the extra 'x' is left over.
  EXPECT_FALSE(chipdb::MatchesPatternNoCase("a.zcdx", "*.ZCD"));
  EXPECT_FALSE(chipdb::MatchesPatternNoCase("a.zc", "*.ZCD"));
  EXPECT_TRUE(chipdb::MatchesPatternNoCase("x.a.zcd", "*.ZCD"));
  EXPECT_TRUE(chipdb::MatchesPatternNoCase("SYNONYM.ZRD", "synonym.zrd"));
  EXPECT_TRUE(chipdb::MatchesPatternNoCase("ab", "a?"));
  EXPECT_TRUE(chipdb::MatchesPatternNoCase("", "*"));
}

TEST(FindDbFiles, SubFoldersDepthFirstBeforeTheFolderOwnFiles) {
  TempFolder t;
  Put(t, "db/b.ZCD");
  Put(t, "db/a.zcd");
  Put(t, "db/notes.txt");
  Put(t, "db/sub2/z.ZCD");
  Put(t, "db/sub1/deep/d.ZCD");
  Put(t, "db/sub1/c.ZCD");
  // The link points back to the folder being searched, so following it would recurse without
  // making progress.
  ASSERT_EQ(::symlink(t.File("db").c_str(), t.File("db/sub1/loop").c_str()), 0);
  // The entry already present shows that results are appended; it also counts in the returned 6,
  // beside five scripts.
  std::vector<std::string> list{"first"};
  std::string db = t.File("db");
  EXPECT_EQ(chipdb::FindDbFiles(db, "*.ZCD", list), 6u);
  std::vector<std::string> want{"first",
                                db + "/sub1/deep/d.ZCD",
                                db + "/sub1/c.ZCD",
                                db + "/sub2/z.ZCD",
                                db + "/a.zcd",
                                db + "/b.ZCD"};
  EXPECT_EQ(list, want);  // the linked folder is not followed
}

class Rezavive : public ::testing::Test {
 protected:
  // Keeps the lookup inside the temporary folder, away from the real settings of the user who runs
  // the tests. The variables outlive a test within the process, so they are set afresh each time.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", t.File("config").c_str(), 1);
    ::unsetenv("REZAVIVE_INI_PATH");
  }
  TempFolder t;
};

TEST_F(Rezavive, BareNameInTheConfigurationFolderAndThePathVariable) {
  EXPECT_EQ(chipdb::RezaviveIniPath(), t.File("config") + "/qentra/REZAVIVE.INI");
  EXPECT_EQ(chipdb::ToolFolderFromRezavive(), "");
  Put(t, "config/qentra/REZAVIVE.INI", "[DIVAR_IDE]\nTOOL_PATH=/opt/tools\n");
  EXPECT_EQ(chipdb::ToolFolderFromRezavive(), "/opt/tools/");
  // The escapes leave one backslash at the end of the value, which must become a single '/'.
  Put(t, "other.ini", "[DIVAR_IDE]\nTOOL_PATH=/srv/suite\\\n");
  ::setenv("REZAVIVE_INI_PATH", t.File("other.ini").c_str(), 1);
  EXPECT_EQ(chipdb::ToolFolderFromRezavive(), "/srv/suite/");
  Put(t, "empty.ini", "[DIVAR_IDE]\nTOOL_PATH=\n");
  ::setenv("REZAVIVE_INI_PATH", t.File("empty.ini").c_str(), 1);
  // The file in the configuration folder still names /opt/tools, so the empty result shows that
  // the variable's file replaces it entirely.
  EXPECT_EQ(chipdb::ToolFolderFromRezavive(), "");
}

TEST_F(Rezavive, OwnFolderFirstThenTheToolFolder) {
  Put(t, "own/program", "");
  // The folder is lower case on disk while the search asks for "GLF2_DB"; the result keeps the
  // spelling on disk.
  Put(t, "tool/glf2_db/x.zcd");
  auto where = chipdb::LocateDbFolder(t.File("own"), "GLF2_DB", "*.ZCD");
  EXPECT_FALSE(where.found);
  EXPECT_EQ(where.folder, "");  // no TOOL_PATH: nothing else was tried

  Put(t, "rez.ini", "[DIVAR_IDE]\nTOOL_PATH=" + t.File("tool") + "\n");
  ::setenv("REZAVIVE_INI_PATH", t.File("rez.ini").c_str(), 1);
  where = chipdb::LocateDbFolder(t.File("own"), "GLF2_DB", "*.ZCD");
  EXPECT_TRUE(where.found);
  EXPECT_EQ(where.folder, t.File("tool") + "/glf2_db/");
  EXPECT_EQ(where.files, std::vector<std::string>{t.File("tool") + "/glf2_db/x.zcd"});

  // With a match in the program's own folder the tool folder is not searched, so its x.zcd does
  // not join the list.
  Put(t, "own/GLF2_DB/y.ZCD");
  where = chipdb::LocateDbFolder(t.File("own"), "GLF2_DB", "*.ZCD");
  EXPECT_EQ(where.folder, t.File("own") + "/GLF2_DB/");
  EXPECT_EQ(where.files.size(), 1u);

  where = chipdb::LocateDbFolder(t.File("own"), "tlq_db", "*.ZRD");
  EXPECT_FALSE(where.found);
  EXPECT_EQ(where.folder, t.File("tool") + "/tlq_db/");  // the folder tried last
}

}  // namespace
