// Source files as the editor keeps them: bytes in the ANSI code page on disk
// (CP932 included), UTF-8 in the editing control. A file is read a piece of 1
// MB at a time, each piece cut after a line feed and converted where it has
// bytes above ASCII, and handed to a sink (StreamTextFile) or collected whole
// (LoadTextFile); it is converted whole at save. Line endings and NUL bytes
// are left exactly as found (the control holds them as text), and a file whose
// bytes would not come back unchanged is marked and opened read-only, so that
// saving it can never rewrite them silently. Saves replace the file through a
// temporary file and a rename; read-only files and folders are refused.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace editor {

enum class LineEnding { kCrLf, kLf, kCr };

// The ending of the first line that has one; a file without any gets this
// host's line feed, as a new file does.
LineEnding DetectLineEnding(std::string_view text);

struct DecodedText {
  std::string utf8;
  // The text converts back to exactly the bytes it came from.
  bool exact = true;
  // Where the first byte that is not text of the code page sits (when not
  // exact because of such bytes); -1 otherwise.
  int64_t first_bad_offset = -1;
};

// Converts bytes of `code_page` to UTF-8. Bytes that are not valid in the
// code page become U+FFFD, one for each byte, and the result is not exact;
// so is a text that does not convert back to the same bytes.
DecodedText DecodeText(std::string_view bytes, int code_page);

// Whether bytes of `code_page` convert to UTF-8 and back unchanged; where
// the first byte that is not text of the code page sits in `first_bad` (-1
// when none is, or when the text is not exact for another reason).
bool IsExactText(std::string_view bytes, int code_page, int64_t* first_bad);

// Converts UTF-8 back to `code_page`; false with `error` when a character
// has no code there.
bool EncodeText(std::string_view utf8, int code_page, std::string& out, std::string* error);

struct LoadedFile {
  std::string utf8;
  bool exact = true;
  int64_t first_bad_offset = -1;
  LineEnding ending = LineEnding::kLf;
  // The file exists but this user may not write it.
  bool read_only_on_disk = false;
};

// The largest file the editor opens.
constexpr uint64_t kMaxTextFileBytes = uint64_t{1} << 30;

// Where a file's converted text goes as it is read.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Before the first piece, with the file's size; false (with `error`) stops.
  virtual bool Begin(uint64_t file_bytes, std::string* error) = 0;
  // One piece of UTF-8 text, ending on a whole character; false stops.
  virtual bool Put(std::string_view utf8, std::string* error) = 0;
};

// Reads a file a piece of `piece_bytes` at a time and hands its text,
// converted, to `sink`: only one piece is held at a time, so a large file
// costs no copy of itself beside the one the sink keeps. `out` gets what was
// found about the file (its `utf8` stays empty). False with `error` set when
// the file is missing, a folder, unreadable or too large, or the sink stops;
// the sink may then hold part of the text.
bool StreamTextFile(const std::string& path, int code_page, TextSink& sink, LoadedFile& out,
                    std::string* error, size_t piece_bytes = size_t{1} << 20);

// Reads and converts a file into `out.utf8`. False with `error` set when it
// is missing, a folder, unreadable or too large.
bool LoadTextFile(const std::string& path, int code_page, LoadedFile& out, std::string* error);

enum class SaveResult {
  kSaved,
  kReadOnly,          // the file exists and may not be written: nothing written
  kNotRepresentable,  // the text has characters the code page lacks: nothing written
  kFailed,            // the write failed: the old file is as it was
  kTooLarge,          // the file would be larger than the editor opens: nothing written
};

// What writes a file's bytes in place of the old ones; the default replaces
// it through a temporary file and a rename, so a failure keeps the old file.
using FileWriter =
    std::function<bool(const std::string& path, std::string_view bytes, std::string* error)>;
bool AtomicFileWrite(const std::string& path, std::string_view bytes, std::string* error);

// Converts the text back to the code page and writes it. A file larger than
// `max_bytes` (what the editor opens) is not written: it could not be opened
// again.
SaveResult SaveTextFile(const std::string& path, std::string_view utf8, int code_page,
                        std::string* error, const FileWriter& writer = AtomicFileWrite,
                        uint64_t max_bytes = kMaxTextFileBytes);

// Writes bytes already in the code page, as SaveTextFile does after its
// conversion.
SaveResult SaveFileBytes(const std::string& path, std::string_view bytes, std::string* error,
                         const FileWriter& writer = AtomicFileWrite, uint64_t max_bytes = kMaxTextFileBytes);

// The file exists and this user may not write it (no write bit left, or
// no write access).
bool IsReadOnlyOnDisk(const std::string& path);

// Creates an empty file when nothing is at `path`; true when a file is
// there afterwards.
bool CreateEmptyFileIfMissing(const std::string& path, std::string* error);

}  // namespace editor
