// Scrivo under a private Xvfb display. ScrivoSteered: the tool folder's own
// program started as the IDE starts it (its steering logic, with the file
// and the line on the command line), opened at a line, asked again for
// another, printing, saving and closing by the user's keys and clicks, and
// a file changed by another program; judged by the screen, the clipboard
// after the user's copy keys and the files. ScrivoIdle: the same program
// idle, its Paste button, its Caps Lock pane and what it draws while the
// caret blinks, as the screen and the X server's damage reports show it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "editor/core/editor_orders.h"
#include "editor/tests/scrivo_by_hand.h"
#include "ide/core/program_steering.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "testing/gui/screen_damage.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using scrivo_by_hand::kTimeoutMs;
using scrivo_by_hand::ReadFile;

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

// The cells of the editor's fixed-pitch text on the screen: where the
// first shown line's first character begins, and a character's width and a
// line's height, in pixels.
struct TextGrid {
  double x0 = 0, y0 = 0, width = 0, height = 0;
  testing_gui::ScreenRect Cells(int line, int column, int count) const {
    return {static_cast<int>(x0 + column * width) + 1, static_cast<int>(y0 + line * height) + 1,
            static_cast<int>(count * width) - 2, static_cast<int>(height) - 2};
  }
};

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

class ScrivoSteered : public scrivo_by_hand::ScrivoByHand {
 protected:
  void SetUp() override {
    ScrivoByHand::SetUp();
    if (HasFatalFailure()) return;
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
    ide::IdeSettings settings;
    settings.tool_folder = QENTRA_BUILT_SUITE;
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
    if (!desktop_) return;
    for (const platform::WindowInfo& w : desktop_->EnumWindows()) {
      if (w.window_class == editor::kEditorWindowClass) ::kill(w.pid, SIGTERM);
    }
  }

  // Opens the file as the IDE's Edit command does: the tool folder's
  // Scrivo started with the line and the file; its frame found by the
  // title that names the file (`title`, a pattern, where the name cannot
  // be given as it is).
  void Open(const std::string& path, int line, const std::string& title = "") {
    ASSERT_TRUE(steering_->OpenSourceFile(path, line, false)) << messages_;
    ASSERT_TRUE(title.empty() ? FrameOf(std::filesystem::path(path).filename().string()) : FrameShown(title))
        << messages_;
  }
  // Ctrl+S, then the keys after it copy a line: the save, which runs
  // before the editor takes the next key, has come and gone.
  void SaveByKey() {
    ASSERT_TRUE(Keys({"ctrl+s"}));
    ASSERT_NE(CopiedLine(), kEmptied);
  }
  // The grid of the text's cells from the selection of all of the line
  // `line` (0-based, from the first one shown) that is `length` characters
  // long: its characters are drawn on the selection's background.
  std::optional<TextGrid> GridFrom(int line, int length) {
    const std::optional<testing_gui::ScreenRect> s = Selection(length * 5);
    if (!s) return std::nullopt;
    TextGrid grid;
    grid.width = static_cast<double>(s->width) / length;
    grid.height = s->height;
    grid.x0 = s->x;
    grid.y0 = s->y - line * grid.height;
    return grid;
  }

