// Scrivo under a private Xvfb display, steered by the IDE's own steering
// logic as the IDE would: opened at a line, moved to another, told to save
// and to close. The editor's state is read from its editing control through
// the test build's probe endpoint.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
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

// Comments after ';' are coloured as comments, beside "//" and "/*" ones,
// with the instruction set's words and the directives around them.
TEST_F(ScrivoSteered, ColoursSemicolonCommentsOfAssemblerSources) {
  const std::string text =
      "; CGRAM data (mode:8x8)\r\n"
      "Font_A: ; Font-A\r\n"
      "        .byte   0x1f, 0x04\r\n"
      "/* over\r\n   lines */ mov r1, #';' ; set\r\n"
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
  EXPECT_EQ(styleOf(".byte"), editor::kAsmWord);
  EXPECT_EQ(styleOf("0x1f"), editor::kAsmNumber);
  EXPECT_EQ(styleOf("lines"), editor::kAsmBlockComment);
  EXPECT_EQ(styleOf("mov"), editor::kAsmInstruction);
  EXPECT_EQ(styleOf("';'"), editor::kAsmCharacter);
  EXPECT_EQ(styleOf("set"), editor::kAsmComment);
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

}  // namespace
