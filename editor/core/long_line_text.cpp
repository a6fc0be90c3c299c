/*
 * Holds a text as the bytes of its own code page in a gap buffer, with an index of line starts and
 * a list of blocks that sum up how a stretch of bytes moves the column. The blocks let a column be
 * found in a very long line without reading all of it. Load and SetText pass through Take, which
 * resets the history and builds both indexes; Replace, Undo and Redo go through ApplyEdit, which
 * changes the text and patches the indexes together. Positions are byte offsets that do not count
 * the gap.
 */
#include "editor/core/long_line_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/strformat.h"

namespace editor {
namespace {

constexpr int64_t kBlockBytes = 16384;
constexpr size_t kMinGap = size_t{1} << 16;

bool IsBreak(unsigned char c) { return c == '\n' || c == '\r'; }

// East Asian wide characters, two cells in a fixed-pitch font.
bool IsWide(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Closes the descriptor on every way out of a function; a negative one is left alone.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// Reading stops once a line longer than `enough` is seen, so a larger result only says "more than
// enough" and need not be the longest. Line-ending bytes are not counted. A folder or a file that
// cannot be opened gives 0, and a read error ends the count with what was seen so far.
uint64_t LongestLineBytes(const std::string& path, uint64_t enough) {
  if (platform::IsDirectory(path)) return 0;
  const Fd fd(platform::OpenRegularFile(path, nullptr));
  if (fd.get() < 0) return 0;
  std::vector<char> piece(size_t{1} << 20);
  uint64_t longest = 0, run = 0;
  while (longest <= enough) {
    const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const char* p = piece.data();
    const char* end = p + n;
    while (p < end) {
      // Line feeds first (the common ending), carriage returns only inside
      // a stretch long enough to count.
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* stop = lf ? lf : end;
      for (const char* q = p; q < stop;) {
        const char* cr = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(stop - q)));
        if (!cr) {
          run += static_cast<uint64_t>(stop - q);
          break;
        }
        run += static_cast<uint64_t>(cr - q);
        longest = std::max(longest, run);
        run = 0;
        q = cr + 1;
      }
      if (!lf) break;
      longest = std::max(longest, run);
      run = 0;
      p = lf + 1;
    }
    // The line still open at the end of the piece counts already, but `run` is kept: 600,000 bytes
    // here and 500,000 in the next piece make one line of 1,100,000.
    longest = std::max(longest, run);
  }
  return longest;
}

// A code page is taken as double-byte when 0x81 is a lead byte in it; 65001 is UTF-8.
CodePageChars::CodePageChars(int code_page)
    : code_page_(code_page), dbcs_(platform::IsDbcsLeadByte(code_page, 0x81)), utf8_(code_page == 65001) {}

// Needs at least one byte and never returns 0, so loops that step by it always move on. A
// character cut short by `n`, or one without proper continuation bytes, counts as a single byte.
size_t CodePageChars::Length(const unsigned char* p, size_t n) const {
  const unsigned char b = p[0];
  if (b < 0x80 || n < 2) return 1;
  // A lead byte right before a line break stands alone; otherwise the break would vanish into a
  // character and disagree with the line index.
  if (dbcs_) return platform::IsDbcsLeadByte(code_page_, b) && !IsBreak(p[1]) ? 2 : 1;
  if (!utf8_) return 1;
  const size_t want = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 1;
  if (want == 1 || n < want) return 1;
  for (size_t i = 1; i < want; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return want;
}

int CodePageChars::Cells(const unsigned char* p, size_t length) const {
  if (length == 1) return 1;
  if (dbcs_) return 2;
  // Strips the length bits from the first byte, then adds six bits per further byte: E3 81 82
  // becomes 0x3042, which is wide and takes two cells.
  uint32_t c = length == 2 ? p[0] & 0x1F : length == 3 ? p[0] & 0x0F : p[0] & 0x07;
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (p[i] & 0x3F);
  return IsWide(c) ? 2 : 1;
}

// The tab width is a divisor in the column arithmetic, so it is kept at 1 or more.
LongLineText::LongLineText(int code_page, int tab_width) : chars_(code_page), tab_(std::max(tab_width, 1)) {
  RebuildBlocks();
}

// The text is read into a local buffer and taken over only at the end, so a failed load leaves the
// present text as it was.
bool LongLineText::Load(const std::string& path, LoadedFile& out, std::string* error) {
  out = LoadedFile{};
  if (platform::IsDirectory(path)) {
    if (error) *error = platform::StrPrintf("%s is a folder, not a file", path.c_str());
    return false;
  }
  const Fd fd(platform::OpenRegularFile(path, error));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    if (error) *error = platform::StrPrintf("cannot read %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxTextFileBytes) {
    if (error)
      *error = platform::StrPrintf("%s is larger than %llu bytes", path.c_str(),
                                   static_cast<unsigned long long>(kMaxTextFileBytes));
    return false;
  }
  // The bytes go in front of the gap; a file that grows while it is read
  // is read on up to the editor's limit.
  Buffer buf(static_cast<size_t>(st.st_size) + kMinGap);
  size_t have = 0;
  while (true) {
    // The buffer starts 64 KB larger than the file, so a file that keeps its size never needs this
    // copy. It also keeps read from being asked for 0 bytes, whose result would look like the end
    // of the file.
    if (buf.size() - have < kMinGap / 2) {
      Buffer more(buf.size() + buf.size() / 4 + kMinGap);
      std::memcpy(more.data(), buf.data(), have);
      buf = std::move(more);
    }
    const ssize_t n = ::read(fd.get(), buf.data() + have, buf.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = platform::StrPrintf("cannot read %s: %s", path.c_str(), std::strerror(errno));
      return false;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
    if (have > kMaxTextFileBytes) {
      if (error) *error = platform::StrPrintf("%s grew past its size limit", path.c_str());
      return false;
    }
  }
  // `text` looks into `buf`, so everything that uses it has to come before Take moves the buffer
  // away.
  const std::string_view text(buf.data(), have);
  out.exact = IsExactText(text, chars_.code_page(), &out.first_bad_offset);
  out.ending = DetectLineEnding(text);
  out.read_only_on_disk = IsReadOnlyOnDisk(path);
  Take(std::move(buf), have);
  return true;
}

// The bytes are copied before the old buffer goes, so they may be a view of this very text.
void LongLineText::SetText(std::string_view bytes) {
  Buffer buf(bytes.size() + kMinGap);
  std::memcpy(buf.data(), bytes.data(), bytes.size());
  Take(std::move(buf), bytes.size());
}

// Starts a fresh history whose saved state is the text just taken. The lines are indexed before
// the blocks, because RebuildBlocks measures each line.
void LongLineText::Take(Buffer buf, size_t size) {
  buf_ = std::move(buf);
  gap_start_ = size;
  gap_end_ = buf_.size();
  steps_.clear();
  done_ = 0;
  saved_ = 0;
  merge_ = false;
  IndexAll();
  RebuildBlocks();
}

void LongLineText::SetTabWidth(int tab_width) {
  tab_ = std::max(tab_width, 1);
  // Blocks that hold a tab were summed up with the old width, so they must be measured again.
  RebuildBlocks();
}

unsigned char LongLineText::At(int64_t pos) const {
  const size_t p = static_cast<size_t>(pos);
  return static_cast<unsigned char>(p < gap_start_ ? buf_[p] : buf_[p + GapLength()]);
}

// Joins the part before the gap with the part after it; either may be empty.
std::string LongLineText::Bytes(int64_t from, int64_t to) const {
  std::string out;
  if (to <= from) return out;
  out.reserve(static_cast<size_t>(to - from));
  const size_t f = static_cast<size_t>(from), t = static_cast<size_t>(to);
  if (f < gap_start_) out.append(buf_.data() + f, std::min(t, gap_start_) - f);
  if (t > gap_start_) {
    const size_t s = std::max(f, gap_start_);
    out.append(buf_.data() + s + GapLength(), t - s);
  }
  return out;
}

// With the gap at the end the text is one piece. The view holds until the next edit.
std::string_view LongLineText::Whole() {
  MoveGap(static_cast<size_t>(Size()));
  return {buf_.data(), gap_start_};
}

// Moves only the bytes between the old and the new place. With the gap at 10 to 15 and `pos` 4,
// bytes 4 to 9 go to 9 to 14 and the gap becomes 4 to 9; source and target can overlap, hence
// memmove.
void LongLineText::MoveGap(size_t pos) {
  if (pos == gap_start_) return;
  const size_t gap = GapLength();
  if (pos < gap_start_) {
    std::memmove(buf_.data() + pos + gap, buf_.data() + pos, gap_start_ - pos);
  } else {
    std::memmove(buf_.data() + gap_start_, buf_.data() + gap_end_, pos - gap_start_);
  }
  gap_start_ = pos;
  gap_end_ = pos + gap;
}

void LongLineText::EnsureGap(size_t bytes) {
  if (GapLength() >= bytes) return;
  const size_t size = static_cast<size_t>(Size());
  // Growing by more than was asked, and by a share of the text, keeps a run of small inserts from
  // copying everything each time.
  const size_t gap = std::max({bytes * 2, kMinGap, size / 16});
  Buffer grown(size + gap);
  std::memcpy(grown.data(), buf_.data(), gap_start_);
  // The bytes behind the gap go to the end of the new buffer, so only the gap widens and text
  // positions stay the same.
  const size_t after = buf_.size() - gap_end_;
  std::memcpy(grown.data() + grown.size() - after, buf_.data() + gap_end_, after);
  gap_end_ = grown.size() - after;
  buf_ = std::move(grown);
}

// A position after "\r" is a start only if no "\n" follows: in "a\r\nb" that is 3, not 2. A break
// at the very end opens an empty last line. Position 0 gives false; IndexAll enters it by itself.
bool LongLineText::IsLineStart(int64_t pos) const {
  if (pos <= 0 || pos > Size()) return false;
  const unsigned char before = At(pos - 1);
  if (before == '\n') return true;
  return before == '\r' && (pos == Size() || At(pos) != '\n');
}

// `to` is included, because a break that ends the range starts a line just there.
void LongLineText::IndexLines(int64_t from, int64_t to, std::vector<int64_t>& out) const {
  for (int64_t p = std::max<int64_t>(from, 1); p <= to; ++p)
    if (IsLineStart(p)) out.push_back(p);
}

void LongLineText::IndexAll() {
  // The gap is at the end: the text is one piece.
  MoveGap(static_cast<size_t>(Size()));
  lines_.assign(1, 0);
  const char* base = buf_.data();
  const size_t n = gap_start_;
  for (size_t i = 0; i < n;) {
    const void* lf = std::memchr(base + i, '\n', n - i);
    const size_t stop = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : n;
    for (size_t j = i; j < stop;) {
      const void* cr = std::memchr(base + j, '\r', stop - j);
      if (!cr) break;
      j = static_cast<size_t>(static_cast<const char*>(cr) - base) + 1;
      // A "\r" right before the "\n" adds nothing, since the "\n" adds the start for the pair.
      // This must agree with IsLineStart, which indexes later edits.
      if (j < stop || !lf) lines_.push_back(static_cast<int64_t>(j));
    }
    if (!lf) break;
    lines_.push_back(static_cast<int64_t>(stop + 1));
    i = stop + 1;
  }
}

// Takes off one line ending at most: "\n", "\r" or both bytes of "\r\n".
int64_t LongLineText::LineEnd(int64_t line) const {
  int64_t end = line + 1 < LineCount() ? LineStart(line + 1) : Size();
  const int64_t start = LineStart(line);
  if (end > start && At(end - 1) == '\n') --end;
  if (end > start && At(end - 1) == '\r') --end;
  return end;
}

int64_t LongLineText::LineOf(int64_t pos) const {
  const auto it = std::upper_bound(lines_.begin(), lines_.end(), pos);
  return static_cast<int64_t>(it - lines_.begin()) - 1;
}

// The end of the text belongs to the last block. Without blocks the result is 0 too, so callers
// have to rule out an empty list before using it.
size_t LongLineText::BlockOf(int64_t pos) const {
  const auto it = std::upper_bound(block_starts_.begin(), block_starts_.end(), pos);
  return it == block_starts_.begin() ? 0 : static_cast<size_t>(it - block_starts_.begin()) - 1;
}

// Gives a pointer straight into the buffer unless the range crosses the gap; then the bytes are
// joined in `copy`, which must outlive the pointer.
const unsigned char* LongLineText::Span(int64_t from, int64_t to, std::string& copy) const {
  const size_t f = static_cast<size_t>(from), t = static_cast<size_t>(to);
  if (t <= gap_start_) return reinterpret_cast<const unsigned char*>(buf_.data() + f);
  if (f >= gap_start_) return reinterpret_cast<const unsigned char*>(buf_.data() + f + GapLength());
  copy = Bytes(from, to);
  return reinterpret_cast<const unsigned char*>(copy.data());
}

// The column after the range when it begins at `col`. The range must start at a character boundary
// and stay within one line, as breaks are not treated specially here.
int64_t LongLineText::Advance(int64_t from, int64_t to, int64_t col) const {
  std::string copy;
  const unsigned char* p = Span(from, to, copy);
  const size_t n = static_cast<size_t>(to - from);
  for (size_t i = 0; i < n;) {
    if (p[i] == '\t') {
      // A tab goes to the next stop, even from a stop: with width 4, column 5 goes to 8 and column
      // 8 to 12.
      col = (col / tab_ + 1) * tab_;
      ++i;
    } else if (p[i] < 0x80) {
      ++col;
      ++i;
    } else {
      const size_t len = chars_.Length(p + i, n - i);
      col += chars_.Cells(p + i, len);
      i += len;
    }
  }
  return col;
}

// Carries a column across a whole block. After the first tab the column is a multiple of the tab
// width whatever it was before, so the rest of the block adds a fixed amount. With width 4, a 3
// and b 2, column 10 gives (13 / 4 + 1) * 4 + 2 = 18. A block with a line break forgets the
// incoming column.
int64_t LongLineText::Apply(const Block& b, int64_t col) const {
  switch (b.kind) {
    case Block::kAdd: return col + b.a;
    case Block::kTab: return ((col + b.a) / tab_ + 1) * tab_ + b.b;
    default: return b.b;
  }
}

void LongLineText::Reblock(int64_t from, int64_t to, std::vector<Block>& out) const {
  // One pass: each block measured as it is cut, at a character boundary.
  std::string copy;
  const unsigned char* p = Span(from, to, copy);
  const size_t n = static_cast<size_t>(to - from);
  Block b;
  int64_t col = 0;  // while kAdd: a; after the first tab: from its stop
  size_t start = 0;
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c >= 0x80) {
      const size_t len = chars_.Length(p + i, n - i);
      col += chars_.Cells(p + i, len);
      i += len;
    } else {
      ++i;
      if (c == '\t') {
        // Only the cells before the first tab depend on the incoming column, so they are stored
        // apart and counting starts again from the tab's stop.
        if (b.kind == Block::kAdd) {
          b.kind = Block::kTab;
          b.a = col;
          col = 0;
        } else {
          col = (col / tab_ + 1) * tab_;
        }
      } else if (IsBreak(c)) {
        b.kind = Block::kReset;
        col = 0;
      } else {
        ++col;
      }
    }
    // The cut waits for the end of a character, so a block can be a few bytes over the limit; the
    // last one may be short.
    if (i - start >= static_cast<size_t>(kBlockBytes) || i >= n) {
      b.bytes = static_cast<uint32_t>(i - start);
      if (b.kind == Block::kAdd) b.a = col;
      else b.b = col;
      out.push_back(b);
      b = Block{};
      col = 0;
      start = i;
    }
  }
}

void LongLineText::RebuildBlocks() {
  // With the gap out of the way, Reblock reads the text in place rather than from a copy.
  MoveGap(static_cast<size_t>(Size()));
  blocks_.clear();
  Reblock(0, Size(), blocks_);
  block_starts_.clear();
  int64_t at = 0;
  for (const Block& b : blocks_) {
    block_starts_.push_back(at);
    at += b.bytes;
  }
  // Starting from 0 lets the width shrink when wide lines have gone.
  widest_ = 0;
  for (int64_t line = 0; line < LineCount(); ++line) widest_ = std::max(widest_, LineWidth(line));
}

// Measures the rest of the first block and the part of the last byte by byte, and crosses the
// blocks between them with Apply. For a position a million bytes into a line that is about 60
// steps and two short scans.
int64_t LongLineText::ColumnOf(int64_t pos) const {
  const int64_t start = LineStart(LineOf(pos));
  if (pos <= start) return 0;
  const size_t first = BlockOf(start), last = BlockOf(pos);
  if (first == last) return Advance(start, pos, 0);
  int64_t col = Advance(start, block_starts_[first] + blocks_[first].bytes, 0);
  for (size_t k = first + 1; k < last; ++k) col = Apply(blocks_[k], col);
  return Advance(block_starts_[last], pos, col);
}

// Finds the character that covers `column`; beyond the last one it gives the line's end, before
// the line ending. With `nearest`, a column in the second half of a character gives the position
// after it.
int64_t LongLineText::PositionAtColumn(int64_t line, int64_t column, bool nearest) const {
  const int64_t start = LineStart(line), end = LineEnd(line);
  if (column <= 0 || start >= end) return start;
  // Whole blocks that end before the line does and before the column.
  int64_t p = start, col = 0;
  size_t k = BlockOf(start);
  // Only blocks that end before the line does can be skipped, as a later one may hold the line
  // break and would reset the column.
  if (k < blocks_.size() && block_starts_[k] + blocks_[k].bytes < end) {
    col = Advance(start, block_starts_[k] + blocks_[k].bytes, 0);
    if (col <= column) {
      p = block_starts_[k] + blocks_[k].bytes;
      for (++k; k < blocks_.size() && block_starts_[k] + blocks_[k].bytes < end; ++k) {
        const int64_t next = Apply(blocks_[k], col);
        if (next > column) break;
        col = next;
        p = block_starts_[k] + blocks_[k].bytes;
      }
    } else {
      // The column lies within the first block, so the scan begins at the line's start again.
      col = 0;
    }
  }
  std::string copy;
  const int64_t from = p;
  const unsigned char* q = Span(from, end, copy);
  const size_t n = static_cast<size_t>(end - from);
  for (size_t i = 0; i < n;) {
    const size_t len = q[i] == '\t' ? 1 : chars_.Length(q + i, n - i);
    const int64_t next = q[i] == '\t' ? (col / tab_ + 1) * tab_ : col + chars_.Cells(q + i, len);
    if (next > column) {
      const int64_t at = from + static_cast<int64_t>(i);
      // For a wide character over columns 4 and 5, column 5 gives the position after it when
      // `nearest` is set and the one before it otherwise.
      return nearest && column - col >= next - column ? at + static_cast<int64_t>(len) : at;
    }
    col = next;
    i += len;
  }
  return end;
}

int64_t LongLineText::NextChar(int64_t pos) const {
  if (pos >= Size()) return Size();
  const unsigned char c0 = At(pos);
  if (c0 == '\r') return pos + 1 < Size() && At(pos + 1) == '\n' ? pos + 2 : pos + 1;
  // A character may lie across the gap, so its bytes are collected one at a time.
  unsigned char c[4];
  const size_t n = static_cast<size_t>(std::min<int64_t>(4, Size() - pos));
  for (size_t i = 0; i < n; ++i) c[i] = At(pos + static_cast<int64_t>(i));
  return pos + static_cast<int64_t>(chars_.Length(c, n));
}

int64_t LongLineText::PrevChar(int64_t pos) const {
  if (pos <= 0) return 0;
  const int64_t line = LineOf(pos);
  const int64_t start = LineStart(line);
  // At a line's start: back over the line ending before it.
  if (pos == start) return LineEnd(line - 1);
  // Characters are found forwards from a block's start (a boundary), or
  // from the line's start when that is later.
  const size_t k = BlockOf(pos - 1);
  // Going back byte by byte would not do: in a double-byte code page a second byte can look like a
  // lead byte. The block is looked up for `pos - 1`, so that a position on a block's start is
  // reached from the block before.
  int64_t p = std::max(start, block_starts_.empty() ? 0 : block_starts_[k]);
  int64_t prev = p;
  while (p < pos) {
    prev = p;
    p = NextChar(p);
  }
  return prev;
}

// Expects 0 <= from <= to <= Size(), and bytes from outside this buffer, since moving the gap
// shifts its contents before they are copied. The blocks are looked up first, while their offsets
// still match the text; the line index is filled afterwards, because it reads the new text.
void LongLineText::ApplyEdit(int64_t from, int64_t to, std::string_view bytes) {
  const int64_t delta = static_cast<int64_t>(bytes.size()) - (to - from);
  // The blocks the edit touches (and the next one, so that short blocks
  // merge), cut again afterwards.
  size_t k0 = 0, k1 = 0;
  int64_t region_start = 0, region_end = 0;
  if (!blocks_.empty()) {
    k0 = BlockOf(from);
    if (k0 > 0 && block_starts_[k0] == from) --k0;  // a block ending here may merge
    k1 = BlockOf(std::max(to, from));
    if (k1 + 1 < blocks_.size()) ++k1;
    region_start = block_starts_[k0];
    region_end = block_starts_[k1] + blocks_[k1].bytes;
  }
  // The text.
  MoveGap(static_cast<size_t>(from));
  // Widening the gap over the old bytes deletes them, and they then count as room for the new
  // ones.
  gap_end_ += static_cast<size_t>(to - from);
  EnsureGap(bytes.size());
  std::memcpy(buf_.data() + gap_start_, bytes.data(), bytes.size());
  gap_start_ += bytes.size();
  // The line index: starts up to `from` stay; those in [from, to] go; those
  // after move by delta; the new text is indexed.
  auto first = std::lower_bound(lines_.begin(), lines_.end(), std::max<int64_t>(from, 1));
  auto last = std::upper_bound(first, lines_.end(), to);
  std::vector<int64_t> added;
  IndexLines(from, from + static_cast<int64_t>(bytes.size()), added);
  const auto tail_at = lines_.erase(first, last);
  const size_t tail_index = static_cast<size_t>(tail_at - lines_.begin());
  for (size_t i = tail_index; i < lines_.size(); ++i) lines_[i] += delta;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(tail_index), added.begin(), added.end());
  // The blocks.
  std::vector<Block> fresh;
  // For an empty text the region is 0 to 0, and `delta` stretches it over all the new bytes.
  Reblock(region_start, region_end + delta, fresh);
  if (blocks_.empty()) {
    blocks_ = std::move(fresh);
  } else {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(k0), blocks_.begin() + static_cast<std::ptrdiff_t>(k1) + 1);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(k0), fresh.begin(), fresh.end());
  }
  block_starts_.resize(blocks_.size());
  // Blocks before k0 have not moved, so the offsets are summed again only from there.
  int64_t at = k0 > 0 ? block_starts_[k0 - 1] + blocks_[k0 - 1].bytes : 0;
  for (size_t k = k0; k < blocks_.size(); ++k) {
    block_starts_[k] = at;
    at += blocks_[k].bytes;
  }
  widest_ = std::max(widest_, LineWidth(LineOf(from)));
}

