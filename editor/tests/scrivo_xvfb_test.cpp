// Scrivo under a private Xvfb display, steered by the IDE's own steering
// logic as the IDE would: opened at a line, moved to another, told to save
// and to close. The editor's state is read from its editing control through
// the test build's probe endpoint.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "editor/core/editor_orders.h"
#include "editor/core/source_language.h"
#include "ide/core/program_steering.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "testing/gui/screen_damage.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

constexpr int kTimeoutMs = 30000;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sample project's sources one after the other, with CR LF: one file
// long enough for a line 42.
std::string SampleSource() {
  std::string out;
  for (const char* name : {"counter.S", "count_step.S", "timers.S", "boot.S"}) {
    std::istringstream in(ReadFile(std::string(QENTRA_SAMPLE_DIR) + "/" + name));
    for (std::string line; std::getline(in, line);) out += line + "\r\n";
  }
  return out;
}

class ScrivoSteered : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
    // The tool folder holds the test build of the editor under its name.
    fs::create_directories(temp_.File("tools"));
    fs::create_symlink(QENTRA_SCRIVO_PROBE, temp_.File("tools/Scrivo"));
    ide::IdeSettings settings;
    settings.tool_folder = temp_.File("tools");
    std::vector<std::string> env = display_->Environment();
    // The files of this test are in the Japanese code page.
    env.push_back("LC_CTYPE=ja_JP.SJIS");
    ide::ProgramSteering::Host host;
    host.message = [this](const std::string& text) { messages_ += text + "\n"; };
    host.ask = [](const std::string&, bool) { return ide::Answer::kNo; };
    host.beep = [] {};
    steering_ = std::make_unique<ide::ProgramSteering>(settings, desktop_.get(), env, host);
  }
  void TearDown() override {
    for (const platform::WindowInfo& w : desktop_->EnumWindows()) {
      if (w.window_class == "ScrivoProbeClass") ::kill(w.pid, SIGTERM);
    }
  }

  // Opens the file as the IDE's Edit command does and waits for the editor.
  void Open(const std::string& path, int line) {
    ASSERT_TRUE(steering_->OpenSourceFile(path, line, false)) << messages_;
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (probe_ = desktop_->FindWindow("ScrivoProbeClass")) != 0; }, kTimeoutMs))
        << messages_;
    editor_ = desktop_->FindWindow(editor::kEditorWindowClass);
    ASSERT_NE(editor_, 0u);
  }
  int64_t Probe(const std::string& what) {
    return desktop_->SendCopyData(probe_, 0, 0, what, kTimeoutMs).value_or(-100);
  }
  bool ProbeBecomes(const std::string& what, int64_t value) {
    return testing_gui::WaitUntil([&] { return Probe(what) == value; }, kTimeoutMs);
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }
  std::optional<pid_t> EditorPid() {
    auto info = desktop_->GetWindowInfo(editor_);
    return info ? std::optional<pid_t>(info->pid) : std::nullopt;
  }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<ide::ProgramSteering> steering_;
  std::string messages_;
  platform::WindowHandle probe_ = 0, editor_ = 0;
};

TEST_F(ScrivoSteered, OpensAtTheLineAndMovesWhenAskedAgain) {
  const std::string path = temp_.Write("counter_all.S", SampleSource());
  Open(path, 42);
  ASSERT_TRUE(ProbeBecomes("line", 42)) << "caret on line " << Probe("line");
  // The line sits in the middle of the window.
  const int64_t onscreen = Probe("onscreen");
  EXPECT_GT(onscreen, 10);
  EXPECT_EQ(Probe("first"), std::max<int64_t>(0, 41 - onscreen / 2));
  EXPECT_EQ(Probe("modified"), 0);
  // An assembler source is coloured as such.
  EXPECT_NE(Probe("lexer"), 1);
  // The title names the file, which is how the IDE finds the window.
  EXPECT_EQ(desktop_->GetWindowInfo(editor_)->title, "counter_all.S - Scrivo");
  Shot("line42");

  // Asked again for the same file, the IDE moves the running editor.
  ASSERT_TRUE(steering_->OpenSourceFile(path, 80, false));
  EXPECT_EQ(steering_->EditorCount(), 1u);
  EXPECT_TRUE(ProbeBecomes("line", 80)) << Probe("line");
  // A line beyond the text moves nothing.
  const uint32_t cursor = desktop_->RegisterWindowMessage(editor::kCursorLineMessage);
  ASSERT_TRUE(desktop_->SendMessage(editor_, cursor, 5000, 0, kTimeoutMs).has_value());
  EXPECT_EQ(Probe("line"), 80);
  Shot("line80");
}

