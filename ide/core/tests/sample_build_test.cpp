// End to end without windows: the sample project is made from the chip
// database, its makefile written, and Makora builds it through the wrappers
// and the tool chain stand-in into a program the debugger runs to a
// breakpoint. The tool folder is a copy of the built one in a temporary
// folder (the wrappers find the tool chain beside their own file).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <poll.h>
#include <unistd.h>

#include "formats/elf32_reader.h"
#include "ide/core/build_commands.h"
#include "ide/core/build_console.h"
#include "ide/core/chip_db.h"
#include "ide/core/ide_settings.h"
#include "ide/core/makefile.h"
#include "ide/core/new_project.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "testing/temp_folder.h"
#include "testing/test_user.h"

namespace ide {
namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 120000;

std::string Source(const std::string& relative) {
  return std::string(QENTRA_SOURCE_TREE) + "/" + relative;
}

// The chip's own header and memory map, as the installation provides them.
const char kChipHeader[] = "#define ROM_START 0x8000\n";
const char kMemoryMap[] =
    "MEMORY\n{\n  RAM (rw) : ORIGIN = 0x100, LENGTH = 0x7E00\n"
    "  ROM (rx) : ORIGIN = 0x8000, LENGTH = 0x8000\n}\nENTRY(_start)\nSECTIONS\n{\n"
    "  .chip_info 0x7F00 : { KEEP(*(.user_option)) }\n"
    "  .text : { *(.text) *(.text.*) } > ROM\n"
    "  .data : { *(.data) } > RAM AT> ROM\n"
    "  .bss (NOLOAD) : { *(.bss) } > RAM\n"
    "  .boot 0xFF00 : { KEEP(*(.boot)) }\n}\n";

const char kCountSource[] =
    "#include \"Count.inc\"\n"
    "        .text\n"
    "        .global add_step\n"
    "add_step:\n"
    "        add     r3, #STEP\n"
    "        ret\n";

class SampleBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = temp_.File("tool");
    const std::string suite = QENTRA_BUILT_SUITE;
    fs::create_directories(tool_ + "/" + kToolChainBin);
    for (const char* name : {"Mnemra", "Linkora", "Purgora"})
      fs::copy_file(suite + "/" + name, tool_ + "/" + name);
    fs::copy_file(suite + "/" + kToolChainBin + "/qentra-elf-gcc",
                  tool_ + "/" + kToolChainBin + "/qentra-elf-gcc");
    fs::create_symlink(QENTRA_GNU_MAKE, tool_ + "/Makora");
    fs::copy(Source("suite/IDE_DB"), tool_ + "/IDE_DB", fs::copy_options::recursive);
    fs::create_directories(tool_ + "/KiwanInc");
    fs::create_directories(tool_ + "/KiwanLib");
    temp_.Write("tool/KiwanInc/TQ71F000.inc", kChipHeader);
    temp_.Write("tool/KiwanLib/TQ71F000.ldr", kMemoryMap);
    temp_.Write("tool/KiwanLib/QFP64.pkg", "PROVIDE(__package_pins = 64);\n");
    fs::create_directories(temp_.File("runtime"));
    fs::create_directories(temp_.File("projects"));

    auto sink = [this](const std::string& m) { messages_.push_back(m); };
    ASSERT_TRUE(LoadChipList(chips_, tool_ + "/IDE_DB", sink));
    ASSERT_TRUE(WriteKiwanHeaders(tool_ + "/KiwanInc", chips_, sink));
    ASSERT_TRUE(WriteQentraHeaders(tool_ + "/KiwanInc", chips_, sink));