void LongLineText::Replace(int64_t from, int64_t to, std::string_view bytes, bool typing) {
  // `from` is clamped first because it bounds `to`; a reversed range becomes empty.
  from = std::clamp<int64_t>(from, 0, Size());
  to = std::clamp<int64_t>(to, from, Size());
  if (from == to && bytes.empty()) return;
  // Typing goes on the step it continues.
  if (merge_ && typing && to == from && done_ == steps_.size() && done_ > 0 &&
      static_cast<int64_t>(done_) != saved_) {
    // The saved state is excluded above because growing the step that ends there would leave no
    // point in the history to undo back to it.
    Step& s = steps_.back();
    // A step at 10 that inserted "ab" is continued only by typing at 12.
    if (s.from + static_cast<int64_t>(s.inserted.size()) == from) {
      s.inserted.append(bytes);
      ApplyEdit(from, to, bytes);
      return;
    }
  }
  // A new edit drops the undone steps, so they can no longer be redone.
  steps_.resize(done_);
  if (saved_ > static_cast<int64_t>(done_)) saved_ = -1;  // the saved state cannot come back
  // The old bytes are recorded now, as ApplyEdit is about to remove them.
  steps_.push_back({from, Bytes(from, to), std::string(bytes)});
  ++done_;
  merge_ = typing;
  ApplyEdit(from, to, bytes);
}

