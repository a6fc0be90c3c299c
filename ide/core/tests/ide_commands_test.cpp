/*
 * Runs menu commands against a real document, console and steering object, with a scripted window
 * in place of dialogs. A test opens a small project in a temporary folder, sets the selected tree
 * item, queues answers and files, and calls `Run`, `Enabled` or `SaveModified`. It then reads the
 * document's fields and the window's log to see what happened. Messages from the document and from
 * the commands land in that one log, so the order of its lines is the order of events. The
 * fixture's member order matters, because later members are built from earlier ones.
 */
#include "ide/core/ide_commands.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include "ide/core/ide_resources.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

namespace ide {
namespace {

// The window as the commands see it: the selection, scripted answers and
// chosen files, and a log of what was shown.
class FakeUi : public IdeUi {
 public:
  // The commands read the selection through this call, so a test changes `key` before `Run` and
  // needs no tree view.
  uint32_t SelectedKey() const override { return key; }
  // An empty queue answers cancel, so a question that a test did not expect takes the cautious
  // path instead of confirming something. The log line is written before the answer is picked,
  // which lets a test see the question even when nothing was queued.
  Answer Ask(const std::string& text, bool) override {
    log.push_back("? " + text);
    if (answers.empty()) return Answer::kCancel;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  void Message(const std::string& text) override { log.push_back("! " + text); }
  void Inform(const std::string& text) override { log.push_back("i " + text); }
  // The choice is recorded before the queue is looked at, so a cancelled dialog still shows up in
  // `chosen`. An empty queue stands for cancel and leaves `path` untouched.
  bool ChooseFile(const FileChoice& choice, std::string& path) override {
    chosen.push_back(&choice);
    if (files.empty()) return false;
    path = files.front();
    files.pop_front();
    return true;
  }
  // Unlike `ChooseFile`, which takes one queued file per call, this hands over the whole queue at
  // once and empties it. An empty queue again means cancel.
  bool ChooseFiles(const FileChoice& choice, const std::string&,
                   std::vector<std::string>& paths) override {
    chosen.push_back(&choice);
    paths.assign(files.begin(), files.end());
    files.clear();
    return !paths.empty();
  }
  // Returning false plays a user who cancels, so tests can check that a dialog was reached and
  // that the project did not change.
  bool EditProject(NewProjectForm& form) override {
    log.push_back(form.new_project ? "dialog new project" : "dialog properties");
    return false;
  }
  int EditSource(CSrcInfo& entry) override {
    log.push_back("dialog source " + entry.m_strPath);
    return 2;
  }
  bool EditInclude(std::string& path) override {
    log.push_back("dialog include " + path);
    return false;
  }
  bool EditEditorSettings(IdeSettings&) override { return false; }
  bool EditDebuggerOptions(const std::string&) override { return false; }
  bool ShiftDown() const override { return false; }
  void SetStatus(const std::string& text) override { status = text; }
  void ClearConsoleView() override {}
  void RememberProject(const std::string& path) override { log.push_back("recent " + path); }
  // Work that the window would put off is run at once, so its effects are there when `Run` returns
  // and the tests need no event loop.
  void Later(std::function<void()> work) override { work(); }

  uint32_t key = ItemKey(kItemNone, 0, 0);
  std::deque<Answer> answers;
  std::deque<std::string> files;
  // Pointers are kept, and tests read them after the command has returned. The `FileChoice`
  // objects must therefore outlive the call.
  std::vector<const FileChoice*> chosen;
  std::vector<std::string> log;
  std::string status;
};

// The positions matter: `Open(0)` selects PLAIN and `Open(1)` selects KERNEL through `m_nCpu`.
// KERNEL starts as a copy of PLAIN and differs by its names and the four flags, so a command that
// is enabled for just one of them owes that to these flags.
ChipList Chips() {
  ChipList list;
  CChipDB plain;
  plain.m_strName = plain.m_strChipType = "PLAIN";
  list.chips.push_back(plain);
  CChipDB kernel = plain;
  kernel.m_strName = kernel.m_strChipType = "KERNEL";
  kernel.m_bNeedOpt = 1;
  kernel.m_bNeedGlf = 1;
  kernel.m_bItron = 1;
  kernel.m_bWithPanel = 1;
  list.chips.push_back(kernel);
  list.folder = "/db";
  return list;
}

// Commands enter the project's folder; the test's folder goes at its end,
// so the folder the test started in is entered again.
class KeepCurrentFolder {
 public:
  // An open descriptor is kept rather than a path, so the way back needs no name lookup.
  // `O_CLOEXEC` keeps the descriptor out of programs started while a test runs.
  KeepCurrentFolder() : m_fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~KeepCurrentFolder() {
    // If the folder could not be opened there is nothing to return to and nothing to close.
    if (m_fd < 0) return;
    if (::fchdir(m_fd) != 0) {
      // Nothing more to do: the next test sees the failure.
    }
    ::close(m_fd);
  }
  // A copy would hold the same descriptor number, and the second destructor would then close a
  // descriptor that is no longer its own.
  KeepCurrentFolder(const KeepCurrentFolder&) = delete;
  KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

