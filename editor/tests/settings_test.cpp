// The tab-4 extension list, the command line and the orders other programs
// send, without a window.
#include <gtest/gtest.h>

#include "editor/core/editor_orders.h"
#include "editor/core/editor_settings.h"
#include "editor/core/source_language.h"
#include "platform/user_store.h"
#include "testing/temp_folder.h"

namespace {

// Goes through one store twice: the defaults, an addition saved and loaded again, then two
// removals saved and loaded again. Each later step builds on the list the earlier one left, so the
// order matters.
TEST(TabExtensions, CaseIsIgnoredAndTogglingPersists) {
  testing_support::TempFolder temp;
  // The store sits in a fresh temporary folder, so the test neither reads nor changes a real
  // user's settings.
  platform::UserStore store = platform::UserStore::AtFile(temp.File("settings.ini"));
  editor::TabExtensions tabs = editor::TabExtensions::Load(store);
  // Nothing has been saved yet, so this is the list Load falls back to. A slash stands on both
  // sides of each entry, which keeps .C distinct from .CPP.
  EXPECT_EQ(tabs.List(), "/.C/.CPP/.CXX/.C++/.H/.CFG/");
  EXPECT_TRUE(tabs.IsTab4Extension(editor::ExtensionOf("main.c")));
  EXPECT_TRUE(tabs.IsTab4Extension(editor::ExtensionOf("src/Main.C")));
  EXPECT_FALSE(tabs.IsTab4Extension(editor::ExtensionOf("notes.txt")));
  // ".C" must not match inside ".CPP" nor the other way round.
  EXPECT_FALSE(tabs.IsTab4Extension(".CP"));

  EXPECT_TRUE(tabs.SetTab4Extension(".txt", true));
  // The return value tells whether the list changed. .txt was added as .TXT just above, so adding
  // it again in another case changes nothing and gives false.
  EXPECT_FALSE(tabs.SetTab4Extension(".TXT", true));
  ASSERT_TRUE(tabs.Save(store));
  EXPECT_EQ(editor::TabExtensions::Load(store).List(), "/.C/.CPP/.CXX/.C++/.H/.CFG/.TXT/");

  // Removing one in the middle keeps the others whole.
  EXPECT_TRUE(tabs.SetTab4Extension(".Cpp", false));
  EXPECT_TRUE(tabs.SetTab4Extension(".txt", false));
  ASSERT_TRUE(tabs.Save(store));
  // Loading afresh checks what reached the store; the object in memory would show the removals
  // even if Save had lost them.
  const editor::TabExtensions again = editor::TabExtensions::Load(store);
  EXPECT_EQ(again.List(), "/.C/.CXX/.C++/.H/.CFG/");
  EXPECT_FALSE(again.IsTab4Extension(".txt"));
  EXPECT_TRUE(again.IsTab4Extension(".c"));
}

TEST(CommandLine, FlagsAsTheIdePassesThem) {
  struct Case {
    std::vector<std::string> args;
    int line;
    bool ide, read_only;
    std::string file;
  };
  // Flags start with a slash or a dash in any case, yet /work/src/main.c must still be taken as
  // the file. A number that cannot be read gives 0, a negative one is passed on as it is, and the
  // first of two files wins.
  const Case cases[] = {
      {{"/Line:42", "/IDE", "/work/src/main.c"}, 42, true, false, "/work/src/main.c"},
      {{"-line:7", "-ide", "main.c"}, 7, true, false, "main.c"},
      {{"/LINE:0", "main.c"}, 0, false, false, "main.c"},
      {{"/Line:-3", "main.c"}, -3, false, false, "main.c"},
      {{"/Line:x", "main.c"}, 0, false, false, "main.c"},
      {{"/ReadOnly", "/IDE", "a b.c"}, 0, true, true, "a b.c"},
      {{"/p", "first.c", "second.c"}, 0, false, false, "first.c"},
      {{}, 0, false, false, ""},
  };
  for (const Case& c : cases) {
    const editor::CommandLine got = editor::ParseCommandLine(c.args);
    // The first argument differs in every row, so it is enough to name the failing one. The empty
    // row needs its own label because args[0] does not exist there.
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(got.line, c.line) << what;
    EXPECT_EQ(got.ide, c.ide) << what;
    EXPECT_EQ(got.read_only, c.read_only) << what;
    EXPECT_EQ(got.file, c.file) << what;
  }
}

platform::WindowMessage Message(uint32_t number, uint64_t wparam) {
  platform::WindowMessage m;
  m.message = number;
  m.wparam = wparam;
  return m;
}

TEST(EditorOrders, OnlyTheThreeOrdersAreTaken) {
  // A registered window message gets its number at run time, so ParseOrder takes it as an
  // argument.
  constexpr uint32_t kCursor = 0xC123;
  struct Case {
    const char* what;
    platform::WindowMessage m;
    editor::OrderKind kind;
    int line;
  };
  // The text looks like a line request, but copy data must not be read as an order.
  platform::WindowMessage copy = Message(platform::kWmCopyData, 0);
  copy.has_copy_data = true;
  copy.copy_data = "line 5";
  // Lines arrive counted from 1 and leave counted from 0: 42 becomes 41, and 0 becomes -1. A
  // number too large for an int also gives -1, which IsLineInText refuses. A save needs the high
  // word of wparam to be zero, while the low four bits of a system command are ignored, as Windows
  // keeps those for itself.
  const Case cases[] = {
      {"line 42", Message(kCursor, 42), editor::OrderKind::kGotoLine, 41},
      {"line 0", Message(kCursor, 0), editor::OrderKind::kGotoLine, -1},
      {"line beyond int", Message(kCursor, 1ull << 40), editor::OrderKind::kGotoLine, -1},
      {"save", Message(platform::kWmCommand, editor::kCmdFileSave), editor::OrderKind::kSave, 0},
      {"another command", Message(platform::kWmCommand, 57665), editor::OrderKind::kNone, 0},
      {"save in the high word", Message(platform::kWmCommand, (1ull << 16) | editor::kCmdFileSave),
       editor::OrderKind::kNone, 0},
      {"close", Message(platform::kWmSysCommand, platform::kScClose), editor::OrderKind::kClose, 0},
      {"close, low bits set", Message(platform::kWmSysCommand, platform::kScClose | 2),
       editor::OrderKind::kClose, 0},
      {"restore", Message(platform::kWmSysCommand, platform::kScRestore), editor::OrderKind::kRaise, 0},
      {"another system command", Message(platform::kWmSysCommand, 0xF020), editor::OrderKind::kNone, 0},
      {"copy data", copy, editor::OrderKind::kNone, 0},
      {"unregistered", Message(0, 5), editor::OrderKind::kNone, 0},
  };
  for (const Case& c : cases) {
    const editor::Order o = editor::ParseOrder(c.m, kCursor);
    EXPECT_EQ(o.kind, c.kind) << c.what;
    // The line counts only for kGotoLine; the 0 in the other rows is a filler and is not compared.
    if (o.kind == editor::OrderKind::kGotoLine) {
      EXPECT_EQ(o.line, c.line) << c.what;
    }
  }
  // Before the message is registered nothing is a line request.
  EXPECT_EQ(editor::ParseOrder(Message(0, 5), 0).kind, editor::OrderKind::kNone);
}

TEST(EditorOrders, LineIsCentredAndSaveRule) {
  EXPECT_EQ(editor::FirstVisibleLineFor(41, 30), 26);
  EXPECT_EQ(editor::FirstVisibleLineFor(3, 30), 0);
  EXPECT_EQ(editor::FirstVisibleLineFor(10, 0), 10);
  EXPECT_TRUE(editor::IsLineInText(0, 1));
  EXPECT_FALSE(editor::IsLineInText(1, 1));
  EXPECT_FALSE(editor::IsLineInText(-1, 5));
  // When the first argument is false the second decides: true means nothing is written, false
  // means the file is written.
  EXPECT_FALSE(editor::SaveWrites(false, true));
  EXPECT_TRUE(editor::SaveWrites(true, true));
  EXPECT_TRUE(editor::SaveWrites(false, false));
}

TEST(SourceLanguage, ByExtensionWithTheInstructionSetsWords) {
  EXPECT_EQ(editor::LanguageForPath("counter.S"), editor::SourceLanguage::kAssembler);
  EXPECT_EQ(editor::LanguageForPath("boot.s"), editor::SourceLanguage::kAssembler);
  EXPECT_EQ(editor::LanguageForPath("Main.C"), editor::SourceLanguage::kC);
  EXPECT_EQ(editor::LanguageForPath("notes.txt"), editor::SourceLanguage::kPlain);
  // Blanks at both ends let the searches below match whole words, including the first and the last
  // in the list.
  const std::string words = " " + editor::WordsOf(editor::SourceLanguage::kAssembler).primary + " ";
  // find respects case, so the list itself must hold both mov and MOV.
  for (const char* w : {" mov ", " MOV ", " callf ", " brk ", " ret "})
    EXPECT_NE(words.find(w), std::string::npos) << w;
  EXPECT_EQ(words.find("?"), std::string::npos);
  EXPECT_EQ(words.find("."), std::string::npos);
  // text and global must stand here without a leading dot, since the search wants a blank right
  // before them.
  const std::string others = " " + editor::WordsOf(editor::SourceLanguage::kAssembler).secondary + " ";
  for (const char* w : {" r3 ", " SP ", " text ", " global "})
    EXPECT_NE(others.find(w), std::string::npos) << w;
}

}  // namespace
