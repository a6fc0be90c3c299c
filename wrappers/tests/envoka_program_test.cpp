// Runs of the built Envoka: the shell it replaces itself with, terminal or
// not (no terminal is attached to most of these runs, and a terminal
// emulator on the PATH must stay unused), with the environment of the .ENV
// file and Envoka's own arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/file.h"
#include "platform/process.h"
#include "wrappers/tests/tool_folder.h"

namespace {

using namespace wrappers_test;

class EnvokaProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    tools.Install("Envoka");
    out = tools.Temp("shell");
    bin = tools.Temp("bin");
    Script(bin + "/x-terminal-emulator",
           "#!/bin/sh\necho \"$1\" > \"$ENVOKA_OUT.term\"\nshift\nexec \"$@\"\n");
    Script(tools.Temp("shell.sh"),
           "#!/bin/sh\nenv > \"$ENVOKA_OUT.env\"\n"
           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ENVOKA_OUT.args\"\n");
  }
  void Script(const std::string& path, const std::string& text) {
    WriteFile(path, text);
    ::chmod(path.c_str(), 0755);
  }
  std::string Read(const std::string& path) {
    std::string s;
    platform::ReadWholeFile(path, s);
    return s;
  }
  ToolFolder tools;
  std::string out, bin;
};

TEST_F(EnvokaProgram, StartsTheShellWithTheBuiltEnvironment) {
  tools.WriteOwn("Envoka.ENV",
                 "QTEST n&o\n"
                 "PATH n%PATH%:/extra\n"
                 "HOME N%UNSET%\n"
                 "  ;QCOMMENT nx\n");
  RunResult r = tools.Run("Envoka", {"a b", "c"},
                          {"ENVOKA_OUT=" + out, "PATH=" + bin + ":/usr/bin:/bin", "SHELL=/bin/false",
                           "Z4D_SHELL=" + tools.Temp("shell.sh")});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_FALSE(platform::FileExists(out + ".term"));
  EXPECT_EQ(Read(out + ".args"), "a b\nc\n");
  std::string env = "\n" + Read(out + ".env");
  std::string own = tools.Own().substr(0, tools.Own().size() - 1);
  EXPECT_NE(env.find("\nQTEST=" + own + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\nPATH=" + bin + ":/usr/bin:/bin:/extra\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("\nHOME="), std::string::npos) << env;
  EXPECT_EQ(env.find("QCOMMENT"), std::string::npos) << env;
}

TEST_F(EnvokaProgram, WithATerminalTheShellStartsDirectly) {
  if (platform::FindProgram("script", "/usr/bin:/bin").empty()) GTEST_SKIP() << "no script(1)";
  tools.WriteOwn("Envoka.ENV", "QTEST nyes\n");
  // script(1) gives Envoka a pseudo-terminal as its standard input.
  std::string runner = tools.WriteOwn(
      "with-tty", "#!/bin/sh\nexec script -qefc '" + tools.Own() + "Envoka' /dev/null\n");
  ::chmod(runner.c_str(), 0755);
  RunResult r = tools.Run("with-tty", {},
                          {"ENVOKA_OUT=" + out, "PATH=" + bin + ":/usr/bin:/bin",
                           "Z4D_SHELL=" + tools.Temp("shell.sh")});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_FALSE(platform::FileExists(out + ".term"));
  EXPECT_NE(Read(out + ".env").find("QTEST=yes\n"), std::string::npos);
}

TEST_F(EnvokaProgram, MissingEnvFile) {
  RunResult r = tools.Run("Envoka", {}, {"ENVOKA_OUT=" + out, "PATH=" + bin + ":/usr/bin:/bin"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "ERROR : Env-file open error(" + tools.Own() + "Envoka.ENV)\n");
  EXPECT_FALSE(platform::FileExists(out + ".term"));
}

// A command for the shell, as a script gives it, with no terminal: the
// shell runs it and its output and exit code are Envoka's.
TEST_F(EnvokaProgram, WithoutATerminalTheShellRunsTheCommand) {
  tools.WriteOwn("Envoka.ENV", "QTEST nyes\n");
  RunResult r = tools.Run("Envoka", {"-c", "echo x $QTEST; exit 3"},
                          {"PATH=" + bin + ":/usr/bin:/bin", "ENVOKA_OUT=" + out, "Z4D_SHELL=/bin/sh"});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_EQ(r.out, "x yes\n") << r.err;
  EXPECT_FALSE(platform::FileExists(out + ".term"));
}

// A shell that cannot be started ends Envoka with 255, not with success.
TEST_F(EnvokaProgram, ShellThatCannotStartIsAFailure) {
  tools.WriteOwn("Envoka.ENV", "A nb\n");
  for (const std::string shell : {"/no/such/shell", "no-such-shell"}) {
    RunResult r = tools.Run("Envoka", {}, {"PATH=" + bin + ":/usr/bin:/bin", "Z4D_SHELL=" + shell});
    EXPECT_EQ(r.code, 255) << shell;
    EXPECT_NE(r.err.find("ERROR : Fail to execute " + shell + " (No such file or directory)"), std::string::npos)
        << r.err;
  }
}

}  // namespace