  // The listing opened in an editor whose working folder is the test's
  // and printed to the file "output.pdf" there: File > Print by its key,
  // the dialog's "Print to File" printer (the first row of its list) and
  // its Print button (at its bottom right) clicked, again while the dialog
  // stays, as the list may fill late.
  PrintedPages PrintListing() {
    const std::string path = temp_.Write("listing.S", Listing());
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(temp_.Path());
    Open(path, 1);
    std::filesystem::current_path(here);
    PrintedPages printed;
    if (HasFatalFailure()) return printed;
    EXPECT_EQ(CopiedLine(), "; line 1001 of the listing");
    EXPECT_TRUE(Keys({"ctrl+p"}));
    const std::string dialog = testing_gui::ShownWindow(*display_, "^Print$", kTimeoutMs);
    EXPECT_FALSE(dialog.empty()) << "no print dialog";
    if (dialog.empty()) return printed;
    bool shot = false;
    EXPECT_TRUE(testing_gui::WaitUntil([&] {
      const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(dialog);
      if (!r) return true;  // gone
      display_->Xdotool({"windowactivate", "--sync", dialog});
      display_->Click(r->x + 85, r->y + 104);
      if (!shot) Shot("print_dialog"), shot = true;
      display_->Click(r->x + r->width - 58, r->y + r->height - 34);
      return testing_gui::WaitUntil([&] { return !display_->FrameRect(dialog).has_value(); }, 3000);
    }, kTimeoutMs)) << "the print dialog stayed";
    const std::string pdf = temp_.File("output.pdf");
    // Written in the background; whole once the PDF tools read every line.
    EXPECT_TRUE(testing_gui::WaitUntil([&] {
      if (!std::filesystem::exists(pdf)) return false;
      printed = ReadPdf(pdf, temp_.File("output.html"));
      return printed.words.size() >= 150 * 5;
    }, kTimeoutMs)) << printed.words.size() << " words in " << pdf;
    if (std::filesystem::exists(pdf))
      std::filesystem::copy_file(pdf, testing_gui::ArtefactPath("output.pdf"),
                                 std::filesystem::copy_options::overwrite_existing);
    return printed;
  }

  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<ide::ProgramSteering> steering_;
  std::string messages_;
};

TEST_F(ScrivoSteered, OpensAtTheLineAndMovesWhenAskedAgain) {
  const std::string path = temp_.Write("counter_all.S", SampleSource());
  // The title names the file, which is how the IDE finds the window.
  ASSERT_NO_FATAL_FAILURE(Open(path, 42));
  EXPECT_EQ(CopiedLine(), ".Lend_add_step:");
  // The line sits in the middle of the text shown: its selection against
  // that of all the text, which takes every line shown.
  const std::optional<testing_gui::ScreenRect> line = Selection(100);
  ASSERT_TRUE(line.has_value());
  // An assembler source is coloured as such.
  testing_gui::Image image;
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) {
    return scrivo_by_hand::PixelsNear(i, *display_->FrameRect(window_), scrivo_by_hand::kInstructionInk) > 100;
  }, kTimeoutMs, &image)) << "no instruction coloured";
  Shot("line42");
  ASSERT_TRUE(Keys({"ctrl+a"}));
  const std::optional<testing_gui::ScreenRect> shown = Selection(line->width + 50);
  ASSERT_TRUE(shown.has_value());
  EXPECT_GT(shown->height, 10 * line->height) << "fewer than 10 lines shown";
  EXPECT_NEAR(line->y + line->height / 2, shown->y + shown->height / 2, line->height)
      << "line 42 in rows " << line->y << " to " << line->y + line->height << " of " << shown->y << " to "
      << shown->y + shown->height;

  // Asked again for the same file, the IDE moves the running editor.
  ASSERT_TRUE(steering_->OpenSourceFile(path, 80, false));
  EXPECT_EQ(steering_->EditorCount(), 1u);
  std::string copied;
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return (copied = CopiedLine()) == ".global _int_timer0_match"; },
                                     kTimeoutMs)) << copied;
  // A line beyond the text moves nothing: the IDE's request (which no key
  // of the editor gives) sent as the IDE posts it, waited for.
  const platform::WindowHandle editor = desktop_->FindWindow(editor::kEditorWindowClass);
  ASSERT_NE(editor, 0u);
  const uint32_t cursor = desktop_->RegisterWindowMessage(editor::kCursorLineMessage);
  ASSERT_TRUE(desktop_->SendMessage(editor, cursor, 5000, 0, kTimeoutMs).has_value());
  EXPECT_EQ(CopiedLine(), ".global _int_timer0_match");
  Shot("line80");
  EXPECT_EQ(display_->ShownWindowsNamed(" - Scrivo$").size(), 1u);
  // Nothing was changed.
  ASSERT_NO_FATAL_FAILURE(ClosesUnasked());
}

