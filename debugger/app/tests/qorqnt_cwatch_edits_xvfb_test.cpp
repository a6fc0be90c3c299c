// QorQnt's C-watch window under a private Xvfb display as a user edits
// through it: values typed into the tree's value edit, variables the
// compiler defines over their extern declarations. Screenshots go to the
// test's artefact folder.
#include <filesystem>
#include <string>

#include "debugger/app/tests/qorqnt_window_state_session.h"

namespace {

using namespace window_state;

class CWatchEditSession : public WindowStateSession {
 protected:
  // The one watch entry's row, below the control row.
  static constexpr int kRowY = kAreaTop + 25 + 10;
  // The two bytes of a 16-bit variable in target memory now, as D dumps
  // them ("FF FF").
  std::string Bytes(const std::string& name) {
    const std::string line = "D ." + name + " ." + name + "+1";
    Run(line + "\n");
    const std::string log = Log();
    const size_t echo = log.rfind(line);
    const size_t at = echo == std::string::npos ? echo : log.find("\n* ", echo);
    if (at == std::string::npos) return "(no dump line)";
    const size_t bytes = log.find(' ', at + 3);
    return log.substr(bytes + 1, 5);
  }
  // Opens the value edit of the entry by a double click on its value (it
  // opens on the value's text), types `text` over that text and applies it
  // with Return.
  void TypeValue(const std::string& text) {
    ASSERT_TRUE(display_->Xdotool(
        {"mousemove", "300", std::to_string(kRowY), "click", "--repeat", "2", "--delay", "80", "1"}));
    Settled();
    ASSERT_TRUE(Key("End"));
    ASSERT_TRUE(Key("shift+Home"));
    // "--": a text starting with a minus sign is no option of xdotool's.
    ASSERT_TRUE(display_->Xdotool({"type", "--delay", "60", "--", text}));
    ASSERT_TRUE(Key("Return"));
    Settled();
  }
};

// A number that does not fit the variable is refused as a text that is no
// value: the variable keeps what it held (not the number's low bits). One
// that fits is written.
TEST_F(CWatchEditSession, AValueThatDoesNotFitTheVariableIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  ASSERT_NO_FATAL_FAILURE(Run("CWP STATIC OFF\nCWP AUTO OFF\nCWP ADD level\nCWP DECIMAL\n"));
  Settled();
  // level is a 16-bit int; 99999, -40000 and 12345678 lie outside it
  // (their low bits would store 869Fh, 63C0h and 614Eh).
  const std::string held = Bytes("level");
  ASSERT_EQ(held.size(), 5u) << Log();
  for (const char* typed : {"99999", "-40000", "12345678"}) {
    ASSERT_NO_FATAL_FAILURE(TypeValue(typed));
    EXPECT_EQ(Bytes("level"), held) << typed;
  }
  Shot("cwatch-value-refused");
  ASSERT_NO_FATAL_FAILURE(TypeValue("-32768"));
  EXPECT_EQ(Bytes("level"), "00 80");
  Shot("cwatch-value-written");
}

// A variable defined over its extern declaration has the declaration's
// name: CWP ADD finds it by that name and puts it on the watch list under
// its C name (the C-watch window shows it with its value).
TEST_F(CWatchEditSession, AVariableDefinedOverItsDeclarationHasItsName) {
#ifndef QENTRA_EXTERN_DEFINED_ELF
  GTEST_SKIP() << "no 32-bit host compiler for the fixture";
#else
  std::filesystem::copy_file(QENTRA_EXTERN_DEFINED_ELF, temp_.File("extern.elf"));
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(Run("LOAD extern.elf\n"));
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  ASSERT_NO_FATAL_FAILURE(Run("CWP ADD speed\nCWP SAVE \"" + temp_.File("list.cmd") + "\"\n"));
  Settled();
  Shot("cwatch-extern-defined");
  const std::string list = std::filesystem::exists(temp_.File("list.cmd")) ? temp_.Read("list.cmd") : "";
  EXPECT_NE(list.find("extern_defined.c:speed"), std::string::npos) << "list.cmd holds:\n" << list;
  EXPECT_EQ(list.find("No-Name"), std::string::npos) << "list.cmd holds:\n" << list;
#endif
}

}  // namespace
