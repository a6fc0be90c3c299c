// Files through the editor's load and save: the bytes on disk come back
// unchanged unless the text was edited, and a save that cannot be done
// leaves the old file as it was.
#include "editor/core/text_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/path.h"
#include "testing/temp_folder.h"

namespace {

using editor::LineEnding;
using editor::LoadedFile;
using editor::SaveResult;

// Loads and saves again without an edit; the bytes on disk afterwards.
std::string RoundTrip(testing_support::TempFolder& temp, const std::string& bytes, int code_page,
                      LoadedFile* loaded = nullptr) {
  const std::string path = temp.Write("file.src", bytes);
  LoadedFile f;
  std::string error;
  EXPECT_TRUE(editor::LoadTextFile(path, code_page, f, &error)) << error;
  EXPECT_EQ(editor::SaveTextFile(path, f.utf8, code_page, &error), SaveResult::kSaved) << error;
  if (loaded) *loaded = f;
  return temp.Read("file.src");
}

struct RoundTripCase {
  const char* what;
  std::string bytes;
  int code_page;
};

TEST(EditorFile, TextComesBackByteExact) {
  const RoundTripCase cases[] = {
      // Trail bytes 0x5C ('\' in ASCII): hyou, so, nou, then a real backslash.
      {"cp932 trail 0x5C", "// \x95\x5C\x8E\xA6 \x83\x5C\x83\x74\x83\x67 \x94\x5C\r\nmov r0, #'\\\\'\r\n", 932},
      {"mixed endings", "one\r\ntwo\nthree\rfour\r\n\r\n\nlast", 932},
      {"no ending at all", "single line", 1252},
      {"cp1252 accents", "caf\xE9 \xAB\xBB\r\n", 1252},
      {"nul bytes", std::string("a\0b\r\n\0\0end", 11), 932},
      {"utf-8", "\xE3\x81\x82\r\n", 65001},
  };
  for (const RoundTripCase& c : cases) {
    testing_support::TempFolder temp;
    LoadedFile f;
    EXPECT_EQ(RoundTrip(temp, c.bytes, c.code_page, &f), c.bytes) << c.what;
    EXPECT_TRUE(f.exact) << c.what;
  }
}

TEST(EditorFile, Cp932IsShownAsItsCharacters) {
  const editor::DecodedText d = editor::DecodeText("\x95\x5C\x83\x5C", 932);
  EXPECT_EQ(d.utf8, "\xE8\xA1\xA8\xE3\x82\xBD");  // no backslash among them
  EXPECT_TRUE(d.exact);
}

TEST(EditorFile, BytesThatWouldNotComeBackAreMarked) {
  struct Case {
    const char* what;
    std::string bytes;
    int64_t first_bad;  // -1: valid text that maps back to other bytes
  };
  const Case cases[] = {
      {"lead byte before a blank", "ab\x81 cd", 2},
      {"lead byte at the end", "abc\x82", 3},
      // A character with two codes: it would be written with the other one.
      {"duplicate code", "\xEE\xEF", -1},
  };
  for (const Case& c : cases) {
    const editor::DecodedText d = editor::DecodeText(c.bytes, 932);
    EXPECT_FALSE(d.exact) << c.what;
    EXPECT_EQ(d.first_bad_offset, c.first_bad) << c.what;
  }
  // Each bad byte shows as one replacement character; the rest stays.
  EXPECT_EQ(editor::DecodeText("ab\x81 cd", 932).utf8, "ab\xEF\xBF\xBD cd");
}

// What a sink was given, piece by piece.
struct Pieces : editor::TextSink {
  std::string text;
  int pieces = 0;
  int stop_at = -1;  // the piece that is refused
  bool Begin(uint64_t, std::string*) override { return true; }
  bool Put(std::string_view utf8, std::string* error) override {
    if (pieces++ == stop_at) {
      *error = "sink full";
      return false;
    }
    text.append(utf8);
    return true;
  }
};

// Read a few bytes at a time, a file is cut into pieces after line feeds;
// the text and what is found about it are those of the whole file at once,
// wherever a character, a bad byte or a line ending falls.
TEST(EditorFile, TextReadInPiecesIsTheWholeText) {
  const RoundTripCase cases[] = {
      {"cp932 trail 0x5C across pieces", "ab\n\x95\x5C\x8E\xA6\n\x83\x5C\x83\x74\n\x94\x5C", 932},
      {"lead byte before a line feed", "x\x81\ny\n\x82\xA0\n\x81", 932},
      {"duplicate code late in the file", "one\ntwo\nthree\n\xEE\xEF\n", 932},
      {"line longer than a piece", "a very long first line\r\n\x95\x5C\r\nend", 932},
      {"cr line endings", "one\rtwo\rthree\r", 1252},
      {"lf first, crlf later", "one\ntwo\r\n", 932},
      {"no converter", "abc\ndef\n", 12345},
  };
  for (const RoundTripCase& c : cases) {
    testing_support::TempFolder temp;
    const std::string path = temp.Write("file.src", c.bytes);
    const editor::DecodedText whole = editor::DecodeText(c.bytes, c.code_page);
    for (size_t piece : {1, 2, 3, 5, 64}) {
      Pieces sink;
      LoadedFile f;
      std::string error;
      ASSERT_TRUE(editor::StreamTextFile(path, c.code_page, sink, f, &error, piece)) << c.what << error;
      EXPECT_EQ(sink.text, whole.utf8) << c.what << ", pieces of " << piece;
      EXPECT_EQ(f.exact, whole.exact) << c.what << ", pieces of " << piece;
      EXPECT_EQ(f.first_bad_offset, whole.first_bad_offset) << c.what << ", pieces of " << piece;
      EXPECT_EQ(f.ending, editor::DetectLineEnding(c.bytes)) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(EditorFile, SinkThatStopsFailsTheRead) {
  testing_support::TempFolder temp;
  const std::string path = temp.Write("file.src", "one\ntwo\nthree\n");
  Pieces sink;
  sink.stop_at = 1;
  LoadedFile f;
  std::string error;
  EXPECT_FALSE(editor::StreamTextFile(path, 932, sink, f, &error, 4));
  EXPECT_EQ(error, "sink full");
  EXPECT_EQ(sink.text, "one\n");
}

TEST(EditorFile, LineEndingOfTheFirstLine) {
  EXPECT_EQ(editor::DetectLineEnding("a\r\nb\n"), LineEnding::kCrLf);
  EXPECT_EQ(editor::DetectLineEnding("a\nb\r\n"), LineEnding::kLf);
  EXPECT_EQ(editor::DetectLineEnding("a\rb"), LineEnding::kCr);
  EXPECT_EQ(editor::DetectLineEnding("a\r"), LineEnding::kCr);
  EXPECT_EQ(editor::DetectLineEnding(""), LineEnding::kLf);
}

TEST(EditorFile, ReadOnlyFileIsReadButNotReplaced) {
  testing_support::TempFolder temp;
  const std::string path = temp.Write("ro.c", "keep\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  LoadedFile f;
  std::string error;
  ASSERT_TRUE(editor::LoadTextFile(path, 932, f, &error)) << error;
  EXPECT_TRUE(f.read_only_on_disk);
  EXPECT_EQ(editor::SaveTextFile(path, "changed\r\n", 932, &error), SaveResult::kReadOnly);
  EXPECT_EQ(temp.Read("ro.c"), "keep\r\n");
}

// The editor saves only what it can open again: a text past the size limit
// is refused and the old file kept; one at the limit is saved and reopens.
TEST(EditorFile, ATextLargerThanTheEditorOpensIsNotSaved) {
  testing_support::TempFolder temp;
  const std::string path = temp.Write("big.c", "old\r\n");
  std::string error;
  const std::string text(64, 'x');
  EXPECT_EQ(editor::SaveTextFile(path, text + "abc", 1252, &error, editor::AtomicFileWrite, 64),
            SaveResult::kTooLarge);
  EXPECT_NE(error.find("larger than 64 bytes"), std::string::npos) << error;
  EXPECT_EQ(temp.Read("big.c"), "old\r\n");
  EXPECT_EQ(editor::SaveTextFile(path, text, 1252, &error, editor::AtomicFileWrite, 64),
            SaveResult::kSaved) << error;
  // The limit the save keeps to is the one the open does.
  EXPECT_EQ(editor::SaveTextFile(path, text, 1252, &error), SaveResult::kSaved) << error;
  LoadedFile f;
  EXPECT_TRUE(editor::LoadTextFile(path, 1252, f, &error)) << error;
}

TEST(EditorFile, FolderInPlaceOfAFile) {
  testing_support::TempFolder temp;
  const std::string path = temp.File("dir.c");
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  LoadedFile f;
  std::string error;
  EXPECT_FALSE(editor::LoadTextFile(path, 932, f, &error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  EXPECT_EQ(editor::SaveTextFile(path, "x", 932, &error), SaveResult::kFailed);
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(EditorFile, MissingFileIsCreatedEmptyOnce) {
  testing_support::TempFolder temp;
  const std::string path = temp.File("new.c");
  std::string error;
  EXPECT_TRUE(editor::CreateEmptyFileIfMissing(path, &error)) << error;
  EXPECT_EQ(temp.Read("new.c"), "");
  temp.Write("new.c", "kept");
  EXPECT_TRUE(editor::CreateEmptyFileIfMissing(path, &error));
  EXPECT_EQ(temp.Read("new.c"), "kept");
  EXPECT_FALSE(editor::CreateEmptyFileIfMissing(temp.File("no/such/folder.c"), &error));
}

TEST(EditorFile, TextTheCodePageLacksIsNotWritten) {
  testing_support::TempFolder temp;
  const std::string path = temp.Write("a.c", "old\r\n");
  std::string error;
  // An emoji has no code in CP932.
  EXPECT_EQ(editor::SaveTextFile(path, "new \xF0\x9F\x98\x80\r\n", 932, &error),
            SaveResult::kNotRepresentable);
  EXPECT_EQ(temp.Read("a.c"), "old\r\n");
}

// In a child process with a mount namespace of its own: a tiny file system
// is filled up, and the save of a larger text must fail and keep the file.
// Exit codes: 0 held, 77 no private mount possible, others the failed step.
int SaveOnFullFileSystem(const std::string& folder) {
  if (::unshare(CLONE_NEWNS) != 0) {
    // Without the right to mount here, a user namespace of our own gives it.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
    auto put = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY);
      if (fd < 0) return false;
      const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      return ok;
    };
    put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return 77;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
  const std::string path = folder + "/main.c";
  const std::string original = "int main(void) { return 0; }\r\n";
  {
    std::ofstream out(path, std::ios::binary);
    out << original;
    if (!out) return 2;
  }
  // Fill what is left.
  {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  std::string error;
  const std::string larger(256 * 1024, 'y');
  if (editor::SaveTextFile(path, larger, 932, &error) != SaveResult::kFailed) return 3;
  std::ifstream in(path, std::ios::binary);
  const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (now != original) return 4;
  // No temporary file is left behind.
  if (platform::ListFolder(folder).size() != 2) return 5;
  return 0;
}

TEST(EditorFile, FullFileSystemKeepsTheOldFile) {
  testing_support::TempFolder temp;
  const std::string folder = temp.File("small");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(SaveOnFullFileSystem(folder));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount of a small file system here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " failed";
}

}  // namespace