// A file whose name is not UTF-8 (a Latin-1 name, bytes no code page takes)
// is opened by the bytes given: the toolkit dropped such an argument, and
// the editor opened an empty untitled document.
TEST_F(ScrivoSteered, AFileWhoseNameIsNotUtf8OpensWithItsText) {
  for (const std::string name : {"caf\xE9.c", "\xFF\xFE.c"}) {
    SCOPED_TRACE(name);
    const std::string path = temp_.Write(name, "int a;\r\nint b;\r\nint c;\r\n");
    Open(path, 2);
    ASSERT_TRUE(ProbeBecomes("line", 2)) << "caret on line " << Probe("line");
    EXPECT_EQ(Probe("lines"), 4);
    EXPECT_EQ(Probe("modified"), 0);
    const std::optional<pid_t> pid = EditorPid();
    ASSERT_TRUE(pid.has_value());
    ::kill(*pid, SIGTERM);
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return desktop_->FindWindow("ScrivoProbeClass") == 0; },
                                       kTimeoutMs));
  }
  // Nothing but the two files was made beside them.
  std::vector<std::string> sources;
  for (const auto& entry : std::filesystem::directory_iterator(temp_.Path())) {
    if (entry.path().extension() == ".c") sources.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(sources.size(), 2u);
}

// A large source opened at its last line shows it at once; the colouring
// of the text above follows in idle time and reaches the end with the state
// the top of the file left: here a comment opened on the first line.
TEST_F(ScrivoSteered, ColoursALargeFileToItsEndInIdleTime) {
  std::string text = "/* opened here\r\n";
  for (int i = 0; i < 60000; ++i) text += "   x = x + 1; y = \"text\";\r\n";
  text += "   closed here */\r\n";
  const std::string path = temp_.Write("big.c", text);
  Open(path, 60002);
  ASSERT_TRUE(ProbeBecomes("line", 60002)) << Probe("line");
  // The pieces are sized by how long a line took to colour: a loaded
  // machine makes them small, so this may take a while.
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Probe("styled") == 1; }, 4 * kTimeoutMs));
  // The 'e' of "here" on the last line is inside the comment.
  EXPECT_EQ(Probe("style back 6"), 1);
  Shot("coloured_end");
}

// Comments after "//" and "/*" are coloured as comments, with the
// instruction set's words and the directives around them; a ';' separates
// two statements, as the assembler reads it, and the one after it is
// coloured as the assembler's.
TEST_F(ScrivoSteered, ColoursSemicolonSeparatedStatementsOfAssemblerSources) {
  const std::string text =
      "// CGRAM data (mode:8x8)\r\n"
      "Font_A: nop ; nop // Font-A\r\n"
      "        .byte   0x1f, 0x04\r\n"
      "/* over\r\n   lines */ mov r1, #';' ; brk\r\n"
      "        ret     // back\r\n";
  const std::string path = temp_.Write("table.S", text);
  Open(path, 1);
  ASSERT_TRUE(ProbeBecomes("line", 1));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Probe("styled") == 1; }, kTimeoutMs));
  // The style of the first character of `what` (its `nth` occurrence).
  auto styleOf = [&](const std::string& what, int nth = 1) {
    size_t at = std::string::npos;
    for (int k = 0; k < nth; ++k) at = text.find(what, at == std::string::npos ? 0 : at + 1);
    return Probe("style back " + std::to_string(text.size() - at));
  };
  EXPECT_EQ(styleOf("CGRAM"), editor::kAsmComment);
  EXPECT_EQ(styleOf("Font-A"), editor::kAsmComment);
  EXPECT_EQ(styleOf("Font_A"), editor::kAsmDefault);
  EXPECT_EQ(styleOf("nop", 1), editor::kAsmInstruction);
  EXPECT_EQ(styleOf("; nop"), editor::kAsmDefault);
  EXPECT_EQ(styleOf("nop", 2), editor::kAsmInstruction);
  EXPECT_EQ(styleOf(".byte"), editor::kAsmWord);
  EXPECT_EQ(styleOf("0x1f"), editor::kAsmNumber);
  EXPECT_EQ(styleOf("lines"), editor::kAsmBlockComment);
  EXPECT_EQ(styleOf("mov"), editor::kAsmInstruction);
  EXPECT_EQ(styleOf("';'"), editor::kAsmCharacter);
  EXPECT_EQ(styleOf("brk"), editor::kAsmInstruction);
  EXPECT_EQ(styleOf("ret"), editor::kAsmInstruction);
  EXPECT_EQ(styleOf("back"), editor::kAsmComment);
  Shot("asm_comments");
}

