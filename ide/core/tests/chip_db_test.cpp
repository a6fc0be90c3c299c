/*
 * Writes small scripts into temporary folders, loads them as a chip list and checks the chips,
 * their order and the messages. Other tests build a list by hand and check the header files made
 * from it, including when they are left alone and when writing fails, and the search for a file in
 * the database folder.
 */
#include "ide/core/chip_db.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file.h"
#include "testing/temp_folder.h"

namespace ide {
namespace {

struct Loaded {
  ChipList list;
  std::vector<std::string> messages;
};

// The folder is removed on return, so callers can check only what was read into the list and the
// messages, not look up files afterwards.
Loaded LoadScripts(const std::vector<std::pair<std::string, std::string>>& files) {
  testing_support::TempFolder temp;
  for (const auto& [name, text] : files) {
    // Must come before the write, as a name may begin with "sub/"; repeating it for later files
    // does no harm.
    platform::MakeDirectories(temp.Path() + "/sub");
    temp.Write(name, text);
  }
  Loaded out;
  LoadChipList(out.list, temp.Path(), [&out](const std::string& m) { out.messages.push_back(m); });
  return out;
}

TEST(ChipDbTest, ScriptRulesAsOneTable) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> names;
    // A part of the first message, not the whole of it; later messages aren't compared.
    std::string first_message;  // "" = none
  };
  const Case cases[] = {
      {"keys before a block are the reported bad line; the block still loads",
       "; comment\nVERSION V1\nCHIP_TYPE X\nBEGIN_PROJECT\nDECLARE A\nEND\n",
       {"A"}, "Line : 2"},
      {"BEGIN_PROJECT with a token opens no block",
       "BEGIN_PROJECT x\nDECLARE A\nEND\n", {}, "Line : 1"},
      {"a quoted name keeps its case, a bare one is upper-cased; names differing in case are two",
       "BEGIN_PROJECT\nDECLARE \"MiXed\"\nDECLARE mixed\nEND\n", {"MiXed", "MIXED"}, ""},
      {"V2.1 is newer than V2.02 in byte order; V2.02 itself loads",
       "BEGIN_PROJECT\nREQUIREDIDE V2.1\nDECLARE NEW\nREQUIREDIDE V2.02\nDECLARE OK\nEND\n",
       {"OK"}, "Newer version(V2.1) of IDE.EXE is required\r  for NEW"},
      {"a key with the wrong token count is bad, the rest still reads",
       "BEGIN_PROJECT\nCHIP_TYPE\nNEED_OPT 1\nDECLARE A\nEND\n", {"A"}, "Line : 2"},
      {"CR LF and a lone CR end lines too",
       "BEGIN_PROJECT\r\nDECLARE A\rEND\r\n", {"A"}, ""},
  };
  for (const Case& c : cases) {
    Loaded l = LoadScripts({{"a.zpd", c.script}});
    std::vector<std::string> names;
    for (const CChipDB& chip : l.list.chips) names.push_back(chip.m_strName);
    EXPECT_EQ(names, c.names) << c.what;
    if (c.first_message.empty()) {
      EXPECT_TRUE(l.messages.empty() || l.messages[0].rfind("Database not found", 0) == 0) << c.what;
    } else {
      ASSERT_FALSE(l.messages.empty()) << c.what;
      EXPECT_NE(l.messages[0].find(c.first_message), std::string::npos) << c.what << ": "
                                                                        << l.messages[0];
    }
  }
}

TEST(ChipDbTest, DeclareInheritsAndLaterScriptsReplaceInPlace) {
  Loaded l = LoadScripts({
      {"sub/early.ZPD",
       "BEGIN_PROJECT\nCHIP_TYPE T1\nNEED_OPT\nPACKAGE_TYPE A BB CCC\nDECLARE ONE\n"
       "INCLUDE X\nDECLARE TWO\nEND\nBEGIN_PROJECT\nDECLARE THREE\nEND\n"},
      {"top.zpd", "BEGIN_PROJECT\nCHIP_TYPE T9\nPTR32_SUPPORT\nEND\nBEGIN_PROJECT\nCHIP_TYPE NEW\nDECLARE ONE\nEND\n"},
  });
  // Four DECLAREs give three chips, because ONE is declared in both scripts.
  ASSERT_EQ(l.list.chips.size(), 3u);
  // The subfolder's script is read first; the top script's ONE replaces it there.
  EXPECT_EQ(l.list.chips[0].m_strName, "ONE");
  EXPECT_EQ(l.list.chips[0].m_strChipType, "NEW");
  // The later ONE replaces the earlier as a whole: the NEED_OPT of the subfolder's script isn't
  // merged into it.
  EXPECT_EQ(l.list.chips[0].m_bNeedOpt, 0);
  const CChipDB& two = l.list.chips[1];
  // TWO keeps what was set before ONE was declared and adds the INCLUDE that stands between the
  // two.
  EXPECT_EQ(two.m_strChipType, "T1");
  EXPECT_EQ(two.m_bNeedOpt, 1);
  EXPECT_EQ(two.m_strInclude, "X");
  // The first word after PACKAGE_TYPE, A, isn't among the packages.
  EXPECT_EQ(two.m_packages, (std::vector<std::string>{"BB", "CCC"}));
  // THREE stands in a block of its own, and BEGIN_PROJECT has dropped the X set for TWO.
  EXPECT_EQ(l.list.chips[2].m_strInclude, "TQ710000");  // the reset default
  EXPECT_TRUE(l.list.any_ptr32);  // declared in a block that added no chip
}