// A file whose name is not UTF-8 (a Latin-1 name, bytes no code page takes)
// is opened by the bytes given: the toolkit dropped such an argument, and
// the editor opened an empty untitled document.
TEST_F(ScrivoSteered, AFileWhoseNameIsNotUtf8OpensWithItsText) {
  for (const std::string name : {"caf\xE9.c", "\xFF\xFE.c"}) {
    SCOPED_TRACE(name);
    const std::string path = temp_.Write(name, "int a;\r\nint b;\r\nint c;\r\n");
    ASSERT_NO_FATAL_FAILURE(Open(path, 2, " - Scrivo$"));
    EXPECT_TRUE(display_->ShownWindowsNamed("^Untitled - Scrivo$").empty());
    EXPECT_EQ(CopiedLine(), "int b;");
    EXPECT_EQ(CopiedText(), "int a;\nint b;\nint c;\n");
    ASSERT_NO_FATAL_FAILURE(ClosesUnasked());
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
// the top of the file left: here a comment opened on the first line, so
// every line shown ends up in the comment's colour, its strings too.
TEST_F(ScrivoSteered, ColoursALargeFileToItsEndInIdleTime) {
  std::string text = "/* opened here\r\n";
  for (int i = 0; i < 60000; ++i) text += "   x = x + 1; y = \"text\";\r\n";
  text += "   closed here */\r\n";
  const std::string path = temp_.Write("big.c", text);
  ASSERT_NO_FATAL_FAILURE(Open(path, 60002));
  EXPECT_EQ(CopiedLine(), "closed here */");
  const std::optional<testing_gui::ScreenRect> last = Selection(100);
  ASSERT_TRUE(last.has_value());
  ASSERT_TRUE(Keys({"End"}));
  // The pieces are sized by how long a line took to colour: a loaded
  // machine makes them small, so this may take a while.
  int literal = 0, comment = 0, last_comment = 0, last_plain = 0;
  const bool coloured = display_->WaitFor([&](const testing_gui::Image& i) {
    const std::optional<testing_gui::ScreenRect> frame = display_->FrameRect(window_);
    if (!frame) return false;
    literal = scrivo_by_hand::PixelsNear(i, *frame, scrivo_by_hand::kLiteralInk);
    comment = scrivo_by_hand::PixelsNear(i, *frame, scrivo_by_hand::kCommentInk);
    // The last line's text, "closed here */", left of the caret.
    const testing_gui::ScreenRect text_of_last{last->x, last->y, last->width - 4, last->height};
    last_comment = scrivo_by_hand::PixelsNear(i, text_of_last, scrivo_by_hand::kCommentInk);
    last_plain = scrivo_by_hand::PixelsNear(i, text_of_last, scrivo_by_hand::kPlainInk);
    return literal == 0 && comment > 1000 && last_comment > 50 && last_plain == 0;
  }, 4 * kTimeoutMs);
  Shot("coloured_end");
  EXPECT_TRUE(coloured) << literal << " pixels of a literal, " << comment << " of a comment; on the last line "
                        << last_comment << " of a comment, " << last_plain << " plain";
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
  ASSERT_NO_FATAL_FAILURE(Open(path, 1));
  // The cells from the third line (26 characters) selected whole, then the
  // caret put below the text.
  ASSERT_EQ(CopiedLine(), "// CGRAM data (mode:8x8)");
  ASSERT_TRUE(Keys({"ctrl+Home", "Down", "Down", "shift+End"}));
  const std::optional<TextGrid> grid = GridFrom(2, 26);
  ASSERT_TRUE(grid.has_value());
  ASSERT_TRUE(Keys({"ctrl+End"}));
  // The colour of the first `count` characters of `what` (its `nth`
  // occurrence) on the screen: of the text's colours, the one most of
  // their pixels have.
  struct Case {
    const char* what;
    int nth, count;
    testing_gui::Rgb ink;
    const char* name;
  };
  using namespace scrivo_by_hand;
  const Case cases[] = {
      {"CGRAM", 1, 5, kCommentInk, "comment"},      {"Font-A", 1, 6, kCommentInk, "comment"},
      {"Font_A", 1, 6, kPlainInk, "plain"},         {"nop", 1, 3, kInstructionInk, "instruction"},
      {"; nop", 1, 1, kPlainInk, "plain"},          {"nop", 2, 3, kInstructionInk, "instruction"},
      {".byte", 1, 5, kWordInk, "directive"},       {"0x1f", 1, 4, kLiteralInk, "literal"},
      {"lines", 1, 5, kCommentInk, "comment"},      {"mov", 1, 3, kInstructionInk, "instruction"},
      {"';'", 1, 3, kLiteralInk, "literal"},        {"brk", 1, 3, kInstructionInk, "instruction"},
      {"ret", 1, 3, kInstructionInk, "instruction"}, {"back", 1, 4, kCommentInk, "comment"},
  };
  const testing_gui::Rgb inks[] = {kPlainInk, kInstructionInk, kWordInk, kCommentInk, kLiteralInk};
  const char* const ink_names[] = {"plain", "instruction", "directive", "comment", "literal"};
  auto shown_ink = [&](const testing_gui::Image& image, const Case& c) -> const char* {
    size_t at = std::string::npos;
    for (int k = 0; k < c.nth; ++k) at = text.find(c.what, at == std::string::npos ? 0 : at + 1);
    const size_t line_start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    const testing_gui::ScreenRect cells = grid->Cells(line, static_cast<int>(at - line_start), c.count);
    int most = 2;
    const char* found = "none";
    for (size_t k = 0; k < std::size(inks); ++k) {
      const int n = PixelsNear(image, cells, inks[k], 48);
      if (n > most) most = n, found = ink_names[k];
    }
    return found;
  };
  testing_gui::Image image;
  display_->WaitFor([&](const testing_gui::Image& i) {
    return std::all_of(std::begin(cases), std::end(cases),
                       [&](const Case& c) { return std::string(shown_ink(i, c)) == c.name; });
  }, kTimeoutMs, &image);
  Shot("asm_comments");
  for (const Case& c : cases) EXPECT_STREQ(shown_ink(image, c), c.name) << c.what << " #" << c.nth;
}

// The program's printout on the desktop's paper, A4 here.
TEST_F(ScrivoSteered, PrintsEveryLineInsideTheMargins) {
  const PrintedPages printed = PrintListing();
  // A4: 210 x 297 mm.
  EXPECT_NEAR(printed.width, 595.3, 0.5);
  EXPECT_NEAR(printed.height, 841.9, 0.5);
  ExpectListingPrinted(printed);
}

// File > Print, the dialog's "Print to File" printer chosen and Print
// pressed: the file it names holds the listing, and nothing was reported.
TEST_F(ScrivoSteered, PrintDialogPrintsToAFile) {
  ExpectListingPrinted(PrintListing());
  EXPECT_EQ(messages_, "");
  EXPECT_TRUE(display_->ShownWindowsNamed("^Scrivo$").empty()) << "a box came";
}

TEST_F(ScrivoSteered, SaveOrderWritesTheFileByteExact) {
  // CP932 with 0x5C trail bytes, CR LF endings, a tab; long enough to be
  // read in several pieces.
  std::string original = "\t// \x95\x5C\x8E\xA6 \x83\x5C\x83\x74\x83\x67\r\nmov r0, #1\r\n";
  for (int i = 0; original.size() < (size_t{5} << 19); ++i)
    original += "/* " + std::to_string(i) + " \x95\x5C\x8E\xA6 */ x = \"\x83\x5C\\\\\";\r\n";
  const std::string path = temp_.Write("main.c", original);
  ASSERT_NO_FATAL_FAILURE(Open(path, 1));
  EXPECT_EQ(CopiedLine(), "// \xE8\xA1\xA8\xE7\xA4\xBA \xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88");
  // A C source has tab stops of four characters: the first line's tab
  // selected is as wide as four of the second line's ten characters.
  ASSERT_TRUE(Keys({"ctrl+Home", "shift+Right"}));
  const std::optional<testing_gui::ScreenRect> tab = Selection(10);
  ASSERT_TRUE(Keys({"ctrl+Home", "Down", "shift+End"}));
  const std::optional<testing_gui::ScreenRect> ten = Selection(tab ? tab->width + 10 : 60);
  ASSERT_TRUE(tab && ten);
  EXPECT_NEAR(10.0 * tab->width / ten->width, 4.0, 0.5) << tab->width << " against " << ten->width;
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  // Unchanged, an editor started by the IDE writes nothing.
  ASSERT_NO_FATAL_FAILURE(SaveByKey());
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // An edit and a new line in the file's own ending, typed (the text is
  // not read-only) and saved.
  ASSERT_TRUE(Keys({"ctrl+Home"}));
  ASSERT_TRUE(Type("x = 1;"));
  ASSERT_TRUE(Keys({"Return", "ctrl+s"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return ReadFile(path) == "x = 1;\r\n" + original; }, kTimeoutMs))
      << ReadFile(path).substr(0, 40);
  Shot("saved");
  ASSERT_NO_FATAL_FAILURE(ClosesUnasked());
}

TEST_F(ScrivoSteered, CloseOrderWithChangesAsksFirst) {
  const std::string original = "int a;\r\n";
  const std::string path = temp_.Write("close.c", original);
  ASSERT_NO_FATAL_FAILURE(Open(path, 0));
  ASSERT_EQ(CopiedLine(), "int a;");
  ASSERT_TRUE(Keys({"ctrl+Home"}));
  ASSERT_TRUE(Type("int b;"));

  // Closed with its window's key: the editor asks instead of dropping the
  // change.
  ASSERT_TRUE(Keys({"alt+F4"}));
  std::string box;
  EXPECT_EQ(Question(&box), "Save changes to close.c? [yes/no/cancel]");
  Shot("asked");
  ASSERT_FALSE(box.empty());
  ASSERT_NO_FATAL_FAILURE(Answer(box, "cancel"));
  // Cancelled: still open with the change, the file untouched.
  EXPECT_EQ(CopiedLine(), "int b;int a;");
  EXPECT_EQ(ReadFile(path), original);

  // Asked again and answered Yes, it saves and ends.
  ASSERT_TRUE(Keys({"alt+F4"}));
  EXPECT_EQ(AskedAndAnswered("yes"), "Save changes to close.c? [yes/no/cancel]");
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !display_->FrameRect(window_).has_value(); }, kTimeoutMs));
  EXPECT_EQ(ReadFile(path), "int b;" + original);
}

