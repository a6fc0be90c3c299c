// The text of a file that holds a line too long for the editing control
// (which lays out and measures a whole line at a time): the file's own bytes
// in its code page, in one buffer with a gap where the last edit was, a line
// index, and blocks of about 16 KB that each know how they move the column
// (tabs expanded, characters of two bytes of a double-byte code page two
// cells wide), so that the column of a byte, and the byte at a column, are
// found without scanning a whole line. Edits are kept for undo and redo,
// typing merged into one step; saving writes the bytes as they are, line
// endings included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/text_file.h"

namespace editor {

// A file with a line longer than this is shown by the long-line view.
constexpr uint64_t kLongLineBytes = uint64_t{4} << 20;

// The length in bytes of the longest line of the file at `path` (line
// feeds and carriage returns end lines); reading stops once a line is
// longer than `enough`. 0 when the file cannot be read.
uint64_t LongestLineBytes(const std::string& path, uint64_t enough);

// How the characters of a code page are cut and how wide they are shown.
class CodePageChars {
 public:
  explicit CodePageChars(int code_page);
  int code_page() const { return code_page_; }
  // The byte length of the character at p[0] (n > 0 bytes left): a lead
  // byte takes its trail unless that is a line ending; UTF-8 takes a whole
  // sequence; every other byte stands alone.
  size_t Length(const unsigned char* p, size_t n) const;
  // Its width in cells (a tab and line endings aside).
  int Cells(const unsigned char* p, size_t length) const;

 private:
  int code_page_;
  bool dbcs_;
  bool utf8_;
};

class LongLineText {
 public:
  explicit LongLineText(int code_page, int tab_width = 8);

  // Reads the file; `out` tells whether its text is exact in the code page,
  // its line ending and whether it is read-only on disk (its `utf8` stays
  // empty). False with `error` as the editor's reading says it.
  bool Load(const std::string& path, LoadedFile& out, std::string* error);
  // Takes `bytes` as the whole text, without undo.
  void SetText(std::string_view bytes);
  void SetTabWidth(int tab_width);
  int TabWidth() const { return tab_; }
  const CodePageChars& Chars() const { return chars_; }

  int64_t Size() const { return static_cast<int64_t>(buf_.size() - GapLength()); }
  unsigned char At(int64_t pos) const;
  std::string Bytes(int64_t from, int64_t to) const;
  // The whole text in one piece (the gap moves to its end).
  std::string_view Whole();

  int64_t LineCount() const { return static_cast<int64_t>(lines_.size()); }
  int64_t LineStart(int64_t line) const { return lines_[static_cast<size_t>(line)]; }
  // Where the line's text ends, before its line ending.
  int64_t LineEnd(int64_t line) const;
  int64_t LineOf(int64_t pos) const;

  // The character boundary after / before `pos` in its own line's terms; a
  // CR LF counts as one step.
  int64_t NextChar(int64_t pos) const;
  int64_t PrevChar(int64_t pos) const;
  // The cell column of `pos` (a character boundary) in its line.
  int64_t ColumnOf(int64_t pos) const;
  // The boundary of line `line` at `column`: the character that covers the
  // column (`nearest`: the closer of its two edges); the line's end past it.
  int64_t PositionAtColumn(int64_t line, int64_t column, bool nearest = false) const;
  // The widest line in cells, as last measured (at the load; edits only
  // widen it).
  int64_t WidestLine() const { return widest_; }

  // Replaces [from, to) with `bytes` (whole characters), for undo; typed
  // characters that follow each other are one step.
  void Replace(int64_t from, int64_t to, std::string_view bytes, bool typing = false);
  // Ends the step that typing adds to: the next edit is a step of its own.
  void CloseStep() { merge_ = false; }
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // Undoes or redoes a step; `caret` gets where its change ends.
  bool Undo(int64_t* caret);
  bool Redo(int64_t* caret);
  bool Modified() const { return saved_ != static_cast<int64_t>(done_); }
  void SetSavePoint() {
    saved_ = static_cast<int64_t>(done_);
    merge_ = false;
  }

 private:
  struct Block {
    uint32_t bytes = 0;
    // How a block moves the column: + a (no tab, no line ending); to the
    // tab stop after col + a, then + b (a tab); to b (a line ending inside).
    enum Kind : uint8_t { kAdd, kTab, kReset } kind = kAdd;
    int64_t a = 0, b = 0;
  };
  // Bytes not set to anything when made: the text is read or copied in
  // straight away, and a file of hundreds of megabytes is not written
  // over twice.
  class Buffer {
   public:
    Buffer() = default;
    explicit Buffer(size_t n) : p_(std::make_unique_for_overwrite<char[]>(n)), n_(n) {}
    char* data() const { return p_.get(); }
    size_t size() const { return n_; }
    char operator[](size_t i) const { return p_[i]; }

   private:
    std::unique_ptr<char[]> p_;
    size_t n_ = 0;
  };
  struct Step {
    int64_t from;
    std::string removed, inserted;
  };

  // The text: the first `size` bytes of `buf`, the rest its gap.
  void Take(Buffer buf, size_t size);
  size_t GapLength() const { return gap_end_ - gap_start_; }
  void MoveGap(size_t pos);
  void EnsureGap(size_t bytes);
  // The column after the bytes [from, to) (no line ending inside) from `col`.
  // The bytes [from, to) in one piece: in place, or copied into `copy`
  // when the gap is inside.
  const unsigned char* Span(int64_t from, int64_t to, std::string& copy) const;
  int64_t Advance(int64_t from, int64_t to, int64_t col) const;
  int64_t Apply(const Block& b, int64_t col) const;
  size_t BlockOf(int64_t pos) const;
  // Cuts [from, to) (from a character boundary) into blocks.
  void Reblock(int64_t from, int64_t to, std::vector<Block>& out) const;
  void RebuildBlocks();
  void IndexLines(int64_t from, int64_t to, std::vector<int64_t>& out) const;
  void IndexAll();
  bool IsLineStart(int64_t pos) const;
  void ApplyEdit(int64_t from, int64_t to, std::string_view bytes);
  int64_t LineWidth(int64_t line) const { return ColumnOf(LineEnd(line)); }

  CodePageChars chars_;
  int tab_;
  Buffer buf_;
  size_t gap_start_ = 0, gap_end_ = 0;
  std::vector<int64_t> lines_{0};
  std::vector<Block> blocks_;
  std::vector<int64_t> block_starts_;
  int64_t widest_ = 0;
  std::vector<Step> steps_;
  size_t done_ = 0;
  int64_t saved_ = 0;
  bool merge_ = false;
};

// `utf8` with its line endings (CR LF, LF, CR) turned into `ending`.
std::string WithLineEndings(std::string_view utf8, LineEnding ending);

}  // namespace editor
