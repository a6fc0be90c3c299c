// The .ENV grammar, the environment table and the shell choice.
#include <gtest/gtest.h>

#include <cstdio>

#include "testing/temp_folder.h"
#include "wrappers/env_file.h"
#include "wrappers/envoka.h"

namespace {

using namespace wrappers;

TEST(EnvFile, SplitsLinesIntoTokens) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"PATH S&O P&C N%PATH%", {"PATH", "S&O", "P&C", "N%PATH%"}},
      {"  A\tNx  Ny ", {"A", "Nx", "Ny"}},
      {"A N\"C:\\\\Program Files\\\\Q\"", {"A", "NC:\\Program Files\\Q"}},
      {"A Na\"b c\"d", {"A", "Nab cd"}},
      {"A N\"say \\\"hi\\\" \\x\"", {"A", "Nsay \"hi\" \\x"}},
      {"A Nx\r\n", {"A", "Nx"}},
      {"A Nx\x01 Ny", {"A", "Nx"}},
      {"A N\xe6\x97\xa5", {"A", "N\xe6\x97\xa5"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitEnvLine(c.line), c.tokens) << c.line;
}

class EnvLines : public ::testing::Test {
 protected:
  void SetUp() override {
    folders.own = temp.Path() + "/tool";
    folders.windows = "/cfg";
    folders.current = temp.Path();
    temp.Write("tool/x", "");
    table.Load({"PATH=/usr/bin", "HOME=/home/u", "Path=/other", "EMPTY="});
  }
  std::string Apply(const std::string& line, const std::string& name) {
    ApplyEnvLine(line, table, folders);
    return table.Get(name).value_or("<unset>");
  }
  testing_support::TempFolder temp;
  EnvFolders folders;
  EnvTable table;
};

TEST_F(EnvLines, ModesAndExpansions) {
  std::string own = folders.own, cur = folders.current;
  struct Case {
    const char* line;
    std::string value;
  } cases[] = {
      {"A S&O P&C N%PATH%", own + ";" + cur + ";/usr/bin;"},
      {"A s&o n: p&c", own + ":" + cur},
      {"A Sno-such-file", ""},
      {"A S&Ox", own + "/x;"},
      {"A N&W|&w|&C|&c|&&|&q", "/cfg/|/cfg|" + cur + "/|" + cur + "|&|q;"},
      {"A N100%% N%HOME%/x N%UNSET%", "100;/home/u/x;"},
      {"A n50%", "50%"},
      {"A Xignored Nkept", "kept;"},
      {"A N\"a b\"", "a b;"},
      {"A Prel/../dir", cur + "/dir;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(c.line, "A"), c.value) << c.line;
}

// Each line doubling a variable would need 2^40 bytes by the end of this
// file: a line whose value outgrows the limit leaves the variable as it was,
// and the lines after it still apply.
TEST_F(EnvLines, ALineWhoseValueOutgrowsTheLimitChangesNothing) {
  std::string file = "X Nab\n";
  for (int i = 0; i < 40; ++i) file += "X n%X%%X%\n";
  file += "Y nafter\n";
  std::FILE* in = fmemopen(file.data(), file.size(), "r");
  ASSERT_NE(in, nullptr);
  ApplyEnvFile(in, table, folders);
  std::fclose(in);
  // "ab;" doubled 15 times; the 16th would pass the limit.
  EXPECT_EQ(table.Get("X").value_or("").size(), 3u << 15);
  EXPECT_LE((3u << 15), kMaxEnvValue);
  EXPECT_GT((3u << 16), kMaxEnvValue);
  EXPECT_EQ(table.Get("Y"), "after");
}

TEST_F(EnvLines, LaterLinesSeeEarlierValuesAndNamesKeepTheirPlace) {
  Apply("PATH n/opt/q: n%PATH%", "PATH");
  EXPECT_EQ(Apply("PATH n%PATH%:/x", "PATH"), "/opt/q:/usr/bin:/x");
  // The process's own PATH and Path stay two variables; a name from the file
  // finds its exact match first, else one that differs in case.
  EXPECT_EQ(table.Get("Path"), "/other");
  Apply("home n/h2", "HOME");
  EXPECT_EQ(table.Names()[1], "HOME");
  EXPECT_EQ(table.Values()[1], "/h2");
  Apply("NEW nv", "NEW");
  EXPECT_EQ(table.Names().back(), "NEW");
}

TEST_F(EnvLines, CommentsAndEmptyValues) {
  Apply(";PATH n/bad", "PATH");
  Apply("   ;PATH n/bad", "PATH");
  Apply("", "PATH");
  EXPECT_EQ(table.Get("PATH"), "/usr/bin");
  // An expanded empty value removes the variable from the shell's block.
  Apply("HOME N%UNSET%", "HOME");
  std::vector<std::string> block = table.Block();
  EXPECT_EQ(block, (std::vector<std::string>{"PATH=/usr/bin", "Path=/other"}));
}

TEST_F(EnvLines, ReadsAFileLineByLine) {
  std::string path = temp.Write("e.ENV", "A na\r\n; comment\nB n%A%b\nC nlast");
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  ApplyEnvFile(f, table, folders);
  std::fclose(f);
  EXPECT_EQ(table.Get("B"), "ab");
  EXPECT_EQ(table.Get("C"), "last");
}

TEST(Envoka, ShellChoice) {
  struct Case {
    std::vector<std::string> env;
    std::string shell;
  } cases[] = {
      {{}, "/bin/sh"},
      {{"SHELL=/bin/bash"}, "/bin/bash"},
      {{"Z4D_SHELL=/bin/zsh", "SHELL=/bin/bash"}, "/bin/zsh"},
      {{"SHELL=/bin/bash", "Z4D_SHELL=/bin/zsh"}, "/bin/zsh"},
      {{"SHELL=/bin/bash", "Z4D_SHELL="}, "/bin/bash"},
  };
  for (const Case& c : cases) {
    EnvTable t;
    t.Load(c.env);
    EXPECT_EQ(ChooseShell(t), c.shell);
  }
  EXPECT_EQ(ShellArgv("/bin/sh", {"-c", "a b"}), (std::vector<std::string>{"/bin/sh", "-c", "a b"}));
  EXPECT_EQ(ShellArgv("/bin/sh", {}), (std::vector<std::string>{"/bin/sh"}));
}

}  // namespace
