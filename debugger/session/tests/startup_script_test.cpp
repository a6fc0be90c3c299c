// End to end on the headless host: start-up, the start-up script and the
// commands that may or may not run while it is busy.
#include <gtest/gtest.h>

#include "debugger/session/tests/headless_host.h"
#include "debugger/command/console.h"
#include "debugger/command/menu_ids.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/core/settings/profile.h"

namespace {

using headless::HeadlessDebugger;

// The idle call (0-19) at which each script line arrived, and at which a
// batch file started (as "batch <file>").
std::vector<std::pair<int, std::string>> RunScriptRecording(HeadlessDebugger& d,
                                                            std::vector<int>* busy = nullptr) {
  // Compares line counts around each idle call, so every new script line is tagged with the call
  // that added it. One call may add several: call 15 adds both "reset enable" and "monitor on".
  std::vector<std::pair<int, std::string>> seen;
  for (int call = 0; call < kStartupSteps; ++call) {
    size_t before = d.script->lines.size();
    const bool batchBefore = d.app->m_pBatch->Running();
    EXPECT_EQ(d.app->OnIdle(call), 1);
    for (size_t i = before; i < d.script->lines.size(); ++i) seen.emplace_back(call, d.script->lines[i]);
    // Only the change from not running to running is recorded, so a batch still running in later
    // calls gives one entry, placed after the script lines of the same call.
    if (!batchBefore && d.app->m_pBatch->Running()) {
      seen.emplace_back(call, "batch " + d.app->m_pBatch->GetArgument(0));
    }
    // Sampled after the call returns: the flag that call 18 clears already reads 0 in busy[18],
    // while busy[17] is still 1.
    if (busy) busy->push_back(d.app->m_bStartupBusy);
  }
  return seen;
}

TEST(StartupScript, RunsItsStepsInOrderOverTwentyIdleCalls) {
  HeadlessDebugger d;
  std::string batch = d.WriteBatch("init.cmd", "ECHO from the initial batch\n");
  std::string program = d.folder.File("prog.elf");
  // The first inner list holds settings lines, the second the command-line arguments, here the
  // program to load.
  ASSERT_TRUE(d.Start({{"INITIAL_BATCH=" + batch}, {program}}));
  EXPECT_EQ(d.host.events, (std::vector<std::string>{"splash", "external interface 256", "main frame"}));
  EXPECT_EQ(d.host.target->calls, std::vector<std::string>{"Open(0,0)"});
  EXPECT_TRUE(d.host.created_emulation);
  EXPECT_EQ(d.host.registry_key, "QtmVav\\Zem System");
  EXPECT_EQ(d.host.templates, std::vector<int>{kDocTemplateUser});
  EXPECT_EQ(d.app->m_strExeDir, d.folder.Path() + "/");
  EXPECT_EQ(d.host.help_path, d.folder.Path() + "/Manuals/EQorQnt.html");
  EXPECT_EQ(TheChipTables().count, 1);

  // Start alone has run none of the script; the steps advance only with the OnIdle calls made in
  // the helper.
  std::vector<int> busy;
  auto seen = RunScriptRecording(d, &busy);
  const std::vector<std::pair<int, std::string>> want = {
      {5, "CPU *"},
      {10, "LOAD \"" + program + "\""},
      {15, "reset enable"},
      {15, "monitor on"},
      {16, "batch " + batch},
  };
  EXPECT_EQ(seen, want);
  EXPECT_EQ(d.host.target->run_state_polls, kStartupSteps);
  // Busy until the external interface opens at step 18.
  for (int call = 0; call < kStartupSteps; ++call) EXPECT_EQ(busy[call], call < 18 ? 1 : 0) << call;
  EXPECT_FALSE(d.host.splash);
  // rfind with position 0 can match only at the start, so this asks whether the console begins
  // with the banner.
  EXPECT_EQ(d.Console().rfind("  QorQnt", 0), 0u) << d.Console();

  // The initial batch runs after the script.
  d.RunUntilIdle();
  EXPECT_NE(d.Console().find("* from the initial batch\n"), std::string::npos);
  d.app->ExecuteTypedCommand("ECHO typed");
  EXPECT_EQ(d.script->lines.back(), "ECHO typed");
}

TEST(StartupScript, WithoutProgramOrBatchStepsTenAndSixteenDoNothing) {
  HeadlessDebugger d;
  ASSERT_TRUE(d.Start({}));
  auto seen = RunScriptRecording(d);
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{
                      {5, "CPU *"}, {15, "reset enable"}, {15, "monitor on"}}));
  EXPECT_EQ(d.app->m_nStartupStep, kStartupSteps);
  // Calls 0 to 19 each returned 1 to ask for another idle call; with the script finished and
  // nothing else pending, call 20 returns 0.
  EXPECT_EQ(d.app->OnIdle(20), 0);
}