// Another program's change to the open file: offered for reloading when the
// editor is activated, and a save asks before it overwrites it.
TEST_F(ScrivoSteered, AChangeMadeByAnotherProgramIsOfferedAndNeverSilentlyOverwritten) {
  const std::string path = temp_.Write("newmod.S", "        nop\n");
  ASSERT_NO_FATAL_FAILURE(Open(path, 1));
  ASSERT_EQ(CopiedLine(), "nop");
  // The user goes to another window (a terminal, say) and comes back.
  platform::Process other;
  ASSERT_TRUE(display_->Start(other, {"xmessage", "-name", "elsewhere", "-title", "elsewhere", "another program"},
                              temp_.Path(), temp_.File("xmessage.log")));
  const std::string elsewhere = testing_gui::ShownWindow(*display_, "^elsewhere$", kTimeoutMs);
  ASSERT_FALSE(elsewhere.empty());
  // Back in the editor the question takes the keyboard: the activation is
  // not waited for.
  auto go_away = [&] { return display_->Xdotool({"windowactivate", "--sync", elsewhere}); };
  auto come_back = [&] { return display_->Xdotool({"windowactivate", window_}); };
  const auto append = [&](const std::string& line) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line;
  };
  const std::string reload =
      path + " was changed by another program.\nReload it? The changes made here since the last save are lost. [yes/no]";
  const std::string overwrite =
      path + " was changed by another program since Scrivo read it.\nOverwrite it with the text shown here? [yes/no]";

  // Unchanged here: the outside change is offered, and Yes reads it.
  ASSERT_TRUE(go_away());
  append("        halt\n");
  ASSERT_TRUE(come_back());
  std::string box;
  EXPECT_EQ(Question(&box), reload);
  Shot("01-reload-asked");
  ASSERT_FALSE(box.empty());
  ASSERT_NO_FATAL_FAILURE(Answer(box, "yes"));
  EXPECT_EQ(CopiedText(), "        nop\n        halt\n");
  // Read as it is on disk: a save of the editor started by the IDE writes
  // nothing.
  struct stat before {}, after {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_NO_FATAL_FAILURE(SaveByKey());
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // Changed on both sides: the reload is declined, the save asks, and No
  // leaves the other program's line in the file.
  ASSERT_TRUE(Keys({"ctrl+Home"}));
  ASSERT_TRUE(Type("; mine"));
  append("        ret\n");
  const std::string outside = ReadFile(path);
  ASSERT_TRUE(go_away() && come_back());
  EXPECT_EQ(AskedAndAnswered("no"), reload);
  ASSERT_TRUE(Keys({"ctrl+s"}));
  EXPECT_EQ(Question(&box), overwrite) << "the save did not ask";
  Shot("02-overwrite-asked");
  ASSERT_FALSE(box.empty());
  ASSERT_NO_FATAL_FAILURE(Answer(box, "no"));
  EXPECT_EQ(ReadFile(path), outside);

  // Saved again (the text is still changed here), asked again; Yes writes
  // the editor's text.
  ASSERT_TRUE(Keys({"ctrl+s"}));
  EXPECT_EQ(AskedAndAnswered("yes"), overwrite) << "the second save did not ask";
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return ReadFile(path) == "; mine        nop\n        halt\n"; },
                                     kTimeoutMs))
      << path << " holds:\n" << ReadFile(path);
  other.Terminate(SIGTERM);
  other.Wait(kTimeoutMs);
}