TEST(ChipDbTest, AnEmptyFolderIsNoDatabase) {
  // The script itself is valid; only the file's extension keeps it from being read.
  Loaded l = LoadScripts({{"readme.txt", "BEGIN_PROJECT\nDECLARE A\nEND\n"}});
  EXPECT_TRUE(l.list.chips.empty());
  ASSERT_EQ(l.messages.size(), 1u);
  EXPECT_EQ(l.messages[0].rfind("Database not found\n", 0), 0u);
}

TEST(ChipDbTest, HeadersHaveOneBlockPerIncludeAndAreNotRewrittenWhenRight) {
  ChipList list;
  // "X" and "x" count as one include and the first spelling is used, so three chips give two
  // blocks.
  for (const char* inc : {"X", "x", "Y"}) {
    CChipDB chip;
    chip.m_strName = inc;
    chip.m_strInclude = inc;
    list.chips.push_back(chip);
  }
  EXPECT_EQ(KiwanHeaderText(list, false),
            "/**************************************/\n"
            "/*  KiwanHeader.h created by IdeQnts  */\n"
            "/**************************************/\n"
            "#ifdef __X__\n#include <X.h>\n#endif\n"
            "#ifdef __Y__\n#include <Y.h>\n#endif\n");
  EXPECT_EQ(QentraHeaderText(list, true).rfind("/******************************************/\n"
                                               "/* QentraHeader.inc created by IdeQnts */\n",
                                               0),
            0u);

  testing_support::TempFolder temp;
  std::vector<std::string> messages;
  auto sink = [&messages](const std::string& m) { messages.push_back(m); };
  ASSERT_TRUE(WriteKiwanHeaders(temp.Path(), list, sink));
  ASSERT_TRUE(WriteQentraHeaders(temp.Path(), list, sink));
  EXPECT_EQ(temp.Read("QentraHeader.inc"), QentraHeaderText(list, true));
  struct stat before {};
  ASSERT_EQ(::stat(temp.File("KiwanHeader.h").c_str(), &before), 0);
  ASSERT_EQ(::chmod(temp.Path().c_str(), 0555), 0);  // a read-only installation
  EXPECT_TRUE(WriteKiwanHeaders(temp.Path(), list, sink));
  struct stat after {};
  ASSERT_EQ(::stat(temp.File("KiwanHeader.h").c_str(), &after), 0);
  // A header replaced by a new file would have another inode number. This also tells when the test
  // runs as root, whom the folder's mode doesn't stop.
  EXPECT_EQ(before.st_ino, after.st_ino);
  // Without Y the header's text changes, so the next call has to write instead of leaving the file
  // alone.
  list.chips.pop_back();
  if (::geteuid() != 0) {  // root writes anyway
    // A header its user may still write is written over in place: a
    // read-only installation has read-only headers too.
    ::chmod(temp.File("KiwanHeader.h").c_str(), 0444);
    // Folder and header are both read-only now, so neither a new file nor writing in place can
    // succeed.
    EXPECT_FALSE(WriteKiwanHeaders(temp.Path(), list, sink));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Fail to create\n" + temp.File("KiwanHeader.h"));
    ::chmod(temp.File("KiwanHeader.h").c_str(), 0644);
  }
  ::chmod(temp.Path().c_str(), 0755);
  EXPECT_TRUE(WriteKiwanHeaders(temp.Path(), list, sink));
  EXPECT_EQ(temp.Read("KiwanHeader.h"), KiwanHeaderText(list, false));
}

TEST(ChipDbTest, FindFileInDatabaseIgnoresCaseAndPrefersSubfolders) {
  testing_support::TempFolder temp;
  platform::MakeDirectories(temp.File("skel"));
  temp.Write("Main.S", "top");
  temp.Write("skel/main.s", "sub");
  ChipList list;
  list.folder = temp.Path();
  // Both files match but for case; the one in the subfolder wins, and its path comes back in the
  // file's own spelling.
  EXPECT_EQ(FindFileInDatabase("MAIN.S", list), temp.File("skel/main.s"));
  // A name that isn't found comes back as it was given, without the folder.
  EXPECT_EQ(FindFileInDatabase("none.S", list), "none.S");
}

}  // namespace
}  // namespace ide