// The words and their boxes (points from the page's top left) of every page
// of a PDF file, as the PDF tools read them, and the size of its pages.
struct PrintedWord {
  int page = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};
struct PrintedPages {
  int pages = 0;
  double width = 0, height = 0;  // of the last page
  std::vector<PrintedWord> words;
};
PrintedPages ReadPdf(const std::string& pdf, const std::string& html) {
  platform::ProcessOptions o;
  o.argv = {"pdftotext", "-bbox", pdf, html};
  std::string ignored;
  PrintedPages out;
  if (platform::RunAndCapture(o, ignored) != 0) return out;
  std::istringstream in(ReadFile(html));
  for (std::string line; std::getline(in, line);) {
    if (std::sscanf(line.c_str(), " <page width=\"%lf\" height=\"%lf\">", &out.width, &out.height) == 2) {
      ++out.pages;
      continue;
    }
    PrintedWord w;
    w.page = out.pages;
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &w.x0, &w.y0,
                    &w.x1, &w.y1) != 4) {
      continue;
    }
    const size_t open = line.find('>'), close = line.rfind("</word>");
    w.text = line.substr(open + 1, close - open - 1);
    out.words.push_back(w);
  }
  return out;
}

// A listing of lines "; line 1001 of the listing" to 1150.
std::string Listing() {
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "; line " + std::to_string(1000 + i) + " of the listing\r\n";
  return text;
}

// The listing printed: several pages, every line once and in order, nothing
// in the 1400-twip margins of the page.
void ExpectListingPrinted(const PrintedPages& printed) {
  EXPECT_GE(printed.pages, 2);
  ASSERT_FALSE(printed.words.empty());
  EXPECT_EQ(printed.words.back().page, printed.pages);
  // The numbers of the lines, in print order.
  std::vector<int> numbers;
  for (const PrintedWord& w : printed.words) {
    if (w.text.size() == 4 && std::isdigit(static_cast<unsigned char>(w.text[0]))) numbers.push_back(std::stoi(w.text));
    // 1400 twips are 70 points.
    EXPECT_GE(w.x0, 69) << w.text << " on page " << w.page;
    EXPECT_GE(w.y0, 69) << w.text << " on page " << w.page;
    EXPECT_LE(w.x1, printed.width - 69) << w.text << " on page " << w.page;
    EXPECT_LE(w.y1, printed.height - 69) << w.text << " on page " << w.page;
  }
  ASSERT_EQ(numbers.size(), 150u);
  for (int i = 0; i < 150; ++i) ASSERT_EQ(numbers[i], 1001 + i);
}

// The program's printout drawn on an A4 PDF page.
TEST_F(ScrivoSteered, PrintsEveryLineInsideTheMargins) {
  const std::string path = temp_.Write("listing.S", Listing());
  Open(path, 1);
  ASSERT_TRUE(ProbeBecomes("line", 1));
  const std::string pdf = temp_.File("listing.pdf");
  ASSERT_EQ(Probe("print " + pdf), 1);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Probe("pages") >= 0; }, kTimeoutMs));
  std::filesystem::copy_file(pdf, testing_gui::ArtefactPath("listing.pdf"),
                             std::filesystem::copy_options::overwrite_existing);
  const PrintedPages printed = ReadPdf(pdf, temp_.File("listing.html"));
  EXPECT_EQ(printed.pages, Probe("pages"));
  EXPECT_EQ(printed.width, 595);  // A4
  ExpectListingPrinted(printed);
}