// Started alone, Save on a new document asks for a name in a dialog named
// Save As.
TEST_F(ScrivoSteered, SaveAsDialogHasATitle) {
  platform::Process scrivo;
  ASSERT_TRUE(display_->Start(scrivo, {Program()}, temp_.Path(), temp_.File("scrivo.log")));
  ASSERT_TRUE(FrameShown("^Untitled - Scrivo$")) << ReadFile(temp_.File("scrivo.log"));
  // Ctrl+S until the dialog comes (keys that reach the frame before its
  // view are lost).
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    return !display_->ShownWindowsNamed("^Save As$").empty() ||
           (Keys({"ctrl+s"}) &&
            testing_gui::WaitUntil([&] { return !display_->ShownWindowsNamed("^Save As$").empty(); }, 5000));
  }, kTimeoutMs)) << "no window named Save As";
  Shot("save-as-titled");
  scrivo.Terminate(SIGTERM);
  scrivo.Wait(kTimeoutMs);
}

// A file the editor makes gets this host's line feeds.
TEST_F(ScrivoSteered, ANewFileGetsLineFeeds) {
  const std::string path = temp_.File("fresh.S");
  ASSERT_NO_FATAL_FAILURE(Open(path, 0));
  // Typed until the text shows in a copy (keys that reach the frame before
  // its view are lost).
  std::string copied;
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    return Keys({"ctrl+a", "Delete"}) && Type("        nop") && (copied = CopiedText()) == "        nop";
  }, kTimeoutMs)) << copied;
  ASSERT_TRUE(Keys({"ctrl+End", "Return"}));
  ASSERT_TRUE(Type("        halt"));
  ASSERT_TRUE(Keys({"ctrl+s"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return ReadFile(path) == "        nop\n        halt"; }, kTimeoutMs))
      << path << " holds:\n" << ReadFile(path);
  Shot("new-file-saved");
}