    settings_.ini_path = temp_.File("Ide.ini");
    settings_.tool_folder = tool_;
    std::vector<std::string> env = ChildEnvironment(platform::EnvironmentBlock(), settings_);
    platform::SetInBlock(env, "XDG_RUNTIME_DIR", temp_.File("runtime"));
    platform::SetInBlock(env, "LC_ALL", "C");
    platform::RemoveFromBlock(env, "KIWAN_GCC_STUB_DEBUG");
    BuildConsole::Host host;
    host.message = sink;
    // The tools inherit this process's session.
    console_ = std::make_unique<BuildConsole>(
        host, env, platform::JoinPath(temp_.File("runtime/qentra"), platform::SessionKey()));
  }

  IdeContext Context() {
    IdeContext c;
    c.chips = &chips_;
    c.tool_folder = tool_;
    c.message = [this](const std::string& m) { messages_.push_back(m); };
    return c;
  }

  // Makes the sample project: the chip's skeleton plus a second source with
  // its own include.
  void MakeSample(CIdeDoc& doc) {
    NewProjectValues values;
    values.name = "Sample";
    values.folder = Proj();
    values.chip = 0;
    values.kind = SkeletonKind::kAssembler;
    ASSERT_TRUE(CreateNewProject(doc, values)) << (messages_.empty() ? "" : messages_[0]);
    temp_.Write("projects/Sample/Count.inc", "#define STEP 2\n");
    temp_.Write("projects/Sample/Count.S", kCountSource);
    ASSERT_TRUE(doc.AddProjectFile(Proj() + "/Count.S", 0));
    ASSERT_TRUE(doc.SaveProject(doc.ProjectFilePath()));
  }

  // Runs one make target in the build console; returns what it printed.
  std::string Build(CIdeDoc& doc, const std::string& target, ConsoleOutcome expected) {
    MakeRun run;
    run.target = target;
    run.title = "Build";
    EXPECT_TRUE(RunMake(doc, MakefileSettings{tool_, nullptr}, *console_, run))
        << (messages_.empty() ? "" : messages_.back());
    EXPECT_TRUE(console_->WaitIdle(kTimeoutMs));
    EXPECT_EQ(console_->LastOutcome(), expected) << console_->Text();
    return console_->Text();
  }

  std::string Proj() const { return temp_.File("projects/Sample"); }

  testing_support::TempFolder temp_;
  std::string tool_;
  ChipList chips_;
  IdeSettings settings_;
  std::vector<std::string> messages_;
  std::unique_ptr<BuildConsole> console_;
};

