#include "utils/arbolin/map_lines.h"

#include <algorithm>

#include "ide/regex/myreg.h"
#include "platform/codepage.h"

namespace arbolin {
namespace {

const char* const kPatterns[kLineKinds] = {
    "^$",  // no line is of kind 0 by its pattern
    "^Cross Reference Table$",
    "^Symbol +File$",
    "^([_a-z][_a-z0-9]*) +([^\"*<>?|]*?([^\"*<>?|\\\\/:]+\\.a))\\(([^\"*<>?|\\\\/:]+\\.[a-z]{1,3})\\)$",
    "^([_a-z][_a-z0-9]*) +([^\"*<>?|]*?([^\"*<>?|\\\\/:]+\\.[a-z]{1,3}))$",
    "^ +([^\"*<>?|]*?([^\"*<>?|\\\\/:]+\\.a))\\(([^\"*<>?|\\\\/:]+\\.[a-z]{1,3})\\)$",
    "^ +([^\"*<>?|]*?([^\"*<>?|\\\\/:]+\\.[a-z]{1,3}))$",
};

// What a line of a library member and of a plain object must end with: a
// character of a file name before the member's or the file's extension.
const char kMemberTail[] = "[^\"*<>?|\\\\/:]\\.a\\([^\"*<>?|\\\\/:]+\\.[a-z]{1,3}\\)$";
const char kObjectTail[] = "[^\"*<>?|\\\\/:]\\.[a-z]{1,3}$";

bool IsMemberKind(int kind) { return kind == kMemberDefinition || kind == kMemberReference; }

}  // namespace

const char kOddDefinitionPattern[] =
    "^[^ ]+ +([^\"*<>?|]*?[^\"*<>?|\\\\/:]+\\.a\\([^\"*<>?|\\\\/:]+\\.[a-z]{1,3}\\)|"
    "[^\"*<>?|]*?[^\"*<>?|\\\\/:]+\\.[a-z]{1,3})$";

const char* LinePattern(int kind) {
  return kind > kOther && kind < kLineKinds ? kPatterns[kind] : nullptr;
}

MapLines::MapLines() {
  for (int i = 0; i < kLineKinds; ++i) patterns_[i] = MyRegCompile(kPatterns[i], true);
  odd_ = MyRegCompile(kOddDefinitionPattern, true);
  member_tail_ = MyRegCompile(kMemberTail, true);
  object_tail_ = MyRegCompile(kObjectTail, true);
}

MapLines::~MapLines() {
  for (MYREG* h : patterns_) MyRegFree(h);
  MyRegFree(odd_);
  MyRegFree(member_tail_);
  MyRegFree(object_tail_);
}

// Every pattern past the heading's needs a run of blanks, and everything
// after the first one belongs to the path, the file and member names and
// their brackets, none of which takes the characters a path refuses. The
// lazy prefix takes any part of the path up to its last separator; the file
// name comes after it, and so the blanks take their whole run. Characters are walked by the code page's lead bytes,
// as the patterns' encoding walks them, so a trail byte is no separator.
MapLines::Shape MapLines::ShapeOf(std::string_view line, size_t path) {
  Shape shape;
  shape.path = path;
  if (path == std::string_view::npos) return shape;
  const int code_page = platform::AnsiCodePage();
  size_t last_separator = std::string_view::npos;
  for (size_t i = path; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (platform::IsDbcsLeadByte(code_page, c)) {
      ++i;
      continue;
    }
    switch (c) {
      case '"': case '*': case '<': case '>': case '?': case '|':
        return shape;
      case '\\': case '/': case ':':
        last_separator = i;
        break;
      default:
        break;
    }
  }
  shape.possible = true;
  if (last_separator != std::string_view::npos) {
    shape.cut = last_separator - path;
    shape.name = last_separator + 1;
  } else {
    // Without a separator the file name may start in the blanks, which the
    // pattern's blanks then give back.
    shape.name = path - 1;
  }
  return shape;
}

bool MapLines::Matches(MYREG* pattern, bool member) const {
  if (!shape_.possible) return false;
  if (!MyRegSearch(0, member ? member_tail_ : object_tail_, line_.substr(shape_.name), nullptr))
    return false;
  return MyRegSearch(0, pattern, probe_, nullptr);
}

int MapLines::Kind(std::string_view line) {
  line_ = line;
  kind_ = kOther;
  for (int kind = kSectionTitle; kind <= kTableHeading; ++kind)
    if (MyRegSearch(0, patterns_[kind], line, nullptr)) return kind_ = kind;
  size_t path = line.find(' ');
  if (path != std::string_view::npos) path = std::min(line.find_first_not_of(' ', path), line.size());
  shape_ = ShapeOf(line, path);
  if (!shape_.possible) return kOther;
  probe_.assign(line.substr(0, shape_.path));
  probe_.append(line.substr(shape_.path + shape_.cut));
  for (int kind = kMemberDefinition; kind < kLineKinds; ++kind)
    if (Matches(patterns_[kind], IsMemberKind(kind))) return kind_ = kind;
  return kOther;
}

bool MapLines::OddDefinition(std::string_view line) {
  if (line_.data() != line.data() || line_.size() != line.size()) Kind(line);
  return Matches(odd_, true) || Matches(odd_, false);
}

std::string MapLines::Group(int group) const {
  std::string out;
  if (kind_ < kMemberDefinition) {
    MyRegSearch(group, patterns_[kind_], line_, &out);
    return out;
  }
  MyRegSearch(group, patterns_[kind_], probe_, &out);
  // The whole match and the path's group hold the place of the cut: they
  // get it back. The other groups lie wholly before or after it.
  const int path_group = kind_ <= kObjectDefinition ? 2 : 1;
  if (shape_.cut > 0 && group == 0)
    out.insert(shape_.path, line_.substr(shape_.path, shape_.cut));
  else if (shape_.cut > 0 && group == path_group)
    out.insert(0, line_.substr(shape_.path, shape_.cut));
  return out;
}

}  // namespace arbolin