// ---- the idle editor: the same program, judged by its tool bar's labels,
// its status bar's panes, what the X server reports drawn while it idles,
// and the text the user's copy keys take.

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

// Whether `a` and `b` show the same pixels inside `r`.
bool SameIn(const testing_gui::Image& a, const testing_gui::Image& b, const testing_gui::ScreenRect& r) {
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (!(a.At(x, y) == b.At(x, y))) return false;
  return true;
}

class ScrivoIdle : public ScrivoSteered {
 protected:
  static constexpr const char* kSample = "        mov     r3, #0x1234\r\n        dec     r1\r\n";

  void OpenSample() {
    ASSERT_NO_FATAL_FAILURE(Open(temp_.Write("idle.S", kSample), 1));
    // The frame's own area, inside the window manager's frame, once the
    // window manager has placed it: the same in two looks a little apart.
    std::optional<testing_gui::ScreenRect> last;
    ASSERT_TRUE(testing_gui::WaitUntil([&] {
      frame_ = display_->WindowRect(window_);
      const bool settled = frame_ && last && frame_->x == last->x && frame_->y == last->y &&
                           frame_->width == last->width && frame_->height == last->height;
      last = frame_;
      if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return settled;
    }, kTimeoutMs));
  }
  // The rows of the status bar's text between `left` and `right` pixels
  // left of the frame's right edge.
  testing_gui::ScreenRect StatusBar(int left, int right) const {
    return {frame_->x + frame_->width - left, frame_->y + frame_->height - 17, left - right, 15};
  }
  // Another program copies `text`: it holds the clipboard until it ends or
  // another takes it.
  bool CopiesInAnotherProgram(platform::Process& owner, const std::string& text) {
    platform::ProcessOptions copy;
    copy.argv = {"sh", "-c", "printf '%s' \"$1\" | exec xclip -quiet -selection clipboard", "sh", text};
    copy.env = display_->Environment();
    copy.in = copy.out = copy.err = platform::StreamMode::kNull;
    std::string error;
    if (!owner.Start(copy, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return testing_gui::WaitUntil([&] { return display_->Clipboard() == text; }, kTimeoutMs);
  }
  void PasteFollowsTheClipboard();
  std::optional<testing_gui::ScreenRect> frame_;
};

constexpr size_t kCopyTool = 4, kPasteTool = 5;  // New, Open, Save, Cut, Copy, Paste, Print, TAB4

// The Paste button follows what the clipboard holds: greyed and without
// effect while it is empty, usable once another program copied text.
void ScrivoIdle::PasteFollowsTheClipboard() {
  OpenSample();
  if (HasFatalFailure()) return;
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

  // Another program copies a line.
  platform::Process owner;
  ASSERT_TRUE(CopiesInAnotherProgram(owner, "pasted line\n")) << "the clipboard holds " << display_->Clipboard();
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return Darkest(i, tools, kPasteTool) < 100; },
                                kTimeoutMs, &image))
      << "Paste stayed greyed";
  Shot("clipboard-text");
  ASSERT_TRUE(display_->Click(x, y));
  // The paste put the caret on the next line: its pane changes. Then the
  // text holds the line once, above the file's, and the greyed button's
  // click put nothing in.
  const testing_gui::ScreenRect linePane = StatusBar(150, 72);
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return !SameIn(i, image, linePane); },
                                kTimeoutMs))
      << "the line pane stayed";
  EXPECT_EQ(CopiedText(), "pasted line\n        mov     r3, #0x1234\n        dec     r1\n");
  owner.Terminate(SIGTERM);
  owner.Wait(kTimeoutMs);

  // The program that owns the text ends: nothing to paste any more.
  platform::Process other;
  ASSERT_TRUE(CopiesInAnotherProgram(other, "copied elsewhere"));
  other.Terminate(SIGTERM);
  other.Wait(kTimeoutMs);
  auto greyed = [&](const testing_gui::Image& i) { return Darkest(i, tools, kPasteTool) > 100; };
  EXPECT_TRUE(display_->WaitFor(greyed, kTimeoutMs)) << "Paste stayed usable";
  // Text the editor copies itself can be pasted.
  ASSERT_TRUE(Keys({"ctrl+a", "ctrl+c"}));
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
  ASSERT_NO_FATAL_FAILURE(OpenSample());
  EXPECT_EQ(CopiedLine(), "mov     r3, #0x1234");
  // Right of the line pane's text, left of the size grip.
  const testing_gui::ScreenRect pane = StatusBar(90, 24);
  const int left = pane.x, right = pane.x + pane.width, top = pane.y, bottom = pane.y + pane.height;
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
  ASSERT_TRUE(Keys({"Caps_Lock"}));
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return glyphs(i).size() >= 3; }, kTimeoutMs, &image));
  Shot("caps-on");
  // Three capitals, not one and the dots of a text cut short.
  const std::vector<std::pair<int, int>> cap = glyphs(image);
  ASSERT_GE(cap.size(), 3u);
  EXPECT_EQ(cap.size(), 3u);
  EXPECT_GE(cap.back().second - cap.back().first, (cap.front().second - cap.front().first) * 3 / 4)
      << "the last glyph is no capital";
  ASSERT_TRUE(Keys({"Caps_Lock"}));
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return glyphs(i).empty(); }, kTimeoutMs));
}