// File > Print, the dialog's "Print to File" printer chosen and Print
// pressed: the file it names holds the listing.
TEST_F(ScrivoSteered, PrintDialogPrintsToAFile) {
  const std::string path = temp_.Write("listing.S", Listing());
  // The dialog's file is "output.pdf" in the editor's working folder.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(temp_.Path());
  Open(path, 1);
  std::filesystem::current_path(here);
  ASSERT_TRUE(ProbeBecomes("line", 1));
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "listing.S - Scrivo", "windowfocus"}));
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+p"}));
  auto dialog = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Print$"}); };
  ASSERT_TRUE(testing_gui::WaitUntil(dialog, kTimeoutMs));
  // The printer list's first row, then Enter, which prints on the chosen
  // printer; again while the dialog stays, as the list may fill late.
  bool shot = false;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        display_->Xdotool(
            {"search", "--onlyvisible", "--name", "^Print$", "mousemove", "--window", "%1", "85", "84", "click", "1"});
        if (!shot) {
          Shot("print_dialog");
          shot = true;
        }
        display_->Xdotool({"search", "--onlyvisible", "--name", "^Print$", "windowfocus", "key", "Return"});
        return testing_gui::WaitUntil([&] { return !dialog(); }, 2000);
      },
      kTimeoutMs));
  const std::string pdf = temp_.File("output.pdf");
  // Written in the background; whole once the PDF tools read every line.
  PrintedPages printed;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        printed = ReadPdf(pdf, temp_.File("output.html"));
        return printed.words.size() >= 150 * 5;
      },
      kTimeoutMs))
      << printed.words.size() << " words in " << pdf;
  std::filesystem::copy_file(pdf, testing_gui::ArtefactPath("output.pdf"),
                             std::filesystem::copy_options::overwrite_existing);
  ExpectListingPrinted(printed);
  EXPECT_EQ(messages_, "");
}

TEST_F(ScrivoSteered, SaveOrderWritesTheFileByteExact) {
  // CP932 with 0x5C trail bytes, CR LF endings, a tab; long enough to be
  // read in several pieces.
  std::string original = "\t// \x95\x5C\x8E\xA6 \x83\x5C\x83\x74\x83\x67\r\nmov r0, #1\r\n";
  for (int i = 0; original.size() < (size_t{5} << 19); ++i)
    original += "/* " + std::to_string(i) + " \x95\x5C\x8E\xA6 */ x = \"\x83\x5C\\\\\";\r\n";
  const std::string path = temp_.Write("main.c", original);
  Open(path, 1);
  ASSERT_TRUE(ProbeBecomes("line", 1));
  EXPECT_EQ(Probe("tab"), 4);
  EXPECT_EQ(Probe("readonly"), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  // Unchanged, an editor started by the IDE writes nothing.
  steering_->SaveAllEditors();
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // An edit and a new line in the file's own ending.
  ASSERT_EQ(Probe("insert x = 1;"), 1);
  ASSERT_EQ(Probe("newline"), 1);
  ASSERT_TRUE(ProbeBecomes("modified", 1));
  steering_->SaveAllEditors();
  EXPECT_EQ(ReadFile(path), "x = 1;\r\n" + original);
  EXPECT_EQ(Probe("modified"), 0);
  Shot("saved");
}

TEST_F(ScrivoSteered, CloseOrderWithChangesAsksFirst) {
  const std::string original = "int a;\r\n";
  const std::string path = temp_.Write("close.c", original);
  Open(path, 0);
  ASSERT_EQ(Probe("insert int b;"), 1);
  ASSERT_TRUE(ProbeBecomes("modified", 1));
  const pid_t pid = EditorPid().value_or(0);
  ASSERT_GT(pid, 0);

  auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Scrivo$"}); };
  auto answer = [&](const char* key) {
    return display_->Xdotool({"search", "--onlyvisible", "--name", "^Scrivo$", "windowfocus"}) &&
           display_->Xdotool({"key", key});
  };
  // The IDE's close order: the editor asks instead of dropping the change.
  steering_->CloseAllEditors();
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs));
  Shot("asked");
  ASSERT_TRUE(answer("Escape"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs));
  // Cancelled: still open, still modified, the file untouched.
  EXPECT_EQ(Probe("modified"), 1);
  EXPECT_EQ(ReadFile(path), original);

  // Asked again and answered Yes (the default button), it saves and ends.
  ASSERT_TRUE(desktop_->PostMessage(editor_, platform::kWmSysCommand, platform::kScClose, 0));
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs));
  ASSERT_TRUE(answer("Return"));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !desktop_->IsWindow(editor_); }, kTimeoutMs));
  EXPECT_EQ(ReadFile(path), "int b;" + original);
}

