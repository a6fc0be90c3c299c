// The Save command's decision: what is written, asked and told, now or once
// another program's order has returned; and which bytes a document writes.
#include "editor/core/document_save.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace {

using editor::SaveResult;

// Records what the save asks of the window, as the window would do it.
struct RecordingHost : editor::ISaveHost {
  bool save_as = true;  // the user picks a name
  bool confirm = true;  // the user has a changed file written over
  // The outcome WriteDocument pretends the write had; no file is touched in these cases.
  SaveResult write = SaveResult::kSaved;
  std::vector<std::string> log;
  // Steps the save has postponed, in order; the test runs them itself, which stands for the order
  // having returned.
  std::vector<std::function<void()>> later;

  bool SaveAs() override {
    log.push_back("save as");
    return save_as;
  }
  bool ConfirmOverwrite() override {
    log.push_back("ask");
    return confirm;
  }
  // Logs before handing the canned result to WriteFollowUp, so that whatever the follow-up asks of
  // this same host comes after the write in the log. With kReadOnly and interactive set, for
  // example, SaveAs is called from there and the log reads "write; save as".
  bool WriteDocument(bool interactive) override {
    log.push_back(interactive ? "write" : "write for the order");
    return editor::WriteFollowUp(write, "a.c", "disk full", interactive, *this);
  }
  void KnowDisk() override { log.push_back("saved"); }
  void Notice(editor::SaveNotice notice, const std::string& path,
              const std::string& error) override {
    // Indexed by the value of the notice, so the order must match the enumerators of SaveNotice; a
    // further enumerator needs its name here, or the lookup reads past the end.
    const char* names[] = {"not exact", "not representable", "failed"};
    log.push_back(std::string("tell ") + names[static_cast<int>(notice)] + " " + path +
                  (error.empty() ? "" : " (" + error + ")"));
  }
  void Later(std::function<void()> step) override {
    log.push_back("later");
    later.push_back(std::move(step));
  }
  // The log so far, emptied.
  std::string Take() {
    // Emptying the log lets one host serve both checks of a case: the second call returns only
    // what the postponed steps did.
    std::string out;
    for (const std::string& entry : log) out += (out.empty() ? "" : "; ") + entry;
    log.clear();
    return out;
  }
};

// The rows of kCases fill this by position, so a field added or moved here shifts the values of
// each row.
struct Case {
  const char* what;
  bool modified, ide;
  const char* path;
  bool exact, changed;
  bool interactive, confirm, save_as;
  SaveResult write;
  // What RunSave returns at once. It is false when the save is postponed, even if the later step
  // then writes, as in "changed on disk, by order".
  bool saved;
  const char* now;    // what happens before the answer
  const char* after;  // and once the order has returned
};

constexpr SaveResult kOk = SaveResult::kSaved;

// Rows with interactive false stand for another program's order: a question, a message or a name
// dialog must not come up before the answer, so "later" is logged first and the dialog shows up in
// the last column. The value of write has no effect in rows that never reach WriteDocument.
const Case kCases[] = {
    {"unchanged in IDE mode", false, true, "a.c", true, false, false, true, true, kOk, true, "",
     ""},
    {"changed in IDE mode", true, true, "a.c", true, false, false, true, true, kOk, true,
     "write for the order; saved", ""},
    {"unchanged, started alone", false, false, "a.c", true, false, true, true, true, kOk, true,
     "write; saved", ""},
    {"no name", true, false, "", true, false, true, true, true, kOk, true, "save as", ""},
    {"no name, name refused", true, false, "", true, false, true, true, false, kOk, false,
     "save as", ""},
    {"no name, by order", true, true, "", true, false, false, true, true, kOk, false, "later",
     "save as"},
    {"not read exactly", true, false, "a.c", false, false, true, true, true, kOk, false,
     "tell not exact a.c", ""},
    {"not read exactly, by order", true, true, "a.c", false, false, false, true, true, kOk, false,
     "later", "tell not exact a.c"},
    {"changed on disk, overwrite", true, false, "a.c", true, true, true, true, true, kOk, true,
     "ask; write; saved", ""},
    {"changed on disk, kept", true, false, "a.c", true, true, true, false, true, kOk, false, "ask",
     ""},
    {"changed on disk, by order", true, true, "a.c", true, true, false, true, true, kOk, false,
     "later", "ask; write; saved"},
    {"changed on disk, by order, kept", true, true, "a.c", true, true, false, false, true, kOk,
     false, "later", "ask"},
    {"read-only file", true, false, "a.c", true, false, true, true, true, SaveResult::kReadOnly,
     true, "write; save as; saved", ""},
    {"read-only file, by order", true, true, "a.c", true, false, false, true, true,
     SaveResult::kReadOnly, false, "write for the order; later", "save as"},
    {"not representable", true, false, "a.c", true, false, true, true, true,
     SaveResult::kNotRepresentable, false, "write; tell not representable a.c (disk full)", ""},
    {"write failed, by order", true, true, "a.c", true, false, false, true, true,
     SaveResult::kFailed, false, "write for the order; later", "tell failed a.c (disk full)"},
    {"too large", true, false, "a.c", true, false, true, true, true, SaveResult::kTooLarge, false,
     "write; tell failed a.c (disk full)", ""},
};

TEST(DocumentSave, EachCaseWritesAsksOrTellsNowOrAfterTheOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RecordingHost host;
    host.confirm = c.confirm;
    host.save_as = c.save_as;
    host.write = c.write;
    editor::SaveFacts facts;
    facts.modified = c.modified;
    facts.started_by_ide = c.ide;
    facts.path = c.path;
    facts.read_exactly = c.exact;
    facts.changed_on_disk = c.changed;
    EXPECT_EQ(editor::RunSave(facts, c.interactive, host), c.saved);
    EXPECT_EQ(host.Take(), c.now);
    // The steps are moved out before they run, because a step that called Later would otherwise
    // grow the vector being looped over.
    std::vector<std::function<void()>> steps = std::move(host.later);
    host.later.clear();
    for (const auto& step : steps) step();
    EXPECT_EQ(host.Take(), c.after);
    // A postponed step must finish the matter itself and not put it off again.
    EXPECT_TRUE(host.later.empty());
  }
}

// Binary mode keeps CR LF and bytes above ASCII as they are on disk; a file that cannot be opened
// reads as empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DocumentSave, TheLongLineViewWritesItsBytesAndTheControlItsTextInTheCodePage) {
  testing_support::TempFolder temp;
  const std::string path = temp.Path() + "/t.c";
  struct Case {
    const char* what;
    std::string text;
    editor::SavedText form;
    SaveResult result;
    // What the file holds after the case, which is not always what the case wrote: the rows share
    // one path and run in order, so the refused third row finds the four bytes of the second.
    std::string bytes;
  } cases[] = {
      {"file bytes as they are", "\x82\xA0\xFF\r\n", editor::SavedText::kFileBytes,
       SaveResult::kSaved, "\x82\xA0\xFF\r\n"},
      {"text in code page 932", "\xE3\x81\x82\r\n", editor::SavedText::kUtf8, SaveResult::kSaved,
       "\x82\xA0\r\n"},
      // U+1F600 has no code in 932: the last file stays.
      {"a character 932 lacks", "\xF0\x9F\x98\x80", editor::SavedText::kUtf8,
       SaveResult::kNotRepresentable, "\x82\xA0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(editor::SaveDocumentText(path, c.text, c.form, 932, &error), c.result) << error;
    EXPECT_EQ(ReadAll(path), c.bytes);
  }
}

}  // namespace