// Idle, the caret goes on blinking, and each blink redraws the caret's line
// only: no other part of the frame is drawn again.
TEST_F(ScrivoIdle, ABlinkRedrawsTheCaretsLineOnly) {
  // A desktop whose caret blinks on and on.
  std::filesystem::create_directories(temp_.File("config/gtk-3.0"));
  temp_.Write("config/gtk-3.0/settings.ini", "[Settings]\ngtk-cursor-blink-timeout=2147483647\n");
  ASSERT_NO_FATAL_FAILURE(OpenSample());
  EXPECT_EQ(CopiedLine(), "mov     r3, #0x1234");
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
  ASSERT_NO_FATAL_FAILURE(OpenSample());
  EXPECT_EQ(CopiedLine(), "mov     r3, #0x1234");
  testing_gui::ScreenDamage screen(display_->Display());
  ASSERT_TRUE(screen.Ok()) << screen.Error();
  auto quiet = [&] { return screen.CollectUntilQuiet(3000, 3000).empty(); };
  EXPECT_TRUE(testing_gui::WaitUntil(quiet, kTimeoutMs)) << "the caret blinks on";
  Shot("caret-resting");
  ASSERT_TRUE(Keys({"End"}));
  // Blinks (a report each, and the caret's move) for about 2 s, then rests.
  const size_t blinks = screen.CollectUntilQuiet(1500, 2000).size();
  EXPECT_GE(blinks, 3u) << "the key did not wake the caret";
  EXPECT_TRUE(testing_gui::WaitUntil(quiet, kTimeoutMs)) << "the caret blinks on after the key";
}

}  // namespace
