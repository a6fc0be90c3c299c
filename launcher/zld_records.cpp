/*
 * Turns lines of digit-keyed text into adapter records. ReadFiles hands each readable file to
 * ReadText, which cuts it at newlines and passes the lines that parse to Key; Key fills the one
 * record under construction and moves it to the finished list at key 9. That record belongs to the
 * reader and not to a file, so keys that follow a file's last 9 end up in the first record of the
 * next file.
 */
#include "launcher/zld_records.h"

#include "formats/zld_line.h"
#include "launcher/file_search.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace launcher {

namespace {

// A description file larger than this is not a description.
constexpr uint64_t kMaxZldFile = uint64_t{16} << 20;

}  // namespace

void ZldReader::ReadText(const std::string& path, std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::optional<formats::ZldKeyLine> line =
        formats::ParseZldKeyLine(text.substr(pos, end - pos));
    if (line) Key(path, line->key, line->value);
    pos = end + 1;
  }
}

void ZldReader::Key(const std::string& path, char key, const std::string& value) {
  switch (key) {
    case '1': current_.title = value; return;
    case '2':
      if (override_ || platform::EqualsNoCase(value, "EMULATION")) {
        current_.emulation = true;
        current_.zcbPrefix = kEmulationPrefix;
      } else {
        current_.emulation = false;
        current_.zcbPrefix = value;
      }
      return;
    case '3':
      if (!override_) current_.logicFiles = value;
      return;
    case '4': current_.debuggerName = value; return;
    // Joined with no separator: lines "AB" and "cd" give "ABCD" once key 9 has upper-cased them.
    case '5': current_.chipList += value; return;
    case '9': {
      current_.path = path;
      current_.baseName = platform::SplitPath(path).name;
      current_.chipList = platform::ToUpperAscii(current_.chipList);
      trace_(1, "  Title : %s\n", current_.title.c_str());
      records_.push_back(std::move(current_));
      // Moving does not clear the emulation flag, so a fresh record is assigned to keep it from
      // leaking into the next one.
      current_ = ZldRecord{};
      return;
    }
    default: return;
  }
}

void ZldReader::ReadFiles(const std::string& root) {
  for (const std::string& path : FindFilesRecursive(root, "*.ZLD")) {
    std::string text;
    if (!platform::ReadWholeFile(path, text, nullptr, kMaxZldFile)) continue;
    trace_(1, "ZLD File : %s\n", path.c_str());
    ReadText(path, text);
  }
}

}  // namespace launcher