// Another program's change to the open file: offered for reloading when the
// editor is activated, and a save asks before it overwrites it.
TEST_F(ScrivoSteered, AChangeMadeByAnotherProgramIsOfferedAndNeverSilentlyOverwritten) {
  const std::string path = temp_.Write("newmod.S", "        nop\n");
  Open(path, 1);
  ASSERT_TRUE(ProbeBecomes("lines", 2));
  auto box = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Scrivo$"}); };
  auto answer = [&](const char* key) {
    return display_->Xdotool({"search", "--onlyvisible", "--name", "^Scrivo$", "windowfocus", "--sync"}) &&
           display_->Xdotool({"key", key});
  };
  // The focus leaves the editor and comes back, as when the user goes to a
  // shell and returns.
  auto come_back = [&] {
    return display_->Xdotool({"search", "--maxdepth", "0", "--name", "", "windowfocus", "--sync"}) &&
           display_->Xdotool({"search", "--onlyvisible", "--name", "newmod.S - Scrivo", "windowfocus", "--sync"});
  };
  const auto append = [&](const std::string& line) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line;
  };

  // Unchanged here: the outside change is offered, and Yes reads it.
  ASSERT_TRUE(come_back());
  append("        halt\n");
  ASSERT_TRUE(come_back());
  ASSERT_TRUE(testing_gui::WaitUntil(box, kTimeoutMs)) << "no question on coming back";
  Shot("01-reload-asked");
  ASSERT_TRUE(answer("Return"));
  EXPECT_TRUE(ProbeBecomes("lines", 3)) << Probe("lines") << " lines";
  EXPECT_EQ(Probe("modified"), 0);

  // Changed on both sides: the reload is declined, the save asks, and No
  // leaves the other program's line in the file.
  ASSERT_EQ(Probe("insert ; mine"), 1);
  append("        ret\n");
  const std::string outside = ReadFile(path);
  ASSERT_TRUE(come_back());
  ASSERT_TRUE(testing_gui::WaitUntil(box, kTimeoutMs)) << "no question on coming back";
  ASSERT_TRUE(answer("alt+n"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !box(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "newmod.S - Scrivo", "windowfocus", "--sync"}) &&
              display_->Xdotool({"key", "ctrl+s"}));
  ASSERT_TRUE(testing_gui::WaitUntil(box, kTimeoutMs)) << "the save did not ask";
  Shot("02-overwrite-asked");
  ASSERT_TRUE(answer("Return"));  // No is the default
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !box(); }, kTimeoutMs));
  EXPECT_EQ(ReadFile(path), outside);
  EXPECT_EQ(Probe("modified"), 1);

  // The IDE's save order asks too; Yes writes the editor's text.
  steering_->SaveAllEditors();
  ASSERT_TRUE(testing_gui::WaitUntil(box, kTimeoutMs)) << "the save order did not ask";
  ASSERT_TRUE(answer("alt+y"));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return ReadFile(path) == "; mine        nop\n        halt\n"; },
                                     kTimeoutMs))
      << path << " holds:\n" << ReadFile(path);
}

// Started alone, Save on a new document asks for a name in a dialog named
// Save As.
TEST_F(ScrivoSteered, SaveAsDialogHasATitle) {
  platform::Process scrivo;
  ASSERT_TRUE(display_->Start(scrivo, {QENTRA_SCRIVO_PROBE}, temp_.Path(), temp_.File("scrivo.log")));
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    return display_->Xdotool({"search", "--onlyvisible", "--name", "Untitled - Scrivo", "windowfocus", "--sync"});
  }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+s"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsNamed("^Save As$").empty(); }, kTimeoutMs))
      << "no window named Save As";
  Shot("save-as-titled");
  scrivo.Terminate(SIGTERM);
  scrivo.Wait(kTimeoutMs);
}

