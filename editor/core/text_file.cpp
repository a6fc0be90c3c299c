#include "editor/core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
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

// Converts a text piece by piece, keeping what it has found so far: the
// pieces must end on whole characters (after a line feed, say, which no
// code page here uses as a trail byte).
class PieceDecoder {
 public:
  explicit PieceDecoder(int code_page)
      : code_page_(code_page), to_(IconvName(code_page), "UTF-8"), back_("UTF-8", IconvName(code_page)) {}

  // Appends the UTF-8 of `bytes`, which start `at` bytes into the text.
  void Decode(std::string_view bytes, uint64_t at, std::string& out) {
    if (!to_.Ok() || !back_.Ok()) {
      // No converter at all: show the bytes one by one.
      if (!bytes.empty()) Bad(static_cast<int64_t>(at));
      for (unsigned char c : bytes) {
        if (c < 0x80) out += static_cast<char>(c);
        else out += kReplacement;
      }
      return;
    }
    ForEachRun(bytes, code_page_, [&](std::string_view run, bool ascii, size_t offset) {
      if (ascii) {
        out.append(run);
        return;
      }
      if (to_.Convert(run, piece_)) {
        out += piece_;
        // Some code pages map two byte sequences to one character; such a
        // text would come back with other bytes.
        if (exact_ && !(back_.Convert(piece_, again_) && again_ == run)) exact_ = false;
        return;
      }
      int64_t bad = -1;
      DecodeLossy(run, code_page_, piece_, bad);
      out += piece_;
      exact_ = false;
      if (bad >= 0) Bad(static_cast<int64_t>(at + offset) + bad);
    });
  }

  bool exact() const { return exact_; }
  int64_t first_bad_offset() const { return first_bad_; }

 private:
  void Bad(int64_t offset) {
    exact_ = false;
    if (first_bad_ < 0) first_bad_ = offset;
  }

  int code_page_;
  Iconv to_, back_;
  std::string piece_, again_;
  bool exact_ = true;
  int64_t first_bad_ = -1;
};

void SetReadError(std::string* error, const char* what, const std::string& path, int err) {
  if (error) *error = platform::StrPrintf("%s %s: %s", what, path.c_str(), std::strerror(err));
}

}  // namespace

