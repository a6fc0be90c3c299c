/*
 * Checks the makefile made from an open project: its text, its escaping and, by running GNU make
 * on it, the commands it leads to. The fixture holds a chip list, a document using it and the
 * messages the document reports; a test opens a project folder, adds sources and passes a
 * MakefileSettings with a faked environment lookup. GenerateMakefile returns the text or an error,
 * and WriteMakefile puts the text on disk when the document is dirty. For the runs, shell scripts
 * take the place of the tools and log their arguments, so a test can compare them word for word
 * and see whether a second build ran anything.
 */
#include "ide/core/makefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "ide/core/include_scanner.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "testing/temp_folder.h"

namespace ide {
namespace {

// A fake tool: logs its arguments, one "[arg]" each, and makes its -o file.
const char kFakeTool[] =
    "#!/bin/sh\n"
    "log=\"$(dirname \"$0\")/calls.log\"\n"
    "printf '%s' \"$(basename \"$0\")\" >>\"$log\"\n"
    "for a in \"$@\"; do printf ' [%s]' \"$a\" >>\"$log\"; done\n"
    "echo >>\"$log\"\n"
    "while [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then : >\"$2\"; fi; shift; done\n";

class MakefileTest : public ::testing::Test {
 protected:
  MakefileTest() : doc_(Context()) {
    CChipDB chip;
    chip.m_strName = "TQ71F000";
    chip.m_strChipType = "TQ71F000";
    chip.m_strInclude = "TQ71F000";
    chip.m_packages = {"QFP64"};
    chips_.chips.push_back(chip);
    // The second chip, picked with m_nCpu = 1, has the option file, kernel and 32-bit pointer
    // flags set, so that one project can exercise those rules.
    CChipDB opt = chip;
    opt.m_strName = "OPT";
    opt.m_bNeedOpt = 1;
    opt.m_bItron = 1;
    opt.m_bPtr32Support = 1;
    chips_.chips.push_back(opt);
    chips_.any_ptr32 = true;
    // The first document was made while the chip list was still empty; this one starts from the
    // filled list.
    doc_ = CIdeDoc(Context());
  }
  IdeContext Context() {
    IdeContext c;
    // The document gets a pointer to the list, not a list of its own, so a test that changes
    // chips_ changes what the document sees.
    c.chips = &chips_;
    c.message = [this](const std::string& m) { messages_.push_back(m); };
    return c;
  }
  void Open(const std::string& folder) {
    platform::MakeDirectories(folder);
    // The fields are set by hand, as if a project had been loaded, so no project file is needed.
    doc_.m_bOpen = 1;
    doc_.m_strProjectName = "Sample";
    doc_.m_strDirectory = folder;
    // With -1 the link command carries no --target-package; a test that wants one sets an index
    // into the chip's packages.
    doc_.m_nPackage = -1;
  }
  CSrcInfo Source(const std::string& path, std::vector<std::string> includes = {}) {
    CSrcInfo e;
    e.m_nType = FileTypeOf(path);
    e.m_strPath = path;
    e.m_includes = std::move(includes);
    return e;
  }
  MakefileSettings Settings(const std::string& tool, std::string pointer = "",
                            std::string sis = "") {
    MakefileSettings s;
    s.tool_folder = tool;
    // The two values are captured by copy, so the lookup stays usable after this method has
    // returned. Other names read as unset, which keeps the environment of the machine running the
    // tests out of the makefile.
    s.getenv = [pointer, sis](const std::string& name) -> std::optional<std::string> {
      if (name == "IDEQNTS_32BIT_POINTER" && !pointer.empty()) return pointer;
      if (name == "IDEQNTS_GEN_SIS" && !sis.empty()) return sis;
      return std::nullopt;
    };
    return s;
  }
  // Runs GNU make on the written makefile in the project folder.
  int Make(const std::string& target, std::string* out = nullptr) {
    platform::ProcessOptions o;
    o.argv = {"make", "--no-print-directory", "--makefile=" + MakefilePath(doc_), target};
    // The makefile names its files relative to the project folder, such as Debug/main.o, so make
    // has to run there.
    o.cwd = doc_.m_strDirectory;
    o.out = platform::StreamMode::kPipe;
    // Error output joins the same pipe, so a failed make shows its reason in the text that the
    // tests print.
    o.err = platform::StreamMode::kStdout;
    std::string text;
    std::optional<int> code = platform::RunAndCapture(o, text);
    if (out) *out = text;
    // -1 marks a run that gave no exit code, distinct from make's own 0, 1 and 2.
    return code.value_or(-1);
  }