// A file the editor makes gets this host's line feeds.
TEST_F(ScrivoSteered, ANewFileGetsLineFeeds) {
  const std::string path = temp_.File("fresh.S");
  Open(path, 0);
  ASSERT_EQ(Probe("insert         nop"), 1);
  ASSERT_EQ(Probe("newline"), 1);
  ASSERT_EQ(Probe("insert         halt"), 1);
  ASSERT_TRUE(ProbeBecomes("modified", 1));
  steering_->SaveAllEditors();
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return ReadFile(path) == "        nop\n        halt"; }, kTimeoutMs))
      << path << " holds:\n" << ReadFile(path);
  Shot("new-file-saved");
}

// ---- the idle editor: what its frame shows while nobody types

// Ink: a pixel far from the colour the bar has at its left end.
bool Ink(const testing_gui::Image& image, int x, int y, testing_gui::Rgb bar) {
  return testing_gui::ColourDistance(image.At(x, y), bar) > 60;
}

// The labels of the tool bar, left to right, as column ranges of the
// screen, with the band of rows they stand in: the widest rows of ink above
// the white of the text (the menu bar's titles end far sooner), split where
// ink pauses; a separator is a thin line and no label.
struct ToolLabels {
  int top = 0, bottom = 0;
  std::vector<std::pair<int, int>> columns;
};
ToolLabels FindToolLabels(const testing_gui::Image& image, const testing_gui::ScreenRect& frame) {
  ToolLabels labels;
  auto spread = [&](int y) {
    int last = -1;
    for (int x = frame.x; x < frame.x + frame.width; ++x) {
      if (Ink(image, x, y, image.At(frame.x + 1, y))) last = x;
    }
    return last - frame.x;
  };
  int text = frame.y;
  while (text < frame.y + frame.height && !(image.At(frame.x + frame.width / 2, text) == testing_gui::Rgb{255, 255, 255}))
    ++text;
  int widest = 0;
  for (int y = frame.y; y < text; ++y) widest = std::max(widest, spread(y));
  for (int y = frame.y; y < text; ++y) {
    if (spread(y) < widest * 3 / 4) continue;
    if (labels.top == 0) labels.top = y;
    labels.bottom = y + 1;
  }
  int start = -1, lastInk = -100;
  for (int x = frame.x; x <= frame.x + frame.width; ++x) {
    bool ink = false;
    for (int y = labels.top; y < labels.bottom && x < frame.x + frame.width; ++y) {
      ink = ink || Ink(image, x, y, image.At(frame.x + 1, y));
    }
    if (ink && x - lastInk > 8) {
      if (start >= 0 && lastInk - start >= 8) labels.columns.push_back({start, lastInk});
      start = x;
    }
    if (ink) lastInk = x;
  }
  if (start >= 0 && lastInk - start >= 8) labels.columns.push_back({start, lastInk});
  return labels;
}

// The darkest pixel of a label: the theme draws a disabled tool's label grey.
int Darkest(const testing_gui::Image& image, const ToolLabels& labels, size_t index) {
  int darkest = 255;
  for (int x = labels.columns[index].first; x <= labels.columns[index].second; ++x) {
    for (int y = labels.top; y < labels.bottom; ++y) {
      const testing_gui::Rgb c = image.At(x, y);
      darkest = std::min(darkest, std::max({int(c.r), int(c.g), int(c.b)}));
    }
  }
  return darkest;
}

class ScrivoIdle : public ScrivoSteered {
 protected:
  void OpenSample() {
    Open(temp_.Write("idle.S", "        mov     r3, #0x1234\r\n        dec     r1\r\n"), 1);
    ASSERT_TRUE(ProbeBecomes("line", 1));
    const std::vector<std::string> ids = display_->ShownWindowsNamed("idle.S - Scrivo");
    ASSERT_FALSE(ids.empty());
    id_ = ids.front();
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (frame_ = display_->FrameRect(id_)).has_value(); }, kTimeoutMs));
  }
  void PasteFollowsTheClipboard();
  std::string id_;
  std::optional<testing_gui::ScreenRect> frame_;
};

