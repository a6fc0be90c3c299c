#include "editor/core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/strformat.h"

namespace editor {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Converts what can be converted and puts U+FFFD for each byte that cannot.
bool DecodeLossy(std::string_view bytes, int code_page, std::string& out, int64_t& first_bad) {
  iconv_t cd = iconv_open("UTF-8", platform::IconvName(code_page).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  out.reserve(bytes.size() + bytes.size() / 2);
  char buffer[16384];
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  while (in_left > 0) {
    char* o = buffer;
    size_t o_left = sizeof buffer;
    const size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // An invalid or cut-off sequence: one byte is replaced and skipped.
    if (first_bad < 0) first_bad = in - bytes.data();
    out += kReplacement;
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return true;
}

// Read-only as the file's attribute says: no write bit left, or this user
// may not write it (the owner of every file included).
bool IsReadOnlyOnDisk(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

LineEnding DetectLineEnding(std::string_view text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return LineEnding::kCrLf;
  if (text[at] == '\n') return LineEnding::kLf;
  return at + 1 < text.size() && text[at + 1] == '\n' ? LineEnding::kCrLf : LineEnding::kCr;
}

DecodedText DecodeText(std::string_view bytes, int code_page) {
  DecodedText d;
  if (platform::ToUtf8(bytes, code_page, d.utf8)) {
    // Some code pages map two byte sequences to one character; such a text
    // would come back with other bytes.
    std::string back;
    d.exact = platform::FromUtf8(d.utf8, code_page, back) && back == bytes;
    return d;
  }
  d.exact = false;
  if (!DecodeLossy(bytes, code_page, d.utf8, d.first_bad_offset)) {
    // No converter at all: show the bytes one by one.
    d.utf8.clear();
    for (unsigned char c : bytes) d.utf8 += c < 0x80 ? std::string(1, static_cast<char>(c)) : kReplacement;
    d.first_bad_offset = 0;
  }
  return d;
}

bool LoadTextFile(const std::string& path, int code_page, LoadedFile& out, std::string* error) {
  if (platform::IsDirectory(path)) {
    if (error) *error = platform::StrPrintf("%s is a folder, not a file", path.c_str());
    return false;
  }
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, error)) return false;
  DecodedText d = DecodeText(bytes, code_page);
  out.utf8 = std::move(d.utf8);
  out.exact = d.exact;
  out.first_bad_offset = d.first_bad_offset;
  out.ending = DetectLineEnding(bytes);
  out.read_only_on_disk = IsReadOnlyOnDisk(path);
  return true;
}

bool AtomicFileWrite(const std::string& path, std::string_view bytes, std::string* error) {
  return platform::AtomicWriteFile(path, bytes, error);
}

SaveResult SaveTextFile(const std::string& path, std::string_view utf8, int code_page,
                        std::string* error, const FileWriter& writer) {
  if (platform::IsDirectory(path)) {
    if (error) *error = platform::StrPrintf("%s is a folder, not a file", path.c_str());
    return SaveResult::kFailed;
  }
  // A rename would replace a file this user may not write; such a file
  // needs another name instead.
  if (IsReadOnlyOnDisk(path)) {
    if (error) *error = platform::StrPrintf("%s is read-only", path.c_str());
    return SaveResult::kReadOnly;
  }
  std::string bytes;
  if (!platform::FromUtf8(utf8, code_page, bytes, error)) return SaveResult::kNotRepresentable;
  return writer(path, bytes, error) ? SaveResult::kSaved : SaveResult::kFailed;
}

bool CreateEmptyFileIfMissing(const std::string& path, std::string* error) {
  if (platform::FileExists(path)) return true;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error) *error = platform::StrPrintf("cannot create %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace editor