  testing_support::TempFolder temp_;
  // Declared before doc_, so the list exists when the document is constructed and is still there
  // when it is destroyed.
  ChipList chips_;
  CIdeDoc doc_;
  std::vector<std::string> messages_;
};

TEST_F(MakefileTest, OptionChipReleaseStubsAndKernelRulesFollowTheChip) {
  Open(temp_.File("p"));
  doc_.m_nCpu = 1;
  doc_.m_nPackage = 0;
  doc_.m_strOptFile = temp_.File("p/Chip.opt");
  // The project lists kernel_id.h in its own folder, but the rules expected below name it in Debug
  // and in Release.
  doc_.m_sources.push_back(Source(temp_.File("p/main.c"), {temp_.File("p/kernel_id.h")}));
  doc_.m_cfgEntry = Source(temp_.File("p/sys.cfg"));
  doc_.m_cfgEntry.m_strDebugOption = "-DCFG";
  // The "1" is the faked IDEQNTS_GEN_SIS, which brings in the _Vectora_ rules. The second call
  // below leaves it out, and then no _Vectora_ may appear anywhere in the text.
  MakefileText m = GenerateMakefile(doc_, Settings("/opt/q", "", "1"));
  ASSERT_TRUE(m.ok) << m.error;
  const std::string& t = m.text;
  auto has = [&t](const std::string& s) { return t.find(s) != std::string::npos; };
  // NEED_OPT: no chip option, the .opt on both link lists after the objects.
  EXPECT_FALSE(has("--target-chip="));
  EXPECT_TRUE(has("Debug/$(Project_Name).elf : Debug/main.o Chip.opt Debug/kernel_cfg.o Debug/_Vectora_.o\n"));
  EXPECT_TRUE(has("\t$(Tool_Path)/Linkora --target-type=I --target-package=QFP64 $(Opt_Release_Link) "
                  "Release/main.o Chip.opt Release/kernel_cfg.o Release/_Vectora_.o -o Release/$(Project_Name).elf\n"));
  // The generated kernel header per build; the stub define on compiles only.
  EXPECT_TRUE(has("Debug/main.o : main.c Debug/kernel_id.h\n"));
  EXPECT_TRUE(has("Release/main.o : main.c Release/kernel_id.h\n"));
  EXPECT_TRUE(has("\t$(Tool_Path)/Compra -D__DEFINE_QNT_IIH__ -IDebug $(Opt_Debug_C) -D$(Qentra_Header) main.c -o Debug/main.o\n"));
  EXPECT_TRUE(has("\t$(Tool_Path)/Compra -E -DCFG -D$(Qentra_Header) sys.cfg -o Debug/kernel_pp.cfg\n"));
  // This program has the prerequisites of the real one except _Vectora_.o.
  EXPECT_TRUE(has("Debug/_temp_for_SIS_.elf : Debug/main.o Chip.opt Debug/kernel_cfg.o\n"));
  EXPECT_TRUE(has("\t$(Tool_Path)/Mnemra Debug/_Vectora_.S -o Debug/_Vectora_.o\n"));

  // 32-bit pointers from the environment reach compiles, stubs and links.
  m = GenerateMakefile(doc_, Settings("/opt/q", "yes"));
  ASSERT_TRUE(m.ok);
  EXPECT_NE(m.text.find("\t$(Tool_Path)/Linkora -m32bit-pointers --target-type=I"), std::string::npos);
  EXPECT_EQ(m.text.find("_Vectora_"), std::string::npos);
}

TEST_F(MakefileTest, NamesAreEscapedForMakeAndQuotedForTheShell) {
  // A row holds one file name as it must be written in three places. An absent value means that
  // the name is refused there: make or the shell would give it another meaning, such as a line
  // end, a wildcard or, for lib(member), a member of an archive. In it's(1).S the ')' is not the
  // last character, so that name is accepted.
  struct Case {
    std::string name;
    std::optional<std::string> target, prerequisite, recipe;
  };
  // '$' is doubled in all three places, because make expands it in rules and recipes alike. '%'
  // needs a backslash only in a target, where it would make a pattern rule. Blanks, '#' and ':'
  // take backslashes in rule names but shell quotes in a recipe. Inside those quotes a single
  // quote has to close them, add an escaped quote and open them again, which gives 'it'\''s(1).S'.
  const Case cases[] = {
      {"main.S", "main.S", "main.S", "main.S"},
      {"my dir/a.S", "my\\ dir/a.S", "my\\ dir/a.S", "'my dir/a.S'"},
      {"a$b.S", "a$$b.S", "a$$b.S", "'a$$b.S'"},
      {"100%.S", "100\\%.S", "100%.S", "100%.S"},
      {"x#y:z.S", "x\\#y\\:z.S", "x\\#y\\:z.S", "'x#y:z.S'"},
      {"it's(1).S", "it's(1).S", "it's(1).S", "'it'\\''s(1).S'"},
      {"a\nb.S", {}, {}, {}},
      {"a;b.S", {}, {}, {}},
      {"a`b`.S", {}, {}, {}},
      {"a\"b.S", {}, {}, {}},
      {"x*.S", {}, {}, {}},
      {"lib(member)", {}, {}, {}},
  };
  for (const Case& c : cases) {
    // The flag selects the place: true for a target, false for a prerequisite, which differ here
    // in the 100%.S row.
    EXPECT_EQ(MakeRuleName(c.name, true), c.target) << c.name;
    EXPECT_EQ(MakeRuleName(c.name, false), c.prerequisite) << c.name;
    EXPECT_EQ(MakeRecipeWord(c.name), c.recipe) << c.name;
  }
}

TEST_F(MakefileTest, ProjectValuesCannotAddLinesOrCommands) {
  Open(temp_.File("p"));
  doc_.m_sources.push_back(Source(temp_.File("p/main.S")));
  struct Case {
    const char* what;
    std::function<void(CIdeDoc&)> change;
  };
  const Case cases[] = {
      {"newline in an option", [](CIdeDoc& d) { d.m_strOptDebugAsm = "-g\nall:\n\ttouch pwned"; }},
      {"newline in the customer code", [](CIdeDoc& d) { d.m_strCustomerCode = "1\n\ttouch pwned"; }},
      {"shell text in the customer code", [](CIdeDoc& d) { d.m_strCustomerCode = "1;touch pwned"; }},
      {"shell text in the project name", [](CIdeDoc& d) { d.m_strProjectName = "a;touch pwned"; }},
      {"a newline in an include", [this](CIdeDoc& d) {
         d.m_sources[0].m_includes = {temp_.File("p/x\n\ttouch pwned")};
       }},
      {"a backquote in a source", [this](CIdeDoc& d) {
         d.m_sources.push_back(Source(temp_.File("p/`touch pwned`.S")));
       }},
  };
  for (const Case& c : cases) {
    // Each row changes its own copy, so the changes do not add up and doc_ is still usable after
    // the loop.
    CIdeDoc doc = doc_;
    c.change(doc);
    MakefileText m = GenerateMakefile(doc, Settings("/opt/q"));
    EXPECT_FALSE(m.ok) << c.what;
    EXPECT_FALSE(m.error.empty()) << c.what;
    // Cleared for each row, so that the count below stands for one report by this WriteMakefile
    // call.
    messages_.clear();
    // Without the dirty flag WriteMakefile would return true and write nothing, and the row would
    // not test the refusal.
    doc.m_bMakefileDirty = 1;
    EXPECT_FALSE(WriteMakefile(doc, Settings("/opt/q"))) << c.what;
    EXPECT_EQ(messages_.size(), 1u) << c.what;
    // A refused project must leave no makefile on disk that a later make could pick up.
    EXPECT_FALSE(platform::FileExists(MakefilePath(doc))) << c.what;
  }
  // An include name that make would expand stays a name, even when make
  // only asks whether the build is up to date.
  doc_.m_sources[0].m_includes = {temp_.File("p/x$(shell touch pwned).inc")};
  ASSERT_TRUE(WriteMakefile(doc_, Settings("/opt/q")));
  EXPECT_NE(Make("--question"), 0);
  EXPECT_FALSE(platform::FileExists(temp_.File("p/pwned")));
}

// A makefile that cannot be written (here it leads to a full device, as on
// a full disk) is reported with the fixed lines first and the reason after.
TEST_F(MakefileTest, AMakefileThatCannotBeWrittenSaysWhy) {
  if (!platform::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Open(temp_.File("p"));
  doc_.m_sources.push_back(Source(temp_.File("p/main.S")));
  const std::string path = MakefilePath(doc_);
  // The link stands where the makefile belongs. Linux answers writes to /dev/full with ENOSPC,
  // which gives the last part of the message expected below.
  ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);
  messages_.clear();
  doc_.m_bMakefileDirty = 1;
  EXPECT_FALSE(WriteMakefile(doc_, Settings("/opt/q")));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Fail to create file\n" + path + "\ncannot write " + path +
                              ": No space left on device");
}

TEST_F(MakefileTest, OddNamesBuildWithTheirExactArguments) {
  // Tool and project folders with blanks, '$' and quotes; sources named
  // with '$', a leading '-', quotes and brackets; an include in a folder
  // with a blank outside the project.
  const std::string tool = temp_.File("tool $HOME 'x'");
  const std::string proj = temp_.File("my proj $x");
  platform::MakeDirectories(tool);
  for (const char* name : {"Mnemra", "Linkora"}) {
    const std::string path = tool + "/" + name;
    ASSERT_TRUE(platform::AtomicWriteFile(path, kFakeTool));
    ::chmod(path.c_str(), 0755);
  }
  Open(proj);
  // The fake tools create their output with a shell redirection, which fails if the folder is
  // missing.
  platform::MakeDirectories(proj + "/Debug");
  platform::MakeDirectories(temp_.File("inc dir"));
  const std::string include = temp_.Write("inc dir/h#%.inc", "");
  for (const char* name : {"a$b.S", "-lead.S", "it's&(1).S"}) {
    platform::AtomicWriteFile(proj + "/" + name, "");
    doc_.m_sources.push_back(Source(proj + "/" + name, {include}));
  }
  // On failure the first message is printed, since the return value alone does not tell the
  // reason.
  ASSERT_TRUE(WriteMakefile(doc_, Settings(tool))) << (messages_.empty() ? "" : messages_[0]);
  std::string out;
  ASSERT_EQ(Make("debug_build", &out), 0) << out;
  std::string log;
  ASSERT_TRUE(platform::ReadWholeFile(tool + "/calls.log", log));
  // The log shows the words left after make and the shell have each removed their layer of
  // escaping, so they must be the plain names. -lead.S is passed as ./-lead.S, or the tool would
  // take it for an option; Debug/-lead.o needs no such prefix.
  EXPECT_EQ(log,
            "Mnemra [-D__TQ71F000__] [a$b.S] [-o] [Debug/a$b.o]\n"
            "Mnemra [-D__TQ71F000__] [./-lead.S] [-o] [Debug/-lead.o]\n"
            "Mnemra [-D__TQ71F000__] [it's&(1).S] [-o] [Debug/it's&(1).o]\n"
            "Linkora [--target-chip=TQ71F000] [Debug/a$b.o] [Debug/-lead.o] [Debug/it's&(1).o] "
            "[-o] [Debug/Sample.elf]\n");
  // Passed in place of a target, --question leaves make at its default target. Exit code 1 means
  // that something is out of date, while 2 would be an error.
  EXPECT_EQ(Make("--question"), 1);  // "all" wants the release build too
  // Up to date: nothing runs again.
  EXPECT_EQ(Make("debug_build", &out), 0);
  std::string again;
  ASSERT_TRUE(platform::ReadWholeFile(tool + "/calls.log", again));
  // Each tool call appends a line to the log, so equal text proves that no tool ran in the second
  // build.
  EXPECT_EQ(again, log);
}

// A new project's source includes the chip header the tool folder holds:
// once the source is saved, the build's scan finds the header there and the
// makefile names it where make finds it, so the build runs and is then up to
// date.
TEST_F(MakefileTest, AHeaderOfTheToolFolderIsAPrerequisiteMakeFinds) {
  const std::string tool = temp_.File("tool");
  const std::string proj = temp_.File("Other");
  platform::MakeDirectories(tool + "/KiwanInc");
  for (const char* name : {"Mnemra", "Linkora"}) {
    const std::string path = tool + "/" + name;
    ASSERT_TRUE(platform::AtomicWriteFile(path, kFakeTool));
    ::chmod(path.c_str(), 0755);
  }
  const std::string header = temp_.Write("tool/KiwanInc/TQ71F000.inc", "");
  Open(proj);
  platform::MakeDirectories(proj + "/Debug");
  for (const char* name : {"other.S", "boot.S"}) {
    platform::AtomicWriteFile(proj + "/" + name, "");
    doc_.m_sources.push_back(Source(proj + "/" + name));
    // The stamp is taken while the source is still empty. Rewriting other.S below makes it out of
    // date, which is what lets RescanWhenSaved go on to scan.
    doc_.m_sources.back().m_scanStamp = IncludeStamp(doc_.m_sources.back(), proj);
  }
  ASSERT_TRUE(platform::AtomicWriteFile(proj + "/other.S", "#include \"TQ71F000.inc\"\n"));
  // The middle value is the include path. With nothing in it, the header can only be found through
  // the KiwanInc folder of the tool folder.
  const IncludeScanSettings scan{proj, "", tool};
  ASSERT_TRUE(RescanWhenSaved(doc_.m_sources[0], scan));
  EXPECT_EQ(doc_.m_sources[0].m_includes, std::vector<std::string>{header});
  ASSERT_TRUE(WriteMakefile(doc_, Settings(tool))) << (messages_.empty() ? "" : messages_[0]);
  std::string makefile;
  ASSERT_TRUE(platform::ReadWholeFile(MakefilePath(doc_), makefile));
  // The header lies outside the project, so its full path must be written. A bare name would be
  // looked for in the project folder, and make would stop for want of a rule to make it.
  EXPECT_NE(makefile.find("Debug/other.o : other.S " + header + "\n"), std::string::npos)
      << makefile;
  std::string out;
  ASSERT_EQ(Make("debug_build", &out), 0) << out;
  EXPECT_EQ(Make("debug_build", &out), 0) << out;
  // Make echoes the commands it runs, so an output without the assembler's name means that nothing
  // was assembled again.
  EXPECT_EQ(out.find("Mnemra"), std::string::npos) << out;
}

// Every mark the project dialog takes in a name builds: the project's own
// source, its program and the HEX file are made with the exact names, and
// the after-build script sees the name as it is.
TEST_F(MakefileTest, ProjectNamesWithTheDialogsMarksBuild) {
  const std::string tool = temp_.File("tool");
  platform::MakeDirectories(tool);
  for (const char* name : {"Mnemra", "Linkora", "Hexora", "TALIS2"}) {
    const std::string path = tool + "/" + name;
    ASSERT_TRUE(platform::AtomicWriteFile(path, kFakeTool));
    ::chmod(path.c_str(), 0755);
  }
  for (const std::string name : {"x(1)&y", "a$b", "$C", "h#1", "p%q", "it's", "!^{}~-_", "~home", "-lead"}) {
    SCOPED_TRACE(name);
    // Hashing the name gives each project its own folder without putting the marks into the path,
    // so a failure here points to the project name alone.
    const std::string proj = temp_.File("p" + std::to_string(std::hash<std::string>{}(name)));
    // A new document drops the source added for the previous name.
    doc_ = CIdeDoc(Context());
    Open(proj);
    doc_.m_strProjectName = name;
    // The customer code becomes part of the HEX file's name: 9999 gives Release/RE9999.hex, the
    // target asked for below.
    doc_.m_strCustomerCode = "9999";
    for (const char* folder : {"/Debug", "/Release"}) platform::MakeDirectories(proj + folder);
    platform::AtomicWriteFile(proj + "/" + name + ".S", "");
    // The script reads the name from the exported variable Project_Name. printf with '%s' adds no
    // line end and does not interpret the '%' in p%q, so name.txt can be compared with the name
    // directly.
    platform::AtomicWriteFile(proj + "/After_Debug_Build.sh", "printf '%s' \"$Project_Name\" > name.txt\n");
    doc_.m_sources.push_back(Source(proj + "/" + name + ".S"));
    ASSERT_TRUE(WriteMakefile(doc_, Settings(tool))) << (messages_.empty() ? "" : messages_.back());
    ::unlink((tool + "/calls.log").c_str());
    std::string out;
    ASSERT_EQ(Make("debug_build", &out), 0) << out;
    ASSERT_EQ(Make("Release/RE9999.hex", &out), 0) << out;
    std::string log;
    ASSERT_TRUE(platform::ReadWholeFile(tool + "/calls.log", log));
    // At the start of a word '-' would be read as an option and '~' as a home folder, so only
    // these names get './'. The outputs begin with Debug/ or Release/ and need no prefix.
    const std::string src = name[0] == '-' || name[0] == '~' ? "./" + name : name;
    // Five calls are expected in all: assemble and link for the debug build, then the same for
    // release, since the HEX file needs the release program, and last the conversion.
    EXPECT_EQ(log, "Mnemra [-D__TQ71F000__] [" + src + ".S] [-o] [Debug/" + name + ".o]\n" +
                       "Linkora [--target-chip=TQ71F000] [Debug/" + name + ".o] [-o] [Debug/" + name + ".elf]\n" +
                       "Mnemra [-D__TQ71F000__] [" + src + ".S] [-o] [Release/" + name + ".o]\n" +
                       "Linkora [--target-chip=TQ71F000] [Release/" + name + ".o] [-o] [Release/" + name +
                       ".elf]\n" + "Hexora [Release/" + name + ".elf] [Release/RE9999.hex]\n");
    std::string seen;
    EXPECT_TRUE(platform::ReadWholeFile(proj + "/name.txt", seen));
    EXPECT_EQ(seen, name);
    // Up to date: the program's rule is the one its name was written into.
    ASSERT_EQ(Make("debug_build", &out), 0) << out;
    std::string again;
    ASSERT_TRUE(platform::ReadWholeFile(tool + "/calls.log", again));
    EXPECT_EQ(again, log);
  }
}

// A plain name stands as the makefile's variable, as it always has.
TEST_F(MakefileTest, APlainProjectNameIsTheMakefilesVariable) {
  Open(temp_.File("p"));
  // This name has marks that need no escaping, so the rules can go through $(Project_Name). The
  // last check fails if the name itself is written into a program's path.
  doc_.m_strProjectName = "Plain_1.2+3,@-x";
  doc_.m_sources.push_back(Source(temp_.File("p/main.S")));
  MakefileText m = GenerateMakefile(doc_, Settings("/t"));
  ASSERT_TRUE(m.ok) << m.error;
  EXPECT_NE(m.text.find("export Project_Name=Plain_1.2+3,@-x\n"), std::string::npos);
  EXPECT_NE(m.text.find("debug_build : Debug/$(Project_Name).elf\n"), std::string::npos);
  EXPECT_NE(m.text.find("\nDebug/$(Project_Name).elf : Debug/main.o\n"), std::string::npos) << m.text;
  EXPECT_NE(m.text.find(" -o Debug/$(Project_Name).elf\n"), std::string::npos);
  EXPECT_EQ(m.text.find("Plain_1.2+3,@-x.elf"), std::string::npos);
}

TEST_F(MakefileTest, WritesOnlyWhenDirtyAndTheMakeCommandIsAnArgumentVector) {
  Open(temp_.File("p q"));
  doc_.m_sources.push_back(Source(temp_.File("p q/main.S")));
  // The test sets no dirty flag beforehand: the document starts out dirty, and a successful write
  // clears the flag.
  ASSERT_TRUE(WriteMakefile(doc_, Settings("/t")));
  EXPECT_EQ(doc_.m_bMakefileDirty, 0);
  // Removing the file makes a second write visible. The document is clean by now, so the next call
  // reports success and the file stays away.
  ASSERT_EQ(::unlink(MakefilePath(doc_).c_str()), 0);
  EXPECT_TRUE(WriteMakefile(doc_, Settings("/t")));  // clean: nothing written
  EXPECT_FALSE(platform::FileExists(MakefilePath(doc_)));
  // The option text is split at its blank into two elements, while the blank in the folder "p q"
  // stays inside one element without any quoting.
  EXPECT_EQ(MakeCommand(doc_, "/t", "--question debug_build"),
            (std::vector<std::string>{"/t/Makora", "--makefile=" + temp_.File("p q/Sample.mak"),
                                      "--question", "debug_build"}));
}

}  // namespace
}  // namespace ide