constexpr size_t kCopyTool = 4, kPasteTool = 5;  // New, Open, Save, Cut, Copy, Paste, Print, TAB4

// The Paste button follows what the clipboard holds: greyed and without
// effect while it is empty, usable once another program copied text.
void ScrivoIdle::PasteFollowsTheClipboard() {
  OpenSample();
  testing_gui::Image image;
  ToolLabels tools;
  const bool found = display_->WaitFor(
      [&](const testing_gui::Image& i) {
        tools = FindToolLabels(i, *frame_);
        return tools.columns.size() == 8 && Darkest(i, tools, kCopyTool) < 100;
      },
      kTimeoutMs, &image);
  Shot("clipboard-empty");
  ASSERT_TRUE(found) << tools.columns.size() << " labels in rows " << tools.top << " to " << tools.bottom;
  EXPECT_GT(Darkest(image, tools, kPasteTool), 100) << "Paste is not greyed";
  const int x = (tools.columns[kPasteTool].first + tools.columns[kPasteTool].second) / 2;
  const int y = (tools.top + tools.bottom) / 2;
  ASSERT_TRUE(display_->Click(x, y));
  EXPECT_EQ(Probe("lines"), 3);

  // Another program copies a line.
  platform::ProcessOptions copy;
  copy.argv = {"sh", "-c", "printf 'pasted line\\n' | exec xclip -quiet -selection clipboard"};
  copy.env = display_->Environment();
  copy.in = copy.out = copy.err = platform::StreamMode::kNull;
  platform::Process owner;
  std::string error;
  ASSERT_TRUE(owner.Start(copy, &error)) << error;
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return Darkest(i, tools, kPasteTool) < 100; },
                                kTimeoutMs))
      << "Paste stayed greyed";
  Shot("clipboard-text");
  ASSERT_TRUE(display_->Click(x, y));
  EXPECT_TRUE(ProbeBecomes("lines", 4)) << Probe("lines");

  // The program that owned the text ends: nothing to paste any more.
  owner.Terminate(15);
  owner.Wait(kTimeoutMs);
  auto greyed = [&](const testing_gui::Image& i) { return Darkest(i, tools, kPasteTool) > 100; };
  EXPECT_TRUE(display_->WaitFor(greyed, kTimeoutMs)) << "Paste stayed usable";
  // Text the editor copies itself can be pasted.
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "idle.S - Scrivo", "windowfocus"}));
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+a", "ctrl+c"}));
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return !greyed(i); }, kTimeoutMs))
      << "Paste stayed greyed after a copy";
}

TEST_F(ScrivoIdle, PasteButtonFollowsTheClipboard) { PasteFollowsTheClipboard(); }

// With the desktop's caret blink off the editor draws nothing while idle,
// and the button still follows the clipboard.
TEST_F(ScrivoIdle, PasteButtonFollowsTheClipboardWithBlinkingOff) {
  std::filesystem::create_directories(temp_.File("config/gtk-3.0"));
  temp_.Write("config/gtk-3.0/settings.ini", "[Settings]\ngtk-cursor-blink=false\n");
  PasteFollowsTheClipboard();
}