bool LongLineText::Undo(int64_t* caret) {
  if (!CanUndo()) return false;
  // `done_` counts the steps in force; the step stays in the list behind it for Redo.
  const Step& s = steps_[--done_];
  ApplyEdit(s.from, s.from + static_cast<int64_t>(s.inserted.size()), s.removed);
  if (caret) *caret = s.from + static_cast<int64_t>(s.removed.size());
  // The next typing has to open a step of its own.
  merge_ = false;
  return true;
}

bool LongLineText::Redo(int64_t* caret) {
  if (!CanRedo()) return false;
  const Step& s = steps_[done_++];
  ApplyEdit(s.from, s.from + static_cast<int64_t>(s.removed.size()), s.inserted);
  if (caret) *caret = s.from + static_cast<int64_t>(s.inserted.size());
  merge_ = false;
  return true;
}

// Turns each kind of line break into the one asked for: "a\r\nb\rc\n" with kCr becomes
// "a\rb\rc\r". Working by bytes is enough, since in UTF-8 neither break byte occurs inside a
// longer character.
std::string WithLineEndings(std::string_view utf8, LineEnding ending) {
  const char* eol = ending == LineEnding::kCrLf ? "\r\n" : ending == LineEnding::kCr ? "\r" : "\n";
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r' || c == '\n') {
      // Skips the "\n" of a pair, which would otherwise give a second break.
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace editor