 private:
  int m_fd;
};

// Members are built in the order they are declared below, not in the order of the initialiser
// list. `temp_`, `chips_`, `settings_` and `ui_` come first because the helper functions called
// from that list already use them.
class IdeCommandsTest : public ::testing::Test {
 protected:
  IdeCommandsTest()
      : chips_(Chips()),
        doc_(Context()),
        console_({}, platform::EnvironmentBlock(), Runtime()),
        desktop_(Runtime()),
        steering_(Settings(), &desktop_, platform::EnvironmentBlock(), {}),
        commands_({doc_, settings_, chips_, console_, steering_, ui_, temp_.File("IdeQnts")}) {}

  // Called twice during construction, for the console and for the desktop. The second `mkdir`
  // fails because the folder exists, and the result is ignored for that reason; both callers get
  // the same folder.
  std::string Runtime() {
    ::mkdir(temp_.File("runtime").c_str(), 0700);
    return temp_.File("runtime");
  }
  // Fills the member as well as returning it. It runs while `steering_` is being built, so
  // `settings_` has its paths before `commands_`, the last member, is constructed.
  IdeSettings Settings() {
    settings_.ini_path = temp_.File("Ide.ini");
    settings_.tool_folder = temp_.File("tool");
    return settings_;
  }
  IdeContext Context() {
    IdeContext c;
    c.chips = &chips_;
    // Uses the same "! " mark as `FakeUi::Message`, so a test need not know whether the document
    // or a command spoke.
    c.message = [this](const std::string& m) { ui_.log.push_back("! " + m); };
    c.hint = [this](uint32_t h) { hints_.push_back(h); };
    return c;
  }
  // A project of `chip` with an assembler source that has two includes, a
  // C source and an object; the kernel chip's project also has its
  // configuration file with the generated kernel header as an include.
  void Open(int chip) {
    // Just the folder is made on disk. The listed sources and includes are names without files, so
    // a test that needs a real file writes it itself.
    const std::string p = temp_.File("proj");
    platform::MakeDirectories(p);
    doc_.m_bOpen = 1;
    doc_.m_nCpu = chip;
    doc_.m_strProjectName = "Demo";
    doc_.m_strDirectory = p;
    // Positions used by the tests: 0 is the assembler source, 1 the C source and 2 the object. In
    // the first one, include 0 is a.inc and include 1 is b.inc.
    doc_.m_sources = {Source(kTypeAsm, p + "/Demo.S", {p + "/a.inc", p + "/b.inc"}),
                      Source(kTypeC, p + "/Main.c"), Source(kTypeObject, p + "/lib.o")};
    // Kept apart from `m_sources` and addressed with `kPosCfg` instead of an index, so the source
    // count stays at three.
    doc_.m_cfgEntry = Source(kTypeCfg, p + "/Demo.cfg", {p + "/kernel_id.h"});
  }
  static CSrcInfo Source(int type, const std::string& path,
                         std::vector<std::string> includes = {}) {
    CSrcInfo e;
    e.m_nType = type;
    e.m_strPath = path;
    e.m_includes = std::move(includes);
    return e;
  }
  void Select(int type, int position = 0, int include = 0) {
    ui_.key = ItemKey(type, position, include);
  }