// Caps Lock shows "CAP" in the last pane of the status bar, whole, and
// clears it.
TEST_F(ScrivoIdle, CapsLockPaneFollowsTheKey) {
  OpenSample();
  // Right of the line pane's text, left of the size grip.
  const int left = frame_->x + frame_->width - 90, right = frame_->x + frame_->width - 24;
  const int top = frame_->y + frame_->height - 17, bottom = frame_->y + frame_->height - 2;
  // The glyphs there, left to right, as the rows their ink spans.
  auto glyphs = [&](const testing_gui::Image& i) {
    std::vector<std::pair<int, int>> found;
    bool inGlyph = false;
    for (int x = left; x < right; ++x) {
      int first = INT_MAX, last = INT_MIN;
      for (int y = top; y < bottom; ++y) {
        if (Ink(i, x, y, i.At(left - 2, y))) first = std::min(first, y), last = std::max(last, y);
      }
      if (first == INT_MAX) {
        inGlyph = false;
        continue;
      }
      if (!inGlyph) found.push_back({first, last});
      found.back() = {std::min(found.back().first, first), std::max(found.back().second, last)};
      inGlyph = true;
    }
    return found;
  };
  testing_gui::Image image;
  ASSERT_TRUE(display_->Grab(image));
  for (const auto& g : glyphs(image)) ADD_FAILURE() << "ink in rows " << g.first << " to " << g.second;
  ASSERT_TRUE(display_->Xdotool({"key", "Caps_Lock"}));
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return glyphs(i).size() >= 3; }, kTimeoutMs, &image));
  Shot("caps-on");
  // Three capitals, not one and the dots of a text cut short.
  const std::vector<std::pair<int, int>> cap = glyphs(image);
  ASSERT_GE(cap.size(), 3u);
  EXPECT_EQ(cap.size(), 3u);
  EXPECT_GE(cap.back().second - cap.back().first, (cap.front().second - cap.front().first) * 3 / 4)
      << "the last glyph is no capital";
  ASSERT_TRUE(display_->Xdotool({"key", "Caps_Lock"}));
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return glyphs(i).empty(); }, kTimeoutMs));
}

// Idle, the caret goes on blinking, and each blink redraws the caret's line
// only: no other part of the frame is drawn again.
TEST_F(ScrivoIdle, ABlinkRedrawsTheCaretsLineOnly) {
  // A desktop whose caret blinks on and on.
  std::filesystem::create_directories(temp_.File("config/gtk-3.0"));
  temp_.Write("config/gtk-3.0/settings.ini", "[Settings]\ngtk-cursor-blink-timeout=2147483647\n");
  OpenSample();
  testing_gui::ScreenDamage screen(display_->Display());
  ASSERT_TRUE(screen.Ok()) << screen.Error();
  // What the span of 3 s drew, as the rectangle around it all: once the
  // start has passed, a few blinks of one line, two lines high at most.
  size_t reports = 0;
  int top = 0, bottom = 0, width = 0;
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] {
        const std::vector<testing_gui::ScreenDamage::Report> seen = screen.CollectUntilQuiet(3000, 3000);
        reports = seen.size();
        top = INT_MAX, bottom = INT_MIN, width = 0;
        for (const auto& r : seen) {
          top = std::min(top, r.rect.y);
          bottom = std::max(bottom, r.rect.y + r.rect.height);
          width = std::max(width, r.rect.width);
        }
        return reports >= 2 && bottom - top <= 40 && width <= frame_->width;
      },
      kTimeoutMs))
      << reports << " reports over rows " << top << " to " << bottom << ", " << width << " wide";
}

// Once the desktop's blink time has passed without a key or a click, the
// caret stays shown and nothing is drawn any more (each blink redraws the
// caret's line, a whole core's work on a line of megabytes); a key makes it
// blink again for that time.
TEST_F(ScrivoIdle, TheCaretRestsAfterTheDesktopsBlinkTimeAndAKeyWakesIt) {
  std::filesystem::create_directories(temp_.File("config/gtk-3.0"));
  temp_.Write("config/gtk-3.0/settings.ini",
              "[Settings]\ngtk-cursor-blink-time=400\ngtk-cursor-blink-timeout=2\n");
  OpenSample();
  testing_gui::ScreenDamage screen(display_->Display());
  ASSERT_TRUE(screen.Ok()) << screen.Error();
  auto quiet = [&] { return screen.CollectUntilQuiet(3000, 3000).empty(); };
  EXPECT_TRUE(testing_gui::WaitUntil(quiet, kTimeoutMs)) << "the caret blinks on";
  Shot("caret-resting");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "idle.S - Scrivo", "windowfocus"}));
  ASSERT_TRUE(display_->Xdotool({"key", "End"}));
  // Blinks (a report each, and the caret's move) for about 2 s, then rests.
  const size_t blinks = screen.CollectUntilQuiet(1500, 2000).size();
  EXPECT_GE(blinks, 3u) << "the key did not wake the caret";
  EXPECT_TRUE(testing_gui::WaitUntil(quiet, kTimeoutMs)) << "the caret blinks on after the key";
}

}  // namespace