// Read-only as the file's attribute says: no write bit left, or this user
// may not write it (the owner of every file included).
bool IsReadOnlyOnDisk(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

LineEnding DetectLineEnding(std::string_view text) {
  // A line feed first, then a carriage return before it: memchr runs
  // through a long line far faster than a search for either byte.
  const void* lf = std::memchr(text.data(), '\n', text.size());
  const size_t lf_at = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
  const void* cr = std::memchr(text.data(), '\r', lf_at);
  const size_t at = cr ? static_cast<size_t>(static_cast<const char*>(cr) - text.data()) : lf ? lf_at : std::string_view::npos;
  if (at == std::string_view::npos) return LineEnding::kLf;
  if (text[at] == '\n') return LineEnding::kLf;
  return at + 1 < text.size() && text[at + 1] == '\n' ? LineEnding::kCrLf : LineEnding::kCr;
}

DecodedText DecodeText(std::string_view bytes, int code_page) {
  DecodedText d;
  PieceDecoder decoder(code_page);
  d.utf8.reserve(bytes.size() + bytes.size() / 8);
  decoder.Decode(bytes, 0, d.utf8);
  d.exact = decoder.exact();
  d.first_bad_offset = decoder.first_bad_offset();
  return d;
}

bool IsExactText(std::string_view bytes, int code_page, int64_t* first_bad) {
  // Only the runs above ASCII are converted, and nothing is kept.
  PieceDecoder decoder(code_page);
  std::string piece;
  bool ascii_only = true;
  ForEachRun(bytes, code_page, [&](std::string_view run, bool ascii, size_t at) {
    if (ascii) return;
    ascii_only = false;
    piece.clear();
    decoder.Decode(run, at, piece);
  });
  if (first_bad) *first_bad = ascii_only ? -1 : decoder.first_bad_offset();
  return ascii_only || decoder.exact();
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

bool StreamTextFile(const std::string& path, int code_page, TextSink& sink, LoadedFile& out,
                    std::string* error, size_t piece_bytes) {
  out = LoadedFile{};
  if (platform::IsDirectory(path)) {
    if (error) *error = platform::StrPrintf("%s is a folder, not a file", path.c_str());
    return false;
  }
  // A FIFO or device is refused before anything waits on it.
  const int fd = platform::OpenRegularFile(path, error);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    SetReadError(error, "cannot read", path, errno);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxTextFileBytes) {
    if (error) *error = platform::StrPrintf("%s is larger than %llu bytes", path.c_str(),
                                            static_cast<unsigned long long>(kMaxTextFileBytes));
    return false;
  }
  if (!sink.Begin(static_cast<uint64_t>(st.st_size), error)) return false;

  PieceDecoder decoder(code_page);
  piece_bytes = std::max<size_t>(piece_bytes, 1);
  // `bytes` holds what has been read and not yet converted: the part of a
  // line the last piece left over, then the next piece.
  std::string bytes, utf8;
  bytes.reserve(piece_bytes + piece_bytes / 4);
  uint64_t done = 0;  // file bytes converted so far
  bool ending_known = false, at_end = false;
  while (!at_end) {
    const size_t kept = bytes.size();
    bytes.resize(kept + piece_bytes);
    const ssize_t n = ::read(fd, bytes.data() + kept, piece_bytes);
    if (n < 0) {
      bytes.resize(kept);
      if (errno == EINTR) continue;
      SetReadError(error, "cannot read", path, errno);
      return false;
    }
    bytes.resize(kept + static_cast<size_t>(n));
    at_end = n == 0;
    if (done + bytes.size() > kMaxTextFileBytes) {
      if (error) *error = platform::StrPrintf("%s grew past its size limit", path.c_str());
      return false;
    }
    // Pieces end after a line feed; a line longer than a piece waits for
    // the rest of itself.
    size_t cut = bytes.size();
    if (!at_end) {
      const size_t lf = bytes.rfind('\n');
      if (lf == std::string::npos) continue;
      cut = lf + 1;
    }
    const std::string_view piece(bytes.data(), cut);
    if (!ending_known && piece.find_first_of("\r\n") != std::string_view::npos) {
      out.ending = DetectLineEnding(piece);
      ending_known = true;
    }
    utf8.clear();
    decoder.Decode(piece, done, utf8);
    if (!utf8.empty() && !sink.Put(utf8, error)) return false;
    done += cut;
    bytes.erase(0, cut);
  }
  out.exact = decoder.exact();
  out.first_bad_offset = decoder.first_bad_offset();
  out.read_only_on_disk = IsReadOnlyOnDisk(path);
  return true;
}

bool LoadTextFile(const std::string& path, int code_page, LoadedFile& out, std::string* error) {
  struct Collect : TextSink {
    std::string text;
    bool Begin(uint64_t file_bytes, std::string*) override {
      text.reserve(static_cast<size_t>(file_bytes + file_bytes / 8));
      return true;
    }
    bool Put(std::string_view utf8, std::string*) override {
      text.append(utf8);
      return true;
    }
  } collect;
  if (!StreamTextFile(path, code_page, collect, out, error)) return false;
  out.utf8 = std::move(collect.text);
  return true;
}

bool AtomicFileWrite(const std::string& path, std::string_view bytes, std::string* error) {
  return platform::AtomicWriteFile(path, bytes, error);
}

namespace {

// kSaved when a file may be written at `path`.
SaveResult CheckSaveTarget(const std::string& path, std::string* error) {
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
  return SaveResult::kSaved;
}

SaveResult WriteChecked(const std::string& path, std::string_view bytes, std::string* error,
                        const FileWriter& writer, uint64_t max_bytes) {
  if (bytes.size() > max_bytes) {
    if (error)
      *error = platform::StrPrintf("%s would be larger than %llu bytes, more than the editor opens",
                                   path.c_str(), static_cast<unsigned long long>(max_bytes));
    return SaveResult::kTooLarge;
  }
  return writer(path, bytes, error) ? SaveResult::kSaved : SaveResult::kFailed;
}

}  // namespace

SaveResult SaveTextFile(const std::string& path, std::string_view utf8, int code_page,
                        std::string* error, const FileWriter& writer, uint64_t max_bytes) {
  const SaveResult target = CheckSaveTarget(path, error);
  if (target != SaveResult::kSaved) return target;
  std::string bytes;
  if (!EncodeText(utf8, code_page, bytes, error)) return SaveResult::kNotRepresentable;
  return WriteChecked(path, bytes, error, writer, max_bytes);
}

SaveResult SaveFileBytes(const std::string& path, std::string_view bytes, std::string* error,
                         const FileWriter& writer, uint64_t max_bytes) {
  const SaveResult target = CheckSaveTarget(path, error);
  if (target != SaveResult::kSaved) return target;
  return WriteChecked(path, bytes, error, writer, max_bytes);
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