// Runs the debugger without windows on the simulator with a batch file.
std::string RunDebugger(const testing_support::TempFolder& temp, const std::string& batch) {
  const std::string work = temp.File("debug");
  fs::create_directories(work + "/config/QorQnt");
  // The sample's chip description, without its start-up program.
  std::string zld;
  platform::ReadWholeFile(Source("suite/DEBUGGER/TQ71F000.ZLD"), zld);
  const size_t companion = zld.find("\nB:") + 1;
  zld.replace(companion, zld.find('\n', companion) - companion, "B:");
  temp.Write("debug/chips.zld", zld);
  temp.Write("debug/run.cmd", batch);
  temp.Write("debug/QTMZ71.INI", "[DIVAR_ZEM71]\r\nZLD_FILE=" + work + "/chips.zld\r\nENV_PATH=" +
                                     work + "/config\r\nINITIAL_BATCH=" + work + "/run.cmd\r\n");
  platform::ProcessOptions o;
  o.argv = {QENTRA_CONSOLE_PROGRAM};
  o.cwd = work;
  std::vector<std::string> env = platform::EnvironmentBlock();
  platform::SetInBlock(env, "QTMZ71_INI_PATH", work + "/QTMZ71.INI");
  platform::SetInBlock(env, "XDG_CONFIG_HOME", work + "/config");
  o.env = env;
  o.in = platform::StreamMode::kNull;
  o.out = platform::StreamMode::kPipe;
  o.err = platform::StreamMode::kStdout;
  platform::Process p;
  std::string out;
  if (!p.Start(o)) return "(the debugger did not start)";
  char buffer[4096];
  while (true) {
    pollfd fd{p.StdoutFd(), POLLIN, 0};
    if (::poll(&fd, 1, kTimeoutMs) <= 0) {
      p.Terminate(9);
      break;
    }
    const ssize_t n = ::read(p.StdoutFd(), buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  p.Wait(kTimeoutMs);
  return out;
}

struct timespec MTime(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST_F(SampleBuildTest, TheMakefileMatchesItsGoldenCopy) {
  CIdeDoc doc(Context());
  MakeSample(doc);
  MakefileText made = GenerateMakefile(doc, MakefileSettings{tool_, nullptr});
  ASSERT_TRUE(made.ok) << made.error;
  std::string text = made.text;
  for (size_t at; (at = text.find(temp_.Path())) != std::string::npos;)
    text.replace(at, temp_.Path().size(), "@TEST@");
  std::string golden;
  ASSERT_TRUE(platform::ReadWholeFile(Source("ide/core/tests/golden/Sample.mak"), golden));
  EXPECT_EQ(text, golden);
  // The project file holds the two sources and the include the scan found.
  const std::string zpx = temp_.Read("projects/Sample/Sample.zpx");
  EXPECT_NE(zpx.find("\tInclude \"" + Proj() + "/Count.inc\"\n"), std::string::npos) << zpx;
  EXPECT_NE(zpx.find("CPU_Type TQ71F000\nPACKAGE QFP64\n"), std::string::npos) << zpx;
}

TEST_F(SampleBuildTest, BuildsRunsRebuildsWhatChangedAndPointsAtErrors) {
  CIdeDoc doc(Context());
  MakeSample(doc);
  const std::string skeleton = temp_.Read("projects/Sample/Sample.S");
  EXPECT_EQ(skeleton.rfind("// Sample.S: the main program of the project Sample, for the TQ71F000 chip.\n", 0), 0u);
  EXPECT_NE(temp_.Read("projects/Sample/Sample.cmd").find("batch file"), std::string::npos);

  std::string out = Build(doc, kTargetDebugBuild, ConsoleOutcome::kSuccess);
  EXPECT_NE(out.find("    ===== Build complete without error ====="), std::string::npos);
  EXPECT_EQ(temp_.Read("projects/Sample/Debug/Build.log"), BuildConsole::LogText(out));

  // The program: an executable of the Qentra core with the skeleton's loop.
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(Proj() + "/Debug/Sample.elf", bytes)) << out;
  formats::Elf32Reader elf;
  ASSERT_TRUE(elf.Parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  EXPECT_EQ(elf.Header().machine, 0xAD45);
  std::vector<formats::Elf32SymbolEntry> symbols;
  ASSERT_TRUE(elf.ReadSymbols(symbols));
  uint32_t loop = 0;
  for (const auto& s : symbols) {
    if (s.name == "main_loop") loop = s.symbol.value;
  }
  ASSERT_NE(loop, 0u);
  char address[16];
  std::snprintf(address, sizeof address, "%06X", loop);
  const std::string run = RunDebugger(
      temp_, "LOAD " + Proj() + "/Debug/Sample.elf\nSBP " + address + "\nG\nWAIT\nQ\n");
  EXPECT_NE(run.find(std::string("* [Break]\n* ") + address + ":"), std::string::npos) << run;
  EXPECT_EQ(run.find("ERROR", run.find("\nLOAD ")), std::string::npos) << run;

  // Touching the include rebuilds exactly the object that includes it.
  const timespec sample_o = MTime(Proj() + "/Debug/Sample.o");
  const timespec count_o = MTime(Proj() + "/Debug/Count.o");
  const timespec later[2] = {{::time(nullptr) + 5, 0}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (Proj() + "/Count.inc").c_str(), later, 0), 0);
  out = Build(doc, kTargetDebugBuild, ConsoleOutcome::kSuccess);
  EXPECT_TRUE(SameTime(MTime(Proj() + "/Debug/Sample.o"), sample_o)) << out;
  EXPECT_FALSE(SameTime(MTime(Proj() + "/Debug/Count.o"), count_o)) << out;
  EXPECT_EQ(out.find("Sample.S -o"), std::string::npos) << out;
  EXPECT_NE(out.find("Count.S -o Debug/Count.o"), std::string::npos) << out;
  EXPECT_NE(out.find("Linkora"), std::string::npos) << out;  // and the program is linked again

  // A syntax error comes back as file, line and message.
  temp_.Write("projects/Sample/Count.S", std::string(kCountSource) + "        nosuchop r1\n");
  out = Build(doc, kTargetDebugBuild, ConsoleOutcome::kError);
  EXPECT_NE(out.find("    ===== Build complete with error ====="), std::string::npos);
  BuildOutputPatterns patterns;
  std::optional<BuildOutputPatterns::Position> where;
  std::string message;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    if (patterns.Classify(line) != BuildOutputPatterns::Colour::kBlue) continue;
    where = JumpTarget(patterns, line, Proj());
    message = line;
    break;
  }
  ASSERT_TRUE(where) << out;
  EXPECT_EQ(where->file, Proj() + "/Count.S");
  EXPECT_EQ(where->line, 7u);
  EXPECT_NE(message.find("error"), std::string::npos) << message;
}

TEST_F(SampleBuildTest, RebuildCleansTheBuildFolderFirst) {
  CIdeDoc doc(Context());
  MakeSample(doc);
  Build(doc, kTargetDebugBuild, ConsoleOutcome::kSuccess);
  temp_.Write("projects/Sample/Debug/stale.o", "x");
  const std::string out = Build(doc, kTargetDebugRebuild, ConsoleOutcome::kSuccess);
  EXPECT_NE(out.find("Purgora 'Debug/*'"), std::string::npos) << out;
  EXPECT_FALSE(platform::FileExists(Proj() + "/Debug/stale.o"));
  EXPECT_TRUE(platform::FileExists(Proj() + "/Debug/Sample.elf"));
}

// The output folder holds the objects the link reads back and the program
// the debugger loads. One another user owns, or one anybody may change
// that is not sticky, is refused before anything runs, with a line that
// names it and the cause; the user's own folder, sticky or linked to, is
// built into as before.
TEST_F(SampleBuildTest, AnOutputFolderOthersMayChangeIsRefusedWithALine) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  struct Case {
    const char* what;
    mode_t mode;
    bool others;      // the folder belongs to the other user
    bool link;        // Debug is a link to the folder (the link the folder's owner's)
    const char* why;  // the cause named, or null when it builds
  };
  const Case cases[] = {
      {"the user's own", 0755, false, false, nullptr},
      {"the user's own, sticky and open to all", 01777, false, false, nullptr},
      {"the user's own link to the user's own", 0755, false, true, nullptr},
      {"the user's own, open to all", 0777, false, false, "is open to other users"},
      {"another user's, open to all", 0777, true, false, "belongs to another user"},
      {"another user's, sticky", 01777, true, false, "belongs to another user"},
      {"another user's link", 0755, true, true, "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Proj());
    CIdeDoc doc(Context());
    MakeSample(doc);
    const std::string debug = Proj() + "/Debug";
    const std::string folder = c.link ? temp_.File("elsewhere") : debug;
    fs::remove_all(debug);  // the new project's
    fs::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    if (c.link) {
      ASSERT_EQ(::symlink(folder.c_str(), debug.c_str()), 0);
    }
    if (c.others) {
      ASSERT_EQ(::lchown(c.link ? debug.c_str() : folder.c_str(), other.Uid(), other.Gid()), 0);
    }
    MakeRun run;
    run.target = kTargetDebugBuild;
    run.title = "Build";
    const bool started = RunMake(doc, MakefileSettings{tool_, nullptr}, *console_, run);
    ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
    const std::string out = console_->Text();
    if (c.why == nullptr) {
      EXPECT_TRUE(started) << out;
      EXPECT_EQ(console_->LastOutcome(), ConsoleOutcome::kSuccess) << out;
      EXPECT_TRUE(platform::FileExists(folder + "/Sample.elf")) << out;
      continue;
    }
    EXPECT_FALSE(started);
    EXPECT_EQ(console_->LastOutcome(), ConsoleOutcome::kError);
    EXPECT_NE(out.find("The build does not write into its output folder: " + debug + " " + c.why),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("===== Build complete with error ====="), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(folder)) << out;
  }
}

// A build of both types judges both output folders: a Release folder of
// another user stops it though the project builds for debugging.
TEST_F(SampleBuildTest, ABuildOfBothTypesJudgesBothOutputFolders) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  CIdeDoc doc(Context());
  MakeSample(doc);
  const std::string release = Proj() + "/Release";
  fs::remove_all(release);  // the new project's
  ASSERT_EQ(::mkdir(release.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(release.c_str(), 0777), 0);
  ASSERT_EQ(::chown(release.c_str(), other.Uid(), other.Gid()), 0);
  MakeRun run;
  run.target = kTargetAllRebuild;
  run.title = "Build";
  EXPECT_FALSE(RunMake(doc, MakefileSettings{tool_, nullptr}, *console_, run));
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  EXPECT_NE(console_->Text().find(release + " belongs to another user"), std::string::npos)
      << console_->Text();
  EXPECT_TRUE(fs::is_empty(release));
  // The debug build alone writes only into Debug/, which is the user's.
  run.target = kTargetDebugBuild;
  EXPECT_TRUE(RunMake(doc, MakefileSettings{tool_, nullptr}, *console_, run));
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  EXPECT_EQ(console_->LastOutcome(), ConsoleOutcome::kSuccess) << console_->Text();
}

}  // namespace
}  // namespace ide