TEST(StartupScript, BannerNamesTheTargetOnlyWithHardware) {
  HeadlessDebugger d;
  HeadlessDebugger::Options options;
  options.emulation = false;
  ASSERT_TRUE(d.Start(options));
  EXPECT_FALSE(d.host.created_emulation);
  // One idle call is enough here, as the banner is complete before the later steps add their
  // lines.
  d.app->OnIdle(0);
  EXPECT_NE(d.Console().find("    Target-ID : ZCB-1234\n    Cfg. File : "), std::string::npos);
  EXPECT_EQ(d.Console().substr(d.Console().size() - 2), "\n\n");
}

TEST(StartupScript, AFailingTargetOpenEndsStartUp) {
  HeadlessDebugger d;
  // The target must be set to fail before Start, because Start itself opens it. The events then
  // stop short of "main frame".
  d.host.next_target->open_ok = false;
  EXPECT_FALSE(d.Start({}));
  EXPECT_EQ(d.host.events, (std::vector<std::string>{"splash", "external interface 256"}));
  // A failed start leaves the splash window to ExitInstance, which has to work without a main
  // frame.
  d.app->ExitInstance();
  EXPECT_FALSE(d.host.splash);
}

TEST(StartupScript, PathsGoIntoTheLineAsOneTokenThatRunsNothingElse) {
  // These names hold characters a command line could treat specially: an argument mark, a
  // backquoted command, quotes and spaces. Each must come back from the parser as the same path.
  for (const char* name : {"a$1b.elf", "a`ECHO injected`.elf", "with \"quote\" .elf", "dir name/p.elf"}) {
    HeadlessDebugger d;
    std::string program = d.folder.File(name);
    ASSERT_TRUE(d.Start({{}, {program}}));
    d.RunStartupScript();
    // Four lines are "CPU *", LOAD, "reset enable" and "monitor on", so index 1 is the load. An
    // injected ECHO would raise the count.
    ASSERT_EQ(d.script->lines.size(), 4u) << name;
    EXPECT_EQ(d.script->lines[1].rfind("LOAD ", 0), 0u);
    EXPECT_EQ(d.script->files, std::vector<std::string>{program}) << name;
    EXPECT_EQ(d.Console().find("injected"), std::string::npos) << name;
    EXPECT_TRUE(d.host.ui.dialogs.empty()) << name;
  }
  // A name no token can carry is refused, not cut.
  HeadlessDebugger d;
  ASSERT_TRUE(d.Start({{}, {d.folder.File("bad\tname.elf")}}));
  d.RunStartupScript();
  // Only the LOAD line is dropped; the other three steps still run.
  EXPECT_EQ(d.script->lines.size(), 3u);
  EXPECT_NE(d.Console().find("This paramater is invalid."), std::string::npos);
}

