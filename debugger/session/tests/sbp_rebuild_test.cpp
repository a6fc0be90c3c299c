// End to end on the simulator back end: software breakpoints set on a
// program's source lines come back after the program is rebuilt with its
// code moved, at the same function and line distance; the listings name the
// program's symbols by the kinds each operand wants.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <filesystem>
#include <string>

#include "debugger/session/assembler_family.h"
#include "debugger/session/cio_target.h"
#include "debugger/session/tests/headless_host.h"
#include "debugger/command/console.h"
#include "debugger/command/executor.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/sim/io_y.h"

namespace {

using headless::HeadlessDebugger;

constexpr const char* kChipDescription =
    "A:TQ71F000\nC:TQ71F000/TQ71F001/\nD:400\nF:8000\nG:FFFF\nJ:1\nZ:\n";

// The first build: _start (line 8) at 8000 with its call at 8002 (line 9,
// four bytes); twice (line 16) at 8008, its adds at 800A and 800C.
constexpr const char* kFirstSession =
    "LOAD \"$/twice.elf\"\n"
    "SBP 8002\n"
    "SBP 800C\n"
    "SBP 8008\n"
    "SBP DIS 8002\n"
    "SBP LIST\n"
    "U 8000\n";

class SbpRebuildTest : public testing::Test {
 protected:
  SbpRebuildTest() {
    d.UseSimulator();
    options.zld = kChipDescription;
    // An earlier session saw this target, so its memory counts as known and
    // the program reaches it.
    options.profile_file = d.WriteEarlierSessionProfile();
  }
  // Runs lines one by one on the idle debugger; the console they add.
  std::string Lines(std::initializer_list<std::string> lines) {
    const size_t before = TheConsole().m_strConsole.size();
    for (const std::string& line : lines) {
      ExecuteCommand(line);
      d.RunUntilIdle();
    }
    return TheConsole().m_strConsole.substr(before);
  }
  std::string Program(const char* build) {
    const std::string path = d.folder.File("twice.elf");
    std::filesystem::copy_file(build, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }

  HeadlessDebugger d;
  HeadlessDebugger::Options options;
};

TEST_F(SbpRebuildTest, BreakpointsFollowTheirFunctionIntoTheRebuiltProgram) {
  const std::string path = Program(QENTRA_TWICE_FIRST_ELF);
  std::string batch = kFirstSession;
  batch.replace(batch.find('$'), 1, d.folder.Path());
  const std::string first = d.Run(options, batch);
  EXPECT_NE(first.find("* Software Break  : Enable\n"
                       "* 01: [008002] Disable\n"
                       "* 02: [00800C] Enable \n"
                       "* 03: [008008] Enable  twice\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("CALLF   twice(0008008h)\n"), std::string::npos) << first;

  // The second build has two more lines and four more bytes before twice;
  // it loads from the same file, so it counts as the same program rebuilt.
  Program(QENTRA_TWICE_SECOND_ELF);
  struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
  const std::string second = Lines({"LOAD \"" + path + "\"", "SBP LIST"});
  EXPECT_NE(second.find("* Software Break  : Enable\n"
                        "* 01: [008002] Disable\n"
                        "* 02: [008010] Enable \n"
                        "* 03: [00800C] Enable  twice\n"),
            std::string::npos)
      << second;

  // Another program starts without breakpoints; back at this one, its set
  // is there again.
  const std::string other = d.folder.File("counter.elf");
  std::filesystem::copy_file(QENTRA_COUNTER_ELF, other);
  const std::string without = Lines({"LOAD \"" + other + "\"", "SBP LIST"});
  EXPECT_NE(without.find("* No software break is set.\n"), std::string::npos) << without;
  const std::string again = Lines({"LOAD \"" + path + "\"", "SBP LIST"});
  EXPECT_NE(again.find("* 02: [008010] Enable \n"), std::string::npos) << again;
}

TEST_F(SbpRebuildTest, ListingsNameTheSymbolsOfTheWantedKinds) {
  const std::string path = d.folder.File("counter.elf");
  std::filesystem::copy_file(QENTRA_COUNTER_ELF, path);
  d.Run(options, "LOAD \"" + path + "\"\n");
  IProgramInfo& program = *CommandEnv().program;
  uint32_t step = 0, spare = 0, counter = 0, message = 0;
  ASSERT_TRUE(program.FindSymbol("add_step", step));      // a function
  ASSERT_TRUE(program.FindSymbol("spare_label", spare));  // untyped, in the code
  ASSERT_TRUE(program.FindSymbol("counter", counter));    // a data object
  ASSERT_TRUE(program.FindSymbol("message", message));    // untyped, in the data
  struct Case {
    uint32_t value;
    uint32_t kinds;
    const char* name;  // "" for none
  };
  const Case cases[] = {
      {step, 2, "add_step"},   {step, 3, "add_step"},     {step, 1, ""},
      {step, 0, ""},           {spare, 2, "spare_label"}, {spare, 0, "spare_label"},
      {counter, 1, "counter"}, {counter, 3, "counter"},   {counter, 2, ""},
      {message, 2, "message"},
  };
  isa::ISymbolNames& names = *d.app->m_pAssembler;
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(names.FindSymbolName(c.value, c.kinds, name), *c.name != '\0')
        << c.value << " " << c.kinds;
    if (*c.name != '\0') {
      EXPECT_EQ(name, c.name);
    }
  }
}

}  // namespace
