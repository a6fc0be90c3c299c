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

using platform::IconvName;

// One conversion direction, opened once and reused for every run.
class Iconv {
 public:
  Iconv(const std::string& from, const std::string& to) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (Ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // The whole of `in`, or false when a byte is invalid or cut off.
  bool Convert(std::string_view in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char buffer[4096];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (true) {
      char* dst = buffer;
      size_t room = sizeof buffer;
      const size_t r = iconv(cd_, left ? &src : nullptr, &left, &dst, &room);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r != static_cast<size_t>(-1)) {
        if (left == 0) return true;
        continue;
      }
      if (errno != E2BIG) return false;
    }
  }

 private:
  iconv_t cd_;
};

// Cuts text into runs of ASCII bytes, which every code page here keeps as
// they are, and runs of whole characters that need converting. In a
// double-byte code page a trail byte may be ASCII (0x5C is one), so a lead
// byte takes the byte after it into its run.
template <typename Visit>
void ForEachRun(std::string_view text, int code_page, Visit visit) {
  const bool dbcs = platform::IsDbcsLeadByte(code_page, 0x81);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    // Eight bytes at a time through the long ASCII stretches of a source.
    while (j + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + j, 8);
      if (word & 0x8080808080808080ull) break;
      j += 8;
    }
    while (j < n && p[j] < 0x80) ++j;
    if (j > i) visit(text.substr(i, j - i), true, i);
    i = j;
    while (j < n && p[j] >= 0x80) j += dbcs && j + 1 < n && platform::IsDbcsLeadByte(code_page, p[j]) ? 2 : 1;
    if (j > i) visit(text.substr(i, j - i), false, i);
    i = j;
  }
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
  Iconv to(IconvName(code_page), "UTF-8"), back("UTF-8", IconvName(code_page));
  if (!to.Ok() || !back.Ok()) {
    // No converter at all: show the bytes one by one.
    d.exact = false;
    d.first_bad_offset = bytes.empty() ? -1 : 0;
    for (unsigned char c : bytes) d.utf8 += c < 0x80 ? std::string(1, static_cast<char>(c)) : kReplacement;
    return d;
  }
  d.utf8.reserve(bytes.size() + bytes.size() / 8);
  std::string piece, again;
  ForEachRun(bytes, code_page, [&](std::string_view run, bool ascii, size_t at) {
    if (ascii) {
      d.utf8.append(run);
      return;
    }
    if (to.Convert(run, piece)) {
      d.utf8 += piece;
      // Some code pages map two byte sequences to one character; such a
      // text would come back with other bytes.
      if (d.exact && !(back.Convert(piece, again) && again == run)) d.exact = false;
      return;
    }
    d.exact = false;
    int64_t bad = -1;
    DecodeLossy(run, code_page, piece, bad);
    d.utf8 += piece;
    if (d.first_bad_offset < 0 && bad >= 0) d.first_bad_offset = static_cast<int64_t>(at) + bad;
  });
  return d;
}

bool EncodeText(std::string_view utf8, int code_page, std::string& out, std::string* error) {
  Iconv from("UTF-8", IconvName(code_page));
  if (!from.Ok()) return platform::FromUtf8(utf8, code_page, out, error);
  out.clear();
  out.reserve(utf8.size());
  std::string piece;
  bool ok = true;
  // UTF-8 is read run by run as a single-byte text: a character's bytes are
  // all at 0x80 or above.
  ForEachRun(utf8, 65001, [&](std::string_view run, bool ascii, size_t at) {
    if (!ok) return;
    if (ascii) {
      out.append(run);
      return;
    }
    if (!from.Convert(run, piece)) {
      ok = false;
      if (error) *error = platform::StrPrintf("no code in code page %d for the text at byte %zu", code_page, at);
      return;
    }
    out += piece;
  });
  return ok;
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
  if (!EncodeText(utf8, code_page, bytes, error)) return SaveResult::kNotRepresentable;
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