TEST(StartupScript, TypedMenuShellAndKeyCommandsWaitForTheScriptBatchLinesDoNot) {
  HeadlessDebugger d;
  ASSERT_TRUE(d.Start({}));
  // Calls 0 to 17 are the whole busy period, so every kind of command is tried after each step
  // before call 18 ends it.
  for (int call = 0; call < 18; ++call) {
    d.app->OnIdle(call);
    d.app->ExecuteTypedCommand("ECHO typed");
    d.app->OnMenuCommand(kIdGoProgram);
    d.app->OpenDocumentFile(d.folder.File("shell.elf"));
    d.app->OnPfKeyCommand(51200);
  }
  for (const std::string& line : d.script->lines) {
    EXPECT_EQ(line.find("typed"), std::string::npos);
    EXPECT_EQ(line.find("shell"), std::string::npos);
  }
  EXPECT_TRUE(d.host.pf_keys.empty());
  // Start-up is still busy here, yet a batch line is carried out at once.
  d.app->ExecuteBatchLine("ECHO batch line");
  EXPECT_EQ(d.script->lines.back(), "ECHO batch line");
  // The external command is held rather than run, and comes out during the idle calls below. As
  // the last script line was added by call 15, it ends up last in the list.
  d.app->SetExternalCommand("ECHO from another program");

  d.app->OnIdle(18);
  d.app->OnIdle(19);
  d.app->OnIdle(20);
  EXPECT_EQ(d.script->lines.back(), "ECHO from another program");
  d.app->OnMenuCommand(31018);  // "@HELP ABOUT": no family takes it here
  d.app->OpenDocumentFile(d.folder.File("shell.elf"));
  EXPECT_EQ(d.script->lines.back(), "load \"" + d.folder.File("shell.elf") + "\"");
  d.app->OnPfKeyCommand(51203);
  // A single entry also shows that the 51200 keys pressed while busy were dropped, not queued for
  // later.
  EXPECT_EQ(d.host.pf_keys, std::vector<int>{51203});
}

TEST(StartupScript, TheHostStartsFromAGivenChipDescriptionAndProfile) {
  testing_support::TempFolder saved;
  const std::string profile = saved.File("saved.ZPF");
  {
    CProfile p;
    p.Open(profile, false, true);
    const uint32_t value = 0x1234;
    p.SetProfile("=Kept", &value, sizeof value);
    ASSERT_TRUE(p.Close());
  }
  HeadlessDebugger d;
  HeadlessDebugger::Options options;
  // Two chip entries, each ended by "Z:", give the count of 2 checked below.
  options.zld = "A:TQ710001\nZ:\nA:TQ720002\nZ:\n";
  options.profile_file = profile;
  const std::string console = d.Run(options, "ECHO ready\n");
  EXPECT_NE(console.find("* ready\n"), std::string::npos) << console;
  EXPECT_EQ(TheChipTables().count, 2);
  // Starts at 0 so that 0x1234 can only come from the stored entry.
  uint32_t value = 0;
  EXPECT_GE(d.app->m_pProfile->GetProfile("=Kept", &value, 4), 0);
  EXPECT_EQ(value, 0x1234u);
}

TEST(StartupScript, ExitClosesTheTargetThenTraces) {
  HeadlessDebugger d;
  std::vector<std::string> calls;
  // Collects the target's calls outside the target, so they can be checked after ExitInstance
  // without going through d.host.target.
  d.host.next_target->calls_at_exit = &calls;
  ASSERT_TRUE(d.Start({{"DEBUG_LEVEL=0"}, {}}));
  ASSERT_GE(d.traces.size(), 2u);
  EXPECT_EQ(d.traces.front(), "Program Start");  // before the settings are read
  EXPECT_NE(std::find(d.traces.begin(), d.traces.end(), "OpenZem() complete successfuly"),
            d.traces.end());
  d.RunStartupScript();
  // Drops the start-up traces, leaving only what the exit itself writes.
  d.traces.clear();
  d.app->ExitInstance();
  EXPECT_EQ(calls, (std::vector<std::string>{"Open(0,0)", "Close"}));
  EXPECT_EQ(d.traces, std::vector<std::string>{"Exit Program"});
  d.app->ExitInstance();  // the destructor's call finds nothing left to close
  EXPECT_EQ(d.traces.size(), 1u);
}

TEST(StartupScript, TheProfileIsWrittenOnlyOnceTheResetStepRan) {
  // 14 steps end with call 13, before the reset; 16 end with call 15, which issues "reset enable".
  // Only the second run may leave a profile file.
  for (int steps : {14, 16}) {
    HeadlessDebugger d;
    ASSERT_TRUE(d.Start({}));
    for (int call = 0; call < steps; ++call) d.app->OnIdle(call);
    d.app->ExitInstance();
    // The application is destroyed before the check, so a write made as late as its destructor
    // would be seen too.
    d.app.reset();
    // Opening for reading does not create the file, so a null result means no profile was written.
    FILE* f = std::fopen(d.folder.File("QorQnt.ZPF").c_str(), "rb");
    EXPECT_EQ(f != nullptr, steps >= 15) << steps;
    if (f) std::fclose(f);
  }
}

}  // namespace
