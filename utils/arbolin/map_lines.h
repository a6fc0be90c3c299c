// The kinds of a linker map's lines, by the reader's patterns, and their
// groups. The definition and reference patterns start with a lazy path
// prefix ("[^...]*?") in front of a file name; tried as they stand, they cost
// the square of a long line's length. A line is first checked for what
// those patterns can only match (no '"', '*', '<', '>', '?' or '|' after the
// symbol, a file name after the last path separator); a line that passes is
// handed to the pattern with its path cut to its last separator, which the
// lazy prefix takes whole either way, so kinds and groups are the patterns'
// own.
#pragma once

#include <string>
#include <string_view>

struct MYREG;

namespace arbolin {

// Line kinds, tried in this order; 0 for a line none of them matches.
enum LineKind {
  kOther = 0,
  kSectionTitle = 1,
  kTableHeading = 2,
  kMemberDefinition = 3,
  kObjectDefinition = 4,
  kMemberReference = 5,
  kObjectReference = 6,
  kLineKinds = 7,
};

// The pattern of a kind (1 to 6), and that of a definition whose symbol
// holds characters the definition patterns do not take ("DW.ref.x", "a$b",
// "f@@VER").
const char* LinePattern(int kind);
extern const char kOddDefinitionPattern[];

class MapLines {
 public:
  MapLines();
  ~MapLines();
  MapLines(const MapLines&) = delete;
  MapLines& operator=(const MapLines&) = delete;

  // The kind of `line`, which is then the current line for Group: it must
  // stay alive until the next line is taken.
  int Kind(std::string_view line);
  bool OddDefinition(std::string_view line);
  // A group of the current line's pattern for its kind.
  std::string Group(int group) const;

 private:
  // Where a line's path starts and where its last separator stands.
  struct Shape {
    size_t path = std::string_view::npos;  // after the first run of blanks
    size_t cut = 0;                         // bytes of the path left out
    size_t name = 0;                        // where the file name may start
    bool possible = false;                  // no character the paths refuse
  };
  static Shape ShapeOf(std::string_view line, size_t path);
  // The pattern on the current line, once its file name has the tail of a
  // member (or of a plain object) that the pattern needs.
  bool Matches(MYREG* pattern, bool member) const;

  MYREG* patterns_[kLineKinds] = {};
  MYREG* odd_ = nullptr;
  MYREG* member_tail_ = nullptr;
  MYREG* object_tail_ = nullptr;

  // The current line, the probe its pattern matched and where the cut was.
  std::string_view line_;
  std::string probe_;
  int kind_ = kOther;
  Shape shape_;
};

}  // namespace arbolin