  // Declared first so that it is destroyed last: `temp_` goes before it, and only then is the
  // starting folder entered again.
  KeepCurrentFolder cwd_;
  testing_support::TempFolder temp_;
  ChipList chips_;
  IdeSettings settings_;
  FakeUi ui_;
  std::vector<uint32_t> hints_;
  CIdeDoc doc_;
  BuildConsole console_;
  platform::Desktop desktop_;
  ProgramSteering steering_;
  IdeCommands commands_;
};

// Each row starts from a reset document, so no state leaks from one row to the next. The selected
// key has position 0, where the assembler source stands, yet `kCmdAddNewInclude` is enabled for
// `kTypeAsm` and not for `kTypeObject`: the type in the key decides, not the entry found at that
// position.
TEST_F(IdeCommandsTest, EnablingFollowsTheProjectTheSelectedItemAndTheChip) {
  struct Case {
    int chip;  // -1: no project
    int selected;
    int command;
    bool enabled;
  } cases[] = {
      {-1, kItemNone, kCmdNewProject, true},
      {-1, kItemNone, kCmdOpenProject, true},
      {-1, kItemNone, kCmdSaveProject, false},
      {-1, kTypeAsm, kCmdCompile, false},
      {-1, kItemNone, kCmdBuild, false},
      {-1, kItemNone, kCmdExplorer, true},
      {0, kItemNone, kCmdSaveProject, true},
      {0, kItemNone, kCmdBuild, true},
      {0, kItemNone, kCmdStopBuild, false},
      {0, kItemRoot, kCmdEditFile, true},
      {0, kTypeAsm, kCmdAddNewInclude, true},
      {0, kTypeCfg, kCmdSearchInclude, true},
      {0, kTypeObject, kCmdAddNewInclude, false},
      {0, kTypeCInclude, kCmdCompile, false},
      {0, kTypeCpp, kCmdCompile, true},
      {0, kTypeCfg, kCmdCompile, true},
      {0, kTypeLibrary, kCmdRemoveFile, true},
      {0, kTypeAsmInclude, kCmdRemoveFile, true},
      {0, kTypeOption, kCmdRemoveFile, false},
      {0, kTypeCfg, kCmdRemoveFile, false},
      {0, kTypeCInclude, kCmdEditExternal, true},
      {0, kTypeObject, kCmdEditExternal, false},
      {0, kTypeCrd, kCmdEditExternal, false},
      {0, kTypeLibrary, kCmdLinkForward, true},
      {0, kTypeAsmInclude, kCmdLinkBackward, false},
      {0, kItemSourceFolder, kCmdLinkForward, false},
      {0, kItemNone, kCmdChangeOpt, false},
      {1, kItemNone, kCmdChangeOpt, true},
      {0, kItemNone, kCmdChangeCrd, false},
      {1, kItemNone, kCmdChangeCrd, true},
      {0, kItemNone, kCmdChangeCfg, false},
      {1, kItemNone, kCmdChangeCfg, true},
      {0, kItemNone, kCmdPanelEmulator, false},
      {1, kItemNone, kCmdPanelEmulator, true},
      {0, kItemNone, kCmdCopy, true},
      {0, kItemNone, kCmdAppExit, true},
  };
  for (const Case& c : cases) {
    doc_.ResetProject();
    // With chip -1 the project stays closed after the reset, which is the state those rows need.
    if (c.chip >= 0) Open(c.chip);
    Select(c.selected);
    EXPECT_EQ(commands_.Enabled(c.command), c.enabled)
        << "command " << c.command << " chip " << c.chip << " item " << c.selected;
  }
  Open(0);
  doc_.m_bRelease = 1;
  EXPECT_EQ(commands_.Checked(kCmdForRelease), std::optional<bool>(true));
  EXPECT_EQ(commands_.Checked(kCmdForDebug), std::optional<bool>(false));
  // A command that carries no check mark gives no value at all, which differs from false, an
  // unchecked one.
  EXPECT_EQ(commands_.Checked(kCmdBuild), std::nullopt);
}

// `Run` returns false to say that the command is not its own, so the window can carry it out.
// `Enabled` is a separate question: the table above expects true for `kCmdCopy` and `kCmdAppExit`,
// although `Run` declines both.
TEST_F(IdeCommandsTest, TheWindowsOwnCommandsAreLeftToIt) {
  for (int id : {kCmdCopy, kCmdCut, kCmdPaste, kCmdAppExit, kCmdSearch, kCmdPasteSearchText,
                 kCmdNextPane, kCmdRecentFile1}) {
    EXPECT_FALSE(IdeCommands::Handles(id)) << id;
    EXPECT_FALSE(commands_.Run(id)) << id;
  }
  EXPECT_TRUE(IdeCommands::Handles(kCmdBuild));
}

TEST_F(IdeCommandsTest, RemoveTakesSourcesAndIncludesButNeverTheChipFiles) {
  Open(1);
  // Position 0, include 1 is b.inc, so a.inc must be the one left. No answer is queued, so the
  // removal cannot depend on a yes.
  Select(kTypeAsmInclude, 0, 1);
  ASSERT_TRUE(commands_.Run(kCmdRemoveFile));
  EXPECT_EQ(doc_.m_sources[0].m_includes, std::vector<std::string>{temp_.File("proj/a.inc")});
  EXPECT_TRUE(doc_.m_bModified);
  // The special positions `kPosCfg` and `kPosOpt` must not be taken for indexes into the source
  // list; the count of three afterwards shows that no source went.
  Select(kTypeCfg, kPosCfg);
  commands_.Run(kCmdRemoveFile);
  Select(kTypeOption, kPosOpt);
  commands_.Run(kCmdRemoveFile);
  EXPECT_EQ(doc_.m_cfgEntry.m_strPath, temp_.File("proj/Demo.cfg"));
  EXPECT_EQ(doc_.m_sources.size(), 3u);
  Select(kTypeObject, 2);
  commands_.Run(kCmdRemoveFile);
  ASSERT_EQ(doc_.m_sources.size(), 2u);
  EXPECT_EQ(doc_.m_sources[1].m_strPath, temp_.File("proj/Main.c"));
}

TEST_F(IdeCommandsTest, ANewIncludeIsChosenByTheSourcesKindAndListedOnce) {
  Open(0);
  const std::string inc = temp_.File("proj/new.inc");
  Select(kTypeAsm, 0);
  // The file is queued twice, for the first run and for the repeated one. The single answer is
  // used up by the question whether to open the new include.
  ui_.files = {inc, inc};
  ui_.answers = {Answer::kNo};
  commands_.Run(kCmdAddNewInclude);
  ASSERT_EQ(ui_.chosen.size(), 1u);
  EXPECT_STREQ(ui_.chosen[0]->default_ext, "inc");
  EXPECT_EQ(ui_.chosen[0]->title, kStrAddNewInclude);
  EXPECT_EQ(doc_.m_sources[0].m_includes.back(), inc);
  EXPECT_EQ(ui_.log.back(), "? " + Text(kStrOpenToAddInclude));
  commands_.Run(kCmdAddNewInclude);
  // The first run took the list from two includes to three, and the repeated one must leave it
  // there.
  EXPECT_EQ(doc_.m_sources[0].m_includes.size(), 3u);
  EXPECT_EQ(ui_.log.back(), "! " + Text(kStrAlreadyRegistered) + "\n" + inc);
  // The queue is empty by now, so this run is cancelled. It is still the third recorded choice,
  // and its extension shows that a C source asks for headers.
  Select(kTypeC, 1);
  commands_.Run(kCmdAddNewInclude);
  ASSERT_EQ(ui_.chosen.size(), 3u);
  EXPECT_STREQ(ui_.chosen[2]->default_ext, "h");
}

TEST_F(IdeCommandsTest, EditAndPropertiesGoByTheSelectedItem) {
  Open(1);
  struct Case {
    int command;
    uint32_t key;
    std::string shown;  // the last line of the log afterwards
  } cases[] = {
      {kCmdEditFile, ItemKey(kItemRoot, 0, 0), "dialog properties"},
      {kCmdEditFile, ItemKey(kItemNone, 0, 0), "dialog properties"},
      {kCmdEditFile, ItemKey(kTypeObject, 2, 0), "dialog source " + temp_.File("proj/lib.o")},
      {kCmdEditFile, ItemKey(kTypeCInclude, kPosCfg, 0), "! " + Text(kStrGeneratedByConfigurator)},
      {kCmdEditExternal, ItemKey(kTypeCInclude, kPosCfg, 0),
       "! " + Text(kStrGeneratedByConfigurator)},
      {kCmdFileProperties, ItemKey(kTypeCInclude, kPosCfg, 0),
       "! " + Text(kStrGeneratedByConfigurator)},
      {kCmdFileProperties, ItemKey(kTypeAsmInclude, 0, 1),
       "dialog include " + temp_.File("proj/b.inc")},
      {kCmdFileProperties, ItemKey(kTypeCfg, kPosCfg, 0),
       "dialog source " + temp_.File("proj/Demo.cfg")},
  };
  for (const Case& c : cases) {
    // A marker line separates the rows. If a command logged nothing, the last line would be "-"
    // and not a matching text left by the row before.
    ui_.log.push_back("-");
    ui_.key = c.key;
    commands_.Run(c.command);
    EXPECT_EQ(ui_.log.back(), c.shown) << "command " << c.command << " type " << ItemKeyType(c.key);
  }
}

TEST_F(IdeCommandsTest, ChangeFileTakesTheChosenFileInTheChipFilesPlace) {
  Open(1);
  const std::string cfg = temp_.File("proj/Other.cfg");
  ASSERT_TRUE(platform::AtomicWriteFile(cfg, "x"));
  ui_.files = {cfg};
  commands_.Run(kCmdChangeCfg);
  ASSERT_EQ(ui_.chosen.size(), 1u);
  EXPECT_EQ(ui_.chosen[0]->title, kStrSelectCfg);
  // Compares addresses, not contents: the command must pass the very entry of the chip file table.
  EXPECT_EQ(ui_.chosen[0], &FindChipFile(kCmdChangeCfg)->choice);
  EXPECT_EQ(doc_.m_cfgEntry.m_strPath, cfg);
  // Cancelled: nothing changes.
  commands_.Run(kCmdChangeOpt);
  EXPECT_EQ(ui_.chosen.back()->title, kStrSelectOpt);
  EXPECT_TRUE(doc_.m_strOptFile.empty());
}

TEST_F(IdeCommandsTest, TheSaveQuestionKeepsTheProjectOnCancel) {
  Open(0);
  doc_.m_bModified = true;
  // Cancel makes `SaveModified` return false, which tells the caller to stop. No returns true and
  // leaves the project file unwritten, so the caller goes on without the changes.
  ui_.answers = {Answer::kCancel, Answer::kNo};
  EXPECT_FALSE(commands_.SaveModified());
  EXPECT_EQ(ui_.log.back(), "? Save changes to Demo?");
  EXPECT_TRUE(commands_.SaveModified());
  EXPECT_FALSE(platform::IsRegularFile(doc_.ProjectFilePath()));
  // An unmodified project must pass without a question. The log is cleared first so that the
  // earlier questions do not count.
  doc_.m_bModified = false;
  ui_.log.clear();
  EXPECT_TRUE(commands_.SaveModified());
  EXPECT_TRUE(ui_.log.empty());
}

// An empty project file leads to the new project dialog, which `FakeUi` cancels. The open project
// may therefore be given up only after that dialog is confirmed; resetting it earlier would lose
// the name and the three sources checked here.
TEST_F(IdeCommandsTest, CancelAfterOpeningAnEmptyProjectFileKeepsTheOpenProject) {
  Open(0);
  const std::string empty = temp_.File("proj/Empty.zpx");
  ASSERT_TRUE(platform::AtomicWriteFile(empty, ""));
  ui_.files = {empty};
  commands_.Run(kCmdOpenProject);
  EXPECT_EQ(ui_.log.back(), "dialog new project");
  EXPECT_TRUE(doc_.m_bOpen);
  EXPECT_EQ(doc_.m_strProjectName, "Demo");
  EXPECT_EQ(doc_.m_sources.size(), 3u);
}

}  // namespace
}  // namespace ide
